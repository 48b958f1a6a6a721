// Damaged files of the program: settings and documents, location lists and
// the locations database, map data files, map pictures and delta-T tables
// are read or refused with a message; none crashes, hangs or asks for
// absurd memory.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "AppTestEnv.h"
#include "HangGuard.h"
#include "MalformedInputs.h"
#include "app/AppMessages.h"
#include "app/LocationsDatabase.h"
#include "app/MapData.h"
#include "app/MapImages.h"
#include "app/SEPaths.h"
#include "app/ObserverDataLists.h"
#include "app/SettingsFiles.h"
#include "app/TEDocuments.h"
#include "app/XmlFiles.h"
#include "compute/AstroBase.h"
#include "platform/sys/VersionRecord.h"
#include "xml/XmlDom.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PngImage.h"

// Each damaged file is built from a valid one, written to the home folder and handed to its reader
// inside ExpectReadsOrRaises, so a reader passes by loading it or by throwing. MalformedVariants
// gives the byte-level damage and ValueVariants replaces element texts with extreme values.
// Loaders read global state (the maps path, the notice handler, the delta-T table), so each test
// sets that state before reading and resets what a reader changed afterwards. The last test checks
// each reader's size limit, a symlink to a device, and, for the XML readers, over-deep nesting.
TEC_LIMIT_ALLOCATIONS()

namespace {

using apptest::ReadBytes;

// Every test reads from the temporary home folder that HomeFixture provides, and R names files
// inside it.
class LoaderRobustness : public apptest::HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // Map pictures are looked up in this folder, so a picture that Check writes as
        // R("pic.png") is found under its bare name "pic.png".
        app::MapsPath = R("");
        // Notices raised while loading are thrown away so no case waits on them; TearDown puts the
        // default handler back.
        app::AppNotice = [](const std::string&) {};
    }
    void TearDown() override { app::ResetNoticeHandler(); }

    // Every variant of the valid file, written as name and handed to load.
    void Check(const std::string& valid, const std::string& name, const std::function<void(const std::string&)>& load,
               const std::vector<std::size_t>& offsets = {})
    {
        // Each variant overwrites the same file name, and offsets are passed on to
        // MalformedVariants unchanged.
        for (const auto& c : MalformedVariants(valid, offsets))
            ExpectReadsOrRaises(c, [&](const std::string& bytes) {
                const std::string f = R(name);
                apptest::WriteText(f, bytes);
                load(f);
            });
    }
};

// XML files damaged inside their values, where the reader (fuzzed on its
// own) lets them through: numbers out of range, empty and over-long texts.
std::vector<MalformedCase> ValueVariants(const std::string& valid)
{
    // The reader accepts these files as well-formed XML, so these variants test the code that
    // takes in the values, not the parser.
    std::vector<MalformedCase> out;
    const char* values[] = {"", "-1", "0", "1e308", "-1e308", "nan", "inf", "99999999999999999999", "2147483648",
                            "x", "-2147483648"};
    std::size_t at = 0;
    int element = 0;
    // Each '>' that is followed by text before the next '<' marks an element value. For example,
    // in "<X1>1</X1>" the "1" gives 11 variants, from "<X1></X1>" to "<X1>-2147483648</X1>". The
    // '>' of "</X1>" is followed directly by '<', so it is skipped.
    while ((at = valid.find('>', at)) != std::string::npos) {
        const std::size_t end = valid.find('<', at);
        if (end == std::string::npos) break;
        // Text that contains a line break (the indentation between elements) is not treated as a
        // value; a missing '\n' gives npos, which counts as past end.
        if (end > at + 1 && valid.find('\n', at) > end) {
            for (const char* v : values) {
                std::string f = valid;
                f.replace(at + 1, end - at - 1, v);
                out.push_back({"value " + std::to_string(element) + " = '" + v + "'", f});
            }
            // element counts only the values that were replaced, so the case names number them 0,
            // 1, 2 and so on.
            ++element;
        }
        // The search goes on from the '<', and the next '>' found is the one that closes that tag.
        at = end;
    }
    return out;
}

} // namespace

