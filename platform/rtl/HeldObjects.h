// Bytes charged to an object a script made or grew (its instance, a list's
// slots), counted with the bytes values hold (VariantHeldBytes) until the
// object is freed, so that the interpreter's value budget sees them.
#pragma once

#include <cstddef>

namespace rtl {

class TObject;

// Sets the bytes obj is charged with, replacing its earlier charge; they
// are given back when obj is freed.  Gives obj a handle if it has none; an
// object being freed is not charged.
void ChargeHeldBytes(const TObject* obj, std::size_t bytes);
// The bytes obj is charged with now (0 when none).
std::size_t ChargedHeldBytes(const TObject* obj);

} // namespace rtl
