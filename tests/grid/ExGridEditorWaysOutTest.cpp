// Every way a user leaves a special editor (Enter, Tab, an arrow, a click
// on another cell, the focus going to another control) after changing its
// value: the value is validated once, before the edit is reported done, and
// becomes one undo step that holds exactly the text the cell got.  An
// unreadable date is refused, never stored as the zero date.  The caller's
// edit link (in the cell and on its pop-up form) goes the same ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestFormatSettings.h"
#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;
using gui::TGridOption;

namespace {

// A caller's link over a plain one-line edit: only the key-down event is
// handed to the link, as its contract asks.
struct LineLink : TEditLink {
    using TEditLink::TEditLink;
    gui::TEdit* Ed = nullptr;
    void CreateEditor(gui::TWinControl* parent) override
    {
        if (!Ed) {
            Ed = new gui::TEdit(this);
            Ed->SetAutoSelect(false);
            Ed->OnKeyDown = [this](rtl::TObject* s, uint16_t& k, gui::TShiftState sh) { EditKeyDown(s, k, sh); };
        }
        Ed->SetParent(parent);
    }
    gui::TWinControl* GetEditControl() override { return Ed; }
    std::string GetEditorValue() override { return Ed ? Ed->Text() : std::string(); }
    void SetEditorValue(const std::string& v) override { Ed->SetText(v); }
};

struct WaysOutFixture : testing::Test {
    ScopedFormatSettings Saved;
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    gridbase::ZAdiZaviDuraRavi* History;
    TEditorType Type = TEditorType::edNormal;
    std::vector<std::string> Log;
    gui::TEdit* Other;  // another control of the form
    LineLink Link{nullptr};  // the editor of edCustom
    WaysOutFixture()
    {
        rtl::FormatSettings().DateSeparator = '/';
        rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
        rtl::FormatSettings().TimeSeparator = ':';
        rtl::FormatSettings().ShortTimeFormat = "hh:nn";
        rtl::FormatSettings().DecimalSeparator = '.';
        gui::SetMessageBeepHandler([](uint32_t) {});
        Form.SetBounds(0, 0, 700, 400);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 620, 300);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(6);
        G->SetRowCount(6);
        G->SetDefaultColWidth(100);
        G->SetDefaultRowHeight(24);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing, TGridOption::goTabs});
        G->OnGetEditorType = [this](rtl::TObject*, int c, int r, TEditorType& e) {
            if (c == 2 && r == 2) e = Type;
        };
        History = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(History);
        G->OnCellValidate = [this](rtl::TObject*, int c, int r, std::string& v, bool&) {
            Log.push_back("validate " + std::to_string(c) + "," + std::to_string(r) + " " + v);
        };
        G->OnEditingDone = [this](rtl::TObject*) { Log.push_back("done"); };
        Other = new gui::TEdit(&Form);
        Other->SetParent(&Form);
        Other->SetBounds(630, 10, 60, 24);
        Link.PopupWidth = 120;
        Link.PopupHeight = 30;
        G->SetEditLink(&Link);
        Form.Show();
        G->SetFocus();
        gui::Application->ProcessMessages();
    }
    ~WaysOutFixture() override
    {
        G->SetEditLink(nullptr);
        gui::SetMessageBeepHandler(nullptr);
    }
    gui::TWinControl* Open(const std::string& text, TEditorType type, TEditStyle style = TEditStyle::esInplace)
    {
        Type = type;
        Link.EditStyle = style;
        G->SetCells(2, 2, text);
        G->MoveColRow(2, 2, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        gui::TWinControl* c = type == TEditorType::edNormal ? G->InplaceEditor() : G->EditCtrl();
        return c && c->Visible() ? c : nullptr;
    }
    // The user's change of the open editor's value.
    static void Change(TEditorType type, gui::TWinControl* ed)
    {
        using E = TEditorType;
        switch (type) {
        case E::edSpinEdit:
        case E::edFloatSpinEdit: gui::sim::KeyDown(gui::VK_PRIOR, {}, ed); break;
        case E::edDateSpinEdit:
            if (auto* e = dynamic_cast<gui::TCustomEdit*>(ed)) e->SelectAll();
            gui::sim::TypeText("06/03/2024", ed);
            break;
        case E::edUnitEditBtn: gui::sim::TypeText("5", ed); break;
        case E::edNumericEditBtn:
            if (auto* c = dynamic_cast<gui::TCustomEdit*>(ed)) c->SetSelStart(static_cast<int>(c->Text().size()));
            gui::sim::TypeText("5", ed);
            break;
        case E::edDateEdit:
        case E::edDateTimeEdit: gui::sim::KeyDown(gui::VK_UP, {}, ed); break;  // the day field
        default:
            if (auto* e = dynamic_cast<TExInplaceEdit*>(ed)) e->SetSel(static_cast<int>(e->EditText().size()), 0);
            else if (auto* c = dynamic_cast<gui::TCustomEdit*>(ed)) c->SetSelStart(static_cast<int>(c->Text().size()));
            gui::sim::TypeText("c", ed);
            break;
        }
    }
    gui::TPoint Mid(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
    enum class Way { Enter, Tab, Arrow, Click, Focus };
    void LeaveBy(Way w, gui::TWinControl* ed, uint16_t arrow)
    {
        if (w == Way::Click) {
            const gui::TPoint p = Mid(4, 4);
            gui::sim::Click(G, p.X, p.Y);
        } else if (w == Way::Focus) {
            Other->SetFocus();
        } else {
            const uint16_t key = w == Way::Enter ? uint16_t(gui::VK_RETURN) : w == Way::Tab ? uint16_t(gui::VK_TAB) : arrow;
            gui::sim::KeyDown(key, {}, ed);
        }
        gui::Application->ProcessMessages();
    }
};

using Way = WaysOutFixture::Way;

const char* Name(Way w)
{
    switch (w) {
    case Way::Enter: return "Enter";
    case Way::Tab: return "Tab";
    case Way::Arrow: return "arrow";
    case Way::Click: return "click";
    default: return "focus to another control";
    }
}

} // namespace

