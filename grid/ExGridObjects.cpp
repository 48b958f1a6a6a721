// TExStringGrid: the families of objects attached to cells (bitmaps,
// pictures, icons, images, progress bars, comments, balloons, scroll bars,
// markers, buttons, rotated text, interfaced objects).
#include <cmath>

#include "grid/ExGrid.h"
#include "gridbase/ExObj.h"
#include "platform/gui/IconImage.h"
#include "platform/gui/ImgList.h"

namespace grid {

namespace {

// Attaches objects and drawing settings to single cells and reads them back, each kept in the
// cell's TCellGraphic. Every Add and Create method gets a graphic through CreateCellGraphic and
// does nothing when it returns null. Each Get or Is method reads a value back only while the
// graphic's CellType matches its family. Create variants allocate the object here, mark the
// graphic with SetCellCreated(true) and return the new object, while Add variants store the
// pointer they are given. Many families reuse the generic fields (CellIndex, CellAngle,
// CellErrFrom, CellErrLen, CellBoolean, CellText) with meanings of their own, so each Add must be
// read with its matching Get. ObjectOf returns the graphic's CellBitmap cast to the asked class,
// or null when there is no graphic, the type differs, or the stored object is of another class.
template <class T>
T* ObjectOf(TCellGraphic* g, TCellType type)
{
    return g && g->CellType() == type ? dynamic_cast<T*>(g->CellBitmap()) : nullptr;
}

} // namespace

// --- bitmaps, pictures, icons -----------------------------------------------------

void TExGridCellObjects::AddBitmap(int aCol, int aRow, gui::TBitmap* bmp, bool transparent, TCellHAlign hal,
                                   TCellVAlign val)
{
    // A null graphic makes the call a no-op, and the bitmap passed in is then stored nowhere.
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetBitmap(bmp, transparent, hal, val);
}

gui::TBitmap* TExGridCellObjects::CreateBitmap(int aCol, int aRow, bool transparent, TCellHAlign hal, TCellVAlign val)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;
    auto* bmp = new gui::TBitmap;
    g->SetBitmap(bmp, transparent, hal, val);
    // The flag tells this graphic apart from one filled by AddBitmap: here the bitmap was made by
    // the grid, and the returned pointer lets the caller draw into it.
    g->SetCellCreated(true);
    return bmp;
}

gui::TBitmap* TExGridCellObjects::GetBitmap(int aCol, int aRow)
{
    // Null unless the cell's graphic is of type ctBitmap and holds a TBitmap.
    return ObjectOf<gui::TBitmap>(Self().GetCellGraphic(aCol, aRow), TCellType::ctBitmap);
}

void TExGridCellObjects::RemoveBitmap(int aCol, int aRow)
{
    // Only a graphic of the named type is removed; a cell holding another family is left as it is.
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctBitmap);
}

void TExGridCellObjects::AddPicture(int aCol, int aRow, gui::TPicture* picture, bool transparent, TStretchMode mode,
                                    int padding, TCellHAlign hal, TCellVAlign val)
{
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetPicture(picture, transparent, mode, padding, hal, val);
}

gui::TPicture* TExGridCellObjects::CreatePicture(int aCol, int aRow, bool transparent, TStretchMode mode, int padding,
                                                 TCellHAlign hal, TCellVAlign val)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;
    // Same pattern as CreateBitmap: the picture is made here, stored, flagged as created and
    // handed back for loading.
    auto* picture = new gui::TPicture;
    g->SetPicture(picture, transparent, mode, padding, hal, val);
    g->SetCellCreated(true);
    return picture;
}

gui::TPicture* TExGridCellObjects::GetPicture(int aCol, int aRow)
{
    return ObjectOf<gui::TPicture>(Self().GetCellGraphic(aCol, aRow), TCellType::ctPicture);
}

void TExGridCellObjects::RemovePicture(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctPicture);
}

void TExGridCellObjects::AddFilePicture(int aCol, int aRow, gridbase::TFilePicture* picture, bool transparent,
                                        TStretchMode mode, int padding, TCellHAlign hal, TCellVAlign val)
{
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetFilePicture(picture, transparent, mode, padding, hal, val);
}

