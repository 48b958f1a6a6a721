// The standard property editors and their start-up registrations.
#include "report/qlrPropEditors.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/gui/GraphicsTypInfo.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IdentMaps.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

namespace {

using A = TqlrPropertyAttribute;

// Identifiers listed by TqlrColorProperty::GetValues. When the list is drawn, each entry is looked
// up in the colour type's ident map, so an entry that map does not know is shown without a swatch.
const char* const kColorIdents[] = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver",
    "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen", "clSkyBlue",
    "clCream", "clMedGray", "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
    "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
    "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow",
    "clGrayText", "clBtnText", "clNone", "clDefault"};

// Identifiers listed by TqlrCursorProperty::GetValues. GetValue and SetValue convert through the
// cursor type's own ident maps, not through this array.
const char* const kCursorIdents[] = {
    "crDefault", "crNone", "crArrow", "crCross", "crIBeam", "crSizeNESW", "crSizeNS", "crSizeNWSE",
    "crSizeWE", "crUpArrow", "crHourGlass", "crDrag", "crNoDrop", "crHSplit", "crVSplit", "crMultiDrag",
    "crSQLWait", "crNo", "crAppStart", "crHelp", "crHandPoint", "crSizeAll"};

// Charset names paired with their numbers, used both ways: GetValue turns a stored number into a
// name, SetValue turns a name back into a number, and GetValues lists the names. A number missing
// from the map is shown as digits.
const std::vector<rtl::TIdentMapEntry>& CharsetMap()
{
    // A function-local static is built once, on the first call, and then shared by every charset
    // editor.
    static const std::vector<rtl::TIdentMapEntry> map = {
        {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},
        {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},
        {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},    {136, "CHINESEBIG5_CHARSET"},
        {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},   {163, "VIETNAMESE_CHARSET"},
        {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},    {186, "BALTIC_CHARSET"},
        {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},      {238, "EASTEUROPE_CHARSET"},
        {255, "OEM_CHARSET"}};
    return map;
}

// A name's position in this array is the modal result it stands for. GetValue and SetValue index
// it directly with values 0 to 10, so the order and the count of eleven entries must stay as they
// are.
const char* const kModalResults[] = {"mrNone",  "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                     "mrYes",   "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};

// Identifier of value by the type's map, else the number.
std::string IdentOrNumber(const rtl::TTypeInfo* type, int32_t value)
{
    std::string ident;
    // The type may have no ident map, or the value may have no identifier. In both cases the
    // decimal string is returned, so an unnamed colour shows as its number.
    if (auto toIdent = rtl::FindIntToIdent(type); toIdent && toIdent(value, ident)) return ident;
    return std::to_string(value);
}

// Reverse of IdentOrNumber: the trimmed text is first tried as an identifier of the type. Only if
// that fails is it passed to StrToInt64.
int64_t IdentOrInteger(const rtl::TTypeInfo* type, const std::string& text)
{
    int32_t v = 0;
    if (auto toInt = rtl::FindIdentToInt(type); toInt && toInt(rtl::Trim(text), v)) return v;
    return rtl::StrToInt64(rtl::Trim(text));
}

// Collects each run of decimal digits in the text as a number and treats every other character as
// a separator. For example, "a1b22c" gives {1, 22}. Signs and decimal points are dropped, so every
// result is non-negative.
std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> n;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            int v = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + (text[i++] - '0');
            n.push_back(v);
        } else {
            ++i;
        }
    }
    return n;
}

// The order of year, month and day in the short date format ("ymd").
std::string DateOrder()
{
    // Keeps only the first appearance of each letter y, m and d in the lower-cased short date
    // format. For example, the format "dd/mm/yyyy" gives "dmy". If any letter is absent, the
    // function falls back to "ymd".
    std::string order;
    for (char ch : rtl::LowerCase(rtl::FormatSettings().ShortDateFormat))
        if ((ch == 'y' || ch == 'm' || ch == 'd') && order.find(ch) == std::string::npos) order += ch;
    return order.size() == 3 ? order : std::string("ymd");
}

