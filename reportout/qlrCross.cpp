// The cross-tab's matrix: key collections kept sorted by bisection (or in
// arrival or grouping order), per-row cell blocks, adding records, and the
// subtotal and grand-total rows and columns with their computed values.
#include "reportout/qlrCross.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <unordered_map>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace qlr {

namespace {

const std::string kTotalMark = "@@@";
const std::string kCrLf = "\r\n";

// Relation of a and b; a number against a text the Variant type cannot
// compare falls back to comparing their texts.
rtl::TVariantRelationship Relation(const rtl::Variant& a, const rtl::Variant& b)
{
    try {
        return rtl::VarCompareValue(a, b);
    } catch (const rtl::Exception&) {
        const std::string x = rtl::VarToStr(a), y = rtl::VarToStr(b);
        return x == y ? rtl::TVariantRelationship::vrEqual
                      : (x < y ? rtl::TVariantRelationship::vrLessThan : rtl::TVariantRelationship::vrGreaterThan);
    }
}

// Variant addition that keeps the left value when the two cannot add.
rtl::Variant AddValues(const rtl::Variant& a, const rtl::Variant& b)
{
    try {
        return a + b;
    } catch (const rtl::Exception&) {
        return a;
    }
}

bool AllNull(const TqlrVariantArray& a)
{
    return std::all_of(a.begin(), a.end(), [](const rtl::Variant& v) { return v.IsNull(); });
}

// The first level at which two keys differ; their length when none does.
int FirstDifference(const TqlrVariantArray& a, const TqlrVariantArray& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t l = 0; l < n; ++l)
        if (CompareCrossKeyValues(a[l], b[l]) != 0) return static_cast<int>(l);
    return static_cast<int>(n);
}

TqlrVariantArray Padded(const TqlrVariantArray& a, int n)
{
    TqlrVariantArray r(static_cast<std::size_t>(std::max(n, 0)), rtl::Variant::Null());
    for (std::size_t i = 0; i < r.size() && i < a.size(); ++i) r[i] = a[i];
    return r;
}

} // namespace

// ------------------------------------------------------------ key collections

