// Locations and location lists: the record's arithmetic against published
// values, list operations, the list file byte for byte against a golden
// file, and the locations database's handling of a broken file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "AppTestEnv.h"
#include "app/AppMessages.h"
#include "app/LocationsDatabase.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "compute/AstroMath.h"
#include "platform/rtl/Exceptions.h"

namespace locations_test {

namespace {

using apptest::ReadBytes;
using apptest::WriteText;
namespace fs = std::filesystem;
constexpr long double Deg = compute::Pi / 180;

// Builds a location from degrees, with longitude counted positive to the west, as the shift and
// sort tests bear out. The caller passes the pointer straight to a list's Add, and nothing here
// deletes it.
app::TObserverData* NewPlace(const std::string& place, long double latDeg, long double lonDegWest, int32_t tag = 0)
{
    auto* o = new app::TObserverData;
    o->SetPlace(place);
    o->SetGeoLatitude(latDeg * Deg);
    o->SetGeoLongitude(lonDegWest * Deg);
    o->Tag = tag;
    return o;
}

// Collects place names in list order, so that a whole ordering can be checked with one comparison
// of vectors.
std::vector<std::string> Places(const app::TObserverDataList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]->Place());
    return out;
}

// Pins every default of a fresh location. It then checks that OnChanged reports each setter call
// together with the object that changed.
TEST(ObserverData, DefaultsAndChangeEvent)
{
    app::TObserverData o;
    EXPECT_EQ(o.Place(), "Berlin (Germany)");
    EXPECT_NEAR(static_cast<double>(o.GeoLatitude() / Deg), 52.5, 1e-12);
    // Negative means east under the west-positive convention, so the default place lies 13.511
    // degrees east.
    EXPECT_NEAR(static_cast<double>(o.GeoLongitude() / Deg), -13.511, 1e-12);
    EXPECT_EQ(o.GeoElevation(), 50);
    EXPECT_EQ(o.Temperature(), 20);
    EXPECT_EQ(o.Pressure(), 1010);
    EXPECT_EQ(o.StdTimeZone(), 3600);
    EXPECT_EQ(o.DSTs(), "202-003###203-010###199600000600");
    EXPECT_EQ(o.Tag, 0);

    // The lambda counts the calls and keeps the last sender, so that both the number of events and
    // their source can be checked.
    int calls = 0;
    rtl::TObject* sender = nullptr;
    o.OnChanged = [&](rtl::TObject* s) {
        ++calls;
        sender = s;
    };
    o.SetPressure(990);
    o.SetDSTs("");
    // Two setter calls give two events, even though the second one empties the DST text.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sender, &o);

    app::TObserverData copy;
    copy.Assign(&o);  // copies the event too and fires it for the copy
    EXPECT_EQ(calls, 3);
    // The copy fires with itself as sender, not with the source object whose handler it took over.
    EXPECT_EQ(sender, &copy);
    EXPECT_EQ(copy.Pressure(), 990);
    EXPECT_EQ(copy.DSTs(), "");
}

// One hour of time is 15 degrees of longitude. The shift is in seconds and is positive for east,
// that is, for negative stored longitude.
TEST(ObserverData, MeanLocalTimeShift)
{
    app::TObserverData o;
    o.SetGeoLongitude(-15 * Deg);
    EXPECT_EQ(o.MeanLocalTimeShift(), 3600);
    o.SetGeoLongitude(15 * Deg);
    EXPECT_EQ(o.MeanLocalTimeShift(), -3600);
    // Just under half a second of time west rounds to 0, just over to -1.
    o.SetGeoLongitude(0.00208333L * Deg);
    // 0.00208333 degrees times 240 seconds per degree is 0.49999992 s, which rounds to 0.
    EXPECT_EQ(o.MeanLocalTimeShift(), 0);
    // 0.0020834 times 240 is 0.500016 s, which rounds to one second. It comes out as -1 because
    // the place is west.
    o.SetGeoLongitude(0.0020834L * Deg);
    EXPECT_EQ(o.MeanLocalTimeShift(), -1);
}

