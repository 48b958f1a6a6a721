// Room for texts of tens of megabytes written in one pass.
#pragma once

#include <cstddef>
#include <string>

namespace rtl {

// Reserves room for a text of tens of megabytes that is then written in
// one pass: the room is taken in large memory pages where the system offers
// them, which spares most of the page faults of writing it.
void ReserveLargeText(std::string& text, size_t size);

} // namespace rtl
