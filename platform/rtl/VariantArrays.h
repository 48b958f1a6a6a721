// VariantArrays: element access of two-dimensional Variant arrays without
// an index list or a copy, for loops over arrays of a million elements
// (a sheet's cells), where GetElement's index list and copied value cost
// more than the work done with the element.  Indexes are checked against
// the bounds as GetElement checks them.
//
//   rtl::Variant a = rtl::VarArrayCreate({1, rows, 1, cols}, rtl::varVariant);
//   rtl::VarArrayPutElement(a, 1, 1, rtl::Variant(std::move(text)));
//   const rtl::Variant& first = rtl::VarArrayElement(a, 1, 1);
#pragma once

#include <cstdint>

#include "platform/rtl/Variant.h"

namespace rtl {

// The element (i, j); valid until the array is changed or freed.
const Variant& VarArrayElement(const Variant& array, int32_t i, int32_t j);
// Sets the element (i, j), taking the value over (converted to the element
// type as SetElement converts it).
void VarArrayPutElement(Variant& array, int32_t i, int32_t j, Variant value);

} // namespace rtl