gridbase::TFilePicture* TExGridCellObjects::CreateFilePicture(int aCol, int aRow, bool transparent, TStretchMode mode,
                                                              int padding, TCellHAlign hal, TCellVAlign val)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;
    auto* picture = new gridbase::TFilePicture;
    g->SetFilePicture(picture, transparent, mode, padding, hal, val);
    g->SetCellCreated(true);
    return picture;
}

gridbase::TFilePicture* TExGridCellObjects::GetFilePicture(int aCol, int aRow)
{
    return ObjectOf<gridbase::TFilePicture>(Self().GetCellGraphic(aCol, aRow), TCellType::ctFilePicture);
}

void TExGridCellObjects::RemoveFilePicture(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctFilePicture);
}

void TExGridCellObjects::AddIcon(int aCol, int aRow, gui::TIcon* icon, TCellHAlign hal, TCellVAlign val)
{
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetIcon(icon, hal, val);
}

gui::TIcon* TExGridCellObjects::CreateIcon(int aCol, int aRow, TCellHAlign hal, TCellVAlign val)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;
    auto* icon = new gui::TIcon;
    g->SetIcon(icon, hal, val);
    g->SetCellCreated(true);
    return icon;
}

void TExGridCellObjects::RemoveIcon(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctIcon);
}

// --- image-list images --------------------------------------------------------------

void TExGridCellObjects::AddImageIdx(int aCol, int aRow, int idx, TCellHAlign hal, TCellVAlign val)
{
    // Without an image list the call does nothing, so no graphic is made for an index that has
    // nothing to draw from.
    if (!Self().FGridImages) return;
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetImageIdx(idx, hal, val);
}

bool TExGridCellObjects::GetImageIdx(int aCol, int aRow, int& idx)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // The index is reported only while an image list is set and the cell is typed ctImageList; on
    // false, idx keeps the caller's value.
    if (!Self().FGridImages || !g || g->CellType() != TCellType::ctImageList) return false;
    idx = g->CellIndex();
    return true;
}

void TExGridCellObjects::RemoveImageIdx(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctImageList);
}

void TExGridCellObjects::AddDataImage(int aCol, int aRow, int idx, TCellHAlign hal, TCellVAlign val)
{
    if (!Self().FGridImages) return;
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetDataImage(idx, hal, val);
}

bool TExGridCellObjects::HasDataImage(int aCol, int aRow)
{
    // The type is read at the cell BaseCell gives for (aCol, aRow), not at the given cell as
    // GetImageIdx does.
    const gui::TPoint b = BaseCell(aCol, aRow);
    return Self().GetCellType(b.X, b.Y) == TCellType::ctDataImage;
}

void TExGridCellObjects::RemoveDataImage(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctDataImage);
}

void TExGridCellObjects::AddMultiImage(int aCol, int aRow, int dir, TCellHAlign hal, TCellVAlign val)
{
    if (!Self().FGridImages) return;
    // A change of the index list repaints its cell.
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetMultiImage(aCol, aRow, dir, hal, val, [this](rtl::TObject* sender) {
        // The list gives its real column, and RealToDisplayCol turns it into the display column
        // RepaintCell is called with elsewhere; a sender of any other class is ignored.
        if (const auto* list = dynamic_cast<const gridbase::TIntList*>(sender))
            RepaintCell(Self().RealToDisplayCol(list->Col()), list->Row());
    });
}

void TExGridCellObjects::RemoveMultiImage(int aCol, int aRow)
{
    // A repaint follows only when a ctImages graphic was actually removed, as the returned bool
    // reports.
    if (RemoveCellGraphicOfType(aCol, aRow, TCellType::ctImages)) RepaintCell(Self().RealToDisplayCol(aCol), aRow);
}

// --- progress bars, pies, range indicators ----------------------------------------------

void TExGridCellObjects::AddProgress(int aCol, int aRow, TColor fgColor, TColor bkColor)
{
    // AddProgressFormatted may reach handlers that free the grid, so the watch is checked before
    // the graphic is touched again.
    const rtl::TFreeWatch self(this);
    // The default range is 0 to 100 with an empty format and 0 for both text colours.
    AddProgressFormatted(aCol, aRow, fgColor, 0, bkColor, 0, "", 0, 100);
    if (self.Gone()) return;
    // Only into the bar made (a refused one leaves the cell's own graphic).
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // This flag is what sets AddProgress apart from AddProgressEx, which leaves it true.
    if (g && g->CellType() == TCellType::ctProgress) g->SetCellBoolean(false);
}

