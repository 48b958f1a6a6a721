#include "platform/rtl/IniFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/Variant.h"

namespace rtl {

// --- TCustomIniFile -----------------------------------------------------------

bool TCustomIniFile::SectionExists(const std::string& section) const
{
    TStringList names;
    ReadSections(names);
    for (int i = 0; i < names.Count(); ++i)
        if (SameText(names[i], section)) return true;
    return false;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    TStringList names;
    ReadSection(section, names);
    return names.IndexOf(ident) >= 0;
}

void TCustomIniFile::ReplaceStrings(const std::string& section,
                                   const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst)
{
    if (eraseFirst) EraseSection(section);
    for (const auto& [ident, value] : values) WriteString(section, ident, value);
}

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t def) const
{
    std::string s = ReadString(section, ident, "");
    int32_t v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
    return TryStrToInt(s, v) ? v : def;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const
{
    double v;
    return TryStrToFloat(ReadString(section, ident, ""), v) ? v : def;
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& ident, double value)
{
    // ReadFloat reads no text of an infinity or a NaN: refused rather than
    // written as a value that reads back as the default.
    if (!std::isfinite(value)) throw EIniFileException("A value must be a finite number: '" + ident + "'");
    // The usual 15-digit text where it reads back as the same number,
    // otherwise the 17 digits that always do; a negative zero keeps its sign.
    std::string text = value == 0 && std::signbit(value) ? "-0" : FloatToStr(value);
    double back = 0;
    if (!(TryStrToFloat(text, back) && back == value && std::signbit(back) == std::signbit(value)))
        text = FloatToStrF(value, TFloatFormat::ffGeneral, 17, 0);
    WriteString(section, ident, text);
}

namespace {
TDateTime ReadDateText(const std::string& s, TDateTime def)
{
    if (Trim(s).empty()) return def;
    try {
        return Variant(s).AsDate();
    } catch (const EVariantError&) {
        return def;
    }
}
} // namespace

TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& ident, TDateTime def) const
{
    return ReadDateText(ReadString(section, ident, ""), def);
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& ident, TDateTime def) const
{
    return ReadDateText(ReadString(section, ident, ""), def);
}

TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& ident, TDateTime def) const
{
    return ReadDateText(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value));
}

namespace {

// The time to the millisecond, in 24 hours, which every reader of date
// texts takes back whole (the usual time text stops at the second).
constexpr std::string_view kExactTime = "hh:nn:ss.zzz";

// The date in the order the date reader takes from the short date format,
// its year in four digits (a two-digit year would read back in another
// century), then the exact time.
std::string ExactDateTimeText(TDateTime value)
{
    std::string picture;
    for (char c : LowerCase(FormatSettings().ShortDateFormat)) {
        const char* part = c == 'y' ? "yyyy" : c == 'm' ? "mm" : c == 'd' ? "dd" : nullptr;
        if (!part || picture.find(part) != std::string::npos) continue;
        picture += (picture.empty() ? "" : "-") + std::string(part);
    }
    if (picture.size() != 10) picture = "yyyy-mm-dd";
    CheckDateTimeRange(value);
    return FormatDateTime(picture + " " + std::string(kExactTime), value);
}

} // namespace

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value)
{
    WriteString(section, ident, ExactDateTimeText(value));
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value)
{
    CheckDateTimeRange(value);
    WriteString(section, ident, FormatDateTime(kExactTime, value));
}

// --- TMemIniFile -------------------------------------------------------------------

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) { Load(); }

namespace {

// The line end a file uses: its first one, or LF in a file without one.
std::string FirstLineEnd(std::string_view text)
{
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\n";
    if (text[at] == '\n') return "\n";
    return text.substr(at, 2) == "\r\n" ? "\r\n" : "\r";
}

// The text's lines, each with its end (CR LF, CR or LF; empty for a last
// line without one).
std::vector<std::pair<std::string_view, std::string_view>> LinesWithEnds(std::string_view text)
{
    std::vector<std::pair<std::string_view, std::string_view>> lines;
    while (!text.empty()) {
        const size_t at = text.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            lines.emplace_back(text, std::string_view());
            break;
        }
        const size_t endSize = text.substr(at, 2) == "\r\n" ? 2 : 1;
        lines.emplace_back(text.substr(0, at), text.substr(at, endSize));
        text.remove_prefix(at + endSize);
    }
    return lines;
}

} // namespace

