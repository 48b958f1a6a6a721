// GridPrintSettings: the full print options and their INI file.
#include "gridio/GridPrintSettings.h"

#include <string_view>

#include "gridbase/ExUtil.h"
#include "platform/rtl/IniFiles.h"
#include "platform/gui/GraphicsTypInfo.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/rtl/TypInfo.h"

namespace gridio {

// Names are listed in ordinal order: TPrintPosition has 7 (0 to 6), TPrintBorders 9 (0 to 8) and
// TFitToPage 5 (0 to 4). The ranges that LoadPrintSettings accepts for these ordinals match these
// counts.
RTL_ENUM(TPrintPosition, "ppNone", "ppTopLeft", "ppTopRight", "ppTopCenter", "ppBottomLeft", "ppBottomRight",
         "ppBottomCenter")
RTL_ENUM(TPrintBorders, "pbNoborder", "pbSingle", "pbDouble", "pbVertical", "pbHorizontal", "pbAround",
         "pbAroundVertical", "pbAroundHorizontal", "pbCustom")
RTL_ENUM(TFitToPage, "fpNever", "fpGrow", "fpShrink", "fpAlways", "fpCustom")

namespace {

// A plain field published as a property of its own name.
template <typename T>
auto Get(T TPrintSettings::*field)
{
    // T is deduced from the member pointer, so one getter and setter pair serves int, bool, enum
    // and string fields alike. The getter returns the field by value.
    return [field](TPrintSettings& s) { return s.*field; };
}
template <typename T>
auto Set(T TPrintSettings::*field)
{
    // The setter takes its value by value and moves it into the field, so a string argument is not
    // copied a second time.
    return [field](TPrintSettings& s, T v) { s.*field = std::move(v); };
}

} // namespace

// In their streaming order; ordinals default to their first value, Borders
// to pbSingle, Centered and UseDisplayFont to True; strings and objects are
// always written.
RTL_PUBLISHED(TPrintSettings)
{
    gui::DescribeGuiClasses();  // the fonts are written by their own published properties
    using P = TPrintSettings;
    // Publishes a member under the given name through the Get and Set of that same member. It
    // returns what Property returns, so Default or Stored can be chained onto each call.
    auto field = [&c](const char* name, auto member) { return c.Property(name, Get(member), Set(member)); };
    field("FooterSize", &P::FooterSize).Default(0);
    field("HeaderSize", &P::HeaderSize).Default(0);
    field("Time", &P::Time).Default(TPrintPosition::ppNone);
    field("Date", &P::Date).Default(TPrintPosition::ppNone);
    // Texts are always written, emptied ones too (their start values are not empty).
    auto always = [](P&) { return true; };
    field("DateFormat", &P::DateFormat).Stored(always);
    field("PageNr", &P::PageNr).Default(TPrintPosition::ppNone);
    field("Title", &P::Title).Default(TPrintPosition::ppNone);
    field("TitleText", &P::TitleText);
    // TitleLines is set through SetTitleLines rather than by plain assignment, so it cannot use
    // the field helper.
    c.Property("TitleLines", &P::TitleLines, &P::SetTitleLines);
    // The fonts are published by their getter alone, with no setter.
    c.Property("Font", &P::Font);
    c.Property("FixedFont", &P::FixedFont);
    c.Property("HeaderFont", &P::HeaderFont);
    c.Property("FooterFont", &P::FooterFont);
    field("Borders", &P::Borders).Default(TPrintBorders::pbSingle);
    field("BorderStyle", &P::BorderStyle).Default(gui::TPenStyle::psSolid);
    field("BorderColor", &P::BorderColor).Default(0);
    field("Centered", &P::Centered).Default(true);
    field("RepeatFixedRows", &P::RepeatFixedRows).Default(false);
    field("RepeatFixedCols", &P::RepeatFixedCols).Default(false);
    field("LeftSize", &P::LeftSize).Default(0);
    field("RightSize", &P::RightSize).Default(0);
    field("ColumnSpacing", &P::ColumnSpacing).Default(0);
    field("RowSpacing", &P::RowSpacing).Default(0);
    field("TitleSpacing", &P::TitleSpacing).Default(0);
    field("Orientation", &P::Orientation).Default(gui::TPrinterOrientation::poPortrait);
    field("PagePrefix", &P::PagePrefix);
    field("PageSuffix", &P::PageSuffix);
    field("PageNumberOffset", &P::PageNumberOffset).Default(0);
    field("MaxPagesOffset", &P::MaxPagesOffset).Default(0);
    field("FixedWidth", &P::FixedWidth).Default(0);
    field("FixedHeight", &P::FixedHeight).Default(0);
    field("UseFixedHeight", &P::UseFixedHeight).Default(false);
    field("UseFixedWidth", &P::UseFixedWidth).Default(false);
    field("FitToPage", &P::FitToPage).Default(TFitToPage::fpNever);
    field("JobName", &P::JobName);
    field("PageNumSep", &P::PageNumSep).Stored(always);
    field("NoAutoSize", &P::NoAutoSize).Default(false);
    field("NoAutoSizeRow", &P::NoAutoSizeRow).Default(false);
    field("PrintGraphics", &P::PrintGraphics).Default(false);
    // UseDisplayFont is read and set through member functions rather than as a plain field, so it
    // is published with its own accessor pair.
    c.Property("UseDisplayFont", &P::UseDisplayFont, &P::SetUseDisplayFont).Default(true);
    field("UseDefaultOrientation", &P::UseDefaultOrientation).Default(false);
}

TPrintSettings::TPrintSettings(grid::TExStringGrid* grid) : grid::TPrintSettings(grid) {}

void TPrintSettings::Assign(const rtl::TPersistent* source)
{
    // Only a source of this settings type is accepted. Anything else, a null source included,
    // fails the cast and throws before any field changes.
    const auto* s = dynamic_cast<const TPrintSettings*>(source);
    if (!s) throw rtl::Exception("Invalid class typecast");
    grid::TPrintSettings::Assign(s);  // the four fonts and UseDisplayFont
    // FixedCellsAlways is not taken from the source. It is saved here and restored last, so Assign
    // leaves it as it was.
    const bool keep = FixedCellsAlways;
    // The owned list object is set aside and put back, so this instance keeps its own list object.
    // Only its strings are copied from the source at the end.
    auto titleLines = std::move(FTitleLines);
    // Every plain field copied at once, then the owned list given back.
    Time = s->Time;
    Date = s->Date;
    PageNr = s->PageNr;
    PageNumSep = s->PageNumSep;
    DateFormat = s->DateFormat;
    Title = s->Title;
    Borders = s->Borders;
    BorderStyle = s->BorderStyle;
    TitleText = s->TitleText;
    Centered = s->Centered;
    RepeatFixedRows = s->RepeatFixedRows;
    RepeatFixedCols = s->RepeatFixedCols;
    FooterSize = s->FooterSize;
    HeaderSize = s->HeaderSize;
    LeftSize = s->LeftSize;
    RightSize = s->RightSize;
    ColumnSpacing = s->ColumnSpacing;
    RowSpacing = s->RowSpacing;
    TitleSpacing = s->TitleSpacing;
    Orientation = s->Orientation;
    PagePrefix = s->PagePrefix;
    PageSuffix = s->PageSuffix;
    FixedHeight = s->FixedHeight;
    UseFixedHeight = s->UseFixedHeight;
    FixedWidth = s->FixedWidth;
    UseFixedWidth = s->UseFixedWidth;
    FitToPage = s->FitToPage;
    NoAutoSize = s->NoAutoSize;
    PrintGraphics = s->PrintGraphics;
    JobName = s->JobName;
    NoAutoSizeRow = s->NoAutoSizeRow;
    PageNumberOffset = s->PageNumberOffset;
    MaxPagesOffset = s->MaxPagesOffset;
    UseDefaultOrientation = s->UseDefaultOrientation;
    BorderColor = s->BorderColor;
    FTitleLines = std::move(titleLines);
    FTitleLines->Assign(s->FTitleLines.get());
    FixedCellsAlways = keep;
}

// Gives null when the grid's settings object is not of this type, so callers must check the
// result.
TPrintSettings* PrintSettingsOf(grid::TExStringGrid& grid)
{
    return dynamic_cast<TPrintSettings*>(grid.PrintSettings());
}

namespace {

// Unlike PrintSettingsOf, this throws instead of returning null, so Save and Load stop before
// touching the file or the settings.
TPrintSettings& Settings(grid::TExStringGrid& grid)
{
    TPrintSettings* ps = PrintSettingsOf(grid);
    if (!ps) throw grid::ZEziDoroZezuz("The grid has no print settings of its own");
    return *ps;
}

// Packs the four styles into bits 1, 2, 4 and 8. For example, bold with underline gives 1|4 = 5,
// which ReadFont decodes with the same masks.
int StyleBits(const gui::TFontStyles& s)
{
    return (s.Contains(gui::TFontStyle::fsBold) ? 1 : 0) | (s.Contains(gui::TFontStyle::fsItalic) ? 2 : 0) |
           (s.Contains(gui::TFontStyle::fsUnderline) ? 4 : 0) | (s.Contains(gui::TFontStyle::fsStrikeOut) ? 8 : 0);
}

// Read back by the yes lambda in LoadPrintSettings, which compares against "Y" exactly.
std::string YesNo(bool v) { return v ? "Y" : "N"; }

// Texts are written escaped, so that they read back exactly: a backslash
// as "\\", a CR LF as "\n", any other control character as "\xHH", and the
// whole in double quotes where it starts or ends with a blank or starts
// with a quote (the file's values lose their end blanks).  The section
// says so with TextEscapes=Y; a section without it was written before and
// is read as it was then (texts as they stand, "\n" in the title lines a
// line break).
const char* const kEscapesKey = "TextEscapes";

// For example, "a\r\nb" becomes a\nb, a tab becomes \x09, a lone CR becomes \x0D, and " x" becomes
// " x" in quotes. Bytes at or above 0x80 pass through unchanged. The extra 2 reserved bytes are
// for the quotes.
std::string EscapeText(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        // A literal backslash is doubled, so that UnescapeText can tell it apart from the \n and
        // \x sequences.
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only a CR LF pair becomes \n. A lone LF is written as \x0A and reads back as a lone
            // LF.
            out += "\\n";
            ++i;
        } else if (ch < 0x20 || ch == 0x7F) {
            out += "\\x";
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else {
            out += static_cast<char>(ch);
        }
    }
    // An empty text stays empty and unquoted. A text starting with a quote is wrapped as well, so
    // the reader does not strip quotes that belong to the text.
    if (!out.empty() && (out.front() == ' ' || out.back() == ' ' || out.front() == '"')) out = '"' + out + '"';
    return out;
}

// Accepts upper and lower case hex digits. It returns -1 for any other character, which
// UnescapeText uses to reject a malformed \x sequence.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// What EscapeText wrote; a backslash before anything else stays as it is.
std::string UnescapeText(std::string_view value)
{
    // Strips exactly one pair of surrounding quotes, and only when both ends are quotes. A value
    // of just two quotes gives an empty text.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string_view rest = value.substr(i);
        // \n gives back CR LF and a doubled backslash gives one backslash. The ++i together with
        // the loop's own step skips both characters.
        if (rest.size() >= 2 && rest[0] == '\\' && (rest[1] == '\\' || rest[1] == 'n')) {
            out += rest[1] == 'n' ? "\r\n" : "\\";
            ++i;
        } else if (rest.size() >= 4 && rest[0] == '\\' && rest[1] == 'x' && HexDigit(rest[2]) >= 0 && HexDigit(rest[3]) >= 0) {
            out += static_cast<char>(HexDigit(rest[2]) * 16 + HexDigit(rest[3]));
            i += 3;
        } else {
            // Any other character is kept as it is, including a backslash that starts no known
            // sequence.
            out += rest[0];
        }
    }
    return out;
}

