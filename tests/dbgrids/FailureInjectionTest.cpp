// The data-aware grids' events raising on their 1st, 2nd, ... call: the
// sorting grid's events while it sorts, the grid's drawing events while it
// paints.  After each fault: it reached the caller (or the application's
// handler, for a paint), the grid and its data set are as before or as after
// (a failed sort answers SortOK false, as any failed sort does), the same
// operation works again and fires the event again, painting works and
// destruction is clean.  The events of dbgrids/*.h come from the table
// beside this file, checked against the headers.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/DataGridFreeing.h"
#include "tests/common/FaultProbes.h"
#include "FailureInjectionCases.h"

namespace failure_injection_test {

using namespace dbgrids;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

TInjectionCase<SortRig> SortCase(std::string cls, std::string event, std::string operation,
                                 std::function<void(SortRig&, TFaultPlan&)> arm, std::function<void(SortRig&)> run,
                                 std::function<void(SortRig&)> undo)
{
    auto c = tectest::MakeCase<SortRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                        std::move(run), std::move(undo));
    c.Paint = [](SortRig& r) { r.grid->GetImage(); };
    c.ErrorPath = [](SortRig& r) { return r.errors.Take(); };
    c.MaxInjections = 6;
    return c;
}

void SortByName(SortRig& r) { r.grid->Sort({{"Name", true}}); }
void SortByNumber(SortRig& r) { r.grid->Sort({{"CatNo", true}}); }
void Paint(SortRig& r) { r.grid->GetImage(); }

