// The band engine's output of one band: preparing it (data, stretching,
// shifting), deciding whether it fits, splitting it across pages, handing
// it to the prepared pages, finishing it, and its subreports.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrEngine.h"
#include "report/qlrEngineViews.h"

namespace qlr {

namespace {

template <typename T> bool Is(const rtl::TObject* c) { return c && T::StaticClassInfo().IsInstance(c); }

constexpr long double kEps = 0.0001L;

std::vector<TqlrReportComponent*> BandObjects(TqlrBand* band)
{
    std::vector<TqlrReportComponent*> list;
    for (TqlrComponent* c : band->Objects())
        if (auto* r = dynamic_cast<TqlrReportComponent*>(c)) list.push_back(r);
    return list;
}

// The views of a band its template holds (without the cells a vertical
// band's run added).
std::vector<TqlrReportComponent*> TemplateViews(TqlrBand* band)
{
    std::vector<TqlrReportComponent*> list = BandObjects(band);
    if (band->OriginalObjectsCount >= 0 && list.size() > static_cast<std::size_t>(band->OriginalObjectsCount))
        list.resize(static_cast<std::size_t>(band->OriginalObjectsCount));
    return list;
}

// True when every one of some views is among the band's views now.
bool AllStillIn(const std::vector<TqlrReportComponent*>& some, const std::vector<TqlrReportComponent*>& now)
{
    const std::set<TqlrReportComponent*> present(now.begin(), now.end());
    return std::all_of(some.begin(), some.end(), [&](TqlrReportComponent* v) { return present.count(v) > 0; });
}

bool IsStretching(TqlrReportComponent* c)
{
    auto* s = dynamic_cast<TqlrStretcheable*>(c);
    return s && s->StretchMode() != TqlrStretchMode::smDontStretch;
}

TqlrShiftMode ShiftModeOf(TqlrReportComponent* c)
{
    auto* v = dynamic_cast<TqlrView*>(c);
    return v ? v->ShiftMode() : TqlrShiftMode::smAlways;
}

bool OverlapH(long double l1, long double r1, long double l2, long double r2)
{
    return std::min(r1, r2) - std::max(l1, l2) > kEps;
}

} // namespace

// --- showing a band ------------------------------------------------------------------------

void TqlrEngine::ShowBand(TqlrBand* band)
{
    if (!band || !Running) return;  // report code outside a run
    if (band->KeepChild) StartKeep(band);
    OutputBand(band);
    StopIfDeleted();
    if (band->Child() && (band->Visible() || band->PrintChildIfInvisible)) ShowBand(band->Child());
    if (band->KeepChild) EndKeep(band);
    if (Is<TqlrDataBand>(band)) {
        FAggregates->AddValue(band, 0);
        StopIfDeleted();
    }
}

void TqlrEngine::ShowBand(const rtl::TClassInfo& bandClass)
{
    if (FPage) ShowBand(FPage->FindBand(bandClass));
}

void TqlrEngine::OutputBand(TqlrBand* band)
{
    const TqlrPrintRestore restore(band);
    auto* dataBand = dynamic_cast<TqlrDataBand*>(band);
    auto* groupHeader = dynamic_cast<TqlrGroupHeader*>(band);
    const bool withCells = band->HasVBands && !Is<TqlrPageHeader>(band);
    long double cellsX = CurX;
    if (withCells) {
        // The vertical bands crossing this band lay their cells into it first.
        Report()->CurObject = band;
        band->BeforePrint();
        Report()->DoBeforePrint(band);
        StopIfDeleted();
        CollectVerticalCells(band);
        CurX = 0;
        CurLine = band->LineN;
        CurLineThrough = band->LineThrough;
        if (Pages()) Pages()->AddPageAction = TqlrAddPageAction::apAdd;
    }
    if (band->Vertical) {
        ShowVBand(band);
        return;
    }
    // A band that asks for a new page gets one, except for the first row of
    // its data band or the first group.
    if (!FCallFromAddPage && band->Visible() && band->StartNewPage && !FOutputTo &&
        (!(dataBand || groupHeader) || band->LineN != 1)) {
        FStartNewPageBand = band;
        if (groupHeader && groupHeader->ResetPageNumbers && Pages()) Pages()->ResetLogicalPageNumber();
        try {
            NewPage();
        } catch (...) {
            FStartNewPageBand = nullptr;
            throw;
        }
        FStartNewPageBand = nullptr;
    }

    PrepareBand(band);
    band->StretchedHeight = band->Height();
    try {
        bool split = false;
        const bool multiColumn = dataBand && dataBand->Columns() > 1;
        if (band->Visible() && !multiColumn && !Is<TqlrOverlay>(band) && !Is<TqlrNullBand>(band) && !FOutputTo &&
            FreeSpace() < band->Height()) {
            if ((band->AllowSplit && !FKeeping) ||
                (band->Height() > PageHeight() - FooterHeight() && !band->HasVBands)) {
                if (!band->AllowSplit && band->LineThrough > 1 && !band->StartNewPage) {
                    FCurBand = band;
                    NewColumn();
                }
                EndKeep(band);
                SplitBand(band);
                split = true;
            } else {
                if (!FKeeping && ResetSuppressValues(band)) band->StretchedHeight = band->Height();
                if (!FCallFromPHeader) {
                    FCurBand = band;
                    NewColumn();
                }
            }
        }
        if (!split) {
            if (!Is<TqlrNullBand>(band)) {
                band->SetLeftDirect(multiColumn ? band->Left() + CurX : CurX);
                band->SetTopDirect(CurY);
            }
            if (FOutputTo) {
                CollectBand(band);
            } else if (withCells) {
                const long double y = CurY;
                OutputVerticalCells(band);
                CurY = y;
                CurX = cellsX;
            } else if (Pages() && (!FCallFromAddPage || !Pages()->BandExists(band))) {
                Pages()->AddObject(band);
            }
            CurY += band->Height();
        }
    } catch (...) {
        if (!RunObjectDeleted(band)) FinishBand(band);
        throw;
    }
    FinishBand(band);
    // A footer's totals start again after it printed.
    FAggregates->Reset(band);
    if (band->Visible()) RunSubreports(band);
}

// --- preparing and finishing ---------------------------------------------------------------

TqlrPrintRestore::~TqlrPrintRestore()
{
    if (std::uncaught_exceptions() == FUnwinding || FWatch.Gone()) return;
    try {
        Restore();
    } catch (...) {
        // A view's own AfterPrint raised: the first raise goes on to the caller.
    }
}

void TqlrPrintRestore::Restore()
{
    for (TqlrComponent* c : FBand->Objects())
        if (auto* obj = dynamic_cast<TqlrReportComponent*>(c); obj && obj->PrintPending()) obj->AfterPrint();
    if (FBand->PrintPending()) FBand->AfterPrint();
}

void TqlrEngine::PrepareBand(TqlrBand* band)
{
    TqlrReport* report = Report();
    FCurBand = band;
    PrepareShiftTree(band);
    const bool cellHolder = band == FVMasterBand;
    if (!cellHolder) {
        report->CurObject = band;
        band->BeforePrint();
        report->DoBeforePrint(band);
        StopIfDeleted();
    }

    std::vector<TqlrReportComponent*> objects = BandObjects(band);
    if (cellHolder && band->OriginalObjectsCount >= 0 &&
        objects.size() > static_cast<std::size_t>(band->OriginalObjectsCount))
        objects.resize(static_cast<std::size_t>(band->OriginalObjectsCount));
    std::vector<TqlrSubreport*> onParent;
    const TqlrWatchedViews views(objects);
    for (std::size_t i = 0; i < views.Count(); ++i) {
        StopIfDeleted();
        TqlrReportComponent* obj = views.At(i);
        if (!obj) continue;
        report->CurObject = obj;
        obj->BeforePrint();
        if (!views.At(i)) continue;
        obj->ShiftAmount = 0;
        const bool eventDone = obj->BeforePrintEventDone;
        obj->BeforePrintEventDone = false;
        if (band->Visible()) {
            if (!eventDone) report->DoBeforePrint(obj);
            if (!views.At(i)) continue;
            if (obj->Visible()) obj->GetData();
            if (!views.At(i)) continue;
        }
        if (band->Visible() && obj->Visible() && IsStretching(obj)) {
            // Objects grow to their content here, never shrink.
            const long double needed = static_cast<TqlrStretcheable*>(obj)->CalcHeight();
            if (needed > obj->Height()) {
                obj->ShiftAmount = needed - obj->Height();
                obj->SetHeightDirect(needed);
            }
        }
        if (auto* s = dynamic_cast<TqlrSubreport*>(obj); s && s->PrintOnParent && s->Visible() && s->Page())
            onParent.push_back(s);
    }
    // A view a handler deleted is no longer the current object, and a
    // subreport one deleted is not run.
    if (views.Deleted(report->CurObject)) report->CurObject = nullptr;
    StopIfDeleted();
    if (!report->CurObject) report->CurObject = band;
    onParent = views.StillThere(onParent);
    if (!band->Visible()) return;
    // The handlers above may have deleted a view the shift relations hold.
    PrepareShiftTree(band, TShiftHeights::Grown);
    DoShift(band);
    if (!onParent.empty()) RunPrintOnParent(band, onParent);

    // A dot-matrix memo's bottom frame line takes one more text line.
    auto frameLine = [](TqlrReportComponent* obj) -> long double {
        auto* m = dynamic_cast<TqlrDMPMemoView*>(obj);
        return m && m->Frame()->Typ().Contains(TqlrFrameType::ftBottom) ? fr1CharY : 0;
    };
    long double bottom = 0, extra = 0;
    for (TqlrReportComponent* obj : BandObjects(band))
        if (obj->Top() + obj->Height() > bottom) {
            bottom = obj->Top() + obj->Height();
            extra = frameLine(obj);
        }
    bottom += extra;
    if (band->Stretched) band->SetHeightDirect(bottom);
    report->CurObject = band;
    for (TqlrReportComponent* obj : BandObjects(band)) {
        auto* s = dynamic_cast<TqlrStretcheable*>(obj);
        if (s && s->StretchMode() == TqlrStretchMode::smMaxHeight)
            s->SetHeightDirect(bottom - s->Top() - frameLine(obj));
    }
}

void TqlrEngine::FinishBand(TqlrBand* band)
{
    TqlrReport* report = Report();
    std::vector<TqlrReportComponent*> objects = BandObjects(band);
    const bool cellHolder = band == FVMasterBand;
    if (cellHolder && band->OriginalObjectsCount >= 0 &&
        objects.size() > static_cast<std::size_t>(band->OriginalObjectsCount))
        objects.resize(static_cast<std::size_t>(band->OriginalObjectsCount));
    const TqlrWatchedViews views(objects);
    if (band->Visible())
        for (std::size_t i = 0; i < views.Count(); ++i) {
            if (TqlrReportComponent* obj = views.At(i)) report->DoAfterPrint(obj);
            if (RunObjectDeleted(band)) break;
        }
    StopIfDeleted();
    for (std::size_t i = 0; i < views.Count(); ++i)
        if (TqlrReportComponent* obj = views.At(i)) obj->AfterPrint();
    report->CurObject = band;
    report->DoAfterPrint(band);
    StopIfDeleted();
    band->AfterPrint();
    StopIfDeleted();
    if (band->OriginalObjectsCount >= 0) {
        const std::vector<TqlrComponent*> all = band->Objects();
        for (std::size_t i = static_cast<std::size_t>(band->OriginalObjectsCount); i < all.size(); ++i) delete all[i];
        band->OriginalObjectsCount = -1;
    }
    if (cellHolder) FVMasterBand = nullptr;
}

// --- shift relations -----------------------------------------------------------------------

namespace {

// Consecutive boxes of one top in the sorted order, indexed by left edge as
// well, so that a box finds the ones across its width without passing every
// other box of a long row.  Boxes with an edge that is not finite are kept
// apart and always tried.
struct TShiftRow {
    int first = 0, end = 0;
    long double top = 0, widest = 0;
    std::vector<int> byLeft, loose;
};

bool FiniteEdges(const TqlrShiftBox& b) { return std::isfinite(b.L) && std::isfinite(b.R); }

TShiftRow RowFrom(const std::vector<TqlrShiftBox>& boxes, int first)
{
    const int n = static_cast<int>(boxes.size());
    TShiftRow row;
    row.first = first;
    row.top = boxes[static_cast<std::size_t>(first)].T;
    row.end = first + 1;
    while (row.end < n && boxes[static_cast<std::size_t>(row.end)].T == row.top) ++row.end;
    for (int k = first; k < row.end; ++k) {
        const TqlrShiftBox& b = boxes[static_cast<std::size_t>(k)];
        if (!FiniteEdges(b)) {
            row.loose.push_back(k);
            continue;
        }
        row.byLeft.push_back(k);
        row.widest = std::max(row.widest, b.R - b.L);
    }
    std::stable_sort(row.byLeft.begin(), row.byLeft.end(),
                     [&](int x, int y) { return boxes[static_cast<std::size_t>(x)].L < boxes[static_cast<std::size_t>(y)].L; });
    return row;
}

std::vector<TShiftRow> RowsByTop(const std::vector<TqlrShiftBox>& boxes)
{
    std::vector<TShiftRow> rows;
    for (int first = 0; first < static_cast<int>(boxes.size()); first = rows.back().end) rows.push_back(RowFrom(boxes, first));
    return rows;
}

bool Across(const TqlrShiftBox& a, const TqlrShiftBox& b) { return OverlapH(a.L, a.R, b.L, b.R) || OverlapH(b.L, b.R, a.L, a.R); }

// The boxes of the row after index `after` that share some of a's width, in
// the sorted order.  A box reaching past a's left edge starts at most the
// row's widest box to the left of it; the margin keeps rounding out.
void AcrossInRow(const TShiftRow& row, const std::vector<TqlrShiftBox>& boxes, const TqlrShiftBox& a, int after,
                 std::vector<int>& out)
{
    out.clear();
    auto keep = [&](int k) {
        if (k > after && Across(a, boxes[static_cast<std::size_t>(k)])) out.push_back(k);
    };
    if (!FiniteEdges(a)) {
        for (int k = std::max(row.first, after + 1); k < row.end; ++k) keep(k);
        return;
    }
    const long double from = a.L - 2 * row.widest - 1, to = a.R + 1;
    auto it = std::lower_bound(row.byLeft.begin(), row.byLeft.end(), from,
                               [&](int k, long double v) { return boxes[static_cast<std::size_t>(k)].L < v; });
    for (; it != row.byLeft.end() && boxes[static_cast<std::size_t>(*it)].L < to; ++it) keep(*it);
    for (int k : row.loose) keep(k);
    std::sort(out.begin(), out.end());
}

bool OverlapV(const TqlrShiftBox& a, const TqlrShiftBox& b) { return std::min(a.B, b.B) - std::max(a.T, b.T) > kEps; }

// The sweep below one box A over the later boxes across its width.
class TShiftSweep {
public:
    TShiftSweep(const std::vector<TqlrShiftBox>& boxes, int a, std::vector<int>& children)
        : FBoxes(boxes), FA(boxes[static_cast<std::size_t>(a)]), FChildren(children)
    {
    }
    long double StopAt() const { return FStopAt; }
    void Try(int j);

private:
    const TqlrShiftBox& Box(int k) const { return FBoxes[static_cast<std::size_t>(k)]; }
    bool Blocked(const TqlrShiftBox& b);

