// The cross-tab's matrix against a plain model over random records: keys of
// one to three levels in every order, every cell function, cells of numbers,
// Nulls and texts; every key in its place, every cell, subtotal and grand
// total equal in type and value.
//
// The model keeps the cells in a plain map and works the totals out in the
// most direct way: a subtotal is its function over the data cells of its
// group (a run of keys sharing the leading levels), one Variant operation
// after another in row order; the grand total is the same over every data
// row; a total column comes first, and the total rows fold the columns'
// values as the total column left them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "reportout/qlrCross.h"
#include "CrossRigs.h"

namespace cross_model_test {

using namespace qlr;
using rtl::Variant;
using Key = std::vector<Variant>;

const std::string kTotal = "@@@";
constexpr TqlrCrossFunction kFunctions[] = {TqlrCrossFunction::cfNone, TqlrCrossFunction::cfSum,
                                            TqlrCrossFunction::cfMin,  TqlrCrossFunction::cfMax,
                                            TqlrCrossFunction::cfAvg,  TqlrCrossFunction::cfCount};

struct KeyLess {
    bool operator()(const Key& a, const Key& b) const
    {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (const int c = CompareCrossKeyValues(a[i], b[i])) return c < 0;
        return false;
    }
};

// What a cell holds: a value and the number of values an average sums.
struct Cell {
    Variant Value = Variant::Null();
    int Count = 1;
};

rtl::TVariantRelationship Relation(const Variant& a, const Variant& b)
{
    try {
        return rtl::VarCompareValue(a, b);
    } catch (const rtl::Exception&) {
        const std::string x = rtl::VarToStr(a), y = rtl::VarToStr(b);
        return x == y ? rtl::TVariantRelationship::vrEqual
                      : (x < y ? rtl::TVariantRelationship::vrLessThan : rtl::TVariantRelationship::vrGreaterThan);
    }
}

// One record's value into a data cell.
void Accumulate(Cell& cell, TqlrCrossFunction f, Variant v)
{
    if (f == TqlrCrossFunction::cfCount) v = Variant(v.IsNull() ? 0 : 1);
    if (cell.Value.IsNull()) {
        cell = {v, 1};
        return;
    }
    if (v.IsNull()) return;
    if (f == TqlrCrossFunction::cfMin || f == TqlrCrossFunction::cfMax) {
        if (Relation(v, cell.Value) == (f == TqlrCrossFunction::cfMin ? rtl::TVariantRelationship::vrLessThan
                                                                        : rtl::TVariantRelationship::vrGreaterThan))
            cell.Value = v;
        return;
    }
    if (cell.Value.IsString()) {
        cell.Value = Variant(cell.Value.AsString() + "\r\n" + rtl::VarToStr(v));
        return;
    }
    try {
        cell.Value = cell.Value + v;
    } catch (const rtl::Exception&) {
    }
    if (f == TqlrCrossFunction::cfAvg) ++cell.Count;
}

// A function over cells, in their order: the value and the summed counts
// of an average.
struct Fold {
    Variant Value = Variant::Null();
    Variant Counts = Variant(0);
    explicit Fold(TqlrCrossFunction f) : F(f)
    {
        if (f == TqlrCrossFunction::cfSum || f == TqlrCrossFunction::cfAvg || f == TqlrCrossFunction::cfCount)
            Value = Variant(0);
    }
    void Add(const Cell& c)
    {
        if (c.Value.IsNull()) return;
        try {
            switch (F) {
            case TqlrCrossFunction::cfSum:
            case TqlrCrossFunction::cfCount: Value = Value + c.Value; break;
            case TqlrCrossFunction::cfMin:
                if (Value.IsNull() || Relation(c.Value, Value) == rtl::TVariantRelationship::vrLessThan) Value = c.Value;
                break;
            case TqlrCrossFunction::cfMax:
                if (Value.IsNull() || Relation(c.Value, Value) == rtl::TVariantRelationship::vrGreaterThan) Value = c.Value;
                break;
            case TqlrCrossFunction::cfAvg:
                Value = Value + c.Value;
                Counts = Counts + Variant(c.Count);
                break;
            case TqlrCrossFunction::cfNone: break;
            }
        } catch (const rtl::Exception&) {
        }
    }
    TqlrCrossFunction F;
};

Variant Divided(const Variant& sum, int count)
{
    try {
        return sum / Variant(count);
    } catch (const rtl::Exception&) {
        return sum;
    }
}

// A random shape and its records.
struct Shape {
    int RowLevels = 1, ColumnLevels = 1, CellLevels = 1;
    TqlrSortArray RowSort{}, ColumnSort{};
    std::vector<TqlrCrossFunction> Functions;
    std::vector<bool> RowTotals, ColumnTotals;  // per level; 0 is the grand total
    struct Record {
        Key Row, Column, Cells;
    };
    std::vector<Record> Records;
};

Variant RandomKeyValue(std::mt19937& gen, int kinds)
{
    const unsigned pick = gen() % 10;
    if (kinds & 1 && pick == 0) return Variant::Null();
    if (kinds & 2 && pick < 4) return Variant(std::string(1, static_cast<char>('a' + gen() % 3)));
    if (kinds & 4 && pick < 6) return Variant(static_cast<double>(gen() % 3) + 0.5);
    return Variant(static_cast<int>(gen() % 4));
}

Variant RandomCellValue(std::mt19937& gen, int kinds)
{
    const unsigned pick = gen() % 12;
    if (kinds & 1 && pick == 0) return Variant::Null();
    if (kinds & 2 && pick == 1) return Variant("t" + std::to_string(gen() % 3));
    if (kinds & 2 && pick == 2) return Variant(std::to_string(gen() % 9));  // a text that reads as a number
    if (kinds & 4 && pick < 7) return Variant(static_cast<double>(static_cast<int>(gen() % 2001) - 1000) / 7.0);
    if (kinds & 8 && pick == 7) return Variant(static_cast<long long>(gen() % 5) + 3000000000LL);
    return Variant(static_cast<int>(gen() % 200) - 50);
}

TqlrCrossSortOrder RandomSort(std::mt19937& gen, bool first)
{
    static constexpr TqlrCrossSortOrder sorts[] = {TqlrCrossSortOrder::soAscending, TqlrCrossSortOrder::soDescending,
                                                   TqlrCrossSortOrder::soNone, TqlrCrossSortOrder::soGrouping};
    return sorts[gen() % (first ? 4 : 2)];
}

Shape RandomShape(unsigned seed)
{
    std::mt19937 gen(seed);
    Shape s;
    s.RowLevels = 1 + static_cast<int>(gen() % 3);
    s.ColumnLevels = 1 + static_cast<int>(gen() % 3);
    s.CellLevels = 1 + static_cast<int>(gen() % 3);
    for (int i = 0; i < kCrossMaxLevels; ++i) {
        s.RowSort[static_cast<std::size_t>(i)] = RandomSort(gen, i == 0);
        s.ColumnSort[static_cast<std::size_t>(i)] = RandomSort(gen, i == 0);
    }
    for (int i = 0; i < s.CellLevels; ++i) s.Functions.push_back(kFunctions[gen() % 6]);
    for (int i = 0; i < s.RowLevels; ++i) s.RowTotals.push_back(gen() % 5 != 0);
    for (int i = 0; i < s.ColumnLevels; ++i) s.ColumnTotals.push_back(gen() % 5 != 0);
    const int keyKinds = static_cast<int>(gen() % 8), cellKinds = static_cast<int>(gen() % 16);
    const int records = 1 + static_cast<int>(gen() % 60);
    for (int r = 0; r < records; ++r) {
        Shape::Record rec;
        for (int i = 0; i < s.RowLevels; ++i) rec.Row.push_back(RandomKeyValue(gen, keyKinds));
        for (int i = 0; i < s.ColumnLevels; ++i) rec.Column.push_back(RandomKeyValue(gen, keyKinds));
        for (int i = 0; i < s.CellLevels; ++i) rec.Cells.push_back(RandomCellValue(gen, cellKinds));
        s.Records.push_back(rec);
    }
    return s;
}

// The data keys of one direction in their order: sorted level by level,
// by first arrival, or grouped by leading levels in order of first arrival.
std::vector<Key> Ordered(const std::vector<Key>& arrivals, const TqlrSortArray& sort)
{
    std::vector<Key> keys;
    for (const Key& k : arrivals)
        if (std::none_of(keys.begin(), keys.end(), [&](const Key& o) { return !KeyLess()(k, o) && !KeyLess()(o, k); }))
            keys.push_back(k);
    const TqlrCrossSortOrder first = sort[0];
    if (first == TqlrCrossSortOrder::soNone) return keys;
    if (first == TqlrCrossSortOrder::soGrouping) {
        // Stable: a key's place is that of the first arrival of each leading part.
        auto rank = [&](const Key& k, std::size_t level) {
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (std::equal(k.begin(), k.begin() + static_cast<long>(level) + 1, keys[i].begin(),
                               [](const Variant& a, const Variant& b) { return CompareCrossKeyValues(a, b) == 0; }))
                    return i;
            return keys.size();
        };
        std::vector<Key> grouped = keys;
        std::stable_sort(grouped.begin(), grouped.end(), [&](const Key& a, const Key& b) {
            for (std::size_t l = 0; l < a.size(); ++l)
                if (rank(a, l) != rank(b, l)) return rank(a, l) < rank(b, l);
            return false;
        });
        return grouped;
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (const int c = CompareCrossKeyValues(a[i], b[i]))
                return sort[i] == TqlrCrossSortOrder::soAscending ? c < 0 : c > 0;
        return false;
    });
    return keys;
}

