// ExGrid: filtering.  A filter hides the rows that fail its conditions as
// one level of hidden rows; levels are stacked and taken back last first.
// Rows hidden by a level are stamped with its number (1, 2, ...), so that
// rows hidden directly (level 0) never come back with a filter level.
//
// Hiding and showing a level moves the rows in one permutation of the
// platform grid, so a filter pass over n rows costs O(n) plus the cells of
// the rows that leave or come back.
#include <algorithm>
#include <set>
#include <string>

#include <utility>

#include "grid/ExGrid.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExGridRunScopes.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/PopupWindow.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace grid {

RTL_PUBLISHED(TFilterData) {}
RTL_PUBLISHED(TFilter) {}
RTL_PUBLISHED(TFilterDropDown) {}

// ------------------------------------------------------------ settings

void TFilterData::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TFilterData*>(source);
    if (!s) return;
    FColumn = s->FColumn;
    FCondition = s->FCondition;
    FCaseSensitive = s->FCaseSensitive;
    FData = s->FData;
    FPrefix = s->FPrefix;
    FSuffix = s->FSuffix;
    FOperation = s->FOperation;
}

TFilterData* TFilter::FindOrAddColumn(int column)
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Column() == column) return GetItem(i);
    TFilterData* f = Add();
    f->SetColumn(static_cast<int16_t>(column));
    return f;
}

TFilterDropDown::TFilterDropDown() : FFont(std::make_unique<gui::TFont>()), FGlyph(std::make_unique<gui::TBitmap>())
{
    FGlyph->OnChange = [this](rtl::TObject*) {
        if (const auto handler = OnChange) handler(this);
    };
}

TFilterDropDown::~TFilterDropDown() = default;

void TFilterDropDown::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TFilterDropDown*>(source);
    if (!s) return;
    FColor = s->FColor;
    FColumnWidth = s->FColumnWidth;
    FFont->Assign(s->FFont.get());
    FHeight = s->FHeight;
    FWidth = s->FWidth;
}

void TFilterDropDown::SetGlyph(const gui::TBitmap* v)
{
    if (v) FGlyph->Assign(v);
    else FGlyph->SetSize(0, 0);
    if (const auto handler = OnChange) handler(this);
}

// ------------------------------------------------------------ drop list

TDropList::TDropList(rtl::TComponent* owner) : gui::TListBox(owner), FPopup(new gui::TPopupWindow(owner))
{
    SetParent(FPopup);
    SetAlign(gui::TAlign::alClient);
    // A click on an item picks it (moving the selection with the keys does not).
    OnMouseDown = [this](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) { FMouseDown = true; };
    OnMouseUp = [this](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int x, int y) {
        if (!FMouseDown) return;
        FMouseDown = false;
        const int i = ItemAtPos({x, y}, true);
        if (i >= 0) {
            SetItemIndex(i);
            Pick();
        }
    };
}

TDropList::~TDropList() = default;

void TDropList::ShowAt(gui::TPoint screen, int width, int height)
{
    FPopup->SetBounds(screen.X, screen.Y, width, height);
    FPopup->SetVisible(true);
}

void TDropList::CloseUp() { FPopup->SetVisible(false); }

bool TDropList::Dropped() const { return FPopup->Visible(); }

void TDropList::Pick()
{
    const int i = ItemIndex();
    CloseUp();
    if (const auto handler = OnSelect) handler(i);
}

void TDropList::Dispatch(gui::TMessage& m)
{
    if (m.Msg == gui::WM_KEYDOWN) {
        if (m.WParam == gui::VK_RETURN) {
            Pick();
            return;
        }
        if (m.WParam == gui::VK_ESCAPE) {
            CloseUp();
            if (const auto handler = OnSelect) handler(-1);  // no choice
            return;
        }
    }
    gui::TListBox::Dispatch(m);
}

// ------------------------------------------------------------ hidden rows by level