    const std::vector<TqlrShiftBox>& FBoxes;
    const TqlrShiftBox& FA;
    std::vector<int>& FChildren;
    std::vector<int> FGap;  // boxes passed that may block: below A and across its width
    // The gap boxes clear of the current B vertically: kept while the next
    // B spans the same rows (a row of objects), so each is tried once.
    std::vector<int> FClear;
    std::size_t FTried = 0;
    long double FRowT = 0, FRowB = 0;
    long double FStopAt = std::numeric_limits<long double>::infinity();
};

bool TShiftSweep::Blocked(const TqlrShiftBox& b)
{
    if (FTried == 0 || b.T != FRowT || b.B != FRowB) {
        FClear.clear();
        FTried = 0;
        FRowT = b.T;
        FRowB = b.B;
    }
    for (; FTried < FGap.size(); ++FTried)
        if (!OverlapV(Box(FGap[FTried]), b)) FClear.push_back(FGap[FTried]);
    const long double sl = std::max(FA.L, b.L), sr = std::min(FA.R, b.R);
    return std::any_of(FClear.begin(), FClear.end(), [&](int k) { return OverlapH(Box(k).L, Box(k).R, sl, sr); });
}

void TShiftSweep::Try(int j)
{
    const TqlrShiftBox& b = Box(j);
    if (!OverlapV(FA, b) && FA.T < b.T && OverlapH(FA.L, FA.R, b.L, b.R) && !Blocked(b)) FChildren.push_back(j);
    if (!OverlapV(b, FA) && OverlapH(b.L, b.R, FA.L, FA.R)) {
        FGap.push_back(j);
        if (b.L <= FA.L && b.R >= FA.R && b.B >= b.T) FStopAt = std::min(FStopAt, b.B + 0.02L);
    }
}

} // namespace

namespace {

// The relations of boxes sorted by top: for each, the sweep over the rows
// below it.
std::vector<std::vector<int>> SweepRelations(const std::vector<TqlrShiftBox>& boxes)
{
    const int n = static_cast<int>(boxes.size());
    std::vector<std::vector<int>> children(static_cast<std::size_t>(n));
    // Tops of 0 up to 999,999 format to nine characters, so their text order
    // is their numeric order to 0.005: then a box that spans A's whole width
    // in the gap below A blocks every box from its bottom (+0.02) on, and the
    // sweep for A stops there.  A box's own bottom lies above that mark, so
    // the stop falls between rows.
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i) ordered = boxes[static_cast<std::size_t>(i)].T >= 0 && boxes[static_cast<std::size_t>(i)].T < 999999;
    const std::vector<TShiftRow> rows = RowsByTop(boxes);
    std::vector<int> across;
    std::size_t row = 0;
    for (int i = 0; i < n; ++i) {
        if (i >= rows[row].end) ++row;
        TShiftSweep sweep(boxes, i, children[static_cast<std::size_t>(i)]);
        for (std::size_t r = row; r < rows.size(); ++r) {
            if (ordered && rows[r].top >= sweep.StopAt()) break;
            AcrossInRow(rows[r], boxes, boxes[static_cast<std::size_t>(i)], i, across);
            for (int j : across) sweep.Try(j);
        }
    }
    return children;
}

bool SameRect(const TqlrShiftBox& a, const TqlrShiftBox& b) { return a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B; }

// Where each run of boxes starts: the guard alone, then a box joins the
// one before it on the same rectangle while they overlap each other
// vertically, so that neither lies between the other and a box below.
std::vector<int> RunStarts(const std::vector<TqlrShiftBox>& boxes)
{
    std::vector<int> first;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (i < 2 || !SameRect(boxes[i], boxes[i - 1]) || !OverlapV(boxes[i], boxes[i - 1]))
            first.push_back(static_cast<int>(i));
    return first;
}

} // namespace

