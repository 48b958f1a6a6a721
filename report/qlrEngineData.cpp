// The band engine's data side: the band tree of a page with its structure
// errors, the data test, the data-band loop, multi-column rows, groups and
// drill-down.
#include <algorithm>
#include <functional>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

namespace {

// True only for a non-null object that T's class info accepts as an instance, so list entries can
// be tested without a separate null check.
template <typename T> bool Is(const rtl::TObject* c) { return c && T::StaticClassInfo().IsInstance(c); }

// Numbers 6 to 11 are the data levels; the master/detail pass below treats number n+1 as the
// detail level of n.
bool IsDataBandNumber(int n) { return n >= 6 && n <= 11; }

// Variant comparison that never raises: values that cannot be compared
// differ when their kinds or texts do.
bool ValuesDiffer(const rtl::Variant& a, const rtl::Variant& b)
{
    try {
        return a != b;
    } catch (const rtl::Exception&) {
        // If the comparison raises, values of different kinds count as different, and values of
        // one kind are compared by their text.
        return a.VarType() != b.VarType() || rtl::VarToStr(a) != rtl::VarToStr(b);
    }
}

void ResetMemos(TqlrBand* band)
{
    // Only custom memo views are reset, so suppression of repeated values starts again with a new
    // data run or group.
    for (TqlrComponent* c : band->Objects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) m->ResetSuppress();
}

} // namespace

// Non-data bands, and data bands with neither their own data set nor a positive RowCount, give
// null; the loops below skip such bands.
TqlrDataSet* TqlrEngine::BandDataSet(TqlrBand* band)
{
    auto* d = dynamic_cast<TqlrDataBand*>(band);
    if (!d) return nullptr;
    if (d->DataSet()) return d->DataSet();
    return d->RowCount() > 0 ? d->VirtualDataSet() : nullptr;
}

// --- band structure ------------------------------------------------------------------------

