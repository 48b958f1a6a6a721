// Every way that changes an edit's text, driven into edits that refuse
// changes: read-only edits of every kind and editors switched off.  Keys,
// clipboard keys and messages, undo, an input-method commit, a drop and the
// edit's own calls all leave the text as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "gridbase/GRDEdit.h"
#include "gridbase/grdspin.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"

using namespace gui;

namespace exgridreadonlypaths {

struct TPath {
    const char* Name;
    std::function<void(TCustomEdit*)> Run;
};

void Key(TCustomEdit* e, uint16_t vk, TShiftState shift = {})
{
    sim::KeyDown(vk, shift, e);
    Application->ProcessMessages();
}

// Collapses the selection to a caret at `at`. Ctrl+Delete and Ctrl+Backspace use it, because with
// the whole text selected they would only delete a selection rather than a word.
void Caret(TCustomEdit* e, int at)
{
    e->SetSelStart(at);
    e->SetSelLength(0);
}

// Shift states shared by the key paths below. `kCtrl` combines with Z, X and V, and with Delete
// and Backspace for word deletion. `kShift` combines with Delete and Insert.
const TShiftState kCtrl{TShiftStateItem::ssCtrl}, kShift{TShiftStateItem::ssShift};

// Each path starts with the whole text selected.
const std::vector<TPath>& Paths()
{
    // Built once and shared by every Attack call. Each entry is one way to change the text. Paths
    // that end in simulated input pump messages so the edit has handled the input before the text
    // is compared; the Perform and direct-call paths act without pumping.
    static const std::vector<TPath> paths = {
        {"Ctrl+Z", [](TCustomEdit* e) { Key(e, 'Z', kCtrl); }},
        {"WM_UNDO", [](TCustomEdit* e) { e->Perform(WM_UNDO); }},
        {"EM_UNDO", [](TCustomEdit* e) { e->Perform(EM_UNDO); }},
        {"Undo", [](TCustomEdit* e) { e->Undo(); }},
        {"Ctrl+X", [](TCustomEdit* e) { Key(e, 'X', kCtrl); }},
        {"Ctrl+V", [](TCustomEdit* e) { Key(e, 'V', kCtrl); }},
        {"Shift+Delete", [](TCustomEdit* e) { Key(e, VK_DELETE, kShift); }},
        {"Shift+Insert", [](TCustomEdit* e) { Key(e, VK_INSERT, kShift); }},
        {"Delete", [](TCustomEdit* e) { Key(e, VK_DELETE); }},
        {"Backspace", [](TCustomEdit* e) { sim::KeyPress(VK_BACK, {}, e); Application->ProcessMessages(); }},
        {"Ctrl+Delete", [](TCustomEdit* e) { Caret(e, 1); Key(e, VK_DELETE, kCtrl); }},
        {"Ctrl+Backspace", [](TCustomEdit* e) { Caret(e, 2); sim::KeyPress(VK_BACK, kCtrl, e); Application->ProcessMessages(); }},
        {"typed", [](TCustomEdit* e) { sim::TypeText("9", e); Application->ProcessMessages(); }},
        {"input method", [](TCustomEdit* e) { sim::CommitText(e, "77"); Application->ProcessMessages(); }},
        {"drop", [](TCustomEdit* e) { sim::DropText(e, "55", 5, 5); Application->ProcessMessages(); }},
        {"WM_CUT", [](TCustomEdit* e) { e->Perform(WM_CUT); }},
        {"WM_PASTE", [](TCustomEdit* e) { e->Perform(WM_PASTE); }},
        {"WM_CLEAR", [](TCustomEdit* e) { e->Perform(WM_CLEAR); }},
        {"CutToClipboard", [](TCustomEdit* e) { e->CutToClipboard(); }},
        {"PasteFromClipboard", [](TCustomEdit* e) { e->PasteFromClipboard(); }},
        {"ClearSelection", [](TCustomEdit* e) { e->ClearSelection(); }},
    };
    return paths;
}

struct ReadOnlyPathsFixture : testing::Test {
    TForm Form{nullptr};
    ReadOnlyPathsFixture()
    {
        // Refused edits may beep, so a no-op handler replaces the beep for the life of the
        // fixture. The destructor clears it back to nullptr.
        SetMessageBeepHandler([](uint32_t) {});
        // The form is sized, shown and its messages pumped so that controls added later can take
        // focus and receive simulated keys.
        Form.SetBounds(0, 0, 700, 400);
        Form.Show();
        Application->ProcessMessages();
    }
    ~ReadOnlyPathsFixture() override { SetMessageBeepHandler(nullptr); }

