// Reading the published canon catalogues (CSV) from tests: rows, the
// catalogue's date text and the canon's lettered angles.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace tectest {

// The fields of one CSV line (a CR LF ending taken off); trailing empty
// fields kept.
inline std::vector<std::string> SplitCsv(std::string line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p = line.find(','); p != std::string::npos; p = line.find(',', start)) {
        out.push_back(line.substr(start, p - start));
        start = p + 1;
    }
    out.push_back(line.substr(start));
    return out;
}

// Every row of a canon file below its heading line.
inline std::vector<std::vector<std::string>> CanonRows(const std::string& file)
{
    std::ifstream in(SharedDataFile(file));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(SplitCsv(line));
    return rows;
}

// "2024 April 8" -> "2024 Apr 08", "-989 March 9" -> "-0989 Mar 09" (the
// catalogue's DT text); the year.
inline std::string CatalogueDateText(const std::string& canon, int& year)
{
    char month[16] = {};
    int day = 0;
    std::sscanf(canon.c_str(), "%d %15s %d", &year, month, &day);
    char text[32];
    std::snprintf(text, sizeof text, "%s%04d %.3s %02d", year < 0 ? "-" : "", std::abs(year), month, day);
    return text;
}

// "6.0N" / "33.3W": degrees, north and west positive.
inline double CanonAngle(const std::string& text)
{
    const double v = std::atof(text.c_str());
    const char h = text.empty() ? 'N' : text.back();
    return h == 'S' || h == 'E' ? -v : v;
}

} // namespace tectest
