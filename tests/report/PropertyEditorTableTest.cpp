// The standard property editors, one row each: attributes, value text,
// setting from text, value list and Edit; then the editor the start-up
// registrations give each property type.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "report/qlrPropEditors.h"

using namespace qlr;
using A = TqlrPropertyAttribute;

namespace {

// A fresh report and memo are built for each row or case, so a value one row sets never reaches
// the next.
struct Objects {
    TqlrReport report{nullptr};
    std::unique_ptr<TqlrMemoView> memo = std::make_unique<TqlrMemoView>(nullptr);
};

// Returns a factory rather than an editor, so a row can name its editor type before the Objects it
// edits exist; the factory attaches exactly one object, with the property's type info looked up by
// name.
template <typename E>
std::function<std::unique_ptr<TqlrPropertyEditor>(rtl::TObject*, const char*)> Make()
{
    return [](rtl::TObject* obj, const char* prop) -> std::unique_ptr<TqlrPropertyEditor> {
        auto e = std::make_unique<E>(nullptr);
        e->AddObject(obj, rtl::GetPropInfo(obj, prop));
        return e;
    };
}

// One editor checked end to end; the loop below reads every field, and firstValue is read only
// when listCount is above zero.
struct Row {
    const char* name;
    std::function<std::unique_ptr<TqlrPropertyEditor>(rtl::TObject*, const char*)> make;
    std::function<rtl::TObject*(Objects&)> object;
    const char* property;
    TqlrPropertyAttributes attributes;
    std::vector<std::pair<std::string, std::string>> settings;  // text set -> value text read back
    // A negative count, as in the font-name row, skips the count check while the sorted check
    // still runs.
    int listCount;          // entries GetValues gives (0: none)
    const char* firstValue; // the first entry, when there are entries
    std::vector<std::pair<std::string, std::string>> edits;  // value before -> after Edit
};

// These pick the object a row edits out of that row's own Objects: the memo, the memo's font, or
// the report's options.
rtl::TObject* Memo(Objects& o) { return o.memo.get(); }
rtl::TObject* MemoFont(Objects& o) { return o.memo->Font(); }
rtl::TObject* Options(Objects& o) { return o.report.ReportOptions(); }

} // namespace

