// TCellGraphic: the per-cell graphic record.
#include "grid/ExCellGraphic.h"

#include <cmath>

#include "gridbase/ExObj.h"

namespace grid {

namespace {

const rtl::TTypeInfo* CellTypeType()
{
    // Built once on first call and returned by address; the names follow TCellType's declaration
    // order, so each ordinal matches its name.
    static const rtl::TTypeInfo t = rtl::TTypeInfo::Enumeration(
        "TCellType", {"ctBitmap", "ctIcon", "ctNone", "ctImageList", "ctCheckBox", "ctDataCheckBox", "ctRotated",
                      "ctDataImage", "ctNode", "ctRadio", "ctEmpty", "ctImages", "ctPicture", "ctFilePicture",
                      "ctValue", "ctProgress", "ctComment", "ctButton", "ctBitButton", "ctVirtCheckBox",
                      "ctRowCheckBox", "ctProgressPie", "ctSummary", "ctRangeIndicator", "ctXPProgress",
                      "ctInterface", "ctScrollbar", "ctRadioButton", "ctBalloon"});
    return &t;
}
const rtl::TTypeInfo* CellVAlignType()
{
    // Same scheme as CellTypeType, with the names in TCellVAlign's declaration order.
    static const rtl::TTypeInfo t = rtl::TTypeInfo::Enumeration(
        "TCellVAlign", {"vaTop", "vaBottom", "vaCenter", "vaUnderText", "vaAboveText", "vaFull"});
    return &t;
}
const rtl::TTypeInfo* CellHAlignType()
{
    // Same scheme as CellTypeType, with the names in TCellHAlign's declaration order.
    static const rtl::TTypeInfo t = rtl::TTypeInfo::Enumeration(
        "TCellHAlign", {"haLeft", "haRight", "haCenter", "haBeforeText", "haAfterText", "haFull"});
    return &t;
}

} // namespace

// The graphic's published values in their stream order (the payload objects are not among them).
RTL_PUBLISHED(TCellGraphic)
{
    using P = TCellGraphic;
    // The enum is read and written as its int32 ordinal and tagged with the enumeration info, so
    // that ordinal maps to a name in CellTypeType's list.
    c.Property(
         "CellType", [](P& p) { return static_cast<int32_t>(p.CellType()); },
         [](P& p, int32_t v) { p.SetCellType(static_cast<TCellType>(v)); })
        .As(CellTypeType());
    c.Property(
         "CellVAlign", [](P& p) { return static_cast<int32_t>(p.CellVAlign()); },
         [](P& p, int32_t v) { p.SetCellVAlign(static_cast<TCellVAlign>(v)); })
        .As(CellVAlignType());
    c.Property(
         "CellHAlign", [](P& p) { return static_cast<int32_t>(p.CellHAlign()); },
         [](P& p, int32_t v) { p.SetCellHAlign(static_cast<TCellHAlign>(v)); })
        .As(CellHAlignType());
    // CellIndex also carries a picture's padding and a button's packed size, so streaming it keeps
    // those too.
    c.Property("CellIndex", &P::CellIndex, &P::SetCellIndex);
    c.Property("CellTransparent", &P::CellTransparent, &P::SetCellTransparent);
    c.Property("CellCreated", &P::CellCreated, &P::SetCellCreated);
    c.Property("CellBoolean", &P::CellBoolean, &P::SetCellBoolean);
    // For pictures, CellAngle holds the stretch mode rather than an angle.
    c.Property("CellAngle", &P::CellAngle, &P::SetCellAngle);
    c.Property("CellValue", &P::CellValue, &P::SetCellValue);
    c.Property("CellErrFrom", &P::CellErrFrom, &P::SetCellErrFrom);
    c.Property("CellErrLen", &P::CellErrLen, &P::SetCellErrLen);
    // These are lambdas because the getter returns a const reference and the setter is handed a
    // value.
    c.Property(
        "CellText", [](P& p) { return p.CellText(); }, [](P& p, std::string v) { p.SetCellText(v); });
    c.Property("CellBitmapColor", &P::CellBitmapColor, &P::SetCellBitmapColor);
    c.Property("CellIconColor", &P::CellIconColor, &P::SetCellIconColor);
}

TCellGraphic::~TCellGraphic()
{
    // While the object is held elsewhere, nothing is freed, whatever the type.
    if (FObjectHeld) return;
    // Ownership depends on the current type. A pointer left from an earlier type is not freed by a
    // type missing from this switch, even when CellCreated is set.
    switch (FCellType) {
    case TCellType::ctBitmap:
    case TCellType::ctRadio:
    case TCellType::ctPicture:
    case TCellType::ctFilePicture:
    case TCellType::ctBitButton:
        if (FCellCreated) delete FCellBitmap;
        break;
    case TCellType::ctIcon:
        if (FCellCreated) delete FCellIcon;
        break;
    case TCellType::ctImages:
    case TCellType::ctBalloon:
        // These two kinds free their object whether or not CellCreated is set.
        delete FCellBitmap;
        break;
    default:
        break;
    }
}

void TCellGraphic::Assign(const rtl::TPersistent* source)
{
    const auto* src = dynamic_cast<const TCellGraphic*>(source);
    // A source of another class is ignored without error.
    if (!src) return;
    FCellType = src->FCellType;
    FCellVAlign = src->FCellVAlign;
    FCellHAlign = src->FCellHAlign;
    FCellIndex = src->FCellIndex;
    FCellTransparent = src->FCellTransparent;
    FCellValue = src->FCellValue;
    FCellAngle = src->FCellAngle;
    FCellBoolean = src->FCellBoolean;
    FCellErrFrom = src->FCellErrFrom;
    FCellErrLen = src->FCellErrLen;
    FCellText = src->FCellText;
    // CellCreated is copied although the pointers are not, so it then decides the ownership of the
    // objects the target already holds.
    FCellCreated = src->FCellCreated;
    FCellBitmapColor = src->FCellBitmapColor;
    FCellIconColor = src->FCellIconColor;
}

void TCellGraphic::SetBitmap(gui::TBitmap* bmp, bool transparent, TCellHAlign hal, TCellVAlign val)
{
    // CellCreated is left as it was, so the caller sets ownership separately.
    FCellType = TCellType::ctBitmap;
    FCellBitmap = bmp;
    FCellTransparent = transparent;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetIcon(rtl::TObject* icon, TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctIcon;
    FCellIcon = icon;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetImageIdx(int idx, TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctImageList;
    FCellIndex = idx;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetDataImage(int idx, TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctDataImage;
    FCellIndex = idx;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetMultiImage(int col, int row, int dir, TCellHAlign hal, TCellVAlign val,
                                 std::function<void(rtl::TObject*)> notifier)
{
    FCellType = TCellType::ctImages;
    FCellHAlign = hal;
    FCellVAlign = val;
    // Direction 0 is stored as true and means horizontal; any other value gives false.
    FCellBoolean = dir == 0;
    auto* list = new gridbase::TIntList(col, row);
    // The list's change event passes three arguments, and only the sender is forwarded to the
    // notifier.
    if (notifier) list->OnChange = [notifier](rtl::TObject* sender, int, int) { notifier(sender); };
    FCellBitmap = list;
    // Marks the list as owned, matching the destructor's unconditional delete for ctImages.
    FCellCreated = true;
}

void TCellGraphic::SetPicture(gui::TPicture* picture, bool transparent, TStretchMode mode, int padding,
                              TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctPicture;
    FCellBitmap = picture;
    FCellTransparent = transparent;
    // The stretch mode shares FCellAngle, and StretchMode() reads back its low 8 bits. The padding
    // goes in FCellIndex.
    FCellAngle = static_cast<int>(mode);
    FCellIndex = padding;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetFilePicture(gridbase::TFilePicture* picture, bool transparent, TStretchMode mode,
                                  int padding, TCellHAlign hal, TCellVAlign val)
{
    // SetPicture fills the shared fields; the type and object are then replaced with the
    // file-picture ones.
    SetPicture(nullptr, transparent, mode, padding, hal, val);
    FCellType = TCellType::ctFilePicture;
    FCellBitmap = picture;
}

void TCellGraphic::SetCheckBox(bool value, bool data, bool flat, TCellHAlign hal, TCellVAlign val)
{
    FCellType = data ? TCellType::ctDataCheckBox : TCellType::ctCheckBox;
    FCellBoolean = value;
    // For check boxes, FCellTransparent means flat.
    FCellTransparent = flat;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetRadioButton(bool value, bool flat, TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctRadioButton;
    FCellBoolean = value;
    FCellTransparent = flat;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetAngle(int16_t angle)
{
    FCellType = TCellType::ctRotated;
    // The value is widened before wrapping. Example: -30 becomes 330, and 725 becomes 365 and then
    // 5.
    int a = angle;
    while (a < 0) a += 360;
    while (a > 360) a -= 360;
    FCellAngle = a;
}

void TCellGraphic::SetButton(int bw, int bh, const std::string& caption, TCellHAlign hal, TCellVAlign val)
{
    FCellType = TCellType::ctButton;
    // Example: bw 80 and bh 24 give (24<<16)|80 = 1572944. Only the width is masked to 16 bits.
    FCellIndex = static_cast<int>((static_cast<uint32_t>(bh) << 16) | (static_cast<uint32_t>(bw) & 0xFFFF));
    FCellBoolean = false;
    FCellText = caption;
    FCellHAlign = hal;
    FCellVAlign = val;
}

void TCellGraphic::SetBitButton(int bw, int bh, const std::string& caption, gui::TBitmap* glyph,
                                TCellHAlign hal, TCellVAlign val)
{
    // SetButton fills the size, caption and placement; the type and glyph are then overwritten.
    SetButton(bw, bh, caption, hal, val);
    FCellType = TCellType::ctBitButton;
    FCellBitmap = glyph;
}

void TCellGraphic::SetInterfacedCell(rtl::TObject* object)
{
    FCellType = TCellType::ctInterface;
    // CellCreated is not touched, so ownership stays as already set.
    FCellBitmap = object;
}

gui::TPoint TCellGraphic::GetPictureSize(int cw, int ch, bool /*hasText*/) const
{
    int w = 0, h = 0;
    if (FCellType == TCellType::ctPicture) {
        // If the object is not the expected class, w and h stay 0.
        if (const auto* p = dynamic_cast<const gui::TPicture*>(FCellBitmap)) {
            w = p->Width();
            h = p->Height();
        }
    } else if (FCellType == TCellType::ctFilePicture) {
        if (const auto* p = dynamic_cast<const gridbase::TFilePicture*>(FCellBitmap)) {
            w = p->Width();
            h = p->Height();
        }
    } else {
        return {0, 0};
    }
    // The padding is taken once from each dimension to give the available area a x b.
    const int a = cw - FCellIndex;
    const int b = ch - FCellIndex;
    const auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    // A zero-sized picture gets a ratio of 1, which avoids dividing by zero.
    const double rx0 = w < 1 ? 1.0 : static_cast<double>(a) / w;
    const double ry0 = h < 1 ? 1.0 : static_cast<double>(b) / h;
    switch (StretchMode()) {
    case TStretchMode::Stretch:
        return {a, b};
    case TStretchMode::StretchWithAspectRatio:
        // The smaller ratio fits the picture. Example: area 100x50 with a 200x200 picture gives
        // rx0 0.5 and ry0 0.25, so the result is {50, 50}.
        return rx0 >= ry0 ? gui::TPoint{round(w * ry0), b} : gui::TPoint{a, round(h * rx0)};
    case TStretchMode::Shrink:
        // A picture that fits keeps its own size; otherwise it fills the whole area.
        if (a >= w && b >= h) return {w, h};
        return {a, b};
    case TStretchMode::ShrinkWithAspectRatio: {
        if (a >= w && b >= h) return {w, h};
        // Capping the ratios at 1 means the fitting side is never enlarged. Example: area 100x300
        // with a 200x100 picture gives rx 0.5 and ry 1, so the result is {100, 50}.
        const double rx = std::min(rx0, 1.0), ry = std::min(ry0, 1.0);
        return rx >= ry ? gui::TPoint{round(w * ry), b} : gui::TPoint{a, round(h * rx)};
    }
    default:
        // noStretch and any unlisted mode value keep the natural size.
        return {w, h};
    }
}

} // namespace grid
