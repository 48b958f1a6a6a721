// Configuration and documents: byte-exact round trips against golden files,
// every default from a file that holds only its version, the older format,
// and the failures: a missing or broken delta-T table, a malformed or newer
// configuration (never written back), characters beyond U+FFFF, and saves
// (of every file a user's command writes) that replace the file only when
// complete.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "FailingSaves.h"
#include "app/AppMessages.h"
#include "app/LocationsDatabase.h"
#include "app/MapData.h"
#include "app/MapImages.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/SettingsFiles.h"
#include "compute/AstroBase.h"
#include "xml/XmlDomGraphics.h"
#include "platform/rtl/Exceptions.h"

namespace {

using apptest::ReadBytes;
using apptest::WriteText;
namespace fs = std::filesystem;

// The loader used where the test does not care about delta T: it accepts the
// default table's name and nothing else.
void AcceptDefaultTable(const std::string& name)
{
    // An empty name passes as well, so files that name no table read without a loader error. Any
    // other name throws rtl::Exception.
    if (!name.empty() && name != "Morrison and Stephenson (2004)") throw rtl::Exception("unknown table " + name);
}

// The fixture collects every notice in Notices. It also resets the app and compute globals that
// reading settings changes, so each test starts with no detected installation, an empty delta-T
// folder, the built-in delta-T model and no table loaded.
class SettingsTest : public apptest::HomeFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The lines after it reset the globals that an earlier test
        // may have left changed.
        HomeFixture::SetUp();
        // Notices are kept in the order they are raised. Tests compare them as exact strings, and
        // against r.Notices where a store returns them.
        app::AppNotice = [this](const std::string& text) { Notices.push_back(text); };
        // The installation globals are cleared, so the folder stored in a configuration decides
        // TEPath. The round trip relies on this: it expects the stored folder, with TEFound false.
        app::TEPath.clear();
        app::TETemporaryPath.clear();
        app::TEDocumentsPath.clear();
        app::TEFound = false;
        app::TEPipeInterface = false;
        // The delta-T folder is created empty, so the real loader finds no table unless a test
        // writes one there first.
        app::DeltaTPath = R("DeltaT/");
        fs::create_directories(app::DeltaTPath);
        // The built-in model is on and no table is loaded. TearDown repeats these three lines
        // because the compute globals outlive the fixture and ReadSettings changes them.
        compute::UseInternalDeltaTTable = true;
        compute::DeltaTTable.IsLoaded = false;
        compute::DeltaTTable.NumValues = 0;
    }
    void TearDown() override
    {
        // The handler captured this fixture's this pointer, so it is restored before the fixture
        // is gone. Otherwise later notices would be pushed into a vector that no longer exists.
        app::ResetNoticeHandler();
        compute::UseInternalDeltaTTable = true;
        compute::DeltaTTable.IsLoaded = false;
        compute::DeltaTTable.NumValues = 0;
    }

    // A settings record that differs from every default.
    static app::TSettings Unusual()
    {
        // Tests start from this record, so an assertion that sees a file's value or a default
        // proves the reader wrote that field. A field the file lacks keeps the value set here, as
        // the document, older-format and missing-document tests check.
        app::TSettings s;
        s.DeltaTTableFile = "previous";
        s.UseInternalDeltaTTable = false;
        s.MapData = app::StandardMapData;
        s.TimeShiftMode = 0;
        s.CEMScale = 0.9;
        s.CEMWidth = 0.9;
        s.CEMLabelScale = s.CEMLabelOffset = s.CEMLabelSize = -1;
        s.CETScale = s.CETLabelSize = -1;
        s.CETWidth = s.VBLWidth = 0.9;
        s.LEShadingIntensity.fill(1);
        s.LELongLabels = true;
        s.LELabelSize = -1;
        s.InfoPosition = 4;
        // The version-only test expects this colour to survive, because absent colours are not
        // reset to defaults.
        s.Colors.fill(0x00112233);
        // All flags are false here, so the version-only file's result (all true) shows that flags
        // do take defaults.
        s.Flags.fill(false);
        s.GreyScaleMap = true;
        s.EventType = 1;
        s.SECatNo = s.LECatNo = 77;
        s.ScrollInfo = {5, 6, false};
        auto& c = s.Configuration;
        // The Configuration fields are set too, so a document read, which has no Configuration
        // node, can be shown to leave them as they were.
        c.Modified = true;
        c.ObserverDlgExpanded = false;
        c.FormTop = c.FormLeft = c.FormWidth = c.FormHeight = -1;
        c.FormWindowState = 1;
        c.LocationsPanelTop = c.LocationsPanelLeft = c.LocationsPanelWidth = c.LocationsPanelHeight = -1;
        c.LocationsPanelVisible = true;
        c.ToolPanelTop = c.ToolPanelLeft = -1;
        c.ToolPanelCollapsed = true;
        c.AutoDetectPathToTE = false;
        return s;
    }

    // Copies a golden file from the test data's app folder, overwriting any earlier copy, and
    // returns where it went. Tests use it when they need a writable file, or the file's bytes to
    // cut apart.
    std::string Copy(const std::string& golden, const std::string& as)
    {
        fs::copy_file(tectest::DataFile("app/" + golden), R(as), fs::copy_options::overwrite_existing);
        return R(as);
    }

    // Filled by the AppNotice handler installed in SetUp. Tests that read more than once clear it
    // between reads.
    std::vector<std::string> Notices;
};

