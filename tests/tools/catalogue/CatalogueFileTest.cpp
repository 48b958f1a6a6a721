// The shipped catalogue: opened through the data layer, regenerated in part
// by the tool row for row, and compared with the published canons.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/db/SQLiteDataSet.h"
#include "tools/catalogue/CanonCheck.h"
#include "TestPaths.h"

using namespace db;

namespace {

// Path of the built catalogue database, fixed at build time; each test that reads it first asserts
// the file exists, so a missing build fails with one clear message.
const std::string kShipped = TEC_CATALOGUE_FILE;

// Reads every row of a table into a map keyed by the lunation column "k". It fills names with the
// field names so that row[i] belongs to names[i]. If two rows share a lunation, the later row read
// replaces the earlier one.
std::map<int64_t, std::vector<TFieldValue>> RowsByLunation(const std::string& file,
                                                           const std::string& table,
                                                           std::vector<std::string>& names)
{
    TSQLiteTable t;
    t.SetDatabaseFile(file);
    t.SetTableName(table);
    t.Open();
    names = t.FieldNames();
    std::map<int64_t, std::vector<TFieldValue>> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<TFieldValue> row;
        for (int i = 0; i < t.FieldCount(); ++i) row.push_back(t.Fields(i)->Value());
        rows[t.FieldByName("k")->AsLargeInt()] = row;
    }
    return rows;
}

} // namespace

TEST(ShippedCatalogue, OpensThroughTheDataLayerInCatalogueOrder)
{
    // ASSERT stops the test here, so nothing below opens a file that was never built.
    ASSERT_TRUE(std::filesystem::exists(kShipped)) << kShipped << " was not built";
    TSQLiteTable se;
    se.SetDatabaseFile(kShipped);
    se.SetTableName("BE_SE");
    // Sorting on CatNo makes the loop walk in catalogue order, which is what the CatNo == expected
    // check needs.
    se.SetSort("CatNo");
    se.Open();
    EXPECT_GT(se.RecordCount(), 11890);
    int expected = 1;
    // Starts below every positive JDE, so the first row passes the rising check.
    long double lastJDE = -1;
    std::set<int> lunations;
    // expected rises with each Next, so CatNo must run 1, 2, 3 … without a gap or a repeat. JDE
    // must also rise strictly, so catalogue order is time order.
    for (se.First(); !se.Eof(); se.Next(), ++expected) {
        ASSERT_EQ(se.FieldByName("CatNo")->AsInteger(), expected);
        long double jde = se.FieldByName("JDE")->AsFloat();
        ASSERT_GT(jde, lastJDE);
        lastJDE = jde;
        // set::insert returns false in .second for a value already present, so each lunation may
        // carry at most one solar eclipse.
        ASSERT_TRUE(lunations.insert(se.FieldByName("k")->AsInteger()).second);
        const std::string type = se.FieldByName("Type")->AsString();
        ASSERT_TRUE(type == "P" || type == "T" || type == "A" || type == "H") << type;
        // Twelve characters is the longest date form, for example "-1999 Jan 12". "2024 Apr 08"
        // has eleven.
        ASSERT_LE(se.FieldByName("DT")->AsString().size(), 12u);
        // Hours between greatest eclipse and JD0. A JDE 0.02 day past JD0 gives 0.48 h and passes;
        // 0.025 day gives 0.6 h and fails. The 1e-6 lets a case lying exactly half an hour away
        // through despite rounding.
        long double t0 = (jde - se.FieldByName("JD0")->AsFloat()) * 24;
        ASSERT_LE(std::abs(static_cast<double>(t0)), 0.5 + 1e-6);   // T0 is the nearest hour
    }
    // "Go to year": the first eclipse of -1999 and of 2024.
    ASSERT_TRUE(se.Locate("DT", std::string("-1999"), {TLocateOption::loPartialKey}));
    // A partial-key Locate matches DT by prefix. In CatNo order, the first "-1999" row is number
    // 1.
    EXPECT_EQ(se.FieldByName("CatNo")->AsInteger(), 1);
    // Exact match on the lunation column; the checks below read the row that Locate positioned on.
    ASSERT_TRUE(se.Locate("k", int64_t(300)));
    EXPECT_EQ(se.FieldByName("DT")->AsString(), "2024 Apr 08");
    EXPECT_EQ(se.FieldByName("Type")->AsString(), "T");
    EXPECT_EQ(se.FieldByName("T0")->AsInteger(), 18);
    EXPECT_EQ(se.FieldByName("deltaT")->AsInteger(), 74);

    TSQLiteTable le;
    le.SetDatabaseFile(kShipped);
    le.SetTableName("BE_LE");
    le.SetSort("CatNo");
    le.Open();
    EXPECT_GT(le.RecordCount(), 12050);
    for (le.First(); !le.Eof(); le.Next()) {
        const std::string type = le.FieldByName("Type")->AsString();
        ASSERT_TRUE(type == "N" || type == "P" || type == "T") << type;
        // QSE is always two characters, such as the "-p" checked at the end of this test.
        ASSERT_EQ(le.FieldByName("QSE")->AsString().size(), 2u);
        long double pen = le.FieldByName("DurationPen")->AsFloat(),
                    par = le.FieldByName("DurationPar")->AsFloat(),
                    tot = le.FieldByName("DurationTot")->AsFloat();
        // A grazing penumbral eclipse the canon lists has no phase here.
        if (le.FieldByName("MagPen")->AsFloat() > 0) { ASSERT_GT(pen, par); }
        else ASSERT_EQ(pen, 0);
        // With the two checks below, a penumbral ("N") row has zero partial and zero total
        // duration. A partial ("P") row has a partial duration but no total one, and only "T" rows
        // have a total duration.
        ASSERT_GE(par, tot);
        ASSERT_EQ(par > 0, type != "N");
        ASSERT_EQ(tot > 0, type == "T");
    }
    // Positions on the first row, in CatNo order, whose date starts "2025 Mar".
    ASSERT_TRUE(le.Locate("DT", std::string("2025 Mar"), {TLocateOption::loPartialKey}));
    EXPECT_EQ(le.FieldByName("QSE")->AsString(), "-p");
}