std::vector<TInjectionCase<SortRig>> Cases()
{
    std::vector<TInjectionCase<SortRig>> cases = {
        SortCase("TUxDBSortGrid", "OnCheckIfValidSortField", "sort",
                 [](SortRig& r, TFaultPlan& p) {
                     r.grid->OnCheckIfValidSortField = [&p](TUxDBSortGrid*, db::TField*) {
                         p.Hit();
                         return true;
                     };
                 },
                 SortByName, SortByNumber),
        SortCase("TUxDBSortGrid", "OnUserSort", "sort",
                 [](SortRig& r, TFaultPlan& p) {
                     r.grid->OnUserSort = [&p, &r](TUxDBSortGrid*, TSortFields&, const std::string& order, bool& ok) {
                         p.Hit();
                         r.data->SetIndexFieldNames(order);
                         ok = true;
                     };
                 },
                 SortByName, SortByNumber),
        SortCase("TUxDBSortGrid", "OnAfterSort", "sort",
                 [](SortRig& r, TFaultPlan& p) { r.grid->OnAfterSort = p.Handler(); }, SortByName, SortByNumber),
    };
    // Painting: the fault goes to the application's handler; the picture a
    // failed paint leaves is not compared, the next paint's is.
    auto paint = [&](std::string cls, std::string event, std::function<void(SortRig&, TFaultPlan&)> arm,
                     std::function<void(SortRig&)> setup = nullptr) {
        auto c = SortCase(std::move(cls), std::move(event), "paint", std::move(arm), Paint, nullptr);
        c.Make = [setup] {
            auto r = std::make_unique<SortRig>();
            SortByName(*r);
            if (setup) setup(*r);
            return r;
        };
        cases.push_back(std::move(c));
    };
    auto titleButtons = [](SortRig& r) { r.grid->SetTitleButtons(true); };
    paint("TUxDBGrid", "OnGetBtnParams", [](SortRig& r, TFaultPlan& p) { r.grid->OnGetBtnParams = p.Handler(); },
          titleButtons);
    paint("TUxDBSortGrid", "OnGetSortFieldName",
          [](SortRig& r, TFaultPlan& p) { r.grid->OnGetSortFieldName = p.Handler(); }, titleButtons);
    paint("TUxDBGrid", "OnCheckIfBooleanField", [](SortRig& r, TFaultPlan& p) {
        r.grid->OnCheckIfBooleanField = [&p](auto&&...) {
            p.Hit();
            return false;
        };
    });
    // A search that finds nothing goes back to where it started, through
    // the caller's OnRestoreGridPosition when there is one.
    for (const char* value : {"zzz", "kiwi"}) {
        auto c = SortCase("TUxDBSortGrid", "OnRestoreGridPosition", std::string("search for ") + value,
                          [](SortRig& r, TFaultPlan& p) {
                              r.grid->OnRestoreGridPosition = [&p, &r](auto&&, const auto& bookmark, auto&&) {
                                  p.Hit();
                                  r.data->GotoBookmark(bookmark);
                              };
                          },
                          [value](SortRig& r) {
                              rtl::Variant v{std::string(value)};
                              int col = 0;
                              db::TField* field = nullptr;
                              r.grid->Search(v, col, field, false, false, false);
                          },
                          nullptr);
        c.Make = [] {
            auto r = std::make_unique<SortRig>();
            r->grid->SearchFields()->Add("Name");
            r->data->SetRecNo(2);
            return r;
        };
        cases.push_back(std::move(c));
    }
    paint("TUxDBGrid", "OnBeforePaint", [](SortRig& r, TFaultPlan& p) { r.grid->OnBeforePaint = p.Handler(); });
    paint("TUxDBGrid", "OnAfterPaint", [](SortRig& r, TFaultPlan& p) { r.grid->OnAfterPaint = p.Handler(); });
    paint("TUxDBGrid", "OnGetCellParams", [](SortRig& r, TFaultPlan& p) { r.grid->OnGetCellParams = p.Handler(); });
    paint("TUxDBGrid", "OnGetCellProps", [](SortRig& r, TFaultPlan& p) { r.grid->OnGetCellProps = p.Handler(); });
    paint("TUxDBGrid", "OnDrawColumnTitle", [](SortRig& r, TFaultPlan& p) { r.grid->OnDrawColumnTitle = p.Handler(); });
    // Editing a name in the cell: the editor opens (OnShowEditor,
    // OnCanEditCell), a letter is typed (OnEditChange) and Esc takes the
    // edit back.
    auto edit = [&](std::string event, std::function<void(SortRig&, TFaultPlan&)> arm) {
        auto c = SortCase("TUxDBGrid", std::move(event), "type in a cell, Esc", std::move(arm),
                          [](SortRig& r) {
                              r.grid->SetFocus();
                              r.grid->SetSelectedIndex(1);
                              r.grid->SetEditorMode(true);
                              if (r.grid->InplaceEditor() && r.grid->InplaceEditor()->Visible()) {
                                  gui::sim::TypeText("x", r.grid->InplaceEditor());
                                  gui::sim::KeyDown(gui::VK_ESCAPE, {}, r.grid->InplaceEditor());
                              }
                              r.grid->SetEditorMode(false);
                              r.data->Cancel();
                          },
                          nullptr);
        c.State = [](SortRig& r) {
            return r.State() + " editor " + std::to_string(r.grid->EditorMode()) + " state " +
                   std::to_string(static_cast<int>(r.data->State()));
        };
        cases.push_back(std::move(c));
    };
    edit("OnShowEditor", [](SortRig& r, TFaultPlan& p) {
        r.grid->OnShowEditor = [&p](auto&&...) { p.Hit(); };
    });
    edit("OnCanEditCell", [](SortRig& r, TFaultPlan& p) { r.grid->OnCanEditCell = p.Handler(); });
    edit("OnEditChange", [](SortRig& r, TFaultPlan& p) { r.grid->OnEditChange = p.Handler(); });
    return cases;
}

// Selecting every record walks the data set: a raising AfterScroll leaves
// nothing selected, the data set on its record and its controls enabled.
struct SelectRig {
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    TUxDBGrid* grid;
    SelectRig()
    {
        form.SetBounds(0, 0, 420, 260);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        for (int i = 0; i < 10; ++i) data->AppendRecord({std::string("n") + std::to_string(i)});
        data->Open();
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TUxDBGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 400, 240);
        grid->SetDataSource(source);
        grid->SetOptions(grid->Options() + gui::TDBGridOptions{gui::TDBGridOption::dgMultiSelect});
        data->SetRecNo(5);
        form.Show();
    }
    std::string State()
    {
        return "record " + std::to_string(data->RecNo()) + " selected " + std::to_string(grid->SelCount()) +
               " controls " + (data->ControlsDisabled() ? "disabled" : "enabled");
    }
};

