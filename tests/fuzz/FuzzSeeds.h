// Builders of structure-aware seeds shared by the fuzz targets: inputs far
// deeper, longer or more numerous than mutation reaches, and numeric fields
// set to the values that break unchecked arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzTarget.h"

namespace tecfuzz {

// The sizes every target's seeds are made of.
constexpr std::size_t kDeepNesting = 200000;
constexpr std::size_t kManyItems = 1000000;
constexpr std::size_t kHugeToken = 300u << 20;  // 300 MB

// `open` repeated `depth` times, then `inner`, then `close` as often.
std::string Nest(const std::string& open, const std::string& close, std::size_t depth,
                 const std::string& inner = {});

// `unit` repeated `count` times.
std::string Repeat(const std::string& unit, std::size_t count);

// The extreme values of a numeric field in text: 0, -1, 2^31-1, -2^31, 1e308,
// NaN and infinity.
const std::vector<std::string>& ExtremeNumberTexts();

// Variants of `text` for the numbers in it (decimal, with optional sign,
// fraction and exponent): every number set to each extreme value at once,
// then each of the first `maxFields` numbers set to each extreme value on its
// own.  The variants are named <name>-all-<k> and <name>-f<i>-<k>.
void AddNumberVariants(const SeedSink& add, const std::string& name, const std::string& text,
                       std::size_t maxFields = 64);

// A binary field: its offset, its width in bytes (1, 2, 4 or 8) and whether
// it holds a floating-point number (4 or 8 bytes).  Little-endian.
struct BinaryField {
    std::size_t offset;
    int width;
    bool floating = false;
};

// Variants of `bytes` with each field set to each extreme value of its kind
// (integers: 0, -1, the type's largest and smallest; floats also 1e308, NaN
// and infinity), named <name>-f<i>-<k>.
void AddBinaryVariants(const SeedSink& add, const std::string& name, const std::string& bytes,
                       const std::vector<BinaryField>& fields);

// The contents of a file of the test data folder (empty when missing).
std::string ReadTestData(const std::string& relativePath);

} // namespace tecfuzz
