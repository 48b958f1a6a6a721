// GridClipboard: pasting the clipboard at a cell, as the grid's private
// cell format, rich text or text (GridTextPaste.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <cstdint>

#include "gridio/GridBinary.h"
#include "gridio/GridCellsRestore.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridPastePlaces.h"
#include "gridio/GridPasteSteps.h"
#include "gridio/GridShownBlock.h"
#include "grid/ExGridRunScopes.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

using grid::TExStringGrid;
using grid::TGridImportState;

namespace {

// Bytes read where they lie: a clipboard block of tens of megabytes is
// not copied into a stream of its own.
class TReadOnlyStream : public rtl::TStream {
public:
    explicit TReadOnlyStream(std::string_view bytes) : FBytes(bytes) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(count, 0));
        if (n > 0) std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        const int64_t base = origin == rtl::TSeekOrigin::soBeginning ? 0
                             : origin == rtl::TSeekOrigin::soCurrent ? FPosition
                                                                    : Size();
        if (base + offset < 0) return -1;
        FPosition = base + offset;
        return FPosition;
    }
    int64_t Size() override { return static_cast<int64_t>(FBytes.size()); }

private:
    std::string_view FBytes;
    int64_t FPosition = 0;
};

} // namespace

namespace {

// The head of a cell block, read and checked before anything changes; the
// stream is left at its start for the load.
TGridPropIO& ReadCellBlockHead(rtl::TStream& stream, rtl::TComponent& owner)
{
    auto* head = new TGridPropIO(&owner);
    ReadBinStreamHeader(stream, head);
    // A block holds at most the cells a stream can address; larger counts
    // come from damaged data and would grow the grid by billions of cells.
    if (head->ColCount < 0 || head->RowCount < 0 || head->ColCount > kMaxCellStreamCoord + 1 ||
        head->RowCount > kMaxCellStreamCoord + 1)
        throw grid::ZEziDoroZezuz("Invalid cell stream: a block of " + std::to_string(head->ColCount) + " x " +
                                  std::to_string(head->RowCount) + " cells");
    stream.SetPosition(0);
    return *head;
}

} // namespace

// One paste of a sound cell block at a cell: the grid grown for it, or its
// rows inserted, as the load begins (the take-back and the paste's hooks
// from there on), its cells placed by place, then the closing notices.
// The caller holds the update, the shape and the growth notices around it.
//   TBlockPaste paste(*this, head, aCol, aRow, insert);
//   paste.Load(stream, growth, clip, lines, fields);
//   paste.Notify(growth);
class TGridClipboard::TBlockPaste {
public:
    TBlockPaste(TGridClipboard& clip, const TGridPropIO& head, int aCol, int aRow, bool insert)
        : FClip(clip), FGrid(clip.FGrid), FNav(clip.FGrid.Navigation()), FHead(head), FCol(aCol), FRow(aRow),
          FInsert(insert)
    {
    }
    // The block's cells loaded; a raise gives the grid back and ends the
    // paste's hooks where they began.
    void Load(rtl::TStream& stream, TGrowthNotices& growth, const gui::TRect* clip, int& lines, int& fields);
    // The pasted cells told of, the paste's hooks ended.
    void Notify(TGrowthNotices& growth);

private:
    void Begin(int& lines, int& fields);
    void Grow(int& lines, int& fields);
    // The rows (by their undo names) and columns the paste grew the grid by,
    // or inserted, noted; given back when no cell took a value, as a text
    // paste's are.
    void NoteGrownRows(const TOwnStep& step);
    void GiveGrowthBackUnlessWritten();
    void TakeArea();
    bool Admits(int col, int row, std::string& text);
    gridbase::ZAdiZaviDuraRavi* History() const { return FSequence ? FSequence->History() : nullptr; }
    void KeepCells();
    gui::TRect KeptArea() const;
    void KeepWrittenCells();