std::vector<TInjectionCase<SelectRig>> SelectCases()
{
    auto c = tectest::MakeCase<SelectRig>(
        "TUxDBGrid", "AfterScroll (the data set)", "select all",
        [](SelectRig& r, TFaultPlan& p) { r.data->AfterScroll = p.Handler(); },
        [](SelectRig& r) { r.grid->SelectAll(); }, [](SelectRig& r) { r.grid->UnselectAll(); });
    c.Paint = [](SelectRig& r) { r.grid->GetImage(); };
    return {c};
}

void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

// -- the freeing mode: a handler frees the grid, as a caller closing its
// window does

using GridRow = tectest::TEventRow<TUxDBGrid>;
#define GRID_EVENT(name) TEC_EVENT(TUxDBGrid, name)

// Every event of the grid, its bases' included.
const std::vector<GridRow>& GridEvents()
{
    static const std::vector<GridRow> table = {
        GRID_EVENT(OnSelectColumns),   GRID_EVENT(OnShowEditor),     GRID_EVENT(OnTitleBtnClick),
        GRID_EVENT(OnTitleBtnDblClick), GRID_EVENT(OnCheckButton),   GRID_EVENT(OnTitleArrowMenuEvent),
        GRID_EVENT(OnShowTitleHint),   GRID_EVENT(OnShowCellHint),   GRID_EVENT(OnCheckIfBooleanField),
        GRID_EVENT(OnGetCellParams),   GRID_EVENT(OnGetCellProps),   GRID_EVENT(OnCanEditCell),
        GRID_EVENT(OnTopLeftChanged),  GRID_EVENT(OnGetBtnParams),   GRID_EVENT(OnEditChange),
        GRID_EVENT(OnDrawColumnTitle), GRID_EVENT(OnColumnResized),  GRID_EVENT(OnBeforePaint),
        GRID_EVENT(OnAfterPaint),      GRID_EVENT(OnDrawColumnCell), GRID_EVENT(OnDrawDataCell),
        GRID_EVENT(OnTitleClick),      GRID_EVENT(OnCellClick),      GRID_EVENT(OnSelectCell),
        GRID_EVENT(OnColumnMoved),     GRID_EVENT(OnRowMoved),       GRID_EVENT(OnFixedCellClick),
        GRID_EVENT(OnClick),           GRID_EVENT(OnDblClick),       GRID_EVENT(OnMouseDown),
        GRID_EVENT(OnMouseUp),         GRID_EVENT(OnMouseMove),      GRID_EVENT(OnEnter),
        GRID_EVENT(OnExit),            GRID_EVENT(OnKeyDown),        GRID_EVENT(OnKeyPress),
        GRID_EVENT(OnKeyUp),
    };
    return table;
}

#undef GRID_EVENT

// Eight records on a shown form, the third current, the grid focused; every
// event of the grid and the data set wrapped by a probe (after an
// operation's setup, so that the probes count the operation alone).
struct FreeingRig {
    tectest::TAppErrorTrap errors;
    // Before the form: the form's destruction may still fire wrapped events.
    tectest::TGridProbes<TUxDBGrid> probes{GridEvents()};
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    TUxDBGrid* grid;
    FreeingRig()
    {
        form.SetBounds(0, 0, 420, 300);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        data->AddFieldDef("Qty", db::TFieldType::ftInteger);
        for (int i = 0; i < 8; ++i) data->AppendRecord({std::string("n") + std::to_string(i), int64_t(i)});
        data->Open();
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TUxDBGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 400, 280);
        grid->SetDataSource(source);
        form.Show();
        data->SetRecNo(3);
        grid->SetFocus();
    }
    void Wrap()
    {
        gui::Application->ProcessMessages();
        probes.Wrap(*grid, *data);
    }
    void Key(uint16_t vk, gui::TShiftState shift = {}) { tectest::KeyWhileThere(grid, vk, shift); }
    void ClickCell(int col, int row) { tectest::ClickCellWhileThere(grid, col, row); }
};

using TGridOperation = tectest::TGridOperation<FreeingRig>;