TEST(ObserverData, SiderealTimeAndPositionAgainstMeeus)
{
    app::TObserverData o;
    // Greenwich at J2000.0: mean sidereal time 18.697374558 h (Meeus 12.a style).
    o.SetGeoLongitude(0);
    // LMST returns radians, so the hours are scaled by Pi/12; 18.697374558 h becomes about 4.895
    // rad.
    EXPECT_NEAR(o.LMST(2451545.0), 18.697374558 * compute::Pi / 12, 1e-8);
    // 90 degrees west lies 6 hours behind.
    o.SetGeoLongitude(90 * Deg);
    // Moving 90 degrees west subtracts 90/15 = 6 hours from the Greenwich value.
    EXPECT_NEAR(o.LMST(2451545.0), (18.697374558 - 6) * compute::Pi / 12, 1e-8);

    // Palomar, Meeus, Astronomical Algorithms, example 11.a:
    // 33 21 22 N, 1706 m: rho sin phi' = 0.546861, rho cos phi' = 0.836339.
    o.SetGeoLatitude((33 + 21 / 60.0L + 22 / 3600.0L) * Deg);
    // Elevation is in metres. It enters only the geocentric radius rho and so moves both products
    // below.
    o.SetGeoElevation(1706);
    compute::TRectangular p = o.Position(2451545.0);
    // The z component matches Meeus's rho sin phi' directly, so Position works in the same radius
    // units as the book.
    EXPECT_NEAR(static_cast<double>(p.z), 0.546861, 1e-6);
    // The distance from the axis in the equatorial plane is rho cos phi'.
    EXPECT_NEAR(static_cast<double>(std::hypot(p.x, p.y)), 0.836339, 1e-6);
    // The direction of the position vector in the equatorial plane is the local sidereal time.
    // remainder brings that time into atan2's range of -pi to pi.
    EXPECT_NEAR(static_cast<double>(std::atan2(p.y, p.x)), std::remainder(o.LMST(2451545.0), 2 * M_PI), 1e-12);
}

TEST(ObserverDataList, FindImportSplit)
{
    app::TObserverDataList list("Trip");
    list.Add(NewPlace("Zürich (Schweiz)", 47.4, -8.5));
    list.Add(NewPlace("Paris (France)", 48.9, -2.3));
    // Matching ignores letter case, non-ASCII letters included, but needs the whole text. "Paris"
    // alone is not found and gives -1.
    EXPECT_EQ(list.FindPlace("paris (FRANCE)"), 1);
    EXPECT_EQ(list.FindPlace("ZÜRICH (SCHWEIZ)"), 0);
    EXPECT_EQ(list.FindPlace("Paris"), -1);

    app::TObserverDataList other;
    other.Add(NewPlace("Oslo (Norway)", 59.9, -10.7));
    other.Add(NewPlace("PARIS (France)", 0, 0));
    other.Add(NewPlace("Oslo (Norway)", 1, 1));
    other.Add(NewPlace("Rome (Italy)", 41.9, -12.5));
    // Only new places are added, compared without regard to case. PARIS matches Paris, and the
    // second Oslo matches the Oslo just imported, so 2 of the 4 are added.
    EXPECT_EQ(list.ImportList(other), 2);
    EXPECT_EQ(Places(list), (std::vector<std::string>{"Zürich (Schweiz)", "Paris (France)", "Oslo (Norway)",
                                                      "Rome (Italy)"}));
    // The first Oslo imported keeps its own data, a latitude of 59.9 and not 1.
    EXPECT_NEAR(static_cast<double>(list[2]->GeoLatitude() / Deg), 59.9, 1e-12);

    struct Case {
        std::string place, name, country;
    } cases[] = {{"Paris (France)", "Paris", "France"},
                 {"St. John's (Antigua) (Antigua and Barbuda)", "St. John's (Antigua)", "Antigua and Barbuda"},
                 {"Nowhere", "Nowhere", ""},
                 {"Open ( Country  ", "Open", "Country"},
                 {"(Only)", "", "Only"}};
    for (const auto& c : cases) {
        // Both outputs start as "x", so every case must overwrite both of them.
        std::string name = "x", country = "x";
        // Per the cases, the country is the last parenthesised group, trimmed, even when unclosed.
        // With no parentheses the country is empty. A leading group leaves the name empty.
        app::TObserverDataList::SplitPlaceCountry(c.place, name, country);
        EXPECT_EQ(name, c.name) << c.place;
        EXPECT_EQ(country, c.country) << c.place;
    }
}