void TqlrEngine::PrepareBandStructure(TqlrReportPage* page, bool vertical)
{
    TqlrReport* report = Report();
    page->AlignChildren();
    auto& lists = vertical ? FVSubBands : FSubBands;
    // Any earlier entry for this page is dropped first, so preparing the page again replaces its
    // top-level list rather than adding a second one.
    lists.erase(std::remove_if(lists.begin(), lists.end(), [&](auto& e) { return e.first == page; }), lists.end());
    lists.emplace_back(page, std::vector<TqlrBand*>());
    // Index of the new entry; the masters found at the end of this method are appended to it.
    const std::size_t slot = lists.size() - 1;

    std::vector<TqlrBand*> bands;
    for (TqlrComponent* c : page->Objects())
        if (auto* b = dynamic_cast<TqlrBand*>(c); b && b->Vertical == vertical) bands.push_back(b);
    // Links from an earlier preparation are cleared before they are rebuilt, so none survive into
    // this pass.
    for (TqlrBand* b : bands) {
        PrepareShiftTree(b);
        b->SubBands.clear();
        b->Header = b->Footer = b->Group = nullptr;
        b->HasVBands = false;
        if (auto* d = dynamic_cast<TqlrDataBand*>(b); d && !d->DataSet() && d->RowCount() > 0)
            d->VirtualDataSet()->Initialize();
    }

    if (!vertical) MoveIntoVerticalBands(page, bands);

    // Bands 4 to 13 in their order on the page; of two at the same place
    // only the first takes part.
    std::vector<std::pair<std::string, TqlrBand*>> keyed;
    for (TqlrBand* b : bands) {
        const int n = b->BandNumber();
        if (n < 4 || n > 13) continue;
        // With width 9 and two decimals, non-negative positions below a million sort as text in
        // numeric order, e.g. "    12.50" before "   100.00"; positions that round to the same
        // hundredth share a key and the later band is dropped without an error.
        std::string key = rtl::Format("%9.2f", {static_cast<double>(vertical ? b->Left() : b->Top())});
        if (std::any_of(keyed.begin(), keyed.end(), [&](auto& k) { return k.first == key; })) continue;
        keyed.emplace_back(key, b);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<TqlrBand*> list;
    for (auto& k : keyed) list.push_back(k.second);
    // Errors are collected on the report, labelled with the band, and preparation goes on.
    auto errorFor = [&](const std::string& text, TqlrBand* b) { report->Errors()->Add(text + " " + ObjectLabel(b)); };

    // Groups: each header's chain of nested headers, the data band they
    // group, and the footer pairs.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The header that opens a run of adjacent headers gets the whole run as its chain. With
        // [GH1, GH2, MD], GH1 gets [GH1, GH2], GH2 gets [GH2], and MD's Group is GH1 because the
        // outer header claims the data band first.
        if (!Is<TqlrGroupHeader>(list[i])) continue;
        std::size_t j = i;
        while (j < list.size() && Is<TqlrGroupHeader>(list[j])) ++j;
        for (std::size_t k = i; k < j; ++k) list[i]->SubBands.push_back(list[k]);
        TqlrBand* data = nullptr;
        for (std::size_t k = j; k < list.size() && !data; ++k)
            if (IsDataBandNumber(list[k]->BandNumber())) data = list[k];
        if (!data) errorFor("No data band for the group", list[i]);
        else if (!data->Group) data->Group = list[i];
    }
    std::vector<TqlrBand*> rest;
    std::vector<TqlrBand*> openHeaders;
    // Footers pair with headers like brackets: [GH1, GH2, MD, GFa, GFb] gives GH2 the footer GFa
    // and GH1 the footer GFb. All group headers and footers leave the list here.
    for (TqlrBand* b : list) {
        if (Is<TqlrGroupHeader>(b)) {
            openHeaders.push_back(b);
        } else if (Is<TqlrGroupFooter>(b)) {
            if (openHeaders.empty()) {
                errorFor("No group header for", b);
            } else {
                openHeaders.back()->Footer = b;
                openHeaders.pop_back();
            }
        } else {
            rest.push_back(b);
        }
    }
    list.swap(rest);

    // Data headers and footers next to their data band.
    std::vector<bool> used(list.size(), false);
    // A header must sit directly before its data band and a footer directly after it; used marks
    // each one so it is not claimed twice.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!IsDataBandNumber(list[i]->BandNumber())) continue;
        if (i > 0 && !used[i - 1] && Is<TqlrHeader>(list[i - 1])) {
            list[i]->Header = list[i - 1];
            used[i - 1] = true;
        }
        if (i + 1 < list.size() && Is<TqlrFooter>(list[i + 1])) {
            list[i]->Footer = list[i + 1];
            used[i + 1] = true;
        }
    }
    rest.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (used[i]) continue;
        // Any header or footer not next to a data band is reported and left out of the tree.
        if (Is<TqlrHeader>(list[i]) || Is<TqlrFooter>(list[i])) errorFor("Unconnected header/footer", list[i]);
        else rest.push_back(list[i]);
    }
    list.swap(rest);

    // Masters and their details, down to the sixth level.
    std::vector<bool> removed(list.size(), false);
    // Walks forward from a band and claims each band one level deeper, recursing so each claimed
    // band takes its own details. A band of the same or a shallower level ends the walk. For [M6,
    // D7, S8, D7], M gets both D7s and the first D7 gets S8.
    std::function<void(std::size_t)> attach = [&](std::size_t idx) {
        TqlrBand* b = list[idx];
        const int n = b->BandNumber();
        for (std::size_t j = idx + 1; j < list.size(); ++j) {
            if (removed[j]) continue;
            const int m = list[j]->BandNumber();
            if (m <= n) break;
            if (m != n + 1) continue;
            removed[j] = true;
            // A detail without a data set is still claimed and gets its own details attached, but
            // it is not linked into its parent.
            if (BandDataSet(list[j])) b->SubBands.push_back(list[j]);
            attach(j);
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (removed[i] || !Is<TqlrMasterData>(list[i])) continue;
        removed[i] = true;
        if (BandDataSet(list[i])) lists[slot].second.push_back(list[i]);
        attach(i);
    }
    // Bands that no master reached, such as a detail with no master above it, are reported.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!removed[i]) errorFor("Incorrect band position:", list[i]);
}