    TGridClipboard& FClip;
    TExStringGrid& FGrid;
    const grid::TNavigation* FNav;
    const TGridPropIO& FHead;
    const int FCol, FRow;
    const bool FInsert;
    bool FBegun = false;
    // The caller's clip, if any, and the cells the block's cells may go to.
    const gui::TRect* FClipRect = nullptr;
    gui::TRect FArea{0, 0, -1, -1};
    // Taken back from where the sound block begins to change the grid.
    std::optional<TPasteTakeBack> FTakeBack;
    // The undo sequence the written cells go into, open from then on,
    // and the cells' looks, graphics and merges the block is written over.
    std::optional<grid::TUndoSequence> FSequence;
    std::shared_ptr<TKeptCells> FKept;
    std::optional<TGrownColumns> FGrownCols;
    std::vector<unsigned> FGrown;
    bool FWritten = false;
};

void TGridClipboard::TBlockPaste::Load(rtl::TStream& stream, TGrowthNotices& growth, const gui::TRect* clip,
                                       int& lines, int& fields)
{
    FClipRect = clip;
    TakeArea();
    try {
        LoadAtPointFromBinStream(
            FGrid, gui::TPoint{FCol, FRow}, stream, [&] { Begin(lines, fields); }, &FArea,
            [&](int col, int row, std::string& text) { return Admits(col, row, text); });
        FClip.StopIfGone();
        GiveGrowthBackUnlessWritten();
        KeepWrittenCells();
        FSequence.reset();
        growth.Tell();
        FClip.StopIfGone();
        FTakeBack->Keep();
    } catch (...) {
        FSequence.reset();
        FTakeBack.reset();
        if (FBegun && FClip.GridAlive()) FGrid.AfterPaste();
        throw;
    }
    FTakeBack.reset();
}

// The block read through and sound: from here on the grid changes.
void TGridClipboard::TBlockPaste::Begin(int& lines, int& fields)
{
    FTakeBack.emplace(FGrid, FClip.FTakeBackHeld, FRow, FHead.RowCount, FInsert);
    FGrid.BeforePaste();
    FBegun = true;
    FClip.StopIfGone();  // the before-paste hook freed the grid
    // One Undo takes the whole block back, as a text paste's.
    FSequence.emplace(FGrid.UndoRedo());
    // The block goes to its cells by place: the hook reshapes nothing.
    FClip.CheckShape();
    if (FClip.FTiling) FClip.CheckTileRows(FRow);
    if (!FClip.FTiling && (FNav->AllowClipboardRowGrow() || FNav->AllowClipboardColGrow() || FInsert))
        Grow(lines, fields);
    TakeArea();
}

// At the first admitted cell, before it is written, the cells the block may
// write over go into the step as they stand, first in it: Undo gives them
// back after the texts, with the grid's blocks the paste splits whole.  A
// paste that admits no cell makes no step (the undone steps stay for Redo).
void TGridClipboard::TBlockPaste::KeepCells()
{
    if (FWritten || !History()) return;
    const gui::TRect area = KeptArea();
    if (area.Left > area.Right || area.Top > area.Bottom) return;
    std::shared_ptr<TKeptCells> kept = KeptCells(FGrid, area, true);
    FClip.CheckShape();  // a handler the save called freed or reshaped the grid
    if (!kept || !History()) return;
    History()->RegisterRestore(kept);
    // The after-state goes in only beside a before-state in the step.
    FKept = std::move(kept);
}

// The cells the block lands on, widened to every merged block of the grid
// that reaches into them (a placed cell splits it).
gui::TRect TGridClipboard::TBlockPaste::KeptArea() const
{
    const auto last = [](int from, int count, int limit) {
        return static_cast<int>(std::min<int64_t>(int64_t{from} + count - 1, limit));
    };
    gui::TRect a{std::max(FCol, FArea.Left), std::max(FRow, FArea.Top),
                 last(FCol, FHead.ColCount, std::min(FArea.Right, FGrid.ColCount() - 1)),
                 last(FRow, FHead.RowCount, std::min(FArea.Bottom, FGrid.RowCount() - 1))};
    // A block crossing the area's edge has a cell on it; one taken in may
    // reach another: widened until none crosses.
    for (bool widened = a.Left <= a.Right && a.Top <= a.Bottom; widened;) {
        widened = false;
        const auto take = [&](int c, int r) {
            const TShownBlock b = ShownBlock(FGrid, FGrid.DisplayToRealCol(c), r);
            if (!b.Merged()) return;
            const gui::TRect m{c - b.Offset.X, r - b.Offset.Y, c - b.Offset.X + b.Span.X, r - b.Offset.Y + b.Span.Y};
            if (m.Left >= a.Left && m.Top >= a.Top && m.Right <= a.Right && m.Bottom <= a.Bottom) return;
            a = {std::min(a.Left, m.Left), std::min(a.Top, m.Top), std::max(a.Right, m.Right),
                 std::max(a.Bottom, m.Bottom)};
            widened = true;
        };
        for (int c = a.Left; c <= a.Right && !widened; ++c) {
            take(c, a.Top);
            take(c, a.Bottom);
        }
        for (int r = a.Top; r <= a.Bottom && !widened; ++r) {
            take(a.Left, r);
            take(a.Right, r);
        }
    }
    return a;
}

