// GridClipboard: copying and cutting cells.
#include "gridio/GridClipboard.h"
#include "gridio/GridShownBlock.h"
#include "grid/ExGridRunScopes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "gridio/GridBinary.h"
#include "gridio/GridCellsRestore.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/Strings.h"

namespace gridio {

using grid::TExStringGrid;
using grid::TGridExportState;

namespace {

// Opens the clipboard for one content; a failure before Close leaves the
// clipboard as it was.
class TClipboardWrite {
public:
    TClipboardWrite() { gui::Clipboard()->Open(); }
    ~TClipboardWrite()
    {
        if (!FDone) gui::Clipboard()->Abandon();
    }
    void Close()
    {
        FDone = true;
        gui::Clipboard()->Close();
    }

private:
    bool FDone = false;
};

// Records with the undo history every cell of the given real columns and
// rows that clear is to empty (nothing without a history), then runs it:
// a change handler raising inside the clear finds the emptied cells in the
// history already, so Undo brings them back.
void RecordCleared(grid::TExStringGrid& g, gridbase::ZAdiZaviDuraRavi* undo, const std::vector<int>& cols, int fromRow,
                   int toRow, const std::function<void()>& clear)
{
    if (undo)
        for (int r = fromRow; r <= toRow; ++r)
            for (int c : cols)
                if (std::string was = g.StoredCellText(c, r); !was.empty()) undo->RegisterChange(c, r, was, "");
    clear();
}

// A check box whose state is no text (a plain box, with or without a
// label) gives its state's check text, as an unlabelled one saves: a paste
// sets the box it lands on from that text, so the state comes back.
bool CheckBoxStateText(grid::TExStringGrid& g, const rtl::TFreeWatch& alive, int realCol, int row, std::string& t)
{
    if (g.GetCellType(realCol, row) != grid::TCellType::ctCheckBox) return false;
    bool checked = false;
    g.GetCheckBoxState(realCol, g.DisplayToRealRow(row), checked);  // takes a real row
    if (alive.Gone()) return true;
    if (checked) g.GetCheckTrue(realCol, row, t);
    else g.GetCheckFalse(realCol, row, t);
    return true;
}

// Whether a cell's stored text is a wide text encoded whole, which the
// copy gives as the text it stands for.  A text that merely opens with the
// mark ("|\" alone, or an odd count of characters after it, whose last one
// the decoding drops) goes as stored: the paste stores it back as it was.
bool ReadsAsWideText(const std::string& t)
{
    return t.size() > 2 && t.rfind("|\\", 0) == 0 &&
           gridbase::EncodePrefixedWideText(gridbase::DecodePrefixedWideText(t)) == t;
}

// The text a cell gives the clipboard: a plain check box's check text, or
// its saved text (a wide text encoded whole decoded), or with HTML tags not
// copied its stripped text, or a rich cell's plain text.  A covered cell
// gives its base's text, whatever it holds itself: the paste writes it back
// into the base.  Once a handler freed the grid (alive), what was had so far,
// the grid left alone.
std::string ClipboardPlainText(grid::TExStringGrid& g, const rtl::TFreeWatch& alive, int realCol, int row)
{
    int baseCol = realCol, baseRow = row;
    if (!g.ResolveBaseCell(realCol, row, baseCol, baseRow)) return ClipboardPlainText(g, alive, baseCol, baseRow);
    std::string t;
    if (CheckBoxStateText(g, alive, realCol, row, t)) return t;
    g.SaveCellText(realCol, row, t);
    if (alive.Gone()) return t;
    if (ReadsAsWideText(t)) t = gridbase::DecodePrefixedWideText(t);
    if (!g.Navigation()->CopyHTMLTagsToClipboard() && t.find("</") != std::string::npos) {
        g.GetStrippedCellText(realCol, row, t);
    } else if (t.find("{\\") != std::string::npos) {
        grid::TExRichEdit* rich = g.RichEdit();
        g.CellToRich(realCol, row, rich);
        if (!alive.Gone()) t = rich->PlainText();
    }
    return t;
}

// A text with line breaks or TABs, or one that opens with a double quote,
// goes quoted, its quotes doubled and each break (CR LF, CR or LF) as one
// LF: the paste reads it back as one field.  Quoted last, so that whatever
// text replaced the cell's stays one field.
void QuoteClipboardField(std::string& t)
{
    if (t.find_first_of("\r\n\t") != std::string::npos || (!t.empty() && t.front() == '"'))
        t = "\"" + rtl::StringReplace(gridbase::BreaksToLF(t), "\"", "\"\"") + "\"";
}

// Whether a copy of a rectangle takes its row r (or shown column c): every
// one, or with disjunct the selected rows (or columns) of a disjunct
// selection.
bool CopiesRow(grid::TExStringGrid& g, int r, bool disjunct)
{
    const grid::TMouseActions* ma = g.MouseActions();
    if (!disjunct || !ma->DisjunctRowSelect() || ma->DisjunctColSelect()) return true;
    return g.GetRowSelect(ma->RowSelectPersistent() ? g.DisplayToRealRow(r) : r);
}

bool CopiesColumn(grid::TExStringGrid& g, int c, bool disjunct)
{
    return !disjunct || !g.MouseActions()->DisjunctColSelect() || g.GetColSelect(c);
}

// The lines (rows or shown columns) from..to a copy takes: the first one
// it takes from a line on, in one step (a merge asks it for every cell).
class TCopiedLines {
public:
    template <typename Included>
    TCopiedLines(int from, int to, Included&& included) : FFrom(from)
    {
        FNext.resize(static_cast<size_t>(std::max(0, to - from + 2)));
        FNext.back() = to + 1;
        for (int i = to; i >= from; --i) FNext[Slot(i)] = included(i) ? i : FNext[Slot(i + 1)];
    }
    // The first copied line from line on (past the last one when none).
    int FirstFrom(int line) const { return FNext[Slot(std::max(line, FFrom))]; }

private:
    size_t Slot(int line) const { return static_cast<size_t>(line - FFrom); }
    int FFrom;
    std::vector<int> FNext;
};

// Whether the copied cell at shown column c, row r belongs to a merge whose
// text goes at another copied cell: a merge's text goes once, at its first
// copied row's first copied shown column (its base, when copied), and its
// other cells go empty (a paste leaves a merge's base alone for them).
bool MergeTextGoesElsewhere(grid::TExStringGrid& g, int c, int r, const TCopiedLines& rows, const TCopiedLines& cols)
{
    const TShownBlock b = ShownBlock(g, g.DisplayToRealCol(c), r);
    if (!b.Merged()) return false;
    return cols.FirstFrom(c - b.Offset.X) != c || rows.FirstFrom(r - b.Offset.Y) != r;
}

// The text a cell shows emptied, into the history.  A covered cell shows
// its merge's base: the change is the base's, kept at the base and made
// once (the base, met first, leaves nothing to empty), so that an Undo
// after a split never writes the base's text over the covered cell's own.
void EmptyShownText(grid::TExStringGrid& g, int realCol, int row, gridbase::ZAdiZaviDuraRavi* undo)
{
    const gui::TPoint b = g.BaseCell(realCol, row);
    const std::string shown = g.GetRawCellText(b.X, b.Y);
    if (shown.empty()) return;
    if (undo) undo->RegisterChange(b.X, b.Y, shown, "");
    g.SetCellText(realCol, row, "");
}

// A covered cell's own text goes into the cell format with its merge: the
// cut that freed the merge empties it too.
void EmptyCoveredOwnText(grid::TExStringGrid& g, int realCol, int row, gridbase::ZAdiZaviDuraRavi* undo)
{
    int baseCol = 0, baseRow = 0;
    if (g.ResolveBaseCell(realCol, row, baseCol, baseRow)) return;
    const std::string own = g.GetRawCellText(realCol, row);
    if (own.empty()) return;
    if (undo) undo->RegisterOwnTextChange(realCol, row, own, "");
    g.SetRawCellText(realCol, row, "");
}

// Whether a cut changes the cell at real column realCol, row: it shows a
// text or keeps one of its own, or (freeing) has properties to free.
bool CutChangesCell(grid::TExStringGrid& g, int realCol, int row, bool freeProperties)
{
    const gui::TPoint b = g.BaseCell(realCol, row);
    return !g.GetRawCellText(b.X, b.Y).empty() ||
           (freeProperties && (!g.GetRawCellText(realCol, row).empty() || g.FindCellProperties(realCol, row)));
}

// Whether a cell of a rectangle of shown columns has properties to free.
bool HasShownCellsProperties(grid::TExStringGrid& g, const gui::TRect& cells)
{
    for (int c = cells.Left; c <= cells.Right; ++c)
        for (int r = cells.Top, rc = g.DisplayToRealCol(c); r <= cells.Bottom; ++r)
            if (g.FindCellProperties(rc, r)) return true;
    return false;
}

// A merge a freed cell is in is split whole first, the cells of its hidden
// columns too: freed alone, the shown cells would leave a base that still
// spans them (drawn over them, and merged again over them once a row of it
// hides and shows).
void SplitAndFreeCellProperties(gridbase::TBaseGrid& g, int realCol, int fromRow, int toRow)
{
    const rtl::TFreeWatch alive(&g);
    for (int r = fromRow; r <= toRow && !alive.Gone(); ++r)
        if (g.IsMergedCell(realCol, r)) g.SplitCells(realCol, r);
    if (!alive.Gone()) g.FreeCellPropertiesRect(realCol, fromRow, realCol, toRow);
}

// The properties of the cells of a rectangle of shown columns freed.
void FreeShownCellsProperties(grid::TExStringGrid& g, const gui::TRect& cells)
{
    for (int c = cells.Left; c <= cells.Right; ++c)
        SplitAndFreeCellProperties(g, g.DisplayToRealCol(c), cells.Top, cells.Bottom);
}

// A copy of a cell's properties that belongs to no grid.
std::shared_ptr<const gridbase::TCellProperties> LooksOf(const gridbase::TCellProperties& p)
{
    auto looks = std::make_shared<gridbase::TCellProperties>(nullptr, 0, 0);
    looks->Assign(&p);
    return looks;
}

// The real rows of the whole merge whose shown part, of real columns col ..
// col + width - 1, lies on real rows top .. bottom: the widest record of it
// that its hidden rows keep, inside the part or next to it above or below
// (the part itself for a merge no hide cut).  remnant, when given, tells
// whether the hide left the part a merge itself.
std::pair<int, int> WholeMergeRows(grid::TExStringGrid& g, int col, int width, int top, int bottom,
                                   bool* remnant = nullptr)
{
    int from = top, to = bottom;
    while (from > 0 && g.IsHiddenRow(from - 1)) --from;
    while (g.IsHiddenRow(to + 1)) ++to;
    std::pair<int, int> whole{top, bottom};
    const std::vector<int>& hidden = g.GridItems()->SortedIdx();
    for (auto row = std::lower_bound(hidden.begin(), hidden.end(), from); row != hidden.end() && *row <= to; ++row)
        if (const grid::TGridItem* item = g.GridItems()->ItemOfRow(*row))
            for (const grid::TGridItem::TCutBlock& c : item->CutBlocks())
                if (c.Col == col && c.Width == width && *row - c.Up <= whole.first && *row + c.Down >= whole.second) {
                    whole = {*row - c.Up, *row + c.Down};
                    if (remnant) *remnant = c.Remnant;
                }
    return whole;
}

// The own text of the cell at real column col, real row row, shown or hidden.
std::string RealRowText(grid::TExStringGrid& g, int col, int row)
{
    if (!g.IsHiddenRow(row)) return g.GetRawCellText(col, g.RealToDisplayRow(row));
    const grid::TGridItem* item = g.GridItems()->ItemOfRow(row);
    const rtl::TStringList* cells = item ? item->Items() : nullptr;
    return cells && col < cells->Count() ? cells->Strings(col) : std::string();
}

// The check box a cell's own properties hold (none for the shared row
// check box, or any other kind of graphic).
grid::TCellGraphic* HeldCheckBox(grid::TExStringGrid& g, int realCol, int row)
{
    const gridbase::TCellProperties* p = g.FindCellProperties(realCol, row);
    auto* box = p ? dynamic_cast<grid::TCellGraphic*>(p->GraphicObject()) : nullptr;
    if (!box) return nullptr;
    const grid::TCellType t = box->CellType();
    return t == grid::TCellType::ctCheckBox || t == grid::TCellType::ctDataCheckBox ||
                   t == grid::TCellType::ctVirtCheckBox
               ? box
               : nullptr;
}

// A copy of a check box that belongs to no cell.
std::shared_ptr<const grid::TCellGraphic> BoxOf(const grid::TCellGraphic& box)
{
    auto kept = std::make_shared<grid::TCellGraphic>();
    kept->Assign(&box);
    return kept;
}

// The cell given the kept check box (none: its check box taken); another
// kind of graphic it holds stays unless a box is to replace it.
void PutBox(grid::TExStringGrid& g, int realCol, int row, const grid::TCellGraphic* kept)
{
    grid::TCellGraphic* box = HeldCheckBox(g, realCol, row);
    if (!kept && !box) return;
    if (kept && !box) box = g.CreateCellGraphic(realCol, row);
    if (kept && !box) return;  // none made: a handler told of it freed the grid or moved its rows
    if (kept) box->Assign(kept);
    else g.RemoveCellGraphic(realCol, row);
    g.RepaintCell(g.RealToDisplayCol(realCol), row);
}

} // namespace

TKeptCells::TKeptCells(grid::TExStringGrid& g, const gui::TRect& cells, bool writes)
    : FCells(cells), FWrites(writes), FColumnNotes(g.ColumnNotes())
{
    KeepColumns(g);
    for (int r = cells.Top; r <= cells.Bottom; ++r)
        FRowNames.push_back(static_cast<gridbase::TBaseGrid&>(g).UndoRowName(r));
    // Rows hidden between the kept ones stand apart from them among every
    // row: a write finds the kept rows by these distances.
    for (unsigned name : FRowNames) FRowSteps.push_back(g.UndoRealRowOf(name) - g.UndoRealRowOf(FRowNames.front()));
    FBefore = Take(g);
    TakeGapBlocks(g, FBefore);
}

void TKeptCells::TakeGapBlocks(grid::TExStringGrid& g, TState& state) const
{
    const int first = g.UndoRealRowOf(FRowNames.front());
    for (size_t j = 1; j < FRowSteps.size() && first >= 0; ++j)
        for (int step = FRowSteps[j - 1] + 1; step < FRowSteps[j]; ++step)
            if (const grid::TGridItem* item = g.GridItems()->ItemOfRow(first + step))
                state.GapBlocks.emplace_back(step, item->CutBlocks());
}

// A merge of the rectangle may reach over hidden columns beside it; a
// shown column beside it is never taken (the operation does not write it).
void TKeptCells::KeepColumns(grid::TExStringGrid& g)
{
    int lo = g.DisplayToRealCol(FCells.Left), hi = g.DisplayToRealCol(FCells.Right);
    for (bool widened = true; widened;) {
        widened = false;
        for (int c = lo; c <= hi; ++c)
            for (int r = FCells.Top; r <= FCells.Bottom; ++r) {
                if (!g.IsMergedCell(c, r)) continue;
                const gui::TPoint b = g.BaseCell(c, r);
                const gridbase::TCellProperties* p = g.FindCellProperties(b.X, b.Y);
                const int last = b.X + (p ? std::max(p->CellSpanX(), 0) : 0);
                for (; lo > b.X && lo > 0 && g.IsHiddenColumn(lo - 1); --lo) widened = true;
                for (; hi < last && hi + 1 < g.AllColCount() && g.IsHiddenColumn(hi + 1); ++hi) widened = true;
            }
    }
    for (int c = lo; c <= hi; ++c) {
        FInBlock.push_back(!g.IsHiddenColumn(c));
        if (FInBlock.back()) FBlockIdx.push_back(FRealCols.size());
        FRealCols.push_back(c);
    }
}

std::vector<int> TKeptCells::BlockCols(const std::vector<int>& cols) const
{
    std::vector<int> block;
    for (size_t i : FBlockIdx) block.push_back(cols[i]);
    return block;
}

bool TKeptCells::StandsAsKept(grid::TExStringGrid& g) const
{
    if (RealCols(g) != FRealCols || ShownLeft(g, BlockCols(FRealCols)) != FCells.Left ||
        ShownTop(Rows(g)) != FCells.Top)
        return false;
    for (size_t i = 0; i < FRealCols.size(); ++i)
        if (!FInBlock[i] && !g.IsHiddenColumn(FRealCols[i])) return false;
    return true;
}

// Last in its step: puts the cells as the operation left them.  Its Undo
// comes first in the step: the blocks the operation merged are split, so
// that the step's texts go back into the cells they came from, not into a
// block's base.
class TKeptCells::TRedoLast : public gridbase::TUndoRestore {
public:
    explicit TRedoLast(std::shared_ptr<const TKeptCells> kept) : FKept(std::move(kept)) {}
    void Undo(gridbase::TBaseGrid& base) override { FKept->SplitKept(base); }
    void Redo(gridbase::TBaseGrid& base) override { FKept->Put(base, *FKept->FAfter); }

private:
    std::shared_ptr<const TKeptCells> FKept;
};

std::shared_ptr<gridbase::TUndoRestore> TKeptCells::KeepAfter(grid::TExStringGrid& g)
{
    if (!StandsAsKept(g)) return nullptr;
    const rtl::TFreeWatch alive(&g);
    try {
        FAfter = Take(g);
        TakeGapBlocks(g, *FAfter);
    } catch (...) {
        if (alive.Gone()) return nullptr;  // a handler the save called freed the grid
        throw;
    }
    return std::make_shared<TRedoLast>(shared_from_this());
}

TKeptCells::TState TKeptCells::Take(grid::TExStringGrid& g) const
{
    TState state;
    // More rows or columns than a cell stream holds: texts and merges, the
    // looks of the merges' bases and the cells' check boxes, as the copy
    // then takes texts only, and the operation goes on.
    state.TextsOnly =
        FCells.Right - FCells.Left > kMaxCellStreamCoord || FCells.Bottom - FCells.Top > kMaxCellStreamCoord;
    std::vector<gui::TPoint> bases;  // of the merges taken
    for (int r = FCells.Top; r <= FCells.Bottom; ++r)
        for (size_t i = 0; i < FRealCols.size(); ++i) {
            state.OwnTexts.push_back(g.GetRawCellText(FRealCols[i], r));
            state.Bare.push_back(!FInBlock[i] && !g.FindCellProperties(FRealCols[i], r));
            if (const grid::TCellGraphic* box = state.TextsOnly ? HeldCheckBox(g, FRealCols[i], r) : nullptr)
                state.Boxes.push_back({state.OwnTexts.size() - 1, BoxOf(*box)});
            if (!g.IsMergedCell(FRealCols[i], r)) {
                TakeCutCellMerge(g, FRealCols[i], r, state);
                continue;
            }
            const gui::TPoint b = g.BaseCell(FRealCols[i], r);
            const gridbase::TCellProperties* p = g.FindCellProperties(b.X, b.Y);
            const bool known = std::find(bases.begin(), bases.end(), b) != bases.end();
            // A merge reaching past the kept rows too (one of a hidden
            // column, which the operation leaves alone): Replace splits
            // every merge over the kept cells.
            if (!p || known) continue;
            bases.push_back(b);
            state.Merges.push_back(KeptMerge(g, b, *p, state.TextsOnly));
        }
    if (state.TextsOnly) return state;
    // The block is placed at a point: saved from its first cell, it has no
    // place of its own, however far down or right the grid it stands.
    rtl::TMemoryStream block;
    SaveRectToBinStream(g, FCells, block, true);
    state.Block = block.View();
    return state;
}

// A merge a hidden row cut is kept whole: the rows the hide cut off count in
// (they show while the cells are written, and hide again after with the
// merge's part), those hidden between the kept rows do not (they hide for
// the write, and keep the merge themselves).
TKeptCells::TMerge TKeptCells::KeptMerge(grid::TExStringGrid& g, const gui::TPoint& b,
                                         const gridbase::TCellProperties& p, bool withLooks) const
{
    const int top = g.DisplayToRealRow(b.Y), bottom = g.DisplayToRealRow(b.Y + std::max(p.CellSpanY(), 0));
    return WholeMerge(g, b.X, p.CellSpanX(), top, bottom, withLooks ? LooksOf(p) : nullptr);
}

// The whole merge whose shown part, based at real column col, lies on real
// rows top .. bottom.
TKeptCells::TMerge TKeptCells::WholeMerge(grid::TExStringGrid& g, int col, int spanX, int top, int bottom,
                                          std::shared_ptr<const gridbase::TCellProperties> looks) const
{
    const auto [from, to] = WholeMergeRows(g, col, std::max(spanX, 0) + 1, top, bottom);
    const int keptTop = g.UndoRealRowOf(FRowNames.front()), keptBottom = g.UndoRealRowOf(FRowNames.back());
    std::vector<int> rows;
    for (int r = from; r <= to; ++r)
        if (!g.IsHiddenRow(r) || r < keptTop || r > keptBottom) rows.push_back(r);
    return {col,
            g.UndoRealRowName(rows.front()),
            g.UndoRealRowName(rows.back()),
            spanX,
            static_cast<int>(rows.size()) - 1,
            RealRowText(g, col, rows.front()),
            std::move(looks)};
}

// A single shown cell that is all a hide left of a merge one column wide
// (its other rows hidden beside the kept rows): the merge is kept whole, as
// showing the rows makes it again.  A part the hide left a merge, and the
// operation split, stays split when they show: nothing is kept for it.
// The base's looks stay in their row.
void TKeptCells::TakeCutCellMerge(grid::TExStringGrid& g, int col, int row, TState& state) const
{
    const int real = g.DisplayToRealRow(row);
    bool remnant = false;
    if (WholeMergeRows(g, col, 1, real, real, &remnant) == std::pair<int, int>{real, real} || remnant) return;
    TMerge m = WholeMerge(g, col, 0, real, real, nullptr);
    const bool known = std::any_of(state.Merges.begin(), state.Merges.end(),
                                   [&m](const TMerge& k) { return k.Col == m.Col && k.Row == m.Row; });
    if (m.SpanY > 0 && !known) state.Merges.push_back(std::move(m));
}

void TKeptCells::Undo(gridbase::TBaseGrid& base)
{
    Put(base, FBefore);
}

// Kept rows and columns of the block that are hidden now are shown while
// the kept cells are written, and the rows between them and the kept
// columns hidden when kept that show now are hidden; each goes back after
// (HideAgain, or on a raise): a hidden row or column keeps its cells, so
// its looks, check boxes and merges go back as the shown ones' do, and the
// block's rows and columns stand side by side as they did, its merges as
// tall and as wide.  The kept rows are found by their names, hidden ones
// too: nothing changes unless every kept row and column is still there and
// the rows stand as far apart as when kept.  A row or column a handler hid
// meanwhile stays hidden, and one it showed stays shown: a handler that
// asked for rows (or columns) shown during the write keeps those shown for
// it shown too.
class TKeptCells::TShownWhileWritten {
public:
    // state: the cells written, whose rows between the kept ones take back
    // the merges they held cut (none: they take those their hide cuts).
    TShownWhileWritten(grid::TExStringGrid& g, const TKeptCells& kept, const TPlace& at, const TState* state)
        : FGrid(g)
    {
        if (HiddenKept(kept, at)) ShowAsKept();
        if (state && FGapFirst >= 0 && !FAlive.Gone()) GiveGapBlocksBack(*state);
    }
    TShownWhileWritten(const TShownWhileWritten&) = delete;
    TShownWhileWritten& operator=(const TShownWhileWritten&) = delete;
    ~TShownWhileWritten()
    {
        try {
            HideAgain();
        } catch (...) {  // the raise that ends the write goes on
        }
    }
    void HideAgain()
    {
        std::vector<unsigned> names;
        std::vector<int> cols, shownCols, gapRows;
        names.swap(FRowNames);
        cols.swap(FCols);
        shownCols.swap(FShownCols);
        gapRows.swap(FGapRows);
        if (FAlive.Gone()) return;
        if (FGrid.ShowRequests(true) != FRowShows) names.clear();
        if (FGrid.ShowRequests(false) != FColShows) cols.clear();
        std::vector<int> rows;
        for (unsigned name : names)
            if (static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(name) >= 0) rows.push_back(FGrid.UndoRealRowOf(name));
        if (!rows.empty()) FGrid.HideRowSet(rows);
        for (size_t i = 0; i < gapRows.size() && !FAlive.Gone(); ++i)
            if (FGrid.IsHiddenRow(gapRows[i])) FGrid.UnHideRow(gapRows[i]);
        for (size_t i = 0; i < cols.size() && !FAlive.Gone(); ++i)
            if (!FGrid.IsHiddenColumn(cols[i])) FGrid.HideColumn(cols[i]);
        for (size_t i = 0; i < shownCols.size() && !FAlive.Gone(); ++i)
            if (FGrid.IsHiddenColumn(shownCols[i])) FGrid.UnHideColumn(shownCols[i]);
    }

private:
    void ShowAsKept()
    {
        for (size_t i = 0; i < FCols.size() && !FAlive.Gone(); ++i) FGrid.UnHideColumn(FCols[i]);
        for (size_t i = 0; i < FShownCols.size() && !FAlive.Gone(); ++i) FGrid.HideColumn(FShownCols[i]);
        for (size_t j = 0; j < FRowNames.size() && !FAlive.Gone(); ++j)
            FGrid.UnHideRow(FGrid.UndoRealRowOf(FRowNames[j]));
        if (!FGapRows.empty() && !FAlive.Gone()) FGrid.HideRowSet(FGapRows);
        if (FAlive.Gone()) return;
        FRowShows = FGrid.ShowRequests(true);
        FColShows = FGrid.ShowRequests(false);
    }
    // The names of the kept rows hidden now, the real rows between them
    // shown now, and the real kept columns to show or hide (none when a
    // kept one is gone or the rows stand otherwise apart).
    bool HiddenKept(const TKeptCells& kept, const TPlace& at)
    {
        if (std::any_of(at.Cols.begin(), at.Cols.end(), [](int c) { return c < 0; })) return false;
        if (!HiddenRows(kept, at)) return false;
        HiddenMergeRows(kept, kept.FBefore);
        if (kept.FAfter) HiddenMergeRows(kept, *kept.FAfter);
        for (size_t i = 0; i < at.Cols.size(); ++i)
            if (FGrid.IsHiddenColumn(at.Cols[i]) == kept.FInBlock[i])
                (kept.FInBlock[i] ? FCols : FShownCols).push_back(at.Cols[i]);
        return !FRowNames.empty() || !FGapRows.empty() || !FCols.empty() || !FShownCols.empty();
    }
    // The rows between the kept ones, hidden for the write or since, hold
    // the merges they held cut when the cells were taken: a hide or show of
    // a kept row meanwhile may have handed them a merge the write undoes.
    void GiveGapBlocksBack(const TState& state)
    {
        for (const auto& [step, blocks] : state.GapBlocks)
            if (grid::TGridItem* item = FGrid.GridItems()->ItemOfRow(FGapFirst + step)) item->CutBlocks() = blocks;
    }
    // The rows of the kept merges beyond the kept rows hidden now show for
    // the write, which makes each merge whole, and hide again after it.
    void HiddenMergeRows(const TKeptCells& kept, const TState& state)
    {
        const int top = FGrid.UndoRealRowOf(kept.FRowNames.front());
        const int bottom = FGrid.UndoRealRowOf(kept.FRowNames.back());
        for (const TMerge& m : state.Merges)
            for (int r = FGrid.UndoRealRowOf(m.Row), to = FGrid.UndoRealRowOf(m.LastRow); r >= 0 && r <= to; ++r) {
                if ((r >= top && r <= bottom) || !FGrid.IsHiddenRow(r)) continue;
                const unsigned name = FGrid.UndoRealRowName(r);
                if (std::find(FRowNames.begin(), FRowNames.end(), name) == FRowNames.end()) FRowNames.push_back(name);
            }
    }
    // Every row between two kept ones was hidden when kept: it hides again
    // for the write, which sees the rows as the operation did.
    bool HiddenRows(const TKeptCells& kept, const TPlace& at)
    {
        const int first = at.Rows.empty() ? -1 : FGrid.UndoRealRowOf(kept.FRowNames.front());
        if (first < 0) return false;
        std::vector<unsigned> names;
        for (size_t j = 0; j < at.Rows.size(); ++j) {
            if (at.Rows[j] == -1 || FGrid.UndoRealRowOf(kept.FRowNames[j]) != first + kept.FRowSteps[j]) return false;
            if (at.Rows[j] == gridbase::TBaseGrid::kUndoRowHidden) names.push_back(kept.FRowNames[j]);
        }
        FRowNames = std::move(names);
        FGapFirst = first;
        for (size_t j = 1; j < kept.FRowSteps.size(); ++j)
            for (int r = first + kept.FRowSteps[j - 1] + 1; r < first + kept.FRowSteps[j]; ++r)
                if (!FGrid.IsHiddenRow(r)) FGapRows.push_back(r);
        return true;
    }
    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    // The names of the rows shown for the write; the columns shown for it,
    // and those hidden for it.
    std::vector<unsigned> FRowNames;
    std::vector<int> FCols, FShownCols;
    // The real rows between the kept ones hidden for the write, and the
    // real row of the first kept one.
    std::vector<int> FGapRows;
    int FGapFirst = -1;
    // The grid's show requests once the write's rows and columns showed.
    unsigned FRowShows = 0, FColShows = 0;
};

// First in its step: a paste's texts then go into the cells they were
// written to, not into the base of a merge over them that stands now and
// did not when the paste wrote (one a row hidden then cut); the cells as
// the paste left them, merges included, come last in the step.
void TKeptCells::Redo(gridbase::TBaseGrid& base)
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    if (FWrites) {
        if (FAfter) SplitKept(base);
        return;
    }
    TShownWhileWritten shown(*g, *this, Place(base), nullptr);
    const TPlace at = Place(base);
    const rtl::TFreeWatch alive(g);
    if (at.Left >= 0 && at.Top >= 0) FreeKept(base, at);
    if (!alive.Gone()) MergeBesideBlock(*g, at);
    if (!alive.Gone()) shown.HideAgain();
}