// --- data test -----------------------------------------------------------------------------

bool TqlrEngine::HasData(const std::vector<TqlrBand*>& details, bool printIfEmpty, bool isPage)
{
    // With no details, a band has data of its own, but a page with no top-level bands has none.
    if (printIfEmpty) return true;
    if (details.empty()) return !isPage;
    for (TqlrBand* b : details) {
        TqlrDataSet* ds = BandDataSet(b);
        if (!ds) continue;
        auto* d = static_cast<TqlrDataBand*>(b);
        First(ds);
        // This moves each detail's data set cursor; RunDataBands calls First again before
        // printing, so the position left here does not matter.
        while (!AtEnd(ds)) {
            if (HasData(d->SubBands, d->PrintIfDetailEmpty, false)) return true;
            Next(ds);
        }
    }
    return false;
}

// --- the data-band loop --------------------------------------------------------------------

void TqlrEngine::RunDataBands(const std::vector<TqlrBand*>& bands)
{
    // Messages and termination are checked once per call, which means once per nesting level and
    // row.
    ServeMessages();
    if (Terminated()) return;
    // Top of the current multi-column row set; ApplyColumns and CheckGroups update it through a
    // reference.
    long double rowTop = CurY;
    for (TqlrBand* b : bands) {
        TqlrDataSet* ds = BandDataSet(b);
        if (!ds) continue;
        auto* d = static_cast<TqlrDataBand*>(b);
        First(ds);
        d->LineN = 1;
        d->LineThrough = 1;
        d->SetCurColumn(1);
        ResetMemos(d);
        bool first = true, printed = false;
        int keepFooterPosition = -1, rowStartPosition = 0;
        while (!AtEnd(ds)) {
            // A row whose details have no data is skipped entirely and does not advance LineN.
            if (HasData(d->SubBands, d->PrintIfDetailEmpty, false)) {
                bool keptHeader = false;
                if (first) {
                    // The header is kept with the first row unless this is the first band of the
                    // run; that keep ends right after the row is shown.
                    if (d->KeepHeader && d->Header && !FIsFirstBand) {
                        StartKeep(d);
                        FKeepHeader = FKeeping;
                        keptHeader = FKeeping;
                    }
                    AddToHeaderList(d->Header);
                    ShowBand(d->Header);
                    if (d->KeepTogether) StartKeep(d);
                } else if (!d->Group && d->KeepTogether) {
                    StartKeep(d);
                }
                if (d->Group) {
                    if (first) StartGroups(d, 0, true);
                    else CheckGroups(d, rowTop, rowStartPosition);
                }
                // The position before the row is remembered so that the footer's keep can take the
                // last row along with it.
                if (d->KeepFooter && Pages()) keepFooterPosition = Pages()->GetCurPosition();
                // Start of the row set in column 1; ApplyColumns cuts from here when the set has
                // to move.
                if (d->Columns() > 1 && d->CurColumn() == 1 && Pages()) rowStartPosition = Pages()->GetCurPosition();
                const long double y = CurY;
                CurLine = d->LineN;
                CurLineThrough = d->LineThrough;
                ShowBand(d);
                for (rtl::TObject* o : NotifyList)
                    if (auto* c = dynamic_cast<TqlrComponent*>(o)) c->OnNotify(d);
                StopIfDeleted();
                if (keptHeader) EndKeep(d);

                // While the details run, this entry holds the band's name and running number;
                // ApplyDrillDown builds drill names from these entries.
                FHBandNamesTree.emplace_back(d->Name(), d->LineThrough);
                ++d->LineN;
                ++d->LineThrough;
                rowTop = y;
                ApplyColumns(d, rowTop, rowStartPosition);
                AddBandOutline(d);
                RunDataBands(d->SubBands);
                FHBandNamesTree.pop_back();
                OutlineUp(d);
                FIsFirstBand = false;
                if (d->FooterAfterEach) ShowBand(d->Footer);
                first = false;
                printed = true;
            }
            if (!d->Group && d->KeepTogether) EndKeep(d);
            Next(ds);
            // A non-zero RowCount caps the printed rows. With RowCount 3, LineN reaches 4 after
            // the third printed row and the loop stops.
            if ((d->RowCount() != 0 && d->LineN > d->RowCount()) || Terminated()) break;
        }
        if (d->Columns() > 1) {
            // Forcing the last column makes ApplyColumns settle CurY below the tallest column of
            // the final row set.
            d->SetCurColumn(d->Columns());
            ApplyColumns(d, rowTop, rowStartPosition);
        }
        // Group footers, the data footer and the header-list entry are handled only when at least
        // one row was printed.
        if (printed) {
            if (d->Group) FinishGroups(d, 0);
            if (!d->FooterAfterEach && d->Footer) {
                // The last row moves with the footer.
                if (d->KeepFooter) StartKeep(d, keepFooterPosition);
                {
                    // The flag is set only while the footer shows and is restored even if ShowBand
                    // raises.
                    rtl::TRestoreOnExit keeping(FKeepFooter, true);
                    ShowBand(d->Footer);
                }
                if (d->KeepFooter) EndKeep(d);
            }
            RemoveFromHeaderList(d->Header);
            if (d->Group && d->KeepTogether) EndKeep(d);
        }
        FIsFirstBand = false;
        if (Terminated()) break;
    }
}