// Reads three numbers starting at position from and gives them to year, month and day in the order
// DateOrder returns. It throws EConvertError if fewer than three numbers remain or if
// TryEncodeDate rejects the result.
rtl::TDateTime ParseDate(const std::vector<int>& n, std::size_t from, const std::string& text)
{
    if (n.size() < from + 3) throw rtl::EConvertError("'" + text + "' is not a valid date");
    int y = 0, m = 0, d = 0;
    const std::string order = DateOrder();
    for (std::size_t k = 0; k < 3; ++k) {
        int v = n[from + k];
        // A year below 100 has 2000 added to it, so 5 becomes 2005. Larger values are used as they
        // are.
        if (order[k] == 'y') y = v < 100 ? v + 2000 : v;
        else if (order[k] == 'm') m = v;
        else d = v;
    }
    rtl::TDateTime result = 0;
    if (!rtl::TryEncodeDate(y, m, d, result)) throw rtl::EConvertError("'" + text + "' is not a valid date");
    return result;
}

// Accepts two to four numbers starting at position from. Hour and minute are required, the seconds
// default to 0 when only two numbers are present, and the milliseconds are always 0.
rtl::TDateTime ParseTime(const std::vector<int>& n, std::size_t from, const std::string& text)
{
    if (n.size() < from + 2 || n.size() > from + 4) throw rtl::EConvertError("'" + text + "' is not a valid time");
    int h = n[from], mi = n[from + 1], s = n.size() > from + 2 ? n[from + 2] : 0;
    // No lower-bound check is needed because Numbers yields only non-negative values. An hour of
    // 24 or a minute of 60 throws.
    if (h > 23 || mi > 59 || s > 59) throw rtl::EConvertError("'" + text + "' is not a valid time");
    return rtl::EncodeTime(h, mi, s, 0);
}

// Each caller below keeps the result in a function-local static, so each synthetic type is created
// once and every call returns the same pointer.
const rtl::TTypeInfo* MakeType(const char* name, rtl::TTypeKind kind)
{
    return new rtl::TTypeInfo(rtl::TTypeInfo::Make(name, kind));
}

} // namespace

// --- integers, strings, classes ----------------------------------------------------

std::string TqlrIntegerProperty::GetValue() { return std::to_string(ReadOrdValue()); }
// The value is trimmed first, so surrounding spaces are accepted.
void TqlrIntegerProperty::SetValue(const std::string& value) { WriteOrdValue(rtl::StrToInt64(rtl::Trim(value))); }

TqlrPropertyAttributes TqlrClassProperty::GetAttributes()
{
    // The text itself is read-only; the value is edited through the expanded sub-properties
    // instead.
    return {A::paMultiSelect, A::paSubProperties, A::paReadOnly};
}

std::string TqlrClassProperty::GetValue()
{
    const rtl::TPropInfo* p = FirstPropInfo();
    // Shows the property's type name in parentheses, for example "(TFont)". When there is no
    // property info, it shows "()".
    return "(" + (p ? p->PropType()->Name() : std::string()) + ")";
}

// --- colours ----------------------------------------------------------------------

TqlrPropertyAttributes TqlrColorProperty::GetAttributes()
{
    // paOwnerDraw goes with the OnDrawLBItem and OnDrawItem overrides below, which paint a colour
    // swatch beside the text.
    return {A::paValueList, A::paMultiSelect, A::paOwnerDraw};
}

std::string TqlrColorProperty::GetValue()
{
    return IdentOrNumber(gui::TypeInfoColor(), static_cast<int32_t>(ReadOrdValue()));
}

void TqlrColorProperty::SetValue(const std::string& value)
{
    // Accepts either a colour identifier or a number; IdentOrInteger tries the identifier first.
    WriteOrdValue(static_cast<uint32_t>(IdentOrInteger(gui::TypeInfoColor(), value)));
}

void TqlrColorProperty::GetValues()
{
    // The base GetValues runs before any entries are added, as in every GetValues in this file.
    // The identifiers are then added in array order.
    TqlrPropertyEditor::GetValues();
    for (const char* ident : kColorIdents) AddListValue(ident);
}

