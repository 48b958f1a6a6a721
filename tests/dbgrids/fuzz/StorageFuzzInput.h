// The input of the storage fuzz targets: an application storage in memory
// filled from text, one value a line, "<kind><path>=<value>", the kind
// being 'i' (integer), 'f' (float), 'b' (bytes, in hex) or anything else
// (text).  Numbers outside their type are clamped, as no back-end could
// hold them; the readers then see every value a stored file could give.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbgrids/UxMemAppStorage.h"

namespace storagefuzz {

struct TLine {
    char Kind;
    std::string Path, Value;
};

inline std::vector<TLine> Lines(const std::string& text)
{
    std::vector<TLine> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (line.size() < 2 || eq == std::string::npos || eq < 1) continue;
        out.push_back({line[0], line.substr(1, eq - 1), line.substr(eq + 1)});
    }
    return out;
}

inline void Store(dbgrids::TUxMemAppStorage& st, const TLine& l)
{
    switch (l.Kind) {
    case 'i': {
        const long long v = std::strtoll(l.Value.c_str(), nullptr, 10);
        st.WriteInteger(l.Path, static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v));
        break;
    }
    case 'f': st.WriteFloat(l.Path, std::strtold(l.Value.c_str(), nullptr)); break;
    case 'b': {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < l.Value.size(); i += 2)
            bytes += static_cast<char>(std::strtol(l.Value.substr(i, 2).c_str(), nullptr, 16));
        st.WriteBinary(l.Path, bytes.data(), static_cast<int>(bytes.size()));
        break;
    }
    default: st.WriteString(l.Path, l.Value); break;
    }
}

} // namespace storagefuzz
