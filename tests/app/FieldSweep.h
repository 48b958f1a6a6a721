// The field sweep of the program's dialogs: every edit and combo box of a
// dialog, taken from the dialog itself at run time (a new field cannot be
// missed), is driven with extreme values and then Enter, Tab and OK.  The
// dialog must answer: it closes with a result, or it stays open with a
// message, and what a message quotes is what was typed.  The main window
// is painted after every step.  Each step runs under a hang guard; its
// times are printed as figures, never checked.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HangWatch.h"
#include "platform/rtl/ScopeGuard.h"
#include "app/MapData.h"
#include "app/XmlFiles.h"
#include "controls/ExCombo.h"
#include "controls/ExEdit.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

namespace apptest {

// The catalogue's 360 x 180 preview picture as a main window's map.  A
// dialog closed by OK (an eclipse chosen, settings changed) has the main
// window compute its map again, which no step checks; on this map that takes
// a fraction of the step's time it takes on the full-size one.
inline app::TMapData SweepMap()
{
    app::TMapData d = app::GeneralMapData;
    d.ResourceName = "WORLD_360";
    d.Width = 360;
    d.Height = 180;
    d.X0 = 180;
    d.Y0 = 90;
    d.X1 = 180;
    d.Y1 = 90;
    return d;
}

struct TSweepValue {
    std::string Name;
    std::string Text;
};

inline const std::vector<TSweepValue>& SweepValues()
{
    static const std::vector<TSweepValue> values = [] {
        std::string mega(1u << 20, '9');
        std::string huge;
        huge.reserve(16u << 20);
        while (huge.size() < (16u << 20)) huge += "Aa0 ";
        return std::vector<TSweepValue>{
            {"-2^31", "-2147483648"}, {"2^31-1", "2147483647"}, {"1e308", "1e308"}, {"-1e308", "-1e308"},
            {"NaN", "NaN"},           {"inf", "inf"},           {"0", "0"},         {"1 MB", mega},
            {"16 MB", huge},          {"non-Latin", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC "
                                                   "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
        };
    }();
    return values;
}

// The edits and combo boxes of a form, in the order of its controls.
inline void CollectFields(gui::TWinControl* parent, std::vector<gui::TWinControl*>& fields)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* w = dynamic_cast<gui::TWinControl*>(parent->Controls(i));
        if (!w) continue;
        if (dynamic_cast<gui::TCustomEdit*>(w) || dynamic_cast<gui::TCustomComboBox*>(w))
            fields.push_back(w);
        else
            CollectFields(w, fields);
    }
}

inline std::vector<gui::TWinControl*> FormFields(gui::TWinControl* form)
{
    std::vector<gui::TWinControl*> fields;
    CollectFields(form, fields);
    return fields;
}

// A field's name for the figures: its component name, its own label, or
// the label beside or above it.
inline std::string FieldName(gui::TWinControl* field)
{
    if (!field->Name().empty()) return field->Name();
    if (auto* e = dynamic_cast<controls::TExEdit*>(field); e && !e->LabelCaption().empty()) return e->LabelCaption();
    if (auto* c = dynamic_cast<controls::TExCustomCombo*>(field); c && !c->LabelCaption().empty())
        return c->LabelCaption();
    gui::TWinControl* parent = field->Parent();
    std::string best;
    int bestDistance = INT_MAX;
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        auto* l = dynamic_cast<gui::TCustomLabel*>(parent->Controls(i));
        if (!l || l->Caption().empty()) continue;
        const int beside = std::abs(l->Top() - field->Top()) <= 8 && l->Left() < field->Left()
                               ? field->Left() - l->Left() : INT_MAX;
        const int above = l->Top() < field->Top() && field->Top() - l->Top() <= 30 &&
                                  std::abs(l->Left() - field->Left()) <= 40
                              ? field->Top() - l->Top() : INT_MAX;
        const int d = std::min(beside, above);
        if (d < bestDistance) bestDistance = d, best = l->Caption();
    }
    if (!best.empty()) return best;
    return field->ClassName();
}

inline bool ListOnly(gui::TWinControl* field)
{
    auto* c = dynamic_cast<gui::TCustomComboBox*>(field);
    return c && c->Style() == gui::TComboBoxStyle::csDropDownList;
}

// Shows the pages a field lies on.
inline void ShowPagesOf(gui::TWinControl* field)
{
    for (gui::TWinControl* p = field->Parent(); p; p = p->Parent())
        if (auto* sheet = dynamic_cast<gui::TTabSheet*>(p); sheet && sheet->PageControl())
            sheet->PageControl()->SetActivePage(sheet);
}

