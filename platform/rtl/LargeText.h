// Room for texts and arrays of tens of megabytes written in one pass.
// Touching fresh memory a small page at a time is most of the cost of
// filling such a block on some machines (virtual ones above all); in large
// pages it is a fraction of it.
#pragma once

#include <cstddef>
#include <string>

namespace rtl {

// Reserves room for a text of tens of megabytes that is then written in
// one pass: the room is taken in large memory pages where the system offers
// them, which spares most of the page faults of writing it.
void ReserveLargeText(std::string& text, size_t size);

// Asks for large pages behind a block taken but not yet touched (the whole
// large pages inside it); changes nothing where the system refuses.
//
//   items.reserve(count);
//   rtl::AdviseLargePages(items.data(), count * sizeof(Variant));
//   items.resize(count);  // touched here
void AdviseLargePages(void* block, size_t size);

} // namespace rtl