namespace {

// The classes of key values in their order. A number and a text are never
// one key: numbers compare by value, texts character for character.
enum class TKeyClass { Null, Boolean, Numeric, Text, Other };

// A number as the order sees it: an integer exactly, any other as a double.
struct TKeyNumber {
    bool Integer = true;
    int64_t I = 0;
    double D = 0;
};

TKeyNumber NumberOfDouble(double d)
{
    if (d == 0) d = 0;  // -0 and 0 are one value
    // An integral double within the 64-bit range is that integer.
    if (d == std::nearbyint(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return {true, static_cast<int64_t>(d), 0};
    return {false, 0, d};
}

// A key value sorted out once: its class, its value and its text.
struct TKeyValue {
    TKeyClass Class = TKeyClass::Null;
    bool Flag = false;    // a Boolean's value
    TKeyNumber Number;
    std::string Text;
};

std::string OtherText(const rtl::Variant& v)
{
    try {
        return rtl::VarToStr(v);
    } catch (const rtl::Exception&) {
        return std::string();
    }
}

TKeyValue KeyValueOf(const rtl::Variant& v)
{
    TKeyValue k;
    if (v.IsNull()) return k;
    if (v.IsBoolean()) {
        k.Class = TKeyClass::Boolean;
        k.Flag = v.AsBoolean();
        return k;
    }
    if (v.IsNumeric()) {
        k.Class = TKeyClass::Numeric;
        bool exact = false;
        if (v.IsInteger()) {
            try {
                k.Number = {true, v.AsInt64(), 0};
                exact = true;
            } catch (const rtl::Exception&) {  // an unsigned value beyond the signed range
            }
        }
        if (!exact) k.Number = NumberOfDouble(v.AsDouble());
        return k;
    }
    if (v.IsString() || v.IsEmpty()) {
        k.Text = v.AsString();
        k.Class = TKeyClass::Text;
        return k;
    }
    k.Class = TKeyClass::Other;
    k.Text = OtherText(v);
    return k;
}

template <class T>
int Sign(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// An integer against a double that is no integer of the 64-bit range (NaN
// behind everything).
int CompareIntegerWithDouble(int64_t i, double d)
{
    if (std::isnan(d) || d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    const int64_t whole = static_cast<int64_t>(std::floor(d));
    return i <= whole ? -1 : 1;  // d lies strictly between whole and whole + 1
}

int CompareNumbers(const TKeyNumber& a, const TKeyNumber& b)
{
    if (a.Integer && b.Integer) return Sign(a.I, b.I);
    if (a.Integer) return CompareIntegerWithDouble(a.I, b.D);
    if (b.Integer) return -CompareIntegerWithDouble(b.I, a.D);
    if (std::isnan(a.D) || std::isnan(b.D)) return Sign(std::isnan(a.D), std::isnan(b.D));
    return Sign(a.D, b.D);
}

int CompareKeyValues(const TKeyValue& a, const TKeyValue& b)
{
    if (a.Class != b.Class) return Sign(static_cast<int>(a.Class), static_cast<int>(b.Class));
    switch (a.Class) {
    case TKeyClass::Null: return 0;
    case TKeyClass::Boolean: return Sign(a.Flag, b.Flag);
    case TKeyClass::Numeric: return CompareNumbers(a.Number, b.Number);
    case TKeyClass::Text:
    case TKeyClass::Other: return Sign(a.Text, b.Text);
    }
    return 0;
}

} // namespace

int CompareCrossKeyValues(const rtl::Variant& a, const rtl::Variant& b)
{
    return CompareKeyValues(KeyValueOf(a), KeyValueOf(b));
}

std::string CrossKeyText(const rtl::Variant& v)
{
    const TKeyValue k = KeyValueOf(v);
    std::string out(1, static_cast<char>('\1' + static_cast<int>(k.Class)));
    switch (k.Class) {
    case TKeyClass::Null: break;
    case TKeyClass::Boolean: out += k.Flag ? 't' : 'f'; break;
    case TKeyClass::Numeric:
        if (k.Number.Integer) {
            out += 'n' + std::to_string(k.Number.I);
        } else if (std::isnan(k.Number.D)) {
            out += "nnan";
        } else {
            char buf[40];
            std::snprintf(buf, sizeof buf, "n%.17g", k.Number.D);  // round-trips: equal texts, equal doubles
            out += buf;
        }
        break;
    case TKeyClass::Text:
    case TKeyClass::Other: out += k.Text; break;
    }
    return out;
}

// A key as an index looks it up: the texts of its levels (hash index) or its
// values sorted out (ordered tree).
struct TqlrIndexKey {
    std::vector<std::string> Levels;
    std::vector<TKeyValue> Values;
};

// Counts over a list that only grows at its end: adding to an entry and the
// sum of the entries before a position in O(log n) each (a Fenwick tree).
class TGrowingCounts {
public:
    void Append(int value)
    {
        const std::size_t i = Tree.size() + 1;  // 1-based
        const std::size_t low = i & (~i + 1);
        // Tree[i] covers entries (i - low, i]: the new entry plus those before it.
        Tree.push_back(value + Before(i - 1) - Before(i - low));
    }
    void Add(std::size_t at, int value)
    {
        for (std::size_t i = at + 1; i <= Tree.size(); i += i & (~i + 1)) Tree[i - 1] += value;
    }
    // The sum of the entries before position at.
    int Before(std::size_t at) const
    {
        int sum = 0;
        for (std::size_t i = at; i > 0; i -= i & (~i + 1)) sum += Tree[i - 1];
        return sum;
    }
    // The position whose entries before it sum to at most rank, with rank
    // falling inside it; rank is reduced by that sum.
    std::size_t Locate(int& rank) const
    {
        std::size_t at = 0;
        std::size_t step = 1;
        while (step * 2 <= Tree.size()) step *= 2;
        for (; step > 0; step /= 2)
            if (at + step <= Tree.size() && Tree[at + step - 1] <= rank) {
                at += step;
                rank -= Tree[at - 1];
            }
        return at;
    }

private:
    std::vector<int> Tree;
};

// The index of a collection while records are added. Arrival order maps
// whole keys to items. Grouping order keeps the keys as a tree of levels
// whose children stand in order of first arrival: its pre-order is the
// grouped order (a new key goes behind the last item sharing the most
// leading levels with it, which is the last leaf under that level); each
// node counts the items below each child, so that an item's position and
// the item at a position cost O(levels log n). Sorted orders keep the keys
// in an ordered tree by the collection's comparison that knows each key's
// rank.
class TqlrKeyIndex {
public:
    struct Node {
        std::unordered_map<std::string, Node*> Children;
        std::vector<Node*> Order;
        TGrowingCounts Below;  // items under each child of Order
        Node* Parent = nullptr;
        std::size_t InParent = 0;  // its place in the parent's Order
        TqlrIndexItem* Item = nullptr;
    };
    // The collection's comparison (Compare) as a strict order of whole
    // keys, on values sorted out once per key instead of once per comparison.
    struct SortedLess {
        TqlrSortArray Sort;
        bool operator()(const std::vector<TKeyValue>& a, const std::vector<TKeyValue>& b) const
        {
            for (std::size_t i = 0; i < a.size(); ++i)
                if (const int c = CompareKeyValues(a[i], b[i]))
                    return Sort[i] == TqlrCrossSortOrder::soAscending ? c < 0 : c > 0;
            return false;
        }
    };
    using TSortedTree = __gnu_pbds::tree<std::vector<TKeyValue>, TqlrIndexItem*, SortedLess, __gnu_pbds::rb_tree_tag,
                                         __gnu_pbds::tree_order_statistics_node_update>;

    TqlrKeyIndex(const TqlrSortArray& sort, int levels)
        : Mode(sort[0]), Sort(sort), Levels(levels), Sorted(SortedLess{sort})
    {
    }

    bool IsSorted() const { return Mode == TqlrCrossSortOrder::soAscending || Mode == TqlrCrossSortOrder::soDescending; }

    // The deepest node on the key's path and its depth.
    std::pair<Node*, int> Deepest(const std::vector<std::string>& key)
    {
        Node* n = &Root;
        int depth = 0;
        for (const std::string& level : key) {
            auto it = n->Children.find(level);
            if (it == n->Children.end()) break;
            n = it->second;
            ++depth;
        }
        return {n, depth};
    }
    TqlrIndexItem* Lookup(const TqlrIndexKey& key)
    {
        if (IsSorted()) {
            auto it = Sorted.find(key.Values);
            return it == Sorted.end() ? nullptr : it->second;
        }
        if (Mode == TqlrCrossSortOrder::soNone) {
            auto it = Exact.find(Joined(key.Levels));
            return it == Exact.end() ? nullptr : it->second.first;
        }
        auto [n, depth] = Deepest(key.Levels);
        return depth == static_cast<int>(key.Levels.size()) ? n->Item : nullptr;
    }
    // Grouping order: the leaf a new key goes behind (nullptr: last).
    Node* GroupPredecessor(const TqlrIndexKey& key)
    {
        auto [n, depth] = Deepest(key.Levels);
        if (depth == 0) return nullptr;
        while (!n->Order.empty()) n = n->Order.back();
        return n;
    }
    // Sorted orders: whether a new key goes behind every key held.
    bool GoesLast(const TqlrIndexKey& key) const
    {
        return Sorted.empty() || Sorted.get_cmp_fn()(std::prev(Sorted.end())->first, key.Values);
    }
    void Add(const TqlrIndexKey& key, TqlrIndexItem* item)
    {
        if (IsSorted()) {
            Sorted.insert({key.Values, item});
            return;
        }
        if (Mode == TqlrCrossSortOrder::soNone) {
            Exact.emplace(Joined(key.Levels), std::make_pair(item, static_cast<int>(Exact.size())));
            return;
        }
        auto [n, depth] = Deepest(key.Levels);
        for (std::size_t l = static_cast<std::size_t>(depth); l < key.Levels.size(); ++l) {
            Node* child = &Nodes.emplace_back();
            child->Parent = n;
            child->InParent = n->Order.size();
            n->Children.emplace(key.Levels[l], child);
            n->Order.push_back(child);
            n->Below.Append(0);
            n = child;
        }
        n->Item = item;
        ItemNodes[item] = n;
        for (Node* c = n; c->Parent; c = c->Parent) c->Parent->Below.Add(c->InParent, 1);
    }
    // The position of the key in the order: where it stands when held,
    // else where it goes.
    int Position(const TqlrIndexKey& key, TqlrIndexItem* held, int count)
    {
        if (IsSorted()) return static_cast<int>(Sorted.order_of_key(key.Values));
        if (Mode == TqlrCrossSortOrder::soNone) return held ? Exact.at(Joined(key.Levels)).second : count;
        if (held) return Rank(ItemNodes.at(held));
        const Node* behind = GroupPredecessor(key);
        return behind ? Rank(behind) + 1 : count;
    }
    // The item at a position of the order.
    TqlrIndexItem* At(int position)
    {
        if (IsSorted()) return Sorted.find_by_order(static_cast<std::size_t>(position))->second;
        const Node* n = &Root;
        for (;;) {
            if (n->Item) {
                if (position == 0) return n->Item;
                --position;
            }
            n = n->Order[n->Below.Locate(position)];
        }
    }
    // The items in their order.
    void Walk(std::vector<TqlrIndexItem*>& out) const
    {
        if (IsSorted()) {
            for (const auto& [key, item] : Sorted) out.push_back(item);
            return;
        }
        std::vector<const Node*> stack{&Root};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            if (n->Item) out.push_back(n->Item);
            for (auto it = n->Order.rbegin(); it != n->Order.rend(); ++it) stack.push_back(*it);
        }
    }

    const TqlrCrossSortOrder Mode;
    const TqlrSortArray Sort;
    const int Levels;

private:
    // The items before a node's item in pre-order.
    static int Rank(const Node* n)
    {
        int rank = 0;
        for (; n->Parent; n = n->Parent) {
            const Node* p = n->Parent;
            rank += p->Below.Before(n->InParent) + (p->Item ? 1 : 0);
        }
        return rank;
    }
    static std::string Joined(const std::vector<std::string>& key)
    {
        std::string s;
        for (const std::string& level : key) {
            const uint32_t n = static_cast<uint32_t>(level.size());
            s.append(reinterpret_cast<const char*>(&n), sizeof n);
            s += level;
        }
        return s;
    }

    // Arrival order: each key's item and its position.
    std::unordered_map<std::string, std::pair<TqlrIndexItem*, int>> Exact;
    Node Root;
    std::deque<Node> Nodes;
    std::unordered_map<const TqlrIndexItem*, Node*> ItemNodes;
    TSortedTree Sorted;
};

namespace {

TqlrIndexKey IndexKey(const TqlrVariantArray& padded, bool sorted)
{
    TqlrIndexKey key;
    if (sorted) {
        key.Values.reserve(padded.size());
        for (const rtl::Variant& v : padded) key.Values.push_back(KeyValueOf(v));
        return key;
    }
    key.Levels.reserve(padded.size());
    for (const rtl::Variant& v : padded) key.Levels.push_back(CrossKeyText(v));
    return key;
}

} // namespace

TqlrIndexCollection::TqlrIndexCollection(int indexesCount, const TqlrSortArray& sort)
    : FIndexesCount(indexesCount), FSortOrder(sort)
{
}

TqlrIndexCollection::~TqlrIndexCollection() = default;

TqlrKeyIndex* TqlrIndexCollection::KeyIndex() const
{
    const bool indexed = FIndexesCount >= 1;
    if (FKeyIndex && (!indexed || FKeyIndex->Sort != FSortOrder || FKeyIndex->Levels != FIndexesCount)) DropKeyIndex();
    if (!FKeyIndex && indexed && FItems.empty())
        FKeyIndex = std::make_unique<TqlrKeyIndex>(FSortOrder, FIndexesCount);
    return FKeyIndex.get();
}

void TqlrIndexCollection::SettleOrder() { DropKeyIndex(); }

void TqlrIndexCollection::RemoveItems(const std::function<bool(const TqlrIndexItem&)>& drop)
{
    DropKeyIndex();
    std::erase_if(FItems, [&](const std::unique_ptr<TqlrIndexItem>& item) { return drop(*item); });
}

void TqlrIndexCollection::DropKeyIndex() const
{
    PutInOrder();
    FKeyIndex.reset();
}

void TqlrIndexCollection::PutInOrder() const
{
    if (!FOrderStale) return;
    FOrderStale = false;
    std::vector<TqlrIndexItem*> order;
    order.reserve(FItems.size());
    FKeyIndex->Walk(order);
    for (auto& p : FItems) p.release();
    for (std::size_t i = 0; i < order.size(); ++i) FItems[i].reset(order[i]);
}

TqlrIndexItem* TqlrIndexCollection::ItemInOrder(int i) const
{
    return FKeyIndex->At(i);
}

TqlrIndexItem* TqlrIndexCollection::ItemOf(const TqlrVariantArray& indexes)
{
    TqlrKeyIndex* index = KeyIndex();
    if (!index) {
        int i = 0;
        if (Find(indexes, i)) return Items(i);
        return InsertItem(i, indexes);
    }
    const TqlrIndexKey key = IndexKey(Padded(indexes, FIndexesCount), index->IsSorted());
    if (TqlrIndexItem* found = index->Lookup(key)) return found;
    // Where it goes: behind the last item, or elsewhere (which reorders).
    const TqlrKeyIndex::Node* behind =
        index->Mode == TqlrCrossSortOrder::soGrouping ? index->GroupPredecessor(key) : nullptr;
    const bool sortedLast = index->IsSorted() && index->GoesLast(key);
    FAddingKey = &key;
    TqlrIndexItem* item = nullptr;
    try {
        item = InsertItem(Count(), indexes);
    } catch (...) {
        FAddingKey = nullptr;
        throw;
    }
    FAddingKey = nullptr;
    // A key placed anywhere but behind the last item reorders the list,
    // which Items does once when next asked.
    if (index->IsSorted() ? !sortedLast : behind && behind->Item != FItems[FItems.size() - 2].get()) FOrderStale = true;
    return item;
}


int TqlrIndexCollection::Compare(const TqlrVariantArray& a, const TqlrVariantArray& k) const
{
    int result = 1;
    for (int i = 0; i < FIndexesCount; ++i) {
        const rtl::Variant& ai = a[static_cast<std::size_t>(i)];
        const rtl::Variant& ki = k[static_cast<std::size_t>(i)];
        // One order over every kind (Null first): a total order, so that
        // bisection and the ordered tree find every stored key.
        const int c = CompareCrossKeyValues(ai, ki);
        if (c == 0) {
            result = 0;
            continue;
        }
        if (result == 0 && FSortOrder[0] == TqlrCrossSortOrder::soGrouping) return i + 2;
        const bool asc = FSortOrder[static_cast<std::size_t>(i)] == TqlrCrossSortOrder::soAscending;
        return asc ? c : -c;
    }
    return result;
}

bool TqlrIndexCollection::Find(const TqlrVariantArray& indexes, int& index) const
{
    const TqlrVariantArray key = Padded(indexes, FIndexesCount);
    if (TqlrKeyIndex* keyIndex = KeyIndex()) {
        const TqlrIndexKey levels = IndexKey(key, keyIndex->IsSorted());
        TqlrIndexItem* found = keyIndex->Lookup(levels);
        index = keyIndex->Position(levels, found, Count());
        return found != nullptr;
    }
    const TqlrCrossSortOrder first = FSortOrder[0];
    if (first == TqlrCrossSortOrder::soNone || first == TqlrCrossSortOrder::soGrouping) {
        index = Count();
        int best = 0;
        for (int i = 0; i < Count(); ++i) {
            const int c = Compare(Items(i)->FIndexes, key);
            if (c == 0) {
                index = i;
                return true;
            }
            if (c > 2 && c >= best) {
                index = i + 1;
                best = c;
            }
        }
        return false;
    }
    int low = 0, high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = Compare(Items(middle)->FIndexes, key);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                low = middle;
            }
        }
    }
    index = low;
    return found;
}