namespace {

// The components a property editor edits, watched while its modal dialog
// is open: a handler there may free one of them.
class TEditedWatch {
public:
    // Only objects that are TComponent get a watch. Any other edited object is not tracked, so
    // Gone cannot report it.
    explicit TEditedWatch(const std::vector<rtl::TObject*>& objects)
    {
        for (rtl::TObject* o : objects)
            if (auto* c = dynamic_cast<rtl::TComponent*>(o)) FWatches.push_back(std::make_unique<rtl::TFreeWatch>(c));
    }
    bool Gone() const
    {
        // Returns true as soon as any one watched component has been freed. A dialog result is
        // then dropped even if only one of several selected components went away.
        return std::any_of(FWatches.begin(), FWatches.end(), [](const auto& w) { return w->Gone(); });
    }

private:
    // The watches are owned here and released with the watcher, which happens when the Edit method
    // that created it returns.
    std::vector<std::unique_ptr<rtl::TFreeWatch>> FWatches;
};

} // namespace

// Opens the colour dialog on the current value. The new colour is written only if the dialog is
// confirmed and no edited component was freed while it was open; otherwise the method returns
// false.
bool TqlrColorProperty::Edit()
{
    gui::TColorDialog dialog(nullptr);
    dialog.Color = static_cast<gui::TColor>(ReadOrdValue());
    // The watch is created before Execute, because the dialog's modal loop is where a handler
    // could free a component.
    const TEditedWatch edited(FCompList);
    if (!dialog.Execute() || edited.Gone()) return false;
    WriteOrdValue(dialog.Color);
    return true;
}

void TqlrColorProperty::OnDrawLBItem(gui::TCanvas* canvas, int index, const gui::TRect& r)
{
    TqlrPropertyEditor::OnDrawLBItem(canvas, index, r);
    // Guards against an index outside the value list before Values()[index] is read.
    if (index < 0 || index >= Values().Count()) return;
    int32_t color = 0;
    // An entry that is not a colour identifier keeps the base drawing and gets no swatch.
    if (!rtl::FindIdentToInt(gui::TypeInfoColor())(Values()[index], color)) return;
    // The brush colour is saved and restored so that later drawing on the shared canvas is
    // unaffected.
    const gui::TColor saved = canvas->Brush()->Color();
    canvas->Brush()->SetColor(gui::ColorToRGB(static_cast<gui::TColor>(color)));
    // The swatch is a square as tall as the item, inset by 2. For Left 0, Top 0 and Bottom 16, the
    // rectangle is (2,2,14,14), a 12-pixel square.
    canvas->Rectangle(gui::TRect(r.Left + 2, r.Top + 2, r.Left + (r.Bottom - r.Top) - 2, r.Bottom - 2));
    canvas->Brush()->SetColor(saved);
}

void TqlrColorProperty::OnDrawItem(gui::TCanvas* canvas, const gui::TRect& r)
{
    TqlrPropertyEditor::OnDrawItem(canvas, r);
    const gui::TColor saved = canvas->Brush()->Color();
    // Uses the stored value rather than a list entry, so a colour with no identifier still gets a
    // swatch.
    canvas->Brush()->SetColor(gui::ColorToRGB(static_cast<gui::TColor>(ReadOrdValue())));
    // For Left 0, Top 0 and Bottom 20, the rectangle is (0,1,15,16), a 15-by-15 square.
    canvas->Rectangle(gui::TRect(r.Left, r.Top + 1, r.Left + (r.Bottom - r.Top) - 5, r.Bottom - 4));
    canvas->Brush()->SetColor(saved);
}

// --- fonts ------------------------------------------------------------------------

TqlrPropertyAttributes TqlrFontProperty::GetAttributes()
{
    return {A::paDialog, A::paMultiSelect, A::paSubProperties, A::paReadOnly};
}

