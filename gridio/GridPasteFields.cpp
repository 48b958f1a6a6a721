// GridClipboard's paste: reading the pasted text, its lines and fields.
#include "gridio/GridPasteFields.h"

#include <algorithm>
#include <limits>

#include "gridbase/ExUtil.h"
#include "gridio/GridClipboard.h"
#include "platform/rtl/Strings.h"

namespace gridio {

// A field in quotes as the copy writes one: every quote inside it doubled.
bool QuotedField(std::string_view f)
{
    if (f.size() < 2 || f.front() != '"' || f.back() != '"') return false;
    const std::string_view inner = f.substr(1, f.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i)
        if (inner[i] == '"' && (i + 1 >= inner.size() || inner[++i] != '"')) return false;
    return true;
}

// The TAB that ends the field of line starting at from, or npos.  A field
// that opens with a quote runs to its closing quote (doubled quotes inside
// it are one): the TABs it holds are its text.  Without a closing quote
// the first TAB ends it.
size_t FieldEnd(std::string_view line, size_t from)
{
    size_t after = from;
    if (from < line.size() && line[from] == '"') {
        for (size_t i = from + 1; i < line.size(); ++i) {
            if (line[i] != '"') continue;
            if (i + 1 < line.size() && line[i + 1] == '"') {
                ++i;
                continue;
            }
            after = i + 1;
            break;
        }
    }
    return line.find('\t', after);
}

// The field unquoted as a pasted field holding a line feed, or quoted as
// the copy quotes one.
std::string UnquoteField(std::string f)
{
    // Its doubled quotes are single.
    if (QuotedField(f)) {
        f = rtl::StringReplace(f.substr(1, f.size() - 2), "\"\"", "\"");
        gridbase::VTToCRLF(f);
        // The copy breaks a quoted field's lines at LF; the grid at CR LF.
        return gridbase::BreaksToCRLF(f);
    }
    if (!f.empty() && f.front() == '"') f.erase(0, 1);
    if (!f.empty() && f.back() == '"' && f.find('"') == f.size() - 1) f.pop_back();
    gridbase::VTToCRLF(f);
    return f;
}

// A break inside a quoted field (CR LF, CR or LF) as LF alone: lines are
// split at CR, and a cell of several lines copied by another program stays
// one field.  A quote opened and never closed quotes nothing.
std::string QuotedBreaksAsLF(const std::string& text)
{
    if (text.find('"') == std::string::npos || text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    bool quotedField = false, inQuotes = false, fieldStart = true;
    std::size_t openedIn = 0, openedOut = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (fieldStart) quotedField = ch == '"';
        if (ch == '"' && quotedField) {
            inQuotes = !inQuotes;
            if (inQuotes) openedIn = i, openedOut = out.size();
        }
        fieldStart = !inQuotes && (ch == '\t' || ch == '\n' || ch == '\r');
        if (ch != '\r' || !inQuotes) out += ch;
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    if (inQuotes) out.replace(openedOut, std::string::npos, text, openedIn, std::string::npos);
    return out;
}

// Text from programs that end their lines with LF alone, the rule on this
// platform, gets the CR LF line ends a pasted block is split at; a break
// inside a quoted field (a cell of several lines) stays in that field, as
// LF.  Text holding a CR outside quotes already has its line ends.
std::string WithCRLFLineEnds(const std::string& raw)
{
    std::string text = QuotedBreaksAsLF(raw);
    if (text.find('\r') != std::string::npos || text.find('\n') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool quotedField = false, inQuotes = false, fieldStart = true;
    for (char ch : text) {
        if (fieldStart) quotedField = ch == '"';
        if (ch == '"' && quotedField) inQuotes = !inQuotes;
        if (ch == '\n' && !inQuotes) out += '\r';
        out += ch;
        fieldStart = !inQuotes && (ch == '\t' || ch == '\n');
    }
    return out;
}

TPasteExtent MeasurePaste(std::string_view text)
{
    TPasteExtent e;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        int64_t fields = 1;
        for (size_t t = FieldEnd(line, 0); t != std::string::npos; t = FieldEnd(line, t + 1)) ++fields;
        ++e.Lines;
        e.Written += !line.empty() || end < text.size();
        // An empty last field at the very end of the text (a copied row's
        // final TAB) is not pasted, so it takes no column.
        if (end == text.size() && end > 0 && text[end - 1] == '\t') --fields;
        e.Fields = std::max(e.Fields, fields);
        start = end + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return e;
}

// The first rows lines of a pasted text, each cut after its first cols
// fields (a quoted field's TABs are its text), every line ended by CR LF
// so that an empty last field is written as in the whole block.
std::string ClippedBlock(const std::string& text, int cols, int rows)
{
    std::string out;
    for (std::size_t pos = 0; rows > 0 && pos < text.size(); --rows) {
        std::size_t end = text.find('\r', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        std::size_t cut = line.size();
        for (std::size_t from = 0, f = 1; f <= static_cast<std::size_t>(cols); ++f) {
            const std::size_t tab = FieldEnd(line, from);
            if (tab == std::string::npos) break;
            if (f == static_cast<std::size_t>(cols)) cut = tab;
            from = tab + 1;
        }
        out.append(line.substr(0, cut));
        out += "\r\n";
        pos = end + 1;
        if (end < text.size() && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return out;
}

void MeasurePastedText(const std::string& text, gui::TPoint& size)
{
    const TPasteExtent e = MeasurePaste(QuotedBreaksAsLF(text));
    const int64_t most = std::numeric_limits<int>::max();
    size = {e.Written > 0 ? static_cast<int>(std::min(e.Fields, most)) : 0,
            static_cast<int>(std::min(e.Written, most)) - 1};
}

} // namespace gridio