TqlrShiftRuns ShiftRunRelations(const std::vector<TqlrShiftBox>& boxes)
{
    TqlrShiftRuns runs;
    runs.First = RunStarts(boxes);
    std::vector<TqlrShiftBox> firsts;
    firsts.reserve(runs.First.size());
    for (int k : runs.First) firsts.push_back(boxes[static_cast<std::size_t>(k)]);
    runs.Below = SweepRelations(firsts);
    return runs;
}

std::vector<std::vector<int>> ShiftRelations(const std::vector<TqlrShiftBox>& boxes)
{
    const TqlrShiftRuns runs = ShiftRunRelations(boxes);
    const std::size_t count = runs.First.size();
    auto end = [&](std::size_t r) { return r + 1 < count ? runs.First[r + 1] : static_cast<int>(boxes.size()); };
    std::vector<std::vector<int>> children(boxes.size());
    for (std::size_t r = 0; r < count; ++r)
        for (int i = runs.First[r]; i < end(r); ++i)
            for (int below : runs.Below[static_cast<std::size_t>(r)])
                for (int j = runs.First[static_cast<std::size_t>(below)]; j < end(static_cast<std::size_t>(below)); ++j)
                    children[static_cast<std::size_t>(i)].push_back(j);
    return children;
}

// The relations are built once per run and kept; built again when a view
// they hold has been deleted since (by a caller's handler), so that they
// never lead to a freed view.
void TqlrEngine::PrepareShiftTree(TqlrBand* band, TShiftHeights heights)
{
    if (band->Vertical) return;
    std::vector<TqlrReportComponent*> views = TemplateViews(band);
    const auto built = FShiftTrees.find(band);
    if (built != FShiftTrees.end() && AllStillIn(built->second.Views, views)) return;
    struct Node {
        TqlrReportComponent* obj;
        std::string key;
        TqlrShiftBox box;
    };
    std::vector<Node> nodes;
    for (TqlrReportComponent* obj : views) {
        const long double l = obj->AbsLeft(), t = obj->AbsTop();
        const long double h = obj->Height() - (heights == TShiftHeights::Grown ? obj->ShiftAmount : 0);
        nodes.push_back({obj, rtl::Format("%9.2f", {static_cast<double>(t)}), {l, t, l + obj->Width(), t + h}});
    }
    TShiftTree& tree = FShiftTrees[band];
    tree.Views = std::move(views);
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.key < b.key; });
    // A one-pixel guard above the band collects the band's own children.
    const long double bl = band->AbsLeft(), bt = band->AbsTop();
    std::vector<TqlrShiftBox> boxes{{bl, bt - 2, bl + band->Width(), bt - 1}};
    for (const Node& node : nodes) boxes.push_back(node.box);
    TqlrShiftRuns runs = ShiftRunRelations(boxes);
    tree.Runs.assign(runs.First.size(), {});
    for (std::size_t r = 1; r < runs.First.size(); ++r) {
        const int end = r + 1 < runs.First.size() ? runs.First[r + 1] : static_cast<int>(boxes.size());
        for (int k = runs.First[r]; k < end; ++k) tree.Runs[r].push_back(nodes[static_cast<std::size_t>(k) - 1].obj);
    }
    tree.Below = std::move(runs.Below);
}

