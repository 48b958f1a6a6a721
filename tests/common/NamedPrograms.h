// Several programs of a test folder linked into one executable, one chosen
// by name: the folder's benchmarks share one executable and its fuzz
// replays another, so the libraries are linked once per folder instead of
// once per program (see tec_bench and tec_fuzz_target).
//
// The program is the one named by the executable's own file name (the build
// puts a link named after each program beside the executable), or else by
// the first argument, which is then taken off: the program sees its name as
// argv[0] and its own arguments after it, as when it had an executable of
// its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tectest {

template <class Program>
struct NamedProgram {
    const char* name;
    Program program;
};

// The program `argv` names, with argc/argv adjusted as above; nullptr (the
// names listed on stderr) when neither the file name nor the first argument
// names one.
template <class Program>
const NamedProgram<Program>* ChooseProgram(const NamedProgram<Program>* programs, std::size_t count, int& argc,
                                           char**& argv)
{
    const auto find = [&](const char* name) -> const NamedProgram<Program>* {
        for (std::size_t i = 0; i < count; ++i)
            if (std::strcmp(programs[i].name, name) == 0) return &programs[i];
        return nullptr;
    };
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    if (const auto* own = argc > 0 ? find(slash ? slash + 1 : argv[0]) : nullptr) return own;
    if (argc > 1) {
        if (const auto* named = find(argv[1])) {
            --argc;
            ++argv;
            return named;
        }
    }
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...], where PROGRAM is one of:\n", argc > 0 ? argv[0] : "");
    for (std::size_t i = 0; i < count; ++i) std::fprintf(stderr, "  %s\n", programs[i].name);
    return nullptr;
}

} // namespace tectest
