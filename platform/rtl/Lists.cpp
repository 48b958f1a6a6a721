#include "platform/rtl/Lists.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace rtl {

namespace {

// Moves the element at from to to, the ones between one step towards
// from: only the elements between the two move.
template <class Items>
void RotateOne(Items& items, int from, int to)
{
    const auto at = items.begin();
    if (from < to) std::rotate(at + from, at + from + 1, at + to + 1);
    else std::rotate(at + to, at + from, at + from + 1);
}

} // namespace

// --- TList ----------------------------------------------------------------

void TList::Check(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TList::SetCount(int count)
{
    if (count < 0) throw EListError("List count out of bounds (" + std::to_string(count) + ")");
    FItems.resize(static_cast<std::size_t>(count));
}

void* TList::Items(int index) const
{
    Check(index);
    return FItems[static_cast<std::size_t>(index)].p;
}

int32_t TList::ItemRef(int index) const
{
    Check(index);
    return FItems[static_cast<std::size_t>(index)].ref;
}

void TList::SetItemRef(int index, int32_t ref)
{
    Check(index);
    FItems[static_cast<std::size_t>(index)].ref = ref;
}

void TList::SetItems(int index, void* item)
{
    Check(index);
    FItems[static_cast<std::size_t>(index)] = Slot{item};
}

int TList::Add(void* item)
{
    FItems.push_back(Slot{item});
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.insert(static_cast<std::size_t>(index), Slot{item});
}

void TList::Delete(int index)
{
    Check(index);
    FItems.erase(static_cast<std::size_t>(index));
}

int TList::Remove(void* item)
{
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

int TList::IndexOf(void* item) const
{
    auto it = std::find_if(FItems.begin(), FItems.end(), [item](const Slot& s) { return s.p == item; });
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void* TList::Extract(void* item)
{
    int i = IndexOf(item);
    if (i < 0) return nullptr;
    Delete(i);
    return item;
}

void TList::Exchange(int a, int b)
{
    Check(a);
    Check(b);
    std::swap(FItems[static_cast<std::size_t>(a)], FItems[static_cast<std::size_t>(b)]);
}

void TList::Move(int from, int to)
{
    if (from == to) return;
    Check(from);
    Check(to);
    RotateOne(FItems, from, to);
}

void TList::Sort(const std::function<int(void*, void*)>& compare)
{
    std::stable_sort(FItems.begin(), FItems.end(), [&](const Slot& a, const Slot& b) { return compare(a.p, b.p) < 0; });
}

// --- TStringList ----------------------------------------------------------

// Brackets a change of many items; the update ends even when an item is
// refused (a sorted list with dupError raises), so OnChange keeps firing.
// The end fires OnChange, whose raise reaches the caller unless the
// refusal is already on its way.
struct TStringList::UpdateScope {
    explicit UpdateScope(TStringList& list) : l(list) { l.BeginUpdate(); }
    ~UpdateScope() noexcept(false) { gate.Run([this] { l.EndUpdate(); }); }
    TStringList& l;
    rtl::TCallOutGate gate;
};

TStringList::TStringList(std::initializer_list<std::string> items)
{
    for (const auto& s : items) Add(s);
}

void TStringList::CheckSortable() const
{
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)]->s;
}

void TStringList::SetStrings(int index, const std::string& s)
{
    CheckSortable();
    CheckIndex(index);
    Changing();
    FItems[static_cast<std::size_t>(index)]->SetText(s);
    Changed({TStringsChangeKind::scChanged, index});
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)]->obj;
}

void TStringList::SetObjects(int index, TObject* obj)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)]->obj = obj;
    FItems[static_cast<std::size_t>(index)]->ref = 0;
}

int32_t TStringList::ObjectRef(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)]->ref;
}

void TStringList::SetObjectRef(int index, int32_t ref)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)]->ref = ref;
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const
{
    return FCaseSensitive ? CompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* obj)
{
    int index = Count();
    if (FSorted) {
        if (Find(s, index)) {
            if (FDuplicates == TDuplicates::dupIgnore) return index;
            if (FDuplicates == TDuplicates::dupError)
                throw EStringListError("String list does not allow duplicates");
        }
    }
    Changing();
    FItems.insert(static_cast<std::size_t>(index), std::make_unique<Item>(s, obj));
    Changed({TStringsChangeKind::scInserted, index});
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    UpdateScope update(*this);
    std::vector<Item> copies;
    copies.reserve(other.FItems.size());
    for (const auto& item : other.FItems) copies.push_back(*item);
    AddItems(std::move(copies));
}

