// Fuzz target of the map descriptions: the input is read as a chosen map
// description and as a row of the maps dialog's list; the record read goes
// on to one solar map with its projection and curve defaults (on the small
// picture: the size of a map is its picture's).
#include <cstddef>
#include <cstdint>

#include "AppFuzzSupport.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = appfuzz::WriteInput("input.map", data, size);
    try {
        app::TMapData listed = app::GeneralMapData;
        app::ReadMapDescription(file, listed);
    } catch (const rtl::Exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    try {
        app::TMapData record = app::StandardMapData;
        app::ReadMapDataFile(file, record);
        app::TMapDrawSettings draw = app::DefaultMapDrawSettings(record);
        for (int slot : {app::slotCEMLabels, app::slotCETLabels}) draw.Flags[static_cast<std::size_t>(slot)] = true;
        appfuzz::ComputeSolarMap(record, draw);
    } catch (const rtl::Exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    return 0;
}

namespace {

std::string Description(int projection)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapData><Description>small</Description><Source>s</Source>"
           "<File>small.bmp</File><Resource></Resource><Projection>" +
           std::to_string(projection) +
           "</Projection><Width>72</Width><Height>36</Height><dLat>40</dLat><dLon>100</dLon>"
           "<X0>36</X0><X1>11.5</X1><Y0>18</Y0><Y1>11.5</Y1><F1>30</F1><F2>60</F2><F3>0</F3><F4>0</F4>"
           "<Default><CEMWidth>0.01</CEMWidth><CEMScale>0.2</CEMScale><CEMLabelScale>30</CEMLabelScale>"
           "<CEMLabelOffset>0</CEMLabelOffset><CETWidth>0.3</CETWidth><CETScale>30</CETScale>"
           "<VBLWidth>0.08</VBLWidth></Default></MapData>\n";
}

} // namespace

// Every number of a description of each projection at each extreme value; a
// description 200,000 deep and one with a file name of 300 MB.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    for (int projection = 0; projection <= 4; ++projection)
        AddNumberVariants(add, "projection" + std::to_string(projection) + ".map", Description(projection));
    const std::string d = Description(0);
    add("deep.map", d.substr(0, d.find("</MapData>")) + Nest("<a>", "</a>", kDeepNesting) + "</MapData>\n");
    add("huge-file-name.map", "<MapData><File>" + std::string(kHugeToken, 'f') + "</File></MapData>");
    add("many-defaults.map", "<MapData>" + Repeat("<Default><CEMScale>0.2</CEMScale></Default>", kManyItems) +
                                 "</MapData>");
}
