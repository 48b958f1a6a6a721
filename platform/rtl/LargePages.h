// LargePages: asks the system to back a block of memory not yet touched with
// large pages.  Touching fresh memory a small page at a time is most of the
// cost of filling a block of tens of megabytes on some machines (virtual ones
// above all); with large pages it is a fraction of it.  The advice covers
// only the whole large pages inside the block and changes nothing where the
// system refuses it.
//
//   std::vector<Variant> items;
//   items.reserve(count);
//   rtl::AdviseLargePages(items.data(), count * sizeof(Variant));
//   items.resize(count);  // touched here
#pragma once

#include <cstddef>

namespace rtl {

void AdviseLargePages(void* block, std::size_t size);

} // namespace rtl
