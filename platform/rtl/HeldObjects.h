// Bytes charged to an object a script made or grew (its instance, a list's
// slots), counted with the bytes values hold (VariantHeldBytes) until the
// object is freed, so that the interpreter's value budget sees them.
#pragma once

#include <cstddef>
#include <string>

namespace rtl {

class TObject;

// Sets the bytes obj is charged with, replacing its earlier charge; they
// are given back when obj is freed.  Gives obj a handle if it has none; an
// object being freed is not charged.
void ChargeHeldBytes(const TObject* obj, std::size_t bytes);
// The bytes obj is charged with now (0 when none).
std::size_t ChargedHeldBytes(const TObject* obj);

// Sets the bytes obj is charged with for one of its parts (the text of a
// property, by its name), beside its own charge and the other parts'; all
// are given back when obj is freed.
void ChargeHeldPart(const TObject* obj, const std::string& part, std::size_t bytes);
// The bytes obj is charged with now for that part (0 when none).
std::size_t ChargedHeldPart(const TObject* obj, const std::string& part);

} // namespace rtl
