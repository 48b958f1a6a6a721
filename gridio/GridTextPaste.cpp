// GridClipboard's paste of text at a cell, line by line: each field
// written into the cell it was aimed at, through the can-edit and
// before-paste handlers, inside the paste's undo sequence and take-back.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "grid/ExGridRunScopes.h"
#include "gridbase/ExUtil.h"
#include "gridio/GridPastePlaces.h"
#include "gridio/GridPasteSteps.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace gridio {

using grid::TExStringGrid;
using grid::TGridImportState;

bool TGridClipboard::Editable(int aCol, int aRow)
{
    if (GroupingRow(aRow)) return false;
    if (FGrid.Navigation()->AllowClipboardAlways()) return true;
    const bool editable = FGrid.IsEditable(FGrid.DisplayToRealCol(aCol), aRow);
    StopIfGone();
    if (CellHandlersMayReshape(FGrid)) RetakeShape();
    return editable;
}

// Fires the before-paste event for one value; false when it is refused.
// A run that follows its cells by name takes the grid's shape again.
bool TGridClipboard::Fires(int aCol, int aRow, std::string& value)
{
    const bool allow = AsksBeforePaste(aCol, aRow, value);
    if (CellHandlersMayReshape(FGrid)) RetakeShape();
    return allow;
}

bool TGridClipboard::AsksBeforePaste(int aCol, int aRow, std::string& value)
{
    const rtl::TFreeWatch alive(&FGrid);
    auto gone = rtl::OnScopeExitCallingOut([&alive] {
        if (alive.Gone()) throw TPasteGridGone{};
    });
    bool allow = true;
    if (value.rfind("|\\", 0) == 0) {
        if (FGrid.OnClipboardBeforePasteWideCell) {
            std::u16string wide = rtl::UTF8ToUTF16(gridbase::DecodePrefixedWideText(value));
            if (const auto handler = FGrid.OnClipboardBeforePasteWideCell) handler(&FGrid, aCol, aRow, wide, allow);
            value = gridbase::EncodePrefixedWideText(rtl::UTF16ToUTF8(wide));
        }
    } else if (const auto handler = FGrid.OnClipboardBeforePasteCell) {
        handler(&FGrid, aCol, aRow, value, allow);
    }
    return allow;
}

void TGridClipboard::StopIfOutOfViewAsks(const std::string& value, bool edit, bool fire) const
{
    const bool wide = value.rfind("|\\", 0) == 0;
    const bool fires = wide ? bool(FGrid.OnClipboardBeforePasteWideCell) : bool(FGrid.OnClipboardBeforePasteCell);
    if ((edit && !FGrid.Navigation()->AllowClipboardAlways()) || (fire && fires))
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
}

// One paste of text at a cell: its lines go to the rows it inserts (an
// inserting paste) or to the rows it planned before the first handler ran
// (a replacing one), its fields to the columns counted from the start
// column.  The caller holds the take-back, the update and the undo
// sequence around it; lines and fields are the caller's, counted as the
// paste goes.
//   TTextPaste paste(*this, nav, aCol, aRow, lines, fields, text, insert, grouped);
//   paste.Run();
//   paste.GiveGrowthBackUnlessStored();
class TGridClipboard::TTextPaste {
public:
    TTextPaste(TGridClipboard& clip, const grid::TNavigation* nav, int aCol, int aRow, int& lines, int& fields,
               const std::string& text, bool insert, bool grouped);
    void Run()
    {
        for (bool more = !FText.empty(); more;) more = PasteLine();
    }
    // A paste that wrote nothing gives back what it grew the grid by.
    void GiveGrowthBackUnlessStored();
    // Keeps the block's cells and extent for a fill, and tells of them.
    // Its closing notice goes with its growth notices.
    void Notify(TGrowthNotices& notices);
    // The fields visited (the empty rest after a final line break counted);
    // a drop's paste names those it wrote (TGridClipboard::FWritten).
    int Count() const { return FCount; }

private:
    TGridClipboard& FClip;
    TExStringGrid& FGrid;
    const grid::TNavigation* FNav;
    const int FCol, FRow;
    int& FLines;
    int& FFields;
    const std::string& FText;
    const bool FGrouped;
    std::optional<TGrownColumns> FGrownCols;  // the columns the paste grew the grid by
    std::vector<unsigned> FGrown;
    // The field's block column and the line's row; the cell written last.
    int FC, FR = 0, FCount = 0, FLastCol, FLastRow;
    // The block's extent: the most fields written on one line, and its
    // lines (the empty rest after a final line break is none).
    int FBlockCols = 0, FBlockRows = 0;
    bool FStored = false;
    // An inserting paste follows the rows it inserts, a replacing one the
    // rows it was aimed at (see each).
    std::optional<TPasteRows> FRows;
    std::optional<TPasteTargets> FTargets;
    std::size_t FLine = 0;
    std::optional<TPasteColumns> FColumns;
    unsigned FLineName = 0;  // the name of the line's row (0: taken by place)
    std::size_t FPos = 0;    // where the next line starts in the text
    // The merges a field went to, by their base's row name and real column.
    std::unordered_set<std::uint64_t> FMergesWritten;

