// TExStringGrid: cell graphic access and measurement.  The queries read the
// property store without creating records: painting asks them for every
// visible cell.
#include <algorithm>
#include <cmath>

#include "grid/ExGrid.h"
#include "gridbase/ExObj.h"
#include "platform/rtl/Destruction.h"
#include "platform/gui/ImgList.h"

namespace grid {

namespace {

// Virtual and row check boxes count as shared kinds: the create and drop paths below unhook a
// graphic of either kind from its cell but never delete it, because the grid's one FCellGraphic is
// handed out as a row check box.
bool IsSharedKind(TCellType t)
{
    return t == TCellType::ctVirtCheckBox || t == TCellType::ctRowCheckBox;
}

// These are the two horizontal alignments that put the graphic beside the text, so its width adds
// to the text's. Otherwise the size query counts the width only when the cell shows no text.
bool BesideText(TCellHAlign h)
{
    return h == TCellHAlign::haBeforeText || h == TCellHAlign::haAfterText;
}

// These are the vertical counterpart of BesideText: with the graphic above or under the text, its
// height adds to the text's.
bool AboveOrUnderText(TCellVAlign v)
{
    return v == TCellVAlign::vaUnderText || v == TCellVAlign::vaAboveText;
}

// Any object that is not a platform graphic, including null, measures 0 by 0.
gui::TPoint GraphicSize(const rtl::TObject* object)
{
    if (const auto* g = dynamic_cast<const gui::TGraphic*>(object)) return {g->Width(), g->Height()};
    return {0, 0};
}

// Under the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// Under hotmail-style row select, column 0 of a row in range that holds no node or summary graphic
// answers with the grid's single FCellGraphic. It is reset on each call to a row check box showing
// that row's selection, so a pointer kept from one call shows the state of whatever row was asked
// last.
TCellGraphic* TExStringGrid::GetCellGraphic(int aCol, int aRow)
{
    if (aCol == 0 && aRow >= 0 && aRow < RowCount() && MouseActions()->HotmailRowSelect() && !HoldsTreeGraphic(aRow)) {
        FCellGraphic->SetCellType(TCellType::ctRowCheckBox);
        FCellGraphic->SetCellTransparent(ControlLook()->ControlStyle() == TControlStyle::csFlat);
        FCellGraphic->SetCellBoolean(GetRowSelect(aRow));
        return FCellGraphic.get();
    }
    // Negative indices answer null before the store is asked. A stored object of another class
    // also reads as null through the cast.
    if (aCol < 0 || aRow < 0) return nullptr;
    return dynamic_cast<TCellGraphic*>(TBaseGrid::GetCellGraphic(aCol, aRow));
}

// A node or summary row keeps its graphic in column 0 under the row check
// boxes: the node and group calls read it there, and a row check box over
// it would hide the node's button.
bool TExStringGrid::HoldsTreeGraphic(int aRow) const
{
    // This reads the base store directly. Going through GetCellGraphic would call back into this
    // method and would see the row check box instead of the stored graphic.
    const auto* g = dynamic_cast<const TCellGraphic*>(TBaseGrid::GetCellGraphic(0, aRow));
    return g && (g->CellType() == TCellType::ctNode || g->CellType() == TCellType::ctSummary);
}

// This goes through the override, so column 0 under row select reports ctRowCheckBox. A cell with
// no graphic reports ctEmpty.
TCellType TExStringGrid::GetCellType(int aCol, int aRow)
{
    const TCellGraphic* g = GetCellGraphic(aCol, aRow);
    return g ? g->CellType() : TCellType::ctEmpty;
}

TCellGraphic* TExGridCellObjects::CreateCellGraphic(int aCol, int aRow)
{
    // A group's header or summary row keeps its node while grouped: the
    // caller's graphic goes into one no cell holds.
    if (aCol == 0 && !Self().FreeNodeSlot(aRow)) {
        // The grid keeps ownership of the refused graphic in FRefusedGraphics, so the caller gets
        // a live pointer to configure while no cell holds it.
        Self().FRefusedGraphics.push_back(std::make_unique<TCellGraphic>());
        return Self().FRefusedGraphics.back().get();
    }
    // The slot's own graphic goes; a shared one answered for column 0 is
    // never the slot's and is never freed.
    auto* old = dynamic_cast<TCellGraphic*>(TBaseGrid::GetCellGraphic(aCol, aRow));
    if (old && !IsSharedKind(old->CellType())) {
        // The record is unhooked before the delete, so it never keeps a pointer to freed memory.
        if (TCellProperties* props = FindCellProperties(aCol, aRow)) props->SetGraphicObject(nullptr);
        delete old;
    }
    // The cell's record first: making it asks the look handlers, which may
    // free the grid or move, insert, remove or hide rows: nothing is made
    // then (the row asked for is no longer at aRow).
    const rtl::TFreeWatch self(this);
    // The stamp is taken before the record is made; a different value afterwards means a handler
    // changed the rows.
    const unsigned stamp = Self().StructureStamp();
    GetCellProperties(aCol, aRow);
    if (self.Gone() || Self().StructureStamp() != stamp) return nullptr;
    // A handler the store's text change told may free the grid, and the
    // graphic with it: nothing is given back then.
    auto* g = new TCellGraphic;
    SetCellGraphic(aCol, aRow, g);
    if (self.Gone()) return nullptr;
    // Reading the graphic back shows whether the store took it.
    if (TBaseGrid::GetCellGraphic(aCol, aRow) != g) {
        // Outside the store: nothing holds the record.
        delete g;
        throw ZEziDoroZezuz("Invalid cell");
    }
    // A handler told that moved, inserted, removed or hid rows left the
    // graphic on whatever row stands at aRow now, not the one asked for: it
    // goes again, and nothing is made (as where the grid went).
    if (Self().StructureStamp() != stamp) {
        // DropCellGraphic frees the graphic only if the cell's record holds it.
        Self().DropCellGraphic(aCol, aRow);
        return nullptr;
    }
    // With hidden columns a cell may be drawn at another index than its real one, so the repaint
    // uses the index DisplColIndex gives.
    if (Self().NumHiddenColumns() > 0 && DisplColIndex(aCol) != aCol) RepaintCell(DisplColIndex(aCol), aRow);
    return g;
}

bool TExGridCellObjects::RemoveCellGraphic(int aCol, int aRow)
{
    // A row a group owns keeps its column 0 graphic: nothing changes and the call reports false.
    if (aCol == 0 && Self().GroupOwnsRow(aRow)) return false;
    // A node's graphic goes as RemoveNode takes it (its rows shown first).
    if (aCol == 0 && Self().GetCellType(aCol, aRow) == TCellType::ctNode) return Self().FreeNodeSlot(aRow);
    return Self().DropCellGraphic(aCol, aRow);
}

// This answers true whenever GetCellGraphic found a graphic, even when nothing was freed, as for
// the shared row check box or one the cell does not hold.
bool TExStringGrid::DropCellGraphic(int aCol, int aRow)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g) return false;
    TCellProperties* props = FindCellProperties(aCol, aRow);
    // Only a graphic the cell holds is the cell's to free: a descendant may
    // answer GetCellGraphic with a graphic of its own for cells without one.
    const bool held = props && props->GraphicObject() == g;
    if (held) props->SetGraphicObject(nullptr);
    // FCellGraphic stays alive because its unique_ptr owns it.
    if (held && !IsSharedKind(g->CellType()) && g != FCellGraphic.get()) delete g;
    return true;
}