TEST_F(SettingsTest, ConfigurationRoundTripIsByteExact)
{
    const std::string golden = tectest::DataFile("app/tec.ini");
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    // true reads the file as a configuration, Configuration node included. The document tests pass
    // false.
    auto r = app::ReadSettings(golden, true, s, locations, AcceptDefaultTable);
    ASSERT_TRUE(r.Ok) << r.Error;
    // Major 2 is the current format. The older-format test shows 0 and 1 read as older, and 3 as
    // too new.
    EXPECT_EQ(r.Major, 2);
    EXPECT_TRUE(Notices.empty());

    EXPECT_EQ(s.DeltaTTableFile, "Morrison and Stephenson (2004)");
    EXPECT_FALSE(s.UseInternalDeltaTTable);
    // The settings' choice of model is copied into the compute global, so reading a file decides
    // what the computations use.
    EXPECT_FALSE(compute::UseInternalDeltaTTable);
    // The file names its map data, so the standard map from Unusual is replaced.
    EXPECT_EQ(s.MapData, app::GeneralMapData);
    ASSERT_EQ(locations.Count(), 1);
    EXPECT_EQ(locations.Name(), "Eclipse trip");
    EXPECT_EQ(locations[0]->Place(), "Zürich (Schweiz)");
    EXPECT_EQ(s.TimeShiftMode, 2);
    EXPECT_EQ(s.CEMScale, 0.1);
    EXPECT_EQ(s.CEMWidth, 0.005);
    EXPECT_EQ(s.CEMLabelScale, 20);
    EXPECT_EQ(s.CEMLabelOffset, 10);
    EXPECT_EQ(s.CEMLabelSize, 12);
    EXPECT_EQ(s.CETScale, 15);
    EXPECT_EQ(s.CETWidth, 0.5);
    EXPECT_EQ(s.CETLabelSize, 10);
    EXPECT_EQ(s.VBLWidth, 0.1);
    EXPECT_EQ(s.LEShadingIntensity, (std::array<int32_t, 7>{30, 40, 50, 60, 70, 80, 100}));
    EXPECT_TRUE(s.LELongLabels);
    EXPECT_EQ(s.LELabelSize, 11);
    EXPECT_EQ(s.InfoPosition, 3);
    EXPECT_EQ(s.Colors[0], 0x000000FFu);
    EXPECT_EQ(s.Colors[13], 0x00400080u);
    EXPECT_FALSE(s.Flags[1]);
    EXPECT_TRUE(s.Flags[13]);
    EXPECT_TRUE(s.GreyScaleMap);
    EXPECT_EQ(s.EventType, 1);
    EXPECT_EQ(s.SECatNo, 9535);
    EXPECT_EQ(s.LECatNo, 9677);
    EXPECT_EQ(s.ScrollInfo.X, 120);
    EXPECT_EQ(s.ScrollInfo.Y, -4);
    EXPECT_TRUE(s.ScrollInfo.HasScrollInfo);
    const auto& c = s.Configuration;
    EXPECT_TRUE(c.Modified);
    EXPECT_FALSE(c.ObserverDlgExpanded);
    // WindowState 0 is a normal window, so the stored bounds below are read. With 2 they are
    // skipped, as the version-only test shows.
    EXPECT_EQ(c.FormWindowState, 0);
    EXPECT_EQ(c.FormTop, 20);
    EXPECT_EQ(c.FormLeft, 30);
    EXPECT_EQ(c.FormWidth, 1024);
    EXPECT_EQ(c.FormHeight, 768);
    EXPECT_EQ(c.LocationsPanelTop, 110);
    EXPECT_EQ(c.LocationsPanelLeft, 120);
    EXPECT_EQ(c.LocationsPanelWidth, 600);
    EXPECT_EQ(c.LocationsPanelHeight, 350);
    EXPECT_TRUE(c.LocationsPanelVisible);
    EXPECT_EQ(c.ToolPanelTop, 55);
    EXPECT_EQ(c.ToolPanelLeft, 15);
    EXPECT_FALSE(c.ToolPanelCollapsed);
    EXPECT_TRUE(c.AutoDetectPathToTE);
    // Nothing was detected at start-up, so the stored folder is taken (it
    // holds no sibling).
    EXPECT_EQ(app::TEPath, "/opt/te/");
    EXPECT_FALSE(app::TEFound);

    // The dates are written only; the main window fills them from the
    // catalogue.
    s.SEDate = "2012 May 20";
    // These dates are not read back, yet the golden file holds them. Without these two lines the
    // written bytes would differ.
    s.LEDate = "2012 Jun 04";
    app::WriteSettings(R("out.ini"), true, s, locations);
    // Comparing bytes covers the encoding, element order and number spelling the writer produces,
    // not only the values.
    EXPECT_EQ(ReadBytes(R("out.ini")), ReadBytes(golden));
}

TEST_F(SettingsTest, DocumentRoundTripIsByteExact)
{
    const std::string golden = tectest::DataFile("app/trip.sec");
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    // false reads the file as a document: no Configuration node is read.
    auto r = app::ReadSettings(golden, false, s, locations, AcceptDefaultTable);
    ASSERT_TRUE(r.Ok) << r.Error;
    // The golden document's DeltaTFile element is empty (the folder test cuts the file at it). The
    // name therefore reads as empty and the built-in model is chosen.
    EXPECT_EQ(s.DeltaTTableFile, "");
    EXPECT_TRUE(s.UseInternalDeltaTTable);
    EXPECT_EQ(s.TimeShiftMode, 0);
    EXPECT_EQ(s.LEShadingIntensity, (std::array<int32_t, 7>{45, 50, 55, 60, 65, 70, 75}));
    EXPECT_EQ(s.InfoPosition, 5);
    EXPECT_FALSE(s.GreyScaleMap);
    EXPECT_EQ(s.EventType, 0);
    // A document has no Configuration node: those values stay.
    EXPECT_EQ(s.Configuration.FormWindowState, 1);
    EXPECT_TRUE(s.Configuration.Modified);

    s.SEDate = "2012 May 20";
    // The golden document holds no lunar date, so an empty LEDate is needed for the bytes to
    // match.
    s.LEDate = "";
    app::WriteSettings(R("out.sec"), false, s, locations);
    EXPECT_EQ(ReadBytes(R("out.sec")), ReadBytes(golden));
}