TEST(ReportPropertyEditors, EachStandardEditorByItsRow)
{
    // The date rows expect the library's own formatting of the same moment, so the test does not
    // fix a date layout of its own.
    const std::string day = rtl::DateToStr(rtl::EncodeDate(2010, 12, 31));
    const std::string moment = rtl::DateTimeToStr(rtl::EncodeDate(2010, 12, 31) + rtl::EncodeTime(13, 45, 10, 0));
    // The settings show how text is normalised: the colour row turns "clred" into "clRed", and
    // "255" also into "clRed", because a number that names a colour is shown by that name, while
    // "12345" stays a number. Likewise "204" reads back as RUSSIAN_CHARSET, "10" as mrYesToAll and
    // "-21" as crHandPoint. Empty text gives mrNone or (None), while the date rows read back
    // empty. The modal-result and shortcut rows edit the font's integer Size.
    const Row rows[] = {
        {"integer", Make<TqlrIntegerProperty>(), MemoFont, "Size", {A::paMultiSelect},
         {{"14", "14"}, {" -3 ", "-3"}}, 0, "", {}},
        {"string", Make<TqlrStringProperty>(), MemoFont, "Name", {A::paMultiSelect},
         {{"Arial", "Arial"}, {"Courier New", "Courier New"}}, 0, "", {}},
        {"class", Make<TqlrClassProperty>(), Memo, "Font",
         {A::paMultiSelect, A::paSubProperties, A::paReadOnly}, {{"anything", "(TFont)"}}, 0, "", {}},
        {"name", Make<TqlrNameProperty>(), Memo, "Name", {}, {{"Memo7", "Memo7"}}, 0, "", {}},
        {"colour", Make<TqlrColorProperty>(), Memo, "Color", {A::paValueList, A::paMultiSelect, A::paOwnerDraw},
         {{"clred", "clRed"}, {"255", "clRed"}, {"12345", "12345"}}, 41, "clBlack", {}},  // Edit: the dialog
        {"font", Make<TqlrFontProperty>(), Memo, "Font",
         {A::paDialog, A::paMultiSelect, A::paSubProperties, A::paReadOnly}, {{"", "(TFont)"}}, 0, "", {}},
        {"font name", Make<TqlrFontNameProperty>(), MemoFont, "Name",
         {A::paValueList, A::paSortList, A::paMultiSelect}, {{"Courier New", "Courier New"}}, -1, "", {}},
        {"character set", Make<TqlrFontCharsetProperty>(), MemoFont, "Charset",
         {A::paValueList, A::paSortList, A::paMultiSelect},
         {{"russian_charset", "RUSSIAN_CHARSET"}, {"204", "RUSSIAN_CHARSET"}, {"3", "3"}}, 19, "ANSI_CHARSET",
         {{"ANSI_CHARSET", "ARABIC_CHARSET"}, {"VIETNAMESE_CHARSET", "ANSI_CHARSET"}}},
        {"modal result", Make<TqlrModalResultProperty>(), MemoFont, "Size", {A::paValueList, A::paMultiSelect},
         {{"mrok", "mrOk"}, {"", "mrNone"}, {"10", "mrYesToAll"}, {"11", "11"}, {"-1", "-1"}}, 11, "mrNone",
         {{"mrOk", "mrCancel"}, {"mrYesToAll", "mrNone"}, {"11", "mrNone"}}},
        {"shortcut", Make<TqlrShortCutProperty>(), MemoFont, "Size", {A::paValueList, A::paMultiSelect},
         {{"(none)", "(None)"}, {"", "(None)"}, {"Ctrl+Alt+Z", "Ctrl+Alt+Z"}, {"Shift+Ctrl+F12", "Shift+Ctrl+F12"},
          {"Alt+BkSp", "Alt+BkSp"}},
         109, "(None)", {{"(None)", "Ctrl+A"}, {"Ctrl+Z", "Ctrl+Alt+A"}, {"Shift+Alt+BkSp", "(None)"}}},
        {"cursor", Make<TqlrCursorProperty>(), Memo, "Cursor", {A::paValueList, A::paSortList, A::paMultiSelect},
         {{"crhandpoint", "crHandPoint"}, {"-21", "crHandPoint"}, {"-99", "-99"}}, 22, "crAppStart",
         {{"crAppStart", "crArrow"}}},
        {"date and time", Make<TqlrDateTimeProperty>(), Options, "CreateDate", {A::paMultiSelect},
         {{"2010-12-31 13:45:10", moment}, {"", ""}}, 0, "", {}},
        {"date", Make<TqlrDateProperty>(), Options, "CreateDate", {A::paMultiSelect},
         {{"2010-12-31", day}, {"", ""}}, 0, "", {}},
        {"time", Make<TqlrTimeProperty>(), Options, "LastChange", {A::paMultiSelect},
         {{"06:30", "06:30:00"}, {"", ""}}, 0, "", {}},
    };
    for (const Row& r : rows) {
        Objects o;
        auto e = r.make(r.object(o), r.property);
        // The attribute set must match exactly, so an extra attribute fails a row as surely as a
        // missing one.
        EXPECT_EQ(e->GetAttributes(), r.attributes) << r.name;
        EXPECT_EQ(e->GetName(), r.property) << r.name;
        // Each text is set and then read straight back, so the second member of a pair is what the
        // editor shows after parsing the first.
        for (const auto& [in, out] : r.settings) {
            e->SetValue(in);
            EXPECT_EQ(e->GetValue(), out) << r.name << ": " << in;
        }
        // GetValues is called for every row, so rows without a list are checked to give an empty,
        // unsorted one.
        e->GetValues();
        // The list is sorted exactly when paSortList is among the attributes; the charset and
        // cursor rows expect ANSI_CHARSET and crAppStart first.
        EXPECT_EQ(e->Values().Sorted(), r.attributes.Contains(A::paSortList)) << r.name;
        if (r.listCount >= 0) {
            EXPECT_EQ(e->Values().Count(), r.listCount) << r.name;
        }
        if (r.listCount > 0) {
            EXPECT_EQ(e->Values()[0], r.firstValue) << r.name;
        }
        // Edit steps through the list, wrapping, and says so; without a
        // list it changes nothing and returns False.
        for (const auto& [before, after] : r.edits) {
            // Each edit starts from a set value. For example, the charset row steps from
            // ANSI_CHARSET to ARABIC_CHARSET, the next entry, and VIETNAMESE_CHARSET, the last
            // entry, wraps to ANSI_CHARSET. In the modal-result row, "11", which is not in the
            // list, goes to the first entry, mrNone.
            e->SetValue(before);
            EXPECT_TRUE(e->Edit()) << r.name;
            EXPECT_EQ(e->GetValue(), after) << r.name << ": Edit from " << before;
        }
        // Rows with a dialog or owner drawing are left out because their Edit goes through a
        // dialog, which the colour and font test scripts; only rows with an empty list reach this
        // check.
        if (r.listCount == 0 && !r.attributes.Contains(A::paDialog) && !r.attributes.Contains(A::paOwnerDraw)) {
            // The value before Edit is kept to show that the refused Edit leaves it as it was.
            const std::string value = e->GetValue();
            EXPECT_FALSE(e->Edit()) << r.name;
            EXPECT_EQ(e->GetValue(), value) << r.name;
        }
    }
}

