// Map descriptions: the built-in records, the description file byte for
// byte against a golden file, defaults of missing elements, and the
// fall-back to the standard map for invalid descriptions.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/AppMessages.h"
#include "app/MapData.h"
#include "app/MapDlgs.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/SettingsFiles.h"
#include "app/XmlFiles.h"
#include "compute/uProjections.h"
#include "xml/XmlDom.h"

namespace {

using apptest::ReadBytes;
using apptest::WriteText;
namespace fs = std::filesystem;

// Each test gets its own scratch folder as the maps folder. That folder holds a file named
// europe.png whose content is no image, so descriptions naming europe.png find their bitmap
// present.
class MapDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the running test's name, so no two tests share files.
        Dir = tectest::ScratchDir(std::string("app-map-") +
                                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // Descriptions that name a bitmap are checked against this folder; the "missing bitmap"
        // case below relies on gone.png never being written here.
        app::MapsPath = Dir.string() + "/";
        // ReadMapDataFile accepts descriptions naming this file although its bytes are no picture,
        // so reading a description checks only that the file is there.
        WriteText(Dir / "europe.png", "not really a picture");
        // Every notice is collected, so a test can assert the exact notices raised, or that none
        // were.
        app::AppNotice = [this](const std::string& text) { Notices.push_back(text); };
    }
    // The handler captures this, so it is reset before the fixture goes away.
    void TearDown() override { app::ResetNoticeHandler(); }

    fs::path Dir;
    std::vector<std::string> Notices;
};

// The doubles are compared exactly: each expected literal must match the built-in record's value
// bit for bit.
TEST_F(MapDataTest, BuiltInRecords)
{
    EXPECT_EQ(app::StandardMapData.ResourceName, "WORLD_0");
    EXPECT_EQ(app::StandardMapData.Description, "World map, political, grayscale");
    EXPECT_EQ(app::StandardMapData.Width, 5735);
    EXPECT_EQ(app::StandardMapData.Height, 2868);
    EXPECT_EQ(app::StandardMapData.X0, 2867.102);
    EXPECT_EQ(app::StandardMapData.X1, 2866.922);
    EXPECT_EQ(app::StandardMapData.CETScale, 30);
    EXPECT_EQ(app::GeneralMapData.ResourceName, "WORLD_1");
    EXPECT_EQ(app::GeneralMapData.Projection, compute::prjPlateCarree);
    EXPECT_EQ(app::GeneralMapData.CEMScale, 0.25);
    EXPECT_EQ(app::GeneralMapData.CETWidth, 0.3);
    EXPECT_EQ(app::GeneralMapData.VBLWidth, 0.2);
    EXPECT_FALSE(app::GeneralMapData.Source.empty());
}

TEST_F(MapDataTest, DescriptionFileRoundTripIsByteExact)
{
    const std::string golden = tectest::DataFile("app/europe.map");
    app::TMapData d;
    // Returning true with no notice means the golden description passed every validity check.
    EXPECT_TRUE(app::ReadMapDataFile(golden, d));
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(d.Description, "Europe, conic");
    EXPECT_EQ(d.FileName, "europe.png");
    EXPECT_EQ(d.ResourceName, "");
    EXPECT_EQ(d.Projection, compute::prjLambertConformalConic);
    EXPECT_EQ(d.Width, 2000);
    EXPECT_EQ(d.dLon, -10);
    EXPECT_EQ(d.X1, 2200.5);
    EXPECT_EQ(d.F1, 40);
    EXPECT_EQ(d.F2, 68);
    EXPECT_EQ(d.CEMScale, 0.1);
    EXPECT_EQ(d.CEMLabelOffset, 5);
    EXPECT_EQ(d.CETScale, 15);
    EXPECT_EQ(d.VBLWidth, 0.05);

    // Writing the record back must reproduce the golden bytes exactly, so element order, number
    // formatting and layout of the writer are all fixed by this file.
    app::SaveMapDataFile((Dir / "out.map").string(), d);
    EXPECT_EQ(ReadBytes(Dir / "out.map"), ReadBytes(golden));
}