void TExGridFindFilter::HideRowList(const std::vector<int>& rows)
{
    const auto sortKept = Self().KeepSortOrderAcross();  // hidden rows come back to their places
    const int level = ++FFilterLevel;  // stamped into the rows of this level
    const int n = RowCount();
    const std::vector<int> leaving = TMergeKeep::DistinctLines(rows, n, [this](int d) { return !IsPlaceholderRow(d); });
    if (leaving.empty()) return;
    Self().StructureChanging(leaving.front());
    {
        TExStringGrid::TUpdateScope lock(Self());
        const std::vector<int> hidden = Self().HiddenIdxSorted();
        // The shown rows close up: a block the hidden rows were part of
        // keeps its shown rows, as after a removal.
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::RemoveSetMap(n, leaving));
        std::vector<char> leaves(static_cast<std::size_t>(n), 0);
        std::size_t p = 0;
        // The index is built again once when next read, not updated in place
        // per record (a move of the whole index each).
        FGridItems->IdxChanged();
        for (int d : rows) {
            if (d < 0 || d >= n || leaves[static_cast<std::size_t>(d)] || IsPlaceholderRow(d)) continue;
            // The real index: d plus the hidden rows at or before it.
            int real = d + static_cast<int>(p);
            while (p < hidden.size() && hidden[p] <= real) real = d + static_cast<int>(++p);
            leaves[static_cast<std::size_t>(d)] = 1;
            TGridItem* item = FGridItems->Add();
            item->SetIdx(real);
            item->SetLevel(level);
            ParkRow(*item, d);
        }
        std::vector<int> order;
        order.reserve(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r)
            if (!leaves[static_cast<std::size_t>(r)]) order.push_back(r);
        const int stay = static_cast<int>(order.size());
        for (int r = 0; r < n; ++r)
            if (leaves[static_cast<std::size_t>(r)]) order.push_back(r);
        PermuteOwnRows(order);
        SetRowCountOrPlaceholder(stay);
        // Footers that leave hidden rows out count again when the bracket ends.
        HiddenRowsChangedForFooters();
    }
}

void TExGridFindFilter::UnHideRowList()
{
    const auto sortKept = Self().KeepSortOrderAcross();  // hidden rows come back to their places
    const int level = FFilterLevel;
    std::vector<TGridItem*> back;
    std::vector<int> remaining;
    for (int i = 0; i < Self().NumHiddenRows(); ++i) {
        TGridItem* it = FGridItems->Items(i);
        if (level > 0 && it->Level() == level) back.push_back(it);
        else remaining.push_back(it->Idx());
    }
    if (back.empty()) return;
    std::sort(back.begin(), back.end(), [](TGridItem* a, TGridItem* b) { return a->Idx() < b->Idx(); });
    std::sort(remaining.begin(), remaining.end());
    // The first row back stands at its real index less the rows that stay
    // hidden above it.
    const int firstBack = back.front()->Idx();
    Self().StructureChanging(
        firstBack - static_cast<int>(std::lower_bound(remaining.begin(), remaining.end(), firstBack) - remaining.begin()));
    TExStringGrid::TUpdateScope lock(Self());
    const int old = RowCount();
    const int m = static_cast<int>(back.size());
    gui::TCustomGrid::SetRowCount(old + m);
    // The rows come back at the end first, then one permutation puts each at
    // its displayed place: its real index less the rows that stay hidden
    // before it.
    std::vector<int> target(static_cast<std::size_t>(m));
    std::size_t q = 0;
    for (int k = 0; k < m; ++k) {
        TGridItem* it = back[static_cast<std::size_t>(k)];
        const int row = old + k;
        RestoreHiddenRow(Self(), *it, row);
        while (q < remaining.size() && remaining[q] < it->Idx()) ++q;
        target[static_cast<std::size_t>(k)] = std::clamp(it->Idx() - static_cast<int>(q), 0, old + m - 1);
    }
    for (TGridItem* it : back) it->Items()->Clear();  // the objects belong to the grid again
    FGridItems->DeleteItems(std::vector<rtl::TCollectionItem*>(back.begin(), back.end()));
    std::vector<int> order(static_cast<std::size_t>(old + m), -1);
    for (int k = 0; k < m; ++k) {
        int t = target[static_cast<std::size_t>(k)];
        while (order[static_cast<std::size_t>(t)] != -1) ++t;  // never two on one place
        order[static_cast<std::size_t>(t)] = old + k;
    }
    int next = 0;
    for (int& o : order)
        if (o == -1) o = next++;
    // The rows come back between the shown ones: a block around them widens
    // over them, as over inserted rows.
    TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::OrderMap(old, order));
    PermuteOwnRows(order);
    RowsCameBack();
    HiddenRowsChangedForFooters();
}

