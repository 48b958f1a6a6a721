// Helpers the source files of TDBExGrid share (not part of its interface).
#pragma once

#include <cctype>
#include <string>

namespace gridio::dbexgrid {

// ASCII upper case, as check-box texts and SQL keywords are compared.
inline std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace gridio::dbexgrid
