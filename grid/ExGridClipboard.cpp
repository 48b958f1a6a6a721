// The string grid's side of pasting and drops: the overridable paste hooks
// and the forwarding of text drops to the data-exchange hooks.
#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace grid {

namespace {

// The history's item for a pasted value: a plain check box's change as a
// toggle between its check texts (Undo and Redo then set its state, not
// its text), any other cell's as the text it replaced.  Returns the item;
// none for a value the cell already holds (it makes no step).
gridbase::TUndoRedoItem* RegisterPasted(gridbase::ZAdiZaviDuraRavi& undo, int rc, int aRow, const TCellGraphic* graphic,
                                        const std::string& checkTrue, const std::string& checkFalse,
                                        const std::string& old, const std::string& value)
{
    if (graphic && graphic->CellType() == TCellType::ctCheckBox) {
        const bool was = graphic->CellBoolean(), now = value == checkTrue;
        if (was == now) return nullptr;
        const auto text = [&](bool checked) { return checked ? checkTrue : checkFalse; };
        undo.RegisterCheckChange(rc, aRow, text(was), text(now));
    } else {
        if (old == value) return nullptr;
        undo.RegisterChange(rc, aRow, old, value);
    }
    return undo.Items()->Count() > 0 ? undo.Items()->Items(undo.Items()->Count() - 1) : nullptr;
}

// The check text for a pasted cell, asked before the cell named by place
// is written: a handler that reshaped the grid there stops the paste (its
// take-back gives the grid back), as it would write another cell.
std::string PastedCheckTrue(TExStringGrid& g, const rtl::TFreeWatch& alive, int rc, int aRow)
{
    const auto shape = [&g] {
        return std::make_tuple(g.ColCount(), g.RowCount(), g.AllColCount(), g.AllRowCount(), g.RowOrderStamp(),
                               g.ColOrderStamp(), g.ShownColsStamp());
    };
    const auto before = shape();
    std::string checkTrue;
    g.GetCheckTrue(rc, aRow, checkTrue);
    if (alive.Gone()) return checkTrue;  // the caller stops
    if (shape() != before) throw ZEziDoroZezuz("The grid changed while it was pasted");
    return checkTrue;
}

} // namespace

void TExStringGrid::PasteCellText(int aCol, int aRow, const std::string& value)
{
    const int rc = DisplayToRealCol(aCol);
    // A covered cell of a merge takes its value in the merge's base: the
    // check-box test, the history and the write all name that one cell
    // (the real column, as the text accessors take it), so that Undo and
    // Redo write where the paste wrote, also once the merge is split.
    const gui::TPoint b = BaseCell(rc, aRow);
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) {
        const rtl::TFreeWatch self(this);
        const std::string checkTrue = PastedCheckTrue(*this, self, b.X, b.Y);
        if (self.Gone()) return;
        RegisterPasted(*undo, b.X, b.Y, GetCellGraphic(b.X, b.Y), checkTrue, CheckFalse(), StoredCellText(b.X, b.Y),
                       value);
    }
    if (HasCheckBox(b.X, b.Y)) SetCheckBoxState(b.X, b.Y, value == CheckTrue());
    else SetCellText(b.X, b.Y, value);
    if (rc != aCol || b.X != rc || b.Y != aRow) RepaintCell(aCol, aRow);
}

void TExStringGrid::PasteHiddenCellText(int aCol, unsigned rowName, const std::string& value)
{
    const int rc = DisplayToRealCol(aCol);
    if (rc < 0 || UndoRowOf(rowName) != kUndoRowHidden) return;
    const int real = FRealRowOfKey[rowName];
    const TGridItem* item = FGridItems->ItemOfRow(real);
    if (!item) return;
    const rtl::TStringList* kept = item->Items();
    const auto* props = rc < kept->Count() ? dynamic_cast<TCellProperties*>(kept->Objects(rc)) : nullptr;
    const auto* graphic = props ? dynamic_cast<const TCellGraphic*>(props->GraphicObject()) : nullptr;
    const bool box = graphic && graphic->CellType() == TCellType::ctCheckBox;
    const rtl::TFreeWatch self(this);
    const std::string checkTrue = PastedCheckTrue(*this, self, rc, real);
    if (self.Gone()) return;
    // Registered without a row to show, then named: Undo finds the row by
    // its name, hidden or shown again.
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) {
        const std::string old = rc < kept->Count() ? kept->Strings(rc) : std::string();
        if (gridbase::TUndoRedoItem* item = RegisterPasted(*undo, rc, -1, graphic, checkTrue, CheckFalse(), old, value))
            item->SetRowName(rowName);
    }
    // A check box takes the state the value names, as in a shown row.
    if (box) SetUndoCheckState(rowName, rc, kUndoRowHidden, value == CheckTrue() ? checkTrue : CheckFalse());
    else SetHiddenUndoText(rowName, rc, value);
}

