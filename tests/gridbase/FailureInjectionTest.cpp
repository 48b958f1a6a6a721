// The grid base's events raising on their 1st, 2nd, ... call during the
// operations that fire them: undo and redo (one change and a sequence),
// painting, the integer lists, the picture, the spin editor and the edit
// button.  After each fault: it reached the caller (or the application's
// handler, for a paint), the component is as before or as after, the same
// operation works again and fires the event again, painting works and the
// component goes cleanly.  The events come from the table beside this file,
// checked against the headers.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "gridbase/BaseGrid.h"
#include "gridbase/ExObj.h"
#include "gridbase/GDIPicture.h"
#include "gridbase/GRDEdit.h"
#include "gridbase/grdspin.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/TestPaths.h"

namespace failure_injection_test {

using namespace gridbase;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// A grid whose drawing hooks a probe may stand in front of.
struct HookGrid : TBaseGrid {
    using TBaseGrid::TBaseGrid;
    TFaultPlan* drawCellText = nullptr;
    TFaultPlan* visualProperties = nullptr;
    void DrawCellText(gui::TCanvas* canvas, int c, int r, const gui::TRect& rect, gui::TGridDrawState state) override
    {
        if (drawCellText) drawCellText->Hit();
        TBaseGrid::DrawCellText(canvas, c, r, rect, state);
    }
    void GetVisualProperties(int c, int r, gui::TGridDrawState& state, bool print, bool select, bool remap,
                             gui::TBrush& brush, TColor& colorTo, TColor& mirrorColor, TColor& mirrorColorTo,
                             gui::TFont& font, gui::TAlignment& hal, TVAlignment& val, bool& wrap,
                             TCellGradientDirection& gd) override
    {
        if (visualProperties) visualProperties->Hit();
        TBaseGrid::GetVisualProperties(c, r, state, print, select, remap, brush, colorTo, mirrorColor, mirrorColorTo,
                                       font, hal, val, wrap, gd);
    }
};

// A grid of 5 x 5 cells with an undo history: two single changes, then a
// sequence of three.
struct GridRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    HookGrid* grid;
    ZAdiZaviDuraRavi* history;
    GridRig()
    {
        form.SetBounds(0, 0, 400, 200);
        grid = new HookGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 360, 160);
        grid->SetColCount(5);
        grid->SetRowCount(5);
        grid->SetNormalRowCount(5);  // every row through the display-text events
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r) grid->SetCellText(c, r, std::to_string(c * 10 + r));
        history = new ZAdiZaviDuraRavi(&form);
        grid->SetUndoRedo(history);
        Edit(1, 1, "a");
        Edit(2, 2, "b");
        history->StartSequence();
        Edit(1, 3, "x");
        Edit(2, 4, "y");
        Edit(3, 3, "z");
        history->StopSequence();
        form.Show();
    }
    void Edit(int c, int r, const std::string& text)
    {
        history->RegisterChange(c, r, grid->GetCellText(c, r), text);
        grid->SetCellText(c, r, text);
    }
    std::string State()
    {
        std::string s = "level " + std::to_string(history->Level()) + " cell " + std::to_string(grid->Col()) + "," +
                        std::to_string(grid->Row()) + "\n";
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) s += grid->GetRawCellText(c, r) + "|";
            s += "\n";
        }
        return s;
    }
};

TInjectionCase<GridRig> GridCase(std::string cls, std::string event, std::string operation,
                                 std::function<void(GridRig&, TFaultPlan&)> arm, std::function<void(GridRig&)> run,
                                 std::function<void(GridRig&)> undo)
{
    auto c = tectest::MakeCase<GridRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                        std::move(run), std::move(undo));
    c.Paint = [](GridRig& r) { r.grid->GetImage(); };
    return c;
}

// A paint: the fault goes to the application's handler; the picture a
// failed paint leaves is not compared, the next paint's is.
TInjectionCase<GridRig> PaintCase(std::string event, std::function<void(GridRig&, TFaultPlan&)> arm)
{
    auto c = GridCase("TBaseGrid", std::move(event), "paint", std::move(arm), [](GridRig& r) { r.grid->GetImage(); },
                      nullptr);
    c.ErrorPath = [](GridRig& r) { return r.errors.Take(); };
    c.MaxInjections = 6;
    return c;
}

void UndoOnce(GridRig& r) { r.history->Undo(); }
void RedoOnce(GridRig& r) { r.history->Redo(); }

