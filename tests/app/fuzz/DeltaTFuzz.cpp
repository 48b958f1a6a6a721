// Fuzz target of the delta-T tables: the input is loaded as the user's table
// named by a document and as the yearly record beside the program; the model
// then gives delta T over the supported dates and the eclipse's local
// circumstances with it.
#include <cstddef>
#include <cstdint>

#include "AppFuzzSupport.h"
#include "app/ObserverDataLists.h"
#include "app/SettingsFiles.h"
#include "compute/AstroBase.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Exceptions.h"

namespace {

void UseModel()
{
    for (long double jd : {0.0L, 625000.0L, 1000000.0L, 2305448.0L, 2415020.5L, 2451545.0L, 2460409.26L, 2817000.0L,
                           1e12L})
        (void)compute::DeltaT(jd);
    appfuzz::UseLocation(app::TObserverData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name = "input.txt";
    appfuzz::WriteInput("DeltaT/" + name, data, size);
    try {
        app::LoadDeltaTTableFromProgramFolder(name);
        compute::UseInternalDeltaTTable = false;
        UseModel();
    } catch (const rtl::Exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    compute::UseInternalDeltaTTable = true;
    compute::DeltaTTable = compute::TDeltaTTable();

    compute::LoadDeltaTFile(appfuzz::WriteInput("deltaT.dat", data, size));
    (void)compute::YearlyDeltaTRecord().VersionText();
    UseModel();
    compute::LoadDeltaTFile(appfuzz::Folder() + "none.dat");
    return 0;
}

// Every number of a table (years and Julian Days) at each extreme value; a
// table of a million lines, a line of 300 MB, the yearly record with each
// field at its extremes.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string table = "! years and days\n-500 : 17190\n1900 : -2.72\n1950.5 : 29.15\n2000 : 63.83\n"
                              "2460000.5 : 69.2\n2500000 : 100\n";
    AddNumberVariants(add, "table.txt", table);
    add("many-lines.txt", Repeat("2000 : 63.83\n", kManyItems));
    add("many-comments.txt", Repeat("! a comment\n", kManyItems));
    add("huge-line.txt", std::string(kHugeToken, '1') + " : 1\n");
    add("huge-comment.txt", "!" + std::string(kHugeToken, 'c') + "\n2000 : 63.83\n");
    // The built-in yearly record (identification, reserved bytes, version,
    // 401 values) with its length bytes and values at their extremes.
    compute::LoadDeltaTFile(appfuzz::Folder() + "none.dat");
    const auto& builtIn = compute::YearlyDeltaTRecord();
    const std::string record(reinterpret_cast<const char*>(&builtIn), sizeof builtIn);
    const std::vector<BinaryField> fields{{0, 1}, {41, 1}, {50, 2}, {450, 2}, {850, 2}};
    AddBinaryVariants(add, "deltaT.dat", record, fields);
}
