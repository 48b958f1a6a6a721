// GridColumnStates: column states text, column sizes and positions.
#include "gridio/GridColumnStates.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "gridio/GridFiles.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/RegistryIni.h"

namespace gridio {

namespace {

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

[[noreturn]] void IndexError(size_t i)
{
    throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
}

// The stored positions that are there (-1: no entry), in ascending places.
std::vector<int> Without(const std::vector<int>& order, int count)
{
    std::vector<int> list;
    for (int i = 0; i < count; ++i)
        if (order[static_cast<size_t>(i)] != -1) list.push_back(order[static_cast<size_t>(i)]);
    return list;
}

// For c = 0 .. count-1 the positions whose entry is c, in one pass (a
// counting sort: positions grouped by their entry, each group in order).
std::vector<int> Inverse(const std::vector<int>& list, int count)
{
    std::vector<size_t> next(static_cast<size_t>(count) + 1, 0);
    for (int v : list)
        if (v >= 0 && v < count) ++next[static_cast<size_t>(v) + 1];
    for (size_t c = 1; c < next.size(); ++c) next[c] += next[c - 1];
    std::vector<int> inv(next.back());
    for (size_t p = 0; p < list.size(); ++p)
        if (const int v = list[p]; v >= 0 && v < count) inv[next[static_cast<size_t>(v)]++] = static_cast<int>(p);
    return inv;
}

// Each column at one position at most: an entry that names a column twice
// (or, with inRange, one outside the count columns, -1 too, which would
// leave a column without a place) is a damaged store, which would lose or
// double columns.
void CheckOrderEntries(const std::vector<int>& entries, int count, const char* what, bool inRange)
{
    std::vector<bool> seen(static_cast<size_t>(count), false);
    for (int v : entries) {
        if (v < 0 || v >= count) {
            if (!inRange) continue;
            throw rtl::EConvertError(std::string("Invalid column ") + what + ": no column " + std::to_string(v));
        }
        if (seen[static_cast<size_t>(v)])
            throw rtl::EConvertError(std::string("Invalid column ") + what + ": column " + std::to_string(v) + " is named twice");
        seen[static_cast<size_t>(v)] = true;
    }
}

// A width a layout text holds: none is negative or beyond kMaxGridFileExtent.
void CheckWidth(int w)
{
    if (w < 0 || w > kMaxGridFileExtent) throw rtl::EConvertError("Invalid column width " + std::to_string(w));
}

// Moves columns until display position i shows the column of unmoved index order[i].
void ApplyOrder(grid::TExStringGrid& g, const std::vector<int>& list, int count)
{
    std::vector<int> inv = Inverse(list, count);
    if (inv.size() > static_cast<size_t>(count)) inv.resize(static_cast<size_t>(count));
    g.SetColumnOrderList(inv);
    if (!inv.empty()) g.ResetColumnOrder();
}

bool Guarded(grid::TExStringGrid& g)
{
    const grid::TColumnSize* cs = g.ColumnSize();
    return cs->Key().empty() || cs->Section().empty() || g.ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
}

// An INI file far larger than any grid writes: damaged, and not read.
bool StoreTooLarge(grid::TExStringGrid& g)
{
    if (g.ColumnSize()->Location() != grid::TColumnSizeLocation::clIniFile) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(g.ColumnSize()->Key(), ec);
    return !ec && size > kMaxLayoutFileBytes;
}

[[noreturn]] void RefuseTooLarge(grid::TExStringGrid& g)
{
    throw rtl::Exception("Invalid settings file: " + g.ColumnSize()->Key() + " holds more than " +
                         std::to_string(kMaxLayoutFileBytes) + " bytes");
}

std::unique_ptr<rtl::TCustomIniFile> Store(grid::TExStringGrid& g)
{
    if (StoreTooLarge(g)) RefuseTooLarge(g);
    if (g.ColumnSize()->Location() == grid::TColumnSizeLocation::clIniFile)
        return std::make_unique<rtl::TMemIniFile>(g.ColumnSize()->Key());
    return std::make_unique<sys::TRegistryIniFile>(g.ColumnSize()->Key());
}

using TValues = std::vector<std::pair<std::string, std::string>>;

// Writes the values into the grid's section as one rewrite of the store,
// whole or not at all.  An INI file is written only within the size its
// readers take (StoreTooLarge), measured in the file's own encoding:
// beyond it the save raises with the readers' message, and the file keeps
// what it held.
void SaveValues(grid::TExStringGrid& g, const TValues& values)
{
    auto ini = Store(g);
    ini->ReplaceStrings(g.ColumnSize()->Section(), values, false);
    auto* file = dynamic_cast<rtl::TMemIniFile*>(ini.get());
    if (!file) return;  // the registry stand-in wrote them
    if (file->FileSize() > kMaxLayoutFileBytes) RefuseTooLarge(g);
    file->UpdateFile();
}

// One order entry per column, hidden ones included, as both readers expect:
// the grid's record may name fewer columns (columns added since it was
// made) or more (columns removed).  The entries are written as their ranks,
// which keeps the order and makes them the columns 0 .. count-1.
std::vector<int> FullOrder(const grid::TExStringGrid& g, int count)
{
    const std::vector<int>& list = g.ColumnOrderList();
    std::vector<int> entries(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p)
        entries[static_cast<size_t>(p)] = static_cast<size_t>(p) < list.size() ? list[static_cast<size_t>(p)] : p;
    std::vector<int> byEntry(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) byEntry[static_cast<size_t>(p)] = p;
    std::stable_sort(byEntry.begin(), byEntry.end(),
                     [&](int a, int b) { return entries[static_cast<size_t>(a)] < entries[static_cast<size_t>(b)]; });
    std::vector<int> ranks(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) ranks[static_cast<size_t>(byEntry[static_cast<size_t>(r)])] = r;
    return ranks;
}

// The widths of the shown columns by display position, then those of the
// hidden columns by real index.  A reader sets the shown columns' widths
// from the first entries; the places after them, where texts written
// before hold the default width, give each hidden column its own.
std::vector<int> Widths(const grid::TExStringGrid& g, int n)
{
    std::vector<int> w;
    for (int c = 0; c < g.ColCount(); ++c) w.push_back(g.ColWidths(c));
    for (int c = 0; c < g.AllColCount(); ++c)
        if (g.IsHiddenColumn(c)) w.push_back(g.GetAllColWidths(c));
    w.resize(static_cast<size_t>(n), g.DefaultColWidth());
    return w;
}

// Sets the widths Widths wrote: a text of fewer entries sets fewer columns.
void SetWidths(grid::TExStringGrid& g, const std::vector<int>& widths)
{
    // A width's handler may free the grid: the widths stop there.
    const rtl::TFreeWatch alive(&g);
    size_t at = 0;
    for (int c = 0; c < g.ColCount() && at < widths.size() && !alive.Gone(); ++c) g.SetColWidths(c, widths[at++]);
    for (int c = 0; !alive.Gone() && c < g.AllColCount() && at < widths.size(); ++c)
        if (g.IsHiddenColumn(c)) g.SetAllColWidths(c, widths[at++]);
}

std::vector<int> Identity(int count)
{
    std::vector<int> v(static_cast<size_t>(std::max(count, 0)));
    for (int c = 0; c < count; ++c) v[static_cast<size_t>(c)] = c;
    return v;
}

// A layout read's column steps, each calling out (moves, hides and widths
// fire the grid's events), where a handler may reshape the columns too.
// The read tells its own moves from a handler's by the grid's order
// record, which every move carries along: before its moves the read sets
// the record to the columns' places and knows where its own moves leave
// it; outside its moves, any column changing places (moved, inserted,
// removed) is a handler's.  After each step the grid is checked against
// what the step alone leaves: a difference raises, and the read's
// take-back gives the grid back whole.
class TColumnSteps : private grid::TGridStructureWatch {
public:
    explicit TColumnSteps(grid::TExStringGrid& g) : FGrid(g) { g.WatchStructure(this); }
    TColumnSteps(const TColumnSteps&) = delete;
    TColumnSteps& operator=(const TColumnSteps&) = delete;
    ~TColumnSteps()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    // A handler freed the grid: the read ends there.
    bool Gone() const { return FAlive.Gone(); }

