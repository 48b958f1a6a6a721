// Filtering speed: 100,000 cell texts matched against one condition, as a
// grid filters a column.  Reports the time (target: under 200 ms on the CI
// machine) and always succeeds.  Then a pattern of 30 "*a" and a "b"
// against texts of "a"s of growing length, which never match, and a
// comparison after a "*" against such texts.
//
//   build/tests/gridbase_filter_bench [rows]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gridbase/ExUtil.h"
#include "tests/common/BenchMode.h"

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const char* condition = ">1&<5|a*";
    // A column mixing numbers, decimals, words and blanks.
    const char* words[] = {"alpha", "beta", "apple", "zeta", "", "Ant", "x y"};
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        switch (i % 4) {
        case 0: cells.push_back(std::to_string(i % 10)); break;
        case 1: cells.push_back(std::to_string(i % 7) + "." + std::to_string(i % 100)); break;
        case 2: cells.push_back(words[i % 7]); break;
        default: cells.push_back(std::to_string(i)); break;
        }
    }
    for (bool caseSensitive : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        int matches = 0;
        for (const std::string& cell : cells)
            if (gridbase::MatchFilterCondition(condition, cell, caseSensitive)) ++matches;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("MatchFilterCondition '%s' over %d cells (case %s): %.1f ms, %d matches (target < 200 ms)\n",
                    condition, rows, caseSensitive ? "sensitive" : "ignored", ms, matches);
    }
    std::string stars;
    for (int i = 0; i < 30; ++i) stars += "*a";
    stars += "b";
    for (size_t length : tectest::BenchSizes({100u, 1000u, 10000u})) {
        const std::string text(length, 'a');
        const auto start = std::chrono::steady_clock::now();
        const bool hit = gridbase::MatchFilterCondition(stars, text, true);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("30 \"*a\" and \"b\" against %zu \"a\": %.2f ms, %s\n", length, ms, hit ? "match" : "no match");
    }
    // A comparison after a "*" is tried on every later part of the text.
    for (size_t length : tectest::BenchSizes({1000u, 100000u})) {
        const std::string text(length, 'a');
        const auto start = std::chrono::steady_clock::now();
        const bool hit = gridbase::MatchFilterCondition("*>b", text, false);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("\"*>b\" against %zu \"a\": %.2f ms, %s (target < 1000 ms)\n", length, ms,
                    hit ? "match" : "no match");
    }
    return 0;
}