TEST_F(MapDataTest, MissingElementsTakeTheirDefaultsAndAnyRootNameIsRead)
{
    // The root element is named Whatever and still read. The Resource element holds only spaces,
    // which trim to an empty name, so this is a file map of europe.png.
    WriteText(Dir / "min.map",
              "<?xml version=\"1.0\"?><Whatever><File>europe.png</File><X1>1</X1><Y1>2</Y1>"
              "<Resource>  </Resource></Whatever>");
    // The record starts as the standard map. Width 0 against its 5735 then proves that a missing
    // element is reset to its default rather than kept from the record passed in.
    app::TMapData d = app::StandardMapData;
    EXPECT_TRUE(app::ReadMapDataFile((Dir / "min.map").string(), d));
    EXPECT_EQ(d.Description, "");
    EXPECT_EQ(d.Source, "");
    EXPECT_EQ(d.ResourceName, "");  // read trimmed
    EXPECT_EQ(d.Projection, compute::prjRobinson);
    EXPECT_EQ(d.Width, 0);
    EXPECT_EQ(d.X0, 0);
    EXPECT_EQ(d.CEMWidth, 0.01);
    EXPECT_EQ(d.CEMScale, 0.2);
    EXPECT_EQ(d.CEMLabelScale, 30);
    EXPECT_EQ(d.CEMLabelOffset, 0);
    EXPECT_EQ(d.CETWidth, 0.025);
    EXPECT_EQ(d.CETScale, 60);
    EXPECT_EQ(d.VBLWidth, 0.08);
}

TEST_F(MapDataTest, InvalidDescriptionsFallBackToTheStandardMap)
{
    struct Case {
        const char* what;
        const char* body;
    } cases[] = {
        {"zero X1", "<File>europe.png</File><X1>0</X1><Y1>2</Y1>"},
        {"zero Y1", "<File>europe.png</File><X1>1</X1>"},
        {"missing bitmap", "<File>gone.png</File><X1>1</X1><Y1>1</Y1>"},
        {"no bitmap named", "<X1>1</X1><Y1>1</Y1>"},
        {"unknown projection", "<File>europe.png</File><Projection>7</Projection><X1>1</X1><Y1>1</Y1>"},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each case must raise exactly one notice of its own.
        Notices.clear();
        WriteText(Dir / "bad.map", std::string("<?xml version=\"1.0\"?><MapData>") + c.body + "</MapData>");
        app::TMapData d;
        // On each invalid description the reader returns false and replaces the whole record with
        // the standard map.
        EXPECT_FALSE(app::ReadMapDataFile((Dir / "bad.map").string(), d)) << c.what;
        EXPECT_EQ(d, app::StandardMapData) << c.what;
        EXPECT_EQ(Notices, std::vector<std::string>{"The map data seems to be invalid. Using standard map."})
            << c.what;
    }
    // A built-in resource needs no file.
    WriteText(Dir / "res.map", "<?xml version=\"1.0\"?><MapData><Resource>WORLD_1</Resource><X1>960</X1><Y1>480</Y1></MapData>");
    app::TMapData d;
    EXPECT_TRUE(app::ReadMapDataFile((Dir / "res.map").string(), d));
}