void TExGridCellObjects::AddProgressEx(int aCol, int aRow, TColor fgColor, TColor fgTextColor, TColor bkColor,
                                       TColor bkTextColor)
{
    AddProgressFormatted(aCol, aRow, fgColor, fgTextColor, bkColor, bkTextColor, "", 0, 100);
}

void TExGridCellObjects::AddProgressFormatted(int aCol, int aRow, TColor fgColor, TColor fgTextColor, TColor bkColor,
                                              TColor bkTextColor, const std::string& fmt, int min, int max)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    g->SetCellType(TCellType::ctProgress);
    // Field map of a progress bar: bar colour in CellBitmapColor, background in CellIconColor, the
    // two text colours in CellIndex and CellAngle, min and max in CellErrFrom and CellErrLen, and
    // the format in CellText.
    g->SetCellBitmapColor(fgColor);
    g->SetCellIconColor(bkColor);
    g->SetCellIndex(static_cast<int>(fgTextColor));
    g->SetCellAngle(static_cast<int>(bkTextColor));
    g->SetCellErrFrom(min);
    g->SetCellErrLen(max);
    g->SetCellText(fmt);
    g->SetCellBoolean(true);
    g->SetCellHAlign(TCellHAlign::haLeft);
    g->SetCellVAlign(TCellVAlign::vaTop);
    // Under AutoNumAlign the cell is right-justified, the same alignment ResolveCellAlignment
    // gives numeric text.
    if (AutoNumAlign()) Self().SetCellAlignment(aCol, aRow, TAlignment::taRightJustify);
}

void TExGridCellObjects::RemoveProgress(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctProgress);
}

void TExGridCellObjects::AddExProgress(int aCol, int aRow, int min, int max)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    // The XP bar uses only the range, kept in CellErrFrom and CellErrLen as for
    // AddProgressFormatted.
    g->SetCellType(TCellType::ctXPProgress);
    g->SetCellErrFrom(min);
    g->SetCellErrLen(max);
    g->SetCellBoolean(false);
    g->SetCellText("");
    g->SetCellHAlign(TCellHAlign::haLeft);
    g->SetCellVAlign(TCellVAlign::vaTop);
}

void TExGridCellObjects::RemoveExProgress(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctXPProgress);
}

void TExGridCellObjects::AddProgressPie(int aCol, int aRow, TColor color, int value)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    g->SetCellType(TCellType::ctProgressPie);
    g->SetCellBitmapColor(color);
    // The value sits in CellAngle, the only field SetProgressPie rewrites later.
    g->SetCellAngle(value);
    g->SetCellHAlign(TCellHAlign::haBeforeText);
    g->SetCellVAlign(TCellVAlign::vaTop);
}

void TExGridCellObjects::SetProgressPie(int aCol, int aRow, int value)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // Cells without a pie are ignored; unlike AddProgressPie, a change here repaints the cell at
    // once.
    if (!g || g->CellType() != TCellType::ctProgressPie) return;
    g->SetCellAngle(value);
    RepaintCell(Self().RealToDisplayCol(aCol), aRow);
}

void TExGridCellObjects::RemoveProgressPie(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctProgressPie);
}

void TExGridCellObjects::AddRangeIndicator(int aCol, int aRow, int range, TColor negColor, TColor posColor,
                                           bool showValue)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    g->SetCellType(TCellType::ctRangeIndicator);
    // Field map: range in CellIndex, negative colour in CellBitmapColor, positive colour in
    // CellIconColor, showValue in CellBoolean.
    g->SetCellIndex(range);
    g->SetCellBitmapColor(negColor);
    g->SetCellIconColor(posColor);
    g->SetCellBoolean(showValue);
    g->SetCellHAlign(TCellHAlign::haLeft);
    g->SetCellVAlign(TCellVAlign::vaTop);
}

