// Fuzz target of the sibling program's files the program reads: the input is
// the window layout file beside the executable (copied into every sibling
// document, which is then written) and the version record of the sibling's
// executable (read to tell how documents are handed over).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "AppFuzzSupport.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/TEDocuments.h"
#include "compute/BesselSE.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = appfuzz::Folder();
    appfuzz::WriteInput("program/l1.lyt", data, size);
    try {
        app::TObserverData dallas;
        dallas.SetGeoLongitude(1.6954L);
        dallas.SetGeoLatitude(0.5713L);
        app::TObserverDataList list;
        app::TTEContext context;
        context.SolarEclipse = &appfuzz::Eclipse();
        context.Locations = &list;
        compute::TSELocalCircumstances se;
        compute::TLELocalCircumstances le;
        if (app::TELocalCircumstances(context, dallas, se, le)) {
            std::string fileName = "document.tlx";
            app::SaveSolarTEDocument(context, folder + "docs/", fileName, false, se, dallas);
        }
    } catch (const rtl::Exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }

    std::filesystem::create_directories(folder + "sibling");
    if (!std::filesystem::exists(folder + "sibling/te")) {
        std::ofstream(folder + "sibling/te").put('\n');
        std::filesystem::permissions(folder + "sibling/te", std::filesystem::perms::owner_all);
    }
    appfuzz::WriteInput("sibling/te.version", data, size);
    (void)app::CheckSiblingVersion(folder + "sibling/");
    return 0;
}

// The shipped layout file; a layout nested 200,000 deep, one of a million
// elements and one of a 300 MB text; version records with each number at its
// extremes, a million lines and a 300 MB line.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    add("deep.lyt", "<Layout>" + Nest("<Dock>", "</Dock>", kDeepNesting) + "</Layout>");
    add("many.lyt", "<Layout>" + Repeat("<Dock Width=\"10\"/>", kManyItems) + "</Layout>");
    add("huge-text.lyt", "<Layout>" + std::string(kHugeToken, 't') + "</Layout>");
    AddNumberVariants(add, "te.version",
                      "FileVersion=4.2.0.17\nProductVersion=4.2\nFileFlagsMask=0x3F\nFileFlags=0\nFileType=1\n"
                      "FileSubtype=0\n");
    add("many-lines.version", Repeat("Comments=x\n", kManyItems));
    add("huge-line.version", "FileVersion=" + std::string(kHugeToken, '4') + "\n");
}