// Editor kinds x ways out: each changed value is validated once, before the
// edit is reported done, the cell holds it, and one Undo takes it back
// while Redo brings back exactly that text.
TEST_F(WaysOutFixture, EveryWayOutValidatesOnceAndRecordsOneStep)
{
    using E = TEditorType;
    struct Kind {
        const char* Name;
        E Type;
        const char* Before;
        const char* After;  // the text the cell holds after the change
        uint16_t Arrow;     // the kind's leaving arrow (a page key for the date picker); 0: none
        TEditStyle Style = TEditStyle::esInplace;  // of the edit link
    } kinds[] = {
        {"text", E::edNormal, "ab", "abc", gui::VK_DOWN},
        {"spin", E::edSpinEdit, "7", "8", gui::VK_DOWN},
        {"float spin", E::edFloatSpinEdit, "1.50", "1.60", gui::VK_DOWN},
        {"date spin", E::edDateSpinEdit, "05/03/2024", "06/03/2024", gui::VK_DOWN},
        {"combo", E::edComboEdit, "ab", "abc", gui::VK_DOWN},
        {"edit button", E::edEditBtn, "ab", "abc", gui::VK_DOWN},
        {"unit", E::edUnitEditBtn, "12 kg", "125 kg", gui::VK_DOWN},
        {"date", E::edDateEdit, "05/03/2024", "06/03/2024", gui::VK_NEXT},
        {"date-time", E::edDateTimeEdit, "05/03/2024 10:30", "06/03/2024 10:30", 0},
        {"link", E::edCustom, "ab", "abc", gui::VK_DOWN},
        {"pop-up link", E::edCustom, "ab", "abc", gui::VK_DOWN, TEditStyle::esPopup},
    };
    for (const Kind& k : kinds)
        for (Way w : {Way::Enter, Way::Tab, Way::Arrow, Way::Click, Way::Focus}) {
            // A click out of the text editor keeps its text unvalidated
            // (the edit-end tests hold it); a kind without a leaving arrow
            // has no arrow case.
            if ((w == Way::Click && k.Type == E::edNormal) || (w == Way::Arrow && !k.Arrow)) continue;
            SCOPED_TRACE(std::string(k.Name) + " " + Name(w));
            History = new gridbase::ZAdiZaviDuraRavi(&Form);  // a history of this case alone
            G->SetUndoRedo(History);
            gui::TWinControl* ed = Open(k.Before, k.Type, k.Style);
            ASSERT_NE(ed, nullptr);
            Change(k.Type, ed);
            Log.clear();
            LeaveBy(w, ed, k.Arrow);
            const std::vector<std::string> want{std::string("validate 2,2 ") + k.After, "done"};
            EXPECT_EQ(Log, want);
            EXPECT_EQ(G->Cells(2, 2), k.After);
            if (G->SpecialEditorOpen()) G->HideInplaceEdit();
            G->MoveColRow(1, 1, true, false);
            History->Undo();
            EXPECT_EQ(G->Cells(2, 2), k.Before);
            History->Redo();
            EXPECT_EQ(G->Cells(2, 2), k.After);
            History->Undo();
            EXPECT_EQ(G->Cells(2, 2), k.Before) << "one step for one edit";
            EXPECT_FALSE(History->CanUndo()) << "one step for one edit";
        }
}