void TExGridCellObjects::RemoveRangeIndicator(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctRangeIndicator);
}

// --- comments and balloons ------------------------------------------------------------

void TExGridCellObjects::AddComment(int aCol, int aRow, const std::string& comment)
{
    // clNone is passed as the colour and stored like any other.
    AddColorComment(aCol, aRow, comment, gui::clNone);
}

void TExGridCellObjects::AddColorComment(int aCol, int aRow, const std::string& comment, TColor color)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    g->SetCellType(TCellType::ctComment);
    g->SetCellText(comment);
    // The colour is kept as an int in CellAngle.
    g->SetCellAngle(static_cast<int>(color));
    g->SetCellHAlign(TCellHAlign::haLeft);
    g->SetCellVAlign(TCellVAlign::vaTop);
}

bool TExGridCellObjects::IsComment(int aCol, int aRow, std::string& comment)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctComment) return false;
    // On false, comment is left as the caller passed it.
    comment = g->CellText();
    return true;
}

void TExGridCellObjects::RemoveComment(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctComment);
}

void TExGridCellObjects::RemoveAllComments()
{
    // RemoveComment removes only ctComment graphics, so cells of other families keep theirs.
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r) RemoveComment(c, r);
}

void TExGridCellObjects::AddBalloon(int aCol, int aRow, const std::string& title, const std::string& text,
                                    TBalloonIcon icon)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    auto* lines = new rtl::TStringList;
    lines->Add(title);
    lines->Add(text);
    g->SetCellType(TCellType::ctBalloon);
    g->SetCellBitmap(lines);
    g->SetCellIndex(static_cast<int>(icon));
}

bool TExGridCellObjects::HasBalloon(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    return Self().GetCellType(b.X, b.Y) == TCellType::ctBalloon;
}

bool TExGridCellObjects::IsBalloon(int aCol, int aRow, std::string& title, std::string& text, TBalloonIcon& icon)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    const auto* lines = ObjectOf<rtl::TStringList>(g, TCellType::ctBalloon);
    if (!lines) return false;
    // A list shorter than two lines gives empty strings, not an out-of-range read.
    title = lines->Count() > 0 ? lines->Strings(0) : std::string();
    text = lines->Count() > 1 ? lines->Strings(1) : std::string();
    icon = static_cast<TBalloonIcon>(g->CellIndex());
    return true;
}

void TExGridCellObjects::RemoveBalloon(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctBalloon);
}

// --- scroll bars -------------------------------------------------------------------------

void TExGridCellObjects::AddScrollBar(int aCol, int aRow, bool autoRange)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;
    g->SetCellType(TCellType::ctScrollbar);
    // Field map of a scroll bar: position in CellIndex (0), page size in CellAngle (0), range in
    // CellErrFrom (100), autoRange in CellBoolean; the position and property accessors below use
    // the same fields.
    g->SetCellIndex(0);
    g->SetCellAngle(0);
    g->SetCellErrFrom(100);
    g->SetCellBoolean(autoRange);
    if (autoRange) CellTextChanged(aCol, aRow);
}

bool TExGridCellObjects::HasScrollBar(int aCol, int aRow)
{
    // No BaseCell here, unlike HasBalloon: only the given cell's own type counts.
    return Self().GetCellType(aCol, aRow) == TCellType::ctScrollbar;
}

bool TExGridCellObjects::HasAutoRangeScrollBar(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    return g && g->CellType() == TCellType::ctScrollbar && g->CellBoolean();
}

void TExGridCellObjects::SetScrollPosition(int aCol, int aRow, int pos)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctScrollbar) return;
    g->SetCellIndex(pos);
    RepaintCell(Self().RealToDisplayCol(aCol), aRow);
}

int TExGridCellObjects::GetScrollPosition(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // -1 marks a cell without a scroll bar.
    return g && g->CellType() == TCellType::ctScrollbar ? g->CellIndex() : -1;
}

void TExGridCellObjects::SetScrollProp(int aCol, int aRow, TScrollProp prop)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctScrollbar) return;
    g->SetCellAngle(prop.PageSize);
    g->SetCellErrFrom(prop.Range);
}