// The font's name is a text as the others are: written escaped.
void WriteFont(rtl::TCustomIniFile& ini, const std::string& sec, const std::string& p, const gui::TFont* f)
{
    ini.WriteString(sec, p + "Name", EscapeText(f->Name()));
    ini.WriteInteger(sec, p + "Size", f->Size());
    ini.WriteInteger(sec, p + "Style", StyleBits(f->Style()));
    ini.WriteInteger(sec, p + "Color", static_cast<int32_t>(f->Color()));
}

// escaped: the section was written with its texts escaped.
void ReadFont(const rtl::TCustomIniFile& ini, const std::string& sec, const std::string& p, bool escaped, gui::TFont* f)
{
    // Missing keys fall back to Arial, size 10, no added style and colour 0. The name is unescaped
    // only when the section carries the escapes marker.
    const std::string name = ini.ReadString(sec, p + "Name", "Arial");
    f->SetName(escaped ? UnescapeText(name) : name);
    f->SetSize(ini.ReadInteger(sec, p + "Size", 10));
    // Styles are added: a style the font has stays set.
    const int bits = ini.ReadInteger(sec, p + "Style", 0);
    gui::TFontStyles s = f->Style();
    if (bits & 1) s.Include(gui::TFontStyle::fsBold);
    if (bits & 2) s.Include(gui::TFontStyle::fsItalic);
    if (bits & 4) s.Include(gui::TFontStyle::fsUnderline);
    if (bits & 8) s.Include(gui::TFontStyle::fsStrikeOut);
    f->SetStyle(s);
    f->SetColor(static_cast<gui::TColor>(ini.ReadInteger(sec, p + "Color", 0)));
}

} // namespace