void TExGridCellObjects::FreeOwnCellGraphic(int aCol, int aRow)
{
    // Columns other than 0 always drop their graphic; column 0 drops it only when FreeNodeSlot
    // frees the slot.
    if (ReleaseSlotGraphic(aCol, aRow)) Self().DropOwnCellGraphic(aCol, aRow);
}

void TExGridCellObjects::DropCellStore(int aCol, int aRow)
{
    // The graphic goes first, because DropOwnCellGraphic finds it through the record that
    // DropCellProperties then removes.
    Self().DropOwnCellGraphic(aCol, aRow);
    DropCellProperties(aCol, aRow);
}

bool TExStringGrid::ReleaseSlotGraphic(int aCol, int aRow) { return aCol != 0 || FreeNodeSlot(aRow); }

TCellGraphic* TExStringGrid::WritableCellGraphic(int aCol, int aRow, bool* made, bool create)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    // A column 0 node or summary graphic belongs to the tree code and is not handed out for
    // writing. It is treated like no graphic, and a new one is asked for instead.
    const bool owned = aCol == 0 && g && (g->CellType() == TCellType::ctNode || g->CellType() == TCellType::ctSummary);
    if (g && !owned) return g;
    // *made is written only on this path; when an existing graphic is returned, the caller's flag
    // is left as it was.
    if (made) *made = create;
    return create ? CreateCellGraphic(aCol, aRow) : nullptr;
}