TEST(ShippedCatalogue, ToolRegeneratesSampleRowsIdentically)
{
    ASSERT_TRUE(std::filesystem::exists(kShipped)) << kShipped << " was not built";
    // The regenerated sample files go to a scratch folder, one per span.
    auto dir = tectest::ScratchDir("catalogue-sample");
    struct Span {
        int from, to;
    } spans[] = {{-1999, -1990}, {1999, 2001}, {2995, 3000}};
    std::vector<std::string> names, sampleNames;
    // The shipped rows are read once and keyed by lunation, so sample rows can be matched without
    // regard to where they sit in either file.
    auto se = RowsByLunation(kShipped, "BE_SE", names);
    std::vector<std::string> lnames;
    auto le = RowsByLunation(kShipped, "BE_LE", lnames);
    int compared = 0;
    for (const Span& s : spans) {
        const std::string out = (dir / ("sample" + std::to_string(s.from) + ".db")).string();
        // Both paths are quoted so spaces survive the shell. The tool's stderr is discarded, so
        // only the exit status is checked.
        const std::string cmd = std::string("\"") + TEC_CATALOGUE_TOOL + "\" --threads 2 --from " +
                                std::to_string(s.from) + " --to " + std::to_string(s.to) +
                                " --output \"" + out + "\" 2>/dev/null";
        // std::system returns 0 only when the shell ran the tool and the tool exited with 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        for (const char* table : {"BE_SE", "BE_LE"}) {
            const auto& shipped = std::string(table) == "BE_SE" ? se : le;
            auto sample = RowsByLunation(out, table, sampleNames);
            // Columns are compared by index below, so both files must have the same field names in
            // the same order.
            ASSERT_EQ(sampleNames, std::string(table) == "BE_SE" ? names : lnames);
            ASSERT_GE(sample.size(), 5u);
            for (const auto& [k, row] : sample) {
                auto it = shipped.find(k);
                // Every lunation in a sample must also appear in the shipped table.
                ASSERT_NE(it, shipped.end()) << table << " lunation " << k;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    // These two columns number rows within their own file. A sample starts
                    // counting at its own first row, so they cannot match the shipped file.
                    if (sampleNames[i] == "ID" || sampleNames[i] == "CatNo") continue;   // positions
                    // EXPECT rather than ASSERT, so every differing field of a row is reported.
                    EXPECT_EQ(row[i], it->second[i]) << table << " lunation " << k << " " << sampleNames[i];
                }
                ++compared;
            }
        }
    }
    // Counts rows across all three spans and both tables.
    EXPECT_GT(compared, 80);
}