TEST_F(SettingsTest, VersionOnlyFileReadsEveryDefault)
{
    app::TSettings s = Unusual();
    // A named, non-empty list goes in. The file has no locations, and both the entries and the
    // name are cleared, so reading never merges into the list that was there.
    app::TObserverDataList locations("before");
    locations.Add(new app::TObserverData);
    auto r = app::ReadSettings(tectest::DataFile("app/version-only.ini"), true, s, locations, AcceptDefaultTable);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(s.DeltaTTableFile, "");
    EXPECT_TRUE(s.UseInternalDeltaTTable);
    // An empty MapData node names no bitmap: the standard map, with the notice.
    EXPECT_EQ(s.MapData, app::StandardMapData);
    // Exactly one notice, with this exact text, comes from the empty MapData node.
    EXPECT_EQ(Notices, std::vector<std::string>{"The map data seems to be invalid. Using standard map."});
    EXPECT_EQ(locations.Count(), 0);
    EXPECT_EQ(locations.Name(), "");
    EXPECT_EQ(s.TimeShiftMode, 1);
    EXPECT_EQ(s.CEMScale, 0.25);
    EXPECT_EQ(s.CEMWidth, 0.01);
    EXPECT_EQ(s.CEMLabelScale, 30);
    EXPECT_EQ(s.CEMLabelOffset, 15);
    EXPECT_EQ(s.CEMLabelSize, 9);
    EXPECT_EQ(s.CETScale, 60);
    EXPECT_EQ(s.CETWidth, 0.25);
    EXPECT_EQ(s.CETLabelSize, 9);
    EXPECT_EQ(s.VBLWidth, 0.08);
    EXPECT_EQ(s.LEShadingIntensity, (std::array<int32_t, 7>{40, 50, 60, 70, 80, 90, 100}));
    EXPECT_FALSE(s.LELongLabels);
    EXPECT_EQ(s.LELabelSize, 9);
    EXPECT_EQ(s.InfoPosition, 0);
    for (auto color : s.Colors) EXPECT_EQ(color, 0x00112233u);  // kept
    // Unlike colours, every flag takes a default when absent, and that default is true.
    for (bool flag : s.Flags) EXPECT_TRUE(flag);
    EXPECT_FALSE(s.GreyScaleMap);
    EXPECT_EQ(s.EventType, 0);
    EXPECT_EQ(s.SECatNo, 1);
    EXPECT_EQ(s.LECatNo, 1);
    EXPECT_EQ(s.ScrollInfo.X, 0);
    EXPECT_EQ(s.ScrollInfo.Y, 0);
    // HasScrollInfo is true even though the file stores no position; the position reads as 0, 0.
    EXPECT_TRUE(s.ScrollInfo.HasScrollInfo);
    const auto& c = s.Configuration;
    EXPECT_FALSE(c.Modified);
    EXPECT_TRUE(c.ObserverDlgExpanded);
    EXPECT_EQ(c.FormWindowState, 2);  // maximised: the bounds are not read
    // -1 is Unusual's value, and it is left as it was because a maximised window's bounds are
    // skipped.
    EXPECT_EQ(c.FormTop, -1);
    EXPECT_EQ(c.LocationsPanelTop, 100);
    EXPECT_EQ(c.LocationsPanelLeft, 100);
    EXPECT_EQ(c.LocationsPanelWidth, 500);
    EXPECT_EQ(c.LocationsPanelHeight, 300);
    EXPECT_FALSE(c.LocationsPanelVisible);
    EXPECT_EQ(c.ToolPanelTop, 50);
    EXPECT_EQ(c.ToolPanelLeft, 10);
    EXPECT_FALSE(c.ToolPanelCollapsed);
    EXPECT_TRUE(c.AutoDetectPathToTE);

    // A normal window takes the default bounds.
    WriteText(R("normal.ini"), "<?xml version=\"1.0\"?><TSEC><Major>2</Major><Configuration><Form>"
                               "<WindowState>0</WindowState></Form></Configuration></TSEC>");
    // The same record is read again, its bounds still -1 from Unusual. They change to 10, 10, 800
    // and 700 only because the window state is now normal.
    ASSERT_TRUE(app::ReadSettings(R("normal.ini"), true, s, locations, AcceptDefaultTable).Ok);
    EXPECT_EQ(c.FormTop, 10);
    EXPECT_EQ(c.FormLeft, 10);
    EXPECT_EQ(c.FormWidth, 800);
    EXPECT_EQ(c.FormHeight, 700);
}