// The cells as the block left them, last in the step: Redo puts them once
// the texts are written again.
void TGridClipboard::TBlockPaste::KeepWrittenCells()
{
    if (!FKept || !History()) return;
    std::shared_ptr<gridbase::TUndoRestore> written = FKept->KeepAfter(FGrid);
    FClip.StopIfGone();
    if (written && History()) History()->RegisterRestore(std::move(written));
}

// The block's cells go where a text paste writes (the footer rows kept),
// within the caller's clip: taken again once the grid has grown.
void TGridClipboard::TBlockPaste::TakeArea()
{
    FArea = FClip.PasteArea();
    if (!FClipRect) return;
    FArea = {std::max(FArea.Left, FClipRect->Left), std::max(FArea.Top, FClipRect->Top),
             std::min(FArea.Right, FClipRect->Right), std::min(FArea.Bottom, FClipRect->Bottom)};
}

// A cell takes the block's value where a text paste's field would be
// written: an editable cell (or any, with AllowClipboardAlways) whose
// before-paste handler allows it.  Its old text goes into the history.
// The block is placed by place and cannot follow its cells: a handler
// asked here that reshaped the grid stops the paste, and its take-back
// gives the grid back.
bool TGridClipboard::TBlockPaste::Admits(int col, int row, std::string& text)
{
    if (!FNav->AllowClipboardAlways()) {
        // can-edit: CheckShape stops the paste first once the grid is gone.
        const bool editable = FGrid.IsEditable(FGrid.DisplayToRealCol(col), row);
        FClip.CheckShape();
        if (!editable) return false;
    }
    const bool allowed = FClip.AsksBeforePaste(col, row, text);
    FClip.CheckShape();
    if (!allowed) return false;
    KeepCells();
    const int rc = FGrid.DisplayToRealCol(col);
    if (auto* undo = History()) undo->RegisterChange(rc, row, FGrid.StoredCellText(rc, row), text);
    FWritten = true;
    return true;
}

void TGridClipboard::TBlockPaste::Grow(int& lines, int& fields)
{
    if (FNav->AllowClipboardColGrow()) {
        const int before = FGrid.ColCount(), first = FGrid.AllColCount() - FGrid.FixedRightCols();
        FGrownCols.emplace(FGrid);
        StepHeld(FClip.FShape, FGrid, 0, [&] {
            const int cols = std::max(0, FCol + FHead.ColCount - FClip.PasteColLimit());
            FGrid.AddDataCols(cols);
            return TOwnStep{0, cols};
        });
        FClip.StopIfGone();  // a growth notice's handler freed the grid
        FGrownCols->Grew(first, FGrid.ColCount() - before);
    }
    // Inserted rows make room for the block: an inserting paste grows none.
    if (FNav->AllowClipboardRowGrow() && !FInsert)
        FClip.Grow(FRow, [&] {
            const TOwnStep step = AddedDataRows(FGrid, std::max(0, FRow + FHead.RowCount - FClip.PasteRowLimit()));
            NoteGrownRows(step);
            return step;
        });
    fields = FHead.ColCount;
    lines = FHead.RowCount;
    if (FInsert)
        FClip.Grow(FRow, [&] {
            FGrid.InsertRows(FRow, FHead.RowCount, true);
            const TOwnStep step{FHead.RowCount, 0, FRow};
            NoteGrownRows(step);
            return step;
        });
}