namespace {

// The largest push the objects above a run give it: the shift they pass
// on, and their lowest bottom (for objects that move only when overlapped).
struct TShiftPush {
    bool reached = false;
    long double passed = -std::numeric_limits<long double>::infinity();
    long double bottom = -std::numeric_limits<long double>::infinity();
    void Take(const TShiftPush& from)
    {
        reached = true;
        passed = std::max(passed, from.passed);
        bottom = std::max(bottom, from.bottom);
    }
};

// Moves one object by the push from above and adds what it passes on.
void ShiftOne(TqlrReportComponent* c, const TShiftPush& in, TShiftPush& out)
{
    const long double top = c->Top();
    long double moved = 0, passed = 0;
    switch (ShiftModeOf(c)) {
    case TqlrShiftMode::smAlways:
        moved = std::max<long double>(0, in.passed);
        passed = in.passed + c->ShiftAmount;
        break;
    case TqlrShiftMode::smWhenOverlapped:
        moved = std::max<long double>(0, in.bottom - top);
        passed = moved + c->ShiftAmount;
        break;
    case TqlrShiftMode::smDontShift: passed = in.passed + c->ShiftAmount; break;
    }
    c->SetTopDirect(top + moved);
    c->ShiftAmount = 0;
    out.Take({true, passed, c->Top() + c->Height()});
}

} // namespace