TEST_F(LoaderRobustness, SettingsAndDocuments)
{
    // configuration selects between the settings file and a document. A read that is refused must
    // say why; a thrown exception is handled by ExpectReadsOrRaises.
    auto read = [](bool configuration) {
        return [configuration](const std::string& file) {
            app::TSettings s;
            app::TObserverDataList locations;
            const auto r = app::ReadSettings(file, configuration, s, locations, [](const std::string&) {});
            if (!r.Ok) { EXPECT_FALSE(r.Error.empty()); }
        };
    };
    for (const char* name : {"app/tec.ini", "app/version-only.ini"}) {
        const std::string valid = ReadBytes(tectest::DataFile(name));
        Check(valid, "tec.ini", read(true));
        // This guards against an empty ValueVariants result, which would make the value loops
        // below pass without testing anything.
        ASSERT_FALSE(ValueVariants(valid).empty()) << name;
        for (const auto& c : ValueVariants(valid))
            ExpectReadsOrRaises(c, [&](const std::string& bytes) {
                apptest::WriteText(R("v.ini"), bytes);
                read(true)(R("v.ini"));
            });
    }
    for (const char* name : {"app/trip.sec", "app/older.sec"}) {
        const std::string valid = ReadBytes(tectest::DataFile(name));
        Check(valid, "doc.sec", read(false));
        for (const auto& c : ValueVariants(valid))
            ExpectReadsOrRaises(c, [&](const std::string& bytes) {
                apptest::WriteText(R("v.sec"), bytes);
                read(false)(R("v.sec"));
            });
    }
}

TEST_F(LoaderRobustness, LocationListsAndDatabase)
{
    const std::string valid = ReadBytes(tectest::DataFile("app/places.loc"));
    auto list = [](const std::string& file) {
        app::TObserverDataList l;
        l.ReadFromFile(file);
    };
    Check(valid, "places.loc", list);
    for (const auto& c : ValueVariants(valid))
        ExpectReadsOrRaises(c, [&](const std::string& bytes) {
            apptest::WriteText(R("v.loc"), bytes);
            list(R("v.loc"));
        });
    // The location list's bytes and damage are reused for the database reader, which reports
    // failure through Error() rather than by throwing.
    Check(valid, "locations.db", [](const std::string& file) {
        app::TLocationsDatabase db(file);
        app::TObserverDataList l;
        if (!db.Open(l)) { EXPECT_FALSE(db.Error().empty()); }
    });
}

TEST_F(LoaderRobustness, MapDataFiles)
{
    auto read = [](const std::string& file) {
        app::TMapData d;
        app::ReadMapDataFile(file, d);
    };
    for (const char* name : {"app/europe.map", "app/map/mercator.map", "app/map/azimuthal.map"}) {
        const std::string valid = ReadBytes(tectest::DataFile(name));
        Check(valid, "damaged.map", read);
        for (const auto& c : ValueVariants(valid))
            ExpectReadsOrRaises(c, [&](const std::string& bytes) {
                apptest::WriteText(R("v.map"), bytes);
                read(R("v.map"));
            });
    }
}

TEST_F(LoaderRobustness, MapPictures)
{
    // A 6x4 picture is made in memory and saved as PNG and as BMP. The "jpg" case reuses the BMP
    // bytes, so its content does not match its extension.
    gui::TBitmap src(6, 4, gui::TPixelFormat::pf24bit);
    src.Canvas()->FillRect(gui::Rect(0, 0, 6, 4));
    gui::TPngImage png;
    png.Assign(&src);
    rtl::TStringStream ps, bs;
    png.SaveToStream(ps);
    src.SaveToStream(bs);
    for (const auto& [ext, valid] : std::vector<std::pair<std::string, std::string>>{
             {"png", ps.DataString()}, {"bmp", bs.DataString()}, {"jpg", bs.DataString()}})
        Check(valid, "pic." + ext, [&](const std::string&) {
            app::TMapData d = app::StandardMapData;
            d.ResourceName.clear();
            d.FileName = "pic." + ext;
            gui::TBitmap bitmap;
            app::LoadMapPicture(d, app::TResourceMapMode::rmmNormal, true, bitmap);
        }, {2, 10, 16, 18, 22});
}