// The dialog starts from the first component's font. On confirmation, the chosen font is assigned
// to the font of every edited component, so a multi-selection ends up with the same font.
bool TqlrFontProperty::Edit()
{
    const rtl::TPropInfo* p = FirstPropInfo();
    auto* font = p ? dynamic_cast<gui::TFont*>(p->GetObject(FirstComponent())) : nullptr;
    // Returns false without opening the dialog when there is no property info or the object is not
    // a TFont.
    if (!font) return false;
    gui::TFontDialog dialog(nullptr);
    dialog.SetFont(font);
    const TEditedWatch edited(FCompList);
    if (!dialog.Execute() || edited.Gone()) return false;
    // FPropList is indexed in step with FCompList, so both lists need the same length and order.
    // Objects that are not fonts are skipped.
    for (std::size_t i = 0; i < FCompList.size(); ++i)
        if (auto* f = dynamic_cast<gui::TFont*>(FPropList[i]->GetObject(FCompList[i]))) f->Assign(dialog.Font());
    return true;
}

TqlrPropertyAttributes TqlrFontNameProperty::GetAttributes()
{
    return {A::paValueList, A::paSortList, A::paMultiSelect};
}

void TqlrFontNameProperty::GetValues()
{
    TqlrPropertyEditor::GetValues();
    // With no Screen object, the list holds only what the base GetValues left.
    if (gui::Screen)
        for (const std::string& name : gui::Screen->Fonts()) AddListValue(name);
}

TqlrPropertyAttributes TqlrFontCharsetProperty::GetAttributes()
{
    return {A::paValueList, A::paSortList, A::paMultiSelect};
}

std::string TqlrFontCharsetProperty::GetValue()
{
    std::string ident;
    const auto v = static_cast<int32_t>(ReadOrdValue());
    // The number is looked up by name in CharsetMap; a number not in the map is shown in decimal.
    return rtl::IntToIdent(v, ident, CharsetMap()) ? ident : std::to_string(v);
}

void TqlrFontCharsetProperty::SetValue(const std::string& value)
{
    int32_t v = 0;
    // A charset name is tried first. Otherwise the trimmed text is parsed as a number and narrowed
    // to 32 bits.
    if (!rtl::IdentToInt(rtl::Trim(value), v, CharsetMap())) v = static_cast<int32_t>(rtl::StrToInt64(rtl::Trim(value)));
    WriteOrdValue(v);
}

void TqlrFontCharsetProperty::GetValues()
{
    TqlrPropertyEditor::GetValues();
    for (const rtl::TIdentMapEntry& e : CharsetMap()) AddListValue(e.Name);
}

// --- modal results, shortcuts, cursors -----------------------------------------------

TqlrPropertyAttributes TqlrModalResultProperty::GetAttributes() { return {A::paValueList, A::paMultiSelect}; }

std::string TqlrModalResultProperty::GetValue()
{
    const int64_t v = ReadOrdValue();
    // Values 0 through 10 index kModalResults. Any other value, including a negative one, is shown
    // as a number.
    return v >= 0 && v <= 10 ? std::string(kModalResults[v]) : std::to_string(v);
}

void TqlrModalResultProperty::SetValue(const std::string& value)
{
    const std::string text = value.empty() ? std::string("0") : rtl::Trim(value);
    // Matching is case-insensitive through SameText, so "MROK" writes 1. Text matching no name is
    // parsed as a number.
    for (int i = 0; i <= 10; ++i)
        if (rtl::SameText(text, kModalResults[i])) {
            WriteOrdValue(i);
            return;
        }
    WriteOrdValue(rtl::StrToInt64(text));
}

void TqlrModalResultProperty::GetValues()
{
    TqlrPropertyEditor::GetValues();
    for (const char* name : kModalResults) AddListValue(name);
}

TqlrPropertyAttributes TqlrShortCutProperty::GetAttributes() { return {A::paValueList, A::paMultiSelect}; }

std::string TqlrShortCutProperty::GetValue()
{
    const auto v = static_cast<gui::TShortCut>(ReadOrdValue());
    // scNone is shown as "(None)"; every other value goes through ShortCutToText.
    return v == gui::scNone ? std::string("(None)") : gui::ShortCutToText(v);
}