// An object below two objects that grew moves by the larger push, not by
// their sum.  Runs come in top order and the runs below one come after it,
// so each run has taken the push of every run above it before it moves:
// each object moves once, and each relation between runs is passed once.
void TqlrEngine::DoShift(TqlrBand* band)
{
    const auto built = FShiftTrees.find(band);
    if (built == FShiftTrees.end()) return;
    const TShiftTree& tree = built->second;
    std::vector<TShiftPush> push(tree.Runs.size());
    for (std::size_t r = 0; r < tree.Runs.size(); ++r) {
        // The band's own run passes on no shift and overlaps nothing.
        TShiftPush out;
        if (r == 0) out.Take({true, 0, out.bottom});
        else if (!push[r].reached) continue;
        for (TqlrReportComponent* c : tree.Runs[r]) ShiftOne(c, push[r], out);
        for (int below : tree.Below[r]) push[static_cast<std::size_t>(below)].Take(out);
    }
}

// --- repeated values -----------------------------------------------------------------------

bool TqlrEngine::ResetSuppressValues(TqlrBand* band)
{
    bool any = false;
    for (TqlrComponent* c : band->Objects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c); m && m->SuppressRepeated()) {
            m->ResetSuppress();
            any = true;
        }
    if (!any || band->HasVBands) return false;
    // Prepared again so the suppressed value shows at the top of the new page.
    FinishBand(band);
    CurLine = band->LineN;
    CurLineThrough = band->LineThrough;
    SecondScriptCall = true;
    try {
        PrepareBand(band);
    } catch (...) {
        SecondScriptCall = false;
        throw;
    }
    SecondScriptCall = false;
    return true;
}

