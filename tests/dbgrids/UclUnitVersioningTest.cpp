// The unit version registry: keyword parsing, dates, registration and
// the shut-down.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "dbgrids/ucl/UclFileUtils.h"
#include "dbgrids/ucl/UclStartup.h"
#include "dbgrids/ucl/UclUnitVersioning.h"
#include "platform/rtl/DateTime.h"

using namespace ucl;

// TUnitVersion reads the keyword texts of a record. RCSfile drops the "$RCSfile: " keyword and
// everything from ",v" on, and Revision keeps only the number. LogPath trims the blanks. Texts
// without a keyword pass through unchanged.
TEST(UclUnitVersioning, KeywordTexts)
{
    TUnitVersionInfo rcs{"$RCSfile: UclDemo.pas,v 1.4 $", "$Revision: 3336 $", "", " UCL\\source ", ""};
    TUnitVersionInfo bare{"UclBare.pas", "12", "", "", ""};
    EXPECT_EQ(TUnitVersion(&rcs).RCSfile(), "UclDemo.pas");
    EXPECT_EQ(TUnitVersion(&rcs).Revision(), "3336");
    EXPECT_EQ(TUnitVersion(&rcs).LogPath(), "UCL\\source");
    EXPECT_EQ(TUnitVersion(&bare).RCSfile(), "UclBare.pas");
    EXPECT_EQ(TUnitVersion(&bare).Revision(), "12");
    // The layer's own record at index 24 is UclBase's. DateTime takes the leading date and time of
    // its Date text; the offset and the bracketed text do not change the result.
    const TUnitVersionInfo& base = UtilityUnitVersions()[24];
    TUnitVersion v(&base);
    EXPECT_EQ(v.RCSfile(), "UclBase.pas");
    EXPECT_EQ(v.Revision(), "3336");
    EXPECT_EQ(v.Date(), "2010-09-10 18:23:10 +0200 (ven. 10 sept. 2010)");
    EXPECT_DOUBLE_EQ(v.DateTime(), rtl::EncodeDate(2010, 9, 10) + rtl::EncodeTime(18, 23, 10, 0));
}

TEST(UclUnitVersioning, DateOrders)
{
    // Builds a record with only a Date text and returns what DateTime parses from it.
    auto at = [](const std::string& date) {
        TUnitVersionInfo i{"x", "1", date, "", ""};
        return TUnitVersion(&i).DateTime();
    };
    // Accepted forms are day.month.year, month/day/year, and year/month/day inside a $Date
    // keyword. A text without a date gives 0.
    EXPECT_DOUBLE_EQ(at("25.07.2010 13:44:27"), rtl::EncodeDate(2010, 7, 25) + rtl::EncodeTime(13, 44, 27, 0));
    EXPECT_DOUBLE_EQ(at("07/25/2010 13:44:27"), rtl::EncodeDate(2010, 7, 25) + rtl::EncodeTime(13, 44, 27, 0));
    EXPECT_DOUBLE_EQ(at("$Date: 2009/08/09 15:08:29 $"), rtl::EncodeDate(2009, 8, 9) + rtl::EncodeTime(15, 8, 29, 0));
    EXPECT_EQ(at("no date here"), 0);
}

TEST(UclUnitVersioning, RegistrationAndSearch)
{
    TUnitVersioning reg;
    TUnitVersionInfo a{"$RCSfile: UclA.pas,v $", "1", "", "UCL\\common", ""};
    TUnitVersionInfo a2{"$RCSfile: UclA.pas,v $", "1", "", "UCL\\common", ""};
    TUnitVersionInfo b{"UclB.pas", "2", "", "UCL\\windows", ""};
    // A second AddUnit with the same record pointer is ignored, but an equal record at another
    // address is kept, so the count is 3.
    reg.AddUnit(HInstance, &a);
    reg.AddUnit(HInstance, &a);   // the same record: kept once
    reg.AddUnit(HInstance, &a2);  // an equal record: kept too
    reg.AddUnit(HInstance, &b);
    EXPECT_EQ(reg.Count(), 3);
    // IndexOf matches file name and log path without case, "*" matches any path, and -1 means no
    // match. The index is the registration position.
    EXPECT_EQ(reg.IndexOf("ucla.PAS", "*"), 0);
    EXPECT_EQ(reg.IndexOf("uclb.pas", "ucl\\WINDOWS"), 2);
    EXPECT_EQ(reg.IndexOf("uclb.pas", "UCL\\common"), -1);
    EXPECT_EQ(reg.FindUnit("UclB.pas")->Revision(), "2");
    // No module is added for a handle whose file cannot be named, so ModuleCount stays 1.
    reg.AddUnit(77, &b);  // a module whose file cannot be named
    EXPECT_EQ(reg.ModuleCount(), 1);
    // DropModule removes every unit registered under that module.
    reg.DropModule(HInstance);
    EXPECT_EQ(reg.Count(), 0);
}

TEST(UclUnitVersioning, StartUpRegisteredTheUtilityUnits)
{
    ASSERT_TRUE(UtilityLayerStarted());
    // Start-up registered the layer's 27 units under one module, in a fixed order:
    // UclResources.pas first and uclrtti.pas last at 26.
    TUnitVersioning* reg = SharedUnitVersioning();
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->ModuleCount(), 1);
    EXPECT_EQ(reg->Count(), 27);
    EXPECT_EQ(reg->IndexOf("UclResources.pas"), 0);
    EXPECT_EQ(reg->IndexOf("uclrtti.pas", "UCL\\source\\common"), 26);
}

// A forked child ends as every process does, shutting the layer down: the
// parent's registry, in a block named after the parent, stays whole.
TEST(UclUnitVersioning, AForkedChildsEndLeavesTheParentsRegistry)
{
    ASSERT_NE(SharedUnitVersioning(), nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // _exit ends the child without running the parent's exit handlers again; only the explicit
        // shut-down touches the shared block.
        ShutDownUtilityLayer();
        _exit(0);
    }
    int status = 0;
    // The parent waits for a normal exit and then checks that its own registry still counts 27
    // units.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    TUnitVersioning* reg = SharedUnitVersioning();
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->Count(), 27);
}

TEST(UclUnitVersioning, NothingIsAddedAfterShutDown)
{
    // In a fresh child process (re-executed, not forked: a forked child
    // would share this process's registry block and clear it).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After ShutDownUtilityLayer, AddUnitVersion and RemoveUnitVersions must not re-create the
    // shared registry. Exit code 0 reports that it is still null.
    auto body = [] {
        ShutDownUtilityLayer();
        // The record is static, so it outlives the registration attempt.
        static const TUnitVersionInfo late{"Late.pas", "1", "", "", ""};
        AddUnitVersion(HInstance, &late);
        RemoveUnitVersions(HInstance);
        std::exit(SharedUnitVersioning() == nullptr ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