TqlrIndexItem* TqlrIndexCollection::InsertItem(int index, const TqlrVariantArray& indexes)
{
    std::unique_ptr<TqlrIndexItem> item = NewItem();
    item->FIndexes = Padded(indexes, FIndexesCount);
    TqlrIndexItem* raw = item.get();
    if (FAddingKey) {
        FItems.push_back(std::move(item));
        try {
            FKeyIndex->Add(*FAddingKey, raw);
        } catch (...) {
            FItems.pop_back();
            throw;
        }
        return raw;
    }
    // A place chosen by the caller (the totals) is kept by the linear search
    // from now on.
    DropKeyIndex();
    if (index < 0) index = 0;
    if (index >= Count())
        FItems.push_back(std::move(item));
    else
        FItems.insert(FItems.begin() + index, std::move(item));
    return raw;
}

void TqlrIndexCollection::PlaceAppended(int kept, const std::vector<int>& before)
{
    PutInOrder();
    std::vector<std::unique_ptr<TqlrIndexItem>> placed;
    placed.reserve(FItems.size());
    std::size_t k = 0;
    for (int j = 0; j <= kept; ++j) {
        while (k < before.size() && before[k] <= j) placed.push_back(std::move(FItems[static_cast<std::size_t>(kept) + k++]));
        if (j < kept) placed.push_back(std::move(FItems[static_cast<std::size_t>(j)]));
    }
    FItems.swap(placed);
    // The items no longer stand in the index's order.
    FKeyIndex.reset();
}

