// Delta T model, user tables, the yearly table file and sidereal time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "TestDates.h"
#include "TestPaths.h"
#include "compute/AstroBase.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Exceptions.h"

namespace delta_t_test {

using namespace compute;
using tectest::DateRec;

namespace {

long double Seconds(long double days) { return days * 86400; }

// Every test starts from the start-up state and leaves it behind.
class DeltaTModel : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        UseInternalDeltaTTable = true;
        DeltaTTable = TDeltaTTable();
        LoadDeltaTFile(Scratch().string() + "/none.dat");   // the built-in record
    }
    static std::filesystem::path Scratch()
    {
        static const auto dir = tectest::ScratchDir("compute-deltat");
        return dir;
    }
    static std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = (Scratch() / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The exception text of loading a table, "" when it loads.
    static std::string LoadError(const std::string& path)
    {
        try {
            EXPECT_EQ(LoadDeltaTTable(path), 0);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return "";
    }
};

} // namespace

// The built-in yearly table against the Espenak-Meeus polynomial values
// (Five Millennium Canon, NASA/TP-2006-214141, sect. 2.6).  Those
// polynomials are fits to the observed yearly series, with residuals of
// about 0.1 s, hence the tolerance.
TEST_F(DeltaTModel, InternalTableAgreesWithPublishedValues)
{
    struct Case {
        int year;
        long double seconds;
    } cases[] = {{1800, 13.72L}, {1900, -2.79L}, {1950, 29.07L}, {2000, 63.86L}};
    for (const Case& c : cases)
        EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(c.year))), c.seconds, 0.15L) << c.year;
    // Between whole years the table is interpolated: 2000 Jan 1.5 lies
    // 0.5/366 of the way from 63.83 s to 64.09 s.
    EXPECT_NEAR(Seconds(DeltaT(2451545.0L)), 63.83L + 0.26L * 0.5L / 366, 1e-6L);
    EXPECT_EQ(YearlyDeltaTRecord().VersionText(), "2010/1");
    EXPECT_NEAR(Seconds(TDToUT(2451545.0L) - 2451545.0L), -63.83L, 0.01L);
}

// After 2020 the parabola continues, shifted to meet the table's 2020 value
// (69.30 s): the published long-term predictions differ among themselves
// by many seconds (Espenak-Meeus give 93 s for 2050), so the model is
// checked against its own defining expression worked out by hand:
// 102 + 102*0.5 + 25.3*0.25 - 123.412 + 69.30 = 105.213 s.
TEST_F(DeltaTModel, ContinuesSmoothlyAfterTheTable)
{
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2050))), 105.213L, 1e-3L);
    const long double at2020 = Seconds(DeltaTInternal(DecimalYearToJD(2020)));
    const long double after = Seconds(DeltaTInternal(DecimalYearToJD(2020) + 1));
    EXPECT_NEAR(at2020, 69.30L, 1e-9L);
    EXPECT_GT(after, at2020);
    EXPECT_LT(after - at2020, 0.01L);
    EXPECT_EQ(DeltaTInternal(DecimalYearToJD(1619.5L)), 0);
}

// Before the table, and with it switched off, the parabolas of Stephenson
// and Morrison as given by Meeus (Astronomical Algorithms, 2nd ed., ch. 10).
TEST_F(DeltaTModel, LongTermParabolas)
{
    // Meeus example 10.b: 333 February 6, 6h TD gives 6146 s.
    EXPECT_NEAR(Seconds(DeltaT(DateRecToJD(DateRec(333, 2, 6, 6)))), 6146, 1);
    UseInternalDeltaTTable = false;
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 102, 1e-6L);
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(0))), 2177 + 497 * -20 + 44.1L * 400, 1e-6L);
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(1000))), 102 - 1020 + 2530, 1e-6L);
}

