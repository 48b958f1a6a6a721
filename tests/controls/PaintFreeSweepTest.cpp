// A paint handler that frees its control, the control's parent or its form
// (directly, through a posted call its pump lets through, or through a timer
// its pump lets through) stops the paint there: no step after the call out
// touches what was freed (the sanitized build tells), the paint hold is let
// go, and the program goes on.  Swept over every painted control of the
// toolkit and of the styled controls that calls out while painting (the
// chart's draw events, the selector panel's items, each of the styled
// grid's look and cell handlers, its floating footer, the report combo's
// item area), at the handler's 1st, 2nd and 3rd call.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "chart/PlotChart.h"
#include "controls/ExPageControl.h"
#include "controls/ExPanel.h"
#include "controls/ExSelectors.h"
#include "grid/ExGrid.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TabCtrls.h"
#include "reportout/qlrComboBox.h"

namespace gui {
// Declared here rather than taken from a header; after each run the test expects it to be false,
// so no paint hold is left behind when a paint stops early.
bool PaintUnderWay();  // of the toolkit layer
}

namespace paint_free_sweep {

using namespace gui;

// What a paint handler does at each call: counts, and at call k asks for
// the free the case sweeps.  Kept outside the controls, so it outlives them.
struct Hook {
    // Counts only calls from the test's repaints: the test sets it to 0 again after the first
    // pump, so the paints done while showing the form are not counted.
    int calls = 0;
    // The call at which atK fires, 1 to 3 in the sweep; while it stays 0, no call matches it.
    int k = 0;
    // The free to run at call k; it is empty once it has fired.
    std::function<void()> atK;
    void operator()()
    {
        // std::exchange clears atK before the call runs, so a handler entered again while the free
        // pumps the loop cannot fire it a second time. Calls past k never match, because calls
        // only grows. With k = 2, the first call makes calls 1 and does nothing; the second makes
        // it 2 and fires.
        if (++calls == k && atK) std::exchange(atK, nullptr)();
    }
    // Called by a handler after operator(): it reads the handler's capture
    // once more.  A handler run from its control's own event, freed with the
    // control, fails here under the sanitizers; one run from a copy does not.
    void ReadBack() { ++readBacks; }
    // Its value is not checked; what matters is the increment, a read of the Hook through the
    // handler's captured reference.
    int readBacks = 0;
};

// A custom control whose own Paint calls out.
class THookedControl : public TCustomControl {
public:
    // Holds the Hook by reference, so the Hook must outlive the control; in the test it is a local
    // of the loop body that outlives the form's deletion.
    THookedControl(rtl::TComponent* owner, Hook& hook) : TCustomControl(owner), FHook(hook) {}

protected:
    // Fills the client area red, then calls the hook as its last step, so this override touches
    // nothing of the control after the call out.
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
        FHook();
    }

private:
    // Reference to the Hook kept outside the control, which stays valid after the control is
    // deleted.
    Hook& FHook;
};

// Draws something with the control's canvas before the call out, so each handler does real
// painting before it may free what it paints on.
void Fill(TCanvas* c, const TRect& r)
{
    c->Brush()->SetColor(clLime);
    c->FillRect(r);
}

// Places the control on parent, with its paint handler calling hook; the
// control returned is the one whose paint calls out (the form itself for
// the form's own OnPaint).
using Maker = std::function<TControl*(TForm* form, TWinControl* parent, Hook& hook)>;

// A case of the sweep: name names the test instance and its trace, and make builds the control and
// hooks its handler.
struct PaintedControl {
    // Used as the gtest parameter name, so it keeps to letters, digits and underscores.
    const char* name;
    Maker make;
};

// The new control gets parent both as constructor argument and as visual parent, and sits at (5,
// 5) with the given size.
template <class T>
T* Place(TWinControl* parent, int w = 200, int h = 120)
{
    auto* c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(5, 5, w, h);
    return c;
}

// A chart whose draw event (set by arm) calls hook.
TControl* PlaceChart(TWinControl* parent, const std::function<void(chart::TPlotChart*)>& arm)
{
    // Sized 300 x 200 so the chart has room for its scales and data area.
    auto* c = Place<chart::TPlotChart>(parent, 300, 200);
    arm(c);
    return c;
}