// A date or time the spin cannot read is refused however the user leaves:
// no handler is asked, the cell keeps its value (never the zero date) and
// the editor stays open on the edited cell (closes when the focus goes to
// another control).
TEST_F(WaysOutFixture, UnreadableSpinDateIsRefusedEveryWayOut)
{
    G->SetShowNullDates(true);
    struct Kind {
        TEditorType Type;
        const char* Before;
    } kinds[] = {{TEditorType::edDateSpinEdit, "05/03/2024"}, {TEditorType::edTimeSpinEdit, "10:30"}};
    for (const Kind& k : kinds)
        for (Way w : {Way::Enter, Way::Tab, Way::Arrow, Way::Click, Way::Focus}) {
            SCOPED_TRACE(std::string(k.Before) + " " + Name(w));
            gui::TWinControl* ed = Open(k.Before, k.Type);
            ASSERT_NE(ed, nullptr);
            if (auto* e = dynamic_cast<gui::TCustomEdit*>(ed)) e->SelectAll();
            gui::sim::TypeText("31/xx", ed);
            Log.clear();
            LeaveBy(w, ed, gui::VK_DOWN);
            EXPECT_EQ(G->Cells(2, 2), k.Before);
            if (w == Way::Focus) {
                // The editor closes with the focus; the edit is over.
                EXPECT_EQ(Log, std::vector<std::string>{"done"});
                EXPECT_FALSE(G->SpecialEditorOpen());
                continue;
            }
            EXPECT_EQ(Log, std::vector<std::string>{});
            EXPECT_TRUE(G->SpecialEditorOpen());
            EXPECT_EQ(G->Col(), 2);
            EXPECT_EQ(G->Row(), 2);
            G->HideInplaceEdit();  // closing it stores nothing either
            EXPECT_EQ(G->Cells(2, 2), k.Before);
        }
}