// Beyond the supported dates the value at the nearer end holds: no year
// outside the calendar's range is computed, whatever Julian Day comes in.
TEST_F(DeltaTModel, FarJulianDaysTakeTheValueAtTheEnd)
{
    for (bool internal : {true, false}) {
        UseInternalDeltaTTable = internal;
        EXPECT_EQ(DeltaT(1e12L), DeltaT(MaxSupportedJD)) << internal;
        EXPECT_EQ(DeltaT(MaxSupportedJD + 1e6L), DeltaT(MaxSupportedJD)) << internal;
        EXPECT_EQ(DeltaT(-1e12L), DeltaT(MinSupportedJD)) << internal;
        EXPECT_EQ(DeltaT(std::numeric_limits<long double>::quiet_NaN()), DeltaT(MinSupportedJD)) << internal;
    }
    EXPECT_EQ(DeltaTInternal(1e12L), DeltaTInternal(MaxSupportedJD));
}

TEST_F(DeltaTModel, UserTableInterpolatesAndHoldsItsEnds)
{
    const std::string path = Write("table.txt",
                                   "! a test table\r\n"
                                   "\r\n"
                                   "1000.0 : 1600   ! years\n"
                                   "  1500 :   200\n"
                                   "2451544.5 : 64.0\n"
                                   "2816787.5 : 4000\n");
    EXPECT_EQ(LoadError(path), "");
    EXPECT_TRUE(DeltaTTable.IsLoaded);
    EXPECT_EQ(DeltaTTable.NumValues, 4);
    EXPECT_EQ(DeltaTTable.FileName, path);
    // The user table serves where the internal one does not.
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(1250))), 900, 0.05L);
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(500))), 1600, 1e-3L);
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 63.83L, 1e-3L);   // internal table
    UseInternalDeltaTTable = false;
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 64.0L, 1e-3L);
    EXPECT_NEAR(Seconds(DeltaT(2816787.5L + 100)), 4000, 1e-3L);
    // Keys are single-precision Julian Days (0.25 d steps near JD 2.4e6).
    EXPECT_NEAR(Seconds(DeltaTFromTable(DecimalYearToJD(1750))), 132, 0.01L);
}

TEST_F(DeltaTModel, CommentOnlyTableFallsBackToParabolas)
{
    const std::string path = Write("empty.txt", "! nothing\n\n   ! still nothing\n");
    EXPECT_EQ(LoadError(path), "");
    EXPECT_TRUE(DeltaTTable.IsLoaded);
    EXPECT_EQ(DeltaTTable.NumValues, 0);
    EXPECT_EQ(DeltaTFromTable(2451545.0L), 0);
    UseInternalDeltaTTable = false;
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 102, 1e-6L);
}

TEST_F(DeltaTModel, MalformedTablesReportLineAndReason)
{
    struct Case {
        const char* name;
        std::string content;
        int error;
        int line;
        const char* reason;
    } cases[] = {
        {"syntax.txt", "1900 : 1\n! c\n1901 2\n", 2, 3, ": Syntax error."},
        {"badvalue.txt", "1900 : x\n", 2, 1, ": Syntax error."},
        {"badkey.txt", "abc : 1\n", 2, 1, ": Syntax error."},
        // Values no delta T can have: refused like unreadable ones.
        {"huge.txt", "2010 : 66\n2020 : 1e40\n2030 : -1e30\n", 2, 2, ": Syntax error."},
        {"negative.txt", "2010 : 66\n2030 : -1e30\n", 2, 2, ": Syntax error."},
        {"beyond.txt", "2010 : 1000000.5\n", 2, 1, ": Syntax error."},
        {"nan.txt", "2010 : 66\n2011 : nan\n", 2, 2, ": Syntax error."},
        {"inf.txt", "2010 : inf\n", 2, 1, ": Syntax error."},
        {"range.txt", "1900 : 1\n3000.5 : 2\n", 4, 2, ": JD or year out of range."},
        {"range2.txt", "624999 : 2\n", 4, 1, ": JD or year out of range."},
        {"order.txt", "1900 : 1\n1900 : 2\n", 5, 2, ": No ascending order."},
        {"order2.txt", "2451545 : 1\n1900 : 2\n", 5, 2, ": No ascending order."},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.content);
        EXPECT_EQ(LoadError(path), std::string("Error reading delta-T table:\r\nLine ") +
                                       std::to_string(c.line) + c.reason + "\r\n" + path)
            << c.name;
        EXPECT_EQ(DeltaTTable.Error, c.error) << c.name;
        EXPECT_EQ(DeltaTTable.LineNumber, c.line) << c.name;
        EXPECT_FALSE(DeltaTTable.IsLoaded) << c.name;
    }
    const std::string missing = (Scratch() / "missing.txt").string();
    EXPECT_EQ(LoadError(missing), "Error reading delta-T table:\r\nFile not found:\r\n" + missing);
    EXPECT_EQ(DeltaTTable.Error, 1);
    // A failed load leaves no table behind.
    EXPECT_EQ(DeltaTFromTable(2451545.0L), 0);
}