// ------------------------------------------------------------ matching

namespace {

// The text a condition tests in a row (the display hooks may be asked).
std::string FilterCellValue(TExStringGrid& g, TFilterCells data, int column, int aRow)
{
    // The column is a displayed index; its cells live at its real index.
    const int col = g.RealColIndex(column);
    std::string value;
    switch (data) {
    case TFilterCells::fcVirtual: value = g.GetCellText(col, aRow); break;
    case TFilterCells::fcNormal: value = g.Cells(col, aRow); break;
    case TFilterCells::fcStripHTML: g.GetStrippedCellText(col, aRow, value); break;
    case TFilterCells::fcCalculated: g.GetFormulaText(col, aRow, value); break;
    case TFilterCells::fcRow:
        for (int c = 0; c < g.ColCount(); ++c) {
            if (c > 0) value += "\r\n";
            value += g.Cells(g.RealColIndex(c), aRow);
        }
        break;
    }
    return value;
}

} // namespace

// A display hook asked for a value that frees the grid ends the test (the
// verdict is then of no row); one that changes the conditions leaves those
// still there to test (the rows are tested again for the change).
bool TExGridFindFilter::RowMatchesFilter(int aRow)
{
    bool result = true;
    const rtl::TFreeWatch self(this);
    for (int i = 0; i < FFilter->Count(); ++i) {
        const TFilterData* asked = FFilter->GetItem(i);
        std::string value = FilterCellValue(Self(), asked->Data(), asked->Column(), aRow);
        if (self.Gone()) return true;
        if (i >= FFilter->Count()) break;
        TFilterData* f = FFilter->GetItem(i);
        // A cell holding encoded wide text is tested as its plain text.
        if (value.find("|\\") != std::string::npos) value = gridbase::DecodePrefixedWideText(value);
        bool match;
        if (f->Data() == TFilterCells::fcRow) {
            match = rtl::AnsiUpperCase(value).find(rtl::AnsiUpperCase(f->Condition())) != std::string::npos;
        } else {
            const std::string& pre = f->Prefix();
            const std::string& suf = f->Suffix();
            if (!pre.empty() && value.compare(0, pre.size(), pre) == 0) value.erase(0, pre.size());
            if (!suf.empty() && value.size() >= suf.size() &&
                value.compare(value.size() - suf.size(), suf.size(), suf) == 0)
                value.erase(value.size() - suf.size());
            if (f->Condition().empty()) {
                match = true;
            } else {
                try {
                    match = gridbase::MatchFilterCondition(f->Condition(), value, f->CaseSensitive());
                } catch (...) {
                    match = false;
                }
            }
        }
        switch (f->Operation()) {
        case TFilterOperation::foSHORT:
            result = match;
            break;
        case TFilterOperation::foNONE: result = match; break;
        case TFilterOperation::foAND: result = result && match; break;
        case TFilterOperation::foXOR: result = result != match; break;
        case TFilterOperation::foOR: result = result || match; break;
        }
        if (f->Operation() == TFilterOperation::foSHORT && !result) break;
    }
    if (const auto handler = Self().OnCustomFilter) handler(this, aRow, result);
    return result;
}