// A line of the matrix in one direction: a data key, or a total of the
// group of data lines [From, To) at a level (0: the grand total).
struct Line {
    Key Indexes;
    bool Total = false;
    int From = 0, To = 0;
};

// The data keys with the totals behind each run of keys sharing the leading
// levels, deepest first, and the grand total last.
std::vector<Line> WithTotals(const std::vector<Key>& data, const std::vector<bool>& shown)
{
    std::vector<Line> lines;
    const int n = static_cast<int>(data.empty() ? 0 : data[0].size());
    std::vector<int> runStart(static_cast<std::size_t>(n), 0);
    auto total = [&](int level, int to) {
        Line t;
        t.Total = true;
        t.From = runStart[static_cast<std::size_t>(level)];
        t.To = to;
        t.Indexes = data[static_cast<std::size_t>(to - 1)];
        // Deeper levels read as totals where their own total is shown.
        for (int l = level; l < n; ++l)
            if (l == level || shown[static_cast<std::size_t>(l)]) t.Indexes[static_cast<std::size_t>(l)] = Variant(kTotal);
        lines.push_back(t);
    };
    for (int i = 0; i <= static_cast<int>(data.size()); ++i) {
        int differs = 0;  // the first level at which key i leaves the run of key i - 1
        if (i > 0 && i < static_cast<int>(data.size())) {
            differs = n;
            for (int l = 0; l < n; ++l)
                if (CompareCrossKeyValues(data[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(l)],
                                          data[static_cast<std::size_t>(i)][static_cast<std::size_t>(l)]) != 0) {
                    differs = l;
                    break;
                }
        }
        if (i > 0)
            for (int level = n - 1; level > differs; --level)
                if (shown[static_cast<std::size_t>(level)]) total(level, i);
        for (int level = std::max(differs + 1, 1); level < n; ++level) runStart[static_cast<std::size_t>(level)] = i;
        if (i < static_cast<int>(data.size())) {
            Line d;
            d.Indexes = data[static_cast<std::size_t>(i)];
            d.From = i;
            lines.push_back(d);
        }
    }
    if (!data.empty() && shown[0]) total(0, static_cast<int>(data.size()));
    return lines;
}