// Each case sets text the editor cannot read, such as "2010-02-30", a day February lacks, or
// "12:61", a minute past 59; each must raise rtl::Exception and leave the value read before.
TEST(ReportPropertyEditors, BadTextRaisesAndKeepsTheValue)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TqlrPropertyEditor>(rtl::TObject*, const char*)> make;
        std::function<rtl::TObject*(Objects&)> object;
        const char* property;
        const char* text;
    } cases[] = {
        {"integer", Make<TqlrIntegerProperty>(), MemoFont, "Size", "ten"},
        {"colour", Make<TqlrColorProperty>(), Memo, "Color", "clNoSuchColour"},
        {"character set", Make<TqlrFontCharsetProperty>(), MemoFont, "Charset", "KLINGON_CHARSET"},
        {"modal result", Make<TqlrModalResultProperty>(), MemoFont, "Size", "mrMaybe"},
        {"cursor", Make<TqlrCursorProperty>(), Memo, "Cursor", "crNoSuchCursor"},
        {"date and time", Make<TqlrDateTimeProperty>(), Options, "CreateDate", "2010-02-30 10:00"},
        {"date", Make<TqlrDateProperty>(), Options, "CreateDate", "yesterday"},
        {"time", Make<TqlrTimeProperty>(), Options, "LastChange", "12:61"},
    };
    for (const Case& c : cases) {
        Objects o;
        auto e = c.make(c.object(o), c.property);
        const std::string before = e->GetValue();
        EXPECT_THROW(e->SetValue(c.text), rtl::Exception) << c.name;
        EXPECT_EQ(e->GetValue(), before) << c.name;
    }
}

// One editor over two memos: a cancelled dialog changes neither memo, and an accepted one sets the
// chosen value on both.
TEST(ReportPropertyEditors, ColourAndFontDialogsSetTheChoiceOnEveryObject)
{
    // The scripted service replaces the dialogs; previous keeps the old service, which is put back
    // at the end.
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto previous = gui::SetDialogService(std::move(scripted));
    Objects o;
    // A second memo makes each editor hold two objects, so the accepted answer must reach both.
    TqlrMemoView other(nullptr);
    // Both memos start red, so the cancelled answer, blue, would show if it were applied.
    o.memo->SetColor(gui::clRed);
    other.SetColor(gui::clRed);

    TqlrColorProperty colour(nullptr);
    colour.AddObject(o.memo.get(), rtl::GetPropInfo(o.memo.get(), "Color"));
    colour.AddObject(&other, rtl::GetPropInfo(&other, "Color"));
    // Answers are used in order, one per Edit: the first cancels, the second accepts navy.
    dialogs->ColorAnswers = {{false, gui::clBlue}, {true, gui::clNavy}};
    EXPECT_FALSE(colour.Edit());                 // cancelled: nothing changes
    EXPECT_EQ(o.memo->Color(), gui::clRed);
    EXPECT_TRUE(colour.Edit());
    EXPECT_EQ(o.memo->Color(), gui::clNavy);
    EXPECT_EQ(other.Color(), gui::clNavy);

    TqlrFontProperty font(nullptr);
    font.AddObject(o.memo.get(), rtl::GetPropInfo(o.memo.get(), "Font"));
    font.AddObject(&other, rtl::GetPropInfo(&other, "Font"));
    // The sizes are set before the dialog so the check after it can tell whether the chosen name
    // came with a reset size.
    o.memo->Font()->SetSize(14);
    other.Font()->SetSize(14);
    dialogs->FontAnswers = {{false, "Arial"}, {true, "Courier New"}};
    EXPECT_FALSE(font.Edit());
    // Only inequality is checked, since this test does not fix the memo's starting font name.
    EXPECT_NE(o.memo->Font()->Name(), "Courier New");
    EXPECT_TRUE(font.Edit());
    EXPECT_EQ(o.memo->Font()->Name(), "Courier New");
    EXPECT_EQ(other.Font()->Name(), "Courier New");
    EXPECT_EQ(o.memo->Font()->Size(), 14);        // preset with the font: its size kept
    // Puts the previous dialog service back so later tests do not see the scripted answers.
    gui::SetDialogService(std::move(previous));
}