void TExGridFindFilter::ApplyFilter()
{
    if (FFiltering) {
        FFilterAgain = true;  // a handler asked while the rows are tested
        return;
    }
    int tested = 0;
    // A progress handler may free the grid while the rows are tested or hidden.
    rtl::TFreeWatch self(this);
    const std::vector<int> failing = RowsFailingFilter(tested);
    if (tested < 0 || self.Gone()) return;
    HideFilteredRows(failing, tested);
    if (self.Gone()) return;
    if (std::exchange(FFilterOffAsked, false)) SetFilterActive(false);
}

std::array<int, 3> TExGridFindFilter::RowShape() const
{
    return {static_cast<int>(RowOrderStamp()), RowCount(), Self().NumHiddenRows()};
}

namespace {

// Every setting of every condition of the filter, as one text: a handler
// that cleared, added or changed a condition while the rows were tested
// changes it.
std::string FilterConditions(const TFilter* filter)
{
    std::string all;
    for (int i = 0; filter && i < filter->Count(); ++i) {
        const TFilterData* f = filter->Items(i);
        all += std::to_string(f->Column()) + '\x1f' + f->Condition() + '\x1f' + f->Prefix() + '\x1f' + f->Suffix() +
               '\x1f' + std::to_string(f->CaseSensitive()) + std::to_string(static_cast<int>(f->Operation())) +
               std::to_string(static_cast<int>(f->Data())) + '\x1e';
    }
    return all;
}

} // namespace

// The rows the filter hides, tested one by one (OnCustomFilter and
// OnFilterProgress are told of each); nothing changes until all are known,
// so that a handler raising here leaves every row shown.  A handler that
// moved, added, removed or hid rows meanwhile, changed the conditions (or
// asked for the filter again) made the verdicts found stale: the rows are
// tested again, the
// progress told on the first passes only, so that a handler changing the
// rows at every call cannot keep the test going.  A progress handler that
// freed the grid (the window closed while it filtered) stops the test at
// once: tested is then -1.
std::vector<int> TExGridFindFilter::RowsFailingFilter(int& tested)
{
    constexpr int kReportedPasses = 3, kPasses = 6;
    rtl::TFreeWatch self(this);
    rtl::TRestoreWhileThere filtering(self, FFiltering, true);
    std::vector<int> failing;
    for (int pass = 1; pass <= kPasses; ++pass) {
        const std::array<int, 3> shape = RowShape();
        const std::string conditions = FilterConditions(Filter());
        FFilterAgain = false;
        failing = TestRowsOnce(tested, pass <= kReportedPasses, self);
        if (tested < 0) break;
        if (RowShape() == shape && FilterConditions(Filter()) == conditions && !FFilterAgain) break;
    }
    return failing;
}

std::vector<int> TExGridFindFilter::TestRowsOnce(int& tested, bool reportProgress, const rtl::TFreeWatch& self)
{
    // With every row hidden the header rows are no longer fixed: the count
    // they come back with is the one kept for them, and they are not tested.
    FFilterFixedRows = std::max(Self().FixedRows(), FFixedRowsLowered);
    const int first = FFilterFixedRows;
    const int last = RowCount() - FFixedFooters - 1;
    tested = std::max(0, last - first + 1);
    std::vector<int> failing;
    for (int r = first; r <= last && r < RowCount(); ++r) {
        if (!RowMatchesFilter(r)) failing.push_back(r);
        if (reportProgress && !self.Gone()) FilterProgress(r - first + 1, tested);
        if (self.Gone()) {
            tested = -1;
            return {};
        }
    }
    return failing;
}

void TExGridFindFilter::HideFilteredRows(const std::vector<int>& failing, int tested)
{
    HideRowList(failing);
    FilterProgress(tested, tested);
}