void NoSetup(FreeingRig&) {}

void TypeInFirstColumn(FreeingRig& r)
{
    r.grid->SetSelectedIndex(0);
    r.grid->SetEditorMode(true);
    gui::sim::TypeText("x", r.grid->InplaceEditor());
}

// The key and mouse operations of the grid.
const std::vector<TGridOperation>& GridOperations()
{
    using R = FreeingRig;
    using gui::TShiftStateItem;
    static const std::vector<TGridOperation> ops = {
        {"Down", NoSetup, [](R& r) { r.Key(gui::VK_DOWN); }},
        {"Up", NoSetup, [](R& r) { r.Key(gui::VK_UP); }},
        {"Page Down", NoSetup, [](R& r) { r.Key(gui::VK_NEXT); }},
        {"Shift+Down", [](R& r) { r.grid->SetMultiSelect(true); },
         [](R& r) {
             r.Key(gui::VK_DOWN, {TShiftStateItem::ssShift});
             r.Key(gui::VK_DOWN, {TShiftStateItem::ssShift});
         }},
        {"select all", [](R& r) { r.grid->SetMultiSelect(true); }, [](R& r) { r.grid->SelectAll(); }},
        {"Shift+click up to a selected record",
         [](R& r) {
             r.grid->SetMultiSelect(true);
             r.data->First();
             r.grid->SelectedRows()->SetCurrentRowSelected(true);
         },
         [](R& r) {
             const gui::TRect c = r.grid->CellRect(1, 5);
             gui::sim::MouseDown(r.grid, gui::TMouseButton::mbLeft, (c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2,
                                 {TShiftStateItem::ssShift});
         }},
        {"Tab past the last column", [](R& r) { r.grid->SetSelectedIndex(1); }, [](R& r) { r.Key(gui::VK_TAB); }},
        {"Shift+Tab before the first column", [](R& r) { r.grid->SetSelectedIndex(0); },
         [](R& r) { r.Key(gui::VK_TAB, {TShiftStateItem::ssShift}); }},
        {"edit, then Down", TypeInFirstColumn, [](R& r) { r.Key(gui::VK_DOWN); }},
        {"edit, then Esc", TypeInFirstColumn, [](R& r) { r.Key(gui::VK_ESCAPE); }},
        {"Down at the last record", [](R& r) { r.data->Last(); }, [](R& r) { r.Key(gui::VK_DOWN); }},
        {"Insert", NoSetup, [](R& r) { r.Key(gui::VK_INSERT); }},
        {"Ctrl+Delete",
         [](R& r) {
             r.grid->SetOptions(r.grid->Options() - gui::TDBGridOptions{gui::TDBGridOption::dgConfirmDelete});
         },
         [](R& r) { r.Key(gui::VK_DELETE, {TShiftStateItem::ssCtrl}); }},
        {"Ctrl+Delete of a selection",
         [](R& r) {
             r.grid->SetOptions(r.grid->Options() - gui::TDBGridOptions{gui::TDBGridOption::dgConfirmDelete});
             r.grid->SetMultiSelect(true);
             for (int n : {2, 5}) {
                 r.data->SetRecNo(n);
                 r.grid->SelectedRows()->SetCurrentRowSelected(true);
             }
         },
         [](R& r) { r.Key(gui::VK_DELETE, {TShiftStateItem::ssCtrl}); }},
        {"click a cell of another record", NoSetup, [](R& r) { r.ClickCell(2, 6); }},
        {"click a title",
         [](R& r) { r.grid->SetOptions(r.grid->Options() + gui::TDBGridOptions{gui::TDBGridOption::dgTitleClick}); },
         [](R& r) { r.ClickCell(1, 0); }},
        {"click a title button", [](R& r) { r.grid->SetTitleButtons(true); }, [](R& r) { r.ClickCell(1, 0); }},
        {"wheel down", NoSetup, [](R& r) { gui::sim::Wheel(r.grid, -120, 100, 100); }},
        {"scroll bar line down", NoSetup, [](R& r) { r.grid->Perform(gui::WM_VSCROLL, gui::SB_LINEDOWN, 0); }},
        {"scroll bar to the bottom", NoSetup, [](R& r) { r.grid->Perform(gui::WM_VSCROLL, gui::SB_BOTTOM, 0); }},
    };
    return ops;
}

// The events a caller answers by freeing the grid: the clicks, and the data
// set's notices that a move, an edit, a post, an insert, a cancel or a
// deletion is done.  Not the questions asked before a change nor the paint
// events.
bool FreeingEvent(const std::string& event)
{
    return (event.find("Click") != std::string::npos && event.rfind("OnCan", 0) != 0) ||
           tectest::DataSetFreeingEvent(event);
}

// A caller drops its table from any of the data set's notices, the
// questions before a change included (a deletion it answers by closing the
// table), or from the grid's clicks.
bool DataSetFreeingEvent(const std::string& event)
{
    return FreeingEvent(event) || event.rfind("Before", 0) == 0;
}

// A lookup column being typed into: the type-ahead searches the lookup
// data set, whose scroll handler may free the grid, the lookup data set or
// the edited data set.
struct LookupRig {
    gui::TForm form{nullptr};
    db::TMemDataSet* types;
    db::TMemDataSet* data;
    TUxDBGrid* grid;
    LookupRig()
    {
        form.SetBounds(0, 0, 420, 300);
        types = new db::TMemDataSet(&form);
        types->AddFieldDef("Code", db::TFieldType::ftString, 1);
        types->AddFieldDef("Text", db::TFieldType::ftString, 10);
        types->AppendRecord({std::string("a"), std::string("annular")});
        types->AppendRecord({std::string("t"), std::string("total")});
        types->Open();
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        data->AddFieldDef("Kind", db::TFieldType::ftString, 1);
        data->AppendRecord({std::string("x"), std::string("a")});
        data->AddLookupField("KindText", db::TFieldType::ftString, 10, "Kind", types, "Code", "Text");
        data->Open();
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TUxDBGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 400, 280);
        grid->SetDataSource(source);
        grid->SetOptions(grid->Options() + gui::TDBGridOptions{gui::TDBGridOption::dgEditing});
        form.Show();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == "KindText") grid->SetSelectedIndex(i);
        grid->ShowEditor();
    }
};

} // namespace