// A value the handler refuses, the focus going to another control: the
// value is not stored, no undo step is made, the editor closes and the
// other control keeps the focus.
TEST_F(WaysOutFixture, FocusToAnotherControlStoresNoRefusedValue)
{
    using E = TEditorType;
    G->OnCellValidate = [this](rtl::TObject*, int, int, std::string& v, bool& valid) {
        Log.push_back("validate " + v);
        valid = false;
    };
    struct Kind {
        const char* Name;
        E Type;
        const char* Before;
        TEditStyle Style = TEditStyle::esInplace;  // of the edit link
    } kinds[] = {
        {"link", E::edCustom, "ab"}, {"pop-up link", E::edCustom, "ab", TEditStyle::esPopup},
        {"text", E::edNormal, "ab"},          {"spin", E::edSpinEdit, "7"},
        {"float spin", E::edFloatSpinEdit, "1.50"}, {"date spin", E::edDateSpinEdit, "05/03/2024"},
        {"combo", E::edComboEdit, "ab"},      {"edit button", E::edEditBtn, "ab"},
        {"numeric button", E::edNumericEditBtn, "12"}, {"unit", E::edUnitEditBtn, "12 kg"},
        {"date", E::edDateEdit, "05/03/2024"}, {"date-time", E::edDateTimeEdit, "05/03/2024 10:30"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.Name);
        History = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(History);
        gui::TWinControl* ed = Open(k.Before, k.Type, k.Style);
        ASSERT_NE(ed, nullptr);
        Change(k.Type, ed);
        Log.clear();
        LeaveBy(Way::Focus, ed, 0);
        ASSERT_FALSE(Log.empty());
        EXPECT_EQ(Log.front().rfind("validate ", 0), 0u);
        EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& l) { return l.rfind("validate", 0) == 0; }), 1);
        EXPECT_EQ(G->Cells(2, 2), k.Before);
        EXPECT_FALSE(History->CanUndo());
        EXPECT_FALSE(G->SpecialEditorOpen());
        EXPECT_TRUE(Other->Focused());
        G->SetFocus();
        gui::Application->ProcessMessages();
        if (G->EditorMode()) G->HideInplaceEdit();
    }
}

// The edit link, in the cell and on its pop-up form, with a value the
// handler refuses: Enter, Tab, an arrow and a click on another cell each
// validate it once and report nothing done; the editor stays open on the
// cell with the value typed, the cell keeps its text and no undo step is
// made.  Esc afterwards validates nothing, stores nothing and makes no step.
TEST_F(WaysOutFixture, LinkKeepsARefusedValueOpenOnEveryWayOut)
{
    G->OnCellValidate = [this](rtl::TObject*, int, int, std::string& v, bool& valid) {
        Log.push_back("validate " + v);
        valid = false;
    };
    for (TEditStyle style : {TEditStyle::esInplace, TEditStyle::esPopup})
        for (Way w : {Way::Enter, Way::Tab, Way::Arrow, Way::Click}) {
            SCOPED_TRACE(std::string(style == TEditStyle::esPopup ? "pop-up " : "in place ") + Name(w));
            History = new gridbase::ZAdiZaviDuraRavi(&Form);
            G->SetUndoRedo(History);
            gui::TWinControl* ed = Open("ab", TEditorType::edCustom, style);
            ASSERT_NE(ed, nullptr);
            Change(TEditorType::edCustom, ed);
            Log.clear();
            LeaveBy(w, ed, gui::VK_DOWN);
            EXPECT_EQ(Log, std::vector<std::string>{"validate abc"});
            EXPECT_EQ(G->Cells(2, 2), "ab");
            EXPECT_TRUE(G->SpecialEditorOpen());
            EXPECT_TRUE(ed->Visible());
            EXPECT_EQ(Link.GetEditorValue(), "abc");
            EXPECT_EQ(G->Col(), 2);
            EXPECT_EQ(G->Row(), 2);
            EXPECT_FALSE(History->CanUndo());

            Log.clear();
            gui::sim::KeyDown(gui::VK_ESCAPE, {}, ed);
            gui::Application->ProcessMessages();
            EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                                    [](const std::string& l) { return l.rfind("validate", 0) == 0; }),
                      0);
            EXPECT_FALSE(G->SpecialEditorOpen());
            EXPECT_EQ(G->Cells(2, 2), "ab");
            EXPECT_FALSE(History->CanUndo());
            if (Link.PopupForm()) {
                EXPECT_FALSE(Link.PopupForm()->Visible());
            }
        }
}
