// The data-aware grids' events raising on their 1st, 2nd, ... call: the
// sorting grid's events while it sorts, the grid's drawing events while it
// paints.  After each fault: it reached the caller (or the application's
// handler, for a paint), the grid and its data set are as before or as after
// (a failed sort answers SortOK false, as any failed sort does), the same
// operation works again and fires the event again, painting works and
// destruction is clean.  The events of dbgrids/*.h come from the table
// beside this file, checked against the headers.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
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