    int RowLimit() const { return FClip.PasteRowLimit(); }
    void PlanRows();
    bool PasteLine();
    void AimLine(std::size_t start, bool written);
    void StoreFields(const std::string& lineText, bool endOfText);
    void StoreField(std::string value);
    void WriteWhereAimed(std::string& value);
    void WriteOutOfView(int col, int at, std::string& value, bool editableAsked);
    void StopIfColumnOutOfView();
    bool Aimed(int& col, int& at);
    int RowNow();
    void Write(int col, int at, std::string& value);
    void KeepPastedText(const std::string& value);
    // cell: where the field went (none for a field taken without a write);
    // was: what that cell held before.
    void NoteWritten(grid::TNamedCell cell = {0, -1}, std::string was = {});
    grid::TNamedCell Named(int col, int at);
    std::string HeldBefore(grid::TNamedCell cell, int at);
    bool MergeTaken(int col, int at);
    void NoteMergeWritten(int col, int at);
    void AfterLine(bool follows);
};

TGridClipboard::TTextPaste::TTextPaste(TGridClipboard& clip, const grid::TNavigation* nav, int aCol, int aRow,
                                       int& lines, int& fields, const std::string& text, bool insert,
                                       bool grouped)
    : FClip(clip), FGrid(clip.FGrid), FNav(nav), FCol(aCol), FRow(aRow), FLines(lines), FFields(fields),
      FText(text), FGrouped(grouped), FC(aCol), FLastCol(aCol), FLastRow(aRow)
{
    FLines = 0;
    FFields = 0;
    FR = FClip.LineRowFrom(aRow, RowLimit());
    if (insert) FR = FClip.InsertRowPastData(FR, RowLimit());
    if (insert) FRows.emplace(FGrid, *FClip.FGrowth);
    else PlanRows();
    // The block's last column, where a handler may move the columns.
    const int64_t last = CellHandlersMayReshape(FGrid) ? aCol + MeasurePaste(text).Fields - 1 : aCol;
    FColumns.emplace(FGrid, aCol, static_cast<int>(std::min<int64_t>(last, std::numeric_limits<int>::max())));
}

// A tile goes to the rows the fill named; any other replacing paste to the
// rows below the start that its lines take, the grid grown first.
void TGridClipboard::TTextPaste::PlanRows()
{
    if (FClip.FTileRowNames && !FClip.FTileRowNames->empty()) {
        FTargets.emplace(FGrid, *FClip.FTileRowNames, FR);
    } else {
        std::vector<int> planned = FClip.LineRows(FR, FText, FGrown);
        FTargets.emplace(FGrid, std::move(planned), RowLimit());
    }
}

// Pastes the line starting at FPos; false after the last one.
bool TGridClipboard::TTextPaste::PasteLine()
{
    const std::size_t start = FPos;
    std::size_t e = FText.find('\r', FPos);
    const bool hasBreak = e != std::string::npos;
    if (!hasBreak) e = FText.size();
    const std::string lineText = FText.substr(FPos, e - FPos);
    FPos = hasBreak ? e + 1 : FText.size();
    if (hasBreak && FPos < FText.size() && FText[FPos] == '\n') ++FPos;
    const bool follows = FPos < FText.size();
    ++FLines;
    if (!lineText.empty() || hasBreak) ++FBlockRows;
    AimLine(start, !lineText.empty() || hasBreak);
    StoreFields(lineText, !follows && !hasBreak);
    ++FCount;
    FC = FCol;
    AfterLine(follows);
    // After a final line break the empty rest is visited once more.
    return hasBreak;
}