// A curve default outside the range the options take (from a hand-made
// description or document) is replaced by the format's default; the rest of
// the record stands.
TEST_F(MapDataTest, CurveDefaultsOutsideTheirRangeTakeTheFormatsDefaults)
{
    // Every curve default here lies in range. Each case swaps the text of one element only, so any
    // default taken below comes from that element alone.
    const std::string good = "<CEMWidth>0.02</CEMWidth><CEMScale>0.1</CEMScale><CEMLabelScale>20</CEMLabelScale>"
                             "<CEMLabelOffset>-5</CEMLabelOffset><CETWidth>0.5</CETWidth><CETScale>15</CETScale>"
                             "<VBLWidth>0.3</VBLWidth>";
    // Exactly one of the two member pointers is set per case, selecting either a double field or
    // an int32_t field of the record.
    const struct {
        const char* element;
        const char* bad;
        double app::TMapData::*real;
        int32_t app::TMapData::*whole;
        double expected;
    } cases[] = {
        {"CEMWidth", "0", &app::TMapData::CEMWidth, nullptr, 0.01},
        {"CEMWidth", "1e308", &app::TMapData::CEMWidth, nullptr, 0.01},
        {"CEMScale", "1e-6", &app::TMapData::CEMScale, nullptr, 0.2},
        {"CEMScale", "-1", &app::TMapData::CEMScale, nullptr, 0.2},
        {"CEMLabelScale", "-2147483648", nullptr, &app::TMapData::CEMLabelScale, 30},
        {"CETWidth", "-1", &app::TMapData::CETWidth, nullptr, 0.025},
        {"CETWidth", "1e308", &app::TMapData::CETWidth, nullptr, 0.025},
        {"CETScale", "-60", nullptr, &app::TMapData::CETScale, 60},
        {"VBLWidth", "50", &app::TMapData::VBLWidth, nullptr, 0.08},
        {"VBLWidth", "0", &app::TMapData::VBLWidth, nullptr, 0.08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.bad);
        std::string defaults = good;
        const std::string open = std::string("<") + c.element + ">";
        // Position just past the opening tag. Every element named in the cases occurs in good, so
        // find never misses here.
        const std::size_t at = defaults.find(open) + open.size();
        // The text up to the next '<', which is the closing tag, is replaced. For CEMWidth:
        // "<CEMWidth>" has 10 characters, so at is 10, the next '<' is at 14, and "0.02" (4
        // characters) becomes "0".
        defaults.replace(at, defaults.find('<', at) - at, c.bad);
        WriteText(Dir / "curves.map", "<?xml version=\"1.0\"?><MapData><File>europe.png</File><X1>1</X1><Y1>1</Y1>"
                                      "<Default>" + defaults + "</Default></MapData>");
        app::TMapData d;
        // An out-of-range curve default does not make the description invalid; only that value is
        // replaced.
        ASSERT_TRUE(app::ReadMapDataFile((Dir / "curves.map").string(), d));
        EXPECT_EQ(d.FileName, "europe.png");
        // An int field is widened to double, so one comparison serves both kinds.
        const double read = c.real ? d.*(c.real) : d.*(c.whole);
        EXPECT_DOUBLE_EQ(read, c.expected);
        // The other values are read as they stand.
        EXPECT_EQ(d.CEMLabelOffset, -5);
        // The element under test takes its default, so its own "as read" value is not asserted.
        if (std::string(c.element) != "CETScale") {
            EXPECT_EQ(d.CETScale, 15);
        }
        if (std::string(c.element) != "CEMScale") {
            EXPECT_DOUBLE_EQ(d.CEMScale, 0.1);
        }
    }
}