void TExStringGrid::DropOwnCellGraphic(int aCol, int aRow)
{
    TCellProperties* props = FindCellProperties(aCol, aRow);
    // Only the graphic the record holds is looked at, not what GetCellGraphic answers. With no
    // record or no graphic nothing happens.
    auto* g = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
    if (!g || g == FCellGraphic.get()) return;
    props->SetGraphicObject(nullptr);
    if (!IsSharedKind(g->CellType())) delete g;
}

bool TExGridCellObjects::RemoveCellGraphicOfType(int aCol, int aRow, TCellType type)
{
    // The result is false when the type differs, otherwise whatever RemoveCellGraphic reports.
    if (Self().GetCellType(aCol, aRow) != type) return false;
    return RemoveCellGraphic(aCol, aRow);
}

gridbase::TIntList* TExGridCellObjects::GetMultiImageList(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // The index list of a ctImages cell is stored in the bitmap slot; any other type answers null.
    if (!g || g->CellType() != TCellType::ctImages) return nullptr;
    return dynamic_cast<gridbase::TIntList*>(g->CellBitmap());
}

// The key is the object's address for a bitmap or icon and the list index for an image list. Any
// other type, or no graphic, gives -1.
intptr_t TExGridCellObjects::GetCellImageKey(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g) return -1;
    switch (g->CellType()) {
    case TCellType::ctBitmap:
        return reinterpret_cast<intptr_t>(g->CellBitmap());
    case TCellType::ctIcon:
        return reinterpret_cast<intptr_t>(g->CellIcon());
    case TCellType::ctImageList:
        return g->CellIndex();
    default:
        return -1;
    }
}

bool TExStringGrid::IsRotated(int aCol, int aRow, int& angle)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    // On false, angle is left untouched.
    if (!g || g->CellType() != TCellType::ctRotated) return false;
    angle = g->CellAngle();
    return true;
}

