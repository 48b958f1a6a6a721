// Field values as the data sets read them: null, number or text, and the
// order the client sort gives them.  Shared by the data set's own files.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Strings.h"

namespace db::values {

inline bool IsNullValue(const TFieldValue& v) { return std::holds_alternative<std::monostate>(v); }

inline bool IsNumber(const TFieldValue& v)
{
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<long double>(v);
}

inline long double NumberOf(const TFieldValue& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<long double>(*i);
    if (auto f = std::get_if<long double>(&v)) return *f;
    return 0.0L;
}

inline std::string TextOf(const TFieldValue& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return rtl::IntToStr(*i);
    if (auto f = std::get_if<long double>(&v)) return rtl::FloatToStr(*f);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Ordering used by the client sort: null < numbers (NaN last) < texts.
inline int CompareValues(const TFieldValue& a, const TFieldValue& b)
{
    auto rank = [](const TFieldValue& v) { return IsNullValue(v) ? 0 : IsNumber(v) ? 1 : 2; };
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b)) {
            int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // NaN after every number (it would otherwise equal every value and
        // leave the sort without an order).
        long double x = NumberOf(a), y = NumberOf(b);
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return rtl::CompareStr(std::get<std::string>(a), std::get<std::string>(b));
}

inline std::vector<std::string> SplitNames(const std::string& list, const char* separators)
{
    std::vector<std::string> names;
    std::string cur;
    for (char c : list) {
        if (std::string_view(separators).find(c) != std::string_view::npos) {
            names.push_back(rtl::Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    names.push_back(rtl::Trim(cur));
    return names;
}

} // namespace db::values