// An Undo a handler stopped may have split them (it splits every merge over
// the kept cells first); the operation never touched them.
void TKeptCells::MergeBesideBlock(grid::TExStringGrid& g, const TPlace& at) const
{
    const rtl::TFreeWatch alive(&g);
    for (const TMerge& m : FBefore.Merges) {
        gui::TPoint b;
        if (alive.Gone()) return;  // a handler of the last merge freed the grid
        if (!Locate(g, m, b)) continue;
        const int last = b.X + std::max(m.SpanX, 0);
        if (std::any_of(FBlockIdx.begin(), FBlockIdx.end(), [&](size_t i) { return at.Cols[i] >= b.X && at.Cols[i] <= last; }))
            continue;
        const gridbase::TCellProperties* p = g.FindCellProperties(b.X, b.Y);
        if (p && p->IsBaseCell() && p->CellSpanX() == m.SpanX && p->CellSpanY() == m.SpanY) continue;  // whole
        g.MergeCells(b.X, b.Y, m.SpanX + 1, m.SpanY + 1);
        if (!alive.Gone()) g.SetRawCellText(b.X, b.Y, m.Text);
        if (alive.Gone()) return;
    }
}

TKeptCells::TPlace TKeptCells::Place(gridbase::TBaseGrid& base) const
{
    TPlace at;
    at.Cols = RealCols(base);
    at.Rows = Rows(base);
    at.Left = ShownLeft(base, BlockCols(at.Cols));
    at.Top = ShownTop(at.Rows);
    return at;
}