TEST_F(LoaderRobustness, DeltaTTables)
{
    // The valid delta-T table has a '!' comment line and "key : value" lines.
    const std::string valid = "! a table\n1900 : -2.72\n1950.5 : 29.15\n2000 : 63.83\n2415020.5 : -1.5\n";
    Check(valid, "table.txt", [](const std::string& file) {
        // If loading fails partway, the global table is emptied so later cases do not read it; the
        // rethrow lets ExpectReadsOrRaises count the case as a refusal.
        try {
            compute::LoadDeltaTTable(file);
        } catch (...) {
            compute::DeltaTTable = compute::TDeltaTTable();
            throw;
        }
        // After a successful load, DeltaT is evaluated through the loaded table at far-apart
        // dates, from 0 to 1e12. The internal table and an empty loaded table are then restored.
        compute::UseInternalDeltaTTable = false;
        for (double jd : {0.0, 625000.0, 2451545.0, 2817000.0, 1e12}) (void)compute::DeltaT(jd);
        compute::UseInternalDeltaTTable = true;
        compute::DeltaTTable = compute::TDeltaTTable();
    });
    // The binary variants are built from a zero-filled record of 852 bytes.
    std::string record(852, '\0');
    Check(record, "deltaT.dat", [](const std::string& file) {
        compute::LoadDeltaTFile(file);
        for (double jd : {2305448.0, 2451545.0, 2459000.0}) (void)compute::DeltaTInternal(jd);
        (void)compute::YearlyDeltaTRecord().VersionText();
    });
    // Loading a missing file must not throw, because an exception here would fail the test.
    compute::LoadDeltaTFile(R("none.dat"));
}