TqlrIndexItem* TqlrCrossColumns::InsertItem(int index, const TqlrVariantArray& indexes)
{
    auto* c = static_cast<TqlrCrossColumn*>(TqlrIndexCollection::InsertItem(index, indexes));
    c->FCellIndex = FNextCellIndex++;
    return c;
}

TqlrCrossColumn* TqlrCrossColumns::Column(const TqlrVariantArray& indexes)
{
    return static_cast<TqlrCrossColumn*>(ItemOf(indexes));
}

TqlrIndexItem* TqlrCrossRows::InsertItem(int index, const TqlrVariantArray& indexes)
{
    auto* r = static_cast<TqlrCrossRow*>(TqlrIndexCollection::InsertItem(index, indexes));
    r->FCellLevels = FCellLevels;
    return r;
}

TqlrCrossRow* TqlrCrossRows::Row(const TqlrVariantArray& indexes)
{
    return static_cast<TqlrCrossRow*>(ItemOf(indexes));
}

TqlrCellChain TqlrCrossRow::GetCell(int index)
{
    const std::size_t levels = static_cast<std::size_t>(std::max(FCellLevels, 0));
    if (index < 0) return {};
    const std::size_t from = static_cast<std::size_t>(index) * levels;
    if (from + levels > FCells.size()) FCells.resize(from + levels);
    return TqlrCellChain(FCells).subspan(from, levels);
}

const TqlrCrossCell* TqlrCrossRow::CellAt(int index1, int index2) const
{
    const std::size_t levels = static_cast<std::size_t>(std::max(FCellLevels, 0));
    if (index1 < 0 || index2 < 0 || static_cast<std::size_t>(index2) >= levels) return nullptr;
    const std::size_t at = static_cast<std::size_t>(index1) * levels + static_cast<std::size_t>(index2);
    return at < FCells.size() ? &FCells[at] : nullptr;
}

rtl::Variant TqlrCrossRow::GetCellValue(int index1, int index2) const
{
    const TqlrCrossCell* cell = CellAt(index1, index2);
    return cell ? cell->Value : rtl::Variant::Null();
}

void TqlrCrossRow::SetCellValue(int index1, int index2, const rtl::Variant& value)
{
    TqlrCellChain chain = GetCell(index1);
    if (index2 < 0 || index2 >= static_cast<int>(chain.size())) return;
    TqlrCrossCell& cell = chain[static_cast<std::size_t>(index2)];
    cell.Value = cell.Value.IsNull() ? value : AddValues(cell.Value, value);
}

// ------------------------------------------------------------------ the matrix

std::vector<TqlrCrossFunction> TqlrCustomCrossView::Functions() const
{
    return {FCellFunctions.begin(), FCellFunctions.begin() + std::clamp(FCellLevels, 0, kCrossMaxLevels)};
}