// OnFilterProgress with the share of the rows tested, in percent.
void TExGridFindFilter::FilterProgress(int done, int total)
{
    if (!Self().OnFilterProgress || total <= 0) return;
    const auto handler = Self().OnFilterProgress;  // the slot goes with a grid the handler frees
    handler(this, static_cast<int16_t>((done * 100 + total / 2) / total));
}

void TExGridFindFilter::FilterRow(int aRow)
{
    if (aRow < 0 || aRow >= RowCount()) return;
    // The display hooks and OnCustomFilter may free the grid or change its rows.
    const TCallOutWalk walk(Self());
    if (!RowMatchesFilter(aRow) && !walk.Ended()) Self().HideRow(Self().DisplayToRealRow(aRow));
}

void TExGridFindFilter::SetFilterActive(bool value)
{
    if (FFiltering) {
        // Asked by a handler while the rows are tested: the last word is
        // carried out once the test is over.
        FFilterOffAsked = !value;
        if (value) FFilterAgain = true;
        return;
    }
    if (value != FFilterActive) {
        if (value) {
            {
                // Active once the rows to hide are known: a handler raising
                // while they are tested leaves the filter off.
                rtl::TFreeWatch self(this);
                TExStringGrid::TUpdateScope lock(Self());
                FFilterOffAsked = false;
                int tested = 0;
                const std::vector<int> failing = RowsFailingFilter(tested);
                if (tested >= 0) {
                    FFilterActive = true;
                    HideFilteredRows(failing, tested);
                }
                if (self.Gone()) {
                    lock.Dismiss();  // a progress handler freed the grid
                    return;
                }
            }
            FSelHidden = false;
            if (std::exchange(FFilterOffAsked, false)) {
                SetFilterActive(false);
                return;
            }
        } else {
            FFilterActive = false;
            UnHideRowList();
            if (FFilterFixedRows < RowCount()) Self().RestoreFixedRows(FFilterFixedRows);
            if (FSelHidden) Self().UnHideSelection();
        }
    }
    Self().CalcFooter(-1);
}

bool TExGridFindFilter::RemoveLastFilter()
{
    if (FFilterLevel < 1) return false;
    // The rows shown again and the footers recounted call out to handlers
    // that may free the grid: the level is taken back only while it stands.
    const rtl::TFreeWatch alive(this);
    UnHideRowList();
    if (alive.Gone()) return false;
    if (FFilterFixedRows < RowCount()) Self().RestoreFixedRows(FFilterFixedRows);
    if (FSelHidden) Self().UnHideSelection();
    if (alive.Gone()) return false;
    Self().CalcFooter(-1);
    if (alive.Gone()) return false;
    --FFilterLevel;
    return FFilterLevel > 1;
}

void TExGridFindFilter::RemoveAllFilters()
{
    const rtl::TFreeWatch alive(this);
    while (!alive.Gone() && FFilterLevel > 0) RemoveLastFilter();
}

void TExGridFindFilter::NarrowDown(const std::string& condition, int column)
{
    rtl::TFreeWatch self(this);
    const std::string& last = FLastFilter;
    auto single = [&]() {
        FFilter->Clear();
        TFilterData* f = FFilter->Add();
        if (column == -1) {
            f->SetData(TFilterCells::fcRow);
            f->SetCondition(condition);
        } else {
            f->SetData(TFilterCells::fcNormal);
            f->SetCondition("*" + condition + "*");
        }
        f->SetCaseSensitive(false);
        f->SetColumn(static_cast<int16_t>(column));
        ApplyFilter();
    };
    if (!last.empty() && condition.size() == last.size() + 1 && condition.compare(0, last.size(), last) == 0) {
        single();
    } else if (!condition.empty() && condition.size() + 1 == last.size() &&
               last.compare(0, condition.size(), condition) == 0) {
        RemoveLastFilter();
    } else {
        RemoveAllFilters();
        if (!condition.empty()) single();
    }
    if (self.Gone()) return;
    FLastFilter = condition;
}