// The file is read whole before the values held change: a file that
// cannot be read (a read error, a device, one beyond kMaxIniFileBytes)
// raises and leaves them as they were.  A file with a byte-order mark is
// read as the mark says; one without is UTF-8 when its bytes are, and
// Windows-1252 otherwise.
void TMemIniFile::Load()
{
    std::string text, oddTail;
    TFileForm form = TFileForm::Plain;
    if (!FFileName.empty() && FileExists(FFileName)) {
        std::string data = ReadRegularFile(FFileName, kMaxIniFileBytes);
        if (data.starts_with("\xEF\xBB\xBF")) {
            form = TFileForm::UTF8Mark;
            text = data.substr(3);
        } else if (data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF")) {
            // Surrogate halves are kept, and an odd last byte: lines the
            // rewrite does not change keep their bytes.
            form = data[0] == '\xFF' ? TFileForm::UTF16LE : TFileForm::UTF16BE;
            text = DecodeStreamText(data);
            if (data.size() % 2 != 0) oddTail = data.substr(data.size() - 1);
        } else {
            text = DecodeTextFileBytes(data);
            if (text != data) form = TFileForm::Windows1252;
        }
    }
    ParseFileText(text);
    FFileForm = form;
    FOddTail = std::move(oddTail);
    FLineEnd = FirstLineEnd(text);
}

void TMemIniFile::ParseFileText(std::string_view text)
{
    Clear();
    FSections.emplace_back("");
    FSections.back().Loaded = true;
    Section* current = &FSections.back();
    for (const auto& [raw, end] : LinesWithEnds(text)) {
        Section* before = current;
        const size_t count = current->Lines.size();
        AddLine(current, std::string(raw));
        if (current != before && !current->Loaded && current->Lines.empty()) {
            // A section's first header: written back as it was.
            current->Loaded = true;
            current->RawHeader = raw;
            current->HeaderEnd = end;
        } else if (current == before && current->Lines.size() == count) {
            // A blank line, kept where it stands.
            current->Lines.push_back({"", "", true});
            current->Lines.back().Blank = true;
            current->Lines.back().Keep(std::string(raw), std::string(end));
        } else if (current == before) {
            current->Lines.back().Keep(std::string(raw), std::string(end));
        }
    }
}

void TMemIniFile::Clear()
{
    FSections.clear();
    FSectionIndex.clear();
}

bool TMemIniFile::Same(const std::string& a, const std::string& b) const
{
    return FCaseSensitive ? a == b : SameText(a, b);
}

std::string TMemIniFile::Key(const std::string& name) const
{
    std::string key = Trim(name);
    return FCaseSensitive ? key : UpperCase(key);
}

// --- sections ---

void TMemIniFile::IndexSections()
{
    FSectionIndex.clear();
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (!IsLeading(it)) FSectionIndex.emplace(Key(it->Name), it);
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const
{
    auto it = FSectionIndex.find(Key(name));
    return it == FSectionIndex.end() ? nullptr : &*it->second;
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name)
{
    return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->FindSection(name));
}

TMemIniFile::Section& TMemIniFile::AddSection(std::string name)
{
    if (FSections.empty()) FSections.emplace_back("");  // the leading comments
    FSections.emplace_back(std::move(name));
    auto it = std::prev(FSections.end());
    FSectionIndex.emplace(Key(it->Name), it);
    return *it;
}