// The line's row, told to the import handler before its fields are written.
void TGridClipboard::TTextPaste::AimLine(std::size_t start, bool written)
{
    if (FTargets) FR = FTargets->Row(FLine) >= 0 ? FTargets->Row(FLine) : FTargets->Planned(FLine);
    FGrid.ImportNotification(FClip.FFullPaste ? TGridImportState::isImportNewRow : TGridImportState::isImportSelRow,
                             FR);
    // Taken by place: the line's row stops being it once the notice's
    // handler reshaped the grid.
    FClip.CheckPlaces();
    if (FRows) {
        FR = FRows->LineRow(FR, written, FText, start);
        FLineName = FRows->LineName();
    }
}

// The line's fields, TAB by TAB; the empty rest at the end of a text
// without a final line break is no field.
void TGridClipboard::TTextPaste::StoreFields(const std::string& lineText, bool endOfText)
{
    FFields = 1;
    std::size_t f = 0;
    for (std::size_t tab = FieldEnd(lineText, 0); tab != std::string::npos; tab = FieldEnd(lineText, f)) {
        ++FFields;
        StoreField(lineText.substr(f, tab - f));
        ++FCount;
        ++FC;
        f = tab + 1;
    }
    const std::string rest = lineText.substr(f);
    if (!(rest.empty() && endOfText)) {
        StoreField(rest);
        ++FC;
    }
}

void TGridClipboard::TTextPaste::StoreField(std::string value)
{
    if (value.find('\n') != std::string::npos || QuotedField(value)) value = UnquoteField(value);
    // A series goes on from the block's values also where a handler
    // removed the row one was aimed at.
    KeepPastedText(value);
    FBlockCols = std::max(FBlockCols, FC - FCol + 1);
    FClip.StopIfGone();
    const int toGrow = FColumns->ToGrow(FC, FClip.PasteColLimit());
    if (!FColumns->Named(FC) && toGrow > 0 && FNav->AllowClipboardColGrow() && !FClip.FTiling) {
        const int before = FGrid.ColCount(), first = FGrid.AllColCount() - FGrid.FixedRightCols();
        if (!FGrownCols) FGrownCols.emplace(FGrid);
        StepHeld(FClip.FShape, FGrid, 0, [&] {
            FGrid.AddDataCols(toGrow);
            return TOwnStep{0, toGrow};
        });
        FGrownCols->Grew(first, FGrid.ColCount() - before);
        FColumns->NameGrown(first, FGrid.ColCount() - before);
    }
    if (FRows && !FRows->LineHasRow()) return;
    if (FTargets) FLineName = FTargets->Name(FLine);
    WriteWhereAimed(value);
}

void TGridClipboard::TTextPaste::WriteWhereAimed(std::string& value)
{
    constexpr int hidden = gridbase::TBaseGrid::kUndoRowHidden;
    int col = FColumns->Shown(FC), at = RowNow();
    const gui::TRect area = FClip.PasteArea();
    if (col < 0) return StopIfColumnOutOfView();
    if (col > area.Right) return;
    if (at == hidden) return WriteOutOfView(col, at, value, false);
    if (at < 0 || at > area.Bottom || !FClip.Editable(col, at)) return;
    // The can-edit handler may have moved the cell: the before-paste one
    // is told where it stands now, the value goes where it stands after
    // that one ran.
    if (!Aimed(col, at)) return StopIfColumnOutOfView();
    if (at == hidden) return WriteOutOfView(col, at, value, true);
    // An empty field onto a covered cell leaves its merge's base alone: a
    // copy gives a merge's text once, at its base, and its other cells
    // empty.  The field is taken as it is meant.
    int baseCol = 0, baseRow = 0;
    if (value.empty() && !FGrid.ResolveBaseCell(FGrid.DisplayToRealCol(col), at, baseCol, baseRow))
        return NoteWritten();
    if (MergeTaken(col, at)) return;
    if (!FClip.Fires(col, at, value)) return;
    if (Aimed(col, at)) Write(col, at, value);
    else StopIfColumnOutOfView();
}