void TqlrCustomCrossView::AddValue(const TqlrVariantArray& rows, const TqlrVariantArray& columns,
                                   const TqlrVariantArray& cells)
{
    if (!IsCrossValid()) throw rtl::Exception("Cross-tab is not valid");
    if (!FRows) return;
    const TqlrVariantArray r = Padded(rows, FRowLevels), c = Padded(columns, FColumnLevels),
                           v = Padded(cells, FCellLevels);
    if (SuppressNullRecords && AllNull(r) && AllNull(c) && AllNull(v)) return;
    const TqlrVariantArray nullKey{rtl::Variant::Null()};
    TqlrCrossColumn* column = FColumns->Column(FNoColumns ? nullKey : c);
    TqlrCrossRow* row = FRows->Row(FNoRows ? nullKey : r);
    TqlrCellChain chain = row->GetCell(column->FCellIndex);
    for (int i = 0; i < FCellLevels && i < static_cast<int>(chain.size()); ++i)
        AccumulateCell(chain[static_cast<std::size_t>(i)], FCellFunctions[static_cast<std::size_t>(i)],
                       v[static_cast<std::size_t>(i)]);
}

namespace {

// The lines of a text parted by CR LF, in order (a text without one is one
// line; an empty text is one empty line).
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find(kCrLf, from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) return lines;
        from = end + kCrLf.size();
    }
}

// Whether the joined texts of a cell hold text as lines of their own.
bool HoldsText(TqlrCrossCell& cell, const std::string& text)
{
    return cell.TextLines.Holds(cell.Value.TextRef(), text);
}

// Appends text to the cell's joined texts as a line of its own, in place.
void AppendLine(TqlrCrossCell& cell, const std::string& text)
{
    cell.Value.AppendText(kCrLf + text);
    cell.TextLines.Appended(text, cell.Value.TextRef().size());
}

} // namespace

// Each distinct line gets a number; the cell's lines as a sequence of
// numbers go into a suffix automaton, where every run of whole lines the
// cell holds is a path from state 0.  Appending a line costs amortised
// constant work, a test walks the text's own lines, and the automaton has
// at most two states and three moves per line, whatever the line counts.
struct TqlrCrossTextLines::TIndex {
    std::unordered_map<std::string, std::uint32_t> Numbers;
    struct TState {
        std::uint32_t Length = 0;         // of the longest run reaching it
        std::int64_t Link = -1;           // state of its longest other suffix
        std::vector<std::uint32_t> Out;   // line numbers it moves on
    };
    std::vector<TState> States{TState{}};
    std::unordered_map<std::uint64_t, std::uint32_t> Moves;  // (state, line number) -> state
    std::uint32_t Last = 0;

    static std::uint64_t Key(std::uint32_t state, std::uint32_t number)
    {
        return (static_cast<std::uint64_t>(state) << 32) | number;
    }
    // The state reached from state on number, -1 for none.
    std::int64_t Move(std::uint32_t state, std::uint32_t number) const
    {
        auto it = Moves.find(Key(state, number));
        return it == Moves.end() ? -1 : static_cast<std::int64_t>(it->second);
    }
    void SetMove(std::uint32_t state, std::uint32_t number, std::uint32_t to)
    {
        auto [it, made] = Moves.insert_or_assign(Key(state, number), to);
        if (made) States[state].Out.push_back(number);
    }
    // Appends a line number; returns the states visited.
    std::uint64_t Append(std::uint32_t number)
    {
        std::uint64_t steps = 1;
        const auto cur = static_cast<std::uint32_t>(States.size());
        States.push_back({States[Last].Length + 1, -1, {}});
        std::int64_t p = Last;
        for (; p >= 0 && Move(static_cast<std::uint32_t>(p), number) < 0; p = States[p].Link, ++steps)
            SetMove(static_cast<std::uint32_t>(p), number, cur);
        Last = cur;
        if (p < 0) {
            States[cur].Link = 0;
            return steps;
        }
        const auto q = static_cast<std::uint32_t>(Move(static_cast<std::uint32_t>(p), number));
        if (States[p].Length + 1 == States[q].Length) {
            States[cur].Link = q;
            return steps;
        }
        const auto clone = static_cast<std::uint32_t>(States.size());
        States.push_back({States[p].Length + 1, States[q].Link, {}});
        const std::vector<std::uint32_t> out = States[q].Out;
        for (std::uint32_t c : out) SetMove(clone, c, Moves.at(Key(q, c)));
        steps += out.size();
        for (; p >= 0 && Move(static_cast<std::uint32_t>(p), number) == q; p = States[p].Link, ++steps)
            SetMove(static_cast<std::uint32_t>(p), number, clone);
        States[q].Link = clone;
        States[cur].Link = clone;
        return steps;
    }
};

TqlrCrossTextLines::TqlrCrossTextLines() = default;
TqlrCrossTextLines::TqlrCrossTextLines(const TqlrCrossTextLines& o)
    : FIndex(o.FIndex ? std::make_unique<TIndex>(*o.FIndex) : nullptr), FLength(o.FLength), FWork(o.FWork)
{
}
TqlrCrossTextLines::TqlrCrossTextLines(TqlrCrossTextLines&&) noexcept = default;
TqlrCrossTextLines& TqlrCrossTextLines::operator=(const TqlrCrossTextLines& o)
{
    if (this != &o) *this = TqlrCrossTextLines(o);
    return *this;
}
TqlrCrossTextLines& TqlrCrossTextLines::operator=(TqlrCrossTextLines&&) noexcept = default;
TqlrCrossTextLines::~TqlrCrossTextLines() = default;

void TqlrCrossTextLines::Read(const std::string& joined)
{
    FIndex = std::make_unique<TIndex>();
    for (const std::string& line : LinesOf(joined)) AddLine(line);
    FLength = joined.size();
}

void TqlrCrossTextLines::AddLine(const std::string& line)
{
    TIndex& x = *FIndex;
    const auto number = x.Numbers.emplace(line, static_cast<std::uint32_t>(x.Numbers.size())).first->second;
    FWork += x.Append(number);
}

bool TqlrCrossTextLines::Holds(const std::string& joined, const std::string& text)
{
    if (!FIndex || FLength != joined.size()) Read(joined);
    const TIndex& x = *FIndex;
    std::int64_t state = 0;
    for (const std::string& line : LinesOf(text)) {
        ++FWork;
        auto it = x.Numbers.find(line);
        if (it == x.Numbers.end()) return false;
        state = x.Move(static_cast<std::uint32_t>(state), it->second);
        if (state < 0) return false;
    }
    return true;
}