// Each case is one Undo or Redo, from a history taken back this often.
template <int Undone>
std::unique_ptr<GridRig> MakeUndone()
{
    auto r = std::make_unique<GridRig>();
    for (int i = 0; i < Undone; ++i) UndoOnce(*r);
    return r;
}

std::vector<TInjectionCase<GridRig>> GridCases()
{
    auto onUndo = [](GridRig& r, TFaultPlan& p) { r.history->OnUndo = p.Handler(); };
    auto onRedo = [](GridRig& r, TFaultPlan& p) { r.history->OnRedo = p.Handler(); };
    std::vector<TInjectionCase<GridRig>> cases = {
        GridCase("ZAdiZaviDuraRavi", "OnUndo", "undo a sequence", onUndo, UndoOnce, RedoOnce),
        GridCase("ZAdiZaviDuraRavi", "OnUndo", "undo one change", onUndo, UndoOnce, RedoOnce),
        GridCase("ZAdiZaviDuraRavi", "OnRedo", "redo one change", onRedo, RedoOnce, UndoOnce),
        GridCase("ZAdiZaviDuraRavi", "OnRedo", "redo a sequence", onRedo, RedoOnce, UndoOnce),
        PaintCase("OnGetDisplText", [](GridRig& r, TFaultPlan& p) { r.grid->OnGetDisplText = p.Handler(); }),
        PaintCase("OnGetDisplWideText", [](GridRig& r, TFaultPlan& p) { r.grid->OnGetDisplWideText = p.Handler(); }),
        PaintCase("DrawCellText", [](GridRig& r, TFaultPlan& p) { r.grid->drawCellText = &p; }),
        PaintCase("GetVisualProperties", [](GridRig& r, TFaultPlan& p) { r.grid->visualProperties = &p; }),
    };
    cases[1].Make = MakeUndone<1>;  // the sequence taken back: "b" is next
    cases[2].Make = MakeUndone<3>;  // all taken back: "a" comes first
    cases[3].Make = MakeUndone<1>;  // the sequence comes next
    return cases;
}

// -- the integer list, the picture, the spin editor, the edit button

struct ListRig {
    TIntList list{2, 3};
    ListRig()
    {
        for (int v : {4, 8, 15}) list.Add(v);
    }
    std::string State() { return list.GetValuesText(); }
};

TInjectionCase<ListRig> ListCase(std::string operation, std::function<void(ListRig&)> run,
                                 std::function<void(ListRig&)> undo)
{
    return tectest::MakeCase<ListRig>("TIntList", "OnChange", std::move(operation),
                                      [](ListRig& r, TFaultPlan& p) { r.list.OnChange = p.Handler(); }, std::move(run),
                                      std::move(undo));
}

struct PictureRig {
    std::string path;
    TGDIPPicture picture;
    PictureRig() : path((tectest::ScratchDir("failure-picture") / "p.bmp").string())
    {
        gui::TBitmap bmp;
        bmp.SetSize(7, 5);
        bmp.SaveToFile(path);
    }
    std::string State()
    {
        return "empty " + std::to_string(picture.Empty()) + " " + std::to_string(picture.Width()) + "x" +
               std::to_string(picture.Height());
    }
};

struct SpinRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    TGrdSpinEdit* spin;
    TGrdEditBtn* edit;
    SpinRig()
    {
        form.SetBounds(0, 0, 300, 120);
        spin = new TGrdSpinEdit(&form);
        spin->SetParent(&form);
        spin->SetBounds(10, 10, 120, 24);
        spin->SetValue(5);
        edit = new TGrdEditBtn(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 50, 160, 24);
        form.Show();
    }
    std::string State() { return spin->Text(); }
};

TInjectionCase<SpinRig> SpinCase(std::string cls, std::string event, std::string operation,
                                 std::function<void(SpinRig&, TFaultPlan&)> arm, std::function<void(SpinRig&)> run,
                                 std::function<void(SpinRig&)> undo)
{
    auto c = tectest::MakeCase<SpinRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                        std::move(run), std::move(undo));
    c.Paint = [](SpinRig& r) { r.form.GetImage(); };
    c.ErrorPath = [](SpinRig& r) { return r.errors.Take(); };
    return c;
}

void ClickUp(SpinRig& r) { r.spin->Button()->UpButton()->Click(); }
void ClickDown(SpinRig& r) { r.spin->Button()->DownButton()->Click(); }