TScrollProp TExGridCellObjects::GetScrollProp(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // {-1, -1} marks a cell without a scroll bar; otherwise the fields come back in the order
    // SetScrollProp wrote them.
    if (!g || g->CellType() != TCellType::ctScrollbar) return {-1, -1};
    return {g->CellAngle(), g->CellErrFrom()};
}

void TExGridCellObjects::RemoveScrollBar(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctScrollbar);
}

// --- markers -------------------------------------------------------------------------------

void TExGridCellObjects::AddMarker(int aCol, int aRow, int errPos, int errLen)
{
    bool made = false;
    // The made flag reports whether a graphic was newly created; only a new one is typed ctEmpty,
    // so a marker put on an existing graphic keeps that graphic's type and other fields.
    TCellGraphic* g = Self().WritableCellGraphic(aCol, aRow, &made);
    if (!g) return;  // a handler told of the new graphic freed the grid
    if (made) g->SetCellType(TCellType::ctEmpty);
    g->SetCellErrFrom(errPos);
    g->SetCellErrLen(errLen);
    RepaintCell(Self().RealToDisplayCol(aCol), aRow);
}

void TExGridCellObjects::RemoveMarker(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // A node's or summary's fields are its own, no marker.
    if (!g || g != Self().WritableCellGraphic(aCol, aRow, nullptr, false)) return;
    // A graphic that carries only a marker, typed ctEmpty by AddMarker, is removed whole; any
    // other keeps its type and has just its error range zeroed.
    if (g->CellType() == TCellType::ctEmpty) {
        RemoveCellGraphic(aCol, aRow);
        return;
    }
    g->SetCellErrFrom(0);
    g->SetCellErrLen(0);
}

void TExGridCellObjects::RemoveAllMarkers()
{
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r) RemoveMarker(c, r);
}

void TExGridCellObjects::GetMarker(int aCol, int aRow, int& errPos, int& errLen)
{
    // Both are zero for a cell without a graphic; for any graphic the two fields are reported
    // whatever its type, so a progress bar's min and max come back here too.
    errPos = 0;
    errLen = 0;
    if (TCellGraphic* g = Self().GetCellGraphic(aCol, aRow)) {
        errPos = g->CellErrFrom();
        errLen = g->CellErrLen();
    }
}

// --- buttons -----------------------------------------------------------------------------------

void TExGridCellObjects::AddButton(int aCol, int aRow, int bw, int bh, const std::string& caption, TCellHAlign hal,
                                   TCellVAlign val)
{
    // As with the other Add methods, the caption and sizes are stored only when a graphic could be
    // made.
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetButton(bw, bh, caption, hal, val);
}

void TExGridCellObjects::AddBitButton(int aCol, int aRow, int bw, int bh, const std::string& caption,
                                      gui::TBitmap* glyph, TCellHAlign hal, TCellVAlign val)
{
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetBitButton(bw, bh, caption, glyph, hal, val);
}

gui::TBitmap* TExGridCellObjects::CreateBitButton(int aCol, int aRow, int bw, int bh, const std::string& caption,
                                                  TCellHAlign hal, TCellVAlign val)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;
    auto* glyph = new gui::TBitmap;
    g->SetBitButton(bw, bh, caption, glyph, hal, val);
    g->SetCellCreated(true);
    return glyph;
}

void TExGridCellObjects::SetButtonText(int aCol, int aRow, const std::string& caption)
{
    // The button methods take a display column and map it through RealColIndex for the graphic,
    // while RepaintCell gets aCol as given; the text is set on whatever graphic the cell has.
    if (TCellGraphic* g = Self().GetCellGraphic(RealColIndex(aCol), aRow)) {
        g->SetCellText(caption);
        RepaintCell(aCol, aRow);
    }
}

std::string TExGridCellObjects::GetButtonText(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(RealColIndex(aCol), aRow);
    return g ? g->CellText() : std::string();
}

void TExGridCellObjects::PushButton(int aCol, int aRow, bool push)
{
    TCellGraphic* g = Self().GetCellGraphic(RealColIndex(aCol), aRow);
    // Node graphics are skipped; for any other, CellBoolean holds the pushed state.
    if (!g || g->CellType() == TCellType::ctNode) return;
    g->SetCellBoolean(push);
    RepaintCell(aCol, aRow);
}