void TqlrCrossTextLines::Appended(const std::string& text, std::size_t joinedLength)
{
    if (!FIndex) return;
    for (const std::string& line : LinesOf(text)) AddLine(line);
    FLength = joinedLength;
}

// One record's value into a cell by the level's function: Min and Max keep
// the extreme, Avg keeps the sum and counts the values (the totals divide),
// Count counts the non-Null values, the others add (texts join by lines).
void TqlrCustomCrossView::AccumulateCell(TqlrCrossCell& cell, TqlrCrossFunction function, rtl::Variant value) const
{
    if (function == TqlrCrossFunction::cfCount) value = rtl::Variant(value.IsNull() ? 0 : 1);
    if (cell.Value.IsNull()) {
        cell.Value = value;
        cell.Count = 1;
        return;
    }
    if (value.IsNull()) return;  // adding nothing keeps what the cell holds
    if (function == TqlrCrossFunction::cfMin || function == TqlrCrossFunction::cfMax) {
        const rtl::TVariantRelationship wanted = function == TqlrCrossFunction::cfMin
                                                     ? rtl::TVariantRelationship::vrLessThan
                                                     : rtl::TVariantRelationship::vrGreaterThan;
        if (Relation(value, cell.Value) == wanted) cell.Value = value;
        return;
    }
    if (cell.Value.IsString()) {
        const std::string text = rtl::VarToStr(value);
        if (!AllowDuplicates && HoldsText(cell, text)) return;
        AppendLine(cell, text);
        return;
    }
    cell.Value = AddValues(cell.Value, value);
    if (function == TqlrCrossFunction::cfAvg) ++cell.Count;
}

namespace {

// An Avg cell's value: the sum it keeps over its count (a count of 0, a
// group with no values, leaves the sum, which is 0 then); a sum that cannot
// be divided (a text) is shown as it is.
rtl::Variant AverageOf(const rtl::Variant& sum, int count)
{
    if (sum.IsNull() || count == 0) return sum;
    try {
        return sum / rtl::Variant(count);
    } catch (const rtl::Exception&) {
        return sum;
    }
}

} // namespace

rtl::Variant TqlrCustomCrossView::GetValue(int aRow, int aColumn, int aCell)
{
    if (!FRows || aRow < 0 || aRow >= FRows->Count() || aColumn < 0 || aColumn >= FColumns->Count())
        return rtl::Variant::Null();
    const TqlrCrossCell* cell = FRows->Items(aRow)->CellAt(FColumns->Items(aColumn)->FCellIndex, aCell);
    if (!cell) return rtl::Variant::Null();
    if (aCell < kCrossMaxLevels && FCellFunctions[static_cast<std::size_t>(aCell)] == TqlrCrossFunction::cfAvg)
        return AverageOf(cell->Value, cell->Count);
    return cell->Value;
}

int TqlrCustomCrossView::RowCount() const { return FRows ? FRows->Count() : 0; }
int TqlrCustomCrossView::ColCount() const { return FColumns ? FColumns->Count() : 0; }

namespace {

rtl::Variant KeyOf(const TqlrIndexCollection* c, int i)
{
    if (!c || i < 0 || i >= c->Count()) return rtl::Variant::Null();
    return rtl::VarArrayOf(c->Items(i)->FIndexes);
}

bool IsTotalItem(const TqlrIndexCollection* c, int i)
{
    return c && i >= 0 && i < c->Count() && c->Items(i)->FIsTotal;
}

} // namespace

rtl::Variant TqlrCustomCrossView::GetRowIndexes(int aRow) const { return KeyOf(FRows.get(), aRow); }
rtl::Variant TqlrCustomCrossView::GetColumnIndexes(int aColumn) const { return KeyOf(FColumns.get(), aColumn); }
bool TqlrCustomCrossView::IsTotalRow(int index) const { return IsTotalItem(FRows.get(), index); }
bool TqlrCustomCrossView::IsTotalColumn(int index) const { return IsTotalItem(FColumns.get(), index); }
bool TqlrCustomCrossView::IsGrandTotalRow(int index) const { return index + 1 == RowCount(); }
bool TqlrCustomCrossView::IsGrandTotalColumn(int index) const { return index + 1 == ColCount(); }

// ---------------------------------------------------------------------- totals

namespace {

// The caption of a total from its template's lines, its group's value in
// place of "[value]", the lines joined by CR LF.
std::string TotalCaption(TqlrCustomMemoView* memo, const rtl::Variant* groupValue)
{
    std::string s;
    const auto lines = memo->Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? kCrLf : std::string()) + rtl::UTF16ToUTF8(lines[i]);
    if (!groupValue) return s;
    const std::size_t at = rtl::UpperCase(s).find("[VALUE]");
    if (at != std::string::npos) s.replace(at, 7, rtl::VarToStr(*groupValue));
    return s;
}

} // namespace