// Benchmark (reports, never fails): 10,000 places imported into a list of
// 10,000, half of them present already in other letter case; and a list of
// 10,000 copied whole into an empty one, as the database dialog is filled.
TEST(ObserverDataList, BenchmarkImportOfTenThousandPlaces)
{
    app::TObserverDataList list, other, copy;
    for (int i = 0; i < 10000; ++i) {
        list.Add(NewPlace("Place " + std::to_string(i) + " (Ländle)", 0, 0));
        other.Add(NewPlace("PLACE " + std::to_string(i + 5000) + " (LÄNDLE)", 1, 1));
    }
    auto start = std::chrono::steady_clock::now();
    // Entries 5000 to 9999 of other repeat existing places in capitals, so only 10000 to 14999 are
    // new and 5000 are added.
    const int added = list.ImportList(other);
    const double s1 = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(added, 5000);
    EXPECT_EQ(list.Count(), 15000);
    // New entries are appended after the existing 10,000 in source order and keep their own
    // capitals.
    EXPECT_EQ(list[10000]->Place(), "PLACE 10000 (LÄNDLE)");
    start = std::chrono::steady_clock::now();
    // Into an empty list nothing is a duplicate, so all 15,000 entries are copied.
    EXPECT_EQ(copy.ImportList(list), 15000);
    const double s2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ bench    ] 10,000 places imported into 10,000: %.3f s; 15,000 copied into an empty list: %.3f s\n",
                s1, s2);
}

TEST(ObserverDataList, SortOrders)
{
    app::TObserverDataList list;
    list.Add(NewPlace("Paris (France)", 48.9, -2.3, 5));
    list.Add(NewPlace("oslo (Norway)", 59.9, -10.7, 9));
    list.Add(NewPlace("Lyon (France)", 45.8, -4.8, 1));
    list.Add(NewPlace("Quito (Ecuador)", -0.2, 78.5, 7));

    // Sorting by name ignores case, so "oslo" falls between Lyon and Paris.
    list.SortList("name");
    EXPECT_EQ(Places(list), (std::vector<std::string>{"Lyon (France)", "oslo (Norway)", "Paris (France)",
                                                      "Quito (Ecuador)"}));
    // The two French places keep the Lyon-then-Paris order they had from the name sort.
    list.SortList("country");
    EXPECT_EQ(Places(list), (std::vector<std::string>{"Quito (Ecuador)", "Lyon (France)", "Paris (France)",
                                                      "oslo (Norway)"}));
    // Field names are matched without regard to case. Latitude sorts north first: Oslo at 59.9,
    // Quito at -0.2 last.
    list.SortList("LATITUDE");
    EXPECT_EQ(Places(list).front(), "oslo (Norway)");
    EXPECT_EQ(Places(list).back(), "Quito (Ecuador)");
    // West first means the stored value descends: 78.5, -2.3, -4.8, -10.7.
    list.SortList("Longitude");  // west first
    EXPECT_EQ(Places(list), (std::vector<std::string>{"Quito (Ecuador)", "Paris (France)", "Lyon (France)",
                                                      "oslo (Norway)"}));
    // Tags descend as well: 9, 7, 5, 1.
    list.SortList("TAG");
    EXPECT_EQ(Places(list), (std::vector<std::string>{"oslo (Norway)", "Quito (Ecuador)", "Paris (France)",
                                                      "Lyon (France)"}));
    // All four places have the same elevation, so Oslo staying in front shows that ties keep the
    // previous order.
    list.SortList("elevation");
    EXPECT_EQ(Places(list).front(), "oslo (Norway)");
}

