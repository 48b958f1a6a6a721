// The band engine's vertical bands: data bands laid out from left to right
// across the horizontal bands they cross, whose cells are collected into
// each such horizontal band and output page by page when they run wider
// than the page.
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "report/qlrEngineViews.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

namespace {

// True only for a non-null object whose class info accepts it as an instance of T; callers pass
// bands that may be null, such as a missing header or footer.
template <typename T> bool Is(const rtl::TObject* c) { return c && T::StaticClassInfo().IsInstance(c); }

// Tolerance for long double positions: a view whose edge lies within a ten-thousandth of a
// vertical band's edge still counts as inside it.
constexpr long double kEps = 0.0001L;

} // namespace

// Moves each view of a non-overlay horizontal band into the first vertical band whose span holds
// the view's page-relative span. The view keeps its horizontal band as original band, and its left
// becomes relative to the vertical band. Example: band Left 10 plus view Left 30, width 20, gives
// 40..60; a vertical band at 35 with width 30 covers 35..65, so it takes the view with left 5.
void TqlrEngine::MoveIntoVerticalBands(TqlrReportPage* page, const std::vector<TqlrBand*>& horizontal)
{
    std::vector<TqlrBand*> vertical;
    for (TqlrComponent* c : page->Objects())
        if (auto* b = dynamic_cast<TqlrBand*>(c); b && b->Vertical) vertical.push_back(b);
    if (vertical.empty()) return;
    for (TqlrBand* hb : horizontal) {
        if (Is<TqlrOverlay>(hb)) continue;
        // Walked over a copy, so reparenting views below cannot disturb the iteration.
        const std::vector<TqlrComponent*> objects = hb->Objects();
        for (TqlrComponent* obj : objects) {
            const long double left = hb->Left() + obj->Left(), right = left + obj->Width();
            for (TqlrBand* vb : vertical) {
                if (left < vb->Left() - kEps || right > vb->Left() + vb->Width() + kEps) continue;
                obj->SetParent(vb);
                obj->SetOriginalBand(hb);
                obj->SetLeftDirect(left - vb->Left());
                hb->HasVBands = true;
                break;
            }
        }
    }
}

// Runs the page's vertical bands so that cell copies are appended to the holder after its own
// objects. FVPageList holds the object index where each page's stretch starts: it begins with 0
// and ends with the final count. Example: 2 own objects and 5 cells, with an overflow after the
// third cell, gives [0, 5, 7].
void TqlrEngine::CollectVerticalCells(TqlrBand* holder)
{
    FVMasterBand = holder;
    holder->OriginalObjectsCount = static_cast<int>(holder->Objects().size());
    holder->AllowSplit = false;
    FVHeaderList.Clear();
    FVPageList.assign(1, 0);
    CurVColumn = 0;
    // The current page is put back afterwards, so output of the holder goes on from the page the
    // run started on.
    const int savedPage = Pages() ? Pages()->CurPage : 0;
    RunVerticalBands(PageSubBands(FPage, true));
    FVPageList.push_back(static_cast<int>(holder->Objects().size()));
    if (Pages()) Pages()->CurPage = savedPage;
}

// Recursive: shows a record only when HasData allows it. The header is shown once, before the
// first shown record, and kept in FVHeaderList so page breaks repeat it. Sub bands run for each
// record, and the footer and header removal happen only if something printed. A nonzero RowCount
// caps the rows: with 3, the walk stops after the third shown row.
void TqlrEngine::RunVerticalBands(const std::vector<TqlrBand*>& bands)
{
    ServeMessages();
    if (Terminated()) return;
    long double rowTop = CurY;
    for (TqlrBand* b : bands) {
        TqlrDataSet* ds = BandDataSet(b);
        if (!ds) continue;
        auto* d = static_cast<TqlrDataBand*>(b);
        First(ds);
        d->LineN = 1;
        d->LineThrough = 1;
        bool first = true, printed = false;
        while (!AtEnd(ds)) {
            if (HasData(d->SubBands, d->PrintIfDetailEmpty, false)) {
                if (first && d->Header) {
                    ShowVBand(d->Header);
                    FVHeaderList.AddItem(d->Header, FPageCurX, false);
                }
                if (d->Group) {
                    if (first) StartGroups(d, 0, true);
                    else CheckGroups(d, rowTop, 0);
                }
                CurLine = d->LineN;
                CurLineThrough = d->LineThrough;
                ShowVBand(d);
                ++d->LineN;
                ++d->LineThrough;
                RunVerticalBands(d->SubBands);
                first = false;
                printed = true;
            }
            Next(ds);
            if ((d->RowCount() != 0 && d->LineN > d->RowCount()) || Terminated()) break;
        }
        if (printed) {
            if (d->Group) FinishGroups(d, 0);
            ShowVBand(d->Footer);
            RemoveFromVHeaderList(d->Header);
        }
        if (Terminated()) break;
    }
}