// Unsorted, the items are appended.  Sorted, the result is the one of
// adding them one by one, without a search and an insertion per item:
// they are sorted once and merged with the list.  One by one, an item
// equal to one already there is dropped (dupIgnore), refused with the
// items before it added (dupError), or put before the equal ones
// (dupAccept: so equal new items end in the reverse of their order).
void TStringList::AddItems(std::vector<Item> items)
{
    if (items.empty()) return;
    Changing();
    if (!FSorted) {
        for (Item& item : items) FItems.push_back(std::make_unique<Item>(std::move(item)));
        Changed();
        return;
    }
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto less = [&](std::size_t a, std::size_t b) { return CompareStrings(items[a].s, items[b].s) < 0; };
    std::stable_sort(order.begin(), order.end(), less);
    std::size_t refused = items.size();
    if (FDuplicates == TDuplicates::dupError) refused = FirstRefusedDuplicate(items, order);
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (std::size_t k = 0; k < order.size();) {
        // A run of equal new items, in the order they came.
        std::size_t end = k + 1;
        while (end < order.size() && CompareStrings(items[order[k]].s, items[order[end]].s) == 0) ++end;
        int at = 0;
        if (FDuplicates == TDuplicates::dupAccept) {
            for (std::size_t j = end; j-- > k;) sorted.push_back(std::move(items[order[j]]));
        } else if (order[k] < refused && !Find(items[order[k]].s, at)) {
            sorted.push_back(std::move(items[order[k]]));
        }
        k = end;
    }
    MergeSorted(std::move(sorted));
    Changed();
    if (refused < items.size()) throw EStringListError("String list does not allow duplicates");
}

// Loads replace the lines: a sorted list that refuses duplicates refuses
// new lines holding two equal ones before it empties, so a failed load
// leaves it as it was.
void TStringList::ReplaceItems(std::vector<Item> items)
{
    if (FSorted && FDuplicates == TDuplicates::dupError && HoldsEqualItems(items))
        throw EStringListError("String list does not allow duplicates");
    UpdateScope update(*this);
    Clear();
    AddItems(std::move(items));
}

bool TStringList::HoldsEqualItems(const std::vector<Item>& items) const
{
    std::vector<const std::string*> texts;
    texts.reserve(items.size());
    for (const Item& item : items) texts.push_back(&item.s);
    std::sort(texts.begin(), texts.end(),
              [&](const std::string* a, const std::string* b) { return CompareStrings(*a, *b) < 0; });
    return std::adjacent_find(texts.begin(), texts.end(), [&](const std::string* a, const std::string* b) {
               return CompareStrings(*a, *b) == 0;
           }) != texts.end();
}

// The input position of the first item that one-by-one adding refuses: one
// equal to an item of the list or to an earlier new item.
std::size_t TStringList::FirstRefusedDuplicate(const std::vector<Item>& items,
                                               const std::vector<std::size_t>& order) const
{
    std::size_t first = items.size();
    for (std::size_t k = 0; k < order.size(); ++k) {
        int at = 0;
        const bool sameAsBefore = k > 0 && CompareStrings(items[order[k - 1]].s, items[order[k]].s) == 0;
        if (sameAsBefore || Find(items[order[k]].s, at)) first = std::min(first, order[k]);
    }
    return first;
}

// Merges sorted new items into the sorted list; a new item goes before
// equal ones already there, as Find places it.
void TStringList::MergeSorted(std::vector<Item> items)
{
    TItems merged;
    auto old = FItems.begin();
    for (Item& item : items) {
        for (; old != FItems.end() && CompareStrings((*old)->s, item.s) < 0; ++old) merged.push_back(std::move(*old));
        merged.push_back(std::make_unique<Item>(std::move(item)));
    }
    for (; old != FItems.end(); ++old) merged.push_back(std::move(*old));
    FItems = std::move(merged);
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* obj)
{
    CheckSortable();
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    Changing();
    FItems.insert(static_cast<std::size_t>(index), std::make_unique<Item>(s, obj));
    Changed({TStringsChangeKind::scInserted, index});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    FItems.erase(static_cast<std::size_t>(index));
    Changed({TStringsChangeKind::scDeleted, index});
}

void TStringList::Clear()
{
    if (FItems.empty()) return;
    Changing();
    FItems.clear();
    Changed();
}