TEST(ObserverDataList, FileRoundTripIsByteExact)
{
    const std::string golden = tectest::DataFile("app/places.loc");
    app::TObserverDataList list;
    // The leftover entry must disappear, which shows that reading replaces the list instead of
    // appending to it.
    list.Add(NewPlace("left over", 0, 0));
    list.ReadFromFile(golden);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Name(), "My places");
    EXPECT_EQ(list[0]->Place(), "Paris (France)");
    // Longitude is held in radians. This value is about 2.35 degrees east.
    EXPECT_NEAR(static_cast<double>(list[0]->GeoLongitude()), -0.041015237422, 1e-15);
    EXPECT_EQ(list[0]->GeoElevation(), 35);
    EXPECT_EQ(list[0]->StdTimeZone(), 3600);
    // Escaped characters and characters beyond U+FFFF come back as they were.
    EXPECT_EQ(list[1]->Place(), "Ōtsu 𝟙 & <Lake> (日本)");
    EXPECT_EQ(list[1]->Temperature(), -5.5L);
    EXPECT_EQ(list[1]->Pressure(), 1013.25L);
    EXPECT_EQ(list[1]->DSTs(), "");

    auto dir = tectest::ScratchDir("app-loc-roundtrip");
    list.SaveToFile((dir / "out.loc").string());
    // Saving what was read reproduces the source file byte for byte, escapes included.
    EXPECT_EQ(ReadBytes(dir / "out.loc"), ReadBytes(golden));
    // Saving left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(ObserverDataList, ReadingTakesDefaultsAndAnyChildName)
{
    auto dir = tectest::ScratchDir("app-loc-defaults");
    // The places sit under a wrapper named Anything and beside an XML comment. One number is
    // written with a decimal comma, and one zone is not a number.
    WriteText(dir / "x.loc",
              "<?xml version=\"1.0\"?><LocationList><Locations><Place><Place>A</Place></Place><!-- note -->"
              "<Anything><GeoLatitude>1,5</GeoLatitude><StdTimeZone>x</StdTimeZone></Anything></Locations></LocationList>");
    app::TObserverDataList list("before");
    list.ReadFromFile((dir / "x.loc").string());
    // A file without a Name element leaves the list with an empty name, not the name it had
    // before.
    EXPECT_EQ(list.Name(), "");
    // Both element children become locations. The comment does not.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Place(), "A");
    // Elements that are missing take the values listed here. These differ from a fresh location's
    // longitude, elevation and zone, while temperature and pressure stay at 20 and 1010.
    EXPECT_EQ(list[0]->GeoLongitude(), 0);
    EXPECT_EQ(list[0]->GeoElevation(), 0);
    EXPECT_EQ(list[0]->Temperature(), 20);
    EXPECT_EQ(list[0]->Pressure(), 1010);
    EXPECT_EQ(list[0]->StdTimeZone(), 0);
    // The decimal comma is read as a point, so "1,5" gives 1.5.
    EXPECT_EQ(list[1]->GeoLatitude(), 1.5L);
    // A zone that cannot be parsed reads as 0.
    EXPECT_EQ(list[1]->StdTimeZone(), 0);
}

