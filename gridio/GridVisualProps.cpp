// GridVisualProps: the grid's look as a name=value text file.
#include "gridio/GridVisualProps.h"

#include <algorithm>
#include <functional>
#include <map>

#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

namespace {

using grid::TExStringGrid;
using TGet = std::function<std::string(TExStringGrid&)>;
using TSet = std::function<void(TExStringGrid&, const std::string&)>;

// Check raises the conversion error a value would raise when set, so that a
// damaged file is refused before anything changes.
using TCheck = void (*)(const std::string&);

struct TEntry {
    std::string Name;
    TGet Get;
    TSet Set;
    TCheck Check = nullptr;
};

std::string ColorText(gui::TColor c) { return gui::ColorToIdent(c); }
// An empty value gives clNone instead of raising, and an empty value is also what a load reads for
// a name the file lacks. Any other text that IdentToColor cannot parse raises EConvertError, the
// raise that CheckColor relies on.
gui::TColor ReadColor(const std::string& v)
{
    if (v.empty()) return gui::clNone;
    gui::TColor c = 0;
    if (!gui::IdentToColor(v, c)) throw rtl::EConvertError("'" + v + "' is not a valid integer value");
    return c;
}
// The colour is parsed and thrown away, so only the raise counts; both saving and loading run this
// before any setter is called.
void CheckColor(const std::string& v) { (void)ReadColor(v); }
// StrToInt's own error is the check; INT entries parse the same text again in Set.
void CheckInt(const std::string& v) { (void)rtl::StrToInt(v); }
// A font size in points, either sign; one beyond kMaxFontPoints (far beyond
// any font a grid paints) would not fit the font's height in pixels and
// would be written back as another number, so the file is refused.
constexpr int kMaxFontPoints = 32767;
// Example: "12" and "-12" pass unchanged, while "40000" lies past 32767 and raises EConvertError.
int ReadFontSize(const std::string& v)
{
    const int points = rtl::StrToInt(v);
    if (points < -kMaxFontPoints || points > kMaxFontPoints)
        throw rtl::EConvertError("'" + v + "' is not a valid font size");
    return points;
}
void CheckFontSize(const std::string& v) { (void)ReadFontSize(v); }
// A value is one line of the file: a font name holding a line break would
// be read back cut at it, and one that is not UTF-8 text would turn the
// whole file into one read as Windows-1252, so the writer refuses both.
void CheckOneLine(const std::string& v)
{
    // Both carriage return and line feed are refused, since the writer ends each line with "\r\n"
    // and either one alone would split the value.
    if (v.find_first_of("\r\n") != std::string::npos)
        throw rtl::EConvertError("'" + v + "' is not a valid font name: it holds a line break");
    if (!rtl::IsWellFormedUTF8(v)) throw rtl::EConvertError("'" + v + "' is not a valid font name: it is not UTF-8 text");
}
std::string BoolText(bool b) { return b ? "true" : "false"; }
// Any text other than "true" in some letter case, including the empty value of a missing name,
// reads as false, so bool entries need no check.
bool ReadBool(const std::string& v) { return rtl::UpperCase(v) == "TRUE"; }

// Names are joined with commas in the fixed order bold, italic, underline, strikeout; e.g. a bold
// italic font gives "fsBold,fsItalic" and a plain one gives an empty string.
std::string StyleText(const gui::TFontStyles& s)
{
    std::string t;
    const std::pair<gui::TFontStyle, const char*> names[] = {{gui::TFontStyle::fsBold, "fsBold"},
                                                              {gui::TFontStyle::fsItalic, "fsItalic"},
                                                              {gui::TFontStyle::fsUnderline, "fsUnderline"},
                                                              {gui::TFontStyle::fsStrikeOut, "fsStrikeOut"}};
    for (const auto& [st, n] : names)
        if (s.Contains(st)) t += (t.empty() ? "" : ",") + std::string(n);
    return t;
}
// Each style is found by substring search, so separators, order and unknown words are ignored;
// "fsItalic fsBold" gives bold and italic, and an empty value gives no styles.
gui::TFontStyles ReadStyle(const std::string& v)
{
    gui::TFontStyles s;
    if (v.find("fsBold") != std::string::npos) s.Include(gui::TFontStyle::fsBold);
    if (v.find("fsItalic") != std::string::npos) s.Include(gui::TFontStyle::fsItalic);
    if (v.find("fsUnderline") != std::string::npos) s.Include(gui::TFontStyle::fsUnderline);
    if (v.find("fsStrikeOut") != std::string::npos) s.Include(gui::TFontStyle::fsStrikeOut);
    return s;
}

// An enumeration read by its upper-cased name; no match keeps the value.
// alias is a second name of one value that files may hold.
int ReadEnum(const std::string& v, const std::vector<std::string>& names, int current,
             std::pair<const char*, int> alias = {nullptr, 0})
{
    // Both sides are upper-cased, so matching ignores letter case; the index of the matching name
    // is the enumeration value, so each names vector must list its values in that order.
    const std::string u = rtl::UpperCase(v);
    for (size_t i = 0; i < names.size(); ++i)
        if (rtl::UpperCase(names[i]) == u) return static_cast<int>(i);
    // This is tried only after no listed name matched; e.g. "csroz" upper-cases to "CSROZ" and
    // gives 4, the index of "csKVR".
    if (alias.first && rtl::UpperCase(alias.first) == u) return alias.second;
    // Unknown text and the empty value of a missing name both end here, so enumeration entries
    // never raise on load.
    return current;
}

// The getters index these vectors by the enumeration value, so their order and length are tied to
// the grid's enumerations.
const std::vector<std::string> kControlStyles = {"csClassic", "csFlat",  "csWinXP", "csBevelled",
                                                 "csKVR",     "csGlyph", "csTheme"};
const std::vector<std::string> kLooks = {"glStandard", "glSoft",  "glClassic", "glKVR",       "glXP",
                                         "glListView", "glVista", "glWin7",    "glOffice2007"};
const std::vector<std::string> kDisplays = {"bdTile", "bdFixed", "bdGradientHorz", "bdGradientVert"};
const std::vector<std::string> kCells = {"bcNormal", "bcFixed", "bcAll"};
// The gradient look and control style (csKVR, glKVR) are also known under
// the names "csROZ" and "glROZ"; reading takes both.
constexpr std::pair<const char*, int> kControlStyleAlias{"csROZ", 4};
// 3 is the index of "glKVR" in kLooks, as 4 is that of "csKVR" in kControlStyles.
constexpr std::pair<const char*, int> kLookAlias{"glROZ", 3};

// The get and set arguments are written in terms of the lambda parameter g; set is called with the
// parsed value. COLOR and INT attach a check, BOOL does not.
#define COLOR(name, get, set)                                                                   \
    TEntry{name, [](TExStringGrid& g) { return ColorText(get); },                                \
           [](TExStringGrid& g, const std::string& v) { set(ReadColor(v)); }, CheckColor}
#define BOOL(name, get, set)                                                                    \
    TEntry{name, [](TExStringGrid& g) { return BoolText(get); },                                 \
           [](TExStringGrid& g, const std::string& v) { set(ReadBool(v)); }}
#define INT(name, get, set)                                                                     \
    TEntry{name, [](TExStringGrid& g) { return std::to_string(get); },                           \
           [](TExStringGrid& g, const std::string& v) { set(rtl::StrToInt(v)); }, CheckInt}

// Adds four entries (Color, Style, Size and Name), each named with p and a dot, e.g.
// "FixedFont.Size". The font accessor is copied into each lambda and called on every get and set,
// so the font is looked up each time.
void FontGroup(std::vector<TEntry>& t, const std::string& p, gui::TFont* (*font)(TExStringGrid&))
{
    t.push_back({p + ".Color", [font](TExStringGrid& g) { return ColorText(font(g)->Color()); },
                 [font](TExStringGrid& g, const std::string& v) { font(g)->SetColor(ReadColor(v)); }, CheckColor});
    t.push_back({p + ".Style", [font](TExStringGrid& g) { return StyleText(font(g)->Style()); },
                 [font](TExStringGrid& g, const std::string& v) { font(g)->SetStyle(ReadStyle(v)); }});
    t.push_back({p + ".Size", [font](TExStringGrid& g) { return std::to_string(font(g)->Size()); },
                 [font](TExStringGrid& g, const std::string& v) { font(g)->SetSize(ReadFontSize(v)); }, CheckFontSize});
    // The font name is written and read as raw text; CheckOneLine is what keeps it to one UTF-8
    // line.
    t.push_back({p + ".Name", [font](TExStringGrid& g) { return font(g)->Name(); },
                 [font](TExStringGrid& g, const std::string& v) { font(g)->SetName(v); }, CheckOneLine});
}

// The entry order here is the line order of a saved file. It is also the order in which a load
// sets values, except for the two grid line colours, which LoadVisualProps moves.
const std::vector<TEntry>& Table()
{
    // Built once, on the first call, by the static initializer. Saving, loading and TLookTakeBack
    // all share it and index it by position.
    static const std::vector<TEntry> table = [] {
        std::vector<TEntry> t = {
            COLOR("Color", g.Color(), g.SetColor),
            COLOR("HintColor", g.HintColor(), g.SetHintColor),
            COLOR("SelectionColor", g.SelectionColor(), g.SetSelectionColor),
            COLOR("SelectionColorTo", g.SelectionColorTo(), g.SetSelectionColorTo),
            COLOR("SelectionMirrorColor", g.SelectionMirrorColor(), g.SetSelectionMirrorColor),
            COLOR("SelectionMirrorColorTo", g.SelectionMirrorColorTo(), g.SetSelectionMirrorColorTo),
            COLOR("SelectionTextColor", g.SelectionTextColor(), g.SetSelectionTextColor),
            COLOR("URLColor", g.URLColor(), g.SetURLColor),
            BOOL("URLShow", g.URLShow(), g.SetURLShow),
            COLOR("ScrollColor", g.ScrollColor(), g.SetScrollColor),
            COLOR("ActiveRowColor", g.ActiveRowColor(), g.SetActiveRowColor),
            BOOL("ActiveRowShow", g.ActiveRowShow(), g.SetActiveRowShow),
            BOOL("ActiveCellShow", g.ActiveCellShow(), g.SetActiveCellShow),
        };
        // The table is built in pieces because FontGroup appends to the vector, which puts the
        // three font groups around ActiveCellColor and ActiveCellColorTo in the file.
        FontGroup(t, "Font", [](TExStringGrid& g) { return g.Font(); });
        t.push_back(COLOR("ActiveCellColor", g.ActiveCellColor(), g.SetActiveCellColor));
        t.push_back(COLOR("ActiveCellColorTo", g.ActiveCellColorTo(), g.SetActiveCellColorTo));
        FontGroup(t, "ActiveCellFont", [](TExStringGrid& g) { return g.ActiveCellFont(); });
        FontGroup(t, "FixedFont", [](TExStringGrid& g) { return g.FixedFont(); });
        // These entries are appended after the font groups. The Balloon.Transparency setter clamps
        // the parsed integer to 0..255 before narrowing, so 300 becomes 255 and -5 becomes 0.
        const std::vector<TEntry> rest = {
            COLOR("Balloon.BackgroundColor", g.Balloon()->BackgroundColor(), g.Balloon()->SetBackgroundColor),
            COLOR("Balloon.TextColor", g.Balloon()->TextColor(), g.Balloon()->SetTextColor),
            INT("Balloon.Transparency", static_cast<int>(g.Balloon()->Transparency()),
                [&g](int v) { g.Balloon()->SetTransparency(static_cast<uint8_t>(std::clamp(v, 0, 255))); }),
            COLOR("Bands.PrimaryColor", g.Bands()->PrimaryColor(), g.Bands()->SetPrimaryColor),
            COLOR("Bands.SecondaryColor", g.Bands()->SecondaryColor(), g.Bands()->SetSecondaryColor),
            BOOL("Bands.Active", g.Bands()->Active(), g.Bands()->SetActive),
            COLOR("SortSettings.IndexColor", g.SortSettings()->IndexColor(), g.SortSettings()->SetIndexColor),
            COLOR("FloatingFooter.Color", g.FloatingFooter()->Color(), g.FloatingFooter()->SetColor),
            INT("ControlLook.CheckSize", g.ControlLook()->CheckSize(), g.ControlLook()->SetCheckSize),
            COLOR("ControlLook.Color", g.ControlLook()->Color(), g.ControlLook()->SetColor),
            COLOR("ControlLook.CommentColor", g.ControlLook()->CommentColor(), g.ControlLook()->SetCommentColor),
            TEntry{"ControlLook.ControlStyle",
                   [](TExStringGrid& g) { return kControlStyles[static_cast<size_t>(g.ControlLook()->ControlStyle())]; },
                   [](TExStringGrid& g, const std::string& v) {
                       // ReadEnum falls back on the current value, so unknown text sets the
                       // control style it already has.
                       g.ControlLook()->SetControlStyle(static_cast<grid::TControlStyle>(
                           ReadEnum(v, kControlStyles, static_cast<int>(g.ControlLook()->ControlStyle()), kControlStyleAlias)));
                   }},
            COLOR("ControlLook.FixedGradientFrom", g.ControlLook()->FixedGradientFrom(),
                  g.ControlLook()->SetFixedGradientFrom),
            COLOR("ControlLook.FixedGradientTo", g.ControlLook()->FixedGradientTo(), g.ControlLook()->SetFixedGradientTo),
            INT("ControlLook.RadioSize", g.ControlLook()->RadioSize(), g.ControlLook()->SetRadioSize),
            BOOL("ControlLook.FlatButton", g.ControlLook()->FlatButton(), g.ControlLook()->SetFlatButton),
            COLOR("ControlLook.ProgressBorderColor", g.ControlLook()->ProgressBorderColor(),
                  g.ControlLook()->SetProgressBorderColor),
            BOOL("ControlLook.ProgressXP", g.ControlLook()->ProgressXP(), g.ControlLook()->SetProgressXP),
            TEntry{"Look",
                   [](TExStringGrid& g) {
                       // glCustom has no name in the file.
                       const auto l = static_cast<size_t>(g.Look());
                       // A Look past the end of kLooks saves as an empty value; on load that
                       // matches no name, so the grid's look is kept.
                       return l < kLooks.size() ? kLooks[l] : std::string();
                   },
                   [](TExStringGrid& g, const std::string& v) {
                       // kLookAlias lets "glROZ" set the same look as "glKVR"; unknown text keeps
                       // the current look.
                       g.SetLook(static_cast<grid::TGridLook>(ReadEnum(v, kLooks, static_cast<int>(g.Look()), kLookAlias)));
                   }},
            COLOR("SearchFooter.Color", g.SearchFooterColor(), g.SetSearchFooterColor),
            COLOR("SearchFooter.ColorTo", g.SearchFooterColorTo(), g.SetSearchFooterColorTo),
            COLOR("Grouping.HeaderColor", g.Grouping()->HeaderColor(), g.Grouping()->SetHeaderColor),
            COLOR("Grouping.HeaderColorTo", g.Grouping()->HeaderColorTo(), g.Grouping()->SetHeaderColorTo),
            COLOR("Grouping.HeaderTextColor", g.Grouping()->HeaderTextColor(), g.Grouping()->SetHeaderTextColor),
            BOOL("Grouping.HeaderUnderline", g.Grouping()->HeaderUnderline(), g.Grouping()->SetHeaderUnderline),
            COLOR("Grouping.HeaderLineColor", g.Grouping()->HeaderLineColor(), g.Grouping()->SetHeaderLineColor),
            INT("Grouping.HeaderLineWidth", g.Grouping()->HeaderLineWidth(), g.Grouping()->SetHeaderLineWidth),
            COLOR("Grouping.SummaryColor", g.Grouping()->SummaryColor(), g.Grouping()->SetSummaryColor),
            COLOR("Grouping.SummaryColorTo", g.Grouping()->SummaryColorTo(), g.Grouping()->SetSummaryColorTo),
            COLOR("Grouping.SummaryTextColor", g.Grouping()->SummaryTextColor(), g.Grouping()->SetSummaryTextColor),
            BOOL("Grouping.SummaryLine", g.Grouping()->SummaryLine(), g.Grouping()->SetSummaryLine),
            COLOR("Grouping.SummaryLineColor", g.Grouping()->SummaryLineColor(), g.Grouping()->SetSummaryLineColor),
            INT("Grouping.SummaryLineWidth", g.Grouping()->SummaryLineWidth(), g.Grouping()->SetSummaryLineWidth),
            COLOR("GridLineColor", g.GridLineColor(), g.SetGridLineColor),
            COLOR("GridFixedLineColor", g.GridFixedLineColor(), g.SetGridFixedLineColor),
            INT("BackGround.Top", g.BackGround()->Top(), g.BackGround()->SetTop),
            INT("BackGround.Left", g.BackGround()->Left(), g.BackGround()->SetLeft),
            TEntry{"BackGround.Display",
                   [](TExStringGrid& g) { return kDisplays[static_cast<size_t>(g.BackGround()->Display())]; },
                   [](TExStringGrid& g, const std::string& v) {
                       // Display and Cells have no alias; unknown text keeps the current value.
                       g.BackGround()->SetDisplay(static_cast<grid::TBackGroundDisplay>(
                           ReadEnum(v, kDisplays, static_cast<int>(g.BackGround()->Display()))));
                   }},
            TEntry{"BackGround.Cells",
                   [](TExStringGrid& g) { return kCells[static_cast<size_t>(g.BackGround()->Cells())]; },
                   [](TExStringGrid& g, const std::string& v) {
                       g.BackGround()->SetCells(static_cast<grid::TBackGroundCells>(
                           ReadEnum(v, kCells, static_cast<int>(g.BackGround()->Cells()))));
                   }},
            COLOR("BackGround.Color", g.BackGround()->Color(), g.BackGround()->SetColor),
            COLOR("BackGround.ColorTo", g.BackGround()->ColorTo(), g.BackGround()->SetColorTo),
        };
        t.insert(t.end(), rest.begin(), rest.end());
        return t;
    }();
    return table;
}

// The look a load found, taken back when a setter's handler raises: the
// table's values, and what setting Look changes beside them (the fixed
// colour, the selection style, the look's gradient colours and the control
// look).  The give-back goes on past a handler raising again: the first
// raise is on its way to the caller.
class TLookTakeBack {
public:
    // Takes a snapshot of all that the give-back restores: the look, fixed colour and selection
    // style, the control look, the fourteen look colours, and the text of every table entry, read
    // through the same getters a save uses.
    explicit TLookTakeBack(TExStringGrid& grid)
        : FGrid(grid), FLook(grid.Look()), FFixedColor(grid.FixedColor()), FSelectionStyle(grid.SelectionStyle())
    {
        FControlLook.Assign(grid.ControlLook());
        for (const TLookColor& c : LookColors()) FLookColors.push_back(c.Get(grid));
        // FValues[i] belongs to Table()[i], which GiveBack relies on when it restores by index.
        for (const TEntry& e : Table()) FValues.push_back(e.Get(grid));
    }
    // Copying is refused because a copy would hold the same grid and give the look back a second
    // time when destroyed.
    TLookTakeBack(const TLookTakeBack&) = delete;
    TLookTakeBack& operator=(const TLookTakeBack&) = delete;
    // Runs on normal exit and also while a setter's exception unwinds out of LoadVisualProps. Only
    // a full load calls Keep, so every other exit restores the snapshot, unless the grid was
    // freed.
    ~TLookTakeBack()
    {
        if (!FKept && !FAlive.Gone()) GiveBack();
    }
    void Keep() { FKept = true; }
    // The load polls this after each setter, so it can return at once when a handler has freed the
    // grid.
    bool GridGone() const { return FAlive.Gone(); }

private:
    struct TLookColor {
        gui::TColor (*Get)(TExStringGrid&);
        void (*Set)(TExStringGrid&, gui::TColor);
    };
    static const std::vector<TLookColor>& LookColors();
    // Look first: setting it sets many of the values after it.  A table
    // value is set only where it differs, so that setting one gives no
    // other back twice.
    void GiveBack() noexcept
    {
        // A restore step that raises is swallowed by Step and the next step still runs, so one
        // failing setter does not stop the rest from coming back.
        Step([this] { FGrid.SetLook(FLook); });
        Step([this] { FGrid.SetFixedColor(FFixedColor); });
        Step([this] { FGrid.SetSelectionStyle(FSelectionStyle); });
        Step([this] { FGrid.ControlLook()->Assign(&FControlLook); });
        for (size_t i = 0; i < LookColors().size(); ++i)
            Step([this, i] { LookColors()[i].Set(FGrid, FLookColors[i]); });
        for (size_t i = 0; i < Table().size(); ++i)
            Step([this, i] {
                const TEntry& e = Table()[i];
                // Comparing the saved text with the current text skips entries that earlier steps,
                // such as setting Look, already put back.
                if (e.Get(FGrid) != FValues[i]) e.Set(FGrid, FValues[i]);
            });
    }
    // One value given back; a handler freeing the grid ends the give-back.
    template <class F>
    void Step(F set) noexcept
    {
        // Checked before each step, since a previous step's handler may have freed the grid,
        // leaving FGrid referring to freed memory.
        if (FAlive.Gone()) return;
        // Exceptions are dropped because this runs in a noexcept path, often while the first
        // exception is still propagating to the caller.
        try {
            set();
        } catch (...) {
        }
    }