TMemIniFile::Section& TMemIniFile::SectionForWriting(const std::string& section)
{
    if (Section* s = FindSection(section)) return *s;
    return AddSection(Trim(section));
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

void TMemIniFile::SetCaseSensitive(bool value)
{
    FCaseSensitive = value;
    IndexSections();
    for (Section& s : FSections) s.Indexed = false;
}

// --- lines ---

TMemIniFile::LineList::iterator TMemIniFile::FindLine(const Section& s, const std::string& name) const
{
    auto& lines = const_cast<LineList&>(s.Lines);
    if (!s.Indexed) {
        s.Index.clear();
        s.Later.clear();
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (!it->Comment && !s.Index.emplace(Key(it->Name), it).second) s.Later[Key(it->Name)].push_back(it);
        for (auto& [key, later] : s.Later) std::reverse(later.begin(), later.end());
        s.Indexed = true;
    }
    auto it = s.Index.find(Key(name));
    return it == s.Index.end() ? lines.end() : it->second;
}

void TMemIniFile::SetLine(Section& s, std::string name, std::string value)
{
    auto line = FindLine(s, name);
    if (line != s.Lines.end()) {
        line->SetValue(std::move(value));
        return;
    }
    // A new line goes behind the section's last line that is not blank:
    // the blank lines that part it from the next section stay behind it.
    auto at = s.Lines.end();
    while (at != s.Lines.begin() && std::prev(at)->Blank) --at;
    auto added = s.Lines.insert(at, {std::move(name), std::move(value), false});
    s.Index.emplace(Key(added->Name), added);
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) const
{
    if (const Section* s = FindSection(section)) {
        auto line = FindLine(*s, ident);
        if (line != s->Lines.end()) return line->Value;
    }
    return def;
}

namespace {

// A value name the file reads back as written: not empty, no '=' (which
// ends it) nor line break, and not beginning as a section ('[') or a
// comment (';' or '#') does.
bool ValueNameReadsBack(const std::string& name)
{
    return !name.empty() && name.find_first_of("=\r\n") == std::string::npos && name[0] != '[' && name[0] != ';' &&
           name[0] != '#';
}

// The name and value a write stores, checked as every write checks them.
std::pair<std::string, std::string> CheckedEntry(const std::string& section, const std::string& ident,
                                                 const std::string& value)
{
    std::string name = Trim(ident), v = Trim(value);
    if (!ValueNameReadsBack(name)) throw EIniFileException("Invalid value name: '" + ident + "'");
    if (section.find_first_of("]\r\n") != std::string::npos)
        throw EIniFileException("Invalid section name: '" + section + "'");
    if (v.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("A value cannot hold a line break: '" + ident + "'");
    return {std::move(name), std::move(v)};
}

} // namespace

std::pair<std::string, std::string> TMemIniFile::CheckedWrite(const std::string& section, const std::string& ident,
                                                              const std::string& value) const
{
    auto entry = CheckedEntry(section, ident, value);
    if (!FindSection(section) && !Holds(Trim(section))) RefuseText("a section name");
    if (!Holds(entry.first)) RefuseText("a value name");
    if (!Holds(entry.second)) RefuseText("the value of '" + entry.first + "'");
    return entry;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    auto [name, v] = CheckedWrite(section, ident, value);
    SetLine(SectionForWriting(section), std::move(name), std::move(v));
}

void TMemIniFile::WriteStrings(const std::string& section,
                               const std::vector<std::pair<std::string, std::string>>& values)
{
    if (values.empty()) return;
    CheckedWrite(section, values.front().first, values.front().second);
    Section& s = SectionForWriting(section);
    for (const auto& [ident, value] : values) {
        auto [name, v] = CheckedWrite(section, ident, value);
        SetLine(s, std::move(name), std::move(v));
    }
}

void TMemIniFile::ReplaceStrings(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst)
{
    for (const auto& [ident, value] : values) CheckedWrite(section, ident, value);
    if (eraseFirst) TMemIniFile::EraseSection(section);
    TMemIniFile::WriteStrings(section, values);
}

void TMemIniFile::ReadSection(const std::string& section, TStringList& names) const
{
    names.Clear();
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (!l.Comment) names.Add(l.Name);
}

void TMemIniFile::ReadSections(TStringList& sections) const
{
    sections.Clear();
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (!IsLeading(it)) sections.Add(it->Name);
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStringList& values) const
{
    values.Clear();
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (!l.Comment) values.Add(l.Name + "=" + l.Value);
}

void TMemIniFile::EraseSection(const std::string& section)
{
    auto it = FSectionIndex.find(Key(section));
    if (it == FSectionIndex.end()) return;
    FSections.erase(it->second);
    FSectionIndex.erase(it);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    Section* s = FindSection(section);
    if (!s) return;
    auto line = FindLine(*s, ident);
    if (line == s->Lines.end()) return;
    const std::string key = Key(line->Name);
    s->Lines.erase(line);
    // The next line of a repeated name is now its first.
    auto later = s->Later.find(key);
    if (later == s->Later.end()) {
        s->Index.erase(key);
        return;
    }
    s->Index[key] = later->second.back();
    later->second.pop_back();
    if (later->second.empty()) s->Later.erase(later);
}

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    const Section* s = FindSection(section);
    return s && FindLine(*s, ident) != s->Lines.end();
}

void TMemIniFile::GetStrings(TStringList& lines) const
{
    lines.Clear();
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        const Section& s = *it;
        const bool header = !IsLeading(it);
        if (!header && s.Lines.empty()) continue;
        if (header) lines.Add("[" + s.Name + "]");
        for (const Line& l : s.Lines)
            if (!l.Blank) lines.Add(l.Comment ? l.Value : l.Name + "=" + l.Value);
        lines.Add("");
    }
}

