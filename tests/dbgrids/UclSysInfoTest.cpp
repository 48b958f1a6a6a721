// The Windows-release classification as a pure function of a record.
#include <gtest/gtest.h>

#include <unistd.h>

#include "dbgrids/ucl/UclBase.h"
#include "dbgrids/ucl/UclStartup.h"
#include "dbgrids/ucl/UclSysInfo.h"

using namespace ucl;
using W = TWindowsRelease;

// GetWindowsRelease works only on the record's fields: platform id, major, minor and product type,
// plus the service-pack text on the 9x platform. nt() builds a record with product type 1 by
// default, and w9x() builds a 9x record with major 4.
TEST(UclSysInfo, ReleaseTable)
{
    auto nt = [](int major, int minor, int product = 1) {
        TWindowsVersionRecord r;
        r.Major = major;
        r.Minor = minor;
        r.ProductType = product;
        return r;
    };
    auto w9x = [](int minor, const char* sp) {
        TWindowsVersionRecord r;
        r.PlatformId = kPlatformWin9x;
        r.Major = 4;
        r.Minor = minor;
        r.ServicePack = sp;
        return r;
    };
    struct Case {
        TWindowsVersionRecord r;
        // Product type 3 turns 6.1 into the server release. Versions after 6.1 (6.2 and 10.0) map
        // to wrlUnknown.
        W want;
    } cases[] = {
        {nt(5, 1), W::wrlWinXP},
        {nt(6, 1), W::wrlWin7},
        {nt(6, 1, 3), W::wrlWinServer2008R2},
        {nt(6, 0), W::wrlWinVista},
        {nt(6, 2), W::wrlUnknown},
        {nt(10, 0), W::wrlUnknown},
        {nt(5, 0), W::wrlWin2000},
        {nt(3, 51), W::wrlWinNT351},
        {w9x(0, " C "), W::wrlWin95OSR2},
        {w9x(0, "A"), W::wrlWin95},
        {w9x(10, "A"), W::wrlWin98SE},
        {w9x(90, ""), W::wrlWinME},
        {w9x(91, ""), W::wrlUnknown},
    };
    for (auto& c : cases)
        EXPECT_EQ(GetWindowsRelease(c.r), c.want) << c.r.Major << "." << c.r.Minor << " " << c.r.ServicePack;
    TWindowsVersionRecord server2003 = nt(5, 2, 3);
    EXPECT_EQ(GetWindowsRelease(server2003), W::wrlWin2003);
    // A nonzero ServerR2Metric turns 5.2 server into its R2 release, while 5.2 with product type 1
    // is the 64-bit XP.
    server2003.ServerR2Metric = 1;
    EXPECT_EQ(GetWindowsRelease(server2003), W::wrlWin2003R2);
    TWindowsVersionRecord xp64 = nt(5, 2, 1);
    EXPECT_EQ(GetWindowsRelease(xp64), W::wrlWinXP64);
    // wrlUnknown counts as before 2000.
    EXPECT_TRUE(IsWindowsReleaseBefore2000(W::wrlUnknown));
}

TEST(UclSysInfo, ThisPlatformReportsWindows7AndStartedUp)
{
    // Start-up has already run by the time the tests start, and on this platform the layer reports
    // release wrlWin7, NT, and '?' as the ANSI replacement character.
    EXPECT_TRUE(UtilityLayerStarted());
    EXPECT_EQ(GetWindowsRelease(), W::wrlWin7);
    EXPECT_EQ(SystemFacts().Release, W::wrlWin7);
    EXPECT_TRUE(SystemFacts().IsWinNT);
    EXPECT_EQ(AnsiReplacementChar(), '?');
}

// The machine's record as the system reports it, and the release flags.
TEST(UclSysInfo, NativeSystemInformationAndReleaseFlags)
{
    TSystemInfoRecord info;
    // The record is filled from the system's own values: the processor count and page size must
    // equal what sysconf reports.
    EXPECT_TRUE(GetNativeSystemInformation(info));
    EXPECT_EQ(info.NumberOfProcessors, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info.PageSize, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(info.AllocationGranularity, info.PageSize);
    EXPECT_LT(info.MinimumApplicationAddress, info.MaximumApplicationAddress);
#if defined(__x86_64__)
    EXPECT_EQ(info.ProcessorArchitecture, 9);
#endif
    // SystemFacts takes its processor count and page size from that record.
    EXPECT_EQ(SystemFacts().ProcessorCount, static_cast<int>(info.NumberOfProcessors));
    EXPECT_EQ(SystemFacts().PageSize, info.PageSize);
    EXPECT_TRUE(SystemFacts().IsWin7);
    EXPECT_FALSE(SystemFacts().IsWinVista);
    TUclSystemFacts f;
    // SetReleaseFlags sets the flag of the release and of each family it belongs to: NT 3.51 sets
    // IsWinNT351, IsWinNT35 and IsWinNT3. Since f is reused, the later calls show that flags from
    // an earlier call are cleared, and wrlUnknown leaves all of them false.
    SetReleaseFlags(f, W::wrlWinNT351);
    EXPECT_TRUE(f.IsWinNT351 && f.IsWinNT35 && f.IsWinNT3);
    EXPECT_FALSE(f.IsWinNT31 || f.IsWin7);
    SetReleaseFlags(f, W::wrlWinNT31);
    EXPECT_TRUE(f.IsWinNT31 && f.IsWinNT3);
    EXPECT_FALSE(f.IsWinNT35 || f.IsWinNT351);
    SetReleaseFlags(f, W::wrlUnknown);
    EXPECT_FALSE(f.IsWinNT3 || f.IsWin7 || f.IsWin95);
}