inline void SetFieldText(gui::TWinControl* field, const std::string& text)
{
    if (auto* e = dynamic_cast<controls::TExEdit*>(field))
        e->SetText(text);
    else
        field->SetText(text);
}

inline gui::TButton* FindButton(gui::TWinControl* parent, bool cancel)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (auto* b = dynamic_cast<gui::TButton*>(parent->Controls(i));
            b && b->Visible() && b->Enabled() && (cancel ? b->Cancel() : b->Default()))
            return b;
        if (auto* w = dynamic_cast<gui::TWinControl*>(parent->Controls(i)))
            if (gui::TButton* b = FindButton(w, cancel)) return b;
    }
    return nullptr;
}

// What a message quotes ("...") is the start of what was typed.
inline bool QuotesOnlyTheTypedText(const std::string& message, const std::string& typed)
{
    const std::string printable = app::PrintableExcerpt(typed, 400);
    std::size_t at = 0;
    while ((at = message.find('"', at)) != std::string::npos) {
        const std::size_t end = message.find('"', at + 1);
        if (end == std::string::npos) return false;
        std::string quoted = message.substr(at + 1, end - at - 1);
        if (quoted.size() >= 3 && quoted.compare(quoted.size() - 3, 3, "...") == 0) quoted.resize(quoted.size() - 3);
        if (typed.rfind(quoted, 0) != 0 && printable.rfind(quoted, 0) != 0) return false;
        at = end + 1;
    }
    return true;
}

struct TSweepStep {
    std::string Dialog, Field, Value;
    bool Closed = false;               // by Enter or OK
    std::string Caption;               // the dialog's caption when it changed (a filter's count)
    std::vector<std::string> Messages; // shown meanwhile
    double Seconds = 0, PaintSeconds = 0;
};

// Drives the dialogs a command shows.  show() runs the command, which shows
// the dialog modally and returns when it has closed; while it is open the
// idle hook drives field number Field with Value, then OK, and cancels
// what stays open.
class TFieldSweep {
public:
    TFieldSweep(gui::TScriptedDialogService& dialogs, std::function<double()> paintMain)
        : FDialogs(dialogs), FPaintMain(std::move(paintMain))
    {
    }

    // Sweeps every field of the dialog; returns the steps.
    std::vector<TSweepStep> Sweep(const std::string& dialog, const std::function<void()>& show)
    {
        std::vector<TSweepStep> steps;
        // The first showing lists the fields.
        std::vector<std::string> names;
        RunShown(show, [&](gui::TCustomForm* form) {
            for (gui::TWinControl* f : FormFields(form))
                names.push_back(std::to_string(names.size() + 1) + " " + FieldName(f));
            Leave(form);
        });
        EXPECT_FALSE(names.empty()) << dialog << ": no fields found";
        for (std::size_t k = 0; k < names.size(); ++k) {
            for (const TSweepValue& v : SweepValues()) {
                TSweepStep step;
                step.Dialog = dialog, step.Field = names[k], step.Value = v.Name;
                FDialogs.Calls.clear();
                tectest::THangWatch watch(dialog + ", field " + names[k] + ", value " + v.Name, 120);
                const auto t0 = std::chrono::steady_clock::now();
                bool driven = false;
                const bool stayedOpen = RunShown(show, [&](gui::TCustomForm* form) {
                    const std::vector<gui::TWinControl*> fields = FormFields(form);
                    if (k >= fields.size()) return Leave(form);
                    driven = true;
                    const std::string caption = form->Caption();
                    step.Closed = Drive(form, fields[k], v.Text);
                    if (form->Caption() != caption) step.Caption = form->Caption();
                    if (!step.Closed) Leave(form);
                });
                if (stayedOpen) step.Closed = false;
                step.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                for (const auto& call : FDialogs.Calls)
                    if (call.Kind == "MessageDlg" || call.Kind == "MessageBox") step.Messages.push_back(call.Text);
                step.PaintSeconds = FPaintMain();
                watch.Done();
                Check(step, v.Text, driven);
                steps.push_back(std::move(step));
            }
        }
        return steps;
    }