gui::TPoint TExGridCellObjects::GetCellGraphicSize(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g) return {0, 0};
    // The text is read at the merged area's base cell, so the whole merged cell decides whether
    // the graphic stands alone.
    const gui::TPoint base = BaseCell(aCol, aRow);
    const std::string text = GetShownCellText(base.X, base.Y);
    const bool noText = text.empty();
    const gui::TPoint cellSize = CellSize(aCol, aRow);
    gui::TCanvas* canvas = Canvas();
    int w = 0, h = 0;
    bool keepButtonWidth = false;
    switch (g->CellType()) {
    case TCellType::ctBitmap: {
        const gui::TPoint s = GraphicSize(g->CellBitmap());
        if (BesideText(g->CellHAlign()) || noText) w = s.X;
        if (AboveOrUnderText(g->CellVAlign()) || noText) h = s.Y;
        break;
    }
    case TCellType::ctIcon: {
        const gui::TPoint s = GraphicSize(g->CellIcon());
        if (BesideText(g->CellHAlign()) || noText) w = s.X;
        // Unlike a bitmap, an icon's height is counted whatever the vertical alignment.
        h = s.Y;
        break;
    }
    case TCellType::ctImageList:
    case TCellType::ctDataImage:
        if (const gui::TImageList* il = Self().GridImages()) {
            if (BesideText(g->CellHAlign()) || noText) w = il->Width();
            if (AboveOrUnderText(g->CellVAlign()) || noText) h = il->Height();
        }
        break;
    case TCellType::ctImages:
        if (const gui::TImageList* il = Self().GridImages()) {
            const gridbase::TIntList* list = dynamic_cast<const gridbase::TIntList*>(g->CellBitmap());
            const int n = list ? list->Count() : 0;
            // CellBoolean lays the images in a row: for 3 images in a 16 by 16 list the size is 48
            // by 16, otherwise 16 by 48.
            w = g->CellBoolean() ? n * il->Width() : il->Width();
            h = g->CellBoolean() ? il->Height() : n * il->Height();
        }
        break;
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox:
        w = h = ControlLook()->CheckSize();
        break;
    case TCellType::ctRadio: {
        const auto* list = dynamic_cast<const rtl::TStringList*>(g->CellBitmap());
        const int n = list ? list->Count() : 0;
        // Laid in a row, each item takes its text width plus 12. Stacked, the width is the widest
        // item plus 12 (at least 12), and the height is n times the larger of 16 and the text
        // height.
        if (g->CellBoolean()) {
            for (int i = 0; i < n; ++i) w += canvas->TextWidth(list->Strings(i)) + 12;
            h = canvas->TextHeight("gh");
        } else {
            w = 12;
            for (int i = 0; i < n; ++i) w = std::max(w, canvas->TextWidth(list->Strings(i)) + 12);
            h = n * std::max(16, canvas->TextHeight("gh"));
        }
        break;
    }
    case TCellType::ctPicture:
    case TCellType::ctFilePicture: {
        const gui::TPoint s = g->GetPictureSize(cellSize.X, cellSize.Y, !noText);
        w = s.X;
        h = s.Y;
        break;
    }
    case TCellType::ctButton:
    case TCellType::ctBitButton:
        // CellIndex packs the button's width in its low 16 bits and its height in the high 16:
        // 0x00140050 gives 80 by 20.
        w = g->CellIndex() & 0xFFFF;
        h = (static_cast<uint32_t>(g->CellIndex()) >> 16) & 0xFFFF;
        if (!noText) {
            if (g->CellHAlign() == TCellHAlign::haCenter) w = 0;
            if (g->CellHAlign() == TCellHAlign::haFull) w = canvas->TextWidth(g->CellText()) + 4;
            if (!AboveOrUnderText(g->CellVAlign())) h = 0;
        } else if (g->CellHAlign() == TCellHAlign::haFull) {
            // On this path the grid's font is set before the caption is measured; the text path
            // above measures with the font the canvas already holds.
            canvas->Font()->Assign(Font());
            w = canvas->TextWidth(g->CellText()) + 4;
            // A full-width button in a cell without text keeps its caption's width instead of the
            // cell width set below; with an empty caption it takes the cell width.
            keepButtonWidth = !g->CellText().empty();
        }
        break;
    case TCellType::ctProgressPie:
        w = h = 20;
        break;
    case TCellType::ctInterface:
        if (const auto* d = dynamic_cast<const ICellDrawable*>(g->CellBitmap())) {
            w = d->Width();
            h = d->Height();
        }
        break;
    case TCellType::ctRadioButton:
        w = h = ControlLook()->RadioSize();
        break;
    default:
        break;
    }
    const gui::TRect r = CellRect(aCol, aRow);
    // Full alignment takes the whole cell extent, overriding any size found above.
    if (g->CellVAlign() == TCellVAlign::vaFull) h = r.Bottom - r.Top;
    if (g->CellHAlign() == TCellHAlign::haFull && !keepButtonWidth) w = r.Right - r.Left;
    return {w, h};
}