TEST(ShippedCatalogue, AgreesWithTheFiveMillenniumCanons)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no published canons at " << TEC_SHARED_DATA_DIR;
    ASSERT_TRUE(std::filesystem::exists(kShipped)) << kShipped << " was not built";
    // Builds per-span statistics of the catalogue against the published canons; the full report is
    // printed before the bounds are checked.
    auto report = catalogue::CompareWithCanon(kShipped, TEC_SHARED_DATA_DIR, catalogue::StandardSpans());
    std::cout << catalogue::FormatReport(report);
    int solarTotal = 0, solarTypes = 0, lunarTotal = 0, lunarTypes = 0;
    for (const auto& s : report.Solar) {
        // The 1600 and 1900 spans get their own bounds and are left out of the totals. Every other
        // span adds to them.
        if (s.Span.From == 1900) {
            EXPECT_LE(s.XY.Median(), 1.5e-5);
            EXPECT_LE(s.XY.Max(), 5e-5);
            EXPECT_LE(s.Time.Max(), 2.0);
        } else if (s.Span.From == 1600) {
            EXPECT_LE(s.XY.Median(), 1e-4);
            EXPECT_LE(s.XY.Max(), 3e-4);
            EXPECT_LE(s.Time.Max(), 5.0);
            EXPECT_LE(s.Gamma.Max(), 5e-4);
            EXPECT_LE(s.Magnitude.Max(), 1e-3);
            EXPECT_EQ(s.MissingHere, 0);
            EXPECT_EQ(s.MissingCanon, 0);
            EXPECT_EQ(s.SarosDiffers, 0);
        } else {
            solarTotal += s.Compared;
            solarTypes += s.TypeDiffers;
            EXPECT_EQ(s.SarosDiffers, 0) << s.Span.Label;
            // With the Moon's tidal acceleration matched to the one delta T
            // assumes, times of greatest eclipse drift only slowly away from
            // the present (unmatched: 45 s, 26 s and 11 s median in the first
            // three millennia).
            const double timeLimit = s.Span.From < -1000 ? 25.0 : s.Span.From < 0 ? 10.0 : 2.0;
            // The median-time limit widens going back. A span starting at -1999 gets 25, one
            // starting at -999 gets 10, and one starting at 1000 gets 2.
            EXPECT_LE(s.Time.Median(), timeLimit) << s.Span.Label;
            EXPECT_EQ(s.MissingHere, 0) << s.Span.Label;
            EXPECT_EQ(s.MissingCanon, 0) << s.Span.Label;
        }
    }
    for (const auto& l : report.Lunar) {
        // The canon's magnitudes imply shadow radii larger than Danjon's
        // rule gives here, by the same amount in every millennium: the
        // penumbra by 0.24", the umbra by 0.11".  Half the difference, the
        // Sun's semi-diameter (0.065"), is free of ephemeris differences.
        EXPECT_NEAR(l.PenRadius.Mean(), 0.24, 0.02) << l.Span.Label;
        EXPECT_NEAR(l.UmbRadius.Mean(), 0.11, 0.02) << l.Span.Label;
        // The gap between the two mean radius excesses, halved: (0.24 - 0.11) / 2 = 0.065.
        EXPECT_NEAR((l.PenRadius.Mean() - l.UmbRadius.Mean()) / 2, 0.065, 0.005) << l.Span.Label;
        if (l.Span.From == 1600) {
            // Durations beyond 0.2 min only where the Moon grazes a shadow
            // (penumbral magnitude below 0.05 or a total phase of minutes),
            // which turns that radius difference into tenths of a minute.
            EXPECT_LE(l.DurPar.Max(), 0.21);
            EXPECT_LE(l.DurTot.Max(), 0.32);
            EXPECT_LE(l.DurPen.Max(), 0.82);
            EXPECT_LE(l.DurPen.Median(), 0.06);
            // At most 16 eclipses in the span may have durations off.
            EXPECT_LE(l.DurationsOff, 16);
            EXPECT_LE(l.Gamma.Max(), 5e-4);
            EXPECT_LE(l.MagUmbra.Max(), 1e-3);
            EXPECT_EQ(l.MissingHere, 0);
            EXPECT_EQ(l.MissingCanon, 0);
            EXPECT_EQ(l.QSEDiffers, 0);
        } else if (l.Span.From != 1900) {
            lunarTotal += l.Compared;
            lunarTypes += l.TypeDiffers;
            EXPECT_EQ(l.SarosDiffers, 0) << l.Span.Label;
            EXPECT_EQ(l.MissingHere, 0) << l.Span.Label;
            EXPECT_EQ(l.MissingCanon, 0) << l.Span.Label;
        }
    }
    // These totals equal the row counts that the row-by-row test below expects of BE_SE and BE_LE.
    EXPECT_EQ(solarTotal, 11895);
    EXPECT_EQ(lunarTotal, 12060);
    // Integer division allows at most 11 solar type differences (11895 / 1000) and 12 lunar ones
    // (12060 / 1000).
    EXPECT_LE(solarTypes, solarTotal / 1000);
    EXPECT_LE(lunarTypes, lunarTotal / 1000);
}

