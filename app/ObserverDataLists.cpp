/*
 * Holds a location's place, position, weather, time zone and daylight-saving text, with a revision
 * stamp that is renewed through Changed by every setter, and keeps lists that own such locations
 * and read and write them as XML. Changed draws a new stamp from a process-wide counter and then
 * calls OnChanged. A file is read into a separate list, its count and coordinates are checked, and
 * only then are its pointers moved into this list, so a refused file leaves the list as it was.
 * Lists also find places ignoring letter case, sort by several keys and import the places they
 * lack.
 */
#include "app/ObserverDataLists.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/XmlFiles.h"
#include "compute/AstroMath.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

namespace app {

// --- TObserverData -----------------------------------------------------------

namespace {

// Each call does an atomic pre-increment, so it returns a distinct value even across threads; the
// first stamp is 1, so no location made here carries 0.
std::uint64_t NextObserverRevision()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

// Longitude is stored west positive, so 13.511 degrees east becomes about -0.2358 rad. 3600 s is
// one hour east of UT. The revision is drawn last, so each new object gets its own stamp.
TObserverData::TObserverData()
    : FPressure(1010),
      FTemperature(20),
      FGeoLongitude(compute::DegToRadians(-13.511L)),
      FGeoLatitude(compute::DegToRadians(52.5L)),
      FGeoElevation(50),
      FPlace("Berlin (Germany)"),
      FStdTimeZone(3600),
      FDSTs("202-003###203-010###199600000600"),
      FRevision(NextObserverRevision())
{
}

void TObserverData::Changed()
{
    FRevision = NextObserverRevision();
    // The handler is called only when it is set, through a local copy taken just before the call.
    if (const auto handler = OnChanged) handler(this);
}

void TObserverData::SetPlace(const std::string& value)
{
    FPlace = value;
    Changed();
}

void TObserverData::SetGeoLongitude(long double value)
{
    FGeoLongitude = value;
    Changed();
}

void TObserverData::SetGeoLatitude(long double value)
{
    FGeoLatitude = value;
    Changed();
}

void TObserverData::SetGeoElevation(long double value)
{
    FGeoElevation = value;
    Changed();
}

void TObserverData::SetTemperature(long double value)
{
    FTemperature = value;
    Changed();
}

void TObserverData::SetPressure(long double value)
{
    FPressure = value;
    Changed();
}

void TObserverData::SetStdTimeZone(int32_t value)
{
    FStdTimeZone = value;
    Changed();
}

void TObserverData::SetDSTs(const std::string& value)
{
    FDSTs = value;
    Changed();
}

void TObserverData::Assign(const TObserverData* source)
{
    // A null source or self leaves everything untouched, the stamp included. Otherwise a single
    // Changed at the end gives one new stamp and one notification for the whole copy, where
    // calling each setter would give eight.
    if (!source || source == this) return;
    FPressure = source->FPressure;
    FTemperature = source->FTemperature;
    FGeoLongitude = source->FGeoLongitude;
    FGeoLatitude = source->FGeoLatitude;
    FGeoElevation = source->FGeoElevation;
    FPlace = source->FPlace;
    FStdTimeZone = source->FStdTimeZone;
    FDSTs = source->FDSTs;
    // The handler is copied as well, so a copy made by ImportList reports its changes to whatever
    // the source reported to.
    OnChanged = source->OnChanged;
    Tag = source->Tag;
    Changed();
}

bool TObserverData::SameValues(const TObserverData& other) const
{
    // Revision is left out, so two separately made locations with equal fields compare equal.
    return FPressure == other.FPressure && FTemperature == other.FTemperature &&
           FGeoLongitude == other.FGeoLongitude && FGeoLatitude == other.FGeoLatitude &&
           FGeoElevation == other.FGeoElevation && FPlace == other.FPlace && FStdTimeZone == other.FStdTimeZone &&
           FDSTs == other.FDSTs;
}

int32_t TObserverData::MeanLocalTimeShift() const
{
    // Pi rad equals 12 h, which is 43200 s. Example: Berlin at -13.511 degrees gives -13.511 * 240
    // = -3242.64 s, which rounds to -3243 and is negated to +3243 s, about 54 minutes ahead of UT.
    return static_cast<int32_t>(-rtl::Round(FGeoLongitude * 43200.0L / compute::Pi));
}

double TObserverData::LMST(double UT) const
{
    // Sidereal hours times pi/12 give radians; the west-positive longitude is subtracted to get
    // the local angle. Example: GST 0 h at Berlin gives 0 - (-0.2358) = +0.2358 rad.
    return static_cast<double>(compute::GreenwichSiderealTime(UT) * compute::Pi / 12.0L - FGeoLongitude);
}

compute::TRectangular TObserverData::Position(double UT) const
{
    constexpr long double ba = 0.9966471868221031L;  // polar / equatorial radius
    constexpr long double a = 6378140.0L;            // equatorial radius, metres
    // u is the reduced latitude on the ellipsoid. The height is added as a fraction of the
    // equatorial radius along the geodetic latitude, so 50 m adds about 7.8e-6 radii to rhoSin and
    // rhoCos.
    const double u = std::atan(static_cast<double>(ba * std::tan(FGeoLatitude)));
    const long double rhoSin = ba * std::sin(static_cast<long double>(u)) + FGeoElevation / a * std::sin(FGeoLatitude);
    const long double rhoCos = std::cos(static_cast<long double>(u)) + FGeoElevation / a * std::cos(FGeoLatitude);
    const long double theta = LMST(UT);
    compute::TRectangular r;
    // Turning the point by the local sidereal angle gives its equatorial x and y at the given
    // moment; z does not depend on time.
    r.x = rhoCos * std::cos(theta);
    r.y = rhoCos * std::sin(theta);
    r.z = rhoSin;
    return r;
}

// --- TObserverDataList -------------------------------------------------------

TXmlReadLimits LocationFileLimits()
{
    TXmlReadLimits limits;
    limits.MaxBytes = MaxDocumentFileSize;
    limits.ItemsParent = "Locations";
    limits.MaxItems = MaxLocations;
    limits.TooManyItems = TooManyLocationsMessage;
    return limits;
}

TObserverDataList::TObserverDataList(const std::string& name) : FName(name) {}

TObserverDataList::~TObserverDataList()
{
    // Clear frees each owned location before the list goes away.
    Clear();
}

void TObserverDataList::Clear()
{
    // Each location is deleted while Items can still reach it; only then does the base Clear drop
    // the pointers.
    for (int i = 0; i < Count(); ++i) delete Items(i);
    rtl::TList::Clear();
}

void TObserverDataList::FreeAndDelete(int index)
{
    TObserverData* item = Items(index);
    // The slot is removed before the object is freed, so the list never holds a pointer to a freed
    // location.
    rtl::TList::Delete(index);
    delete item;
}

int TObserverDataList::FindPlace(const std::string& place) const
{
    // A linear walk in which the first match wins when a place appears twice in different case.
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiSameText(Items(i)->Place(), place)) return i;
    return -1;
}

namespace {

// A standard time zone is an offset from UTC of less than a day, as the
// location editor shows and reads it; a stored value outside goes back to
// the default of a missing one, UTC, so that the editor never shows a zone
// it would refuse.
int32_t ZoneWithinADay(int32_t seconds)
{
    return seconds > -86400 && seconds < 86400 ? seconds : 0;
}

} // namespace

void TObserverDataList::ReadFromNode(xml::TWideXmlNode* node)
{
    // A missing Locations element is allowed and gives an empty list that has only its name.
    xml::TWideXmlNode* locations = node->NodeByName("Locations");
    int count = 0;
    // Counting runs before Clear, so too many locations raise while the list still holds its old
    // content. Only normal elements are counted, the same ones the second pass reads.
    for (int i = 0; locations && i < locations->NodeCount(); ++i)
        if (locations->Nodes(i)->ElementType() == xml::xeNormal && ++count > MaxLocations)
            throw rtl::EReadError(TooManyLocationsMessage);
    Clear();
    // Names are painted in the table, the map and the reports: capped here.
    FName = CappedText(node->ReadString("Name", ""));
    if (!locations) return;
    for (int i = 0; i < locations->NodeCount(); ++i) {
        xml::TWideXmlNode* n = locations->Nodes(i);
        if (n->ElementType() != xml::xeNormal) continue;
        auto o = std::make_unique<TObserverData>();
        // No handler is set yet, so the setters notify no one. Missing values fall back to 0 for
        // the position, 20 and 1010 for the weather, 0 (UTC) for the zone and an empty rule.
        o->SetPlace(CappedText(n->ReadString("Place", "")));
        o->SetGeoLongitude(n->ReadFloat("GeoLongitude", 0));
        o->SetGeoLatitude(n->ReadFloat("GeoLatitude", 0));
        o->SetGeoElevation(n->ReadFloat("GeoElevation", 0));
        o->SetTemperature(n->ReadFloat("Temperature", 20));
        o->SetPressure(n->ReadFloat("Pressure", 1010));
        o->SetStdTimeZone(ZoneWithinADay(n->ReadInteger("StdTimeZone", 0)));
        o->SetDSTs(CappedText(n->ReadString("DSTs", "")));
        // Ownership is released only as the pointer is handed to Add; an exception thrown earlier
        // in the loop frees this location through the unique_ptr.
        Add(o.release());
    }
}

void TObserverDataList::ReadFromFile(const std::string& fileName, const std::string& kind,
                                     const std::function<void(int)>& onItem)
{
    // The XML reader's own message may quote the file's bytes: the user is
    // told what the file is not, with its path, and of a damaged list of
    // ours only a printable excerpt of the reason.
    const std::string notOurs = "The file \"" + fileName + "\" is not a " + kind + " of this program";
    CheckFileToRead(fileName, MaxDocumentFileSize, kind);
    xml::TWideXmlDom doc;
    try {
        TXmlReadLimits limits = LocationFileLimits();
        limits.OnItem = onItem;
        LoadXmlFileWithin(doc, fileName, limits, kind);
    } catch (const std::exception& e) {
        // A file that is gone rethrows the loader's own error. A file whose first element is not
        // LocationList is reported as foreign. Anything else is a damaged list of ours, quoted
        // with at most 200 printable characters of the reason.
        if (!rtl::FileExists(fileName)) throw;
        if (!FileStartsWithElement(fileName, "LocationList")) throw rtl::EReadError(notOurs + ".");
        throw rtl::EReadError("The " + kind + " \"" + fileName + "\" is damaged: " + PrintableExcerpt(e.what(), 200));
    }
    xml::TWideXmlNode* root = doc.Root();
    // The root name is compared ignoring case; a file that loads but has another root is still
    // refused.
    if (!root || !rtl::SameText(root->Name(), "LocationList"))
        throw rtl::EReadError(notOurs + " (its root element is not LocationList).");
    // Read aside and checked whole: a place without a position (from any
    // list, the database included) never reaches the projections and the
    // solvers, and a refused file leaves this list as it was.
    TObserverDataList read;
    // read is filled and checked before this list is touched. An exception here leaves this list
    // as it was, and read's destructor frees what it got.
    read.ReadFromNode(root);
    CheckLocationCoordinates(read, fileName, kind);
    Clear();
    FName = read.Name();
    // The pointers move without copying, and this list now owns them.
    for (int i = 0; i < read.Count(); ++i) Add(read[i]);
    // Only the base Clear runs, dropping the pointers without deleting them, so read's destructor
    // does not free the locations this list has just taken.
    read.rtl::TList::Clear();
}

void TObserverDataList::CheckRoomFor(int more) const
{
    // The subtraction keeps Count plus more from overflowing int. Example: Count 99990 allows more
    // up to 10. With more 0 it raises only when the list already holds over MaxLocations.
    if (more > MaxLocations - Count()) throw rtl::EWriteError(TooManyLocationsMessage);
}

void TObserverDataList::WriteToNode(xml::TWideXmlNode* node) const
{
    CheckRoomFor(0);
    node->WriteString("Name", FName);
    xml::TWideXmlNode* locations = node->NodeNew("Locations");
    for (int i = 0; i < Count(); ++i) {
        const TObserverData* o = Items(i);
        xml::TWideXmlNode* n = locations->NodeNew("Location");
        n->WriteString("Place", o->Place());
        // The values are narrowed to double for writing, so reading them back may differ in the
        // last bits from the long double held here.
        n->WriteFloat("GeoLongitude", static_cast<double>(o->GeoLongitude()));
        n->WriteFloat("GeoLatitude", static_cast<double>(o->GeoLatitude()));
        n->WriteFloat("GeoElevation", static_cast<double>(o->GeoElevation()));
        n->WriteFloat("Temperature", static_cast<double>(o->Temperature()));
        n->WriteFloat("Pressure", static_cast<double>(o->Pressure()));
        n->WriteInteger("StdTimeZone", o->StdTimeZone());
        n->WriteString("DSTs", o->DSTs());
    }
}

void TObserverDataList::SaveToFile(const std::string& fileName, const std::string& kind) const
{
    xml::TWideXmlDom doc("LocationList");
    WriteToNode(doc.Root());
    SaveXmlDocument(doc, fileName, MaxDocumentFileSize, kind);
}

void TObserverDataList::SplitPlaceCountry(const std::string& place, std::string& name, std::string& country)
{
    // The last "(" is used: "A (B) (C)" gives name "A (B)" and country "C".
    auto open = place.rfind('(');
    if (open == std::string::npos) {
        name = place;
        country.clear();
        return;
    }
    // Both parts are trimmed only when a "(" exists; without one the place is kept exactly as it
    // is.
    name = rtl::Trim(place.substr(0, open));
    country = rtl::Trim(place.substr(open + 1));
    // Example: "Berlin (Germany)" gives "Berlin" and "Germany". "X (Y" has no ")", which is
    // accepted, and gives "X" and "Y".
    if (!country.empty() && country.back() == ')') country.pop_back();
}

namespace {

// The text a place sorts by for a key of words: made once per place, never
// twice per comparison; compared byte by byte, lower-case UTF-8 keeps the
// order of the case-blind comparison of characters.
std::string PlaceSortKey(const TObserverData& o, bool byCountry)
{
    // With byCountry the country and name are joined without a separator: "Berlin (Germany)" gives
    // "germanyberlin".
    if (!byCountry) return rtl::AnsiLowerCase(o.Place());
    std::string name, country;
    TObserverDataList::SplitPlaceCountry(o.Place(), name, country);
    return rtl::AnsiLowerCase(country + name);
}

} // namespace

void TObserverDataList::SortList(const std::string& order)
{
    // Letter case of order is ignored by upper-casing it once.
    const std::string key = rtl::UpperCase(order);
    auto obs = [](void* p) { return static_cast<TObserverData*>(p); };
    if (key == "NAME" || key == "COUNTRY") {
        std::vector<std::pair<std::string, void*>> keyed;
        keyed.reserve(static_cast<std::size_t>(Count()));
        // Each key is made once. stable_sort keeps the earlier order among equal keys. The sorted
        // pointers are then written back slot by slot, with ownership unchanged.
        for (int i = 0; i < Count(); ++i) keyed.emplace_back(PlaceSortKey(*Items(i), key == "COUNTRY"), Items(i));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < Count(); ++i) rtl::TList::SetItems(i, keyed[static_cast<std::size_t>(i)].second);
        return;
    }
    std::function<int(void*, void*)> compare;
    // descending returns -1 when a is larger, so larger values come first: west-positive
    // longitudes run west to east, latitudes north to south, and Tag from largest to smallest.
    auto descending = [](long double a, long double b) { return a > b ? -1 : (a < b ? 1 : 0); };
    if (key == "LONGITUDE") {
        compare = [&](void* a, void* b) { return descending(obs(a)->GeoLongitude(), obs(b)->GeoLongitude()); };
    } else if (key == "LATITUDE") {
        compare = [&](void* a, void* b) { return descending(obs(a)->GeoLatitude(), obs(b)->GeoLatitude()); };
    } else if (key == "TAG") {
        compare = [&](void* a, void* b) { return descending(obs(a)->Tag, obs(b)->Tag); };
    } else {
        // An unknown order returns without touching the list.
        return;
    }
    Sort(compare);
}