// A merge takes the first field of the paste that reaches it (its base's,
// when the block covers the base): a later field aimed at any of its cells
// is not written, and a drop's source keeps it.
bool TGridClipboard::TTextPaste::MergeTaken(int col, int at)
{
    if (at < 0) return false;
    const int rc = FGrid.DisplayToRealCol(col);
    if (rc < 0 || !FGrid.IsMergedCell(rc, at)) return false;
    int baseCol = rc, baseRow = at;
    FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    const std::uint64_t base = (std::uint64_t{static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowName(baseRow)} << 32) |
                               static_cast<std::uint32_t>(baseCol);
    return FMergesWritten.count(base) > 0;
}

void TGridClipboard::TTextPaste::NoteMergeWritten(int col, int at)
{
    if (at < 0) return;
    const int rc = FGrid.DisplayToRealCol(col);
    if (rc < 0 || !FGrid.IsMergedCell(rc, at)) return;
    int baseCol = rc, baseRow = at;
    FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    FMergesWritten.insert((std::uint64_t{static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowName(baseRow)} << 32) |
                          static_cast<std::uint32_t>(baseCol));
}

// A value whose row a handler took out of view waits in that row, unless
// a handler would have been asked about it.
void TGridClipboard::TTextPaste::WriteOutOfView(int col, int at, std::string& value, bool editableAsked)
{
    FClip.StopIfOutOfViewAsks(value, !editableAsked, true);
    Write(col, at, value);
}

// A value whose column a handler hid has no cell to ask about: the paste
// stops rather than drop it.
void TGridClipboard::TTextPaste::StopIfColumnOutOfView()
{
    if (FColumns->OutOfView(FC)) throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
}

// Where the field's cell stands now; false when it is gone.
bool TGridClipboard::TTextPaste::Aimed(int& col, int& at)
{
    at = FRows ? FRows->Written(FR, FLineName) : RowNow();
    col = FColumns->Shown(FC);
    return at != -1 && col >= 0;
}

int TGridClipboard::TTextPaste::RowNow()
{
    if (FTargets) return FTargets->Row(FLine);
    return FLineName ? static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(FLineName) : FR;
}

// A value whose row a handler took out of view waits in that row (not in
// a fixed column): it has no shown row to ask a handler about.
void TGridClipboard::TTextPaste::Write(int col, int at, std::string& value)
{
    FClip.CheckPlaces();
    if (MergeTaken(col, at)) return;
    // The cell is named, and what it holds kept, before its change handler
    // may move it.
    const grid::TNamedCell cell = FClip.FWritten ? Named(col, at) : grid::TNamedCell{0, -1};
    std::string was = FClip.FWritten ? HeldBefore(cell, at) : std::string();
    NoteMergeWritten(col, at);
    if (at == gridbase::TBaseGrid::kUndoRowHidden) {
        FGrid.PasteHiddenCellText(col, FLineName, value);
    } else {
        FGrid.PasteCellText(col, at, value);
        FLastRow = std::max(FLastRow, at);
    }
    FClip.StopIfGone();  // a change handler freed the grid
    NoteWritten(cell, std::move(was));
    FStored = true;
    FLastCol = std::max(FLastCol, col);
    KeepPastedText(value);
}

// A drop's paste names the field it wrote (or took), by the text's line,
// and the cell it went to.
void TGridClipboard::TTextPaste::NoteWritten(grid::TNamedCell cell, std::string was)
{
    if (FClip.FWritten) FClip.FWritten->Add(FLine, FC - FCol, cell, std::move(was));
}

// The cell at display column col of row at (kUndoRowHidden: the line's
// hidden row), by its row's name and its real column; a merged cell by its
// merge's base, which takes the text.
grid::TNamedCell TGridClipboard::TTextPaste::Named(int col, int at)
{
    gridbase::TBaseGrid& base = FGrid;
    const int rc = FGrid.DisplayToRealCol(col);
    if (at == gridbase::TBaseGrid::kUndoRowHidden) return {FLineName, rc};
    int baseCol = rc, baseRow = at;
    if (rc >= 0) FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    return {base.UndoRowName(baseRow), baseCol};
}

// What the named cell of a shown row holds before the paste writes it, as
// the paste would write it back: a check box's state as its check text.
std::string TGridClipboard::TTextPaste::HeldBefore(grid::TNamedCell cell, int at)
{
    if (at < 0 || cell.RealCol < 0) return {};
    const int row = static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(cell.Row);
    if (row < 0) return {};
    if (FGrid.HasCheckBox(cell.RealCol, row))
        if (const grid::TCellGraphic* box = FGrid.GetCellGraphic(cell.RealCol, row))
            return box->CellBoolean() ? FGrid.CheckTrue() : FGrid.CheckFalse();
    return FGrid.StoredCellText(cell.RealCol, row);
}