struct Model {
    std::vector<Line> Rows, Columns;
    // [row line][column line][cell level]
    std::vector<std::vector<std::vector<Cell>>> Cells;
};

Model Build(const Shape& s)
{
    std::map<Key, std::map<Key, std::vector<Cell>, KeyLess>, KeyLess> data;
    std::vector<Key> rowArrivals, columnArrivals;
    for (const Shape::Record& r : s.Records) {
        rowArrivals.push_back(r.Row);
        columnArrivals.push_back(r.Column);
        std::vector<Cell>& cells = data[r.Row][r.Column];
        cells.resize(static_cast<std::size_t>(s.CellLevels));
        for (int k = 0; k < s.CellLevels; ++k)
            Accumulate(cells[static_cast<std::size_t>(k)], s.Functions[static_cast<std::size_t>(k)],
                       r.Cells[static_cast<std::size_t>(k)]);
    }
    const std::vector<Key> rowKeys = Ordered(rowArrivals, s.RowSort), columnKeys = Ordered(columnArrivals, s.ColumnSort);
    Model m;
    m.Rows = WithTotals(rowKeys, s.RowTotals);
    m.Columns = WithTotals(columnKeys, s.ColumnTotals);
    const std::size_t levels = static_cast<std::size_t>(s.CellLevels);
    m.Cells.assign(m.Rows.size(), std::vector<std::vector<Cell>>(m.Columns.size(), std::vector<Cell>(levels)));
    // Data cells; then, for each data row, its total columns over its cells.
    std::vector<std::size_t> dataColumns;
    for (std::size_t c = 0; c < m.Columns.size(); ++c)
        if (!m.Columns[c].Total) dataColumns.push_back(c);
    std::vector<std::size_t> dataRows;
    for (std::size_t r = 0; r < m.Rows.size(); ++r)
        if (!m.Rows[r].Total) dataRows.push_back(r);
    for (std::size_t r : dataRows)
        for (std::size_t c : dataColumns) {
            auto row = data.find(m.Rows[r].Indexes);
            auto cell = row->second.find(m.Columns[c].Indexes);
            if (cell != row->second.end()) m.Cells[r][c] = cell->second;
        }
    for (std::size_t r : dataRows)
        for (std::size_t c = 0; c < m.Columns.size(); ++c) {
            if (!m.Columns[c].Total) continue;
            for (std::size_t k = 0; k < levels; ++k) {
                Fold fold(s.Functions[k]);
                for (int j = m.Columns[c].From; j < m.Columns[c].To; ++j) fold.Add(m.Cells[r][dataColumns[static_cast<std::size_t>(j)]][k]);
                Cell& out = m.Cells[r][c][k];
                out.Value = fold.Value;
                out.Count = fold.Counts.AsInteger();
                if (s.Functions[k] == TqlrCrossFunction::cfCount && !out.Value.IsNull()) out.Count = out.Value.AsInteger();
            }
        }
    // Every column: the total rows over the data rows' cells, averages divided.
    for (std::size_t c = 0; c < m.Columns.size(); ++c)
        for (std::size_t k = 0; k < levels; ++k) {
            std::vector<Cell> undivided;
            for (std::size_t r : dataRows) {
                Cell& cell = m.Cells[r][c][k];
                undivided.push_back(cell);
                if (s.Functions[k] == TqlrCrossFunction::cfAvg && cell.Count != 0) cell.Value = Divided(cell.Value, cell.Count);
            }
            for (std::size_t r = 0; r < m.Rows.size(); ++r) {
                if (!m.Rows[r].Total) continue;
                Fold fold(s.Functions[k]);
                for (int j = m.Rows[r].From; j < m.Rows[r].To; ++j) fold.Add(undivided[static_cast<std::size_t>(j)]);
                Cell& out = m.Cells[r][c][k];
                out.Count = fold.Counts.AsInteger();
                out.Value = fold.Value;
                if (s.Functions[k] == TqlrCrossFunction::cfAvg)
                    out.Value = out.Count != 0 ? Divided(fold.Value, out.Count) : Variant(0);
            }
        }
    return m;
}