void TqlrCustomCrossView::InsertTotals(TqlrCrossHeader* tree, TqlrIndexCollection* items, bool showGrand,
                                       const std::vector<TqlrCustomMemoView*>& totalMemos)
{
    if (items->Count() == 0) return;
    // The data items in their order once, and the key index let go: the
    // totals take places of their own.
    items->SettleOrder();
    // In every order the items stand grouped by their leading levels (a run
    // of arrival order is a group of its own), so each level's node is the
    // last child or a new one: no search among the children.
    const bool lastChildOnly = true;
    const int n = items->FIndexesCount;
    const int dataItems = items->Count();
    // Totals are appended as they come and moved before the data item they
    // precede once at the end (one pass, where inserting each would move
    // every item behind it).
    std::vector<int> totalBefore;
    int i = 0;
    const TqlrVariantArray* last = &items->Items(0)->FIndexes;
    // The key of the totals behind the last data item: its levels, each
    // total's level marked as it comes (copied at the first total).
    TqlrVariantArray totalKey;
    bool totalKeyTaken = false;
    auto keyOfTotals = [&]() -> TqlrVariantArray& {
        if (!totalKeyTaken) totalKey = *last;
        totalKeyTaken = true;
        return totalKey;
    };
    auto visibleTotal = [&](int k) {
        return k >= 0 && k < static_cast<int>(totalMemos.size()) && totalMemos[static_cast<std::size_t>(k)]->Visible();
    };
    auto addTotal = [&](int k, const rtl::Variant* groupValue) {
        TqlrVariantArray& key = keyOfTotals();
        tree->AddTotal(key, k, TotalCaption(totalMemos[static_cast<std::size_t>(k)], groupValue));
        // The item keeps the mark at the total's level, as scripts read it
        // through the indexes; the flag, not the mark, tells it a total.
        key[static_cast<std::size_t>(k)] = rtl::Variant(kTotalMark);
        items->InsertItem(items->Count(), key)->FIsTotal = true;
        totalBefore.push_back(i);
    };
    // The totals of the groups that end where the keys first differ at level j.
    auto emitGroupTotals = [&](int j) {
        for (int k = n - 1; k >= j + 1; --k)
            if (visibleTotal(k)) addTotal(k, &(*last)[static_cast<std::size_t>(k - 1)]);
    };
    for (; i < dataItems; ++i) {
        const TqlrVariantArray& cur = items->Items(i)->FIndexes;
        if (i > 0) emitGroupTotals(FirstDifference(*last, cur));
        tree->AddValues(cur, lastChildOnly);
        last = &cur;
        totalKeyTaken = false;
    }
    // Every group ends with the last key, whatever its values (a Null at
    // the first level too).
    emitGroupTotals(0);
    if (showGrand && visibleTotal(0)) addTotal(0, nullptr);
    items->PlaceAppended(dataItems, totalBefore);
}

namespace {

// The running value of one cell function over the cells of a group, worked
// as the Variant works it (32-bit integers widen to 64 bits, an integer
// overflow gives a double, a double sum is the extended sum rounded, a sum
// that overflows or turns undefined is skipped), but on plain numbers while
// every value is an integer or a double; any other value (a text, a date, a
// currency) hands the running value over to the Variant's own arithmetic.
class TTotalValue {
public:
    void Reset(TqlrCrossFunction f)
    {
        FFunction = f;
        FCount = 0;
        const bool additive = f == TqlrCrossFunction::cfSum || f == TqlrCrossFunction::cfAvg ||
                              f == TqlrCrossFunction::cfCount;
        FKind = additive ? kInt32 : kNull;
        FInt = 0;
    }
    // A cell's value and, for an average, the number of values it sums.
    void Add(const rtl::Variant& v, int count)
    {
        if (v.IsNull()) return;
        try {
            switch (FFunction) {
            case TqlrCrossFunction::cfSum:
            case TqlrCrossFunction::cfCount: Sum(v); break;
            case TqlrCrossFunction::cfAvg:
                if (Sum(v)) FCount += count;
                break;
            case TqlrCrossFunction::cfMin:
            case TqlrCrossFunction::cfMax: Extreme(v, FFunction == TqlrCrossFunction::cfMin); break;
            case TqlrCrossFunction::cfNone: break;
            }
        } catch (const rtl::Exception&) {
            // A value the function cannot take (a text under cfSum) is skipped.
        }
    }
    rtl::Variant Value() const
    {
        switch (FKind) {
        case kNull: return rtl::Variant::Null();
        case kInt32: return rtl::Variant(static_cast<int32_t>(FInt));
        case kInt64: return rtl::Variant(static_cast<long long>(FInt));
        case kDouble: return rtl::Variant(FDouble);
        case kVariant: return FVariant;
        }
        return rtl::Variant::Null();
    }
    // The summed counts of an average (0 elsewhere).
    int Count() const { return static_cast<int>(FCount); }

private:
    enum TKind : uint8_t { kNull, kInt32, kInt64, kDouble, kVariant };
    // The kind of a plain number: a 32-bit or narrower integer, a 64-bit
    // one, a double; kVariant for any other value.
    static TKind KindOf(const rtl::Variant& v)
    {
        switch (v.VarType()) {
        case rtl::varSmallint:
        case rtl::varInteger:
        case rtl::varShortInt:
        case rtl::varByte:
        case rtl::varWord:
        case rtl::varLongWord: return kInt32;
        case rtl::varInt64: return kInt64;
        case rtl::varDouble: return kDouble;
        default: return kVariant;
        }
    }
    static bool IsInteger(TKind k) { return k == kInt32 || k == kInt64; }
    long double Extended() const { return FKind == kDouble ? static_cast<long double>(FDouble) : static_cast<long double>(FInt); }
    void ToVariant()
    {
        if (FKind == kVariant) return;
        FVariant = Value();
        FKind = kVariant;
    }
    // False when the value was skipped.
    bool Sum(const rtl::Variant& v)
    {
        const TKind k = KindOf(v);
        if (FKind == kVariant || FKind == kNull || k == kVariant) {
            ToVariant();
            FVariant = FVariant + v;
            return true;
        }
        if (IsInteger(FKind) && IsInteger(k)) {
            const int64_t y = v.AsInt64();
            int64_t r = 0;
            if (__builtin_add_overflow(FInt, y, &r)) {
                FDouble = static_cast<double>(static_cast<long double>(FInt) + static_cast<long double>(y));
                FKind = kDouble;
                return true;
            }
            const bool wide = FKind == kInt64 || k == kInt64;
            FKind = !wide && r >= INT32_MIN && r <= INT32_MAX ? kInt32 : kInt64;
            FInt = r;
            return true;
        }
        const long double x = Extended(), y = k == kDouble ? static_cast<long double>(v.AsDouble())
                                                           : static_cast<long double>(v.AsInt64());
        const double r = static_cast<double>(x + y);
        // Where the Variant raises (overflow, an undefined sum) the value is skipped.
        if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) return false;
        if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return false;
        FDouble = r;
        FKind = kDouble;
        return true;
    }
    void Extreme(const rtl::Variant& v, bool least)
    {
        const TKind k = KindOf(v);
        if (FKind == kNull && k != kVariant) {
            Take(v, k);
            return;
        }
        if (FKind == kVariant || FKind == kNull || k == kVariant) {
            ToVariant();
            if (FVariant.IsNull() || Relation(v, FVariant) == (least ? rtl::TVariantRelationship::vrLessThan
                                                                      : rtl::TVariantRelationship::vrGreaterThan))
                FVariant = v;
            return;
        }
        // Integers compare as integers, any other pair as extended numbers
        // (NaN against anything: equal, kept).
        bool beyond = false;
        if (IsInteger(FKind) && IsInteger(k)) {
            const int64_t y = v.AsInt64();
            beyond = least ? y < FInt : y > FInt;
        } else {
            const long double x = Extended(), y = k == kDouble ? static_cast<long double>(v.AsDouble())
                                                               : static_cast<long double>(v.AsInt64());
            beyond = least ? y < x : y > x;
        }
        if (beyond) Take(v, k);
    }
    void Take(const rtl::Variant& v, TKind k)
    {
        // Min and Max keep the value itself, its kind too.
        if (k == kDouble) {
            FDouble = v.AsDouble();
        } else {
            FInt = v.AsInt64();
            if (k == kInt32 && v.VarType() != rtl::varInteger) {
                FVariant = v;  // a narrower integer type keeps its own type
                FKind = kVariant;
                return;
            }
        }
        FKind = k;
    }