    // The edit holds a typed change (so that there is something to undo),
    // then refuses changes; every path leaves its text.
    void Attack(const std::string& kind, TCustomEdit* e, const std::function<void(bool)>& refuse)
    {
        // Every failure reported inside this call carries the kind's label, such as "memo
        // read-only".
        SCOPED_TRACE(kind);
        e->SetFocus();
        Application->ProcessMessages();
        // The caret goes to the end so the typed "3" appends. For example, "42" becomes "423", and
        // that is the text every path must leave unchanged.
        Caret(e, static_cast<int>(e->Text().size()));
        sim::TypeText("3", e);
        Application->ProcessMessages();
        const std::string start = e->Text();
        // If the typing did not land, there would be nothing to undo and the check would prove
        // little. So this kind stops here rather than testing a text that never changed.
        ASSERT_EQ(start.back(), '3') << "the edit took no typing before it was made read-only";
        refuse(true);
        for (const TPath& p : Paths()) {
            // The clipboard is reset before every path so paste paths always offer "99", which
            // differs from the edit's text. The reset also clears anything a cut path that wrongly
            // succeeded left behind.
            Clipboard()->SetAsText("99");
            e->SelectAll();
            p.Run(e);
            EXPECT_EQ(e->Text(), start) << p.Name;
            // After a failure, changes are allowed for a moment and the text is restored. Each
            // later path then starts from the same text and reports only its own failure.
            if (e->Text() != start) {
                refuse(false);
                e->SetText(start);
                refuse(true);
            }
        }
    }
};

TEST_F(ReadOnlyPathsFixture, NoPathChangesAnEditThatRefusesChanges)
{
    auto* edit = new TEdit(&Form);
    auto* memo = new TMemo(&Form);
    auto* spin = new gridbase::TGrdSpinEdit(&Form);
    auto* button = new gridbase::TGrdEditBtn(&Form);
    int y = 10;
    // The four controls are stacked 40 pixels apart on the form.
    for (TWinControl* c : std::vector<TWinControl*>{edit, memo, spin, button}) {
        c->SetParent(&Form);
        c->SetBounds(10, y, 150, 24);
        y += 40;
    }
    // Each control starts from "42" so every Attack begins with a typed change on the same text.
    edit->SetText("42");
    Attack("edit read-only", edit, [&](bool on) { edit->SetReadOnly(on); });
    memo->SetText("42");
    Attack("memo read-only", memo, [&](bool on) { memo->SetReadOnly(on); });
    spin->SetValue(42);
    Attack("spin read-only", spin, [&](bool on) { spin->SetReadOnly(on); });
    // The previous Attack left the spin read-only. Clearing it and resetting the value means only
    // the editor-off state refuses changes in the next run.
    spin->SetReadOnly(false);
    spin->SetValue(42);
    // `refuse` is inverted here: refusing switches the editor off, and allowing switches it back
    // on.
    Attack("spin with its editor off", spin, [&](bool on) { spin->SetEditorEnabled(!on); });
    button->SetText("42");
    Attack("edit button read-only", button, [&](bool on) { button->SetReadOnly(on); });
    // As with the spin, read-only is cleared and the text reset so the second run tests the
    // editor-off state alone.
    button->SetReadOnly(false);
    button->SetText("42");
    Attack("edit button with its editor off", button, [&](bool on) { button->SetEditorEnabled(!on); });
}

// The grid's spin editor, open on a cell, made read-only or switched off
// (the grid's text editor has no read-only state of its own: a read-only
// cell opens no editor).
TEST_F(ReadOnlyPathsFixture, NoPathChangesAGridEditorThatRefusesChanges)
{
    auto* g = new grid::TExStringGrid(&Form);
    g->SetParent(&Form);
    g->SetBounds(0, 0, 600, 300);
    g->SetColCount(4);
    g->SetRowCount(4);
    // goEditing is added to the existing options so cells can open an in-place editor.
    g->SetOptions(g->Options() + TGridOptions{TGridOption::goEditing});
    grid::TEditorType type = grid::TEditorType::edNormal;
    // `type` is captured by reference and read whenever the grid asks which editor a cell uses.
    // `open` chooses the editor by setting `type` before ShowInplaceEdit.
    g->OnGetEditorType = [&](rtl::TObject*, int, int, grid::TEditorType& e) { e = type; };
    auto open = [&](grid::TEditorType t) {
        // Any open editor is hidden first, so the next ShowInplaceEdit opens fresh on the new
        // editor type and the cell's reset text.
        if (g->EditorMode()) g->HideInplaceEdit();
        type = t;
        // The cell gets "42" on each open, so both runs start from the same text.
        g->SetCells(1, 1, "42");
        // Cell (1,1) becomes the current cell so the in-place editor opens on it.
        g->MoveColRow(1, 1, true, false);
        g->SetFocus();
        g->ShowInplaceEdit();
        Application->ProcessMessages();
    };
    open(grid::TEditorType::edSpinEdit);
    Attack("grid spin editor read-only", g->EditSpin(), [&](bool on) { g->EditSpin()->SetReadOnly(on); });
    // Read-only is cleared before reopening so the second run refuses changes only through the
    // switched-off editor.
    g->EditSpin()->SetReadOnly(false);
    open(grid::TEditorType::edSpinEdit);
    Attack("grid spin editor off", g->EditSpin(), [&](bool on) { g->EditSpin()->SetEditorEnabled(!on); });
    // The editor is switched back on and closed so the grid ends with no refusing editor open.
    g->EditSpin()->SetEditorEnabled(true);
    g->HideInplaceEdit();
}

} // namespace exgridreadonlypaths
