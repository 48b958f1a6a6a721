// The cross-tab's output: header objects cut into pieces that fit the page
// width (columns) and height (rows), rows of cells with joins and outer
// lines, and the pieces laid onto pages across then down or down then
// across through the report's engine.
#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrDMPClass.h"
#include "report/qlrVariables.h"
#include "reportout/qlrCross.h"

namespace qlr {

namespace {

// Prints a cross-tab's matrix onto the report's pages. PrintMatrix has BuildColumnBands and
// BuildRowBands make header objects in a scratch band. THeaderCutter moves them into CutBand
// pieces, cut along x to the page width and along y to the page height. The pieces are then walked
// across then down, or down then across. OutputPiece shows each piece's headers, the corner and
// the cell rows built by BuildCellRow through the engine. FColumnBands and FRowBands are cleared
// before building and again after output. kOverhang is how far an object may reach past a cut and
// still go into a piece whole.
constexpr long double kOverhang = 5;

// DropFrameLine and AddFrameLine change one line of a memo's frame by editing a copy of its line
// set and storing it back with SetTyp, so the other lines stay as they were.
void DropFrameLine(TqlrCustomMemoView* m, TqlrFrameType line)
{
    TqlrFrameTypes t = m->Frame()->Typ();
    t.Exclude(line);
    m->Frame()->SetTyp(t);
}

void AddFrameLine(TqlrCustomMemoView* m, TqlrFrameType line)
{
    TqlrFrameTypes t = m->Frame()->Typ();
    t.Include(line);
    m->Frame()->SetTyp(t);
}

// A new object of the template's class in parent, looking like the
// template and referring to its source object on the prepared pages.
TqlrCustomMemoView* CopyOf(TqlrCustomMemoView* templ, TqlrComponent* parent, bool withChildren)
{
    // The object is created through the template's class type, so a DMP memo stays a DMP memo.
    // withChildren picks AssignAll over Assign, and callers pass true only when the template has
    // child objects.
    auto* m = static_cast<TqlrCustomMemoView*>(templ->ClassType()->Create(parent));
    if (withChildren)
        m->AssignAll(templ);
    else
        m->Assign(templ);
    // Parent is set only when Create has not already placed the object in parent.
    if (m->Parent() != parent) m->SetParent(parent);
    if (m->Name() != templ->Name() && !m->Report()) m->SetName(templ->Name());
    m->SetOriginalComponent(templ->OriginalComponent());
    m->SetAliasName(templ->AliasName());
    return m;
}

// DMP objects are shifted right and down by one character (fr1CharX, fr1CharY) and shrunk by the
// same amount wherever they are placed, so their right and bottom edges stay where the bounds put
// them.
bool IsDMP(const TqlrComponent* c) { return dynamic_cast<const TqlrDMPMemoView*>(c) != nullptr; }

// Decides whether two cells may be joined. Two nulls are equal, while a null and a non-null are
// not. A string never equals a non-string, and two strings must also match as text on top of
// Variant equality. A comparison that throws counts as different.
bool SameCellValue(const rtl::Variant& a, const rtl::Variant& b)
{
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    if (a.IsString() != b.IsString()) return false;
    try {
        return a == b && (!a.IsString() || rtl::VarToStr(a) == rtl::VarToStr(b));
    } catch (const rtl::Exception&) {
        return false;
    }
}

} // namespace

// Runs the report's before-print event for obj through CallOut, with CurObject pointing at it so
// handlers see obj as current. With no report it does nothing, and obj is then not marked as done.
void TqlrCustomCrossView::RunBeforePrint(TqlrReportComponent* obj)
{
    TqlrReport* report = Report();
    if (!report) return;
    report->CurObject = obj;
    CallOut([&] { report->DoBeforePrint(obj); });
    // The engine leaves the event out when it prints the object's band.
    obj->BeforePrintEventDone = true;
}

// Makes the printed object for one header node in band. It is a copy of the node's template,
// carrying the node's value as text and placed at the node's bounds. Then the column or row header
// hook runs, followed by before-print for the object and for each of its direct child report
// components.
TqlrCustomMemoView* TqlrCustomCrossView::HeaderObject(TqlrCrossHeader* node, TqlrBand* band, bool column)
{
    TqlrCustomMemoView* obj = CopyOf(node->FMemo, band, !node->FMemo->Objects().empty());
    obj->SetText(CrossText(obj, node->FValue));
    obj->Highlight()->SetCondition("");
    TqlrCrossRect b = node->FBounds;
    if (IsDMP(obj)) {
        b.Left += fr1CharX;
        b.Top += fr1CharY;
        b.Width -= fr1CharX;
        b.Height -= fr1CharY;
    }
    obj->SetLeftDirect(b.Left);
    obj->SetTopDirect(b.Top);
    obj->SetWidthDirect(b.Width);
    obj->SetHeightDirect(b.Height);
    // A zero width or height hides the object. A later split copies this visibility onto the head.
    obj->SetVisible(b.Width != 0 && b.Height != 0);
    if (column)
        DoPrintColumnHeader(obj, node);
    else
        DoPrintRowHeader(obj, node);
    // CurValue holds the node's value while the before-print events run.
    if (TqlrReport* report = Report()) report->CurValue = node->FValue;
    RunBeforePrint(obj);
    for (TqlrComponent* child : obj->Objects())
        if (auto* rc = dynamic_cast<TqlrReportComponent*>(child)) RunBeforePrint(rc);
    return obj;
}

namespace {

// The header objects of one direction cut into pieces that fit the pages:
// taken out of the scratch band they were made in, in the order of their
// position, and handed to the pieces from a cursor.  A cut looks at the
// objects it takes and at those split by the cut before (a tree's depth at
// most), so that cutting costs each object once, however many pieces.
// Column pieces cut along x, row pieces along y.
class THeaderCutter {
public:
    // Objects come out of the scratch band from last to first, and the list is then reversed back
    // to band order. The stable sort by Pos therefore breaks ties between objects at the same
    // position by their band order.
    THeaderCutter(TqlrBand* scratch, bool column, std::uint64_t& work) : FColumn(column), FWork(work)
    {
        const std::vector<TqlrComponent*> objects = scratch->Objects();
        // Out of the band from the last (each found at the band's end), so
        // that emptying it costs each object once.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            auto* m = dynamic_cast<TqlrCustomMemoView*>(*it);
            if (!m) continue;
            // Once detached, m is held by the cutter until a piece takes it, and the destructor
            // deletes it if none does.
            m->SetParent(nullptr);
            FObjects.push_back(m);
        }
        std::reverse(FObjects.begin(), FObjects.end());
        std::stable_sort(FObjects.begin(), FObjects.end(),
                         [this](TqlrCustomMemoView* a, TqlrCustomMemoView* b) { return Pos(a) < Pos(b); });
    }
    // Copying is deleted because the destructor deletes the objects it holds, which two copies
    // would delete twice.
    THeaderCutter(const THeaderCutter&) = delete;
    THeaderCutter& operator=(const THeaderCutter&) = delete;
    // The objects no piece took.
    ~THeaderCutter()
    {
        for (TqlrCustomMemoView* m : FSplit) delete m;
        for (std::size_t i = FNext; i < FObjects.size(); ++i) delete FObjects[i];
    }