void TqlrEngine::ApplyColumns(TqlrDataBand* band, long double& rowTop, int rowStartPosition)
{
    if (band->Columns() < 2) return;
    // MaxY holds the lowest bottom reached by the columns of the current row set.
    if (CurY > band->MaxY) band->MaxY = CurY;
    if (band->CurColumn() < band->Columns()) {
        // Before the last column, the next column starts at the same top.
        CurY = rowTop;
    } else if (band->MaxY <= PageHeight() - FooterHeight() || FPage->EndlessHeight) {
        CurY = band->MaxY;
    } else if (FKeeping) {
        NewColumn();
    } else {
        // The row set does not fit: it moves whole to the next column.
        if (Pages()) Pages()->CutObjects(rowStartPosition);
        NewColumn();
        if (Pages()) Pages()->PasteObjects(CurX, CurY);
        CurY += band->MaxY - rowTop;
    }
    // The next column; past the last (a stored count may be the largest
    // integer) it is the first again.
    if (band->Visible())
        band->SetCurColumn(band->CurColumn() < band->Columns() ? band->CurColumn() + 1 : 1);
}

// --- groups --------------------------------------------------------------------------------

void TqlrEngine::StartGroups(TqlrDataBand* band, std::size_t level, bool firstRow)
{
    std::vector<TqlrBand*>& chain = band->Group->SubBands;
    // Only the changed level and the levels inside it restart.
    for (std::size_t i = level; i < chain.size(); ++i) {
        TqlrBand* h = chain[i];
        if (firstRow) {
            h->LineN = 1;
            h->LineThrough = 1;
            ResetMemos(h);
        } else {
            // The header at the changed level counts on. Each deeper header is set to 0 and then
            // raised to 1 on the next iteration; for [A, B] changing at A, A goes from 2 to 3 and
            // B restarts at 1.
            ++h->LineN;
            if (i + 1 < chain.size()) chain[i + 1]->LineN = 0;
            ++h->LineThrough;
        }
    }
    // Drill-down visibility is settled before any header of this pass is shown.
    ApplyDrillDown(band);
    for (std::size_t i = level; i < chain.size(); ++i) {
        auto* h = static_cast<TqlrGroupHeader*>(chain[i]);
        CurLine = h->LineN;
        CurLineThrough = h->LineThrough;
        // The condition value of the current record becomes the value later rows are compared
        // against.
        h->LastValue = Report()->Calc(h->Condition);
        StopIfDeleted();
        if (h->KeepTogether) StartKeep(h);
        ShowBand(h);
        AddBandOutline(h);
        AddToHeaderList(h);
    }
}

