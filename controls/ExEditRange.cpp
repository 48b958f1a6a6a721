// TRangeList: a set of integers read from and written as range text.

#include "controls/ExEdit.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/DebugLog.h"

namespace controls {

namespace {

// The runtime's integer reader (leading blanks, a sign, hexadecimal after
// "$" or "0x"); false unless the whole element reads into 32 bits.  A range
// text holds no negative value ("-" separates the bounds): "5--3" is no range.
bool ReadInt(const std::string& s, int32_t& v) { return rtl::TryStrToInt(s, v) && v >= 0; }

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

bool TRangeList::AddMultiple(int32_t value, int count)
{
    // The run stops at the largest integer instead of wrapping round to
    // negative values.
    const int64_t span = std::min<int64_t>(std::max(count, 0), int64_t(INT32_MAX) - value + 1);
    // The same limits as a range in a text: refused as a whole.
    if (span > MaxRangeLength || Count() + span > MaxListCount) return false;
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

void TRangeList::AddUncovered(std::map<int64_t, int64_t>& covered, int64_t a, int64_t b)
{
    int64_t first = a, last = b;
    auto it = covered.upper_bound(a);
    if (it != covered.begin() && std::prev(it)->second + 1 >= a) --it;
    int64_t from = a;
    // Each merged range met here is walked over once and then erased.
    while (it != covered.end() && it->first <= b + 1) {
        for (int64_t v = from; v < std::min(it->first, b + 1); ++v) Add(static_cast<int32_t>(v));
        FReadWork += std::max<int64_t>(std::min(it->first, b + 1) - from, 0);
        from = std::max(from, it->second + 1);
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = covered.erase(it);
    }
    for (int64_t v = from; v <= b; ++v) Add(static_cast<int32_t>(v));
    FReadWork += std::max<int64_t>(b - from + 1, 0);
    covered.emplace(first, last);
}

bool TRangeList::StrToList(std::string s)
{
    bool ok = true;
    Clear();
    FReadWork = 0;
    std::map<int64_t, int64_t> covered;
    // The text is walked once (cutting each element off its front would
    // make a long text quadratic).
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t q = s.find_first_of(",;", at);
        std::string element;
        if (q == std::string::npos) {
            element = s.substr(at);
            at = s.size();
        } else {
            element = s.substr(at, q - at);
            at = q + 1;
        }
        const std::size_t dash = element.find('-');
        if (dash == std::string::npos) {
            ++FReadWork;
            int32_t v = 0;
            if (!ReadInt(element, v) || (Count() >= MaxListCount && !InList(v))) ok = false;
            else Add(v);
            continue;
        }
        int32_t a = 0, b = 0;
        const bool okA = ReadInt(element.substr(0, dash), a);
        const bool okB = ReadInt(element.substr(dash + 1), b);
        if (!okA || !okB) {
            ok = false;
            continue;
        }
        if (b < a) continue;
        // A range longer than the limit, or one that could take the list
        // beyond its limit, would stall the program; refused.
        const int64_t span = static_cast<int64_t>(b) - a + 1;
        if (span > MaxRangeLength || Count() + span > MaxListCount) ok = false;
        else AddUncovered(covered, a, b);
    }
    return ok;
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