TEST_F(MapDataTest, UnreadableFileRaisesAndLeavesTheRecord)
{
    // The XML breaks off inside a closing tag.
    WriteText(Dir / "broken.map", "<?xml version=\"1.0\"?><MapData><File>x</Fi");
    app::TMapData d = app::GeneralMapData;
    // Both a parse failure and a missing file throw instead of returning false.
    EXPECT_THROW(app::ReadMapDataFile((Dir / "broken.map").string(), d), std::exception);
    EXPECT_THROW(app::ReadMapDataFile((Dir / "missing.map").string(), d), std::exception);
    // Neither throw touched the record.
    EXPECT_EQ(d, app::GeneralMapData);

    // The message names the file and echoes no control bytes of it.
    struct {
        const char* Bytes;
        std::string Message;
    } cases[] = {
        {"<MapData><\x01\x02\xFF\xFEgarbage", "The map description \"" + (Dir / "bad.map").string() + "\" is damaged: "},
        {"\x89PNG\r\n\x1A\n\x01\x02<x", "The file \"" + (Dir / "bad.map").string() + "\" is not a map description of this program."},
    };
    for (const auto& c : cases) {
        WriteText(Dir / "bad.map", c.Bytes);
        try {
            app::ReadMapDataFile((Dir / "bad.map").string(), d);
            // Reached only if the read did not throw.
            ADD_FAILURE() << c.Message;
        } catch (const std::exception& e) {
            const std::string text = e.what();
            // rfind at position 0 tests for a prefix, so the parser's detail after the prefix may
            // vary.
            EXPECT_EQ(text.rfind(c.Message, 0), 0u) << text;
            // Bytes of 0x80 and above are not checked here, so non-ASCII text in the message
            // passes.
            for (unsigned char ch : text) EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << text;
        }
        EXPECT_EQ(d, app::GeneralMapData);
    }
}

TEST_F(MapDataTest, ConicAndAzimuthalDescriptionsSetUpTheirProjection)
{
    // A conic map with standard parallels 40 and 68 (those of start-up) and
    // then 20/60: the projected point must change.
    auto project = [] {
        // The projection reads the conic parallels from global state, which reading a conic
        // description sets. The same point therefore projects differently after each read.
        long double x = 0, y = 0;
        compute::ProjectLambertConic(50, 10, 45, 0, x, y);
        return std::pair<double, double>(static_cast<double>(x), static_cast<double>(y));
    };
    WriteText(Dir / "c.map", "<?xml version=\"1.0\"?><MapData><File>europe.png</File><Projection>3</Projection>"
                             "<X1>1</X1><Y1>1</Y1><F1>40</F1><F2>68</F2></MapData>");
    app::TMapData d;
    app::ReadMapDataFile((Dir / "c.map").string(), d);
    auto a = project();
    WriteText(Dir / "c.map", "<?xml version=\"1.0\"?><MapData><File>europe.png</File><Projection>3</Projection>"
                             "<X1>1</X1><Y1>1</Y1><F1>20</F1><F2>60</F2></MapData>");
    app::ReadMapDataFile((Dir / "c.map").string(), d);
    EXPECT_NE(project(), a);
    // Restores the start-up parallels, so later tests see the default projection.
    compute::SetConicParallels(40, 68);
}

TEST_F(MapDataTest, MapListReadsEveryElementButTheCurvesOfEqualTime)
{
    // The list shows the file as it stands: no check, no notice, and the
    // curves of equal time stay those of the record passed in.
    const std::string file = (Dir / "conic.map").string();
    // The description is copied into the scratch folder, where user.png does not exist until it is
    // written below.
    fs::copy_file(tectest::DataFile("app/map/conic.map"), file, fs::copy_options::overwrite_existing);
    app::TMapData listed;
    // These values lie outside every description. If they are still there after listing, the list
    // reader skipped the curve elements.
    listed.CETWidth = 7;
    listed.CETScale = 9;
    EXPECT_TRUE(app::ReadMapDescription(file, listed));
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(listed.CETWidth, 7);
    EXPECT_EQ(listed.CETScale, 9);
    EXPECT_EQ(listed.Description, "User map, Lambert conformal conic, Europe");
    EXPECT_EQ(listed.FileName, "user.png");   // no such bitmap yet: listed anyway
    EXPECT_EQ(listed.Projection, compute::prjLambertConformalConic);
    EXPECT_EQ(listed.CEMLabelOffset, 15);
    EXPECT_DOUBLE_EQ(listed.VBLWidth, 0.2);

    // Now the bitmap exists, so the full reader accepts the same file.
    WriteText(Dir / "user.png", "not really a picture");
    app::TMapData read;
    ASSERT_TRUE(app::ReadMapDataFile(file, read));
    // The full read of a conic description changed the global parallels; they are put back before
    // anything else projects.
    compute::SetConicParallels(40, 68);
    EXPECT_DOUBLE_EQ(read.CETWidth, 0.3);
    EXPECT_EQ(read.CETScale, 30);
    // Copying the list's curve values over lets the record comparison cover every other element of
    // both readers.
    read.CETWidth = 7;
    read.CETScale = 9;
    EXPECT_EQ(listed, read);
}

} // namespace

