// The system record; the platform's answers are those of a current desktop.

#include "platform/sys/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

namespace sys {

namespace {
// A function-local static, so the whole process shares one record. It is built on first use with
// TSystemInfo's defaults, and SystemInfo, SetSystemInfo and ResetSystemInfo all reach it through
// here.
TSystemInfo& Current()
{
    static TSystemInfo info;
    return info;
}
} // namespace

TMachineRecord MachineRecord()
{
    TMachineRecord r;
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it fails, so a count that is not positive falls back to one
    // processor.
    r.ProcessorCount = cpus > 0 ? static_cast<int>(cpus) : 1;
    // Sets one bit per online processor: 4 processors give (1 << 4) - 1 = 0xF. At 64 or more
    // processors the shift would overflow, so every bit is set instead.
    r.ActiveProcessorMask = r.ProcessorCount >= 64 ? ~uint64_t(0) : (uint64_t(1) << r.ProcessorCount) - 1;
    long page = ::sysconf(_SC_PAGESIZE);
    // If sysconf fails, the default of 4096 stays.
    if (page > 0) r.PageSize = static_cast<uint32_t>(page);
    // Mappings start on page boundaries here: the granularity is the page.
    r.AllocationGranularity = r.PageSize;
    r.MinimumApplicationAddress = r.PageSize;
    r.MaximumApplicationAddress = sizeof(void*) == 8 ? uintptr_t(0x00007FFFFFFEFFFFull) : uintptr_t(0xBFFEFFFFu);
    struct utsname u {};
    // When uname fails or the machine name matches none of these, ProcessorArchitecture stays
    // 0xFFFF (not known).
    if (::uname(&u) == 0) {
        const char* m = u.machine;
        if (!std::strcmp(m, "x86_64")) r.ProcessorArchitecture = 9;
        else if (!std::strcmp(m, "aarch64") || !std::strcmp(m, "arm64")) r.ProcessorArchitecture = 12;
        else if (!std::strncmp(m, "arm", 3)) r.ProcessorArchitecture = 5;
        else if (m[0] == 'i' && !std::strcmp(m + 2, "86")) r.ProcessorArchitecture = 0;
    }
    return r;
}

const TSystemInfo& SystemInfo() { return Current(); }
// The override lasts until ResetSystemInfo.
void SetSystemInfo(const TSystemInfo& info) { Current() = info; }
void ResetSystemInfo() { Current() = TSystemInfo{}; }

} // namespace sys