// Every reader of the program's own files refuses, before reading a byte, a
// file larger than its stated limit (sparse here: nothing is written) and a
// device, which would never end: each with its own error.
TEST_F(LoaderRobustness, EveryReaderRefusesAFileOverItsLimitAndADeviceUnread)
{
    namespace fs = std::filesystem;
    // The layout reader looks for its file in the program folder, so "program/l1.lyt" is what
    // BuildSolarTEDocument finds, even though the layout lambda ignores its argument.
    app::ProgramPath = R("program/");
    fs::create_directories(app::ProgramPath);
    // The reader's error for the file, "" when it read the file.
    using TRead = std::function<std::string(const std::string& file)>;
    // This turns a reader that throws into its message, and a reader that succeeds into "", so
    // every row returns the same kind of result.
    auto raised = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    auto settings = [](bool configuration) -> TRead {
        return [configuration](const std::string& file) {
            app::TSettings s;
            app::TObserverDataList l;
            return app::ReadSettings(file, configuration, s, l, [](const std::string&) {}).Error;
        };
    };
    // It builds a partial solar eclipse document from a minimal context with equal contact times;
    // building it reads the layout file.
    auto layout = [&](const std::string&) {
        compute::TSolarEclipse see;
        app::TObserverDataList locations;
        app::TTEContext context;
        context.SolarEclipse = &see;
        context.Locations = &locations;
        compute::TSELocalCircumstances lc;
        lc.EclipseType = 'P';
        lc.JD0 = lc.JD2 = lc.JD4 = 2460409.2L;
        xml::TWideXmlDom doc;
        std::string name;
        app::TObserverData place;
        return raised([&] { app::BuildSolarTEDocument(context, doc, place, lc, name); });
    };
    struct TCase {
        const char* reader;
        std::string file;  // where the reader looks
        int64_t limit;
        TRead read;
        const char* tooLarge;  // what its error says of a file over the limit
    } cases[] = {
        {"configuration", R("tec.ini"), app::MaxDocumentFileSize, settings(true), "too large (more than 64 MB)"},
        {"document", R("doc.sec"), app::MaxDocumentFileSize, settings(false), "too large (more than 64 MB)"},
        {"location list", R("list.loc"), app::MaxDocumentFileSize,
         [&](const std::string& f) { return raised([&] { app::TObserverDataList().ReadFromFile(f); }); },
         "too large (more than 64 MB)"},
        {"locations database", R("locations.loc"), app::MaxDocumentFileSize,
         [](const std::string& f) {
             app::TLocationsDatabase db(f);
             app::TObserverDataList l;
             return db.Open(l) ? std::string() : db.Error();
         },
         "too large (more than 64 MB)"},
        {"map description", R("world.map"), app::MaxMapDescriptionSize,
         [&](const std::string& f) {
             app::TMapData d;
             return raised([&] { app::ReadMapDataFile(f, d); });
         },
         "too large (more than 1 MB)"},
        {"layout file", R("program/l1.lyt"), app::MaxLayoutFileSize, layout, "too large (more than 1 MB)"},
        {"delta-T table", R("table.txt"), compute::MaxDeltaTFileSize,
         [&](const std::string& f) {
             const std::string e = raised([&] { compute::LoadDeltaTTable(f); });
             compute::DeltaTTable = compute::TDeltaTTable();
             return e;
         },
         "larger than 4 MB"},
        {"version record", R("te.version"), sys::TVersionRecord::MaxRecordFileSize,
         [&](const std::string&) {
             sys::TVersionRecord r;
             // Read takes a base name and only answers true or false, so every refusal looks the
             // same ("no record"). For that reason its device check at the end skips the "not a
             // regular file" text.
             return sys::TVersionRecord::Read(R("te"), r) ? std::string() : std::string("no record");
         },
         "no record"},
    };
    for (const TCase& c : cases) {
        // The elapsed CPU time is checked against the hang guard's budget after all three checks
        // of this reader have run.
        const auto start = tectest::CpuClock::now();
        // The XML files: a nesting far beyond any of the program's (a copy
        // or a comparison of the tree could recurse over it).
        if (c.file.find(".txt") == std::string::npos && c.file.find(".version") == std::string::npos) {
            const std::string ext = fs::path(c.file).extension().string();
            std::string deep = ext == ".loc" ? "<LocationList><Locations>" : ext == ".map" ? "<MapData>" : "<TSEC>";
            for (int i = 0; i < 300; ++i) deep += "<a>";
            apptest::WriteText(c.file, deep);
            const std::string nested = c.read(c.file);
            EXPECT_NE(nested.find("nests deeper than"), std::string::npos) << c.reader << ": " << nested;
        }
        fs::remove(c.file);
        apptest::WriteText(c.file, "<TSEC>");
        // The file stays sparse: resize_file makes it one byte over the limit without writing that
        // data (for a map description, MaxMapDescriptionSize + 1 bytes), so the reader must refuse
        // it by its size alone.
        fs::resize_file(c.file, static_cast<std::uintmax_t>(c.limit) + 1);
        const std::string over = c.read(c.file);
        EXPECT_NE(over.find(c.tooLarge), std::string::npos) << c.reader << ": " << over;
        fs::remove(c.file);
        // Reading /dev/zero would never end, so each reader must refuse the symlink by the kind of
        // file it points to.
        fs::create_symlink("/dev/zero", c.file);
        const std::string device = c.read(c.file);
        EXPECT_FALSE(device.empty()) << c.reader;
        if (std::string(c.reader) != "version record") {
            EXPECT_NE(device.find("not a regular file"), std::string::npos) << c.reader << ": " << device;
        }
        fs::remove(c.file);
        EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - start).count(),
                  tectest::HangGuardSeconds(10))
            << c.reader;
    }
}