    // Moves the objects that start before cut into piece, splitting those
    // that reach more than the overhang beyond it; start is the piece's
    // origin.
    void Cut(TqlrBand* piece, long double cut, long double start)
    {
        // Rests left by the last cut come first. A rest that starts at or past this cut stays in
        // FSplit untouched for a later piece, and the others go through Take again.
        std::vector<TqlrCustomMemoView*> split;
        for (TqlrCustomMemoView* m : FSplit) {
            // FWork grows once per object looked at, so the view's FOutputWork counts the total
            // cutting work over both directions.
            ++FWork;
            if (Pos(m) >= cut || Take(m, piece, cut, start)) split.push_back(m);
        }
        // FObjects is sorted by Pos, so this loop stops at the first object starting at or past
        // the cut and leaves the rest for later pieces.
        for (; FNext < FObjects.size() && Pos(FObjects[FNext]) < cut; ++FNext) {
            ++FWork;
            TqlrCustomMemoView* m = FObjects[FNext];
            if (Take(m, piece, cut, start)) split.push_back(m);
        }
        FSplit.swap(split);
        // The piece's height is the lowest bottom of its objects, or 0 when it took none.
        long double extent = 0;
        for (TqlrComponent* c : piece->Objects()) extent = std::max(extent, c->Top() + c->Height());
        piece->SetHeightDirect(extent);
    }

private:
    long double Pos(const TqlrCustomMemoView* m) const { return FColumn ? m->Left() : m->Top(); }
    long double Size(const TqlrCustomMemoView* m) const { return FColumn ? m->Width() : m->Height(); }