    static void Print(const std::vector<TSweepStep>& steps)
    {
        for (const TSweepStep& s : steps) {
            const std::string outcome =
                s.Closed ? (s.Messages.empty() ? "closed" : "closed, told: " + app::PrintableExcerpt(s.Messages[0], 70))
                         : !s.Messages.empty() ? "told: " + app::PrintableExcerpt(s.Messages[0], 70)
                : !s.Caption.empty()  ? "shows: " + app::PrintableExcerpt(s.Caption, 60)
                                      : "kept open";
            std::printf("[ sweep    ] %-22s | %-28s | %-9s | %7.3f s | paint %6.3f s | %s\n", s.Dialog.c_str(),
                        app::PrintableExcerpt(s.Field, 28).c_str(), s.Value.c_str(), s.Seconds, s.PaintSeconds,
                        outcome.c_str());
        }
        std::fflush(stdout);
    }

private:
    // Runs show() with an idle hook that hands the first new visible form
    // to act once; any further form is cancelled.
    // Answers whether the dialog stayed open after the act.
    bool RunShown(const std::function<void()>& show, const std::function<void(gui::TCustomForm*)>& act)
    {
        bool stayedOpen = false;
        std::set<gui::TCustomForm*> before;
        for (int i = 0; i < gui::Screen->FormCount(); ++i)
            if (gui::Screen->Forms(i)->Visible()) before.insert(gui::Screen->Forms(i));
        gui::TCustomForm* ours = nullptr;
        bool acting = false;
        gui::TApplicationEvents hook(nullptr);
        // An idle hook that acted does not let the loop wait for the next
        // event: what it did (a modal result set, a click) is looked at
        // at once, not when some timer next fires.
        hook.OnIdle = [&](rtl::TObject*, bool& done) {
            done = true;
            if (acting) return;
            rtl::TRestoreOnExit busy(acting, true);
            for (int i = 0; i < gui::Screen->FormCount(); ++i) {
                gui::TCustomForm* f = gui::Screen->Forms(i);
                if (!f->Visible() || before.count(f)) continue;
                if (!ours) {
                    ours = f;
                    act(f);
                    done = false;
                    return;
                }
                if (f != ours) {
                    f->SetModalResult(gui::mrCancel);
                    done = false;
                } else if (f->ModalResult() == gui::mrNone) {
                    // The dialog refused to close after the act (its close
                    // query said no): it stayed open, so it is left.
                    stayedOpen = true;
                    Leave(f);
                    done = false;
                }
            }
        };
        show();
        hook.OnIdle = nullptr;
        EXPECT_NE(ours, nullptr) << "no dialog was shown";
        return stayedOpen;
    }

    // The value, Enter, Tab, then OK; true when the dialog closed.
    static bool Drive(gui::TCustomForm* form, gui::TWinControl* field, const std::string& text)
    {
        ShowPagesOf(field);
        gui::Application->ProcessMessages();
        if (field->CanFocus()) field->SetFocus();
        if (ListOnly(field)) {
            auto* c = static_cast<gui::TCustomComboBox*>(field);
            long long index = 0;
            try {
                index = std::stoll(text.substr(0, 20));
            } catch (const std::exception&) {
                index = -1;
            }
            c->SetItemIndex(static_cast<int>(std::clamp<long long>(index, INT_MIN, INT_MAX)));
        } else {
            SetFieldText(field, text);
        }
        const auto open = [form] { return form->Visible() && form->ModalResult() == gui::mrNone; };
        gui::sim::KeyPress(gui::VK_RETURN, {}, field);
        if (open() && field->Focused()) gui::sim::KeyPress(gui::VK_TAB, {}, field);
        if (open())
            if (gui::TButton* ok = FindButton(form, false)) gui::sim::Click(ok, 4, 4);
        gui::Application->ProcessMessages();
        return !open();
    }

    static void Leave(gui::TCustomForm* form)
    {
        if (!form->Visible() || form->ModalResult() != gui::mrNone) return;
        if (gui::TButton* cancel = FindButton(form, true))
            gui::sim::Click(cancel, 4, 4);
        if (form->Visible() && form->ModalResult() == gui::mrNone) form->SetModalResult(gui::mrCancel);
    }

    static void Check(const TSweepStep& s, const std::string& typed, bool driven)
    {
        SCOPED_TRACE(s.Dialog + ", " + s.Field + ", " + s.Value);
        EXPECT_TRUE(driven);
        // Kept open without a word or a new caption is no answer.
        EXPECT_TRUE(s.Closed || !s.Messages.empty() || !s.Caption.empty());
        for (const std::string& m : s.Messages) {
            EXPECT_LT(m.size(), 2000u) << app::PrintableExcerpt(m, 200);
            EXPECT_TRUE(QuotesOnlyTheTypedText(m, typed)) << app::PrintableExcerpt(m, 300);
        }
    }

    gui::TScriptedDialogService& FDialogs;
    std::function<double()> FPaintMain;
};

} // namespace apptest