namespace {

// The canon's "-132 August 7" as the catalogue writes it: "-0132 Aug 07".
std::string CatalogueDate(const std::string& canon)
{
    // Reads year, month name and day, separated by whitespace. A line that fails to parse leaves
    // year and day at 0.
    std::istringstream in(canon);
    int year = 0, day = 0;
    std::string month;
    in >> year >> month >> day;
    char buf[32];
    // The minus sign is written apart from the zero-padded absolute year, so -132 becomes "-0132".
    // %.3s keeps the first three letters of the month, so "2024 April 8" becomes "2024 Apr 08".
    std::snprintf(buf, sizeof buf, "%s%04d %.3s %02d", year < 0 ? "-" : "", std::abs(year), month.c_str(), day);
    return buf;
}

struct CanonRow {
    int CatNo, K;
    std::string DT;
};

// Catalogue number, lunation and date of every canon row (columns 0, 4, 1).
std::vector<CanonRow> CanonCatalogue(const std::string& file)
{
    // If the file cannot be opened, the first getline fails and an empty list is returned.
    std::ifstream in(tectest::SharedDataFile(file));
    std::vector<CanonRow> rows;
    std::string line;
    std::getline(in, line);   // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cs(line);
        // Splits on every comma; quoted cells containing commas are not handled.
        for (std::string c; std::getline(cs, c, ',');) cells.push_back(c);
        // Lines with fewer than five cells are skipped. std::stoi throws if column 0 or 4 is not a
        // number.
        if (cells.size() > 4) rows.push_back({std::stoi(cells[0]), std::stoi(cells[4]), CatalogueDate(cells[1])});
    }
    return rows;
}

} // namespace