void TExGridFindFilter::SetFilterDropDownRow(int value)
{
    if (value < 0 || value >= Self().FixedRows()) return;
    FFilterRow = value;
    Invalidate();
}

void TExGridFindFilter::DoFilterDone()
{
    if (const auto handler = Self().OnFilterDone) handler(this);
}

namespace {

// The filter of one column as it stood before a drop-down pick, given back
// when the pick's handler raises.  The column's entry is found again by its
// column: a handler may have cleared or refilled the filter list.
class TColumnFilterBefore {
public:
    TColumnFilterBefore(TFilter& filter, int column) : FFilter(filter), FColumn(column)
    {
        for (int i = 0; i < filter.Count() && FIndex < 0; ++i)
            if (filter.GetItem(i)->Column() == column) FIndex = i;
        if (FIndex >= 0) FCondition = filter.GetItem(FIndex)->Condition();
    }
    void GiveBack() const
    {
        for (int i = FFilter.Count() - 1; i >= 0; --i) {
            if (FFilter.GetItem(i)->Column() != FColumn) continue;
            if (FIndex < 0) FFilter.Delete(i);  // the pick added it
            else FFilter.GetItem(i)->SetCondition(FCondition);
            return;
        }
    }

private:
    TFilter& FFilter;
    int FColumn;
    int FIndex = -1;
    std::string FCondition;
};

} // namespace

// A pick in the filter drop-down: OnFilterSelect may change the entry's
// condition, which becomes the column's filter; with AutoFilterUpdate the
// grid filters anew at once.  Every step after a call-out (the focus change,
// the handler, the filter's own handlers) stops where the grid went.
void TExGridFindFilter::FilterDropListSelect(int itemIndex)
{
    const rtl::TFreeWatch self(this);
    auto closed = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FFilterCol = -1;  // however a handler ends
    });
    if (CanFocus()) SetFocus();
    if (self.Gone()) return;
    const int column = FFilterCol;
    if (column < 0 || column >= ColCount() || !FDropList || itemIndex < 0 ||
        itemIndex >= FDropList->Items()->Count() || itemIndex >= FFilterList->Count())
        return;
    if (!SetPickedFilter(self, column, FFilterList->Strings(itemIndex), itemIndex) || !AutoFilterUpdate()) return;
    if (RowCount() != Self().FixedRows() && RowCount() != 1) Self().SetRow(Self().FixedRows());
    if (!self.Gone()) DoFilterDone();
}

// Sets the condition behind a drop-down entry ("name=condition", or a bare
// value) on the column; false where the grid went.  A handler that raises
// before the filter is on again leaves the filter as it was: the column's
// condition back, on again when it was on.
bool TExGridFindFilter::SetPickedFilter(const rtl::TFreeWatch& self, int column, const std::string& entry,
                                        int itemIndex)
{
    const std::size_t eq = entry.find('=');
    const std::string friendly = eq == std::string::npos ? entry : entry.substr(0, eq);
    std::string condition = eq == std::string::npos ? entry : entry.substr(eq + 1);
    const bool wasActive = FilterActive();
    const TColumnFilterBefore before(*FFilter, column);
    try {
        if (AutoFilterUpdate()) SetFilterActive(false);
        if (self.Gone()) return false;
        if (Self().OnFilterSelect) {
            const auto handler = Self().OnFilterSelect;
            handler(this, column, itemIndex, friendly, condition);
            if (self.Gone()) return false;
        }
        FFilter->FindOrAddColumn(column)->SetCondition(condition);
        if (AutoFilterUpdate()) {
            SetFixedRowAlways(true);
            SetFilterActive(true);
        }
    } catch (...) {
        if (!self.Gone()) {
            before.GiveBack();
            if (FilterActive() != wasActive) SetFilterActive(wasActive);
        }
        throw;
    }
    return !self.Gone();
}