void TKeptCells::CheckPlace(gridbase::TBaseGrid& base, const TPlace& at) const
{
    if (!(Place(base) == at)) throw TPlaceMoved{};
}

// The kept block where its cells stand together; elsewhere each kept cell
// that is still there takes its own text back where it stands.  A handler
// that moves them while they are written (a column hidden before them, a
// row inserted) has them written again where they stand then; one that
// keeps moving them leaves the texts only.
void TKeptCells::Put(gridbase::TBaseGrid& base, const TState& state) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    const rtl::TFreeWatch alive(g);
    constexpr int kTries = 3;
    for (int tries = 0; tries < kTries; ++tries) try {
            PutAtPlace(*g, state);
            return;
        } catch (const TPlaceMoved&) {
            if (alive.Gone()) return;
        }
    PutOwnTexts(base, state, Place(base));
}

void TKeptCells::PutAtPlace(grid::TExStringGrid& g, const TState& state) const
{
    TShownWhileWritten shown(g, *this, Place(g), &state);
    const rtl::TFreeWatch alive(&g);
    if (alive.Gone()) return;
    const TPlace at = Place(g);
    if (at.Left < 0 || at.Top < 0) PutOwnTexts(g, state, at);
    else if (state.TextsOnly) PutTextsAndMerges(g, state, at);
    else Replace(g, state, at);
    if (alive.Gone()) return;
    CheckPlace(g, at);
    shown.HideAgain();
}

