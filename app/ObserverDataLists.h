// Locations (observers) and lists of them.  A location is a named place with
// its height, weather and time zone; a list owns its locations, has a name,
// is kept as XML (location list files "*.loc", the locations database, and
// the node "LocationList" of configurations and documents), finds places by
// name, sorts and merges.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "app/XmlFiles.h"

#include "compute/AstroBase.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"

namespace xml {
class TWideXmlNode;
}

namespace app {

class TObserverData : public rtl::TObject {
public:
    // Berlin (Germany): 52.5 N, 13.511 E, 50 m, 20 C, 1010 hPa, UT+1 h.
    TObserverData();
    std::string ClassName() const override { return "TObserverData"; }

    // Place text, by convention "Name (Country)".
    const std::string& Place() const { return FPlace; }
    void SetPlace(const std::string& value);
    // Radians, west positive.
    long double GeoLongitude() const { return FGeoLongitude; }
    void SetGeoLongitude(long double value);
    // Radians, north positive.
    long double GeoLatitude() const { return FGeoLatitude; }
    void SetGeoLatitude(long double value);
    // Metres above sea level.
    long double GeoElevation() const { return FGeoElevation; }
    void SetGeoElevation(long double value);
    // Degrees Celsius.
    long double Temperature() const { return FTemperature; }
    void SetTemperature(long double value);
    // Hectopascal.
    long double Pressure() const { return FPressure; }
    void SetPressure(long double value);
    // Standard time zone offset in seconds, positive east (local = UT + offset).
    int32_t StdTimeZone() const { return FStdTimeZone; }
    void SetStdTimeZone(int32_t value);
    // Daylight-saving rule text, stored and handed on, never interpreted.
    const std::string& DSTs() const { return FDSTs; }
    void SetDSTs(const std::string& value);

    // Work value of the location table (local magnitude x 10000).
    int32_t Tag = 0;
    // Called with this location after a property changed.
    rtl::TNotifyEvent OnChanged;
    // A stamp new with every change of this location and unique among all
    // locations ever made: a location that is the same object with the
    // same stamp is unchanged (drawings of the places keep what they made
    // from each one by it).
    std::uint64_t Revision() const { return FRevision; }

    // Copies every field, OnChanged and Tag included, then calls OnChanged.
    void Assign(const TObserverData* source);
    // Whether other holds the same place, position, weather, zone and
    // daylight-saving rule (the stored fields; not Tag or the handler).
    bool SameValues(const TObserverData& other) const;
    // Mean local time offset in seconds, east positive:
    // -round(longitude * 43200 / pi), ties to even.
    int32_t MeanLocalTimeShift() const;
    // Local mean sidereal time in radians for a Julian Day in universal
    // time: Greenwich mean sidereal time (hours) * pi/12 - longitude; not
    // reduced to one turn.
    double LMST(double UT) const;
    // Geocentric position of the observer in Earth equatorial radii at a
    // Julian Day in universal time, on the reference ellipsoid of
    // flattening 1/298.257 (b/a = 0.99664719) after Meeus, Astronomical
    // Algorithms ch. 11: x, y in the equator plane (x towards the local
    // meridian's sidereal angle), z towards the north pole.
    compute::TRectangular Position(double UT) const;

private:
    void Changed();

    long double FPressure;
    long double FTemperature;
    long double FGeoLongitude;
    long double FGeoLatitude;
    long double FGeoElevation;
    std::string FPlace;
    int32_t FStdTimeZone;
    std::string FDSTs;
    std::uint64_t FRevision;
};

// The most locations a list, document or database read may hold; a read of
// more raises rtl::EReadError before any location is taken.
constexpr int MaxLocations = 100000;
inline const std::string TooManyLocationsMessage = "The list holds more than 100000 locations.";
// The limits of reading a file that holds a location list (a list, the
// database, the configuration, a document): MaxDocumentFileSize bytes,
// 64 levels, MaxLocations children of "Locations".
TXmlReadLimits LocationFileLimits();

// An owned, ordered list of locations with a name.
class TObserverDataList : public rtl::TList {
public:
    explicit TObserverDataList(const std::string& name = "");
    ~TObserverDataList() override;
    std::string ClassName() const override { return "TObserverDataList"; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }

    TObserverData* Items(int index) const { return static_cast<TObserverData*>(rtl::TList::Items(index)); }
    TObserverData* operator[](int index) const { return Items(index); }
    // The list takes ownership.
    int Add(TObserverData* item) { return rtl::TList::Add(item); }
    // Frees every location and empties the list.
    void Clear();
    // Frees the location at index and removes it.
    void FreeAndDelete(int index);

    // Index of the first location whose place equals place, letter case
    // ignored; -1 when none.
    int FindPlace(const std::string& place) const;
    // The key FindPlace compares by (the place in lower case), and the keys
    // of every place of the list: "unless present" over many places is a
    // set look-up, not a walk of the list per place.
    static std::string PlaceKey(const std::string& place);
    std::unordered_set<std::string> PlaceKeys() const;

    // Clears the list, then reads Name and every child of Locations; more
    // than MaxLocations raise rtl::EReadError with the list unchanged.
    void ReadFromNode(xml::TWideXmlNode* node);
    // Loads a location list file (at most MaxDocumentFileSize bytes) and
    // reads its root element; a location without a valid position refuses
    // the file (CheckLocationCoordinates).  Loading and
    // parsing errors raise to the caller, with the list unchanged.
    // Raises rtl::EReadError naming the file when it is not a location
    // list of this program or is damaged; kind names the file in that
    // message ("location list", "locations database").
    // onItem, when given, is called with the number of places read so far
    // after each (a long read shows progress; an exception it raises that
    // is not a std::exception passes unchanged, the list unchanged too).
    void ReadFromFile(const std::string& fileName, const std::string& kind = "location list",
                      const std::function<void(int)>& onItem = {});
    // Writes Name and a new Locations node with one Location per item; a
    // list its reader would refuse (more than MaxLocations) raises
    // rtl::EWriteError with TooManyLocationsMessage before node is touched.
    void WriteToNode(xml::TWideXmlNode* node) const;
    // Writes a location list file (root "LocationList") atomically; what
    // its reader would refuse (too many locations, too many bytes) raises
    // with the reader's message and the file stays as it was.
    void SaveToFile(const std::string& fileName, const std::string& kind = "location list") const;
    // Raises rtl::EWriteError with TooManyLocationsMessage when more
    // further locations would take the list past MaxLocations.
    void CheckRoomFor(int more) const;

    // Sorts by "NAME", "COUNTRY" (country, then name), "LONGITUDE" (west to
    // east), "LATITUDE" (north to south) or "TAG" (largest first); order
    // compared in upper case; any other text leaves the order.
    void SortList(const std::string& order);
    // Adds copies of the locations of other whose place this list does not
    // hold yet, in other's order; returns the number added.  When they
    // would take the list past MaxLocations nothing is added and
    // rtl::EWriteError with TooManyLocationsMessage raises.
    int ImportList(const TObserverDataList& other);
    // Reads a file into a temporary list and imports it; errors raise.
    int ImportFromFile(const std::string& fileName);

    // Splits "Name (Country)" at its last "(": both parts trimmed, one
    // final ")" removed from the country; no "(" gives an empty country.
    static void SplitPlaceCountry(const std::string& place, std::string& name, std::string& country);

private:
    std::string FName;
};

// Raises rtl::EReadError naming the file and the first location whose
// longitude or latitude is not a finite angle within -180..180 or -90..90
// degrees: such a place has no position to compute or draw.  kind names the
// file in the message.
void CheckLocationCoordinates(const TObserverDataList& list, const std::string& fileName,
                              const std::string& kind = "location list");

} // namespace app