std::string TObserverDataList::PlaceKey(const std::string& place)
{
    return rtl::AnsiLowerCase(place);
}

std::unordered_set<std::string> TObserverDataList::PlaceKeys() const
{
    std::unordered_set<std::string> keys;
    keys.reserve(static_cast<std::size_t>(Count()));
    // Places that differ only in case collapse to one key.
    for (int i = 0; i < Count(); ++i) keys.insert(PlaceKey(Items(i)->Place()));
    return keys;
}

int TObserverDataList::ImportList(const TObserverDataList& other)
{
    // The places to add are picked first: a list they would take past the
    // limit stays as it was.
    std::unordered_set<std::string> present = PlaceKeys();
    std::vector<const TObserverData*> fresh;
    for (int i = 0; i < other.Count(); ++i)
        if (present.insert(PlaceKey(other[i]->Place())).second) fresh.push_back(other[i]);
    // The room is checked before any Add, so a refused import adds nothing.
    CheckRoomFor(static_cast<int>(fresh.size()));
    for (const TObserverData* source : fresh) {
        auto o = std::make_unique<TObserverData>();
        // Assign also copies Tag and OnChanged from the source, and calls the handler it has just
        // copied with the new location.
        o->Assign(source);
        Add(o.release());
    }
    return static_cast<int>(fresh.size());
}