    TqlrCrossFunction FFunction = TqlrCrossFunction::cfNone;
    TKind FKind = kNull;
    int64_t FInt = 0;
    double FDouble = 0;
    int64_t FCount = 0;
    rtl::Variant FVariant;
};

// The nodes of a header tree whose groups have a total: every node with
// children, numbered, each with the number of its parent (-1 for the root).
struct TGroupSlots {
    std::unordered_map<const TqlrCrossHeader*, int> Slot;
    std::vector<int> Parent;
    int Of(const TqlrCrossHeader* node)
    {
        if (!node) return -1;
        const auto [it, made] = Slot.emplace(node, static_cast<int>(Parent.size()));
        const int slot = it->second;
        if (made) {
            Parent.push_back(-1);
            const int parent = Of(node->FParent);
            Parent[static_cast<std::size_t>(slot)] = parent;
        }
        return slot;
    }
};

// A data cell's values into the running values of every group above it
// (group: its leaf's parent).  An average cell keeps its sum and count (the
// view's GetValue divides): dividing in place would divide again at the next
// EndMatrix of a kept matrix.
void AddDataCell(TqlrCellChain chain, int group, const TGroupSlots& groups, std::vector<TTotalValue>& running,
                 const std::vector<TqlrCrossFunction>& funcs)
{
    const std::size_t levels = funcs.size();
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const TqlrCrossCell& cell = chain[k];
        for (int g = group; g >= 0; g = groups.Parent[static_cast<std::size_t>(g)])
            running[static_cast<std::size_t>(g) * levels + k].Add(cell.Value, cell.Count);
    }
}

// A total cell takes its group's running values (totals: one per level):
// an average its sum and count; the column pass gives a count its value as
// its count.
void SetTotalCell(TqlrCellChain chain, const TTotalValue* totals, const std::vector<TqlrCrossFunction>& funcs,
                  bool columnPass)
{
    for (std::size_t k = 0; k < chain.size(); ++k) {
        TqlrCrossCell& cell = chain[k];
        cell.Value = totals[k].Value();
        cell.Count = totals[k].Count();
        if (columnPass && funcs[k] == TqlrCrossFunction::cfCount && !cell.Value.IsNull()) {
            try {
                cell.Count = cell.Value.AsInteger();
            } catch (const rtl::Exception&) {
            }
        }
    }
}

} // namespace

// The totals of one direction, in one pass over the crossed items for each
// item of the other direction: every data cell's value goes into the
// running value of each group above it, and a total cell takes its group's
// value.  Average cells keep sum and count; GetValue divides.
void TqlrCustomCrossView::ComputeTotals(TqlrCrossHeader* tree, bool columnPass)
{
    const std::vector<TqlrCrossFunction> funcs = Functions();
    const std::vector<TqlrCrossHeader*> leaves = tree->TerminalItems();
    TqlrIndexCollection* iterated = columnPass ? static_cast<TqlrIndexCollection*>(FRows.get()) : FColumns.get();
    const int crossed = std::min(columnPass ? FColumns->Count() : FRows->Count(), static_cast<int>(leaves.size()));
    const std::size_t levels = funcs.size();
    // Each leaf's group (its parent) once, so that the pass walks numbers.
    TGroupSlots groups;
    std::vector<int> leafGroup(static_cast<std::size_t>(crossed));
    for (int j = 0; j < crossed; ++j) leafGroup[static_cast<std::size_t>(j)] = groups.Of(leaves[static_cast<std::size_t>(j)]->FParent);
    std::vector<TTotalValue> running(groups.Parent.size() * levels);
    std::vector<TqlrCrossColumn*> columns;
    std::vector<TqlrCrossRow*> rows;
    for (int c = 0; c < FColumns->Count(); ++c) columns.push_back(FColumns->Items(c));
    for (int r = 0; r < FRows->Count(); ++r) rows.push_back(FRows->Items(r));
    // Every row's block grown once to every column, totals too.
    int lastSlot = -1;
    for (const TqlrCrossColumn* column : columns) lastSlot = std::max(lastSlot, column->FCellIndex);
    if (lastSlot >= 0)
        for (TqlrCrossRow* row : rows) row->GetCell(lastSlot);
    for (int i = 0; i < iterated->Count(); ++i) {
        for (std::size_t g = 0; g < running.size(); ++g) running[g].Reset(funcs[g % levels]);
        for (int j = 0; j < crossed; ++j) {
            TqlrCrossRow* row = rows[static_cast<std::size_t>(columnPass ? i : j)];
            const TqlrCellChain chain = row->GetCell(columns[static_cast<std::size_t>(columnPass ? j : i)]->FCellIndex);
            const int group = leafGroup[static_cast<std::size_t>(j)];
            const std::size_t cells = std::min(levels, chain.size());
            if (!leaves[static_cast<std::size_t>(j)]->FIsTotal)
                AddDataCell(chain.first(cells), group, groups, running, funcs);
            else if (group >= 0)
                SetTotalCell(chain.first(cells), running.data() + static_cast<std::size_t>(group) * levels, funcs, columnPass);
        }
    }
}

} // namespace qlr