void Fill(TqlrCrossView& v, const Shape& s)
{
    v.SetRowLevels(s.RowLevels);
    v.SetColumnLevels(s.ColumnLevels);
    v.SetCellLevels(s.CellLevels);
    for (int i = 0; i < kCrossMaxLevels; ++i) {
        v.SetRowSort(i, s.RowSort[static_cast<std::size_t>(i)]);
        v.SetColumnSort(i, s.ColumnSort[static_cast<std::size_t>(i)]);
    }
    for (int k = 0; k < s.CellLevels; ++k) v.SetCellFunctions(k, s.Functions[static_cast<std::size_t>(k)]);
    v.ShowRowTotal = s.RowTotals[0];
    v.ShowColumnTotal = s.ColumnTotals[0];
    for (int l = 1; l < s.RowLevels; ++l) v.RowTotalMemos(l)->SetVisible(s.RowTotals[static_cast<std::size_t>(l)]);
    for (int l = 1; l < s.ColumnLevels; ++l) v.ColumnTotalMemos(l)->SetVisible(s.ColumnTotals[static_cast<std::size_t>(l)]);
    v.BeginMatrix();
    for (const Shape::Record& r : s.Records) v.AddValue(r.Row, r.Column, r.Cells);
    v.EndMatrix();
}