TEST(DataGridFailureInjection, SortAndPaintWithRaisingEvents) { tectest::RunCases(Cases(), Fail); }

TEST(DataGridFailureInjection, SelectAllWithARaisingAfterScroll) { tectest::RunCases(SelectCases(), Fail); }

// A raise in OnAfterSort comes after the sort: the rows are sorted and the
// cursor stays on the record it was on, as after a sort nobody stopped.
TEST(DataGridFailureInjection, ARaisingAfterSortKeepsTheCurrentRecord)
{
    SortRig r;
    r.data->Locate("Name", db::TFieldValue(std::string("kiwi")));
    r.grid->OnAfterSort = [](rtl::TObject*) { throw tectest::TInjectedFault(1); };
    EXPECT_THROW(SortByName(r), tectest::TInjectedFault);
    EXPECT_EQ(r.data->FieldByName("Name")->AsString(), "kiwi");
    EXPECT_EQ(r.data->RecNo(), 4);
    EXPECT_EQ(r.data->ControlsDisabled(), 0);
    EXPECT_TRUE(r.grid->SortOK());
}

// Every event an operation fires that a caller may answer by closing the
// window, freeing the grid on its first, second and last call: the grid
// touches nothing of itself afterwards (run under the sanitizers), no
// exception comes out, and the form paints and goes cleanly.
TEST(DataGridFailureInjection, AHandlerFreeingTheGridLeavesNothingDangling)
{
    tectest::RunGridFreeing<FreeingRig>("TUxDBGrid", GridOperations(), FreeingEvent);
}

// The same operations, the handler freeing the data set instead: every walk
// and scope of the grid (a selection's walk, a deletion's batch) stops
// there and gives nothing back to the freed data set; the grid stands and
// paints.
TEST(DataGridFailureInjection, AHandlerFreeingTheDataSetLeavesTheGridStanding)
{
    tectest::RunGridFreeing<FreeingRig>("TUxDBGrid", GridOperations(), DataSetFreeingEvent, tectest::TFreed::DataSet);
}