void TKeptCells::FreeKept(gridbase::TBaseGrid& g, const TPlace& at) const
{
    const int bottom = at.Top + static_cast<int>(FRowNames.size()) - 1;
    for (size_t i : FBlockIdx) SplitAndFreeCellProperties(g, at.Cols[i], at.Top, bottom);
}

void TKeptCells::FreeBare(grid::TExStringGrid& g, const TState& state, const TPlace& at) const
{
    const rtl::TFreeWatch alive(&g);
    const size_t cols = at.Cols.size();
    for (size_t j = 0; j < FRowNames.size() && !alive.Gone(); ++j)
        for (size_t i = 0; i < cols && !alive.Gone(); ++i) {
            const int rc = at.Cols[i], r = at.Top + static_cast<int>(j);
            if (state.Bare[j * cols + i] && !g.IsMergedCell(rc, r) && g.FindCellProperties(rc, r))
                g.FreeCellProperties(rc, r);
        }
}

// Each cell is written where the place says, or the write stops
// (TPlaceMoved) before one a handler moved.
void TKeptCells::Replace(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    // What the operation wrote goes first: a cell that had no look gets none,
    // and a merge standing over the kept cells now (its base in a hidden
    // column the block does not hold) is split.
    const rtl::TFreeWatch alive(g);
    SplitKept(*g);
    if (alive.Gone()) return;
    CheckPlace(base, at);
    FreeKept(*g, at);
    const size_t cols = at.Cols.size();
    const auto own = [&](size_t i, int r) -> const std::string& {
        return state.OwnTexts[static_cast<size_t>(r - at.Top) * cols + i];
    };
    const auto rowThere = [&](int r) { return base.UndoRowName(r) == FRowNames[static_cast<size_t>(r - at.Top)]; };
    // A column moved, put in or taken out renumbers the real columns: the
    // load stops at once, before a cell goes where another column now stands.
    const uint64_t notes = g->ColumnNotes();
    rtl::TStringStream block(state.Block);
    LoadAtPointFromBinStream(
        *g, gui::TPoint{at.Left, at.Top}, block, [] {}, nullptr, [&](int c, int r, std::string& text) {
            const size_t b = static_cast<size_t>(c - at.Left);
            if (b >= FBlockIdx.size() || g->ColumnNotes() != notes) throw TPlaceMoved{};
            const size_t i = FBlockIdx[b];
            if (g->DisplayToRealCol(c) != at.Cols[i] || !rowThere(r)) throw TPlaceMoved{};
            text = own(i, r);
            return true;
        });
    if (alive.Gone()) return;
    CheckPlace(base, at);
    MergeAsKept(*g, state);
    if (alive.Gone()) return;
    CheckPlace(base, at);
    // Merging moves no text, but a covered cell keeps its own apart.
    const int bottom = at.Top + static_cast<int>(FRowNames.size()) - 1;
    for (int r = at.Top; r <= bottom && !alive.Gone(); ++r) {
        if (!rowThere(r)) throw TPlaceMoved{};
        for (size_t i = 0; i < cols && !alive.Gone(); ++i) g->SetRawCellText(at.Cols[i], r, own(i, r));
    }
    if (!alive.Gone()) FreeBare(*g, state, at);
}