// --- splitting -----------------------------------------------------------------------------

void TqlrEngine::RefuseUnplaceablePart(TqlrReportComponent* obj)
{
    auto* s = dynamic_cast<TqlrStretcheable*>(obj);
    if (s && s->PartLeft())
        throw rtl::Exception("The object " + ObjectLabel(obj) + " cannot be printed: no page has room for a line of it");
}

void TqlrEngine::SplitBand(TqlrBand* band)
{
    const std::vector<TqlrReportComponent*> all = BandObjects(band);
    std::vector<bool> visible;
    for (TqlrReportComponent* o : all) visible.push_back(o->Visible());
    std::vector<TqlrReportComponent*> remaining;
    for (TqlrReportComponent* o : all) {
        if (Is<TqlrSubreport>(o)) continue;
        remaining.push_back(o);
        if (auto* s = dynamic_cast<TqlrStretcheable*>(o)) {
            s->InitPart();
            s->FSaveHeight = s->Height();
        }
    }
    std::set<TqlrReportComponent*> partlyDrawn;
    auto restoreVisibility = [&] {
        for (std::size_t i = 0; i < all.size(); ++i) all[i]->SetVisible(visible[i]);
    };
    long double freeSpace = FreeSpace();
    int idlePasses = 0;
    try {
        while (!remaining.empty()) {
            ServeMessages();
            if (Terminated()) break;
            std::vector<TqlrReportComponent*> placed;
            std::set<TqlrReportComponent*> moved;
            auto pushBelow = [&](TqlrReportComponent* from, long double delta, bool onlyUnmoved) {
                for (TqlrReportComponent* o : remaining)
                    if (o != from && o->Top() > from->Top() &&
                        OverlapH(o->Left(), o->Left() + o->Width(), from->Left(), from->Left() + from->Width()) &&
                        !(onlyUnmoved && moved.count(o))) {
                        o->SetTopDirect(o->Top() + delta);
                        moved.insert(o);
                    }
            };
            for (std::size_t i = 0; i < remaining.size();) {
                TqlrReportComponent* obj = remaining[i];
                auto* s = dynamic_cast<TqlrStretcheable*>(obj);
                if (obj->Top() + obj->Height() <= freeSpace + kEps) {
                    placed.push_back(obj);
                    remaining.erase(remaining.begin() + static_cast<long>(i));
                    if (s) s->DrawPart();
                } else if (s && obj->Top() < freeSpace) {
                    s->FSavedTop = obj->Top();
                    const long double part = freeSpace - obj->Top();
                    obj->SetHeightDirect(part);
                    const long double unused = s->DrawPart();
                    pushBelow(obj, unused, true);
                    if (std::fabs(static_cast<double>(unused - part)) < 0.5) {
                        // Nothing fitted: the object starts on the next page.
                        obj->SetTopDirect(freeSpace);
                        obj->SetHeightDirect(s->FSaveHeight);
                    } else {
                        placed.push_back(obj);
                        partlyDrawn.insert(obj);
                        // What is left, with the room every part takes
                        // besides its text once more.
                        s->FSaveHeight = s->FSaveHeight - part + unused + s->PartExtraHeight();
                    }
                    ++i;
                } else if (!s && obj->Height() > PageHeight() - FooterHeight()) {
                    // Cut by the page edge: it can never fit.
                    placed.push_back(obj);
                    remaining.erase(remaining.begin() + static_cast<long>(i));
                } else if (obj->Top() < freeSpace) {
                    const long double delta = freeSpace - obj->Top();
                    obj->SetTopDirect(freeSpace);
                    pushBelow(obj, delta, false);
                    ++i;
                } else {
                    ++i;
                }
            }
            // Nothing placed on a fresh page twice: place the first object
            // as it is so the run cannot loop for ever.  An object with
            // content left that no page has room for fails the run rather
            // than lose that content.
            idlePasses = placed.empty() ? idlePasses + 1 : 0;
            if (idlePasses >= 2 && !remaining.empty()) {
                RefuseUnplaceablePart(remaining.front());
                placed.push_back(remaining.front());
                remaining.erase(remaining.begin());
                idlePasses = 0;
            }

            long double height = 0;
            for (TqlrReportComponent* o : placed) height = std::max(height, o->Top() + o->Height());
            if (remaining.empty()) {
                for (TqlrReportComponent* o : placed) {
                    auto* v = dynamic_cast<TqlrView*>(o);
                    if (v && v->Align() == TqlrAlign::baBottom) o->SetTopDirect(height - o->Height());
                    auto* s = dynamic_cast<TqlrStretcheable*>(o);
                    if (s && s->StretchMode() == TqlrStretchMode::smMaxHeight) o->SetHeightDirect(height - o->Top());
                }
            }
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i]->SetVisible(visible[i] && std::find(placed.begin(), placed.end(), all[i]) != placed.end());
            band->SetHeightDirect(height);
            band->SetLeftDirect(CurX);
            band->SetTopDirect(CurY);
            if (Pages()) Pages()->AddObject(band);
            CurY += height;
            FCurBand = band;
            if (!remaining.empty()) NewColumn();
            for (TqlrReportComponent* o : remaining) {
                o->SetTopDirect(std::max<long double>(0, o->Top() - freeSpace));
                if (auto* s = dynamic_cast<TqlrStretcheable*>(o); s && partlyDrawn.count(o))
                    o->SetHeightDirect(s->FSaveHeight);
            }
            freeSpace = FreeSpace();
        }
    } catch (...) {
        if (!RunObjectDeleted(band)) restoreVisibility();
        throw;
    }
    restoreVisibility();
}