// A list line as AddLine takes it, checked as a write of its kind is: a
// line break in it would make lines nobody wrote, and a text the file
// cannot hold would make every later save fail.
void TMemIniFile::CheckListLine(const std::string& line) const
{
    const std::string t = Trim(line);
    if (t.empty()) return;
    const bool breaks = t.find_first_of("\r\n") != std::string::npos;
    if (t[0] == ';' || t[0] == '#') {
        if (breaks) throw EIniFileException("A comment cannot hold a line break: '" + t + "'");
        if (!Holds(t)) RefuseText("a comment");
    } else if (t[0] == '[') {
        if (breaks) throw EIniFileException("Invalid section name: '" + t + "'");
        if (!Holds(t)) RefuseText("a section name");
    } else {
        const auto eq = t.find('=');
        const std::string name = Trim(t.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : t.substr(eq + 1);
        if (name.find_first_of("\r\n") != std::string::npos) throw EIniFileException("Invalid value name: '" + name + "'");
        if (breaks) throw EIniFileException("A value cannot hold a line break: '" + name + "'");
        if (!Holds(name)) RefuseText("a value name");
        if (!Holds(value)) RefuseText("the value of '" + name + "'");
    }
}

// A plain UTF-8 file whose text began with U+FEFF would read back with
// those bytes taken as its byte-order mark: SetStrings is the one writer
// that could put such a line first.
void TMemIniFile::CheckFirstListLine(const TStringList& lines) const
{
    if (FFileForm != TFileForm::Plain) return;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string t = Trim(lines[i]);
        if (t.empty()) continue;
        if (t.starts_with("\xEF\xBB\xBF"))
            throw EIniFileException("Cannot write " + FFileName + ": its first line cannot begin with U+FEFF");
        return;
    }
}

void TMemIniFile::SetStrings(const TStringList& lines)
{
    for (int i = 0; i < lines.Count(); ++i) CheckListLine(lines[i]);
    CheckFirstListLine(lines);
    Clear();
    FSections.emplace_back("");
    Section* current = &FSections.back();
    for (int i = 0; i < lines.Count(); ++i) AddLine(current, lines[i]);
}