void TqlrShortCutProperty::SetValue(const std::string& value)
{
    const std::string text = rtl::Trim(value);
    // Empty text or "(None)", in any case, writes 0 directly instead of passing through
    // TextToShortCut.
    if (text.empty() || rtl::SameText(text, "(None)")) WriteOrdValue(0);
    else WriteOrdValue(gui::TextToShortCut(text));
}

// After the base entries, this adds 109 entries: "(None)", 26 Ctrl+letter, 26 Ctrl+Alt+letter, 48
// function keys (4 prefixes × F1–F12) and 8 editing keys.
void TqlrShortCutProperty::GetValues()
{
    TqlrPropertyEditor::GetValues();
    AddListValue("(None)");
    for (char c = 'A'; c <= 'Z'; ++c) AddListValue(std::string("Ctrl+") + c);
    for (char c = 'A'; c <= 'Z'; ++c) AddListValue(std::string("Ctrl+Alt+") + c);
    for (const char* prefix : {"", "Ctrl+", "Shift+", "Shift+Ctrl+"})
        for (int f = 1; f <= 12; ++f) AddListValue(std::string(prefix) + "F" + std::to_string(f));
    for (const char* s : {"Ins", "Shift+Ins", "Ctrl+Ins", "Del", "Shift+Del", "Ctrl+Del", "Alt+BkSp",
                          "Shift+Alt+BkSp"})
        AddListValue(s);
}

TqlrPropertyAttributes TqlrCursorProperty::GetAttributes()
{
    return {A::paValueList, A::paSortList, A::paMultiSelect};
}

std::string TqlrCursorProperty::GetValue()
{
    // Same identifier-or-number conversion as the colour editor, using the cursor type's maps.
    return IdentOrNumber(gui::TypeInfoCursor(), static_cast<int32_t>(ReadOrdValue()));
}

void TqlrCursorProperty::SetValue(const std::string& value)
{
    WriteOrdValue(IdentOrInteger(gui::TypeInfoCursor(), value));
}

void TqlrCursorProperty::GetValues()
{
    TqlrPropertyEditor::GetValues();
    for (const char* ident : kCursorIdents) AddListValue(ident);
}

// --- dates and times ------------------------------------------------------------------

std::string TqlrDateTimeProperty::GetValue()
{
    const long double v = ReadFloatValue();
    // A stored zero is shown as empty text. SetValue writes 0 for empty text, so the two
    // round-trip.
    return v == 0 ? std::string() : rtl::DateTimeToStr(static_cast<double>(v));
}

void TqlrDateTimeProperty::SetValue(const std::string& value)
{
    const std::string text = rtl::Trim(value);
    if (text.empty()) {
        WriteFloatValue(0);
        return;
    }
    // The first three numbers form the date in DateOrder's order. If more numbers follow, they go
    // to ParseTime from index 3. For example, {1,2,3,9,30} gives a date plus 9:30:00.
    const std::vector<int> n = Numbers(text);
    rtl::TDateTime v = ParseDate(n, 0, text);
    // The time is a fraction of a day, so adding it to the date value combines the two.
    if (n.size() > 3) v += ParseTime(n, 3, text);
    WriteFloatValue(v);
}

std::string TqlrDateProperty::GetValue()
{
    const long double v = ReadFloatValue();
    return v == 0 ? std::string() : rtl::DateToStr(static_cast<double>(v));
}

void TqlrDateProperty::SetValue(const std::string& value)
{
    const std::string text = rtl::Trim(value);
    // Only the first three numbers are read, so a time typed here is ignored.
    WriteFloatValue(text.empty() ? 0 : ParseDate(Numbers(text), 0, text));
}

std::string TqlrTimeProperty::GetValue()
{
    const long double v = ReadFloatValue();
    return v == 0 ? std::string() : rtl::TimeToStr(static_cast<double>(v));
}

void TqlrTimeProperty::SetValue(const std::string& value)
{
    const std::string text = rtl::Trim(value);
    // The numbers are read from index 0, so the text must hold between two and four of them.
    WriteFloatValue(text.empty() ? 0 : ParseTime(Numbers(text), 0, text));
}