// Type and value, doubles to the last bit.
bool Same(const Variant& a, const Variant& b)
{
    if (a.VarType() != b.VarType()) return false;
    if (a.IsNull() || a.IsEmpty()) return true;
    if (a.IsFloat()) {
        const double x = a.AsDouble(), y = b.AsDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return rtl::VarToStr(a) == rtl::VarToStr(b);
}

std::string Describe(const Variant& v)
{
    return v.IsNull() ? "Null" : rtl::VarToStr(v) + " (type " + std::to_string(v.VarType()) + ")";
}

std::string KeyText(const Variant& key)
{
    std::string s;
    for (int i = key.LowBound(1); i <= key.HighBound(1); ++i) {
        const Variant v = key[i];
        s += (s.empty() ? "" : "/") + (v.IsNull() ? std::string("null") : rtl::VarToStr(v));
    }
    return s;
}

std::string KeyText(const Key& key)
{
    std::string s;
    for (const Variant& v : key) s += (s.empty() ? "" : "/") + (v.IsNull() ? std::string("null") : rtl::VarToStr(v));
    return s;
}

// The first difference between the view and the model, empty when none.
std::string Compare(TqlrCrossView& v, const Model& m)
{
    for (int r = 0; r < std::min(v.RowCount(), static_cast<int>(m.Rows.size())); ++r)
        if (KeyText(v.GetRowIndexes(r)) != KeyText(m.Rows[static_cast<std::size_t>(r)].Indexes))
            return "row " + std::to_string(r) + " is " + KeyText(v.GetRowIndexes(r)) + ", model " +
                   KeyText(m.Rows[static_cast<std::size_t>(r)].Indexes);
    for (int c = 0; c < std::min(v.ColCount(), static_cast<int>(m.Columns.size())); ++c)
        if (KeyText(v.GetColumnIndexes(c)) != KeyText(m.Columns[static_cast<std::size_t>(c)].Indexes))
            return "column " + std::to_string(c) + " is " + KeyText(v.GetColumnIndexes(c)) + ", model " +
                   KeyText(m.Columns[static_cast<std::size_t>(c)].Indexes);
    if (v.RowCount() != static_cast<int>(m.Rows.size()) || v.ColCount() != static_cast<int>(m.Columns.size()))
        return "size " + std::to_string(v.RowCount()) + "x" + std::to_string(v.ColCount()) + ", model " +
               std::to_string(m.Rows.size()) + "x" + std::to_string(m.Columns.size());
    for (int r = 0; r < v.RowCount(); ++r)
        for (int c = 0; c < v.ColCount(); ++c)
            for (int k = 0; k < v.CellLevels(); ++k) {
                const Variant& want = m.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)][static_cast<std::size_t>(k)].Value;
                const Variant got = v.GetValue(r, c, k);
                if (!Same(got, want))
                    return "cell " + KeyText(v.GetRowIndexes(r)) + " x " + KeyText(v.GetColumnIndexes(c)) + " level " +
                           std::to_string(k) + ": " + Describe(got) + ", model " + Describe(want);
            }
    return {};
}

TEST(CrossModel, RandomRecordsMatchAPlainModelInEveryCellAndTotal)
{
    for (unsigned seed = 1; seed <= 600; ++seed) {
        const Shape s = RandomShape(seed);
        crosstest::ViewRig rig;
        Fill(rig.view, s);
        const std::string difference = Compare(rig.view, Build(s));
        ASSERT_EQ(difference, "") << "seed " << seed;
    }
}

} // namespace cross_model_test