// Writes every setting into the named section of the INI file named by key. The file is written
// only by the UpdateFile call at the end.
void SavePrintSettings(grid::TExStringGrid& grid, const std::string& key, const std::string& section)
{
    TPrintSettings& ps = Settings(grid);
    rtl::TMemIniFile ini(key);
    const std::string& s = section;
    ini.WriteInteger(s, "ColumnSpacing", ps.ColumnSpacing);
    ini.WriteInteger(s, "RowSpacing", ps.RowSpacing);
    ini.WriteInteger(s, "TitleSpacing", ps.TitleSpacing);
    ini.WriteInteger(s, "FixedHeight", ps.FixedHeight);
    ini.WriteInteger(s, "FixedWidth", ps.FixedWidth);
    ini.WriteString(s, "Centered", YesNo(ps.Centered));
    ini.WriteString(s, "NoAutoSize", YesNo(ps.NoAutoSize));
    ini.WriteString(s, "UseFixedHeight", YesNo(ps.UseFixedHeight));
    ini.WriteString(s, "UseFixedWidth", YesNo(ps.UseFixedWidth));
    ini.WriteString(s, "RepeatFixedRows", YesNo(ps.RepeatFixedRows));
    ini.WriteString(s, "RepeatFixedCols", YesNo(ps.RepeatFixedCols));
    // The key names here are spelled as LoadPrintSettings reads them (UseDisplFont,
    // UseDefOrientation). Renaming one on either side would stop existing files from reading back.
    ini.WriteString(s, "UseDisplFont", YesNo(ps.UseDisplayFont()));
    ini.WriteString(s, "UseDefOrientation", YesNo(ps.UseDefaultOrientation));
    ini.WriteInteger(s, "Borders", static_cast<int>(ps.Borders));
    ini.WriteInteger(s, "BorderColor", static_cast<int32_t>(ps.BorderColor));
    ini.WriteInteger(s, "BorderStyle", static_cast<int>(ps.BorderStyle));
    ini.WriteInteger(s, "Date", static_cast<int>(ps.Date));
    ini.WriteInteger(s, "PageNr", static_cast<int>(ps.PageNr));
    ini.WriteInteger(s, "Title", static_cast<int>(ps.Title));
    ini.WriteInteger(s, "Time", static_cast<int>(ps.Time));
    ini.WriteString(s, "DateFormat", EscapeText(ps.DateFormat));
    ini.WriteString(s, "TitleText", EscapeText(ps.TitleText));
    ini.WriteInteger(s, "FooterSize", ps.FooterSize);
    ini.WriteInteger(s, "HeaderSize", ps.HeaderSize);
    ini.WriteInteger(s, "LeftSize", ps.LeftSize);
    ini.WriteInteger(s, "RightSize", ps.RightSize);
    ini.WriteInteger(s, "FitToPage", static_cast<int>(ps.FitToPage));
    WriteFont(ini, s, "Font", ps.Font());
    WriteFont(ini, s, "HeaderFont", ps.HeaderFont());
    WriteFont(ini, s, "FooterFont", ps.FooterFont());
    ini.WriteString(s, "PageNumSep", EscapeText(ps.PageNumSep));
    ini.WriteString(s, "PageSuffix", EscapeText(ps.PageSuffix));
    ini.WriteString(s, "PagePrefix", EscapeText(ps.PagePrefix));
    ini.WriteInteger(s, "Orientation", static_cast<int>(ps.Orientation));
    std::string lines;
    // Each title line is followed by CR LF, so the lines "A" and "B" become A\r\nB\r\n, which
    // EscapeText writes as A\nB\n.
    for (int i = 0; i < ps.TitleLines()->Count(); ++i) lines += ps.TitleLines()->Strings(i) + "\r\n";
    ini.WriteString(s, "TitleLines", EscapeText(lines));
    // Marks the section as escaped, so that LoadPrintSettings unescapes its texts and title lines.
    ini.WriteString(s, kEscapesKey, "Y");
    ini.UpdateFile();
}