int TObserverDataList::ImportFromFile(const std::string& fileName)
{
    TObserverDataList temporary;
    // The default kind "location list" names the file in any message. temporary frees what it read
    // when it goes out of scope, after ImportList has made its copies.
    temporary.ReadFromFile(fileName);
    return ImportList(temporary);
}

void CheckLocationCoordinates(const TObserverDataList& list, const std::string& fileName, const std::string& kind)
{
    // Radians; a small margin for the last digit of a value written as text.
    const long double margin = 1e-9L;
    // Stops at the first bad location. Longitude is tested first, so a place with both values bad
    // is reported for its longitude.
    for (int i = 0; i < list.Count(); ++i) {
        const TObserverData* o = list[i];
        const char* bad = nullptr;
        // isfinite rejects NaN, which a range test alone would let through because every
        // comparison with NaN is false. The margin of 1e-9 rad is about 0.0002 arcseconds.
        if (!std::isfinite(o->GeoLongitude()) || std::fabs(o->GeoLongitude()) > compute::Pi + margin)
            bad = "longitude";
        else if (!std::isfinite(o->GeoLatitude()) || std::fabs(o->GeoLatitude()) > compute::Pi / 2 + margin)
            bad = "latitude";
        if (bad)
            throw rtl::EReadError("The " + kind + " \"" + fileName + "\" cannot be used: the location '" +
                                  o->Place() + "' has an invalid " + bad + ".");
    }
}

} // namespace app