// A map source, description or place name read from a document, a map
// description or a location list is capped where it is read: a 24 MB map
// source in a document made every repaint measure it and went back into
// the configuration at exit.
TEST_F(MapDataTest, TextsReadForPaintingAreCappedWhereTheyAreRead)
{
    // 24 MiB of one byte value, far over the cap.
    const std::string huge(24u << 20, 'S');
    const std::string greek = "\xCE\xB1";   // two bytes per character: the cut keeps whole ones
    std::string wide;
    while (wide.size() < 4000) wide += greek;

    app::TSettings s;
    s.MapData.Source = huge;
    s.MapData.Description = wide;
    app::TObserverDataList places("SE");
    auto* p = new app::TObserverData;
    p->SetPlace(huge);
    places.Add(p);
    const std::string doc = (Dir / "long.sec").string();
    // The document is written with the uncapped texts; the cap must act when they are read back.
    app::WriteSettings(doc, false, s, places);

    app::TSettings read;
    app::TObserverDataList readPlaces("SE");
    ASSERT_TRUE(app::ReadSettings(doc, false, read, readPlaces).Ok);
    // The place source is cut to exactly the cap.
    EXPECT_EQ(read.MapData.Source, std::string(app::MaxPaintedTextBytes, 'S'));
    // The description is at most the cap and at least the cap minus one. Its length is even, so no
    // two-byte character is split: for an odd cap, the last byte is dropped.
    EXPECT_LE(read.MapData.Description.size(), app::MaxPaintedTextBytes);
    EXPECT_GT(read.MapData.Description.size(), app::MaxPaintedTextBytes - 2);
    EXPECT_EQ(read.MapData.Description.size() % 2, 0u);
    ASSERT_EQ(readPlaces.Count(), 1);
    EXPECT_EQ(readPlaces.Items(0)->Place().size(), app::MaxPaintedTextBytes);
    // Written back, the capped texts stay capped.
    app::WriteSettings(doc, false, read, readPlaces);
    // A document holding no text over the cap stays small, well under 64 KiB.
    EXPECT_LT(fs::file_size(doc), 64u * 1024);

    WriteText(Dir / "long.map", "<MapData><Description>" + huge + "</Description><Source>" + wide +
                                    "</Source><File>europe.png</File><X1>1</X1><Y1>2</Y1></MapData>");
    app::TMapData d = app::StandardMapData;
    try {
        // A 24 MiB description may be refused by the reader. Either way, the checks below require
        // the record to hold only capped texts.
        app::ReadMapDataFile((Dir / "long.map").string(), d);
    } catch (const std::exception&) {
        // Over the description file's own limit: refused, the record kept.
    }
    EXPECT_LE(d.Description.size(), app::MaxPaintedTextBytes);
    EXPECT_LE(d.Source.size(), app::MaxPaintedTextBytes);
    // 900000 bytes of description must be accepted and cut to the cap.
    WriteText(Dir / "long.map", "<MapData><Description>" + huge.substr(0, 900000) + "</Description><Source>" + wide +
                                    "</Source><File>europe.png</File><X1>1</X1><Y1>2</Y1></MapData>");
    ASSERT_TRUE(app::ReadMapDataFile((Dir / "long.map").string(), d));
    EXPECT_EQ(d.Description.size(), app::MaxPaintedTextBytes);
    // The source is cut on a character boundary, which loses at most a byte.
    EXPECT_GT(d.Source.size(), app::MaxPaintedTextBytes / 2);
    EXPECT_LE(d.Source.size(), app::MaxPaintedTextBytes);
}