    // Moves m (which starts before cut) into piece whole, or its head up to
    // the cut as a copy; true when its rest stays for the next piece.
    bool Take(TqlrCustomMemoView* m, TqlrBand* piece, long double cut, long double start)
    {
        const long double pos = Pos(m), size = Size(m);
        TqlrCustomMemoView* moved = m;
        // Worked example: with pos 90, cut 100 and kOverhang 5, size 14 ends at 104, which is
        // within 105, so the object goes whole. Size 20 ends at 110, so it is split.
        const bool whole = pos + size <= cut + kOverhang;
        if (whole) {
            m->SetParent(piece);
            // An object taken whole with zero or negative size is hidden.
            if (size <= 0) m->SetVisible(false);
        } else {
            // The head is a new copy placed in piece, and m itself stays behind as the rest. Text
            // and visibility are carried over from m explicitly.
            moved = CopyOf(m, piece, !m->Objects().empty());
            moved->SetText(m->Text());
            moved->SetVisible(m->Visible());
            SplitAt(m, moved, cut, pos, size);
        }
        // Positions inside the piece are measured from start, the piece's origin.
        if (FColumn)
            moved->SetLeftDirect(moved->Left() - start);
        else
            moved->SetTopDirect(moved->Top() - start);
        return !whole;
    }

    // The head (moved) ends at the cut without its far line; m keeps the
    // rest, from the cut, without its near line.
    void SplitAt(TqlrCustomMemoView* m, TqlrCustomMemoView* head, long double cut, long double pos, long double size)
    {
        // Worked example: pos 80, size 50 and cut 100 give a head of 20 ending at the cut and a
        // rest at 100 of size 30. For a DMP object the rest starts one character later and is one
        // character shorter, so it still ends at 130.
        long double rest = size - (cut - pos);
        long double restPos = cut;
        if (IsDMP(m)) {
            const long double ch = FColumn ? fr1CharX : fr1CharY;
            restPos += ch;
            rest -= ch;
        }
        if (FColumn) {
            head->SetWidthDirect(cut - pos);
            DropFrameLine(head, TqlrFrameType::ftRight);
            m->SetLeftDirect(restPos);
            m->SetWidthDirect(rest);
            DropFrameLine(m, TqlrFrameType::ftLeft);
        } else {
            head->SetHeightDirect(cut - pos);
            DropFrameLine(head, TqlrFrameType::ftBottom);
            m->SetTopDirect(restPos);
            m->SetHeightDirect(rest);
            DropFrameLine(m, TqlrFrameType::ftTop);
        }
    }

    bool FColumn;
    std::uint64_t& FWork;
    // Sorted by Pos. Entries before FNext went into a piece whole or are now split rests in
    // FSplit.
    std::vector<TqlrCustomMemoView*> FObjects;  // not yet in a piece from FNext on
    std::size_t FNext = 0;
    std::vector<TqlrCustomMemoView*> FSplit;  // the rests of objects split at the last cut
};

} // namespace

