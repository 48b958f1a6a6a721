// Prints how a catalogue file compares with the published canons.
//   tec-catalogue-check be.db /path/to/shared/data
#include <cstdio>
#include <exception>
#include <string>

#include "tools/catalogue/CanonCheck.h"

// Rejects unknown dash options before checking the count, then compares the catalogue with the
// canons over the standard spans and prints the report; exits 0 on success or help, 2 on a wrong
// command line, 1 when the comparison throws.
int main(int argc, char** argv)
{
    const char* usage = "usage: tec-catalogue-check CATALOGUE CANON-FOLDER\n"
                        "Prints how the catalogue file compares with the canons in CANON-FOLDER.\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // A lone "-" is not taken as an option and counts as an ordinary argument.
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "tec-catalogue-check: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        auto report = catalogue::CompareWithCanon(argv[1], argv[2], catalogue::StandardSpans());
        std::fputs(catalogue::FormatReport(report).c_str(), stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tec-catalogue-check: %s\n", e.what());
        return 1;
    }
    return 0;
}