void TKeptCells::PutOwnTexts(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    const rtl::TFreeWatch alive(g);
    for (size_t j = 0; j < at.Rows.size() && !alive.Gone(); ++j)
        for (size_t i = 0; i < at.Cols.size() && !alive.Gone(); ++i)
            if (at.Rows[j] >= 0 && at.Cols[i] >= 0)
                g->SetRawCellText(at.Cols[i], at.Rows[j], state.OwnTexts[j * at.Cols.size() + i]);
}

// The looks stay as they stand: the kept merges are made again over the
// ones the cells are in now, and each cell takes its own text and check box
// back.
void TKeptCells::PutTextsAndMerges(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    const rtl::TFreeWatch alive(g);
    SplitKept(base);
    if (!alive.Gone()) MergeAsKept(*g, state);
    if (!alive.Gone()) PutMergeLooks(*g, state);
    if (!alive.Gone()) PutOwnTexts(base, state, at);
    if (!alive.Gone()) PutBoxes(*g, state, at);
}

void TKeptCells::PutBoxes(grid::TExStringGrid& g, const TState& state, const TPlace& at) const
{
    const rtl::TFreeWatch alive(&g);
    const size_t cols = at.Cols.size();
    auto kept = state.Boxes.begin();
    for (size_t j = 0; j < at.Rows.size() && !alive.Gone(); ++j)
        for (size_t i = 0; i < cols && !alive.Gone(); ++i) {
            const size_t cell = j * cols + i;
            const bool held = kept != state.Boxes.end() && kept->Cell == cell;
            PutBox(g, at.Cols[i], at.Rows[j], held ? (kept++)->Box.get() : nullptr);
        }
}

// Each base takes its kept looks over the merge just made: its spans, base
// flag and owner cell stay those of the merge where it stands now.
void TKeptCells::PutMergeLooks(grid::TExStringGrid& g, const TState& state) const
{
    const rtl::TFreeWatch alive(&g);
    for (const TMerge& m : state.Merges) {
        gui::TPoint b;
        if (alive.Gone()) return;
        if (!m.Looks || !Locate(g, m, b) || alive.Gone()) continue;
        gridbase::TCellProperties* p = g.FindCellProperties(b.X, b.Y);
        if (!p || !p->IsBaseCell()) continue;
        gridbase::TCellProperties looks(nullptr, 0, 0);
        looks.Assign(m.Looks.get());
        looks.SetIsBaseCell(true);
        looks.SetCellSpanX(p->CellSpanX());
        looks.SetCellSpanY(p->CellSpanY());
        looks.SetOwnerCol(p->OwnerCol());
        looks.SetOwnerRow(p->OwnerRow());
        p->Assign(&looks);
        g.RepaintCell(b.X, b.Y);
    }
}

void TKeptCells::SplitKept(gridbase::TBaseGrid& base) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g) return;
    const TPlace at = Place(base);
    const rtl::TFreeWatch alive(g);
    for (int r : at.Rows)
        for (size_t i = 0; i < at.Cols.size() && r >= 0 && !alive.Gone(); ++i)
            if (at.Cols[i] >= 0 && g->IsMergedCell(at.Cols[i], r)) g->SplitCells(at.Cols[i], r);
}

void TKeptCells::MergeAsKept(grid::TExStringGrid& g, const TState& state) const
{
    const rtl::TFreeWatch alive(&g);
    for (const TMerge& m : state.Merges) {
        gui::TPoint b;
        if (alive.Gone()) return;  // a handler of the last merge freed the grid
        if (!Locate(g, m, b)) continue;
        // Merged again whole: the block may have made a shown part a merge.
        g.MergeCells(b.X, b.Y, m.SpanX + 1, m.SpanY + 1);
        if (!alive.Gone()) g.SetRawCellText(b.X, b.Y, m.Text);
    }
}

// A merge whose base or last column or row went or hides, or that columns
// or rows were put into or taken out of, no longer has its cells side by
// side.
bool TKeptCells::Locate(grid::TExStringGrid& g, const TMerge& m, gui::TPoint& base) const
{
    gridbase::TBaseGrid& bg = g;
    const int rc = g.FollowColumn(m.Col, FColumnNotes);
    const int last = g.FollowColumn(m.Col + std::max(m.SpanX, 0), FColumnNotes);
    const int row = bg.UndoRowOf(m.Row), lastRow = bg.UndoRowOf(m.LastRow);
    base = {rc, row};
    return rc >= 0 && last - rc == std::max(m.SpanX, 0) && row >= 0 && lastRow - row == std::max(m.SpanY, 0);
}

std::vector<int> TKeptCells::RealCols(gridbase::TBaseGrid& g) const
{
    std::vector<int> cols;
    for (int rc : FRealCols) cols.push_back(g.FollowColumn(rc, FColumnNotes));
    return cols;
}

