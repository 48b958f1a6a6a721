// Fuzz target of the location lists: the input is opened as a location list
// (read and checked as the open command does) and as the locations database
// at start; the locations read go on to their local circumstances and the
// sibling documents of the location table.
#include <cstddef>
#include <cstdint>

#include "AppFuzzSupport.h"
#include "app/LocationsDatabase.h"
#include "app/ObserverDataLists.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = appfuzz::WriteInput("list.loc", data, size);
    try {
        app::TObserverDataList list;
        list.ReadFromFile(file);
        app::CheckLocationCoordinates(list, file);
        appfuzz::UseLocations(list, 3);
    } catch (const rtl::Exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    app::TObserverDataList database;
    app::TLocationsDatabase db(appfuzz::WriteInput("locations.loc", data, size));
    if (db.Open(database)) appfuzz::UseLocations(database, 3);
    return 0;
}

namespace {

const char* const kLocation = "<Location><Place>Dallas (USA)</Place><GeoLongitude>1.6954</GeoLongitude>"
                              "<GeoLatitude>0.5713</GeoLatitude><GeoElevation>131</GeoElevation>"
                              "<Temperature>20</Temperature><Pressure>1010</Pressure>"
                              "<StdTimeZone>-21600</StdTimeZone><DSTs>202-003###203-010###199600000600</DSTs>"
                              "</Location>";

std::string List(const std::string& locations)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationList><Name>trip</Name><Locations>" + locations +
           "</Locations></LocationList>\n";
}

} // namespace

// Every number of a location at each extreme value; a million locations
// (refused at the limit while parsing), a place name of 300 MB, locations
// nested 200,000 deep.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    AddNumberVariants(add, "list.loc", List(kLocation));
    add("many-locations.loc", List(Repeat("<Location/>", kManyItems)));
    // A list well inside the limit, of real locations (the limit itself is
    // read in about a second by the plain build, far longer sanitized).
    add("many-full-locations.loc", List(Repeat(kLocation, kManyItems / 100)));
    add("huge-place.loc", List("<Location><Place>" + std::string(kHugeToken, 'p') + "</Place></Location>"));
    add("deep.loc", List(Nest("<Location>", "</Location>", kDeepNesting)));
}
