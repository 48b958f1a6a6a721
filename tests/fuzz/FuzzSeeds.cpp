/*
 * Builds structure-aware seeds: nested and repeated strings, text whose numbers are swapped for
 * extreme values, and binary buffers whose fields are overwritten with extreme values.
 * AddNumberVariants finds the numbers with NumberSpans, then rebuilds the text through Replaced,
 * once per extreme value for all numbers together and once per value for each number alone.
 * AddBinaryVariants copies the buffer once per value and writes the value in through Put. Every
 * variant goes to the caller's SeedSink under the given name plus its indices. ReadTestData loads
 * a file from the test data folder.
 */
#include "FuzzSeeds.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>


namespace tecfuzz {

std::string Nest(const std::string& open, const std::string& close, std::size_t depth,
                 const std::string& inner)
{
    std::string s;
    // One reservation for the final length, so deep nests such as kDeepNesting levels are built
    // without repeated regrowth.
    s.reserve((open.size() + close.size()) * depth + inner.size());
    for (std::size_t i = 0; i < depth; ++i) s += open;
    s += inner;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
}

std::string Repeat(const std::string& unit, std::size_t count)
{
    std::string s;
    s.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) s += unit;
    return s;
}

const std::vector<std::string>& ExtremeNumberTexts()
{
    // The order fixes each value's index k in the variant names: "0" is k 0 and "INF" is k 6.
    static const std::vector<std::string> values = {"0",     "-1",  "2147483647", "-2147483648",
                                                    "1e308", "NaN", "INF"};
    return values;
}

namespace {

// The [begin, end) spans of the decimal numbers in `text`.
std::vector<std::pair<std::size_t, std::size_t>> NumberSpans(const std::string& text)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const auto digit = [&](std::size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // A digit run right after a letter, digit, '_' or '#' belongs to a word and is skipped
        // digit by digit. So "x2" and "#10" give no span, while "12" gives [0, 2).
        const bool wordBefore = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                          text[i - 1] == '_' || text[i - 1] == '#');
        std::size_t start = i;
        // A minus counts only directly before a digit; in every other case the scan resumes one
        // character after start.
        if (text[i] == '-' && digit(i + 1)) ++i;
        if (!digit(i) || wordBefore) {
            i = start + 1;
            continue;
        }
        while (digit(i)) ++i;
        // The fraction is taken only when a digit follows the dot, so "3." yields just "3".
        if (i < text.size() && text[i] == '.' && digit(i + 1)) {
            ++i;
            while (digit(i)) ++i;
        }
        // The exponent is taken only when digits follow its optional sign. "1.5e-3x" yields [0,
        // 6), while "2e" yields "2" and leaves the 'e' as text.
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            std::size_t e = i + 1;
            if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
            if (digit(e)) {
                i = e;
                while (digit(i)) ++i;
            }
        }
        spans.emplace_back(start, i);
    }
    return spans;
}

std::string Replaced(const std::string& text, const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                     std::size_t only, const std::string& value)
{
    std::string out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // When only is set, the other spans stay in the copy because at does not move. For "a 1 b
        // 2" with only 1 and value "0", the result is "a 1 b 0".
        if (only != std::string::npos && i != only) continue;
        out.append(text, at, spans[i].first - at);
        out += value;
        at = spans[i].second;
    }
    // The text after the last replaced span.
    out.append(text, at, std::string::npos);
    return out;
}

template <typename T>
void Put(std::string& bytes, std::size_t offset, T value)
{
    // A field that runs past the end leaves the copy unchanged, and that unchanged copy is still
    // added as a variant.
    if (offset + sizeof(T) > bytes.size()) return;
    // Copies the value's bytes as they lie in memory, so in host byte order.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

} // namespace

void AddNumberVariants(const SeedSink& add, const std::string& name, const std::string& text,
                       std::size_t maxFields)
{
    const auto spans = NumberSpans(text);
    // Text without numbers gives no variants.
    if (spans.empty()) return;
    const auto& values = ExtremeNumberTexts();
    for (std::size_t k = 0; k < values.size(); ++k)
        add(name + "-all-" + std::to_string(k), Replaced(text, spans, std::string::npos, values[k]));
    // maxFields caps only the per-number variants. Text with 100 numbers and the default 64 gives
    // 7 + 64 * 7 = 455 seeds.
    for (std::size_t i = 0; i < spans.size() && i < maxFields; ++i)
        for (std::size_t k = 0; k < values.size(); ++k)
            add(name + "-f" + std::to_string(i) + "-" + std::to_string(k), Replaced(text, spans, i, values[k]));
}

void AddBinaryVariants(const SeedSink& add, const std::string& name, const std::string& bytes,
                       const std::vector<BinaryField>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const BinaryField& f = fields[i];
        std::vector<std::string> variants;
        const auto variant = [&](auto value) {
            std::string b = bytes;
            Put(b, f.offset, value);
            variants.push_back(std::move(b));
        };
        // A floating field counts as a float only at width 4 or 8; any width other than 1, 2, 4 or
        // 8 yields no variants.
        if (f.floating && f.width == 8) {
            for (double v : {0.0, -1.0, 2147483647.0, -2147483648.0, 1e308,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()})
                variant(v);
        } else if (f.floating && f.width == 4) {
            for (float v : {0.0f, -1.0f, 2147483647.0f, 3.4e38f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()})
                variant(v);
        } else if (f.width == 1) {
            for (std::uint8_t v : {0x00, 0xff, 0x7f, 0x80}) variant(v);
        } else if (f.width == 2) {
            for (std::uint16_t v : {0x0000, 0xffff, 0x7fff, 0x8000}) variant(v);
        } else if (f.width == 4) {
            for (std::uint32_t v : {0x00000000u, 0xffffffffu, 0x7fffffffu, 0x80000000u}) variant(v);
        } else if (f.width == 8) {
            for (std::uint64_t v : {0x0ull, ~0ull, 0x7fffffffffffffffull, 0x8000000000000000ull}) variant(v);
        }
        // k counts within this field's own list, so each field's names restart at 0.
        for (std::size_t k = 0; k < variants.size(); ++k)
            add(name + "-f" + std::to_string(i) + "-" + std::to_string(k), variants[k]);
    }
}

std::string ReadTestData(const std::string& relativePath)
{
    std::ifstream in(std::string(TEC_TEST_DATA_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream s;
    // If the file cannot be opened, nothing is copied and the result is empty.
    s << in.rdbuf();
    return s.str();
}

} // namespace tecfuzz