std::vector<int> TKeptCells::Rows(gridbase::TBaseGrid& g) const
{
    std::vector<int> rows;
    for (unsigned name : FRowNames) rows.push_back(g.UndoRowOf(name));
    return rows;
}

int TKeptCells::ShownTop(const std::vector<int>& rows)
{
    for (size_t j = 0; j < rows.size(); ++j)
        if (rows[j] < 0 || rows[j] != rows.front() + static_cast<int>(j)) return -1;
    return rows.empty() ? -1 : rows.front();
}

int TKeptCells::ShownLeft(gridbase::TBaseGrid& base, const std::vector<int>& cols) const
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(&base);
    if (!g || cols.empty()) return -1;
    const auto shownAt = [g](int rc) { return rc < 0 || g->IsHiddenColumn(rc) ? -1 : g->RealToDisplayCol(rc); };
    const int left = shownAt(cols.front());
    for (size_t i = 0; i < cols.size() && left >= 0; ++i)
        if (shownAt(cols[i]) != left + static_cast<int>(i)) return -1;
    return left;
}

std::shared_ptr<TKeptCells> KeptCells(grid::TExStringGrid& g, const gui::TRect& cells, bool writes)
{
    if (!g.UndoRedo()) return nullptr;
    const rtl::TFreeWatch alive(&g);
    try {
        return std::make_shared<TKeptCells>(g, cells, writes);
    } catch (...) {
        if (alive.Gone()) return nullptr;
        throw;
    }
}

std::function<void()> KeepCellsInStep(grid::TExStringGrid& g, const gui::TRect& cells)
{
    const rtl::TFreeWatch alive(&g);
    std::shared_ptr<TKeptCells> kept = KeptCells(g, cells, true);
    if (!kept || alive.Gone() || !g.UndoRedo()) return {};
    g.UndoRedo()->RegisterRestore(kept);
    return [&g, kept] {
        const rtl::TFreeWatch alive(&g);
        std::shared_ptr<gridbase::TUndoRestore> after = kept->KeepAfter(g);
        if (after && !alive.Gone() && g.UndoRedo()) g.UndoRedo()->RegisterRestore(std::move(after));
    };
}

namespace {

// Whether a selection copy takes the selected rows or columns of the save
// range (rows or columns apart, without the private format) rather than
// the selection's rectangle.
bool CopiesLinesApart(grid::TExStringGrid& g)
{
    const grid::TMouseActions* ma = g.MouseActions();
    return (ma->DisjunctRowSelect() || ma->DisjunctColSelect()) && !g.Navigation()->AllowFmtClipboard();
}

gui::TRect SaveRange(grid::TExStringGrid& g)
{
    return gui::TRect{g.SaveStartCol(), g.SaveStartRow(), g.SaveEndCol(), g.SaveEndRow()};
}

// The real columns (ascending) of the shown columns a copy of lines apart
// takes from the range: never a hidden one, nor a fixed one the save range
// leaves out.
std::vector<int> CopiedRealColumns(grid::TExStringGrid& g, const gui::TRect& range)
{
    std::vector<int> cols;
    for (int c = range.Left; c <= range.Right; ++c)
        if (CopiesColumn(g, c, true)) cols.push_back(g.DisplayToRealCol(c));
    std::sort(cols.begin(), cols.end());
    return cols;
}

// Clears the given shown real columns (ascending) over rows top..bottom,
// one ClearRect per run of adjacent ones; ClearRect takes shown columns
// with SaveHiddenCells and real ones without.  A change handler freeing
// the grid ends the runs.
void ClearColumnRuns(grid::TExStringGrid& g, const std::vector<int>& cols, int top, int bottom)
{
    const rtl::TFreeWatch alive(&g);
    const auto at = [&g](int real) { return g.SaveHiddenCells() ? g.RealToDisplayCol(real) : real; };
    for (size_t first = 0; first < cols.size() && !alive.Gone();) {
        size_t last = first;
        while (last + 1 < cols.size() && cols[last + 1] == cols[last] + 1) ++last;
        g.ClearRect(at(cols[first]), top, at(cols[last]), bottom);
        first = last + 1;
    }
}

// Empties a merge's text (held by its base) as a cut of a merged cell
// does, the merge and its covered cells' own texts kept: the copy took the
// merge's text, once, and none of those.
void EmptyMergeText(grid::TExStringGrid& g, gridbase::ZAdiZaviDuraRavi* undo, int realCol, int row)
{
    const std::string was = g.StoredCellText(realCol, row);
    if (was.empty()) return;
    if (undo) undo->RegisterChange(realCol, row, was, "");
    g.SetCellText(realCol, row, "");
}

bool AnyMergedCell(grid::TExStringGrid& g, const std::vector<int>& cols, int top, int bottom)
{
    for (int c : cols)
        for (int r = top; r <= bottom; ++r)
            if (g.IsMergedCell(c, r)) return true;
    return false;
}

// Empties the copied cells of rows top..bottom over the given real
// columns: plain cells run by run of adjacent columns (and rows, when no
// merge is among them), every change recorded with the undo history; a
// merged cell by its merge's text.  A change handler freeing the grid
// ends the band.
void CutCopiedBand(grid::TExStringGrid& g, gridbase::ZAdiZaviDuraRavi* undo, const std::vector<int>& cols, int top,
                   int bottom)
{
    if (!AnyMergedCell(g, cols, top, bottom)) {
        RecordCleared(g, undo, cols, top, bottom, [&] { ClearColumnRuns(g, cols, top, bottom); });
        return;
    }
    const rtl::TFreeWatch alive(&g);
    for (int c : cols)
        for (int r = top; r <= bottom && !alive.Gone();) {
            if (g.IsMergedCell(c, r)) {
                EmptyMergeText(g, undo, c, r++);
                continue;
            }
            int last = r;
            while (last < bottom && !g.IsMergedCell(c, last + 1)) ++last;
            RecordCleared(g, undo, {c}, r, last, [&] { ClearColumnRuns(g, {c}, r, last); });
            r = last + 1;
        }
}

// Empties exactly the cells a copy of lines apart put on the clipboard:
// its rows of the range over its columns, run by run of adjacent rows,
// as one undo sequence (as a cut rectangle is); the sequence ends however
// the cut does.  With rows apart and modified marks, each emptied row is
// marked.
void CutCopiedLines(grid::TExStringGrid& g, const gui::TRect& range, bool modified)
{
    gridbase::ZAdiZaviDuraRavi* undo = g.UndoRedo();
    auto sequenceEnds = grid::UndoSequence(undo);
    const std::vector<int> cols = CopiedRealColumns(g, range);
    const bool markRows = modified && g.MouseActions()->DisjunctRowSelect();
    const rtl::TFreeWatch alive(&g);
    for (int r = range.Top; r <= range.Bottom && !cols.empty() && !alive.Gone();) {
        if (!CopiesRow(g, r, true)) {
            ++r;
            continue;
        }
        int last = r;
        while (last < range.Bottom && CopiesRow(g, last + 1, true)) ++last;
        CutCopiedBand(g, undo, cols, r, last);
        if (markRows)
            for (int m = r; m <= last && !alive.Gone(); ++m) g.SetRowModified(m, true);
        r = last + 1;
    }
    sequenceEnds.Run();
}

} // namespace

std::string TGridClipboard::ClipboardCellText(int aCol, int aRow)
{
    std::string t = ClipboardPlainText(FGrid, FAlive, FGrid.DisplayToRealCol(aCol), aRow);
    if (!GridAlive()) return t;
    CheckTextCell(t, aCol, aRow, "Copy refused: cell", "the clipboard's text");
    const std::string plain = t;
    QuoteClipboardField(t);
    if (FGrid.ExcelClipboardFormat() && gridbase::CountTextLines(t, FGrid.Multilinecells()) > 1)
        gridbase::QuoteWithVTBreaks(t);
    // A quoted field's character 11 has no escape: the paste reads it back
    // as a line break, so the copy is refused before the clipboard changes.
    if (t != plain && plain.find('\v') != std::string::npos)
        throw grid::ZEziDoroZezuz("Copy refused: cell [" + std::to_string(aCol) + ", " + std::to_string(aRow) +
                                  "] holds character 11, which a paste reads back as a line break");
    return t;
}