// The first two lines' first two fields, for a fill that follows.
void TGridClipboard::TTextPaste::KeepPastedText(const std::string& value)
{
    if (!FClip.FTiling && FLine < 2 && FC - FCol < 2) FClip.FPastedTexts[FLine][FC - FCol] = value;
}

// The next line's row: below this one, past grouping rows, on a row the
// grid grows by where none is left.
void TGridClipboard::TTextPaste::AfterLine(bool follows)
{
    if (follows) ++FLine;
    if (!follows || !FRows) return;
    const int written = FR;
    FR = FClip.LineRowFrom(FR + 1, RowLimit());
    if (FGrouped) FR = FClip.InsertRowPastData(FR, RowLimit());
    else if (FR == RowLimit() && FNav->AllowClipboardRowGrow() && !FRows->RowsAhead())
        FR = FClip.GrownLineRow(written, RowLimit(), FText, FPos, FGrown);
    FClip.StopIfGone();
}

void TGridClipboard::TTextPaste::GiveGrowthBackUnlessStored()
{
    if (!FStored && FRows) FGrown.insert(FGrown.end(), FRows->Inserted().begin(), FRows->Inserted().end());
    // A handler's own columns stay: only those the paste grew go.
    if (!FStored) FClip.GiveGrowthBack(FGrown, FGrownCols && FGrownCols->Count() > 0 ? &*FGrownCols : nullptr);
}

void TGridClipboard::TTextPaste::Notify(TGrowthNotices& notices)
{
    // A paste that stored nothing reports no cell as pasted, as the cell
    // format's paste of the same copy does.
    const gui::TRect pasted = FStored ? gui::TRect{FCol, FRow, FLastCol, FLastRow} : gui::TRect{0, 0, -1, -1};
    FClip.FPasted = pasted;
    FClip.FBlock = {FBlockCols, FBlockRows};
    // A handler of the closing notices that raises takes the paste back as
    // one of its cells' handlers does.
    FGrid.PastedCellsChanged(FGrid.ClipTopLeft(), pasted, FGrid.ClipLastOp());
    FClip.StopIfGone();
    notices.Changed(gui::TRect{FGrid.DisplayToRealCol(FCol), FRow, FGrid.DisplayToRealCol(FLastCol), FLastRow});
}

int TGridClipboard::PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& pastedText)
{
    return QuietWhenGone([&] { return PasteTextRun(aCol, aRow, lines, fields, pastedText); });
}

int TGridClipboard::PasteTextRun(int aCol, int aRow, int& lines, int& fields, const std::string& pastedText)
{
    const grid::TNavigation* nav = FGrid.Navigation();
    if (aCol < 0 || aRow < 0 || !FGrid.CloseOpenEditors()) return 0;
    if (!FGrid.Options().Contains(gui::TGridOption::goEditing) && !nav->AllowClipboardAlways() &&
        !FGrid.MouseActions()->RangeSelectAndEdit())
        return 0;
    const std::string text = QuotedBreaksAsLF(pastedText);
    const bool insert =
        !FTiling && !FDropInserted && nav->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
    if (insert) aRow = InsertRowPlace(aRow);
    CheckPasteGrowth(FGrid, aCol, aRow, MeasurePaste(text), PasteRowLimit(), insert);
    // Lines passing over a grouped grid's header and summary rows land
    // further down than their count: the take-back keeps every row below.
    const bool grouped = GroupedGrid();
    TPasteTakeBack takeBack(FGrid, FTakeBackHeld, aRow, MeasurePaste(text).Lines, insert || grouped);
    gridbase::ZAdiZaviDuraRavi* undo = FGrid.UndoRedo();
    TGridUpdate update(FGrid);
    auto sequenceEnds = grid::UndoSequence(undo);
    const TPasteShapeHold shape(FShape, FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    TTextPaste paste(*this, nav, aCol, aRow, lines, fields, text, insert, grouped);
    paste.Run();
    paste.GiveGrowthBackUnlessStored();
    sequenceEnds.Run();
    growth.Tell();
    StopIfGone();
    paste.Notify(growth);
    takeBack.Keep();
    return paste.Count();
}

} // namespace gridio