void TMemIniFile::AddLine(Section*& current, const std::string& line)
{
    std::string t = Trim(line);
    if (t.empty()) return;
    if (t[0] == ';' || t[0] == '#') {
        current->Lines.push_back({"", t, true});
    } else if (t[0] == '[') {
        auto close = t.find(']');
        std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        // A section named twice continues the first, moved to the end.
        auto found = FSectionIndex.find(Key(name));
        if (found != FSectionIndex.end()) {
            FSections.splice(FSections.end(), FSections, found->second);
            current = &FSections.back();
        } else {
            current = &AddSection(std::move(name));
        }
    } else {
        auto eq = t.find('=');
        std::string name = Trim(eq == std::string::npos ? t : t.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
        // The first of a repeated name is the one read; later ones are kept as they are.
        current->Lines.push_back({name, value, false});
    }
}

void TMemIniFile::Rename(const std::string& fileName, bool reload)
{
    FFileName = fileName;
    if (reload) Load();
}

std::string TMemIniFile::FileText() const
{
    std::string out;
    bool endOpen = false;   // the last line put was the file's last, without an end
    bool lastBlank = true;  // nothing put yet, or a blank line last
    auto put = [&](std::string_view text, const std::string* end) {
        if (endOpen) out += FLineEnd;
        out += text;
        const std::string& e = end ? *end : FLineEnd;
        out += e;
        endOpen = e.empty();
        lastBlank = Trim(std::string(text)).empty();
    };
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        const Section& s = *it;
        const bool header = !IsLeading(it);
        if (!header && s.Lines.empty()) continue;
        if (header && s.Loaded) {
            put(s.RawHeader, &s.HeaderEnd);
        } else if (header) {
            if (!lastBlank) put("", nullptr);  // a new section stands apart from the one before
            put("[" + s.Name + "]", nullptr);
        }
        for (const Line& l : s.Lines) {
            if (l.Kept) put(l.Raw, &l.End);
            else put(l.Comment ? l.Value : l.Name + "=" + l.Value, nullptr);
        }
        if (!s.Loaded) put("", nullptr);
    }
    return out;
}