TEST_F(SettingsTest, OlderFormatIsRead)
{
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    auto r = app::ReadSettings(tectest::DataFile("app/older.sec"), false, s, locations, AcceptDefaultTable);
    ASSERT_TRUE(r.Ok) << r.Error;
    // older.sec reads as Major 0.
    EXPECT_EQ(r.Major, 0);
    EXPECT_EQ(s.TimeShiftMode, 0);
    EXPECT_EQ(s.CEMScale, 0.2);     // from Settings/CEM
    EXPECT_EQ(s.CEMWidth, 0.01);    // default
    EXPECT_EQ(s.CEMLabelSize, 10);
    EXPECT_EQ(s.CETScale, 20);
    EXPECT_EQ(s.VBLWidth, 0.15);
    // No lunar settings in older files: they keep their values.
    EXPECT_EQ(s.LEShadingIntensity, (std::array<int32_t, 7>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(s.LELongLabels);
    EXPECT_EQ(s.LELabelSize, -1);
    EXPECT_EQ(s.EventType, 0);
    EXPECT_EQ(s.SECatNo, 9000);
    EXPECT_EQ(s.LECatNo, 9649);
    ASSERT_EQ(locations.Count(), 1);
    EXPECT_EQ(locations.Name(), "Old list");
    // Location fields of the older format are read too, here a temperature of 20.
    EXPECT_EQ(locations[0]->Temperature(), 20);

    // "Major" 1 is older too; "Major" 3 reads nothing more.
    WriteText(R("one.sec"), "<?xml version=\"1.0\"?><TSEC><Major>1</Major><Eclipse><CatNo>5</CatNo><SECatNo>6</SECatNo></Eclipse></TSEC>");
    // In a Major 1 file the solar catalogue number comes from Eclipse/CatNo, which is 5. The
    // SECatNo element, which is 6, is not used.
    ASSERT_TRUE(app::ReadSettings(R("one.sec"), false, s, locations, AcceptDefaultTable).Ok);
    EXPECT_EQ(s.SECatNo, 5);
    app::TSettings before = Unusual();
    // s is reset to a fresh Unusual record so the check below has a known start: TimeShiftMode 0,
    // while the file says 2.
    s = before;
    WriteText(R("three.sec"), "<?xml version=\"1.0\"?><TSEC><Major>3</Major><Minor>1</Minor><Settings><TimeShiftMode>2</TimeShiftMode></Settings></TSEC>");
    r = app::ReadSettings(R("three.sec"), false, s, locations, AcceptDefaultTable);
    EXPECT_TRUE(r.Ok);
    // A Major 3 file still reads as Ok. Its Minor is reported, but no setting is applied, so
    // TimeShiftMode stays 0 instead of becoming 2.
    EXPECT_TRUE(r.TooNew);
    EXPECT_EQ(r.Minor, 1);
    EXPECT_EQ(s.TimeShiftMode, before.TimeShiftMode);
}

TEST_F(SettingsTest, SystemColoursAreStoredAsTheirRgbValue)
{
    // A fresh record written as a document and read back into another fresh record, so only the
    // written colours are compared.
    app::TSettings s;
    s.Colors[0] = 0xFF00000F;  // a system colour (button face)
    s.Colors[1] = 0x000000FF;
    app::TObserverDataList locations;
    app::WriteSettings(R("c.sec"), false, s, locations);
    app::TSettings back;
    ASSERT_TRUE(app::ReadSettings(R("c.sec"), false, back, locations, AcceptDefaultTable).Ok);
    // A colour with a non-zero top byte goes through xml::ColorToRGB before it is written. The
    // value read back therefore has a zero top byte.
    EXPECT_EQ(back.Colors[0], xml::ColorToRGB(0xFF00000F));
    EXPECT_EQ(back.Colors[0] >> 24, 0u);
    // An ordinary RGB value passes through unchanged; the next line checks how it is spelled in
    // the file.
    EXPECT_EQ(back.Colors[1], 0x000000FFu);
    EXPECT_NE(ReadBytes(R("c.sec")).find("<Color1>$000000FF</Color1>"), std::string::npos);
}

TEST_F(SettingsTest, CharactersBeyondTheBasicPlaneSurviveSaveAndLoad)
{
    app::TSettings s;
    // The list name, the place and the DST rule all hold characters that need four bytes each.
    app::TObserverDataList locations("Trip 🌒");
    auto* o = new app::TObserverData;
    o->SetPlace("𝔊𝔯𝔞𝔷 🌘 (Österreich)");
    o->SetDSTs("rule 𝟙");
    locations.Add(o);
    app::WriteSettings(R("u.sec"), false, s, locations);
    app::TObserverDataList back;
    // The file is read into a fresh list, so the comparisons below see only what the file holds.
    ASSERT_TRUE(app::ReadSettings(R("u.sec"), false, s, back, AcceptDefaultTable).Ok);
    EXPECT_EQ(back.Name(), "Trip 🌒");
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->Place(), "𝔊𝔯𝔞𝔷 🌘 (Österreich)");
    EXPECT_EQ(back[0]->DSTs(), "rule 𝟙");
    // The file holds the four-byte sequences themselves.
    EXPECT_NE(ReadBytes(R("u.sec")).find("\xF0\x9F\x8C\x98"), std::string::npos);
}

TEST_F(SettingsTest, MissingDeltaTTableFallsBackAndKeepsEverythingElse)
{
    // The real loader over an empty delta-T folder.
    std::string file = Copy("tec.ini", "tec.ini");
    const std::string bytes = ReadBytes(file);
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    // The store is given the file's path. Load is called without a loader, so the program's own
    // delta-T loader runs against the empty folder.
    app::TConfigurationStore store(file);
    auto r = store.Load(s, locations);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(Notices.size(), 1u);
    // The notice is raised through AppNotice and also returned in r.Notices, with the same text.
    EXPECT_EQ(r.Notices, Notices);
    // The notice has a heading, the loader's reason and the full path (DeltaTPath followed by the
    // name), then the fallback sentence, each separated by CR LF.
    EXPECT_EQ(Notices[0], "Error reading delta-T table:\r\nFile not found:\r\n" + app::DeltaTPath +
                              "Morrison and Stephenson (2004)\r\nThe built-in delta T model is used instead.");
    // The name stays (the user may put the file back); the built-in model serves.
    EXPECT_EQ(s.DeltaTTableFile, "Morrison and Stephenson (2004)");
    // The file asked for the table. Because it did not load, both the settings and the compute
    // global switch to the built-in model and no table is left loaded.
    EXPECT_TRUE(s.UseInternalDeltaTTable);
    EXPECT_TRUE(compute::UseInternalDeltaTTable);
    EXPECT_FALSE(compute::DeltaTTable.IsLoaded);
    // Everything else was read.
    EXPECT_EQ(locations.Count(), 1);
    EXPECT_EQ(s.TimeShiftMode, 2);
    EXPECT_EQ(s.SECatNo, 9535);
    EXPECT_EQ(s.Configuration.FormWidth, 1024);
    // Loading never writes to the configuration: its bytes are unchanged.
    EXPECT_EQ(ReadBytes(file), bytes);
    // Saving is allowed and keeps the locations.
    EXPECT_TRUE(store.CanSave());
    EXPECT_TRUE(store.Save(s, locations));
    app::TObserverDataList again;
    app::TSettings t;
    ASSERT_TRUE(app::ReadSettings(file, true, t, again, AcceptDefaultTable).Ok);
    EXPECT_EQ(again.Count(), 1);
    // The table name kept after the fallback is written back, so the next run tries the table
    // again.
    EXPECT_EQ(t.DeltaTTableFile, "Morrison and Stephenson (2004)");
}

// A document names its delta-T table by name alone: a path in a hand-made
// file reads no table outside the DeltaT folder (a device there would never
// end), and the name kept is the file's name.
TEST_F(SettingsTest, DeltaTTableIsReadFromTheTableFolderOnly)
{
    // Two files share one name but hold different values. Only the one in DeltaTPath may load, and
    // the FileName check tells the two apart.
    WriteText(R("outside.txt"), "1900 : -2.72\n2000 : 63.83\n");
    WriteText(app::DeltaTPath + "outside.txt", "1900 : -3\n2000 : 64\n");
    const std::string valid = ReadBytes(Copy("trip.sec", "trip.sec"));
    // Splits the golden document around its empty DeltaTFile element. The 13 on the next line is
    // the length of "<DeltaTFile/>": 1 + 10 + 2 characters.
    const std::string named = valid.substr(0, valid.find("<DeltaTFile/>")) + "<DeltaTFile>";
    const std::string rest = "</DeltaTFile>" + valid.substr(valid.find("<DeltaTFile/>") + 13);
    // Each case gives the name written into the document, whether a table loads, and the name the
    // settings keep, which is the last component of the path.
    struct {
        std::string name;
        bool loaded;           // the folder's table of that name
        std::string kept;
    } cases[] = {
        {"../outside.txt", true, "outside.txt"},
        {R("outside.txt"), true, "outside.txt"},
        {"../../../../../../../../../../dev/zero", false, "zero"},
        {"..", false, ".."},
    };
    for (const auto& c : cases) {
        // The table is reset for each case, so IsLoaded reflects only the read that follows.
        compute::DeltaTTable = compute::TDeltaTTable();
        WriteText(R("named.sec"), named + c.name + rest);
        app::TSettings s;
        app::TObserverDataList locations;
        const auto r = app::ReadSettings(R("named.sec"), false, s, locations, app::LoadDeltaTTableFromProgramFolder);
        // A name that loads nothing still reads Ok: a failed table never fails the read.
        ASSERT_TRUE(r.Ok) << c.name << ": " << r.Error;
        EXPECT_EQ(s.DeltaTTableFile, c.kept) << c.name;
        EXPECT_EQ(compute::DeltaTTable.IsLoaded, c.loaded) << c.name;
        if (c.loaded) {
            EXPECT_EQ(compute::DeltaTTable.FileName, app::DeltaTPath + "outside.txt") << c.name;
        }
    }
}

// Texts of the configuration that are quoted or written back are capped
// where they are read: a delta-T table name of 1 MB that cannot be loaded
// gives a short notice, and neither it nor a long sibling path or eclipse
// date comes back into the next configuration.
TEST_F(SettingsTest, LongTextsOfTheConfigurationAreCappedWhereRead)
{
    // 1 << 20 is 1,048,576 characters. The same text fills the table name, both dates and the
    // stored folder.
    const std::string huge(1 << 20, 'd');
    WriteText(R("long.ini"), "<?xml version=\"1.0\"?><TSEC><Major>2</Major><DeltaT><DeltaTFile>" + huge +
                                 "</DeltaTFile></DeltaT><Eclipse><SEDate>" + huge + "</SEDate><LEDate>" + huge +
                                 "</LEDate></Eclipse><Configuration><TEInstallation><AutoDetectPathToTE>False"
                                 "</AutoDetectPathToTE><PathToTE>/" +
                                 huge + "</PathToTE></TEInstallation></Configuration></TSEC>");
    app::TSettings s;
    app::TObserverDataList locations;
    const auto r = app::ReadSettings(R("long.ini"), true, s, locations, app::LoadDeltaTTableFromProgramFolder);
    // Only the first 200 characters of an error are printed, so a failure does not print the
    // megabyte.
    ASSERT_TRUE(r.Ok) << r.Error.substr(0, 200);
    // The name is cut to MaxFileNameBytes rather than refused.
    EXPECT_EQ(s.DeltaTTableFile, std::string(app::MaxFileNameBytes, 'd'));
    // The delta-T notice first (the map data's own follows: none is stored).
    ASSERT_FALSE(Notices.empty());
    EXPECT_EQ(Notices[0].rfind("Error reading delta-T table:", 0), 0u);
    // The notice quotes the cut name, so it stays under twice MaxPathBytes.
    EXPECT_LT(Notices[0].size(), 2 * app::MaxPathBytes);
    EXPECT_LE(s.SEDate.size(), app::MaxPaintedTextBytes);
    EXPECT_LE(s.LEDate.size(), app::MaxPaintedTextBytes);
    EXPECT_LE(app::TEPath.size(), app::MaxPathBytes + 1);
    app::WriteSettings(R("again.ini"), true, s, locations);
    // The file written back stays under five times MaxPathBytes, so none of the four huge texts
    // returns at full length.
    EXPECT_LT(ReadBytes(R("again.ini")).size(), 5 * app::MaxPathBytes);
}

// The magnitude step takes the options' range (0.01 to 1): a finer step
// from a hand-made document is named and replaced by the default.
TEST_F(SettingsTest, MagnitudeStepTakesTheOptionsRange)
{
    const std::string valid = ReadBytes(Copy("trip.sec", "trip.sec"));
    // The golden document spells the step ".1" just before CEMWidth. The pair is matched so that
    // only the CEMScale value is replaced.
    const std::string from = "<CEMScale>.1</CEMScale><CEMWidth>";
    ASSERT_NE(valid.find(from), std::string::npos);
    const struct {
        const char* step;
        double read;
    } cases[] = {{"0.01", 0.01}, {"1", 1}, {"0.0099", 0.25}, {"1e-6", 0.25}, {"0", 0.25}, {"1.01", 0.25}};
    for (const auto& c : cases) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), std::string("<CEMScale>") + c.step + "</CEMScale><CEMWidth>");
        WriteText(R("step.sec"), text);
        app::TSettings s;
        app::TObserverDataList locations;
        const auto r = app::ReadSettings(R("step.sec"), false, s, locations, AcceptDefaultTable);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_DOUBLE_EQ(s.CEMScale, c.read) << c.step;
        // The result lists exactly this element's path when, and only when, the default was
        // substituted.
        EXPECT_EQ(r.OutOfRange == std::vector<std::string>{"Settings/SE/CEM/CEMScale"}, c.read == 0.25) << c.step;
    }
}

