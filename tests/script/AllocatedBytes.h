// The bytes the script tests' program allocates while counting: the
// program's operator new (InPlaceChangesTest.cpp) adds every request to
// gAllocated while gCounting is set.  Work that copies a whole list or
// value each step shows as bytes of the square of its size.
#pragma once

#include <atomic>
#include <cstdint>

namespace inplacechanges {

extern std::atomic<bool> gCounting;
extern std::atomic<uint64_t> gAllocated;

} // namespace inplacechanges