// Fills FColumnBands. Column header objects are made in a scratch band, skipping the first node
// unless ShowTitle, and are then cut into pieces that fit the page width. Each piece records
// FromIndex..ToIndex, the span of column leaves whose cells it carries.
void TqlrCustomCrossView::BuildColumnBands()
{
    TqlrReport* report = Report();
    TqlrCustomEngine* engine = report->Engine();
    auto scratch = std::make_unique<TqlrNullBand>(nullptr);
    const std::vector<TqlrCrossHeader*> nodes = FColumnHeader->AllItems();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i == 0 && !ShowTitle) continue;
        HeaderObject(nodes[i], scratch.get(), true);
    }
    FColumnLeaves = FColumnHeader->TerminalItems();
    THeaderCutter cutter(scratch.get(), true, FOutputWork);
    const int last = static_cast<int>(FColumnLeaves.size()) - 1;
    const long double rowHeaderWidth = RowHeaderWidth();
    long double leftOffset = rowHeaderWidth;
    long double avail = engine->PageWidth - leftOffset;
    // startX starts at -Left(), so objects in the first piece are shifted right by the view's own
    // left position.
    long double startX = -Left();
    long double cutPos = startX + avail;
    int from = 0, to = last;
    auto cut = [&]() {
        CutBand piece;
        piece.Band = std::make_unique<TqlrNullBand>(nullptr);
        // The piece band sits leftOffset to the right, leaving room for the row header beside it.
        piece.Band->SetLeftDirect(leftOffset);
        cutter.Cut(piece.Band.get(), cutPos, startX);
        piece.FromIndex = from;
        piece.ToIndex = to;
        FColumnBands.push_back(std::move(piece));
    };
    auto* page = dynamic_cast<TqlrReportPage*>(Page());
    if (!(page && page->EndlessWidth)) {
        for (int q = 0; q <= last; ++q) {
            const TqlrCrossRect& b = FColumnLeaves[static_cast<std::size_t>(q)]->FBounds;
            // A leaf whose right edge, measured from startX, passes the available width starts a
            // new piece. Example: with avail 500 and leaves spanning 0–200, 200–400 and 400–600,
            // the third leaf ends at 600 > 500. The cut goes at 400, and the first piece holds
            // leaves 0 and 1. If leaf 0 itself overflows, to is -1 and the first piece is empty.
            if (b.Left + b.Width - startX > avail) {
                cutPos = b.Left;
                to = q - 1;
                cut();
                startX = cutPos;
                // Later pieces keep room for the row header only with RepeatHeaders.
                leftOffset = RepeatHeaders ? rowHeaderWidth : 0;
                avail = engine->PageWidth - leftOffset;
                cutPos = startX + avail;
                from = q;
                to = last;
            }
        }
    } else if (last >= 0) {
        // With endless width the page is widened, never narrowed, to fit the last leaf plus the
        // row header. The one piece is cut far out at 1000000.
        const TqlrCrossRect& b = FColumnLeaves.back()->FBounds;
        const long double needed = b.Left + b.Width - startX + leftOffset;
        if (engine->PageWidth < needed) engine->PageWidth = needed;
        cutPos = 1000000;
    }
    // The final piece takes the leaves from the last cut to the end.
    cut();
}

// Fills FRowBands the same way along y. The first piece is cut to the space left on the current
// page and later pieces to a fresh page's space. totalHeight is the bottom of the lowest row
// header node.
void TqlrCustomCrossView::BuildRowBands()
{
    TqlrReport* report = Report();
    TqlrCustomEngine* engine = report->Engine();
    auto scratch = std::make_unique<TqlrNullBand>(nullptr);
    long double totalHeight = 0;
    for (TqlrCrossHeader* node : FRowHeader->AllItems()) {
        HeaderObject(node, scratch.get(), false);
        totalHeight = std::max(totalHeight, node->FBounds.Top + node->FBounds.Height);
    }
    FRowLeaves = FRowHeader->TerminalItems();
    THeaderCutter cutter(scratch.get(), false, FOutputWork);
    const int last = static_cast<int>(FRowLeaves.size()) - 1;
    const long double columnHeaderHeight = ColumnHeaderHeight();
    long double topOffset = columnHeaderHeight;
    long double avail = engine->FreeSpace() - topOffset;
    // With KeepTogether, a matrix whose row headers don't fit in the space left starts on a new
    // page first.
    if (avail < totalHeight && KeepTogether) {
        CallOut([engine] { engine->NewPage(); });
        topOffset = columnHeaderHeight;
        avail = engine->FreeSpace() - topOffset;
    }
    long double startY = 0, cutPos = avail;
    int from = 0, to = last;
    auto cut = [&]() {
        CutBand piece;
        piece.Band = std::make_unique<TqlrNullBand>(nullptr);
        piece.Band->SetTopDirect(topOffset);
        cutter.Cut(piece.Band.get(), cutPos, startY);
        piece.FromIndex = from;
        piece.ToIndex = to;
        FRowBands.push_back(std::move(piece));
    };
    auto* band = dynamic_cast<TqlrBand*>(Parent());
    // True when the view sits in a data band whose header band has ReprintOnNewPage set.
    const bool reprintedHeader = dynamic_cast<TqlrDataBand*>(band) && dynamic_cast<TqlrHeader*>(band->Header) &&
                                 static_cast<TqlrHeader*>(band->Header)->ReprintOnNewPage;
    for (int q = 0; q <= last; ++q) {
        const TqlrCrossRect& b = FRowLeaves[static_cast<std::size_t>(q)]->FBounds;
        if (b.Top + b.Height - startY > avail) {
            cutPos = b.Top;
            to = q - 1;
            cut();
            startY = cutPos;
            topOffset = RepeatHeaders ? columnHeaderHeight : 0;
            // That case measures the space from the engine's CurY at build time, while the other
            // measures it below the page header. The footer and any repeated column header come
            // off both.
            const long double space = reprintedHeader ? engine->PageHeight() - engine->CurY
                                                      : engine->PageHeight() - engine->HeaderHeight();
            avail = space - engine->FooterHeight() - topOffset;
            cutPos = startY + avail;
            from = q;
            to = last;
        }
    }
    cut();
}