TEST_F(SettingsTest, BrokenDeltaTTableFallsBackWithTheLoadersMessage)
{
    WriteText(app::DeltaTPath + "Morrison and Stephenson (2004)", "! a table\n1900.0 : 0.5\n1901.0 ; 1.5\n");
    // A table that loads is used.
    WriteText(app::DeltaTPath + "good", "1900.0 : 0.5\n1901.0 : 1.5\n");
    std::string file = Copy("tec.ini", "tec.ini");
    app::TSettings s;
    app::TObserverDataList locations;
    // No loader is passed, so the default loader reads from DeltaTPath, as the path in the notice
    // shows.
    auto r = app::ReadSettings(file, true, s, locations);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0], "Error reading delta-T table:\r\nLine 3: Syntax error.\r\n" + app::DeltaTPath +
                              "Morrison and Stephenson (2004)\r\nThe built-in delta T model is used instead.");
    EXPECT_EQ(locations.Count(), 1);
    EXPECT_EQ(s.DeltaTTableFile, "Morrison and Stephenson (2004)");
    EXPECT_FALSE(compute::DeltaTTable.IsLoaded);
    // The table keeps the loader's error code after the fallback.
    EXPECT_EQ(compute::DeltaTTable.Error, 2);

    Notices.clear();
    // A document naming the good table and asking for it instead of the built-in model.
    WriteText(R("good.sec"), "<?xml version=\"1.0\"?><TSEC><Major>2</Major><DeltaT><DeltaTFile>good</DeltaTFile>"
                             "<UseInternalDeltaTTable>False</UseInternalDeltaTTable></DeltaT></TSEC>");
    ASSERT_TRUE(app::ReadSettings(R("good.sec"), false, s, locations).Ok);
    EXPECT_EQ(s.DeltaTTableFile, "good");
    EXPECT_FALSE(s.UseInternalDeltaTTable);
    EXPECT_TRUE(compute::DeltaTTable.IsLoaded);
    // The two lines of the good table give two values.
    EXPECT_EQ(compute::DeltaTTable.NumValues, 2);
    // A file naming no table unloads it.
    ASSERT_TRUE(app::ReadSettings(tectest::DataFile("app/trip.sec"), false, s, locations).Ok);
    EXPECT_FALSE(compute::DeltaTTable.IsLoaded);
    // No delta-T notice for either: only good.sec's empty map description.
    EXPECT_EQ(Notices, std::vector<std::string>{app::InvalidMapDataMessage});
}