// A stored zone is an offset of less than a day, as the location editor
// shows and reads it; one outside (a hand-made file) is read as UTC.
TEST(ObserverDataList, ZonesOutsideADayAreReadAsUTC)
{
    auto dir = tectest::ScratchDir("app-loc-zones");
    // Each pair is the text written and the zone expected back. Offsets of 86400 seconds or more
    // either way, up to the int32 limits, read as 0.
    const std::pair<const char*, int32_t> zones[] = {
        {"19830", 19830},  {"-86399", -86399}, {"86399", 86399},        {"86400", 0},
        {"-86400", 0},     {"90000", 0},       {"-2147483648", 0},      {"2147483647", 0},
    };
    std::string xml = "<?xml version=\"1.0\"?><LocationList><Locations>";
    for (const auto& z : zones)
        xml += std::string("<Place><Place>P</Place><StdTimeZone>") + z.first + "</StdTimeZone></Place>";
    WriteText(dir / "z.loc", xml + "</Locations></LocationList>");
    app::TObserverDataList list;
    list.ReadFromFile((dir / "z.loc").string());
    // One location per Place element, so each result lines up with the pair that produced it.
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(zones)));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i]->StdTimeZone(), zones[i].second) << zones[i].first;
}

TEST(ObserverDataList, UnreadableFileLeavesTheListAsItWas)
{
    auto dir = tectest::ScratchDir("app-loc-bad");
    // The document breaks off inside an open Location element.
    WriteText(dir / "bad.loc", "<?xml version=\"1.0\"?><LocationList><Name>x</Name><Locations><Location>");
    app::TObserverDataList list("Mine");
    list.Add(NewPlace("Kept (Here)", 1, 2));
    // A missing file throws as well. Each failure leaves the list untouched, which is checked only
    // after all three.
    EXPECT_THROW(list.ReadFromFile((dir / "bad.loc").string()), std::exception);
    EXPECT_THROW(list.ReadFromFile((dir / "missing.loc").string()), std::exception);
    EXPECT_THROW(list.ImportFromFile((dir / "bad.loc").string()), std::exception);
    EXPECT_EQ(Places(list), std::vector<std::string>{"Kept (Here)"});
    EXPECT_EQ(list.Name(), "Mine");

    // Import from a good file counts what it added.
    list.SaveToFile((dir / "good.loc").string());
    // Renaming the entry in memory makes the place in the file new to the list, so the first
    // import adds 1. The second import finds it already there and adds 0.
    list[0]->SetPlace("Other (There)");
    EXPECT_EQ(list.ImportFromFile((dir / "good.loc").string()), 1);
    EXPECT_EQ(list.ImportFromFile((dir / "good.loc").string()), 0);
}

// A list of more locations than the program takes is refused whole, before
// any location is made, and the list held stays as it was.
TEST(ObserverDataList, ListOverTheLocationLimitIsRefusedWhole)
{
    auto dir = tectest::ScratchDir("app-loc-many");
    app::TObserverDataList list("Mine");
    list.Add(NewPlace("Kept (Here)", 1, 2));
    // A file of exactly MaxLocations places is accepted, and one more is refused.
    for (int count : {app::MaxLocations, app::MaxLocations + 1}) {
        std::string text = "<?xml version=\"1.0\"?><LocationList><Name>x</Name><Locations><!-- a comment -->";
        for (int i = 0; i < count; ++i) text += "<Location/>";
        WriteText(dir / "many.loc", text + "</Locations></LocationList>");
        app::TObserverDataList read;
        if (count == app::MaxLocations) {
            // The accepted case reads into a fresh list and must produce every location.
            read.ReadFromFile((dir / "many.loc").string());
            EXPECT_EQ(read.Count(), count);
            continue;
        }
        try {
            // The refused case reads into the list that already holds a place, so the check
            // afterwards can show it was left unchanged.
            list.ReadFromFile((dir / "many.loc").string());
            ADD_FAILURE() << "read " << list.Count() << " locations";
        } catch (const rtl::EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("The list holds more than 100000 locations."), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Places(list), std::vector<std::string>{"Kept (Here)"});
        EXPECT_EQ(list.Name(), "Mine");
    }
}