    TExStringGrid& FGrid;
    // Declared after FGrid so that it is initialized from a reference already bound; Gone()
    // reports whether that grid has been freed.
    const rtl::TFreeWatch FAlive{&FGrid};
    grid::TGridLook FLook;
    gui::TColor FFixedColor;
    gridbase::TGridSelectionStyle FSelectionStyle;
    grid::TControlLook FControlLook;
    std::vector<gui::TColor> FLookColors;
    std::vector<std::string> FValues;
    // Set only by Keep, once every entry was set without a raise.
    bool FKept = false;
};

// Builds the getter and setter pair from one name, e.g. KVRGradientFrom yields g.KVRGradientFrom()
// and g.SetKVRGradientFrom(c).
#define LOOK_COLOR(name) \
    TLookColor{[](TExStringGrid& g) { return g.name(); }, [](TExStringGrid& g, gui::TColor c) { g.Set##name(c); }}

const std::vector<TLookTakeBack::TLookColor>& TLookTakeBack::LookColors()
{
    // These gradient colours have no table entry, so only this list lets the give-back restore
    // them.
    static const std::vector<TLookColor> colors = {
        LOOK_COLOR(KVRGradientFrom),           LOOK_COLOR(KVRGradientTo),
        LOOK_COLOR(KVRGradientMirrorFrom),     LOOK_COLOR(KVRGradientMirrorTo),
        LOOK_COLOR(KVRGradientHoverFrom),      LOOK_COLOR(KVRGradientHoverTo),
        LOOK_COLOR(KVRGradientHoverMirrorFrom), LOOK_COLOR(KVRGradientHoverMirrorTo),
        LOOK_COLOR(KVRGradientHoverBorder),    LOOK_COLOR(KVRGradientDownFrom),
        LOOK_COLOR(KVRGradientDownTo),         LOOK_COLOR(KVRGradientDownMirrorFrom),
        LOOK_COLOR(KVRGradientDownMirrorTo),   LOOK_COLOR(KVRGradientDownBorder),
    };
    return colors;
}

#undef LOOK_COLOR

} // namespace

// Builds the whole file in memory and checks every value before writing. A value the loader would
// refuse, or a file over kMaxVisualPropsBytes, raises before the write, so an existing file is
// left as it was.
void SaveVisualProps(TExStringGrid& grid, const std::string& fileName)
{
    std::vector<std::string> lines;
    for (const TEntry& e : Table()) {
        // The value is taken back out of the line by skipping the name and the '=', so the check
        // sees exactly the written text.
        lines.push_back(e.Name + "=" + e.Get(grid));
        // What the reader would refuse is refused here first, the file untouched.
        if (e.Check) e.Check(lines.back().substr(e.Name.size() + 1));
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // The text is encoded as ANSI, and the size limit applies to these encoded bytes, the same
    // measure the loader takes of the file.
    const std::string bytes = rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeAnsi);
    // A file larger than the reader takes is refused with its message.
    if (static_cast<int64_t>(bytes.size()) > kMaxVisualPropsBytes)
        throw rtl::EConvertError("Invalid visual properties file: " + fileName);
    try {
        // Any rtl failure while writing becomes one "Cannot Create" error naming the file; the
        // size refusal raised above never reaches this handler.
        rtl::WriteFileAtomic(fileName, bytes);
    } catch (const rtl::Exception&) {
        throw rtl::Exception("Cannot Create " + fileName);
    }
}

// Reads and parses every line and checks every value, and only then calls the setters in table
// order. A TLookTakeBack restores the snapshot if a setter raises.
void LoadVisualProps(TExStringGrid& grid, const std::string& fileName)
{
    std::vector<std::string> lines;
    try {
        // The stream is opened only to measure the file and to refuse kinds of file other than
        // regular ones before the lines are read.
        rtl::TFileStream file(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
        if (file.Size() > kMaxVisualPropsBytes) throw rtl::EConvertError("Invalid visual properties file: " + fileName);
        lines = rtl::ReadTextFileLines(fileName);
    } catch (const rtl::EConvertError&) {
        // Rethrown as it is, so the size refusal keeps its own message instead of becoming an open
        // error; this handler must come before the rtl::Exception one.
        throw;
    } catch (const rtl::Exception&) {
        throw rtl::Exception("Cannot open file " + fileName);
    }
    std::map<std::string, std::string> values;  // upper-cased names, the first line of a name counting
    for (const std::string& l : lines) {
        // Only the first '=' splits the line, so a value may itself hold '='; lines without one,
        // blank ones included, are skipped.
        const size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        // emplace does nothing for a name already present, so the first line wins; e.g.
        // "color=clRed" followed by "Color=clBlue" keeps clRed.
        values.emplace(rtl::UpperCase(l.substr(0, eq)), l.substr(eq + 1));
    }
    auto value = [&](const std::string& name) {
        auto it = values.find(rtl::UpperCase(name));
        // A missing name reads as an empty value: colours then set clNone, bools set false and
        // enumerations keep their value, while the integer checks get empty text.
        return it == values.end() ? std::string() : it->second;
    };
    // Every value is checked first: a damaged file raises and leaves the grid's look as it was.
    for (const TEntry& e : Table())
        if (e.Check) e.Check(value(e.Name));
    // The grid line colours are read after the search footer's and before the grouping's.
    std::vector<const TEntry*> order;
    // Both pointers are filled during the scan, since the table holds both names; the null slot in
    // order marks where they are set.
    const TEntry* gridLines[2] = {nullptr, nullptr};
    for (const TEntry& e : Table()) {
        if (e.Name == "GridLineColor") gridLines[0] = &e;
        else if (e.Name == "GridFixedLineColor") gridLines[1] = &e;
        else order.push_back(&e);
        // The null is pushed after SearchFooter.ColorTo itself, so the two grid line colours are
        // set right after it, GridLineColor first.
        if (e.Name == "SearchFooter.ColorTo") order.push_back(nullptr);  // slot for the grid lines
    }
    // A setter's handler (the footer panel's making, say) may free the grid:
    // the load stops there.  One that raises gets the look back as it was.
    TLookTakeBack takeBack(grid);
    // order holds every table entry once, with the grid line pair reached through the null slot.
    for (const TEntry* e : order) {
        if (!e) {
            for (const TEntry* g : gridLines) {
                g->Set(grid, value(g->Name));
                // Returning without Keep gives nothing back here, because the destructor sees that
                // the grid is gone.
                if (takeBack.GridGone()) return;
            }
            continue;
        }
        e->Set(grid, value(e->Name));
        if (takeBack.GridGone()) return;
    }
    // Reached only when every setter ran without raising; without Keep the destructor would undo
    // the load.
    takeBack.Keep();
}

} // namespace gridio