TEST_F(SettingsTest, MalformedConfigurationIsReportedAndNeverWrittenBack)
{
    struct Case {
        const char* what;
        std::string text;
        int locationsAfter;  // what was applied before the fault stays applied
    } cases[] = {
        {"not well-formed", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<TSEC><Major>2</Major><LocationList><Name>x</Name", 0},
        {"empty file", "", 0},
        {"bad colour", "<?xml version=\"1.0\"?><TSEC><Major>2</Major><LocationList><Locations><Location><Place>A</Place>"
                       "</Location></Locations></LocationList><Settings><Colors><Color0>$XYZ</Color0></Colors></Settings></TSEC>",
         1},
        {"latitude beyond the range of a place",
         "<?xml version=\"1.0\"?><TSEC><Major>2</Major><LocationList><Locations><Location><Place>A</Place>"
         "<GeoLatitude>1.7E308</GeoLatitude></Location></Locations></LocationList></TSEC>",
         1},
        {"longitude beyond the range of a place",
         "<?xml version=\"1.0\"?><TSEC><Major>2</Major><LocationList><Locations><Location><Place>A</Place>"
         "<GeoLongitude>-7</GeoLongitude></Location></Locations></LocationList></TSEC>",
         1},
    };
    for (const auto& c : cases) {
        Notices.clear();
        WriteText(R("tec.ini"), c.text);
        app::TSettings s;
        // Each case starts with a fresh store, and a list named "kept" that has no entries.
        app::TObserverDataList locations("kept");
        app::TConfigurationStore store(R("tec.ini"));
        auto r = store.Load(s, locations, AcceptDefaultTable);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_FALSE(r.FileMissing) << c.what;
        EXPECT_FALSE(r.Error.empty()) << c.what;
        EXPECT_EQ(locations.Count(), c.locationsAfter) << c.what;
        ASSERT_FALSE(Notices.empty()) << c.what;
        // rfind with 0 tests for a prefix. The last notice begins with the heading, the file's
        // path and the same Error the result holds, separated by CR LF.
        EXPECT_EQ(Notices.back().rfind("The configuration file could not be read:\r\n" + R("tec.ini") + "\r\n" + r.Error, 0),
                  0u)
            << c.what;
        // After a failed read the store refuses to save, so the user's file is never replaced by
        // defaults. The last check shows its bytes are untouched.
        EXPECT_FALSE(store.CanSave()) << c.what;
        EXPECT_FALSE(store.Save(s, locations)) << c.what;
        EXPECT_EQ(ReadBytes(R("tec.ini")), c.text) << c.what;
    }
}

TEST_F(SettingsTest, NewerConfigurationIsNotOverwritten)
{
    const std::string text = "<?xml version=\"1.0\"?><TSEC><Major>3</Major><LocationList/></TSEC>";
    WriteText(R("tec.ini"), text);
    app::TSettings s;
    app::TObserverDataList locations;
    app::TConfigurationStore store(R("tec.ini"));
    auto r = store.Load(s, locations, AcceptDefaultTable);
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.TooNew);
    // A file too new is read, but saving returns false and leaves the newer file's bytes as they
    // were.
    EXPECT_FALSE(store.Save(s, locations));
    EXPECT_EQ(ReadBytes(R("tec.ini")), text);
}