// The type-ahead of a lookup column with the lookup data set's AfterScroll
// (fired by the search) freeing the grid, the lookup data set or the edited
// data set: the key press ends quietly, nothing freed is touched, and what
// stands paints.  Without a freeing handler the word is completed.
TEST(DataGridFailureInjection, ALookupTypeAheadWhoseSearchFreesAnObjectStopsThere)
{
    enum TVictim { None, Grid, Lookup, Data };
    for (TVictim victim : {None, Grid, Lookup, Data}) {
        SCOPED_TRACE("victim " + std::to_string(victim));
        LookupRig r;
        gui::TInplaceEdit* editor = r.grid->InplaceEditor();
        ASSERT_TRUE(editor && editor->Visible());
        editor->SelectAll();
        int scrolls = 0;
        r.types->AfterScroll = [&r, &scrolls, victim](rtl::TObject*) {
            if (++scrolls != 1) return;
            if (victim == Grid) delete std::exchange(r.grid, nullptr);
            if (victim == Lookup) delete std::exchange(r.types, nullptr);
            if (victim == Data) delete std::exchange(r.data, nullptr);
        };
        char16_t key = u'T';
        EXPECT_NO_THROW(editor->KeyPress(key));
        gui::Application->ProcessMessages();
        EXPECT_GE(scrolls, 1) << "the search did not move the lookup data set";
        if (victim == None) {
            EXPECT_EQ(key, 0);
            EXPECT_EQ(r.grid->InplaceEditor()->EditText(), "total");
            EXPECT_EQ(r.data->FieldByName("Kind")->AsString(), "t");
        }
        if (r.types) {
            EXPECT_EQ(r.types->ControlsDisabled(), 0);
        }
        r.form.GetFormImage();
    }
}

// The sorting grid's sort, title click and search with a handler freeing
// the grid or the data set on its call `At`: the call ends quietly, nothing
// freed is touched (the controls go back only to a data set that stands),
// and what stands paints; a sort whose data set went before it was done is
// not OK.
TEST(DataGridFailureInjection, ASortOrSearchWhoseHandlerFreesAnObjectStopsThere)
{
    enum TVictim { Grid, Data };
    struct TCase {
        const char* Event;
        const char* Operation;
        int At;
    };
    const TCase cases[] = {
        {"OnCheckIfValidSortField", "sort", 1}, {"OnUserSort", "sort", 1},   {"OnAfterSort", "sort", 1},
        {"OnUserSort", "title click", 1},       {"AfterScroll", "search", 2}, {"OnGetText", "search", 2},
    };
    for (const TCase& c : cases)
        for (TVictim victim : {Grid, Data}) {
            const std::string event = c.Event;
            SCOPED_TRACE(event + " in " + c.Operation + " freeing " + (victim == Grid ? "the grid" : "the data set"));
            SortRig r;
            int calls = 0;
            auto hit = [&r, &calls, &c, victim] {
                if (++calls != c.At) return;
                if (victim == Grid) delete std::exchange(r.grid, nullptr);
                else delete std::exchange(r.data, nullptr);
            };
            if (event == "OnCheckIfValidSortField")
                r.grid->OnCheckIfValidSortField = [hit](TUxDBSortGrid*, db::TField*) {
                    hit();
                    return true;
                };
            if (event == "OnUserSort")
                r.grid->OnUserSort = [hit](TUxDBSortGrid*, TSortFields&, const std::string&, bool& ok) {
                    ok = true;
                    hit();
                };
            if (event == "OnAfterSort") r.grid->OnAfterSort = [hit](rtl::TObject*) { hit(); };
            if (event == "AfterScroll") r.data->AfterScroll = [hit](rtl::TObject*) { hit(); };
            if (event == "OnGetText")
                r.data->FieldByName("Name")->OnGetText = [hit](db::TField* f, std::string& text, bool) {
                    text = f->AsString();
                    hit();
                };
            const std::string operation = c.Operation;
            EXPECT_NO_THROW({
                if (operation == "sort") SortByName(r);
                if (operation == "title click") {
                    r.grid->SetTitleButtons(true);
                    tectest::ClickCellWhileThere(r.grid, 2, 0);
                }
                if (operation == "search") {
                    r.grid->SearchFields()->Add("Name");
                    rtl::Variant value(std::string("lime"));
                    int col = 0;
                    db::TField* field = nullptr;
                    r.grid->Search(value, col, field, false, false, false);
                }
            });
            gui::Application->ProcessMessages();
            EXPECT_GE(calls, c.At) << "the handler was not called";
            if (r.grid && !r.data && operation != "search" && event != "OnAfterSort") {
                EXPECT_FALSE(r.grid->SortOK());
            }
            if (r.data) {
                EXPECT_EQ(r.data->ControlsDisabled(), 0);
            }
            r.form.GetFormImage();
        }
}

