// TRangeList: a set of integers read from and written as range text.

#include "controls/ExEdit.h"

#include <algorithm>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/DebugLog.h"

namespace controls {

namespace {

std::string_view Trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The runtime's integer reader (a sign, hexadecimal after "$" or "0x") on
// the number without the blanks around it; false unless it reads whole into
// 32 bits.  A range text holds no negative value ("-" separates the
// bounds): "5--3" is no range.
bool ReadInt(std::string_view s, int32_t& v)
{
    s = Trimmed(s);
    return !s.empty() && rtl::TryStrToInt(s, v) && v >= 0;
}

// The list's values in order, with the count below any value.
using TOrderedValues = __gnu_pbds::tree<int32_t, __gnu_pbds::null_type, std::less<int32_t>, __gnu_pbds::rb_tree_tag,
                                        __gnu_pbds::tree_order_statistics_node_update>;

void CheckIndex(int index, std::size_t count)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

void TRangeList::Add(int32_t value)
{
    if (FSet.insert(value).second) FItems.push_back(value);
}

int64_t TRangeList::Absent(int64_t value, int64_t last) const
{
    int64_t n = 0;
    for (int64_t v = value; v <= last; ++v) n += !InList(static_cast<int32_t>(v));
    return n;
}

bool TRangeList::AddMultiple(int32_t value, int count)
{
    // The run stops at the largest integer instead of wrapping round to
    // negative values.
    const int64_t span = std::min<int64_t>(std::max(count, 0), int64_t(INT32_MAX) - value + 1);
    // The same limits as a range in a text: refused as a whole.  Near the
    // cap the run's new values are counted (a walk no longer than the run).
    if (span > MaxRangeLength) return false;
    if (Count() + span > MaxListCount && Count() + Absent(value, value + span - 1) > MaxListCount) return false;
    for (int64_t k = 0; k < span; ++k) Add(static_cast<int32_t>(value + k));
    return true;
}

int32_t TRangeList::Items(int i) const
{
    CheckIndex(i, FItems.size());
    return FItems[static_cast<std::size_t>(i)];
}

void TRangeList::Delete(int index)
{
    // The items are unique, so the value leaves the set with its item.
    CheckIndex(index, FItems.size());
    const int32_t v = FItems[static_cast<std::size_t>(index)];
    FItems.erase(static_cast<std::size_t>(index));
    FSet.erase(v);
}

bool TRangeList::InList(int32_t value) const { return FSet.count(value) != 0; }

void TRangeList::Clear()
{
    FItems.clear();
    FSet.clear();
}

void TRangeList::Sort() { std::sort(FItems.begin(), FItems.end()); }

void TRangeList::Show() const
{
    for (int32_t v : FItems) sys::OutputDebugString(rtl::IntToStr(v));
}

// One StrToList.  covered holds the ranges read so far, merged (first ->
// last), so that each value is walked once however the ranges overlap.
// Once a range could take the list beyond its cap, ordered holds the
// list's values, so that the range's new values are counted without a walk.
struct TRangeList::TReader {
    explicit TReader(TRangeList& l) : list(l) {}

    void Element(std::string_view e)
    {
        const std::size_t dash = e.find('-');
        if (dash == std::string_view::npos) Single(e);
        else Range(e.substr(0, dash), e.substr(dash + 1));
    }

    void Single(std::string_view e)
    {
        ++list.FReadWork;
        int32_t v = 0;
        if (!ReadInt(e, v) || (list.Count() >= MaxListCount && !list.InList(v))) ok = false;
        else Add(v);
    }

    void Range(std::string_view lo, std::string_view hi)
    {
        int32_t a = 0, b = 0;
        const bool okA = ReadInt(lo, a);
        const bool okB = ReadInt(hi, b);
        // A reversed range ("5-3") is an empty range: it adds nothing and
        // is no error.
        if (!okA || !okB) ok = false;
        else if (b < a) return;
        else if (!Fits(a, b)) ok = false;
        else AddUncovered(a, b);
    }

    // A range longer than the limit, or one whose new values would take the
    // list beyond its cap, would stall the program.
    bool Fits(int32_t a, int32_t b)
    {
        const int64_t span = int64_t(b) - a + 1;
        if (span > MaxRangeLength) return false;
        if (list.Count() + span <= MaxListCount) return true;
        if (!ordered) {
            ordered = std::make_unique<TOrderedValues>();
            for (int32_t v : list.FItems) ordered->insert(v);
        }
        const int64_t present = int64_t(ordered->order_of_key(b)) - int64_t(ordered->order_of_key(a)) +
                                (ordered->find(b) != ordered->end());
        return list.Count() + span - present <= MaxListCount;
    }

    // Adds the parts of a .. b that covered lacks, and merges a .. b into it.
    void AddUncovered(int64_t a, int64_t b)
    {
        int64_t first = a, last = b;
        auto it = covered.upper_bound(a);
        if (it != covered.begin() && std::prev(it)->second + 1 >= a) --it;
        int64_t from = a;
        // Each merged range met here is walked over once and then erased.
        while (it != covered.end() && it->first <= b + 1) {
            AddRun(from, std::min(it->first, b + 1) - 1);
            from = std::max(from, it->second + 1);
            first = std::min(first, it->first);
            last = std::max(last, it->second);
            it = covered.erase(it);
        }
        AddRun(from, b);
        covered.emplace(first, last);
    }

    void AddRun(int64_t from, int64_t to)
    {
        for (int64_t v = from; v <= to; ++v) Add(static_cast<int32_t>(v));
        list.FReadWork += std::max<int64_t>(to - from + 1, 0);
    }

    void Add(int32_t v)
    {
        const int before = list.Count();
        list.Add(v);
        if (ordered && list.Count() != before) ordered->insert(v);
    }

    TRangeList& list;
    std::map<int64_t, int64_t> covered;
    std::unique_ptr<TOrderedValues> ordered;
    bool ok = true;
};

bool TRangeList::StrToList(std::string s)
{
    Clear();
    FReadWork = 0;
    TReader reader(*this);
    // The text is walked once (cutting each element off its front would
    // make a long text quadratic).
    const std::string_view text(s);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t q = std::min(text.find_first_of(",;", at), text.size());
        reader.Element(text.substr(at, q - at));
        at = q + 1;
    }
    return reader.ok;
}

std::string TRangeList::ToRangeStr()
{
    Sort();
    // The text could not be read back: "-5" reads as a range.
    if (!FItems.empty() && FItems[0] < 0)
        throw rtl::EConvertError("A range text holds no negative value (" + rtl::IntToStr(FItems[0]) + ")");
    std::string out;
    std::size_t i = 0;
    while (i < FItems.size()) {
        std::size_t j = i;
        while (j + 1 < FItems.size() && static_cast<int64_t>(FItems[j + 1]) == static_cast<int64_t>(FItems[j]) + 1) ++j;
        if (!out.empty()) out += ",";
        out += rtl::IntToStr(FItems[i]);
        if (j > i) out += "-" + rtl::IntToStr(FItems[j]);
        i = j + 1;
    }
    return out;
}

} // namespace controls