// Routes every application notice into Notices, so that tests can count and read what the user
// would be shown.
class LocationsDatabaseTest : public apptest::HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        app::AppNotice = [this](const std::string& text) { Notices.push_back(text); };
    }
    // Restores the default handler, so the lambda that captures this fixture is not called after
    // the fixture is gone.
    void TearDown() override { app::ResetNoticeHandler(); }
    std::vector<std::string> Notices;
};

TEST_F(LocationsDatabaseTest, MissingDatabaseIsCreatedEmpty)
{
    app::LocationsFile = R("data/locations.loc");
    fs::create_directories(R("data"));
    app::TLocationsDatabase db;
    app::TObserverDataList list("Database");
    // Open succeeds on a missing file: it creates the file and leaves the list empty, with its
    // name unchanged.
    EXPECT_TRUE(db.Open(list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Name(), "Database");
    EXPECT_TRUE(fs::exists(app::LocationsFile));
    list.Add(NewPlace("Oslo (Norway)", 59.9, -10.7));
    EXPECT_TRUE(db.Save(list));
    app::TObserverDataList again;
    // A second database on the same path reads back what Save wrote.
    app::TLocationsDatabase(app::LocationsFile).Open(again);
    EXPECT_EQ(Places(again), std::vector<std::string>{"Oslo (Norway)"});
    EXPECT_TRUE(Notices.empty());
}

// A file of another kind in the database's place is named as such, with its
// path; the reader's text, which may quote the file's bytes, never reaches
// the user raw; and the file is kept.
TEST_F(LocationsDatabaseTest, FilesOfOtherKindsAreNamedAndKept)
{
    const std::string file = R("locations.loc");
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\x00\x01\xff\xfe<\x80\x81>", 16),
         "is not a locations database of this program."},
        {"another XML document", "<?xml version=\"1.0\"?><TSEC><Major>2</Major></TSEC>",
         "is not a locations database of this program (its root element is not LocationList)."},
        {"a root element with garbage in its name", "<Loc\x01\xc3(ationList>", "is not a locations database of this program."},
        {"a damaged list of ours", "<LocationList><Name>\x01\xfe\xff</Nam", "is damaged: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Notices.clear();
        WriteText(file, c.bytes);
        app::TLocationsDatabase db(file);
        app::TObserverDataList list("Database");
        // Open fails and gives exactly one notice for each kind of foreign file.
        EXPECT_FALSE(db.Open(list));
        ASSERT_EQ(Notices.size(), 1u);
        const std::string& text = Notices[0];
        EXPECT_NE(text.find("\"" + file + "\" " + c.says), std::string::npos) << text;
        // Every byte of the notice is printable, CR or LF, so control bytes from the file do not
        // reach the user.
        for (unsigned char ch : text) EXPECT_TRUE(ch >= 0x20 || ch == '\r' || ch == '\n') << text;
        EXPECT_EQ(text.find('\xff'), std::string::npos) << text;
        // After a failed Open, Save refuses to write, and the file keeps its original bytes.
        EXPECT_FALSE(db.Save(list));
        EXPECT_EQ(ReadBytes(file), c.bytes);
    }
}