// --- subreports printed on their parent ------------------------------------------------------

void TqlrEngine::CollectBand(TqlrBand* band)
{
    // Copies of the views at their place; the band itself is not kept.
    for (TqlrReportComponent* obj : BandObjects(band)) {
        if (!obj->Visible() || !Is<TqlrView>(obj) || Is<TqlrSubreport>(obj)) continue;
        auto* copy = dynamic_cast<TqlrReportComponent*>(obj->ClassType()->Create(nullptr));
        if (!copy) continue;
        copy->Assign(obj);
        copy->SetOriginalComponent(obj->OriginalComponent());
        copy->SetAliasName(obj->AliasName());
        copy->SetParent(FOutputTo);
        copy->SetLeftDirect(band->Left() + obj->Left());
        copy->SetTopDirect(band->Top() + obj->Top());
    }
}

void TqlrEngine::RunPrintOnParent(TqlrBand* band, const std::vector<TqlrSubreport*>& subreports)
{
    if (band->OriginalObjectsCount < 0) band->OriginalObjectsCount = static_cast<int>(band->Objects().size());
    TqlrNullBand collector(nullptr);
    TqlrNullBand* savedOutput = FOutputTo;
    const long double savedX = CurX, savedY = CurY, savedPageCurX = FPageCurX;
    const int savedColumn = CurColumn;
    TqlrBand* savedBand = FCurBand;
    FOutputTo = &collector;
    try {
        for (TqlrSubreport* s : subreports) {
            CurX = FPageCurX = s->Left();
            CurY = s->Top();
            RunDataBands(PageSubBands(s->Page()));
        }
    } catch (...) {
        FOutputTo = savedOutput;
        throw;
    }
    FOutputTo = savedOutput;
    CurX = savedX;
    CurY = savedY;
    FPageCurX = savedPageCurX;
    CurColumn = savedColumn;
    FCurBand = savedBand;
    const std::vector<TqlrComponent*> collected = collector.Objects();
    for (TqlrComponent* c : collected) {
        c->SetParent(band);
        c->SetParentFont(false);
        if (auto* s = dynamic_cast<TqlrStretcheable*>(c)) s->SetStretchMode(TqlrStretchMode::smDontStretch);
    }
}

