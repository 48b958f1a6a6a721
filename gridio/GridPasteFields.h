// GridClipboard's paste: the pasted text read as the paste walks it, its
// lines split at CR (an LF after it skipped) and their TAB-separated
// fields, a field in quotes holding its TABs and line breaks as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gridio {

// Whether f is a field in quotes as the copy writes one.
bool QuotedField(std::string_view f);
// The TAB that ends the field of line starting at from, or npos.
size_t FieldEnd(std::string_view line, size_t from);
// The field's text as the grid holds it.
std::string UnquoteField(std::string f);
// The breaks inside quoted fields as LF alone.
std::string QuotedBreaksAsLF(const std::string& text);
// The text with the CR LF line ends a pasted block is split at.
std::string WithCRLFLineEnds(const std::string& raw);

// The extent of a pasted text as the paste walks it: its lines (split at
// CR, an LF after it skipped), those it writes (every line but the empty
// rest after a final line break) and the most fields of one.
struct TPasteExtent {
    int64_t Lines = 0, Written = 0, Fields = 0;
};

TPasteExtent MeasurePaste(std::string_view text);

// The first rows lines of a pasted text, each cut after its first cols fields.
std::string ClippedBlock(const std::string& text, int cols, int rows);

} // namespace gridio