namespace {

// The bytes of UTF-16 text, surrogate halves kept, behind its mark.
std::string UTF16Bytes(const std::string& text, bool bigEndian)
{
    const std::u16string units = UTF8ToUTF16KeepHalves(text);
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    out.reserve(2 + units.size() * 2);
    for (const char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Whether a text reads back from a UTF-8 file, or a UTF-16 one, exactly.
bool HeldExactly(const std::string& text, bool utf16)
{
    if (!utf16) return IsWellFormedUTF8(text);
    return IsWellFormedUTF8(text, true) && UTF16ToUTF8KeepHalves(UTF8ToUTF16KeepHalves(text)) == text;
}

} // namespace

// The lines read from the file are written back as they were; the texts
// written since must be held exactly, or the file would read back as
// something else (bytes that are not UTF-8 turn a UTF-8 file into one read
// as Windows-1252, other sections' texts included).  A Windows-1252 file is
// checked as a whole as it is encoded.
void TMemIniFile::CheckTextsHeld() const
{
    if (FFileForm == TFileForm::Windows1252) return;
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        if (!IsLeading(it) && !it->Loaded && !Holds(it->Name)) RefuseText("a section name");
        for (const Line& l : it->Lines) {
            if (l.Kept) continue;
            if (!Holds(l.Name)) RefuseText("a value name");
            if (!Holds(l.Value)) RefuseText(l.Comment ? "a comment" : "the value of '" + l.Name + "'");
        }
    }
}

bool TMemIniFile::Holds(const std::string& text) const
{
    if (FFileForm == TFileForm::Windows1252)
        return IsWellFormedUTF8(text) && CodePageToUTF8(UTF8ToCodePage(text, 1252), 1252) == text;
    return HeldExactly(text, FFileForm == TFileForm::UTF16LE || FFileForm == TFileForm::UTF16BE);
}

void TMemIniFile::RefuseText(const std::string& what) const
{
    if (FFileForm == TFileForm::Windows1252)
        throw EIniFileException("Cannot write " + FFileName +
                                ": its Windows-1252 text cannot hold every character of its values");
    throw EIniFileException("Cannot write " + FFileName + ": " + what + " is not UTF-8 text");
}

std::string TMemIniFile::FileContent(TFileForm* form) const
{
    CheckTextsHeld();
    const std::string text = FileText();
    if (form) *form = FFileForm;
    switch (FFileForm) {
    case TFileForm::Windows1252: {
        std::string bytes = UTF8ToCodePage(text, 1252);
        if (CodePageToUTF8(bytes, 1252) != text)
            throw EIniFileException("Cannot write " + FFileName +
                                    ": its Windows-1252 text cannot hold every character of its values");
        if (DecodeTextFileBytes(bytes) == text) return bytes;
        if (form) *form = TFileForm::Plain;
        return text;
    }
    case TFileForm::UTF8Mark: return "\xEF\xBB\xBF" + text;
    case TFileForm::UTF16LE: return UTF16Bytes(text, false) + FOddTail;
    case TFileForm::UTF16BE: return UTF16Bytes(text, true) + FOddTail;
    case TFileForm::Plain: break;
    }
    return text;
}

std::size_t TMemIniFile::FileSize() const { return FileContent().size(); }

void TMemIniFile::UpdateFile()
{
    TFileForm form = FFileForm;
    const std::string bytes = FileContent(&form);
    if (bytes.size() > kMaxIniFileBytes) throw EOutOfMemory("Out of memory");
    // Only a regular file is read back (Load): a device or a pipe put
    // under the name is refused rather than written.
    WriteFileAtomic(FFileName, bytes, TFileKinds::RegularOnly);
    // Later saves write what this one wrote, as a fresh read would take it.
    FFileForm = form;
}

// --- TIniFile ------------------------------------------------------------------------

TIniFile::TIniFile(std::string fileName) : TMemIniFile(std::move(fileName)) { FStamp = FileStamp(); }

TIniFile::TStamp TIniFile::FileStamp() const
{
    struct stat st{};
    if (FFileName.empty() || ::stat(FFileName.c_str(), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void TIniFile::Refresh() const
{
    const TStamp now = FileStamp();
    if (now == FStamp) return;
    // Reading the file again is what this object is for; its values are
    // the file's, so a const read may take them in.
    // A file gone reads as none: a new one is written as a new file is,
    // in none of the old file's form.
    const_cast<TIniFile*>(this)->Load();
    FStamp = now;
}

// A refused or failed write leaves the file as it was; the values held
// are then taken from it again at the next call.
void TIniFile::UpdateFile()
{
    try {
        TMemIniFile::UpdateFile();
    } catch (...) {
        FStamp = TStamp{~uint64_t{0}, ~uint64_t{0}, -1, -1};
        throw;
    }
    FStamp = FileStamp();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) const
{
    Refresh();
    return TMemIniFile::ReadString(section, ident, def);
}

void TIniFile::ReadSection(const std::string& section, TStringList& names) const
{
    Refresh();
    TMemIniFile::ReadSection(section, names);
}

void TIniFile::ReadSections(TStringList& sections) const
{
    Refresh();
    TMemIniFile::ReadSections(sections);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& values) const
{
    Refresh();
    TMemIniFile::ReadSectionValues(section, values);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    Refresh();
    return TMemIniFile::ValueExists(section, ident);
}

bool TIniFile::SectionExists(const std::string& section) const
{
    Refresh();
    return TMemIniFile::SectionExists(section);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    Refresh();
    TMemIniFile::WriteString(section, ident, value);
    UpdateFile();
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values)
{
    Refresh();
    try {
        TMemIniFile::WriteStrings(section, values);
    } catch (...) {
        UpdateFile();   // the values before the invalid one are written, as one by one
        throw;
    }
    UpdateFile();
}

void TIniFile::ReplaceStrings(const std::string& section,
                              const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst)
{
    Refresh();
    TMemIniFile::ReplaceStrings(section, values, eraseFirst);
    UpdateFile();
}

void TIniFile::EraseSection(const std::string& section)
{
    Refresh();
    TMemIniFile::EraseSection(section);
    UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    Refresh();
    TMemIniFile::DeleteKey(section, ident);
    UpdateFile();
}

// --- binary values --------------------------------------------------------------

int TCustomIniFile::ReadBinaryStream(const std::string& section, const std::string& ident, TStream& value) const
{
    std::string text = ReadString(section, ident, "");
    if (text.size() % 2 != 0) return 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return 0;
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    if (!bytes.empty()) value.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return static_cast<int>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const std::string& section, const std::string& ident, TStream& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string bytes = value.ReadAll();
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    WriteString(section, ident, text);
}

} // namespace rtl