TDropList* TExGridFindFilter::DropList()
{
    if (!FDropList) {
        FDropList = new TDropList(this);
        FDropList->OnSelect = [this](int i) { FilterDropListSelect(i); };
    }
    return FDropList;
}

bool TExGridFindFilter::ShowFilterDropDown(int aCol)
{
    if (aCol < 0 || aCol >= ColCount()) return false;
    const int rCol = RealColIndex(aCol);
    if (!Self().GetColumnFilter(rCol)) {
        // The column's distinct values, in order.
        std::set<std::string> seen;
        for (int r = Self().FixedRows(); r < RowCount() - FFixedFooters; ++r) {
            const std::string v = GetCellText(rCol, r);
            if (!v.empty() && seen.insert(v).second) FFilterList->Add(v);
        }
        FFilterList->Sort();
    }
    if (FFilterList->Count() == 0) return false;
    TDropList* list = DropList();
    list->Items()->Clear();
    int widest = 0;
    gui::TBitmap measure;
    measure.Canvas()->Font()->Assign(FFilterDropDown->Font());
    for (int i = 0; i < FFilterList->Count(); ++i) {
        const std::string& s = FFilterList->Strings(i);
        const std::string name = s.substr(0, s.find('='));
        list->Items()->Add(name);
        widest = std::max(widest, measure.Canvas()->TextWidth(name));
    }
    list->SetColor(FFilterDropDown->Color());
    list->Font()->Assign(FFilterDropDown->Font());
    list->SetItemIndex(0);
    FFilterCol = aCol;
    // Below the button, from the cell's right edge (or over the column's width).
    const gui::TRect cell = CellRect(aCol, FFilterRow);
    int left = cell.Right - 16, w = FFilterDropDown->Width(), h = FFilterDropDown->Height();
    if (FFilterDropDown->AutoSize()) {
        h = FFilterList->Count() * list->ItemHeight() + 2 * 2;
        w = 2 * 2 + widest + 8;
    }
    if (FFilterDropDown->ColumnWidth()) {
        left = cell.Left;
        w = cell.Width();
    }
    list->ShowAt(ClientToScreen({left, cell.Top + 16}), w, h);
    return true;
}

bool TExGridFindFilter::DrawFilterButton(gui::TCanvas* canvas, int rCol, int aRow, const gui::TRect& rect)
{
    if (aRow != FFilterRow || FFilterRow >= Self().FixedRows()) return false;
    // Asking for the entries must not disturb the list of an open drop-down.
    const std::string open = FFilterList->Text();
    const rtl::TFreeWatch self(this);  // the filter handler may free the grid
    const bool has = Self().GetColumnFilter(rCol);
    if (self.Gone()) return false;
    FFilterList->SetText(open);
    if (!has) return false;
    const gui::TRect b{rect.Right - 16, rect.Top, rect.Right, rect.Top + 16};
    gui::TBitmap* glyph = FFilterDropDown->Glyph();
    if (glyph->Empty()) {
        gridbase::DrawResourceBitmapOnColor(canvas, FixedColor(), b, "GRDFILT");
    } else {
        glyph->SetTransparent(true);
        canvas->Draw(b.Left, b.Top, glyph);
    }
    return true;
}

void TExGridFindFilter::FilterButtonRelease(int x, int y)
{
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    // A press outside the list has hidden it already; its column is still
    // the open one until this release.
    const int openCol = FFilterCol;
    if (FDropList) FDropList->CloseUp();
    FFilterCol = -1;
    if (c < 0 || r != FFilterRow || FFilterRow >= Self().FixedRows() || c == openCol) return;
    const gui::TRect cell = CellRect(c, r);
    if (x > cell.Right - 16 && x < cell.Right - 3 && y < cell.Top + 19 && Self().GetColumnFilter(RealColIndex(c)))
        ShowFilterDropDown(c);
}

} // namespace grid