TEST_F(SettingsTest, FirstRunCopiesTheShippedConfiguration)
{
    // ProgramPath is where a shipped configuration would lie, and ConfigFile is the user's own.
    app::ProgramPath = R("prog/");
    app::ConfigFile = R("user/tec.ini");
    fs::create_directories(R("user"));

    // Nothing shipped: nothing read, no notice, and saving creates the file.
    app::TSettings s;
    app::TObserverDataList locations;
    // A store made without a path uses app::ConfigFile, as the FileName check below confirms.
    app::TConfigurationStore first;
    auto r = first.Load(s, locations, AcceptDefaultTable);
    // With nothing shipped and nothing saved, the file counts as missing. No notice is raised, and
    // saving stays allowed so the end of the run creates the file.
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.FileMissing);
    EXPECT_TRUE(Notices.empty());
    EXPECT_TRUE(first.CanSave());
    EXPECT_EQ(first.FileName(), app::ConfigFile);

    // Shipped beside the program: copied, then read.
    Copy("tec.ini", "shipped.ini");
    fs::create_directories(R("prog"));
    // The shipped copy is moved beside the program before a second store loads. That load copies
    // it to ConfigFile and then reads it.
    fs::rename(R("shipped.ini"), R("prog/tec.ini"));
    app::TConfigurationStore second;
    r = second.Load(s, locations, AcceptDefaultTable);
    EXPECT_TRUE(r.Ok) << r.Error;
    // The user's file is a byte-for-byte copy of the shipped one.
    EXPECT_EQ(ReadBytes(app::ConfigFile), ReadBytes(R("prog/tec.ini")));
    EXPECT_EQ(locations.Count(), 1);
}

TEST_F(SettingsTest, OlderSiblingStaysUsableAfterTheConfigurationIsRead)
{
    // dir is the folder InstallSibling returns. InitPaths finds it from the executable's location,
    // as the ASSERT below requires.
    std::string dir = InstallSibling("opt/te41", "4.1.9.0");
    app::TPathsSetup setup;
    setup.ExecutableFile = R("opt/tec/tolmira-eclipse");
    fs::create_directories(R("opt/tec"));
    app::InitPaths(setup);
    ASSERT_TRUE(app::TEFound);

    // The configuration written at the end of that run names it ...
    app::TSettings s;
    app::TObserverDataList locations;
    // A default record written as a configuration carries the folder InitPaths detected.
    app::WriteSettings(R("tec.ini"), true, s, locations);
    EXPECT_NE(ReadBytes(R("tec.ini")).find("<PathToTE>" + dir + "</PathToTE>"), std::string::npos);
    // ... and the next run keeps it usable, with the settings both ways.
    for (const char* autoDetect : {"True", "False"}) {
        // Each pass begins from a fresh detection, so the first pass's read cannot carry over into
        // the second.
        app::InitPaths(setup);
        WriteText(R("next.ini"), std::string("<?xml version=\"1.0\"?><TSEC><Major>2</Major><Configuration>"
                                             "<TEInstallation><AutoDetectPathToTE>") +
                                     autoDetect + "</AutoDetectPathToTE><PathToTE>" + dir +
                                     "</PathToTE></TEInstallation></Configuration></TSEC>");
        ASSERT_TRUE(app::ReadSettings(R("next.ini"), true, s, locations, AcceptDefaultTable).Ok);
        EXPECT_TRUE(app::TEFound) << autoDetect;
        EXPECT_FALSE(app::TEPipeInterface) << autoDetect;
        EXPECT_EQ(app::TEPath, dir) << autoDetect;
        // The temporary folder is derived from the stored folder by appending "Temporary/".
        EXPECT_EQ(app::TETemporaryPath, dir + "Temporary/") << autoDetect;
    }
}