void TGridClipboard::CopyRectToClipboard(const gui::TRect& rect, bool disjunct)
{
    // Refused before anything changes: a rectangle outside the grid, and a
    // text no paste that grows a grid would take.
    CheckRectWithinGrid(FGrid, rect);
    CheckCopyExtent(rect, disjunct);
    FGrid.SetClipTopLeft({rect.Left, rect.Top});
    // A copy that fails half-way still ends its export run: a data-aware
    // grid goes back to its record and shows its controls again.
    // Its start notice may not reshape the grid the rectangle was checked on.
    const TGridSaveShape shape(FGrid);
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;
    shape.Check(FGrid, TGridSaveShape::kSaving);
    PutRectOnClipboard(rect, disjunct);
}

// A copy holds no more columns, rows or cells than a paste that grows the
// grid takes: the paste's limits, refused with the paste's words.
void TGridClipboard::CheckCopyExtent(const gui::TRect& rect, bool disjunct)
{
    int64_t cols = 0, rows = 0;
    for (int c = rect.Left; c <= rect.Right; ++c) cols += CopiesColumn(FGrid, c, disjunct);
    for (int r = rect.Top; r <= rect.Bottom; ++r) rows += CopiesRow(FGrid, r, disjunct);
    auto refuse = [](const std::string& what) {
        throw grid::ZEziDoroZezuz("Copy refused: the text would hold " + what);
    };
    if (cols > kMaxLayoutColumns)
        refuse(std::to_string(cols) + " columns, more than " + std::to_string(kMaxLayoutColumns));
    if (rows > kMaxGridFileRows) refuse(std::to_string(rows) + " rows, more than " + std::to_string(kMaxGridFileRows));
    if (cols * rows > kMaxGridFileCells)
        refuse(std::to_string(cols) + " x " + std::to_string(rows) + " cells, more than " +
               std::to_string(kMaxGridFileCells));
}

// The rows announced and walked twice (measured, then built), the text put
// on the clipboard, then the rich text and the private cell format.
void TGridClipboard::PutRectOnClipboard(const gui::TRect& rect, bool disjunct)
{
    auto rowIncluded = [&](int r) { return CopiesRow(FGrid, r, disjunct); };
    auto colIncluded = [&](int c) { return CopiesColumn(FGrid, c, disjunct); };
    const TCopiedLines copiedRows(rect.Top, rect.Bottom, rowIncluded);
    const TCopiedLines copiedCols(rect.Left, rect.Right, colIncluded);
    const bool multiRow = rect.Bottom > rect.Top;

    // The texts come through the export notices and the save and display
    // hooks, which must leave the rectangle's rows and columns as they are.
    const TGridSaveShape shape(FGrid);
    // The first walk announces the rows and measures the text.
    const bool partial = rect.Top > FGrid.FixedRows() || rect.Bottom < FGrid.RowCount() - FGrid.FixedFooters() - 1;
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(rect.Right - rect.Left + 1));
    size_t size = 0;
    for (int r = rect.Top; r <= rect.Bottom; ++r) {
        if (!rowIncluded(r)) continue;
        FGrid.ExportNotification(partial ? TGridExportState::esExportSelRow : TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        shape.Check(FGrid, TGridSaveShape::kSaving);
        for (int c = rect.Left; c <= rect.Right && GridAlive(); ++c)
            if (colIncluded(c)) size += FGrid.GetShownCellText(FGrid.DisplayToRealCol(c), r).size() + 2;
        if (!GridAlive()) return;
        shape.Check(FGrid, TGridSaveShape::kSaving);
    }
    std::string text;
    text.reserve(size);
    for (int r = rect.Top; r <= rect.Bottom; ++r) {
        if (!rowIncluded(r)) continue;
        FGrid.ExportNotification(TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        bool any = false;
        for (int c = rect.Left; c <= rect.Right; ++c) {
            if (!colIncluded(c)) continue;
            if (!MergeTextGoesElsewhere(FGrid, c, r, copiedRows, copiedCols)) text += ClipboardCellText(c, r);
            if (!GridAlive()) return;
            shape.Check(FGrid, TGridSaveShape::kSaving);
            text += '\t';
            any = true;
        }
        if (any && multiRow) {
            text.back() = '\r';
            text += '\n';
        }
    }

    TClipboardWrite write;
    gui::Clipboard()->SetAsText(text);
    if (FGrid.Navigation()->AllowRTFClipboard()) CopyRichTextToClipboard(rect.Left, rect.Top);
    if (!GridAlive()) return;
    // A block larger than a cell stream holds, or a cell beyond its text
    // limit, leaves the copy as text only.
    if (FGrid.Navigation()->AllowFmtClipboard()) try {
            CopyCellsToClipboard(rect);
        } catch (const grid::ZEziDoroZezuz&) {
        }
    // The rich text and the cell format come from the rows and columns the
    // text did, or the copy stops.
    if (!GridAlive()) return;
    shape.Check(FGrid, TGridSaveShape::kSaving);
    write.Close();
}

std::string TGridClipboard::DragText(const std::vector<int>& rows, int left, int right, grid::TTextCells& elsewhere)
{
    if (rows.empty()) return {};
    std::vector<bool> dragged(static_cast<size_t>(rows.back() - rows.front() + 1), false);
    for (int r : rows) dragged[static_cast<size_t>(r - rows.front())] = true;
    const TCopiedLines copiedRows(rows.front(), rows.back(),
                                  [&](int r) { return dragged[static_cast<size_t>(r - rows.front())]; });
    const TCopiedLines copiedCols(left, right, [](int) { return true; });
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += "\r\n";
        for (int c = left; c <= right; ++c) {
            if (MergeTextGoesElsewhere(FGrid, c, rows[i], copiedRows, copiedCols)) elsewhere.Add(i, c - left);
            else text += ClipboardCellText(c, rows[i]);
            if (!GridAlive()) return text;
            if (c != right) text += '\t';
        }
    }
    return text;
}

void TGridClipboard::CopyRichTextToClipboard(int aCol, int aRow)
{
    const std::string t = FGrid.GetShownCellText(FGrid.DisplayToRealCol(aCol), aRow);
    if (!GridAlive() || t.find("{\\") == std::string::npos) return;
    std::vector<uint8_t> block(t.begin(), t.end());
    block.push_back(0);
    try {
        gui::Clipboard()->Open();
    } catch (const gui::EClipboardException&) {
        return;  // nothing added, nothing said
    }
    gui::Clipboard()->SetData(gui::RegisterClipboardFormat("Rich Text Format"), block);
    gui::Clipboard()->Close();
}

void TGridClipboard::CopyCellsToClipboard(const gui::TRect& rect)
{
    rtl::TMemoryStream stream;
    // The stream takes shown columns and reads each cell from its real one.
    try {
        SaveRectToBinStream(FGrid, rect, stream, true);
    } catch (const rtl::Exception&) {
        if (!GridAlive()) return;  // a handler freed the grid: the copy ends quietly
        throw;
    }
    // One copy of the stream is shared with the clipboard, which hands it
    // over only when a reader asks.
    auto block = std::make_shared<const std::string>(stream.View());
    TClipboardWrite write;
    gui::Clipboard()->SetSharedData(grid::GridCellClipboardFormat(), std::move(block));
    write.Close();
}

void TGridClipboard::CopyToClipBoardAsHTML()
{
    std::string html;
    try {
        html = TGridFiles(FGrid).SaveToHTMLString("");
    } catch (...) {
        if (!GridAlive()) return;  // a handler freed the grid: nothing is copied
        throw;
    }
    gridbase::WrapClipboardHtml(html);
    // One block serves as the text and as the HTML description: a large
    // grid's text is not copied or converted until something pastes it.
    auto block = std::make_shared<const std::string>(std::move(html));
    TClipboardWrite write;
    gui::Clipboard()->SetSharedText(block);
    gui::Clipboard()->SetSharedData(gui::RegisterClipboardFormat("HTML Format"), std::move(block));
    write.Close();
}

void TGridClipboard::CopySelectionToClipboard()
{
    FGrid.WidenSelectionToMerges();
    if (CopiesLinesApart(FGrid)) {
        CopyRectToClipboard(SaveRange(FGrid), true);
    } else {
        const gui::TGridRect s = FGrid.Selection();
        CopyRectToClipboard(gui::TRect{s.Left, s.Top, s.Right, s.Bottom}, false);
    }
    if (GridAlive()) FGrid.SetClipLastOp(TExStringGrid::TClipOperation::coCopy);
}