void TGridClipboard::TBlockPaste::NoteGrownRows(const TOwnStep& step)
{
    if (!FClip.GridAlive()) return;  // a handler the growth called freed the grid
    gridbase::TBaseGrid& base = FGrid;
    for (int r = step.At; r >= 0 && r < step.At + step.Rows && r < FGrid.RowCount(); ++r)
        FGrown.push_back(base.UndoRowName(r));
}

void TGridClipboard::TBlockPaste::GiveGrowthBackUnlessWritten()
{
    if (FWritten || (FGrown.empty() && (!FGrownCols || FGrownCols->Count() == 0))) return;
    FClip.GiveGrowthBack(FGrown, FGrownCols && FGrownCols->Count() > 0 ? &*FGrownCols : nullptr);
    FClip.StopIfGone();
}

void TGridClipboard::TBlockPaste::Notify(TGrowthNotices& growth)
{
    const gui::TRect pasted{FCol, FRow, std::min(FCol + FHead.ColCount - 1, FArea.Right),
                            std::min(FRow + FHead.RowCount - 1, FArea.Bottom)};
    const bool same = FHead.ID == static_cast<int32_t>(FGrid.Handle());
    FGrid.PastedCellsChanged(same ? FGrid.ClipTopLeft() : gui::TPoint{-1, -1}, pasted, FGrid.ClipLastOp());
    FClip.StopIfGone();
    FGrid.AfterPaste();
    FClip.StopIfGone();
    // The change handler hears of the block as of a text paste.
    growth.Changed(gui::TRect{FGrid.DisplayToRealCol(FCol), FRow,
                              FGrid.DisplayToRealCol(std::min(pasted.Right, FGrid.ColCount() - 1)), pasted.Bottom});
}