TEST_F(SettingsTest, SavesReplaceTheFileOnlyWhenComplete)
{
    app::TSettings s;
    app::TObserverDataList locations;
    // The target is a folder: the write fails, the folder is untouched and
    // no temporary file is left beside it.
    fs::create_directories(R("docs/occupied.sec"));
    // A folder at the target path makes the write throw rtl::EFCreateError.
    EXPECT_THROW(app::WriteSettings(R("docs/occupied.sec"), false, s, locations), rtl::EFCreateError);
    EXPECT_TRUE(fs::is_directory(R("docs/occupied.sec")));
    // One entry is left in docs, the folder itself, so no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(R("docs")), fs::directory_iterator()), 1);
    // A missing folder raises too.
    EXPECT_THROW(app::WriteSettings(R("nowhere/x.sec"), false, s, locations), rtl::EFCreateError);
    // Replacing an existing document keeps its permissions and leaves one file.
    WriteText(R("docs/a.sec"), "old");
    // The file is given unusual permissions, so the check below proves the replacement carried
    // them over.
    fs::permissions(R("docs/a.sec"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    app::WriteSettings(R("docs/a.sec"), false, s, locations);
    // The replaced file starts with the writer's leading bytes instead of "old", so the new
    // content is in place.
    EXPECT_EQ(ReadBytes(R("docs/a.sec")).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(fs::status(R("docs/a.sec")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two entries, the occupied folder and a.sec, so the replacement leaves no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(R("docs")), fs::directory_iterator()), 2);
}

// Every file a user's command writes, saved over a file and cut off
// part-way: the file saved before keeps its bytes and nothing is left
// beside it.
TEST_F(SettingsTest, AFailedSaveKeepsTheEarlierFile)
{
    const app::TSettings s = Unusual();
    app::TObserverDataList places;
    // The location list is read from a golden file, so every writer has real content to save.
    places.ReadFromFile(tectest::DataFile("app/places.loc"));
    gui::TBitmap map(60, 40, gui::TPixelFormat::pf24bit);
    // A 60 by 40 picture with one coloured pixel per column at row x % 40. For example, x = 45
    // sets row 5.
    for (int x = 0; x < 60; ++x) map.Canvas()->SetPixels(x, x % 40, static_cast<gui::TColor>(0x102030 * x));
    // The shipped configuration lies where an unprivileged user may read it.
    const tectest::TSharedScratchDir program;
    const std::string shipped = (program.Path() / "tec.ini").string();
    fs::copy_file(tectest::DataFile("app/tec.ini"), shipped);
    // Each entry gives a label for messages, a function that writes the named file, and the file's
    // extension. The three picture entries use the same call, so the extension alone chooses the
    // format.
    tectest::ExpectSavesNeverDestroy({
        {"configuration", [&](const std::string& f) { app::TConfigurationStore(f).Save(s, places); }, ".ini"},
        {"document", [&](const std::string& f) { app::WriteSettings(f, false, s, places); }, ".sec"},
        {"location list", [&](const std::string& f) { places.SaveToFile(f); }, ".loc"},
        {"locations database", [&](const std::string& f) { app::TLocationsDatabase(f).Save(places); }, ".loc"},
        {"map description", [&](const std::string& f) { app::SaveMapDataFile(f, app::StandardMapData); }, ".map"},
        {"map picture as JPEG", [&](const std::string& f) { app::SavePictureFile(map, f); }, ".jpg"},
        {"map picture as PNG", [&](const std::string& f) { app::SavePictureFile(map, f); }, ".png"},
        {"map picture as bitmap", [&](const std::string& f) { app::SavePictureFile(map, f); }, ".bmp"},
        {"shipped configuration copied", [&](const std::string& f) { app::CopyFileTo(shipped, f); }, ".ini"},
    });
}

// A first run whose copy of the shipped configuration is cut off leaves no
// cut file: the configuration reads as missing, and is saved at the end.
TEST_F(SettingsTest, FirstRunCopyCutOffLeavesNoConfiguration)
{
    app::ProgramPath = R("prog/");
    app::ConfigFile = R("user/tec.ini");
    fs::create_directories(R("user"));
    fs::create_directories(R("prog"));
    Copy("tec.ini", "prog/tec.ini");
    app::TSettings s;
    app::TObserverDataList locations;
    app::TConfigurationStore store;
    app::TSettingsReadResult r;
    {
        // The limit lives only in this block, so the Save below runs without it.
        tectest::TFileSizeLimit limit(64);
        r = store.Load(s, locations, AcceptDefaultTable);
    }
    // The cut-off copy is reported as a missing file, not as a malformed one.
    EXPECT_TRUE(r.FileMissing) << r.Error;
    // Neither the cut copy nor any temporary file is left in the user folder.
    EXPECT_TRUE(tectest::FolderEntries(R("user")).empty());
    EXPECT_TRUE(Notices.empty());
    // A missing file allows saving, so the end of the run writes a complete configuration that
    // then reads Ok.
    EXPECT_TRUE(store.Save(s, locations));
    EXPECT_TRUE(app::ReadSettings(app::ConfigFile, true, s, locations, AcceptDefaultTable).Ok);
}

// A document whose location list holds a position no place can have is
// refused with the place named, before anything reaches the projections.
TEST_F(SettingsTest, DocumentWithImpossiblePositionIsRefused)
{
    WriteText(R("bad.sec"), "<?xml version=\"1.0\"?><TSEC><Major>2</Major><LocationList><Locations><Location>"
                            "<Place>Far</Place><GeoLatitude>1.7E308</GeoLatitude></Location></Locations>"
                            "</LocationList></TSEC>");
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    auto r = app::ReadSettings(R("bad.sec"), false, s, locations, AcceptDefaultTable);
    EXPECT_FALSE(r.Ok);
    // The error names the place in quotes, so the user can find the entry in a long list.
    EXPECT_NE(r.Error.find("'Far' has an invalid latitude"), std::string::npos) << r.Error;
}

// A colour that does not read is refused with the element named (the
// library's own text names only the value); the other typed values read
// leniently, as their defaults.
TEST_F(SettingsTest, ColourThatDoesNotReadNamesItsElement)
{
    WriteText(R("bad.sec"), "<?xml version=\"1.0\"?><TSEC><Major>2</Major>"
                            "<Settings><Colors><Color3>zzz</Color3></Colors></Settings></TSEC>");
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    auto r = app::ReadSettings(R("bad.sec"), false, s, locations, AcceptDefaultTable);
    EXPECT_FALSE(r.Ok);
    // The message gives the element's path and the value exactly as the file holds it.
    EXPECT_EQ(r.Error, "The element Settings/Colors/Color3 holds \"zzz\", which is not a valid value.");
}

TEST_F(SettingsTest, MissingDocumentLeavesTheSettings)
{
    app::TSettings s = Unusual();
    app::TObserverDataList locations;
    locations.Add(new app::TObserverData);
    auto r = app::ReadSettings(R("gone.sec"), false, s, locations, AcceptDefaultTable);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.FileMissing);
    // Nothing is applied: TimeShiftMode stays 0 and the table name stays "previous", both from
    // Unusual, and the list keeps its one entry.
    EXPECT_EQ(s.TimeShiftMode, 0);
    EXPECT_EQ(s.DeltaTTableFile, "previous");
    EXPECT_EQ(locations.Count(), 1);
}

TEST(FileCommands, CaptionsDropsAndArguments)
{
    // An empty or blank name gives the bare caption, without a bracketed file name.
    EXPECT_EQ(app::DocumentCaption(""), "Tolmira Eclipse Calculator");
    EXPECT_EQ(app::DocumentCaption("  "), "Tolmira Eclipse Calculator");
    // Only the file's name, not its folders, appears in brackets after " - ".
    EXPECT_EQ(app::DocumentCaption("/home/a/Documents/trip.sec"), "Tolmira Eclipse Calculator - [trip.sec]");
    // The extension is compared regardless of case. A name that is only "sec", with no dot, is not
    // a document.
    EXPECT_TRUE(app::IsDocumentFileName("/x/TRIP.SEC"));
    EXPECT_TRUE(app::IsDocumentFileName("trip.Sec"));
    EXPECT_FALSE(app::IsDocumentFileName("trip.loc"));
    EXPECT_FALSE(app::IsDocumentFileName("sec"));
    app::DocumentsPath = "/home/a/Documents/Tolmira Eclipse Calculator/Documents/";
    // A bare name loses its trailing space and is placed in DocumentsPath. Absolute names, and
    // relative names that already contain a folder, pass unchanged.
    EXPECT_EQ(app::DocumentFromArgument("trip.sec "), app::DocumentsPath + "trip.sec");
    EXPECT_EQ(app::DocumentFromArgument("/tmp/trip.sec"), "/tmp/trip.sec");
    EXPECT_EQ(app::DocumentFromArgument("sub/trip.sec"), "sub/trip.sec");
}

} // namespace