gui::TPoint TExGridCellObjects::GetPrintGraphicSize(int aCol, int aRow, int availWidth, int availHeight, double scale)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g) return {0, 0};
    gui::TCanvas* canvas = Canvas();
    switch (g->CellType()) {
    case TCellType::ctBitmap:
        // Printing takes bitmaps and icons at their natural size, whatever the alignment or text.
        return GraphicSize(g->CellBitmap());
    case TCellType::ctIcon:
        return GraphicSize(g->CellIcon());
    case TCellType::ctImageList:
        if (const gui::TImageList* il = Self().GridImages()) {
            const bool noText = GetShownCellText(aCol, aRow).empty();
            return {BesideText(g->CellHAlign()) || noText ? il->Width() : 0, il->Height()};
        }
        return {0, 0};
    case TCellType::ctDataImage:
        if (const gui::TImageList* il = Self().GridImages()) return {il->Width(), il->Height()};
        return {0, 0};
    case TCellType::ctImages:
        if (const gui::TImageList* il = Self().GridImages()) {
            const gridbase::TIntList* list = dynamic_cast<const gridbase::TIntList*>(g->CellBitmap());
            const int n = list ? list->Count() : 0;
            return g->CellBoolean() ? gui::TPoint{n * il->Width(), il->Height()} : gui::TPoint{il->Width(), n * il->Height()};
        }
        return {0, 0};
    case TCellType::ctRadio: {
        const auto* list = dynamic_cast<const rtl::TStringList*>(g->CellBitmap());
        const int n = list ? list->Count() : 0;
        int w = 0;
        if (g->CellBoolean()) {
            for (int i = 0; i < n; ++i) w += canvas->TextWidth(list->Strings(i)) + 12;
            return {w, canvas->TextHeight("gh")};
        }
        w = 12;
        for (int i = 0; i < n; ++i) w = std::max(w, canvas->TextWidth(list->Strings(i)) + 12);
        // Unlike the screen size, stacked items here take the bare text height, with no 16 pixel
        // minimum.
        return {w, n * canvas->TextHeight("gh")};
    }
    case TCellType::ctPicture:
    case TCellType::ctFilePicture: {
        const gui::TPoint s = g->GetPictureSize(availWidth, availHeight, !GetShownCellText(aCol, aRow).empty());
        // A positive scale divides the picture size: 200 by 150 at a scale of 2.0 gives 100 by 75.
        // A zero or negative scale leaves the size as it is.
        if (scale <= 0) return s;
        return {RoundEven(s.X / scale), RoundEven(s.Y / scale)};
    }
    case TCellType::ctProgress:
    case TCellType::ctXPProgress:
        // Progress bars fill the cell, using the width at the column's display index and the row's
        // height.
        return {ColWidths(DisplColIndex(aCol)), RowHeights(aRow)};
    case TCellType::ctButton:
    case TCellType::ctBitButton:
        return {g->CellIndex() & 0xFFFF, static_cast<int>((static_cast<uint32_t>(g->CellIndex()) >> 16) & 0xFFFF)};
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox:
        return {ControlLook()->CheckSize(), ControlLook()->CheckSize()};
    case TCellType::ctRadioButton:
        return {ControlLook()->RadioSize(), ControlLook()->RadioSize()};
    case TCellType::ctProgressPie:
        return {20, 20};
    case TCellType::ctInterface:
        if (const auto* d = dynamic_cast<const ICellDrawable*>(g->CellBitmap())) return {d->Width(), d->Height()};
        return {0, 0};
    default:
        return {0, 0};
    }
}

} // namespace grid