// A title click whose handler (the sort's, or a data source's notice of the
// index switch) reopens the data set, which makes its fields anew, or frees
// the grid: the click's report gets the field of that name the data set
// holds then, and a freed grid reports nothing.
template <class Rig>
void ClickTitleAndExpectTheLiveField(Rig& r, int col, const int& acts, bool freesGrid)
{
    std::string seen = "(no report)";
    bool live = false;
    db::TDataSet* data = r.data;
    r.grid->OnTitleBtnClick = [&seen, &live, data](rtl::TObject*, int, db::TField* f) {
        seen = f ? f->FieldName() : "(none)";
        live = f == data->FindField("Name");
    };
    r.grid->SetTitleButtons(true);
    EXPECT_NO_THROW(tectest::ClickCellWhileThere(r.grid, col, 0));
    gui::Application->ProcessMessages();
    EXPECT_GE(acts, 1) << "the handler was not called";
    if (freesGrid) {
        EXPECT_EQ(seen, "(no report)");
    } else {
        EXPECT_EQ(seen, "Name");
        EXPECT_TRUE(live);
    }
    EXPECT_EQ(data->ControlsDisabled(), 0);
    r.form.GetFormImage();
}

TEST(DataGridFailureInjection, ATitleClickWhoseHandlerReopensOrFreesReportsTheLiveField)
{
    const auto reopen = [](db::TDataSet* d) {
        d->Close();
        d->Open();
    };
    for (const char* event : {"OnUserSort", "OnGetSortFieldName"})
        for (bool freesGrid : {false, true}) {
            SCOPED_TRACE(std::string("sorting grid, ") + event + (freesGrid ? " frees the grid" : " reopens"));
            SortRig r;
            int acts = 0;
            const auto act = [&r, &acts, reopen, freesGrid] {
                if (acts++ > 0) return;
                if (freesGrid) delete std::exchange(r.grid, nullptr);
                else reopen(r.data);
            };
            if (std::string(event) == "OnUserSort")
                r.grid->OnUserSort = [act](TUxDBSortGrid*, TSortFields&, const std::string&, bool& ok) {
                    act();
                    ok = true;
                };
            else
                r.grid->OnGetSortFieldName = [act](TUxDBSortGrid*, std::string&) { act(); };
            ClickTitleAndExpectTheLiveField(r, 2, acts, freesGrid);
        }
    for (bool freesGrid : {false, true}) {
        SCOPED_TRACE(freesGrid ? "auto-sorting grid, the index switch's notice frees the grid"
                               : "auto-sorting grid, the index switch's notice reopens");
        FreeingRig r;
        r.data->IndexDefs()->Add("ByName", "Name", "");
        r.grid->SetAutoSort(true);
        auto* other = new db::TDataSource(&r.form);
        other->SetDataSet(r.data);
        int acts = 0;
        other->OnDataChange = [&r, &acts, freesGrid, reopen](rtl::TObject*, db::TField*) {
            if (acts++ > 0) return;
            if (freesGrid) delete std::exchange(r.grid, nullptr);
            else reopen(r.data);
        };
        ClickTitleAndExpectTheLiveField(r, 1, acts, freesGrid);
    }
}