// Builds one printed row for row leaf rowLeaf across the column leaves of one column piece, in a
// new band as tall as the leaf. Cell x positions are relative to the piece's first leaf plus
// rowHeaderOffset. An empty piece yields the empty band.
std::unique_ptr<TqlrBand> TqlrCustomCrossView::BuildCellRow(int rowLeaf, const CutBand& piece,
                                                            long double rowHeaderOffset)
{
    TqlrReport* report = Report();
    TqlrCrossHeader* r = FRowLeaves[static_cast<std::size_t>(rowLeaf)];
    auto band = std::make_unique<TqlrNullBand>(nullptr);
    band->SetHeightDirect(r->FBounds.Height);
    if (piece.ToIndex < piece.FromIndex) return band;
    const long double x0 = FColumnLeaves[static_cast<std::size_t>(piece.FromIndex)]->FBounds.Left;
    // One slot per cell level, and at least one even when FCellLevels is below 1. Each slot holds
    // the last cell a following equal cell may be joined onto.
    std::vector<TqlrCustomMemoView*> slots(static_cast<std::size_t>(std::max(FCellLevels, 1)), nullptr);
    const int lastRow = static_cast<int>(FRowLeaves.size()) - 1;
    const int lastColumn = static_cast<int>(FColumnLeaves.size()) - 1;
    for (int d = piece.FromIndex; d <= piece.ToIndex; ++d) {
        TqlrCrossHeader* c = FColumnLeaves[static_cast<std::size_t>(d)];
        int level = 0, rowPos = rowLeaf, colPos = d;
        // With one cell level, each cell uses level 0 and the leaf indices. With several, the
        // level and the matrix index come from the column leaf when PlainCells is set, and from
        // the row leaf otherwise.
        if (FCellLevels == 1) {
        } else if (PlainCells) {
            level = c->FCellIndex;
            colPos = c->FIndex;
        } else {
            level = r->FCellIndex;
            rowPos = r->FIndex;
        }
        const rtl::Variant value = GetValue(rowPos, colPos, level);
        TqlrCustomMemoView* templ = CellTemplate(r->FTotalIndex, c->FTotalIndex, level);
        TqlrCustomMemoView* format = CellMemos(level);
        if (!templ || !format) continue;
        TqlrCustomMemoView* obj = CopyOf(templ, band.get(), false);
        // A null value is stored as 0, while the text is still made from the original value.
        obj->SetValue(value.IsNull() ? rtl::Variant(0) : value);
        bool zero = false;
        // HideZeros blanks the text of a non-string value equal to 0. A value whose conversion to
        // double throws is not treated as zero.
        if (templ->HideZeros() && !obj->Value().IsString()) {
            try {
                zero = obj->Value().AsDouble() == 0;
            } catch (const rtl::Exception&) {
            }
        }
        obj->SetText(zero ? std::string() : CrossText(obj, value, format->DisplayFormat()));
        obj->SetRotation(0);
        TqlrCrossRect b{c->FBounds.Left - x0 + rowHeaderOffset, 0, c->FBounds.Width, r->FBounds.Height};
        if (IsDMP(obj)) {
            b.Left += fr1CharX;
            b.Top += fr1CharY;
            b.Width -= fr1CharX;
            b.Height -= fr1CharY;
        }
        obj->SetLeftDirect(b.Left);
        obj->SetTopDirect(b.Top);
        obj->SetWidthDirect(b.Width);
        obj->SetHeightDirect(b.Height);
        // FRightEdge keeps the furthest right cell edge, which PrintMatrix uses to place
        // FNextCross.
        FRightEdge = std::max(FRightEdge, band->Left() + b.Left + b.Width);
        obj->SetVisible(b.Width != 0 && b.Height != 0);
        DoPrintCell(obj, rowPos, colPos, level, value);
        // Outer lines go only on cells in the matrix's first or last row or column, not on cells
        // at the edges of a piece.
        if (Border) {
            if (rowLeaf == 0) AddFrameLine(obj, TqlrFrameType::ftTop);
            if (d == 0) AddFrameLine(obj, TqlrFrameType::ftLeft);
            if (d == lastColumn) AddFrameLine(obj, TqlrFrameType::ftRight);
            if (rowLeaf == lastRow) AddFrameLine(obj, TqlrFrameType::ftBottom);
        }
        if (JoinEqualCells) {
            // Levels beyond the slot count share the last slot.
            TqlrCustomMemoView*& slot = slots[static_cast<std::size_t>(std::min<int>(level, static_cast<int>(slots.size()) - 1))];
            // A total row or column never joins the cell before it, and it starts a new run.
            if (IsTotalRow(rowPos) || IsTotalColumn(colPos)) slot = nullptr;
            if (!slot || !SameCellValue(slot->Value(), obj->Value())) {
                slot = obj;
            } else {
                // When the value equals the slot cell's, the slot cell widens by this cell's width
                // and is centred, this cell is deleted, and the rest of the loop works on the
                // widened cell.
                slot->SetWidthDirect(slot->Width() + obj->Width());
                slot->SetHAlign(TqlrHAlign::haCenter);
                // The joined cell now ends at the last column, so it takes that column's outer
                // right line.
                if (d == lastColumn && Border) AddFrameLine(slot, TqlrFrameType::ftRight);
                delete obj;
                obj = slot;
            }
        }
        // RowIndex and ColumnIndex are leaf indices over the whole matrix, not within the piece.
        GlobalVariables().SetVariable("RowIndex", rtl::Variant(rowLeaf));
        GlobalVariables().SetVariable("ColumnIndex", rtl::Variant(d));
        if (report) report->CurValue = obj->Value();
        RunBeforePrint(obj);
        // The template's child components are copied into the row, offset by the cell's position,
        // and each gets its own before-print.
        for (TqlrComponent* child : templ->Objects()) {
            auto* rc = dynamic_cast<TqlrReportComponent*>(child);
            if (!rc) continue;
            auto* copy = dynamic_cast<TqlrReportComponent*>(rc->ClassType()->Create(band.get()));
            if (!copy) continue;
            copy->Assign(rc);
            if (copy->Parent() != band.get()) copy->SetParent(band.get());
            if (copy->Name() != rc->Name() && !copy->Report()) copy->SetName(rc->Name());
            copy->SetOriginalComponent(rc->OriginalComponent());
            copy->SetAliasName(rc->AliasName());
            copy->SetLeftDirect(rc->Left() + obj->Left());
            copy->SetTopDirect(rc->Top() + obj->Top());
            RunBeforePrint(copy);
        }
    }
    return band;
}