// A styled grid of 5 x 8 with texts, whose handler (set by arm) calls hook.
TControl* PlaceGrid(TWinControl* parent, const std::function<void(grid::TExStringGrid*)>& arm)
{
    // Placed at 320 x 200, enough to show the 5 x 8 cells and, where set, the floating footer.
    auto* g = Place<grid::TExStringGrid>(parent, 320, 200);
    g->SetColCount(5);
    g->SetRowCount(8);
    // Fills column 1 of rows 1 to 7 with "1" to "7"; row 0 and the other columns keep no text.
    for (int r = 1; r < 8; ++r) g->SetCells(1, r, std::to_string(r));
    // The handler is set last, after the cells are filled.
    arm(g);
    return g;
}

// One entry per painted control; each maker returns the control that the test invalidates to bring
// its handler into the paint.
const PaintedControl kControls[] = {
    {"FormOnPaint",
     [](TForm* form, TWinControl*, Hook& hook) -> TControl* {
         // The form is returned as the painted control, so VictimOf gives the form for every
         // victim and all three victims free the form.
         form->OnPaint = [form, &hook](rtl::TObject*) {
             Fill(form->Canvas(), form->ClientRect());
             hook();
         };
         // Returns the form itself, as the Maker's note for the form's own OnPaint says.
         return form;
     }},
    {"PaintBox",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* b = Place<TPaintBox>(parent, 60, 60);
         b->OnPaint = [b, &hook](rtl::TObject*) {
             Fill(b->Canvas(), b->ClientRect());
             hook();
         };
         return b;
     }},
    {"CustomControlPaint",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* c = new THookedControl(parent, hook);
         c->SetParent(parent);
         c->SetBounds(5, 5, 80, 60);
         return c;
     }},
    {"OwnerDrawnListBox",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* lb = Place<TListBox>(parent);
         lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
         lb->SetItemHeight(18);
         for (const char* s : {"a", "b", "c", "d"}) lb->Items()->Add(s);
         // Paints through the control handed to the handler, not through a capture, so the lambda
         // holds only the Hook.
         lb->OnDrawItem = [&hook](TWinControl* c, int, const TRect& r, TOwnerDrawState) {
             Fill(c->GetCanvas(), r);
             hook();
         };
         return lb;
     }},
    {"OwnerDrawnComboBox",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* cb = Place<TComboBox>(parent, 150, 24);
         cb->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
         for (const char* s : {"a", "b"}) cb->Items()->Add(s);
         cb->SetItemIndex(0);
         cb->OnDrawItem = [&hook](TWinControl* c, int, const TRect& r, TOwnerDrawState) {
             Fill(c->GetCanvas(), r);
             hook();
         };
         return cb;
     }},
    {"OwnerDrawnTabControl",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* tc = Place<TCustomTabControl>(parent);
         for (const char* s : {"First", "Second", "Third"}) tc->Tabs()->AddObject(s, nullptr);
         tc->SetOwnerDraw(true);
         tc->OnDrawTab = [&hook](TCustomTabControl* c, int, const TRect& r, bool) {
             Fill(c->Canvas(), r);
             hook();
         };
         return tc;
     }},
    {"StatusBarOwnerDrawnPanels",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* sb = Place<TStatusBar>(parent, 200, 24);
         for (int i = 0; i < 3; ++i) {
             TStatusPanel* p = sb->AddPanel();
             p->SetWidth(50);
             p->SetStyle(TStatusPanelStyle::psOwnerDraw);
         }
         sb->OnDrawPanel = [&hook](TStatusBar* b, TStatusPanel*, const TRect& r) {
             Fill(b->Canvas(), r);
             hook();
         };
         return sb;
     }},
    {"DrawGridCells",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* g = Place<TDrawGrid>(parent);
         // Captures g for its canvas; after the call out the handler does not touch g again.
         g->OnDrawCell = [g, &hook](rtl::TObject*, int, int, TRect r, TGridDrawState) {
             Fill(g->Canvas(), r);
             hook();
         };
         return g;
     }},
    {"StyledPanelOnPaint",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* p = Place<controls::TExPanel>(parent);
         // Here and in the styled handlers below, ReadBack comes after the call out: it reads the
         // captured Hook reference through the handler once more.
         p->OnPaint = [&hook](rtl::TObject*, TCanvas* c, const TRect& r) {
             Fill(c, r);
             hook();
             hook.ReadBack();
         };
         return p;
     }},
    {"StyledPageControlOnDrawTab",
     [](TForm* form, TWinControl* parent, Hook& hook) -> TControl* {
         auto* pc = Place<controls::TExPageControl>(parent, 300, 160);
         for (int i = 0; i < 3; ++i) {
             auto* sheet = new controls::TExTabSheet(form);
             sheet->SetExPageControl(pc);
             sheet->SetCaption("Page " + std::to_string(i));
         }
         // Does no drawing; it only calls out and reads back.
         pc->OnDrawTab = [&hook](TCustomTabControl*, int, const TRect&, bool) {
             hook();
             hook.ReadBack();
         };
         return pc;
     }},
    {"SelectorPanelOnDrawItem",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* sp = Place<controls::TExSelectorPanel>(parent, 200, 160);
         for (int i = 0; i < 4; ++i) sp->Items()->Add()->SetCaption("item " + std::to_string(i));
         // The items are arranged before the first paint.
         sp->ArrangeItems();
         sp->OnDrawItem = [&hook](rtl::TObject*, int, const TRect&) {
             hook();
             hook.ReadBack();
         };
         return sp;
     }},
    {"ChartOnScaleTickDrawn",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceChart(parent, [&hook](chart::TPlotChart* c) {
             c->OnScaleTickDrawn = [&hook](rtl::TObject*, TCanvas*&, chart::TScaleType, double, int, int) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"ChartScaleOnBeforeAndAfterScaleRendered",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceChart(parent, [&hook](chart::TPlotChart* c) {
             c->ScaleControlX(1)->OnBeforeScaleRendered = [&hook](rtl::TObject*, TCanvas*) {
                 hook();
                 hook.ReadBack();
             };
             c->ScaleControlY(1)->OnAfterScaleRendered = [&hook](rtl::TObject*, TCanvas*) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"ChartOnScalesRendered",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceChart(parent, [&hook](chart::TPlotChart* c) {
             c->OnScalesRendered = [&hook](rtl::TObject*, TCanvas*&, int, int) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"ChartOnBeforeRenderData",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceChart(parent, [&hook](chart::TPlotChart* c) {
             c->OnBeforeRenderData = [&hook](rtl::TObject*, TCanvas*&, int, int) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"ChartOnDataRendered",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceChart(parent, [&hook](chart::TPlotChart* c) {
             c->OnDataRendered = [&hook](rtl::TObject*, TCanvas*&, int, int) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetCellColor",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetCellColor = [&hook](rtl::TObject*, int, int, TGridDrawState, TBrush*, TFont*) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetAlignment",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetAlignment = [&hook](rtl::TObject*, int, int, TAlignment&, grid::TVAlignment&) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetCellBorder",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetCellBorder = [&hook](rtl::TObject*, int, int, TPen*, grid::TCellBorders& b) {
                 // Sets a left and a bottom border for every cell, then calls out.
                 b = {grid::TCellBorder::cbLeft, grid::TCellBorder::cbBottom};
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetCellBorderProp",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             // This unhooked handler gives every cell a top border; the calls counted are those of
             // OnGetCellBorderProp.
             g->OnGetCellBorder = [](rtl::TObject*, int, int, TPen*, grid::TCellBorders& b) {
                 b = {grid::TCellBorder::cbTop};
             };
             g->OnGetCellBorderProp = [&hook](rtl::TObject*, int, int, TPen*, TPen*, TPen*, TPen*) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetCellGradient",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetCellGradient = [&hook](rtl::TObject*, int, int, TColor&, TColor&, TColor&, TColor&,
                                            grid::TCellGradientDirection&) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnIsFixedCell",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnIsFixedCell = [&hook](rtl::TObject*, int, int, bool&) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetWordWrap",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetWordWrap = [&hook](rtl::TObject*, int, int, bool&) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnGetDisplText",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnGetDisplText = [&hook](rtl::TObject*, int, int, std::string&) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnDrawCellAndOnCustomCellDraw",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnDrawCell = [&hook](rtl::TObject*, int, int, TRect, TGridDrawState) {
                 hook();
                 hook.ReadBack();
             };
             g->OnCustomCellDraw = [&hook](rtl::TObject*, TCanvas*, int, int, TGridDrawState, TRect, bool) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"GridOnPainted",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->OnPainted = [&hook](rtl::TObject*) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    // The floating footer asks OnGetCellColor for its own cells: the
    // scrolling columns of the last row, drawn fixed (the grid's own cells
    // there are not fixed).
    {"GridFloatingFooterCellColor",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->FloatingFooter()->SetVisible(true);
             g->FloatingFooter()->SetFooterStyle(grid::TFooterStyle::fsFixedLastRow);
             g->OnGetCellColor = [g, &hook](rtl::TObject*, int r, int c, TGridDrawState state, TBrush*, TFont*) {
                 // Calls out only for the footer's own cells: the last row (7 in this 5 x 8 grid),
                 // columns 1 to 4, drawn fixed. The grid's own cells of that row are not fixed
                 // there, so they pass by without calling out.
                 if (r == g->RowCount() - 1 && c >= 1 && state.Contains(TGridDrawStateItem::gdFixed)) {
                     hook();
                     hook.ReadBack();
                 }
             };
         });
     }},
    {"GridFloatingFooterOnFooterPaint",
     [](TForm*, TWinControl* parent, Hook& hook) {
         return PlaceGrid(parent, [&hook](grid::TExStringGrid* g) {
             g->FloatingFooter()->SetVisible(true);
             g->FloatingFooter()->SetFooterStyle(grid::TFooterStyle::fsFixedLastRow);
             g->OnFooterPaint = [&hook](rtl::TObject*, int, TCanvas*, TRect) {
                 hook();
                 hook.ReadBack();
             };
         });
     }},
    {"ReportComboOnDrawItemArea",
     [](TForm*, TWinControl* parent, Hook& hook) -> TControl* {
         auto* c = Place<qlr::TqlrComboBox>(parent, 80, 22);
         c->OnDrawItemArea = [&hook](TCanvas*, TRect) {
             hook();
             hook.ReadBack();
         };
         return c;
     }},
};

// Self and Parent fall back to the form when the painted control is the form itself.
enum class Victim { Self, Parent, Form };
// Direct frees inside the handler; the other two free from the message loop, pumped inside the
// handler, while the paint is still under way.
enum class Way { Direct, PostedCallInPump, TimerInPump };

// Names used only in the scoped trace of each run.
const char* Name(Victim v) { return v == Victim::Self ? "self" : v == Victim::Parent ? "parent" : "form"; }
const char* Name(Way w)
{
    return w == Way::Direct ? "direct" : w == Way::PostedCallInPump ? "posted call in a pump" : "timer in a pump";
}

// A few turns of the loop, enough for a show or an invalidate to be painted.
void Pump(int n = 4)
{
    for (int i = 0; i < n; ++i) Application->ProcessMessages();
}

// Lets the loop run from inside the paint until done, as a long draw does;
// the deadline is a hang guard only.
void PumpUntil(const bool& done)
{
    // A guard against a hang: if the free never comes, the loop gives up after 20 seconds and the
    // test's checks fail.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Runs at least three turns even when done is already set, then keeps going until done turns
    // true or the deadline passes.
    for (int i = 0; i < 3 || (!done && std::chrono::steady_clock::now() < until); ++i) Application->ProcessMessages();
}

// State of one run: the three objects that may be freed, whether a free has happened, and the
// timer for the timer way.
struct FreeRun {
    TForm* form = nullptr;
    TPanel* parent = nullptr;
    TControl* control = nullptr;
    bool freed = false;
    // Created without an owner, so it is not freed with the form and lives as long as the run.
    TTimer timer{nullptr};

    rtl::TObject* VictimOf(Victim v) const
    {
        // When the painted control is the form, every victim is the form; otherwise Form asks for
        // the form too.
        if (control == form || v == Victim::Form) return form;
        return v == Victim::Self ? static_cast<rtl::TObject*>(control) : parent;
    }
    void Free(Victim v)
    {
        // The victim is worked out before the form pointer is cleared, since VictimOf compares
        // against it.
        rtl::TObject* victim = VictimOf(v);
        freed = true;
        // Clears form only when the form is freed, so the test's closing delete of run.form is
        // then on a null pointer; after a self or parent free the form is still deleted by the
        // test.
        if (victim == form) form = nullptr;
        delete victim;
    }
    void CallOut(Victim v, Way w)
    {
        switch (w) {
        // Frees at once, inside the handler's call.
        case Way::Direct: Free(v); return;
        case Way::PostedCallInPump:
            // The queued call runs only when a pump takes it, and PumpUntil is that pump, run from
            // inside the paint.
            QueueInMainThread([this, v] { Free(v); });
            PumpUntil(freed);
            return;
        case Way::TimerInPump:
            // A 1 ms interval, so the first pumped turn after it elapses fires the timer.
            timer.SetInterval(1);
            timer.OnTimer = [this, v](rtl::TObject*) {
                // Switched off before the free, so the timer fires only once in a run.
                timer.SetEnabled(false);
                Free(v);
            };
            // The timer fires only from the pump below, not after the handler returns.
            timer.SetEnabled(true);
            PumpUntil(freed);
            return;
        }
    }
};

// One case per painted control, named after it.
class PaintFreeSweep : public ::testing::TestWithParam<PaintedControl> {};

TEST_P(PaintFreeSweep, AHandlerFreeingItsControlParentOrFormStopsThePaint)
{
    // Called again for each parameter instance before any form is made.
    Application->Initialize();
    const PaintedControl& pc = GetParam();
    for (Victim v : {Victim::Self, Victim::Parent, Victim::Form}) {
        for (Way w : {Way::Direct, Way::PostedCallInPump, Way::TimerInPump}) {
            for (int k = 1; k <= 3; ++k) {
                SCOPED_TRACE(std::string(pc.name) + ", frees " + Name(v) + ", " + Name(w) + ", at call " +
                             std::to_string(k));
                FreeRun run;
                Hook hook;
                run.form = new TForm(nullptr);
                run.form->SetBounds(0, 0, 360, 240);
                run.parent = new TPanel(run.form);
                run.parent->SetParent(run.form);
                run.parent->SetBounds(5, 5, 340, 220);
                // The control comes back placed on the panel; for the form case it is the form
                // itself.
                run.control = pc.make(run.form, run.parent, hook);
                run.form->Show();
                // The first pump shows and paints everything; the calls made then are thrown away
                // just below.
                Pump();
                hook.calls = 0;
                hook.k = k;
                // Captures run by reference; run lives to the end of this loop body, past every
                // free.
                hook.atK = [&run, v, w] { run.CallOut(v, w); };
                // Each repaint calls the handler at least once: k is met
                // within k repaints.
                for (int round = 0; round < 2 * k && !run.freed; ++round) {
                    // Invalidate only marks the control for a repaint; the pump after it paints
                    // it.
                    run.control->Invalidate();
                    Pump();
                }
                // One more set of turns after the free, for what the stopped paint left queued.
                Pump();
                // The free must have happened within the rounds, so each run really exercises a
                // call out at call k.
                EXPECT_TRUE(run.freed);
                // Checked after the extra pump: the paint hold must be let go even though the
                // paint stopped at the call out.
                EXPECT_FALSE(PaintUnderWay());
                // What stands goes; the freed widgets with the next turns of the loop.
                delete run.form;
                Pump();
            }
        }
    }
}

// Instantiates one test per entry of kControls, each named after its entry, with the 27 mixes of
// victim, way and k run inside it.
INSTANTIATE_TEST_SUITE_P(Controls, PaintFreeSweep, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<PaintedControl>& info) {
                             return std::string(info.param.name);
                         });

} // namespace paint_free_sweep