    // Stored orders count from the unmoved columns: a grid whose columns
    // were moved since it recorded their order (the grid that saved them,
    // say) goes back to that order first, as a fresh grid starts; its
    // hidden columns stay hidden.  The record then names each column's place.
    void PutUnmovedOrderBack()
    {
        FCount = FGrid.AllColCount();
        const int hidden = FGrid.NumHiddenColumns();
        if (!FGrid.ColumnOrderList().empty()) Own([this] { FGrid.ResetColumnOrder(); });
        if (Gone()) return;
        const std::vector<int>& record = FGrid.ColumnOrderList();
        const auto end = record.begin() + std::min<ptrdiff_t>(static_cast<ptrdiff_t>(record.size()), FCount);
        Expect(std::is_sorted(record.begin(), end) && FGrid.NumHiddenColumns() == hidden, FCount);
        FGrid.SetColumnOrderList(Identity(FCount));
    }
    void ShowAll()
    {
        Outside([this] { FGrid.UnHideColumnsAll(); });
        if (!Gone()) Expect(FGrid.NumHiddenColumns() == 0 && FGrid.ColumnOrderList() == Identity(FCount), FCount);
    }
    void SetCount(int n)
    {
        const int was = FCount;
        FCount = n;
        Outside([this, n] { FGrid.SetColCount(n); });
        if (Gone()) return;
        // The columns kept keep their places; those added stand behind them.
        const std::vector<int>& record = FGrid.ColumnOrderList();
        const std::vector<int> kept = Identity(std::min(was, n));
        const bool keptInPlace = record.size() >= kept.size() && std::equal(kept.begin(), kept.end(), record.begin());
        Expect(FGrid.NumHiddenColumns() == 0 && keptInPlace, n);
        FGrid.SetColumnOrderList(Identity(n));
    }
    // Display position i shows the column of unmoved index list[i]; the
    // record then holds list.
    void PutInOrder(const std::vector<int>& list)
    {
        Own([this, &list] { ApplyOrder(FGrid, list, FCount); });
        if (Gone()) return;
        Expect(FGrid.NumHiddenColumns() == 0 && FGrid.ColumnOrderList() == Identity(FCount), FCount);
        FGrid.SetColumnOrderList(list);
    }
    void Hide(int col)
    {
        const int hidden = FGrid.NumHiddenColumns();
        Outside([this, col] { FGrid.HideColumn(col); });
        if (!Gone()) Expect(FGrid.NumHiddenColumns() == hidden + 1, FCount);
    }
    void Widths(const std::vector<int>& widths)
    {
        Outside([this, &widths] { SetWidths(FGrid, widths); });
    }
    // The columns stand where the read's steps put them, hidden holding
    // the real indexes of the hidden ones.
    void CheckHidden(const std::vector<int>& hidden)
    {
        if (Gone()) return;
        bool same = FGrid.NumHiddenColumns() == static_cast<int>(hidden.size());
        for (int c : hidden) same = same && FGrid.IsHiddenColumn(c);
        Expect(same, FCount);
    }

private:
    // The read's own moves: the record they leave is checked after them.
    template <class F>
    void Own(F step)
    {
        FOwnMoves = true;
        auto outside = rtl::OnScopeExit([this] { FOwnMoves = false; });
        step();
    }
    template <class F>
    void Outside(F step)
    {
        step();
        if (!Gone()) Expect(!FHandlerMoved, FCount);
    }
    // Rows moving are no change of the layout.
    void StructureChanging(int) override {}
    void ColumnsMoving(int) override
    {
        if (!FOwnMoves) FHandlerMoved = true;
    }
    void Expect(bool asLeft, int count) const
    {
        if (asLeft && !FHandlerMoved && FGrid.AllColCount() == count) return;
        throw rtl::Exception("Column layout not read: an event handler changed the columns while they were set");
    }