// Places one vertical band's cells at CurX in the holder. Data bands advance CurVColumn, the
// column under which aggregate values are added. A band wider than the rest of the page is still
// placed when CurX is 0. Example: PageWidth 200, CurX 180, width 40 gives 220 > 200.0001, so a new
// stretch starts unless the page width is endless.
void TqlrEngine::ShowVBand(TqlrBand* band)
{
    TqlrBand* holder = FVMasterBand;
    if (!band || !holder) return;
    const TqlrPrintRestore restore(band);
    TqlrReport* report = Report();
    const bool isData = Is<TqlrDataBand>(band);
    const bool isFooter = Is<TqlrFooter>(band) || Is<TqlrGroupFooter>(band);
    if (isData) ++CurVColumn;
    FCurBand = isFooter ? band : holder;
    report->CurObject = band;
    band->BeforePrint();
    report->DoBeforePrint(band);
    StopIfDeleted();
    if (band->Visible()) {
        if (CurX > 0 && CurX + band->Width() > PageWidth + kEps) {
            if (FPage->EndlessWidth) {
                PageWidth += band->Width();
            } else {
                // The cells from here on go to the next page of this stretch.
                FVPageList.push_back(static_cast<int>(holder->Objects().size()));
                CurX = 0;
                for (int i = 0; i < FVHeaderList.Count(); ++i)
                    if (FVHeaderList.Items(i).Band != band) ShowVBand(FVHeaderList.Items(i).Band);
                // Set again because the nested header calls leave FCurBand at their own choice.
                FCurBand = isFooter ? band : holder;
            }
        }
        ShowVBandCells(band, holder);
        CurX += band->Width();
    }
    report->CurObject = band;
    report->DoAfterPrint(band);
    StopIfDeleted();
    band->AfterPrint();
    StopIfDeleted();
    // Data values are added under their column; a footer resets its aggregates only after it has
    // printed them.
    if (isData) FAggregates->AddValue(band, CurVColumn);
    if (isFooter) FAggregates->Reset(band);
}

// The cells of the band's views that cross the holder, each a copy of the
// view evaluated now, put into the holder at the band's place.  A view's
// handler may delete a view (skipped from then on), the band, the holder
// or a data set (the run stops, naming it).
void TqlrEngine::ShowVBandCells(TqlrBand* band, TqlrBand* holder)
{
    TqlrReport* report = Report();
    std::vector<TqlrReportComponent*> views;
    for (TqlrComponent* c : band->Objects())
        if (auto* obj = dynamic_cast<TqlrReportComponent*>(c); obj && obj->OriginalBand() == holder)
            views.push_back(obj);
    const TqlrWatchedViews watched(views);
    // Whether view i is gone; the current object is then no longer it.
    auto gone = [&](std::size_t i) {
        if (watched.At(i)) return false;
        if (report->CurObject == views[i]) report->CurObject = nullptr;
        return true;
    };
    for (std::size_t i = 0; i < watched.Count(); ++i) {
        StopIfDeleted();
        TqlrReportComponent* obj = watched.At(i);
        if (!obj) continue;
        report->CurObject = obj;
        obj->BeforePrint();
        if (gone(i)) continue;
        report->DoBeforePrint(obj);
        if (gone(i)) continue;
        StopIfDeleted();
        if (obj->Visible()) obj->GetData();
        if (gone(i)) continue;
        StopIfDeleted();
        if (auto* cell = dynamic_cast<TqlrReportComponent*>(obj->ClassType()->Create(nullptr))) {
            cell->Assign(obj);
            cell->SetOriginalComponent(obj->OriginalComponent());
            cell->SetAliasName(obj->AliasName());
            cell->SetParent(holder);
            // Offset by CurX so successive columns sit side by side. Example: view left 5 at CurX
            // 120 gives 125.
            cell->SetLeftDirect(obj->Left() + CurX);
        }
        obj->AfterPrint();
        if (gone(i)) continue;
    }
    StopIfDeleted();
}

// Adds the holder once per stretch, at the saved Y, with only the objects of that stretch visible.
// Between stretches it makes a new page, writing over pages that already exist. Example: [0, 5, 7]
// shows objects 0–4, then 5–6 on the next page. restore puts visibility, page, Y and the add
// action back on both normal and raised exits.
void TqlrEngine::OutputVerticalCells(TqlrBand* holder)
{
    TqlrCustomPreviewPages* pages = Pages();
    if (!pages) return;
    const std::vector<TqlrComponent*> all = holder->Objects();
    std::vector<bool> visible;
    for (TqlrComponent* c : all) visible.push_back(c->Visible());
    const int savedPage = pages->CurPage;
    const long double savedY = CurY;
    pages->AddPageAction = TqlrAddPageAction::apWriteOver;
    auto restore = [&] {
        for (std::size_t k = 0; k < all.size(); ++k) all[k]->SetVisible(visible[k]);
        pages->CurPage = savedPage;
        CurY = savedY;
        pages->AddPageAction = TqlrAddPageAction::apAdd;
    };
    try {
        // A list of n entries gives n−1 stretches; the i + 1 test also handles an empty list
        // without underflow.
        for (std::size_t i = 0; i + 1 < FVPageList.size(); ++i) {
            const auto from = static_cast<std::size_t>(FVPageList[i]), to = static_cast<std::size_t>(FVPageList[i + 1]);
            // An object hidden beforehand stays hidden in every stretch.
            for (std::size_t k = 0; k < all.size(); ++k) all[k]->SetVisible(visible[k] && k >= from && k < to);
            holder->SetTopDirect(savedY);
            pages->AddObject(holder);
            // No page follows the last stretch.
            if (i + 2 < FVPageList.size()) {
                // The next stretch of cells goes to the next page (written
                // over when it exists), without data and group headers.
                rtl::TRestoreOnExit noHeaders(FDontShowHeaders, true);
                NewPage();
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace qlr