// The private cell format at (aCol, aRow).  The whole block is read once
// before the grid grows, gets rows inserted or takes a cell: a damaged
// block raises with the grid as it was.  The hooks around a block paste
// run only for a sound block.
int TGridClipboard::PasteCellStream(int aCol, int aRow, int& lines, int& fields, std::string_view block,
                                    const gui::TRect* clip)
{
    const grid::TNavigation* nav = FGrid.Navigation();
    // A block goes to a cell of the grid (the growth it asks is then
    // bounded), or past its last column where the paste grows the columns,
    // as the text does.
    const bool colGrows = !FTiling && nav->AllowClipboardColGrow();
    if (aCol < 0 || aRow < 0 || (aCol >= FGrid.ColCount() && !colGrows) || aRow >= FGrid.RowCount()) return 0;
    TReadOnlyStream stream(block);
    rtl::TComponent owner(nullptr);
    const TGridPropIO& head = ReadCellBlockHead(stream, owner);
    RefuseCellBlockWhileGrouped();
    // A whole grid's stream replaces the table: it is never tiled.
    if (clip && head.FullGrid) return 0;
    FBlock = {head.ColCount, head.RowCount};
    const bool insert = !FTiling && nav->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
    if (insert) aRow = InsertRowPlace(aRow);
    // Aimed at a footer row, a replacing paste writes nothing, as the text's.
    else if (aRow >= PasteRowLimit()) return 0;
    // The block grows the grid no further than the same text would.
    if (!FTiling)
        CheckPasteGrowth(FGrid, aCol, aRow, TPasteExtent{head.RowCount, head.RowCount, head.ColCount},
                         PasteRowLimit(), insert);
    TBlockPaste paste(*this, head, aCol, aRow, insert);
    TGridUpdate update(FGrid);
    const TPasteShapeHold shape(FShape, FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    paste.Load(stream, growth, clip, lines, fields);
    paste.Notify(growth);
    return head.ColCount * head.RowCount;
}

// The block's cells go to their rows one to one and its merged blocks span
// them: passed over a grouped grid's header and summary rows, a block would
// be torn apart; written into them, it renames a group or is lost at UnGroup.
void TGridClipboard::RefuseCellBlockWhileGrouped() const
{
    if (GroupedGrid())
        throw grid::ZEziDoroZezuz("Paste refused: the grid's cell format does not paste into a grouped grid; "
                                  "paste it as text or ungroup the grid first");
}

int TGridClipboard::PasteClipboardAtCell(int aCol, int aRow, int& lines, int& fields)
{
    lines = 0;
    fields = 0;
    if (!FGrid.CloseOpenEditors()) return 0;
    return QuietWhenGone([&] { return PasteClipboardInto(aCol, aRow, lines, fields, nullptr); });
}

// The clipboard pasted at a cell; with clip, only what falls inside it (a
// tile of the smart fill).
int TGridClipboard::PasteClipboardInto(int aCol, int aRow, int& lines, int& fields, const gui::TRect* clip)
{
    FPasted = gui::TRect{0, 0, -1, -1};  // set again by a text paste
    FBlock = {0, 0};
    if (!FTiling)
        for (auto& line : FPastedTexts)
            for (auto& text : line) text.reset();
    gui::TClipboard* clipboard = gui::Clipboard();
    const grid::TNavigation* nav = FGrid.Navigation();
    const gui::TClipboardFormat cells = grid::GridCellClipboardFormat();
    lines = 0;
    fields = 0;
    if (FGrid.AllowFormattedClipboard() && clipboard->HasFormat(cells)) {
        const std::shared_ptr<const std::string> block = clipboard->GetSharedData(cells);
        return PasteCellStream(aCol, aRow, lines, fields, *block, clip);
    }
    const gui::TClipboardFormat rtf = gui::RegisterClipboardFormat("Rich Text Format");
    if (nav->AllowRTFClipboard() && clipboard->HasFormat(rtf)) {
        const std::vector<uint8_t> block = clipboard->GetData(rtf);
        std::string t;
        for (uint8_t b : block) {
            if (b == 0) break;
            t += static_cast<char>(b);
        }
        // The cell is found again where the can-edit handler may have moved it.
        TCellTargets cell(FGrid, gui::TRect{aCol, aRow, aCol, aRow}, "while it was pasted");
        const bool editable = !GroupingRow(aRow) && FGrid.IsEditable(FGrid.DisplayToRealCol(aCol), aRow);
        StopIfGone();  // the can-edit handler freed the grid
        if (editable && cell.Col(aCol) >= 0 && cell.Row(aRow) >= 0)
            FGrid.PasteCellText(cell.Col(aCol), cell.Row(aRow), t);
        lines = 1;
        fields = 1;
        FBlock = {1, 1};
        return 0;
    }
    if (clipboard->HasFormat(gui::CF_TEXT)) {
        std::string t = WithCRLFLineEnds(clipboard->AsText());
        if (clip) t = ClippedBlock(t, clip->Right - aCol + 1, clip->Bottom - aRow + 1);
        if (!t.empty()) return PasteTextAtCell(aCol, aRow, lines, fields, t);
    }
    return 0;
}

int64_t TGridClipboard::ClipboardBlockLines() const
{
    gui::TClipboard* clipboard = gui::Clipboard();
    // A cell block may stand for a whole grid: its rows are not counted here.
    if (FGrid.AllowFormattedClipboard() && clipboard->HasFormat(grid::GridCellClipboardFormat())) return -1;
    if (FGrid.Navigation()->AllowRTFClipboard() && clipboard->HasFormat(gui::RegisterClipboardFormat("Rich Text Format")))
        return 1;
    return clipboard->HasFormat(gui::CF_TEXT) ? MeasurePaste(WithCRLFLineEnds(clipboard->AsText())).Lines : 1;
}

void TGridClipboard::PasteFromClipboard()
{
    if (!FGrid.CloseOpenEditors()) return;
    FGrid.ImportNotification(TGridImportState::isImportStart, -1);
    if (!GridAlive()) return;
    FFullPaste = true;
    EndPasteAfter([&] {
        int lines = 0, fields = 0;
        PasteClipboardAtCell(FGrid.SaveStartCol(), FGrid.SaveStartRow(), lines, fields);
    });
}


} // namespace gridio