// The probes of the freeing mode cover every event the grid's classes
// declare: an event added later is run in that mode too.
TEST(DataGridFailureInjection, TheFreeingProbesCoverEveryDeclaredEvent)
{
    const std::string src = TEC_SOURCE_DIR;
    std::set<std::string> probed;
    for (const auto& row : GridEvents()) probed.insert(row.Name);
    for (const auto& row : tectest::DataSetEvents()) probed.insert(row.Name);
    for (const auto& name : tectest::EventNames({src + "/dbgrids/UxDBGrid.h"}, {"TUxDBGrid"}))
        EXPECT_TRUE(probed.count(name)) << name;
    for (const auto& name : tectest::EventNames({src + "/platform/gui/DBGrids.h"}, {"TCustomDBGrid"}))
        EXPECT_TRUE(probed.count(name)) << name;
}

// Shift+Down and Shift+Up with a scroll handler of the data set raising
// once: the selected run is the one the moves made so far give, with no gap;
// a move refused before it happened (BeforeScroll) leaves the selection as
// before that key, with no anchor selected alone and no record of the run
// dropped while the cursor stays on it.
TEST(DataGridFailureInjection, ShiftArrowsWithARaisingScrollKeepTheRunWhole)
{
    auto selected = [](FreeingRig& r) {
        std::string s;
        for (int n = 1; n <= 8; ++n) {
            r.data->SetRecNo(n);
            s += r.grid->SelectedRows()->CurrentRowSelected() ? 'x' : '.';
        }
        return s;
    };
    struct TCase {
        const char* Event;
        int RaiseAt;              // the call that raises (0: none)
        std::vector<int> Steps;   // +1 Shift+Down, -1 Shift+Up, from the third record
        int RecNo;
        const char* Selected;
    };
    const TCase cases[] = {
        {"AfterScroll", 0, {1, 1}, 5, "..xxx..."},
        {"AfterScroll", 1, {1, 1}, 5, "..xxx..."},
        {"AfterScroll", 2, {1, 1}, 5, "..xxx..."},
        {"BeforeScroll", 1, {1}, 3, "........"},
        {"BeforeScroll", 2, {1, 1}, 4, "..xx...."},
        {"BeforeScroll", 2, {1, -1}, 4, "..xx...."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Event) + " raising at call " + std::to_string(c.RaiseAt) + " of " +
                     std::to_string(c.Steps.size()) + " steps");
        FreeingRig r;
        r.grid->SetMultiSelect(true);
        r.Wrap();
        r.probes.Probe(c.Event).RaiseAt = c.RaiseAt;
        for (int step : c.Steps) {
            try {
                r.Key(step > 0 ? gui::VK_DOWN : gui::VK_UP, {gui::TShiftStateItem::ssShift});
            } catch (const tectest::TProbeFault&) {
            }
        }
        r.errors.Take();
        EXPECT_EQ(r.data->RecNo(), c.RecNo);
        r.probes.Data.Quiet();
        EXPECT_EQ(selected(r), c.Selected);
    }
}

// Tab past the last column (and Shift+Tab before the first) with the data
// set's AfterScroll raising: the record moved, and the column moved with it
// as after a clean Tab.
TEST(DataGridFailureInjection, TabWithARaisingAfterScrollMovesTheColumnWithTheRecord)
{
    for (const bool forward : {true, false}) {
        for (int raiseAt : {0, 1}) {
            SCOPED_TRACE(std::string(forward ? "Tab" : "Shift+Tab") + ", raising at call " + std::to_string(raiseAt));
            FreeingRig r;
            r.grid->SetSelectedIndex(forward ? 1 : 0);
            r.Wrap();
            r.probes.Probe("AfterScroll").RaiseAt = raiseAt;
            try {
                r.Key(gui::VK_TAB, forward ? gui::TShiftState{} : gui::TShiftState{gui::TShiftStateItem::ssShift});
            } catch (const tectest::TProbeFault&) {
            }
            EXPECT_EQ(r.data->RecNo(), forward ? 4 : 2);
            EXPECT_EQ(r.grid->SelectedIndex(), forward ? 0 : 1);
        }
    }
}

TEST(DataGridFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, Cases());
    for (const auto& e : HelperEventsDriven()) driven.insert(e);
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/dbgrids", src + "/tests/dbgrids/failure_events.txt", driven))
        Fail(p);
}

} // namespace failure_injection_test