// Prints the corner at (x, y) by moving and re-texting the view's own corner templates and adding
// them to the preview pages, with no copies made.
void TqlrCustomCrossView::OutputCorner(long double x, long double y)
{
    if (!(ShowRowHeader && ShowColumnHeader && ShowCorner) || FNoRows) return;
    TqlrCustomPreviewPages* pages = Report()->PreviewPages();
    for (TqlrCrossHeader* node : FCorner->AllItems()) {
        TqlrCustomMemoView* t = node->FMemo;
        // The template is the view's: put back as it was, however the
        // handlers end (unless one freed the view, and the template with it).
        const auto look = rtl::OnScopeExit([t, alive = FAlive, text = t->Text(), l = t->Left(), tp = t->Top(),
                                            w = t->Width(), h = t->Height()] {
            if (alive && alive->Gone()) return;
            t->SetText(text);
            t->SetLeftDirect(l);
            t->SetTopDirect(tp);
            t->SetWidthDirect(w);
            t->SetHeightDirect(h);
        });
        CallOut([t] { t->BeforePrint(); });
        t->SetText(rtl::VarToStr(node->FValue));
        TqlrCrossRect b = node->FBounds;
        if (IsDMP(t)) {
            b.Left += fr1CharX;
            b.Top += fr1CharY;
            b.Width -= fr1CharX;
            b.Height -= fr1CharY;
        }
        t->SetLeftDirect(b.Left + x);
        t->SetTopDirect(b.Top + y);
        t->SetWidthDirect(b.Width);
        t->SetHeightDirect(b.Height);
        // A corner with no area runs its print events but is not added to the pages.
        if (pages && b.Width > 0 && b.Height > 0) pages->AddObject(t);
        CallOut([t] { t->AfterPrint(); });
    }
}