void TGridClipboard::CopyToClipBoard()
{
    CopyRectToClipboard(
        gui::TRect{FGrid.SaveStartCol(), FGrid.SaveStartRow(), FGrid.SaveEndCol(), FGrid.SaveEndRow()}, false);
    if (GridAlive()) FGrid.SetClipLastOp(TExStringGrid::TClipOperation::coCopy);
}

// A cut is one step: a handler that raises while it empties the cells
// leaves the clipboard and the grid as they were before it began.  One
// that frees the grid stops the cut there: the clipboard stays as it was.
// Returns false when the grid is gone.
template <typename Copy, typename Empty>
bool TGridClipboard::CutAsOneStep(const gui::TRect& rows, Copy&& copy, Empty&& empty)
{
    gui::TClipboard* clipboard = gui::Clipboard();
    clipboard->Open();
    try {
        TLoadTakeBack takeBack(FGrid, TRowBand{rows.Top, rows.Bottom});
        const TGridSaveShape shape(FGrid);
        copy();
        if (GridAlive()) shape.Check(FGrid, "while its cells were cut");
        if (GridAlive()) empty();
        if (!GridAlive()) {
            clipboard->Abandon();
            return false;
        }
        takeBack.Keep();
    } catch (...) {
        clipboard->Abandon();
        throw;
    }
    clipboard->Close();
    FGrid.SetClipLastOp(TExStringGrid::TClipOperation::coCut);
    return true;
}

void TGridClipboard::CutToClipboard()
{
    // An open edit is stored first: it goes to the clipboard with the cut
    // and does not write back into the emptied cells as it closes.
    if (!FGrid.CloseOpenEditors()) return;
    const gui::TRect cells{FGrid.SaveStartCol(), FGrid.SaveStartRow(), FGrid.SaveEndCol(), FGrid.SaveEndRow()};
    CutAsOneStep(
        cells, [&] { CopyToClipBoard(); }, [&] { EmptyCutCells(cells, false, false); });
}

// Each cell is found by its row's name and its column's place wherever a
// can-edit handler asked about an earlier one moved it (one gone is
// skipped, one out of view emptied where it waits); every emptied cell
// goes into the history: one Undo brings the cut back.
void TGridClipboard::EmptyCutCells(const gui::TRect& cells, bool byColumns, bool freeProperties,
                                   std::shared_ptr<gridbase::TUndoRestore> freed)
{
    const bool always = FGrid.Navigation()->AllowClipboardAlways();
    const bool modified = FGrid.ShowModified()->Enabled();
    const bool tracked = CellHandlersMayReshape(FGrid);
    TCellTargets targets(FGrid, cells, "while its cells were cut");
    TGridUpdate update(FGrid);
    gridbase::ZAdiZaviDuraRavi* undo = FGrid.UndoRedo();
    auto sequenceEnds = grid::UndoSequence(undo);
    // First in the step, once a cell is emptied or freed: Undo places the
    // properties back over the texts, and a cut that changes nothing makes
    // no step.
    const auto history = [&] {
        if (undo && freed) undo->RegisterRestore(std::move(freed));
        return undo;
    };
    constexpr int hidden = gridbase::TBaseGrid::kUndoRowHidden;
    auto empty = [&](int c, int r) {
        int col = targets.Col(c), row = targets.Row(r);
        auto aimed = [&] {
            col = targets.Col(c);
            row = targets.Row(r);
            return col >= 0 && row != -1;
        };
        // A cell whose column a hide took is emptied where it waits, one
        // out of view whose editability was not asked stops the cut.
        bool asked = always;
        if (!aimed()) return EmptyInHiddenColumn(targets, c, r, undo, asked);
        if (!always && row != hidden) {
            asked = true;
            if (!FGrid.IsEditable(FGrid.DisplayToRealCol(col), row) || !GridAlive()) return;
            if (!aimed()) return EmptyInHiddenColumn(targets, c, r, undo, asked);
        }
        if (row == hidden && !asked) throw grid::ZEziDoroZezuz("The grid changed while its cells were cut");
        const int rc = FGrid.DisplayToRealCol(col);
        if (row != hidden && !CutChangesCell(FGrid, rc, row, freeProperties)) return;
        history();  // the cell is emptied
        if (row == hidden) return FGrid.PasteHiddenCellText(col, targets.RowName(r), "");
        EmptyShownText(FGrid, rc, row, undo);
        if (freeProperties) EmptyCoveredOwnText(FGrid, rc, row, undo);
        if (freeProperties && tracked) SplitAndFreeCellProperties(FGrid, rc, row, row);
    };
    // A can-edit handler that freed the grid stops the cut there.
    if (byColumns) {
        for (int c = cells.Left; c <= cells.Right && GridAlive(); ++c)
            for (int r = cells.Top; r <= cells.Bottom && GridAlive(); ++r) empty(c, r);
    } else {
        for (int r = cells.Top; r <= cells.Bottom && GridAlive(); ++r)
            for (int c = cells.Left; c <= cells.Right && GridAlive(); ++c) empty(c, r);
    }
    if (!GridAlive()) return;
    if (modified)
        for (int r = cells.Top; r <= cells.Bottom; ++r)
            if (const int row = targets.Row(r); row >= 0) FGrid.SetRowModified(row, true);
    // Only the shown columns' cells went to the clipboard and into the step.
    if (freeProperties && !tracked && HasShownCellsProperties(FGrid, cells)) {
        history();
        FreeShownCellsProperties(FGrid, cells);
    }
    sequenceEnds.Run();
}

// A cell whose column a handler hid during the cut is emptied where it
// waits, as one whose row went out of view: what went to the clipboard is
// not left behind.  (A cell whose row and column are both hidden stays.)
// One whose editability was not asked yet (asked) is asked by its real
// column; a handler that moves it again then stops the cut, its take-back
// giving the grid and the clipboard back.
void TGridClipboard::EmptyInHiddenColumn(TCellTargets& targets, int c, int r, gridbase::ZAdiZaviDuraRavi* undo,
                                         bool asked)
{
    const int rc = targets.HiddenRealCol(c), row = targets.Row(r);
    if (rc < 0 || row < 0) return;
    if (!asked && !FGrid.IsEditable(rc, row)) return;
    if (targets.HiddenRealCol(c) != rc || targets.Row(r) != row)
        throw grid::ZEziDoroZezuz("The grid changed while its cells were cut");
    if (undo) undo->RegisterChange(rc, row, FGrid.StoredCellText(rc, row), "");
    FGrid.SetCellText(rc, row, "");
}

void TGridClipboard::CutSelectionToClipboard()
{
    // An open edit is stored first: it goes to the clipboard with the cut
    // and does not write back into the emptied cells as it closes.
    if (!FGrid.CloseOpenEditors()) return;
    FGrid.WidenSelectionToMerges();
    const gui::TGridRect s = FGrid.Selection();
    const gui::TRect cells{s.Left, s.Top, s.Right, s.Bottom};
    // The cut empties what its copy took: the selected rows or columns of
    // the save range (outside the selection's rectangle, so the whole grid
    // is taken back), or the selection's rectangle.
    const bool apart = CopiesLinesApart(FGrid);
    const gui::TRect range = SaveRange(FGrid);
    // What the cut frees is kept with the copy, inside the step's check
    // that the grid kept its shape until its cells are emptied.
    const bool frees = !apart && FGrid.Navigation()->AllowFmtClipboard();
    std::shared_ptr<gridbase::TUndoRestore> freed;
    const bool done = CutAsOneStep(
        apart ? gui::TRect{0, 0, 0, -1} : cells,
        [&] {
            CopySelectionToClipboard();
            if (frees && GridAlive()) freed = KeptCells(FGrid, cells, false);
        },
        [&] {
            TGridUpdate update(FGrid);
            if (apart)
                CutCopiedLines(FGrid, range, FGrid.ShowModified()->Enabled());
            else
                EmptyCutCells(cells, true, frees, std::move(freed));
        });
    if (done && FGrid.NumHiddenColumns() > 0) FGrid.Invalidate();
}

void ChangeScale(TExStringGrid& grid, int m, int d)
{
    if (m == d || d == 0) return;
    auto scale = [&](gui::TFont* f) {
        const double v = static_cast<double>(f->Size()) * m / d;
        f->SetSize(static_cast<int>(std::lround(v)));
    };
    scale(grid.FixedFont());
    scale(grid.ActiveCellFont());
}

} // namespace gridio
