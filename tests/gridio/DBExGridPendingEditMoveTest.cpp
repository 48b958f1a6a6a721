// The data-aware grid's moves with an edit pending under a filter, a sort or
// both, in each post mode, checked against a plain model of the rows: a key
// or a wheel step counts from where the posted record then stands (from the
// place it left when the filter hides it); a click reaches the record its
// row showed.  Afterwards the grid's row shows the cursor's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DBExGridTestFixture.h"
#include "platform/gui/InputSim.h"

namespace dbex_grid_pending_edit_move_test {

using namespace gridio;
using namespace dbexgrid_test;

namespace {

enum class TView { vFilter, vSort, vBoth };
const char* ViewName(TView v) { return v == TView::vFilter ? "filter" : v == TView::vSort ? "sort" : "both"; }
bool Filters(TView v) { return v != TView::vSort; }
bool Sorts(TView v) { return v != TView::vFilter; }

struct TRec {
    int Id;
    std::string Name;
    std::string Flag;
};

// The fixture's records as the grid shows them: the filter hides Flag Z.
std::vector<TRec> Shown(std::vector<TRec> recs, TView view)
{
    if (Filters(view)) recs.erase(std::remove_if(recs.begin(), recs.end(), [](const TRec& r) { return r.Flag == "Z"; }),
                                  recs.end());
    if (Sorts(view))
        std::stable_sort(recs.begin(), recs.end(), [](const TRec& a, const TRec& b) { return a.Name < b.Name; });
    return recs;
}

struct TEdit {
    const char* Name;
    const char* Field;
    const char* Value;  // null: the same value written again
};
const TEdit kEdits[] = {
    {"keeps", "Name", nullptr},
    {"hides", "Flag", "Z"},
    {"moves first", "Name", "Aaa"},
    {"moves last", "Name", "Zulu"},
};

// A key or wheel step by a distance, or a click on a row (Distance 0).
struct TAction {
    const char* Name;
    int Distance;
    uint16_t Key;
    int Wheel;
};
const TAction kSteps[] = {
    {"Down", 1, gui::VK_DOWN, 0},      {"Up", -1, gui::VK_UP, 0},     {"wheel down", 1, 0, 1},
    {"wheel up", -1, 0, -1},           {"PageDown", 100, gui::VK_NEXT, 0},
};

struct PendingEditGrid : DBExFixture {
    std::vector<TRec> Recs;

    // A fresh form, grid and data set, every record shown by the filter.
    void Fresh(TView view, TEditPostMode mode)
    {
        Form = std::make_unique<gui::TForm>(nullptr);
        SetUp();
        Grid->SetEditPostMode(mode);
        Grid->MouseActions()->SetWheelIncrement(1);
        Recs.clear();
        Data->First();
        while (!Data->Eof()) {
            Recs.push_back({static_cast<int>(Data->FieldByName("Id")->AsInteger()),
                            Data->FieldByName("Name")->AsString(), Data->FieldByName("Flag")->AsString()});
            Data->Next();
        }
        if (Filters(view)) {
            Data->OnFilterRecord = [](db::TDataSet* ds, bool& accept) {
                accept = ds->FieldByName("Flag")->AsString() != "Z";
            };
            Data->SetFiltered(true);
        }
        if (Sorts(view)) Data->SetIndexFieldNames("Name");
    }
    std::string Cur() { return Data->FieldByName("Name")->AsString(); }
    std::string RowText(int r) { return Grid->GetShownCellText(2, r); }
    void Click(int r)
    {
        const gui::TRect rect = Grid->CellRect(2, r);
        gui::sim::Click(Grid, rect.Left + 5, rect.Top + 5);
    }
    void Run(const TAction& a)
    {
        if (a.Key) Grid->Key(a.Key);
        else if (a.Wheel > 0) Grid->WheelDown();
        else Grid->WheelUp();
    }
};

// The name a step by distance reaches in the rows after the post.
std::string ModelStep(const std::vector<TRec>& before, const std::vector<TRec>& after, int editedId, int distance)
{
    auto same = [editedId](const TRec& r) { return r.Id == editedId; };
    const auto at = std::find_if(after.begin(), after.end(), same);
    int target;
    if (at != after.end()) target = static_cast<int>(at - after.begin()) + distance;
    else {
        const int left = static_cast<int>(std::find_if(before.begin(), before.end(), same) - before.begin());
        target = left + distance - (distance > 0 ? 1 : 0);
    }
    return after[static_cast<std::size_t>(std::clamp(target, 0, static_cast<int>(after.size()) - 1))].Name;
}

} // namespace

TEST_F(PendingEditGrid, KeysWheelAndClicksFromEveryRowMatchTheModel)
{
    for (TEditPostMode mode : {TEditPostMode::epCell, TEditPostMode::epRow})
        for (TView view : {TView::vFilter, TView::vSort, TView::vBoth})
            for (const TEdit& edit : kEdits)
                for (int from = 1; from <= 5; ++from)
                    for (int act = 0; act < 5 + 5; ++act) {
                        const bool click = act >= 5;
                        const int clickRow = act - 4;
                        if (click && clickRow == from) continue;
                        Fresh(view, mode);
                        const std::vector<TRec> before = Shown(Recs, view);
                        ASSERT_TRUE(Grid->Select(2, from));
                        const int editedId = static_cast<int>(Data->FieldByName("Id")->AsInteger());
                        std::vector<TRec> recs = Recs;
                        for (TRec& r : recs)
                            if (r.Id == editedId && edit.Value)
                                (std::string(edit.Field) == "Flag" ? r.Flag : r.Name) = edit.Value;
                        const std::vector<TRec> after = Shown(recs, view);
                        const std::string want =
                            click ? RowText(clickRow) : ModelStep(before, after, editedId, kSteps[act].Distance);
                        SCOPED_TRACE(std::string(mode == TEditPostMode::epRow ? "epRow" : "epCell") + ", " +
                                     ViewName(view) + ", edit " + edit.Name + " on row " + std::to_string(from) +
                                     ", " + (click ? "click on row " + std::to_string(clickRow) : kSteps[act].Name));
                        Data->Edit();
                        db::TField* f = Data->FieldByName(edit.Field);
                        f->SetAsString(edit.Value ? edit.Value : f->AsString());
                        if (click) Click(clickRow);
                        else Run(kSteps[act]);
                        // Numbered rows (no filter): the wheel at the first or
                        // last row moves no row, and the edit stays pending.
                        const bool wheelAtEdge = view == TView::vSort && !click && kSteps[act].Wheel != 0 &&
                                                 from == (kSteps[act].Wheel > 0 ? 5 : 1);
                        if (wheelAtEdge) {
                            EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit);
                            EXPECT_EQ(Data->FieldByName("Id")->AsInteger(), editedId);
                            continue;
                        }
                        EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
                        EXPECT_EQ(Cur(), want);
                        EXPECT_EQ(RowText(Grid->Row()), Cur());
                        EXPECT_EQ(Grid->Row(), Data->RecNo());
                    }
}

} // namespace dbex_grid_pending_edit_move_test