// Prints one page's share: the column header piece at y, the row header piece beside it with the
// corner above it, then each row leaf of the row piece as a cell row. Unless RepeatHeaders is set,
// headers appear only on the first row piece or the first column piece.
void TqlrCustomCrossView::OutputPiece(int rowPiece, int columnPiece, long double y)
{
    TqlrCustomEngine* engine = Report()->Engine();
    CutBand& colBand = FColumnBands[static_cast<std::size_t>(columnPiece)];
    CutBand& rowBand = FRowBands[static_cast<std::size_t>(rowPiece)];
    const long double chh = ColumnHeaderHeight();
    const bool columnHeader = ShowColumnHeader && (RepeatHeaders || rowPiece == 0);
    if (columnHeader) {
        colBand.Band->SetTopDirect(y);
        CallOut([&] { engine->ShowBand(colBand.Band.get()); });
    }
    if (ShowRowHeader && (RepeatHeaders || columnPiece == 0) && !FNoRows) {
        // The row header sits at the view's Left() on the first column piece and at 0 on the
        // others.
        rowBand.Band->SetLeftDirect(columnPiece == 0 ? Left() : 0);
        const long double top = rowBand.Band->Top();
        // The top is shifted by y only while the band is shown and then restored. The stored top
        // therefore stays right for other column pieces that show the same row piece.
        rowBand.Band->SetTopDirect(top + y);
        CallOut([&] { engine->ShowBand(rowBand.Band.get()); });
        rowBand.Band->SetTopDirect(top);
        // The row band's stored top is the column header height here, so the corner lands at y,
        // right above the row headers.
        if (columnHeader) OutputCorner(rowBand.Band->Left(), top + y - chh);
    }
    engine->CurY = (RepeatHeaders || rowPiece == 0) ? y + chh : y;
    const long double offset =
        (RepeatHeaders || columnPiece == 0) ? RowHeaderWidth() + (columnPiece == 0 ? Left() : 0) : 0;
    for (int q = rowBand.FromIndex; q <= rowBand.ToIndex; ++q) {
        std::unique_ptr<TqlrBand> row = BuildCellRow(q, colBand, offset);
        // Each row is placed at the engine's CurY as it stands after the previous row was shown.
        row->SetTopDirect(engine->CurY);
        CallOut([&] { engine->ShowBand(row.get()); });
    }
}

void TqlrCustomCrossView::RenderMatrix()
{
    RunPhase([this] { PrintMatrix(); });
}