void TStringList::Exchange(int a, int b)
{
    // Swapping two items would break the order Find relies on.
    CheckSortable();
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(FItems[static_cast<std::size_t>(a)], FItems[static_cast<std::size_t>(b)]);
    Changed();
}

void TStringList::Move(int from, int to)
{
    CheckSortable();
    if (from == to) return;
    CheckIndex(from);
    CheckIndex(to);
    Changing();
    RotateOne(FItems, from, to);
    Changed();
}

int TStringList::IndexOf(const std::string& s) const
{
    if (FSorted) {
        int i;
        return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[static_cast<std::size_t>(i)]->s, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(TObject* obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)]->obj == obj) return i;
    return -1;
}

bool TStringList::Find(const std::string& s, int& index) const
{
    // Binary search; with duplicates, the first of the equal ones.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(FItems[static_cast<std::size_t>(mid)]->s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::SortItems()
{
    std::stable_sort(FItems.begin(), FItems.end(), [&](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
        return CompareStrings(a->s, b->s) < 0;
    });
}

void TStringList::SetSorted(bool value)
{
    if (FSorted == value) return;
    if (value) Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (FCaseSensitive == value) return;
    FCaseSensitive = value;
    DropNameIndex();
    if (FSorted) Sort();
}

void TStringList::Sort()
{
    Changing();
    SortItems();
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // Another order would break the one Find relies on.
    CheckSortable();
    if (Count() < 2) return;
    Changing();
    // Sort a permutation with the caller's index comparison, then apply it.
    std::vector<int> order(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    TItems sorted;
    for (int i : order) sorted.push_back(std::move(FItems[static_cast<std::size_t>(i)]));
    FItems = std::move(sorted);
    Changed();
}

std::string TStringList::Names(int index) const
{
    const std::string& s = Strings(index);
    auto p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = Strings(index);
    auto p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

namespace {

// Lists shorter than this are searched line by line.
constexpr int kIndexedNames = 16;

// What one name of the lookup holds: its node, bucket and key.
std::size_t NameEntryBytes(std::size_t keySize) { return 80 + (keySize > 15 ? keySize + 1 : 0); }

} // namespace

int TStringList::IndexOfName(const std::string& name) const
{
    if (Count() < kIndexedNames) {
        for (int i = 0; i < Count(); ++i) {
            const std::string& s = FItems[static_cast<std::size_t>(i)]->s;
            auto p = s.find(FNameValueSeparator);
            if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
        }
        return -1;
    }
    if (!FNameIndex || FNameIndexSuspended) BuildNameIndex();
    const auto it = FNameIndex->find(NameKey(name));
    return it == FNameIndex->end() ? -1 : it->second;
}

std::string TStringList::NameKey(std::string_view name) const
{
    return FCaseSensitive ? std::string(name) : AnsiCaseKey(name);
}

void TStringList::BuildNameIndex() const
{
    FNameIndex = std::make_unique<std::unordered_map<std::string, int>>();
    FNameIndex->reserve(static_cast<std::size_t>(Count()));
    FNameIndexLines = 0;
    FNameIndexHeld.Set(0);
    for (int i = 0; i < Count(); ++i) IndexName(i);
    FNameIndexSuspended = false;
}

void TStringList::IndexName(int index) const
{
    const std::string& s = FItems[static_cast<std::size_t>(index)]->s;
    const auto p = s.find(FNameValueSeparator);
    if (p != std::string::npos) {
        std::string key = NameKey(std::string_view(s).substr(0, p));
        const std::size_t bytes = NameEntryBytes(key.size());
        if (FNameIndex->emplace(std::move(key), index).second) FNameIndexHeld.Set(FNameIndexHeld.Bytes() + bytes);
    }
    FNameIndexLines = index + 1;
}

void TStringList::FollowNameIndex(const TStringsChange& change)
{
    const bool kept = std::exchange(FNameKept, false);
    if (!FNameIndex) return;
    const bool appended = change.Kind == TStringsChangeKind::scInserted && change.Index == Count() - 1 &&
                          FNameIndexLines == Count() - 1;
    const bool renamedNone = kept && change.Kind == TStringsChangeKind::scChanged;
    if (!FNameIndexSuspended || !(appended || renamedNone)) return DropNameIndex();
    if (appended) IndexName(change.Index);
    FNameIndexSuspended = false;
}

void TStringList::DropNameIndex()
{
    FNameIndex.reset();
    FNameIndexLines = 0;
    FNameIndexSuspended = false;
    FNameIndexHeld.Set(0);
}

std::string TStringList::Values(const std::string& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(const std::string& name, const std::string& value)
{
    // A name holding the separator would be stored as a line whose name
    // ends at that separator: Values could never read it back.
    if (name.find(FNameValueSeparator) != std::string::npos)
        throw EStringListError("Invalid value name: '" + name + "'");
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = name + FNameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (FSorted && !KeepsOrderAt(i, line)) {
        ReplaceSorted(i, std::move(line));
    } else {
        Changing();
        FItems[static_cast<std::size_t>(i)]->SetText(line);
        FNameKept = true;   // the line keeps its name: the lookup still holds
        Changed({TStringsChangeKind::scChanged, i});
    }
}

// True when line may take the place of item i of a sorted list: the list
// stays ordered (a value changed under a name another line shares may not)
// and, unless Duplicates accepts them, equals no other line.
bool TStringList::KeepsOrderAt(int i, const std::string& line) const
{
    const auto at = static_cast<std::size_t>(i);
    const bool ordered = (i == 0 || CompareStrings(FItems[at - 1]->s, line) <= 0) &&
                         (i + 1 == Count() || CompareStrings(line, FItems[at + 1]->s) <= 0);
    int index = 0;
    return ordered && (FDuplicates == TDuplicates::dupAccept || !FindOther(line, i, index));
}

// Moves item i of a sorted list, given its new text, to the place Add would
// give it.  Equal to another line, it goes as Duplicates says: refused
// before any change (dupError), dropped with the old text (dupIgnore).
void TStringList::ReplaceSorted(int i, std::string line)
{
    const std::unique_ptr<Item>& old = FItems[static_cast<std::size_t>(i)];
    int at = 0;
    const bool equal = FindOther(line, i, at);
    if (equal && FDuplicates == TDuplicates::dupError)
        throw EStringListError("String list does not allow duplicates");
    Changing();
    auto item = std::make_unique<Item>(std::move(line), old->obj, old->ref);
    FItems.erase(static_cast<std::size_t>(i));
    if (!equal || FDuplicates == TDuplicates::dupAccept) {
        Find(item->s, at);
        FItems.insert(static_cast<std::size_t>(at), std::move(item));
    }
    Changed();
}

// True when a line other than item skip compares equal to s.  Equal
// lines are adjacent; a list sorted before CaseSensitive was cleared may
// hold several under any Duplicates rule, so the whole run is looked at.
bool TStringList::FindOther(const std::string& s, int skip, int& index) const
{
    if (!Find(s, index)) return false;
    const auto equal = [&](int k) { return CompareStrings(FItems[static_cast<std::size_t>(k)]->s, s) == 0; };
    int first = index;
    while (first > 0 && equal(first - 1)) --first;
    for (int k = first; k < Count() && equal(k); ++k)
        if (k != skip) return true;
    return false;
}

std::string TStringList::JoinDelimited(char delimiter, char quoteChar, bool strict) const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = FItems[static_cast<std::size_t>(i)]->s;
        bool quote = s.find(delimiter) != std::string::npos || s.find(quoteChar) != std::string::npos ||
                     (s.empty() && !strict && Count() == 1);
        if (!strict)
            for (char c : s)
                if (static_cast<unsigned char>(c) <= 32) quote = true;
        if (i > 0) out += delimiter;
        out += quote ? QuotedStr(s, quoteChar) : s;
    }
    return out;
}

void TStringList::SplitDelimited(std::string_view text, char delimiter, char quoteChar, bool strict)
{
    std::vector<Item> items;
    auto add = [&items](std::string item) { items.push_back(Item{std::move(item), nullptr}); };
    std::size_t i = 0;
    auto isSep = [&](char c) {
        return c == delimiter || (!strict && static_cast<unsigned char>(c) <= 32 && c != 0);
    };
    if (!strict)
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    while (i < text.size()) {
        std::string item;
        if (text[i] == quoteChar) {
            ++i;
            while (i < text.size()) {
                if (text[i] == quoteChar) {
                    if (i + 1 < text.size() && text[i + 1] == quoteChar) {
                        item += quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text after the closing quote belongs to the item up to a separator.
            while (i < text.size() && !isSep(text[i])) item += text[i++];
        } else {
            while (i < text.size() && !isSep(text[i])) item += text[i++];
        }
        add(std::move(item));
        if (!strict)
            while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32 && text[i] != delimiter) ++i;
        if (i < text.size() && text[i] == delimiter) {
            ++i;
            if (!strict)
                while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
            if (i >= text.size()) add("");  // a trailing delimiter ends an empty item
        }
    }
    // Only now, with every item built, the list changes.
    ReplaceItems(std::move(items));
}

std::string TStringList::DelimitedText() const
{
    return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(std::string_view text)
{
    SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

std::string TStringList::CommaText() const
{
    return JoinDelimited(',', '"', false);
}

void TStringList::SetCommaText(std::string_view text)
{
    SplitDelimited(text, ',', '"', false);
}

std::string TStringList::Text() const
{
    std::string out;
    for (const auto& item : FItems) {
        out += item->s;
        out += FLineBreak;
    }
    return out;
}

namespace {

// The end of the line that starts at i, and where the next one starts.
std::pair<std::size_t, std::size_t> LineAt(std::string_view text, std::size_t i)
{
    std::size_t j = i;
    while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
    std::size_t next = j;
    if (next < text.size() && text[next] == '\r') {
        ++next;
        if (next < text.size() && text[next] == '\n') ++next;
    } else if (next < text.size()) {
        ++next;   // '\n'
    }
    return {j, next};
}

} // namespace

std::size_t TStringList::LineCount(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = LineAt(text, i).second) ++n;
    return n;
}

std::size_t TStringList::LineOverhead() { return kLineBytes; }

void TStringList::SetText(std::string_view text)
{
    std::vector<Item> lines;
    lines.reserve(LineCount(text));
    for (std::size_t i = 0; i < text.size();) {
        auto [end, next] = LineAt(text, i);
        lines.push_back(Item{std::string(text.substr(i, end - i)), nullptr});
        i = next;
    }
    ReplaceItems(std::move(lines));
}

void TStringList::LoadFromFile(const std::string& fileName) { SetText(DecodeStreamText(ReadFileBytes(fileName))); }

void TStringList::SaveToFile(const std::string& fileName) const
{
    CheckSavable();
    WriteFileAtomic(fileName, [this](TStream& out) { SaveToStream(out); });
}

void TStringList::LoadFromStream(TStream& stream) { SetText(DecodeStreamText(stream.ReadAll())); }

// A line ends at a carriage return, a line feed or the two together, for
// every reader of lines (loads, Text, text files): a line holding one of
// them would be read back as more lines than were saved.  The save refuses
// it before it writes anything.
void TStringList::CheckSavable() const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->s.find_first_of("\r\n") != std::string::npos)
            throw EStringListError("Line " + std::to_string(i) + " holds a line break: it cannot be saved as one line");
}

// A first line beginning with U+FEFF is written after a byte-order mark:
// the loads drop one mark and give the line back whole.
void TStringList::SaveToStream(TStream& stream) const
{
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    CheckSavable();
    const std::string text = Text();
    if (std::string_view(text).substr(0, 3) == kMark) stream.WriteString(kMark);
    stream.WriteString(text);
}

void TStringList::Assign(const TPersistent* source)
{
    if (auto* other = dynamic_cast<const TStringList*>(source)) {
        if (other == this) return;
        if (FSorted) return AssignSorted(*other);
        TItems copies;
        for (const auto& item : other->FItems) copies.push_back(std::make_unique<Item>(*item));
        UpdateScope update(*this);
        FItems = std::move(copies);
        DropNameIndex();
        return;
    }
    TPersistent::Assign(source);
}

// A sorted list takes the other's lines as Add would: in its own order,
// under its own Duplicates rule.
void TStringList::AssignSorted(const TStringList& other)
{
    std::vector<Item> copies;
    copies.reserve(other.FItems.size());
    for (const auto& item : other.FItems) copies.push_back(*item);
    ReplaceItems(std::move(copies));
}

void TStringList::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStringList::Changing()
{
    FNameIndexSuspended = FNameIndex != nullptr;
    if (FUpdateCount == 0) {
        if (const auto handler = OnChanging) handler(this);
    }
}

void TStringList::Changed(TStringsChange change)
{
    FollowNameIndex(change);
    if (FUpdateCount > 0) return;
    FLastChange = change;
    if (const auto handler = OnChange) handler(this);
}

std::vector<std::string> TStringList::ToVector() const
{
    std::vector<std::string> v;
    v.reserve(FItems.size());
    for (const auto& item : FItems) v.push_back(item->s);
    return v;
}

} // namespace rtl