// --- registrations -------------------------------------------------------------------

const rtl::TTypeInfo* TypeInfoComponentName()
{
    // A synthetic string-kind type named TComponentName. The "Name" registration below is keyed on
    // this pointer.
    static const rtl::TTypeInfo* t = MakeType("TComponentName", rtl::TTypeKind::tkUString);
    return t;
}
const rtl::TTypeInfo* TypeInfoModalResult()
{
    static const rtl::TTypeInfo* t = MakeType("TModalResult", rtl::TTypeKind::tkInteger);
    return t;
}
const rtl::TTypeInfo* TypeInfoShortCut()
{
    static const rtl::TTypeInfo* t = MakeType("TShortCut", rtl::TTypeKind::tkInteger);
    return t;
}
const rtl::TTypeInfo* TypeInfoDate()
{
    static const rtl::TTypeInfo* t = MakeType("TDate", rtl::TTypeKind::tkFloat);
    return t;
}
const rtl::TTypeInfo* TypeInfoTime()
{
    static const rtl::TTypeInfo* t = MakeType("TTime", rtl::TTypeKind::tkFloat);
    return t;
}

// call_once makes repeated calls register nothing a second time, even when calls come from several
// threads.
void RegisterStandardPropertyEditors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TqlrPropertyEditorCollection& r = GetPropertyEditorCollection();
        // The tag instance serves only to name the editor type. The returned factory builds a
        // fresh E from the designer pointer on each call, and the temporary built with nullptr is
        // discarded.
        auto make = [](auto tag) {
            using E = decltype(tag);
            return [](void* designer) -> std::unique_ptr<TqlrPropertyEditor> { return std::make_unique<E>(designer); };
        };
        gui::DescribeGraphicsClasses();
        // The described font class (it is not among the classes registered by
        // name, so a lookup by name would give none and the font's editors
        // would serve every class).
        const rtl::TClassInfo* font = rtl::TypeInfoOf<gui::TFont*>()->ClassType();
        // The name editor is limited to properties called "Name" of the component-name type. Most
        // other entries pass an empty name and no class.
        r.Register(TypeInfoComponentName(), nullptr, "Name", "TqlrNameProperty", make(TqlrNameProperty(nullptr)));
        r.Register(gui::TypeInfoColor(), nullptr, "", "TqlrColorProperty", make(TqlrColorProperty(nullptr)));
        r.Register(rtl::TypeInfoOf<gui::TFont*>(), nullptr, "", "TqlrFontProperty", make(TqlrFontProperty(nullptr)));
        // The font name and charset editors are tied to the font class found above, so a string
        // Name or integer Charset on other classes does not get them.
        r.Register(rtl::TypeInfoAnsiString(), font, "Name", "TqlrFontNameProperty",
                   make(TqlrFontNameProperty(nullptr)));
        r.Register(rtl::TypeInfoInteger(), font, "Charset", "TqlrFontCharsetProperty",
                   make(TqlrFontCharsetProperty(nullptr)));
        r.Register(TypeInfoModalResult(), nullptr, "", "TqlrModalResultProperty",
                   make(TqlrModalResultProperty(nullptr)));
        r.Register(TypeInfoShortCut(), nullptr, "", "TqlrShortCutProperty", make(TqlrShortCutProperty(nullptr)));
        r.Register(gui::TypeInfoCursor(), nullptr, "", "TqlrCursorProperty", make(TqlrCursorProperty(nullptr)));
        r.Register(rtl::TypeInfoDateTime(), nullptr, "", "TqlrDateTimeProperty", make(TqlrDateTimeProperty(nullptr)));
        r.Register(TypeInfoDate(), nullptr, "", "TqlrDateProperty", make(TqlrDateProperty(nullptr)));
        r.Register(TypeInfoTime(), nullptr, "", "TqlrTimeProperty", make(TqlrTimeProperty(nullptr)));
    });
}

} // namespace qlr