// Lays the cut pieces on pages. Before each piece, pages->CurPage is set to the page that piece
// belongs to. With DownThenAcross, a column piece's row pieces run down successive pages before
// the next column piece starts. Otherwise a row piece's column pieces go on successive pages,
// writing over pages that already exist (apWriteOver), and the next row piece follows on newly
// added pages.
void TqlrCustomCrossView::PrintMatrix()
{
    TqlrReport* report = Report();
    if (!report || !report->Engine() || !FRows) return;
    if (FBuilding) throw rtl::Exception("The cross-tab " + Name() + " cannot print its matrix while it builds it");
    const TFlagWhile printing(FPrinting, FAlive);
    TqlrCustomEngine* engine = report->Engine();
    TqlrCustomPreviewPages* pages = report->PreviewPages();
    if (pages)
        for (auto* list : {&FCellHeaderMemos, &FCellMemos, &FColumnMemos, &FColumnTotalMemos, &FCornerMemos,
                           &FRowMemos, &FRowTotalMemos})
            for (TqlrCustomMemoView* m : *list) pages->AddToSourcePage(m);
    // Starts a new page first when not even the column header fits in the space left.
    if (engine->FreeSpace() <= ColumnHeaderHeight()) CallOut([engine] { engine->NewPage(); });
    FColumnBands.clear();
    FRowBands.clear();
    BuildColumnBands();
    BuildRowBands();

    const int startPage = pages ? pages->CurPage : 0;
    int p = startPage;
    long double y = engine->CurY;
    // savedY is the starting height, reused for each column piece in down-then-across order and
    // for a following cross-tab.
    const long double savedY = y;
    FRightEdge = 0;
    GlobalVariables().SetVariable("RowIndex", rtl::Variant(0));
    GlobalVariables().SetVariable("ColumnIndex", rtl::Variant(0));
    const int nCol = static_cast<int>(FColumnBands.size()), nRow = static_cast<int>(FRowBands.size());
    auto setPage = [&](int index) {
        if (pages) pages->CurPage = index;
    };
    auto setAction = [&](TqlrAddPageAction a) {
        if (pages) pages->AddPageAction = a;
    };
    auto serve = [&] { CallOut([report] { report->ServeMessages(); }); };
    auto newPage = [&] { CallOut([engine] { engine->NewPage(); }); };
    if (DownThenAcross) {
        for (int i = 0; i < nCol; ++i) {
            for (int j = 0; j < nRow; ++j) {
                setPage(p + j);
                OutputPiece(j, i, y);
                if (j != nRow - 1) {
                    newPage();
                    y = engine->CurY;
                }
            }
            if (i != nCol - 1) newPage();
            y = savedY;
            // Example: with 2 column pieces and 3 row pieces starting on page s, column piece 0
            // fills s to s+2 and column piece 1 fills s+3 to s+5.
            p += nRow;
            serve();
            if (report->Terminated()) break;
        }
    } else {
        for (int i = 0; i < nRow; ++i) {
            for (int j = 0; j < nCol; ++j) {
                setPage(p + j);
                // Reset per piece, so after the last column piece FRightEdge holds only that
                // piece's edge, and FNextCross goes NextCrossGap to the right of it.
                FRightEdge = 0;
                OutputPiece(i, j, y);
                if (j == nCol - 1) {
                    if (FNextCross) FNextCross->SetLeft(FRightEdge + NextCrossGap);
                } else {
                    setAction(TqlrAddPageAction::apWriteOver);
                    newPage();
                }
            }
            if (i == nRow - 1) {
                p += nCol;
            } else {
                setAction(TqlrAddPageAction::apAdd);
                newPage();
                // After the new page, p follows the preview's CurPage, or counts on by nCol when
                // there are no preview pages.
                p = pages ? pages->CurPage : p + nCol;
            }
            y = engine->CurY;
            serve();
            if (report->Terminated()) break;
        }
    }
    // Inside a band, the view's own height is taken off the final y.
    if (dynamic_cast<TqlrBand*>(Parent())) y -= Height();
    if (nCol > 1) CallOut([engine] { engine->EndPage(); });
    // A following cross-tab continues on the last column piece's page at the starting height.
    // Otherwise output resumes on page p - nCol at the final y.
    if (FNextCross) {
        setPage(startPage + nCol - 1);
        setAction(TqlrAddPageAction::apAdd);
        engine->CurY = savedY;
    } else {
        setPage(p - nCol);
        setAction(TqlrAddPageAction::apAdd);
        engine->CurY = y;
    }
    FColumnBands.clear();
    FRowBands.clear();
}

} // namespace qlr