// The spin editor's own handlers stay behind the probe (they step the value).
template <class Slot>
void Before(Slot& slot, TFaultPlan& p)
{
    slot = [&p, inner = slot](auto&&... args) {
        p.Hit();
        if (inner) inner(args...);
    };
}

std::vector<TInjectionCase<ListRig>> ListCases()
{
    return {
        ListCase("add", [](ListRig& r) { r.list.Add(16); }, [](ListRig& r) { r.list.Delete(3); }),
        ListCase("delete", [](ListRig& r) { r.list.Delete(1); }, [](ListRig& r) { r.list.Insert(1, 8); }),
        ListCase("set an item", [](ListRig& r) { r.list.SetItem(0, 42); }, [](ListRig& r) { r.list.SetItem(0, 4); }),
    };
}

std::vector<TInjectionCase<PictureRig>> PictureCases()
{
    return {tectest::MakeCase<PictureRig>(
        "TGDIPPicture", "OnClear", "load from a file",
        [](PictureRig& r, TFaultPlan& p) { r.picture.OnClear = p.Handler(); },
        [](PictureRig& r) { r.picture.LoadFromFile(r.path); },
        [](PictureRig& r) { r.picture.Assign(static_cast<const rtl::TPersistent*>(nullptr)); })};
}

std::vector<TInjectionCase<SpinRig>> SpinCases()
{
    return {
        SpinCase("TGrdSpinButton", "OnUpClick", "click the up arrow",
                 [](SpinRig& r, TFaultPlan& p) { Before(r.spin->Button()->OnUpClick, p); }, ClickUp, ClickDown),
        SpinCase("TGrdSpinButton", "OnDownClick", "click the down arrow",
                 [](SpinRig& r, TFaultPlan& p) { Before(r.spin->Button()->OnDownClick, p); }, ClickDown, ClickUp),
        SpinCase("TGrdEditBtn", "OnClickBtn", "click the edit button",
                 [](SpinRig& r, TFaultPlan& p) { r.edit->OnClickBtn = p.Handler(); },
                 [](SpinRig& r) { gui::sim::Click(r.edit->Button()->Button(), 4, 4); }, nullptr),
    };
}

void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

} // namespace

TEST(GridBaseFailureInjection, UndoRedoAndPaintWithRaisingEvents) { tectest::RunCases(GridCases(), Fail); }

TEST(GridBaseFailureInjection, ListsPicturesAndEditorsWithRaisingEvents)
{
    tectest::RunCases(ListCases(), Fail);
    tectest::RunCases(PictureCases(), Fail);
    tectest::RunCases(SpinCases(), Fail);
}

// A grid button whose caller's OnMouseUp raises on the release ending a
// press: the press ends all the same.  It is not drawn pressed under a later
// move with no button held, and a later release with no press on it is no
// click.
TEST(GridBaseFailureInjection, ARaisingOnMouseUpStillEndsTheButtonsPress)
{
    tectest::TAppErrorTrap errors;
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* b = new TExGridButton(&form);
    b->SetParent(&form);
    b->SetBounds(10, 10, 80, 24);
    form.Show();
    gui::Application->ProcessMessages();
    int clicks = 0, ups = 0;
    b->OnClick = [&clicks](rtl::TObject*) { ++clicks; };
    b->OnMouseUp = [&ups](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) {
        if (++ups == 1) throw std::runtime_error("injected fault");
    };
    gui::sim::MouseDown(b, gui::TMouseButton::mbLeft, 20, 10);
    gui::sim::MouseUp(b, gui::TMouseButton::mbLeft, 20, 10);
    EXPECT_TRUE(errors.Take());
    gui::sim::MouseMove(b, 21, 11);
    EXPECT_NE(b->State(), gui::TButtonState::bsDown) << "drawn pressed with no button held";
    gui::sim::MouseUp(b, gui::TMouseButton::mbLeft, 21, 11);
    EXPECT_EQ(clicks, 0) << "a release with no press clicked it";
    gui::sim::MouseDown(b, gui::TMouseButton::mbLeft, 20, 10);
    gui::sim::MouseUp(b, gui::TMouseButton::mbLeft, 20, 10);
    EXPECT_EQ(clicks, 1);
}

TEST(GridBaseFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, GridCases());
    tectest::AddDriven(driven, ListCases());
    tectest::AddDriven(driven, PictureCases());
    tectest::AddDriven(driven, SpinCases());
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/gridbase", src + "/tests/gridbase/failure_events.txt", driven))
        Fail(p);
}

} // namespace failure_injection_test