// --- subreports ----------------------------------------------------------------------------

void TqlrEngine::RunSubreports(TqlrBand* band)
{
    std::vector<TqlrSubreport*> subs;
    for (TqlrComponent* c : band->Objects())
        if (auto* s = dynamic_cast<TqlrSubreport*>(c); s && s->Visible() && !s->PrintOnParent && s->Page())
            subs.push_back(s);
    if (subs.empty()) return;
    // Rows of a sub-report in a title or header are new bands, not a
    // header printed again on this page: while they run, the page's
    // header printing state is off (a page header's sub-report still
    // never starts a page of its own).
    struct HeaderState {
        bool& Flag;
        bool Saved;
        ~HeaderState() { Flag = Saved; }
    } headerState{FCallFromAddPage, FCallFromAddPage};
    FCallFromAddPage = false;
    TqlrCustomPreviewPages* pages = Pages();
    const long double savedX = CurX, savedPageCurX = FPageCurX, bandBottom = CurY;
    const int page0 = pages ? pages->CurPage : 0, column0 = CurColumn;
    int bestPage = page0, bestColumn = column0;
    long double bestY = CurY;
    for (TqlrSubreport* s : subs) {
        if (pages) pages->CurPage = page0;
        CurColumn = column0;
        FPageCurX = savedPageCurX + s->Left();
        CurX = savedX + s->Left();
        CurY = bandBottom - band->Height() + s->Top();
        if (std::find_if(FSubBands.begin(), FSubBands.end(), [&](auto& e) { return e.first == s->Page(); }) ==
            FSubBands.end())
            PrepareBandStructure(s->Page(), false);
        RunDataBands(PageSubBands(s->Page()));
        const int endPage = pages ? pages->CurPage : 0;
        if (endPage > bestPage || (endPage == bestPage && CurColumn > bestColumn) ||
            (endPage == bestPage && CurColumn == bestColumn && CurY > bestY)) {
            bestPage = endPage;
            bestColumn = CurColumn;
            bestY = CurY;
        }
    }
    if (pages) pages->CurPage = bestPage;
    CurColumn = bestColumn;
    CurY = bestY;
    FPageCurX = savedPageCurX;
    CurX = bestColumn > 1 ? FPageCurX + ColumnX(bestColumn) : savedX;
}

} // namespace qlr
