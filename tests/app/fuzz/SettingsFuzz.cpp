// Fuzz target of the configuration file and the documents: the input is read
// as the configuration at start and as an opened document; what the reader
// takes goes on to the map (its record and curves, computed on a small
// picture) and to the local circumstances of its first locations.
#include <cstddef>
#include <cstdint>

#include "AppFuzzSupport.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/SettingsFiles.h"
#include "compute/AstroBase.h"
#include "fuzz/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = appfuzz::WriteInput("input.sec", data, size);
    for (bool configuration : {true, false}) {
        app::TSettings settings;
        app::TObserverDataList locations;
        const app::TSettingsReadResult r =
            app::ReadSettings(file, configuration, settings, locations, app::LoadDeltaTTableFromProgramFolder);
        if (r.Ok && !r.TooNew) {
            app::TMapDrawSettings draw = app::DefaultMapDrawSettings(settings.MapData);
            app::ApplyDrawSettings(settings, draw);
            appfuzz::ComputeSolarMap(settings.MapData, draw);
            appfuzz::UseLocations(locations, 3);
        }
        // The next input starts from the built-in model again.
        compute::UseInternalDeltaTTable = true;
        compute::DeltaTTable = compute::TDeltaTTable();
    }
    return 0;
}

namespace {

// A document of the current format with every kind of value, on the small
// picture of the target's Maps folder.
const char* const kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<TSEC><Major>2</Major><Minor>0</Minor>
<DeltaT><DeltaTFile>table.txt</DeltaTFile><UseInternalDeltaTTable>False</UseInternalDeltaTTable></DeltaT>
<MapData><Description>small</Description><Source>s</Source><File>small.bmp</File><Resource></Resource>
<Projection>1</Projection><Width>72</Width><Height>36</Height><dLat>0</dLat><dLon>0</dLon>
<X0>36</X0><X1>11.5</X1><Y0>18</Y0><Y1>11.5</Y1><F1>30</F1><F2>60</F2><F3>0</F3><F4>0</F4>
<Default><CEMWidth>0.01</CEMWidth><CEMScale>0.2</CEMScale><CEMLabelScale>30</CEMLabelScale>
<CEMLabelOffset>0</CEMLabelOffset><CETWidth>0.3</CETWidth><CETScale>30</CETScale><VBLWidth>0.08</VBLWidth></Default></MapData>
<LocationList><Name>trip</Name><Locations><Location><Place>Dallas (USA)</Place>
<GeoLongitude>1.6954</GeoLongitude><GeoLatitude>0.5713</GeoLatitude><GeoElevation>131</GeoElevation>
<Temperature>20</Temperature><Pressure>1010</Pressure><StdTimeZone>-21600</StdTimeZone>
<DSTs>202-003###203-010###199600000600</DSTs></Location></Locations></LocationList>
<Settings><TimeShiftMode>2</TimeShiftMode><SE><CEM><CEMScale>0.25</CEMScale><CEMWidth>0.01</CEMWidth>
<CEMLabelScale>30</CEMLabelScale><CEMLabelOffset>15</CEMLabelOffset><CEMLabelSize>9</CEMLabelSize></CEM>
<CET><CETScale>60</CETScale><CETWidth>0.25</CETWidth><CETLabelSize>9</CETLabelSize></CET>
<VBL><VBLWidth>0.08</VBLWidth></VBL></SE><LE><Shading><Intensity0>40</Intensity0></Shading>
<LongLabels>False</LongLabels><LELabelSize>9</LELabelSize></LE><ChartInfo><Position>3</Position></ChartInfo>
<Colors><Color0>255</Color0></Colors><Flags><Flag0>True</Flag0><Flag8>True</Flag8><Flag9>True</Flag9></Flags>
<GreyScale>False</GreyScale></Settings>
<Eclipse><Mode>0</Mode><SECatNo>9561</SECatNo><SEDate>2024 Apr 08</SEDate><LECatNo>1</LECatNo><LEDate></LEDate></Eclipse>
<ScrollPos><X>0</X><Y>0</Y></ScrollPos>
<Configuration><Modified>False</Modified><Form><Top>10</Top><Left>10</Left><Width>800</Width><Height>700</Height>
<WindowState>0</WindowState></Form><LocationsPanel><Top>100</Top><Left>100</Left><Width>500</Width><Height>300</Height>
<Visible>True</Visible></LocationsPanel><ToolPanel><Top>50</Top><Left>10</Left><Visible>True</Visible></ToolPanel>
<TEInstallation><AutoDetectPathToTE>False</AutoDetectPathToTE><PathToTE></PathToTE></TEInstallation></Configuration>
</TSEC>
)";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

} // namespace

// Every number of a full document at each extreme value; a location list,
// a text and a nesting far beyond a real document; delta-T tables named
// by paths that leave the table folder.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string doc = kDocument;
    AddNumberVariants(add, "document.sec", doc, 200);
    const std::string location = doc.substr(doc.find("<Location>"), doc.find("</Locations>") - doc.find("<Location>"));
    add("many-locations.sec", Replaced(doc, location, Repeat("<Location/>", kManyItems)));
    add("deep.sec", Replaced(doc, "<ScrollPos>", Nest("<a>", "</a>", kDeepNesting) + "<ScrollPos>"));
    add("huge-place.sec", Replaced(doc, "Dallas (USA)", std::string(kHugeToken, 'x')));
    int k = 0;
    for (const char* name : {"../../../../../../../../dev/zero", "/dev/zero", "..", "../DeltaT", "/proc/self/mem"})
        add("deltat-path-" + std::to_string(k++) + ".sec",
            Replaced(doc, "<DeltaTFile>table.txt", std::string("<DeltaTFile>") + name));
}