// Every row of both tables carries the canon's catalogue number, lunation and
// date; both tables end with the lunation of the solar eclipse of 2999 May 6,
// the solar one after 11895 rows.
TEST(ShippedCatalogue, EveryRowIsTheCanonsRowOfTheSameNumber)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no published canons at " << TEC_SHARED_DATA_DIR;
    ASSERT_TRUE(std::filesystem::exists(kShipped)) << kShipped << " was not built";
    // Rows is the number of catalogue rows expected, and Last is the date of the last of them.
    struct Table {
        const char *Name, *Canon;
        std::size_t Rows;
        const char* Last;
    } tables[] = {{"BE_SE", "canon-solar-catalogue.csv", 11895, "2999 May 06"},
                  {"BE_LE", "canon-lunar-catalogue.csv", 12060, "2999 May 21"}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.Name);
        const auto canon = CanonCatalogue(t.Canon);
        // Strictly greater, so canon[t.Rows] below exists.
        ASSERT_GT(canon.size(), t.Rows);
        TSQLiteTable table;
        table.SetDatabaseFile(kShipped);
        table.SetTableName(t.Name);
        table.SetSort("CatNo");
        table.Open();
        // The nth row in CatNo order must be the canon's nth row.
        std::size_t row = 0;
        for (table.First(); !table.Eof(); table.Next(), ++row) {
            // Guards canon[row] before it is indexed.
            ASSERT_LT(row, canon.size());
            const CanonRow& c = canon[row];
            ASSERT_EQ(table.FieldByName("CatNo")->AsInteger(), c.CatNo) << c.DT;
            ASSERT_EQ(table.FieldByName("k")->AsInteger(), c.K) << c.DT;
            ASSERT_EQ(table.FieldByName("DT")->AsString(), c.DT) << "number " << c.CatNo;
        }
        EXPECT_EQ(row, t.Rows);
        EXPECT_EQ(canon[t.Rows - 1].DT, t.Last);
        EXPECT_EQ(canon[t.Rows - 1].K, 12360);
        // The first canon row past the catalogue has a later lunation, so the catalogue stops at a
        // lunation boundary.
        EXPECT_GT(canon[t.Rows].K, 12360) << "the next canon row lies beyond the end";
    }
}

// The tools' command lines: --help prints the usage and succeeds; an
// unknown option is refused by name.
TEST(CatalogueCommandLines, HelpAndUnknownOptions)
{
    struct Case {
        const char* tool;
        const char* arguments;
        int code;
        const char* says;
    } cases[] = {
        {TEC_CATALOGUE_TOOL, "--help", 0, "usage: tec-catalogue --output FILE"},
        {TEC_CATALOGUE_TOOL, "--outptu x.db", 2, "tec-catalogue: unknown option --outptu"},
        {TEC_CATALOGUE_CHECK_TOOL, "--help", 0, "usage: tec-catalogue-check CATALOGUE CANON-FOLDER"},
        {TEC_CATALOGUE_CHECK_TOOL, "--verbose a b", 2, "tec-catalogue-check: unknown option --verbose"},
        {TEC_DELTAT_TOOL, "--help", 0, "usage: tec-deltat --output FILE"},
        {TEC_DELTAT_TOOL, "--out x", 2, "tec-deltat: unknown option --out"},
    };
    for (const Case& c : cases) {
        // 2>&1 sends both the usage text and the error text into the pipe.
        const std::string command = std::string("\"") + c.tool + "\" " + c.arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // pclose returns a wait status; WEXITSTATUS takes the exit code from it.
        const int status = ::pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.code) << command;
        // A substring match, so text around the expected message does not matter.
        EXPECT_NE(out.find(c.says), std::string::npos) << command << ": " << out;
    }
}
