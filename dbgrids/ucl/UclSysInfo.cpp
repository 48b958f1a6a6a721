/*
 * Classifies a version record into a TWindowsRelease and records start-up facts about the machine.
 * GetWindowsRelease(record) depends only on the record; the form with no arguments classifies the
 * fixed record from RunningVersionRecord(). InitUclSysInfo fills the single TUclSystemFacts from
 * the platform's machine record and from that classification, and SystemFacts() returns it. Facts
 * read before InitUclSysInfo has run are the zero defaults.
 */
#include "dbgrids/ucl/UclSysInfo.h"

#include "platform/sys/SystemInfo.h"

#include "platform/rtl/Strings.h"

namespace ucl {

namespace {
TUclSystemFacts gFacts;
}

TWindowsRelease GetWindowsRelease(const TWindowsVersionRecord& r)
{
    using W = TWindowsRelease;
    std::string sp = rtl::Trim(r.ServicePack);
    // Workstation needs both a readable extended record and product type 1. With
    // ExtendedInfoReadable false, every 5.2 and 6.x record takes its non-workstation branch.
    bool workstation = r.ExtendedInfoReadable && r.ProductType == 1;
    if (r.PlatformId == kPlatformWin9x) {
        // Minor below 10 is the 95 line, and a trimmed service-pack text of B or C marks OSR2.
        if (r.Minor < 10) return (sp == "B" || sp == "C") ? W::wrlWin95OSR2 : W::wrlWin95;
        if (r.Minor < 90) {
            // For minors 10 to 89, kernel product version 0x0004005A is tested before the 98
            // checks; otherwise service pack A or B marks 98 SE.
            if (r.KernelProductVersion == 0x0004005A) return W::wrlWinME;
            return (sp == "A" || sp == "B") ? W::wrlWin98SE : W::wrlWin98;
        }
        // Only minor 90 is ME; any higher minor on this platform id is unknown.
        return r.Minor == 90 ? W::wrlWinME : W::wrlUnknown;
    }
    if (r.PlatformId != kPlatformNT) return W::wrlUnknown;
    switch (r.Major) {
    case 3:
        // Minors 1, 5 and 51 map to NT 3.1, 3.5 and 3.51; any other minor is unknown.
        return r.Minor == 1 ? W::wrlWinNT31 : r.Minor == 5 ? W::wrlWinNT35 : r.Minor == 51 ? W::wrlWinNT351 : W::wrlUnknown;
    case 4: return W::wrlWinNT4;
    case 5:
        if (r.Minor == 0) return W::wrlWin2000;
        if (r.Minor == 1) return W::wrlWinXP;
        if (r.Minor == 2) {
            // A nonzero R2 metric wins over the architecture test; otherwise a workstation with a
            // nonzero processor architecture is XP x64.
            if (r.ServerR2Metric != 0) return W::wrlWin2003R2;
            if (r.ProcessorArchitecture != 0 && workstation) return W::wrlWinXP64;
            return W::wrlWin2003;
        }
        return W::wrlUnknown;
    case 6:
        if (r.Minor == 0) return workstation ? W::wrlWinVista : W::wrlWinServer2008;
        if (r.Minor == 1) return workstation ? W::wrlWin7 : W::wrlWinServer2008R2;
        // Minor 2 and up, like major 7 and up below, classifies as wrlUnknown, which
        // IsWindowsReleaseBefore2000 reports as before 2000.
        return W::wrlUnknown;
    default: return W::wrlUnknown;
    }
}

const TWindowsVersionRecord& RunningVersionRecord()
{
    static const TWindowsVersionRecord record;  // 6.1 workstation on x64
    return record;
}

TWindowsRelease GetWindowsRelease()
{
    // With the default record (NT, 6.1, workstation) this yields wrlWin7.
    return GetWindowsRelease(RunningVersionRecord());
}

const TUclSystemFacts& SystemFacts() { return gFacts; }

bool GetNativeSystemInformation(TSystemInfoRecord& info)
{
    const sys::TMachineRecord m = sys::MachineRecord();
    // Resetting first leaves ProcessorLevel and ProcessorRevision, which the machine record does
    // not supply, at 0.
    info = TSystemInfoRecord{};
    info.ProcessorArchitecture = static_cast<uint16_t>(m.ProcessorArchitecture);
    info.PageSize = m.PageSize;
    info.MinimumApplicationAddress = m.MinimumApplicationAddress;
    info.MaximumApplicationAddress = m.MaximumApplicationAddress;
    info.ActiveProcessorMask = m.ActiveProcessorMask;
    info.NumberOfProcessors = static_cast<uint32_t>(m.ProcessorCount);
    // The processor type codes of the record: 586 (Pentium class) for the
    // x86 family, 0 otherwise.
    info.ProcessorType = m.ProcessorArchitecture == 0 || m.ProcessorArchitecture == 9 ? 586 : 0;
    info.AllocationGranularity = m.AllocationGranularity;
    return true;
}

// Every flag is assigned, so flags from an earlier call are cleared. The group flags accumulate:
// wrlWinNT351 sets IsWinNT351, IsWinNT35 and IsWinNT3.
void SetReleaseFlags(TUclSystemFacts& f, TWindowsRelease r)
{
    using W = TWindowsRelease;
    f.Release = r;
    f.IsWin95 = r == W::wrlWin95;
    f.IsWin95OSR2 = r == W::wrlWin95OSR2;
    f.IsWin98 = r == W::wrlWin98;
    f.IsWin98SE = r == W::wrlWin98SE;
    f.IsWinME = r == W::wrlWinME;
    f.IsWinNT31 = r == W::wrlWinNT31;
    f.IsWinNT351 = r == W::wrlWinNT351;
    f.IsWinNT35 = r == W::wrlWinNT35 || f.IsWinNT351;
    f.IsWinNT3 = f.IsWinNT31 || f.IsWinNT35;
    f.IsWinNT4 = r == W::wrlWinNT4;
    f.IsWin2K = r == W::wrlWin2000;
    f.IsWinXP = r == W::wrlWinXP;
    f.IsWin2003 = r == W::wrlWin2003;
    f.IsWinXP64 = r == W::wrlWinXP64;
    f.IsWin2003R2 = r == W::wrlWin2003R2;
    f.IsWinVista = r == W::wrlWinVista;
    f.IsWinServer2008 = r == W::wrlWinServer2008;
    f.IsWin7 = r == W::wrlWin7;
    f.IsWinServer2008R2 = r == W::wrlWinServer2008R2;
}

// Writes gFacts without any lock; readers of SystemFacts() see zeros until this has run.
void InitUclSysInfo()
{
    TSystemInfoRecord info;
    GetNativeSystemInformation(info);
    gFacts.ProcessorCount = static_cast<int>(info.NumberOfProcessors);
    gFacts.PageSize = info.PageSize;
    gFacts.AllocationGranularity = info.AllocationGranularity;
    // Follows the platform id alone, so it is true for every NT-family record, including unknown
    // NT releases.
    gFacts.IsWinNT = RunningVersionRecord().PlatformId == kPlatformNT;
    gFacts.KernelVersionHi = 0;  // only read on the 9x family
    SetReleaseFlags(gFacts, GetWindowsRelease());
}

} // namespace ucl