void TqlrEngine::CheckGroups(TqlrDataBand* band, long double& rowTop, int rowStartPosition)
{
    ApplyDrillDown(band);
    std::vector<TqlrBand*>& chain = band->Group->SubBands;
    std::size_t changed = chain.size();
    // The outermost changed level is found; every level inside it restarts too, because
    // StartGroups starts from that index.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        auto* h = static_cast<TqlrGroupHeader*>(chain[i]);
        const rtl::Variant value = Report()->Calc(h->Condition);
        StopIfDeleted();
        if (ValuesDiffer(value, h->LastValue)) {
            changed = i;
            break;
        }
    }
    if (changed == chain.size()) return;
    if (band->Columns() > 1) {
        band->SetCurColumn(band->Columns());
        ApplyColumns(band, rowTop, rowStartPosition);
    }
    // The footers see the last record of the finished group.
    TqlrDataSet* ds = BandDataSet(band);
    // Stepping back lets the footers and their totals see the finished group's last record; Next
    // returns to the record that started the new group.
    ds->Prior();
    StopIfDeleted();
    FinishGroups(band, changed);
    Next(ds);
    StartGroups(band, changed, false);
    // Line numbers of the data band restart in each group.
    band->LineN = 1;
    ResetMemos(band);
}

void TqlrEngine::FinishGroups(TqlrDataBand* band, std::size_t level)
{
    std::vector<TqlrBand*>& chain = band->Group->SubBands;
    // Runs from the innermost header out to level, so inner footers print before outer ones; with
    // three headers and level 1, i takes 2 and then 1.
    for (std::size_t i = chain.size(); i-- > level;) {
        auto* h = static_cast<TqlrGroupHeader*>(chain[i]);
        if (h->Footer) {
            auto* footer = dynamic_cast<TqlrGroupFooter*>(h->Footer);
            // LineN is one past the rows printed, so a value below 3 means at most one row; the
            // footer's totals are then reset instead of printed.
            if (footer && footer->HideIfSingleDataRecord && band->LineN < 3) FAggregates->Reset(footer);
            else ShowBand(h->Footer);
        }
        OutlineUp(h);
        RemoveFromHeaderList(h);
        if (h->KeepTogether) EndKeep(h);
    }
}

void TqlrEngine::ApplyDrillDown(TqlrDataBand* band)
{
    std::vector<TqlrBand*>& chain = band->Group->SubBands;
    if (chain.empty()) return;
    auto* outer = static_cast<TqlrGroupHeader*>(chain[0]);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        auto* h = static_cast<TqlrGroupHeader*>(chain[i]);
        if (!h->DrillDown) continue;
        std::string name;
        // Example: the tree entry ("Master", 3) and header "GH" with LineThrough 2 give
        // "Master.3.GH.2".
        for (auto& entry : FHBandNamesTree) name += entry.first + "." + std::to_string(entry.second) + ".";
        name += h->Name() + "." + std::to_string(h->LineThrough);
        h->DrillName = name;
        const bool toggled = Report()->DrillState()->IndexOf(name) >= 0;
        // Being listed in DrillState toggles the default state: ExpandDrillDown bands start
        // expanded and collapse when listed.
        const bool expanded = h->ExpandDrillDown ? !toggled : toggled;
        // The outermost header's ShowChildIfDrillDown setting decides for the child of every
        // level.
        if (h->Child() && !outer->ShowChildIfDrillDown) h->Child()->SetVisible(expanded);
        for (std::size_t j = i + 1; j < chain.size(); ++j) {
            chain[j]->SetVisible(expanded);
            if (chain[j]->Footer) chain[j]->Footer->SetVisible(expanded);
        }
        // The data band follows the last drill-down header examined.
        band->SetVisible(expanded);
        if (h->Footer && !h->ShowFooterIfDrillDown) h->Footer->SetVisible(expanded);
        // A collapsed level ends the pass; the deeper levels were already hidden by the loop
        // above.
        if (!expanded) break;
    }
}

} // namespace qlr