// Checks which editor the registry picks for a type, object and property, or none. Matching also
// depends on object and property: a font's "Name" and "name" both get the font-name editor, so
// that name compare ignores case, while the memo's "Name" of the same string type gets none, and a
// component-name "Other" gets none either.
TEST(ReportPropertyEditors, StartUpRegistrationTable)
{
    TqlrReport report(nullptr);  // registers the standard editors once
    TqlrPropertyEditorCollection& reg = GetPropertyEditorCollection();
    TqlrMemoView memo(nullptr);
    struct Case {
        const rtl::TTypeInfo* type;
        rtl::TObject* object;
        const char* property;
        const char* editor;  // "" for none
    } cases[] = {
        {TypeInfoComponentName(), &memo, "Name", "TqlrNameProperty"},
        {TypeInfoComponentName(), &memo, "Other", ""},
        {gui::TypeInfoColor(), &memo, "Color", "TqlrColorProperty"},
        {gui::TypeInfoColor(), memo.Font(), "Color", "TqlrColorProperty"},
        {rtl::TypeInfoOf<gui::TFont*>(), &memo, "Font", "TqlrFontProperty"},
        {rtl::TypeInfoAnsiString(), memo.Font(), "Name", "TqlrFontNameProperty"},
        {rtl::TypeInfoAnsiString(), memo.Font(), "name", "TqlrFontNameProperty"},
        {rtl::TypeInfoInteger(), memo.Font(), "Charset", "TqlrFontCharsetProperty"},
        {rtl::TypeInfoInteger(), memo.Font(), "Size", ""},
        // The font's own editors serve fonts only: a memo's text "Name" or
        // number "Charset" has none.
        {rtl::TypeInfoAnsiString(), &memo, "Name", ""},
        {rtl::TypeInfoInteger(), &memo, "Charset", ""},
        {TypeInfoModalResult(), &memo, "ModalResult", "TqlrModalResultProperty"},
        {TypeInfoShortCut(), &memo, "ShortCut", "TqlrShortCutProperty"},
        {gui::TypeInfoCursor(), &memo, "Cursor", "TqlrCursorProperty"},
        {rtl::TypeInfoDateTime(), &memo, "Anything", "TqlrDateTimeProperty"},
        {TypeInfoDate(), &memo, "Anything", "TqlrDateProperty"},
        {TypeInfoTime(), &memo, "Anything", "TqlrTimeProperty"},
    };
    for (const Case& c : cases) {
        // A negative index means no editor is registered for this type, object and property.
        const int i = reg.GetPropertyEditor(c.type, c.object, c.property);
        EXPECT_EQ(i < 0 ? std::string() : reg.GetItem(i).Editor, c.editor) << c.type->Name() << " " << c.property;
        if (i >= 0) {
            // Creating an instance through the found entry shows that the registration can build
            // its editor, not only name it.
            EXPECT_NE(reg.GetItem(i).Create(nullptr), nullptr) << c.editor;
        }
    }
}