void LoadPrintSettings(grid::TExStringGrid& grid, const std::string& key, const std::string& section)
{
    TPrintSettings& ps = Settings(grid);
    // Missing keys take each read's default. Sizes are stored as read, unbounded, and a layout run
    // bounds them when it takes them in TakeSizes.
    const rtl::TMemIniFile ini(key);
    const std::string& s = section;
    // A missing key takes def. Any value other than exactly "Y", lower case "y" included, reads as
    // false.
    auto yes = [&](const char* k, const char* def) { return ini.ReadString(s, k, def) == "Y"; };
    // A section without the marker defaults to "N", so its texts are taken as they stand.
    const bool escaped = yes(kEscapesKey, "N");
    auto text = [&](const char* k) {
        const std::string v = ini.ReadString(s, k, "");
        return escaped ? UnescapeText(v) : v;
    };
    // A value outside lo..hi leaves the field unchanged. For example, Borders=9 keeps the current
    // borders. A missing key reads 0, which is in range for each ordinal here, so the field
    // becomes its first value.
    auto ordinal = [&](const char* k, int lo, int hi, auto& field) {
        const int v = ini.ReadInteger(s, k, 0);
        if (v >= lo && v <= hi) field = static_cast<std::decay_t<decltype(field)>>(v);
    };
    // Only 1 to 6 name a position. A missing key, 0, or any out of range value gives ppNone.
    auto position = [&](const char* k) {
        const int v = ini.ReadInteger(s, k, 0);
        return v >= 1 && v <= 6 ? static_cast<TPrintPosition>(v) : TPrintPosition::ppNone;
    };
    // These spacings default to 20 when their key is missing, unlike the 0 defaults of the
    // published properties.
    ps.ColumnSpacing = ini.ReadInteger(s, "ColumnSpacing", 20);
    ps.RowSpacing = ini.ReadInteger(s, "RowSpacing", 20);
    ps.TitleSpacing = ini.ReadInteger(s, "TitleSpacing", 20);
    ps.FixedHeight = ini.ReadInteger(s, "FixedHeight", 0);
    ps.FixedWidth = ini.ReadInteger(s, "FixedWidth", 0);
    ps.Centered = yes("Centered", "Y");
    ps.NoAutoSize = yes("NoAutoSize", "N");
    ps.UseFixedHeight = yes("UseFixedHeight", "N");
    ps.UseFixedWidth = yes("UseFixedWidth", "N");
    ps.RepeatFixedRows = yes("RepeatFixedRows", "N");
    ps.RepeatFixedCols = yes("RepeatFixedCols", "N");
    ps.SetUseDisplayFont(yes("UseDisplFont", "N"));
    ps.UseDefaultOrientation = yes("UseDefOrientation", "N");
    ordinal("Borders", 0, 8, ps.Borders);
    ps.BorderColor = static_cast<gui::TColor>(ini.ReadInteger(s, "BorderColor", 0));
    ordinal("BorderStyle", 0, 6, ps.BorderStyle);
    ps.Date = position("Date");
    ps.PageNr = position("PageNr");
    ps.Title = position("Title");
    ps.Time = position("Time");
    ps.DateFormat = text("DateFormat");
    ps.TitleText = text("TitleText");
    // The four margins default to 100 when their key is missing.
    ps.FooterSize = ini.ReadInteger(s, "FooterSize", 100);
    ps.HeaderSize = ini.ReadInteger(s, "HeaderSize", 100);
    ps.LeftSize = ini.ReadInteger(s, "LeftSize", 100);
    ps.RightSize = ini.ReadInteger(s, "RightSize", 100);
    ordinal("FitToPage", 0, 4, ps.FitToPage);
    ReadFont(ini, s, "Font", escaped, ps.Font());
    ReadFont(ini, s, "HeaderFont", escaped, ps.HeaderFont());
    ReadFont(ini, s, "FooterFont", escaped, ps.FooterFont());
    ps.PageNumSep = text("PageNumSep");
    ps.PageSuffix = text("PageSuffix");
    ps.PagePrefix = text("PagePrefix");
    ordinal("Orientation", 0, 1, ps.Orientation);
    const std::string lines = ini.ReadString(s, "TitleLines", "");
    // An escaped section unescapes to CR LF separated text, which SetText splits into lines. A
    // section without the marker goes through EscapedNewlinesToCR instead, so its \n marks a line
    // break as it did when that section was written.
    ps.TitleLines()->SetText(escaped ? UnescapeText(lines) : gridbase::EscapedNewlinesToCR(lines));
}

} // namespace gridio
