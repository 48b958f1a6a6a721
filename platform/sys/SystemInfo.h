// What the program knows of the system it runs on, in the terms its
// controls ask about: the system's version numbers (which decide the
// "XP or later" and "Vista or later" looks) and the major version of the
// common-controls library (6 and above: themed controls).  This platform
// answers as a current desktop does; tests override the record to reach
// the older branches.
//
//     if (sys::SystemInfo().IsXPOrLater()) ...
//     sys::SetSystemInfo({5, 0, 5, false});   // a tests' old system
#pragma once

#include <cstdint>

namespace sys {

struct TSystemInfo {
    int MajorVersion = 6;
    int MinorVersion = 1;
    int ComCtlMajorVersion = 6;
    bool VistaOrLater = true;
    // Lines the mouse wheel scrolls per notch.
    int WheelScrollLines = 3;
    // Width of a vertical and height of a horizontal scroll bar
    // (SM_CXVSCROLL, SM_CYHSCROLL); 0 takes the desktop style's own.
    int ScrollBarExtent = 0;
    // Width of the arrow of a horizontal and height of the arrow of a
    // vertical scroll bar (SM_CXHSCROLL, SM_CYVSCROLL); 0 takes the
    // desktop style's scroll bar extent, which its square arrows have.
    int ScrollArrowExtent = 0;

    // Major above 5, or 5 with a minor version above 0.
    bool IsXPOrLater() const { return MajorVersion > 5 || (MajorVersion == 5 && MinorVersion > 0); }
};

// The machine as the system reports it (processors, memory pages, the
// address range open to programs, the processor's architecture).
struct TMachineRecord {
    // 0 x86, 5 ARM, 9 x64, 12 ARM64, 0xFFFF not known.
    int ProcessorArchitecture = 0xFFFF;
    int ProcessorCount = 1;
    uint64_t ActiveProcessorMask = 1;
    uint32_t PageSize = 4096;
    uint32_t AllocationGranularity = 4096;
    uintptr_t MinimumApplicationAddress = 0;
    uintptr_t MaximumApplicationAddress = 0;
};
TMachineRecord MachineRecord();

const TSystemInfo& SystemInfo();
void SetSystemInfo(const TSystemInfo& info);
// Back to the platform's own answers.
void ResetSystemInfo();

} // namespace sys