    grid::TExStringGrid& FGrid;
    const rtl::TFreeWatch FAlive{&FGrid};
    int FCount = 0;
    bool FOwnMoves = false;
    bool FHandlerMoved = false;
};

// The states' steps, hidden holding the real indexes to hide, highest
// first.  A handler that raises or reshapes the columns gets the grid back
// as it was; one that frees it ends the read there.
void ApplyStates(grid::TExStringGrid& g, int n, const std::vector<int>& list, const std::vector<int>& hidden,
                 const std::vector<int>& widths)
{
    TLoadTakeBack takeBack(g, TLoadKind::AddsToTable);
    TColumnSteps steps(g);
    const std::vector<std::function<void()>> run = {
        [&] { steps.PutUnmovedOrderBack(); },
        [&] { steps.ShowAll(); },
        [&] { steps.SetCount(n); },
        [&] {
            if (!list.empty()) steps.PutInOrder(list);
        },
        [&] {
            for (size_t i = 0; i < hidden.size() && !steps.Gone(); ++i) steps.Hide(hidden[i]);
        },
        [&] { steps.Widths(widths); },
        [&] { steps.CheckHidden(hidden); },
    };
    for (const auto& step : run) {
        step();
        if (steps.Gone()) return;
    }
    // A text without an order leaves no record, as a fresh grid has none.
    if (list.empty()) g.SetColumnOrderList({});
    takeBack.Keep();
}

// The stored positions' steps (inv: the place of each column): the
// columns hidden now stay hidden wherever the positions take them.  A
// handler that raises or reshapes the columns gets the grid back as it
// was; one that frees it ends the read there.
void ApplyPositions(grid::TExStringGrid& g, const std::vector<int>& list, const std::vector<int>& inv)
{
    TLoadTakeBack takeBack(g, TLoadKind::AddsToTable);
    TColumnSteps steps(g);
    std::vector<int> hidden;
    const std::vector<std::function<void()>> run = {
        [&] { steps.PutUnmovedOrderBack(); },
        [&] {
            for (int c = 0; c < g.AllColCount(); ++c)
                if (g.IsHiddenColumn(c)) hidden.push_back(inv[static_cast<size_t>(c)]);
            std::sort(hidden.begin(), hidden.end(), std::greater<int>());
            steps.ShowAll();
        },
        [&] { steps.PutInOrder(list); },
        [&] {
            for (size_t i = 0; i < hidden.size() && !steps.Gone(); ++i) steps.Hide(hidden[i]);
        },
        [&] { steps.CheckHidden(hidden); },
    };
    for (const auto& step : run) {
        step();
        if (steps.Gone()) return;
    }
    takeBack.Keep();
}

} // namespace

std::string ColumnStatesToString(grid::TExStringGrid& g)
{
    // A text StringToColumnStates would refuse is refused here, with its message.
    const int n = g.ColCount() + g.NumHiddenColumns();
    if (n > kMaxLayoutColumns) throw rtl::EConvertError("Invalid column count " + std::to_string(n));
    std::string widths, order, vis;
    const std::vector<int> w = Widths(g, n);
    for (int c = 0; c < n; ++c) {
        CheckWidth(w[static_cast<size_t>(c)]);
        widths += (c ? "," : "") + std::to_string(w[static_cast<size_t>(c)]);
    }
    const std::vector<int> list = FullOrder(g, n);
    for (int c = 0; c < n; ++c) order += (c ? "," : "") + std::to_string(list[static_cast<size_t>(c)]);
    for (int c = 0; c < n; ++c) vis += std::string(c ? "," : "") + (g.IsHiddenColumn(c) ? "0" : "1");
    return std::to_string(n) + "#" + widths + "#" + order + "#" + vis;
}

void StringToColumnStates(grid::TExStringGrid& g, const std::string& value)
{
    if (value.find('#') == std::string::npos) {
        g.SetColumnOrderList({});
        return;
    }
    // The whole text is read and checked before the grid changes.
    if (value.size() > kMaxLayoutTextBytes)
        throw rtl::EConvertError("Invalid column states of " + std::to_string(value.size()) + " bytes");
    const std::vector<std::string> fields = Split(value, '#');
    if (fields.size() < 4) IndexError(fields.size());
    const int n = rtl::StrToInt(rtl::Trim(fields[0]));
    if (n < 1 || n > kMaxLayoutColumns) throw rtl::EConvertError("Invalid column count " + fields[0]);
    auto numbers = [](const std::string& f) {
        std::vector<int> v;
        if (f.empty()) return v;
        for (const std::string& t : Split(f, ',')) v.push_back(rtl::StrToInt(rtl::Trim(t)));
        return v;
    };
    const std::vector<int> widths = numbers(fields[1]);
    const std::vector<int> order = numbers(fields[2]);
    const std::vector<std::string> vis = Split(fields[3], ',');
    // An order names each of the n columns once: a list of another length
    // is no order of these columns.
    if (!order.empty() && order.size() != static_cast<size_t>(n))
        throw rtl::EConvertError("Invalid column order: " + std::to_string(order.size()) + " entries for " +
                                 std::to_string(n) + " columns");
    if (vis.size() < static_cast<size_t>(n)) IndexError(vis.size());
    int shown = n;
    for (int c = 0; c < n; ++c)
        if (vis[static_cast<size_t>(c)] == "0") --shown;
    // The grid always shows one column at least, and the writer never
    // writes a text hiding them all.
    if (shown == 0) throw rtl::EConvertError("Invalid column states: every column is hidden");
    if (widths.size() < static_cast<size_t>(shown)) IndexError(widths.size());
    for (int w : widths) CheckWidth(w);
    CheckOrderEntries(order, n, "order", true);

    std::vector<int> hidden;
    for (int c = n - 1; c >= 0; --c)
        if (vis[static_cast<size_t>(c)] == "0") hidden.push_back(c);
    ApplyStates(g, n, order, hidden, widths);
}

// "Col<k>" holds the width of the column whose own index is k (its entry
// in the order SaveColPositions writes, hidden columns included), wherever
// that column stands: sizes read before the positions move with their
// columns, sizes read after them find their columns where they went.  For
// a grid with no moved or hidden column the own index is the shown
// position, the key files written by shown position use, so they read as
// they did.
void SaveColSizes(grid::TExStringGrid& g)
{
    if (Guarded(g)) return;
    const std::vector<int> own = FullOrder(g, g.AllColCount());
    // A width LoadColSizes would drop is refused before the store changes.
    for (int c = 0; c < g.AllColCount(); ++c) CheckWidth(g.GetAllColWidths(c));
    TValues values;
    for (int c = 0; c < g.AllColCount(); ++c)
        values.emplace_back("Col" + std::to_string(own[static_cast<size_t>(c)]), std::to_string(g.GetAllColWidths(c)));
    SaveValues(g, values);
}

// The grid itself calls this as its window is made: a damaged store (one
// far too large, a width beyond kMaxGridFileExtent) keeps the widths as a
// missing entry does, rather than stop the grid from coming up.
void LoadColSizes(grid::TExStringGrid& g)
{
    if (Guarded(g) || StoreTooLarge(g)) return;
    auto ini = Store(g);
    const std::vector<int> own = FullOrder(g, g.AllColCount());
    for (int c = 0; c < g.AllColCount(); ++c) {
        const int was = g.GetAllColWidths(c);
        const int w = ini->ReadInteger(g.ColumnSize()->Section(), "Col" + std::to_string(own[static_cast<size_t>(c)]), was);
        if (w != was && w >= 0 && w <= kMaxGridFileExtent) g.SetAllColWidths(c, w);
    }
}

void SaveColPositions(grid::TExStringGrid& g)
{
    if (Guarded(g)) return;
    // Written whether the grid recorded an order or not: positions saved
    // before are replaced, never left to be read back.
    const std::vector<int> list = FullOrder(g, g.AllColCount());
    TValues values;
    for (size_t i = 0; i < list.size(); ++i) values.emplace_back("Pos" + std::to_string(i), std::to_string(list[i]));
    SaveValues(g, values);
}

void LoadColPositions(grid::TExStringGrid& g)
{
    if (Guarded(g)) return;
    auto ini = Store(g);
    const std::string& sec = g.ColumnSize()->Section();
    if (ini->ReadInteger(sec, "Pos0", -1) == -1) return;
    const int n = g.AllColCount();
    std::vector<int> stored;
    for (int i = 0; i < n; ++i) stored.push_back(ini->ReadInteger(sec, "Pos" + std::to_string(i), -1));
    const std::vector<int> list = Without(stored, n);
    // Every column must have its one stored position before anything moves.
    CheckOrderEntries(list, n, "positions", false);
    const std::vector<int> inv = Inverse(list, n);
    if (inv.size() < static_cast<size_t>(n)) IndexError(inv.size());
    ApplyPositions(g, list, inv);
}

} // namespace gridio