// A place without a position is refused by every reader of location lists,
// the database and the import included, as the open command refuses it: it
// would reach the projections, the solvers and the sibling documents.
TEST_F(LocationsDatabaseTest, PlacesWithoutAPositionAreRefusedByEveryListReader)
{
    const std::string valid = ReadBytes(tectest::DataFile("app/places.loc"));
    // 14 and 13 are the lengths of the opening tags. The substrings are the texts of the first
    // longitude and latitude in the file.
    const std::string longitude = valid.substr(valid.find("<GeoLongitude>") + 14,
                                               valid.find("</GeoLongitude>") - valid.find("<GeoLongitude>") - 14);
    const std::string latitude = valid.substr(valid.find("<GeoLatitude>") + 13,
                                              valid.find("</GeoLatitude>") - valid.find("<GeoLatitude>") - 13);
    const struct {
        const char* element;
        // A reference to the strings extracted above, which live until the end of the test.
        const std::string& value;
        const char* bad;
        const char* says;
    } cases[] = {
        {"GeoLongitude", longitude, "1e308", "invalid longitude"},
        {"GeoLongitude", longitude, "-3.2", "invalid longitude"},
        {"GeoLatitude", latitude, "1.6", "invalid latitude"},
        {"GeoLatitude", latitude, "-1e308", "invalid latitude"},
    };
    // The bad values are out of range for radians: longitude beyond minus or plus pi, latitude
    // beyond minus or plus pi/2, or huge.
    const std::string file = R("locations.loc");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.bad);
        std::string bytes = valid;
        const std::string open = std::string("<") + c.element + ">";
        // Only the first element's value is replaced, found by its opening tag followed by the
        // original text.
        bytes.replace(bytes.find(open + c.value) + open.size(), c.value.size(), c.bad);
        WriteText(file, bytes);
        Notices.clear();
        app::TLocationsDatabase db(file);
        app::TObserverDataList list("Database");
        EXPECT_FALSE(db.Open(list));
        // A refused database gives an empty list and one notice that names both the file and the
        // bad field.
        EXPECT_EQ(list.Count(), 0);
        ASSERT_EQ(Notices.size(), 1u);
        EXPECT_NE(Notices[0].find("The locations database \"" + file + "\" cannot be used"), std::string::npos)
            << Notices[0];
        EXPECT_NE(Notices[0].find(c.says), std::string::npos) << Notices[0];
        EXPECT_FALSE(db.Save(list));
        EXPECT_EQ(ReadBytes(file), bytes);

        app::TObserverDataList kept("Mine");
        kept.Add(NewPlace("Kept (Here)", 1, 2));
        // Import and read into a list that already has a place both throw EReadError and leave its
        // contents and name as they were.
        EXPECT_THROW(kept.ImportFromFile(file), rtl::EReadError);
        EXPECT_THROW(kept.ReadFromFile(file), rtl::EReadError);
        EXPECT_EQ(Places(kept), std::vector<std::string>{"Kept (Here)"});
        EXPECT_EQ(kept.Name(), "Mine");
    }
}

TEST_F(LocationsDatabaseTest, MalformedDatabaseIsReportedKeptAndNeverOverwritten)
{
    const std::string file = R("locations.loc");
    const std::string broken = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<LocationList><Name>Database</Name><Locations>"
                               "<Location><Place>Half written";
    WriteText(file, broken);
    app::TLocationsDatabase db(file);
    app::TObserverDataList list("Database");
    // The stale entry must be cleared even though Open fails.
    list.Add(NewPlace("stale", 0, 0));
    EXPECT_FALSE(db.Open(list));
    // Broken marks the database as unusable, and Error holds the very text of the notice.
    EXPECT_TRUE(db.Broken());
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0], db.Error());
    // rfind with a start of 0 tests only for a prefix: the general heading, CRLF, then the path
    // and "is damaged: ".
    EXPECT_EQ(Notices[0].rfind("The locations database could not be read:\r\nThe locations database \"" + file +
                                   "\" is damaged: ", 0), 0u) << Notices[0];
    EXPECT_NE(Notices[0].find("leaves the file unchanged"), std::string::npos);
    EXPECT_NE(Notices[0].find("kept only until the program ends"), std::string::npos);

    list.Add(NewPlace("New (Place)", 1, 1));
    // Even with new content in the list, Save refuses to write over a broken database, and its
    // bytes stay as written.
    EXPECT_FALSE(db.Save(list));
    EXPECT_EQ(ReadBytes(file), broken);
}

} // namespace

} // namespace locations_test