TEST_F(DeltaTModel, TooMuchDataStopsAtTheLineAfterTheLimit)
{
    std::string content = "! 6001 entries\n";
    for (int i = 0; i <= MaxDeltaTValues; ++i)
        content += std::to_string(625000 + i) + " : 1\n";
    const std::string path = Write("big.txt", content);
    EXPECT_EQ(LoadError(path),
              "Error reading delta-T table:\r\nLine 6002: Too much data.\r\n" + path);
    EXPECT_EQ(DeltaTTable.Error, 3);
}

TEST_F(DeltaTModel, YearlyTableFileReplacesBuiltInOnlyWithItsIdentification)
{
    TYearlyDeltaTRecord record = YearlyDeltaTRecord();
    record.Values[2000 - 1620] = 7000;   // 70.00 s
    record.Version[0] = 6;
    std::memcpy(record.Version + 1, "2099/9", 6);
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    // The values sit little-endian at offset 50.
    EXPECT_EQ(static_cast<uint8_t>(bytes[50 + 2 * 380]), 7000 & 0xFF);

    LoadDeltaTFile(Write("good.dat", bytes));
    EXPECT_EQ(YearlyDeltaTRecord().VersionText(), "2099/9");
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 70.0L, 1e-9L);

    std::string wrongID = bytes;
    wrongID[5] ^= 0x20;
    LoadDeltaTFile(Write("wrongid.dat", wrongID));
    EXPECT_EQ(YearlyDeltaTRecord().VersionText(), "2010/1");
    EXPECT_NEAR(Seconds(DeltaT(DecimalYearToJD(2000))), 63.83L, 1e-9L);

    LoadDeltaTFile(Write("short.dat", bytes.substr(0, 851)));
    EXPECT_EQ(YearlyDeltaTRecord().VersionText(), "2010/1");
}

// Meeus, Astronomical Algorithms, examples 12.a and 12.b: mean sidereal
// time at Greenwich on 1987 April 10 at 0h UT is 13h10m46.3668s and at
// 19h21m00s UT 8h34m57.0896s; the J2000 epoch gives 18.697374558 h.
TEST(SiderealTime, MeeusExamples)
{
    auto reduced = [](long double h) { return h - 24 * std::floor(h / 24); };
    EXPECT_NEAR(reduced(GreenwichSiderealTime(2446895.5L)), 13 + 10 / 60.0L + 46.3668L / 3600,
                1e-4L / 3600);
    EXPECT_NEAR(reduced(GreenwichSiderealTime(DateRecToJD(DateRec(1987, 4, 10, 19, 21)))),
                8 + 34 / 60.0L + 57.0896L / 3600, 1e-3L / 3600);
    EXPECT_NEAR(GreenwichSiderealTime(2451545.0L), 18.697374558L, 1e-9L);
}

} // namespace delta_t_test