bool TExGridCellObjects::HasButton(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    const TCellType t = Self().GetCellType(b.X, b.Y);
    return t == TCellType::ctButton || t == TCellType::ctBitButton;
}

void TExGridCellObjects::RemoveButton(int aCol, int aRow)
{
    // Each call removes only its own type, so at most one of the two finds something.
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctButton);
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctBitButton);
}

void TExGridCellObjects::GetCellControlRect(int aCol, int aRow, gui::TRect& rect)
{
    TCellGraphic* g = Self().GetCellGraphic(RealColIndex(aCol), aRow);
    // rect is left untouched when the cell has no graphic.
    if (!g) return;
    const gui::TRect cell = CellRect(aCol, aRow);
    // CellValue, rounded, packs the offset inside the cell: x in the low 16 bits, y in the high
    // 16; CellIndex packs width and height the same way. For example, a value of 0x00050003 puts
    // the control 3 pixels right of and 5 below the cell's top-left, and a size of 0x00140050
    // makes it 80 wide and 20 high.
    const auto pos = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(g->CellValue())));
    const auto size = static_cast<uint32_t>(g->CellIndex());
    rect.Left = cell.Left + static_cast<int>(pos & 0xFFFF);
    rect.Top = cell.Top + static_cast<int>(pos >> 16);
    rect.Right = rect.Left + static_cast<int>(size & 0xFFFF);
    rect.Bottom = rect.Top + static_cast<int>(size >> 16);
    // A full alignment stretches the control over the whole cell on that axis, replacing the
    // packed values.
    if (g->CellVAlign() == TCellVAlign::vaFull) {
        rect.Top = cell.Top;
        rect.Bottom = cell.Bottom;
    }
    if (g->CellHAlign() == TCellHAlign::haFull) {
        rect.Left = cell.Left;
        rect.Right = cell.Right;
    }
}

// --- rotated text and interfaced objects -------------------------------------------------------

void TExGridCellObjects::AddRotated(int aCol, int aRow, int16_t angle, const std::string& s)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;  // a handler told of the cell freed the grid
    g->SetAngle(angle);
    // The text is set through the grid's own SetCellText after the angle is stored.
    SetCellText(aCol, aRow, s);
}

void TExGridCellObjects::SetRotated(int aCol, int aRow, int16_t angle)
{
    // Unlike AddRotated, the text is not touched here.
    if (TCellGraphic* g = Self().WritableCellGraphic(aCol, aRow)) g->SetAngle(angle);
}

void TExGridCellObjects::RemoveRotated(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctRotated);
}

void TExGridCellObjects::AddInterfacedCell(int aCol, int aRow, rtl::TObject* object)
{
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow)) g->SetInterfacedCell(object);
}

rtl::TObject* TExGridCellObjects::GetInterfacedCell(int aCol, int aRow)
{
    TCellGraphic* g = Self().GetCellGraphic(aCol, aRow);
    // The object comes back as stored, with no cast; the painter later casts it to ICellDrawable.
    return g && g->CellType() == TCellType::ctInterface ? g->CellBitmap() : nullptr;
}

void TExGridCellObjects::RemoveInterfacedCell(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctInterface);
}

// --- questions of the keyboard, editing and printing ----------------------------------------------

bool TExGridCellObjects::IsTextReplacedByGraphic(int aCol, int aRow)
{
    // True only for the four types listed, read at the base cell; ctCheckBox and every other type
    // give false.
    const gui::TPoint b = BaseCell(aCol, aRow);
    switch (Self().GetCellType(b.X, b.Y)) {
    case TCellType::ctDataCheckBox:
    case TCellType::ctDataImage:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox:
        return true;
    default:
        return false;
    }
}

bool TExGridCellObjects::HasClickControl(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    // ctBitButton is not in this list, although HasButton counts it as a button.
    switch (Self().GetCellType(b.X, b.Y)) {
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
    case TCellType::ctRadio:
    case TCellType::ctButton:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox:
    case TCellType::ctRadioButton:
        return true;
    default:
        return false;
    }
}

} // namespace grid