void TExStringGrid::PastedCellsChanged(gui::TPoint, const gui::TRect& r, TClipOperation)
{
    if (!ShowModified()->Enabled()) return;
    // Only rows the grid has are marked: a rectangle reaching the last int
    // would otherwise never end the walk.
    const int last = std::min(r.Bottom, RowCount() - 1);
    for (int row = std::max(r.Top, 0); row <= last; ++row) SetRowModified(row, true);
}

bool TExStringGrid::AllowFormattedClipboard() { return Navigation()->AllowFmtClipboard(); }

namespace {
// The lines of a tab-separated block: separated by CR (an LF right after a
// CR belongs to the separator); an LF inside a line stays with its field.
// The empty rest after a final line break is not a line.
std::vector<std::string> BlockLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\r', pos);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(pos, e - pos));
        pos = e + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}
} // namespace

// Every line the paste writes counts, an empty one too: the rows a drop
// inserts for the block then take all of it.
void MeasureTextBlock(const std::string& text, gui::TPoint& size)
{
    size = {0, -1};
    for (const std::string& line : BlockLines(text)) {
        size.X = std::max(size.X, 1 + static_cast<int>(std::count(line.begin(), line.end(), '\t')));
        ++size.Y;
    }
}

void TGridIOHooks::MeasurePasteText(TExStringGrid&, const std::string& text, gui::TPoint& size)
{
    MeasureTextBlock(text, size);
}

void TExStringGrid::MeasurePasteText(const std::string& text, gui::TPoint& size)
{
    if (TGridIOHooks* hooks = GridIOHooks()) hooks->MeasurePasteText(*this, text, size);
    else MeasureTextBlock(text, size);
}

int TExStringGrid::PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& text)
{
    lines = 0;
    fields = 0;
    if (TGridIOHooks* hooks = GridIOHooks()) return hooks->PasteTextAtCell(*this, aCol, aRow, lines, fields, text);
    return PasteTextWithoutHooks(aCol, aRow, lines, fields, text, nullptr);
}

// Without the data-exchange hooks: the fields go as they are into the
// non-fixed cells inside the grid above the footer rows; nothing grows,
// nothing is unquoted.  written (when given) gets each cell written.
int TExStringGrid::PasteTextWithoutHooks(int aCol, int aRow, int& lines, int& fields, const std::string& text,
                                         TTextCells* written)
{
    lines = 0;
    fields = 0;
    if (aCol < 0 || aRow < 0 || !CloseOpenEditors()) return 0;
    int count = 0;
    TUpdateScope lock(*this);
    // One Undo takes back the whole paste.
    auto sequenceEnds = UndoSequence(UndoRedo());
    // Rows and columns past INT_MAX are counted in 64 bits (and written to none).
    for (const std::string& line : BlockLines(text)) {
        const int64_t row = int64_t{aRow} + lines++;
        fields = 0;
        std::size_t start = 0;
        for (bool more = true; more;) {
            const std::size_t tab = line.find('\t', start);
            more = tab != std::string::npos;
            const int64_t col = int64_t{aCol} + fields++;
            ++count;
            if (row < RowCount() && col < ColCount()) {
                const int r = static_cast<int>(row), c = static_cast<int>(col);
                if (!IsFooterRow(r) && !IsFixed(c, r)) {
                    // The cell is named before its change handler may move it.
                    const TNamedCell at{written ? UndoRowName(r) : 0u, RealColIndex(c)};
                    PasteCellText(c, r, line.substr(start, more ? tab - start : std::string::npos));
                    if (written) written->Add(static_cast<std::size_t>(lines - 1), fields - 1, at);
                }
            }
            start = tab + 1;
        }
    }
    return count;
}

} // namespace grid
