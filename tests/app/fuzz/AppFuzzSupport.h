// What the program's fuzz targets share: a private folder laid out as the
// program's (Maps, DeltaT, the layout file), the input written there as the
// user's file, one eclipse to compute with, and the computations a read
// value goes on to (one solar map on a small picture, local circumstances).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/MapData.h"
#include "app/MapTypes.h"

namespace compute {
class TSolarEclipse;
}

namespace app {
class TObserverData;
class TObserverDataList;
}

namespace appfuzz {

// The program's folders inside the process's temporary folder, made on the
// first call: MapsPath holds "small.bmp" (72 x 36), DeltaTPath "table.txt",
// ProgramPath the shipped layout file; notices and questions go nowhere.
// Returns the folder (with a trailing '/').
const std::string& Folder();

// The input written as Folder() + name; returns the path.
std::string WriteInput(const std::string& name, const uint8_t* data, std::size_t size);

// The total solar eclipse of 2024 Apr 08 from its published Besselian
// elements; its delta T follows the program's current delta-T model.
compute::TSolarEclipse& Eclipse();

// Computes the solar map as the program does with the record's projection
// and the drawing settings, on the small picture in place of the record's
// own (a built-in or any named picture): the size of a picture is the
// picture's, never the record's.
void ComputeSolarMap(const app::TMapData& record, const app::TMapDrawSettings& settings);

// The local circumstances of the location and the sibling document built
// from them in each time scale, as the location table does.
void UseLocation(const app::TObserverData& location);

// UseLocation for the first `limit` locations of the list.
void UseLocations(const app::TObserverDataList& list, int limit);

} // namespace appfuzz
