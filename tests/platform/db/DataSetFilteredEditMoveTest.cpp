// Moves with an edit pending under a filter, a sort or both, checked against
// a plain model of the records: a move by a distance posts the edit first
// and counts from where the posted record then stands, or, when the filter
// hides it, from the place it left (the record after it now stands there);
// a move that names a record lands on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"

namespace data_set_filtered_edit_move_test {

using namespace db;

namespace {

struct TRec {
    int Id;
    std::string Name;
    std::string Flag;
};

// Eight records; the filter shows Flag Y (six of them), the sort orders by
// Name, unlike the Ids.
std::vector<TRec> Records()
{
    return {{1, "N5", "Y"}, {2, "N2", "Y"}, {3, "N7", "N"}, {4, "N4", "Y"},
            {5, "N1", "Y"}, {6, "N8", "Y"}, {7, "N3", "N"}, {8, "N6", "Y"}};
}

enum class TView { vFilter, vSort, vBoth };
const char* ViewName(TView v) { return v == TView::vFilter ? "filter" : v == TView::vSort ? "sort" : "both"; }
bool Filters(TView v) { return v != TView::vSort; }
bool Sorts(TView v) { return v != TView::vFilter; }

// The Ids as the data set shows them.
std::vector<int> Shown(const std::vector<TRec>& recs, TView view)
{
    std::vector<TRec> shown;
    for (const TRec& r : recs)
        if (!Filters(view) || r.Flag == "Y") shown.push_back(r);
    if (Sorts(view))
        std::stable_sort(shown.begin(), shown.end(), [](const TRec& a, const TRec& b) { return a.Name < b.Name; });
    std::vector<int> ids;
    for (const TRec& r : shown) ids.push_back(r.Id);
    return ids;
}

// An edit of one field: kept in place, hidden by the filter, moved by the sort.
struct TEdit {
    const char* Name;
    const char* Field;
    const char* Value;
};
const TEdit kEdits[] = {
    {"keeps", "Name", nullptr},  // the same name written again
    {"hides", "Flag", "N"},
    {"moves first", "Name", "A0"},
    {"moves last", "Name", "Z9"},
};

void Apply(TRec& r, const TEdit& e)
{
    if (!e.Value) return;
    (std::string(e.Field) == "Flag" ? r.Flag : r.Name) = e.Value;
}

std::unique_ptr<TMemDataSet> Open(TView view)
{
    auto d = std::make_unique<TMemDataSet>();
    d->AddFieldDef("Id", TFieldType::ftInteger);
    d->AddFieldDef("Name", TFieldType::ftString, 10);
    d->AddFieldDef("Flag", TFieldType::ftString, 1);
    for (const TRec& r : Records()) d->AppendRecord({int64_t(r.Id), r.Name, r.Flag});
    d->Open();
    if (Filters(view)) {
        d->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("Flag")->AsString() == "Y"; };
        d->SetFiltered(true);
    }
    if (Sorts(view)) d->SetIndexFieldNames("Name");
    return d;
}

int Id(TDataSet& d) { return static_cast<int>(d.FieldByName("Id")->AsInteger()); }

// Where a move by distance lands in the records after the post: from the
// posted record's place among them, or from the place it left when hidden.
int ModelMove(const std::vector<int>& before, const std::vector<int>& after, int editedId, int distance)
{
    const auto at = std::find(after.begin(), after.end(), editedId);
    int target;
    if (at != after.end()) target = static_cast<int>(at - after.begin()) + distance;
    else {
        const int left = static_cast<int>(std::find(before.begin(), before.end(), editedId) - before.begin());
        target = left + distance - (distance > 0 ? 1 : 0);
    }
    return after[static_cast<std::size_t>(std::clamp(target, 0, static_cast<int>(after.size()) - 1))];
}

} // namespace

TEST(DataSetFilteredEditMove, EveryMoveFromEveryRecordMatchesTheModel)
{
    // A move: what it does, and the Id it reaches given the rows before the
    // post and after it, the edited Id, and the Id the move names.
    struct TMove {
        const char* Name;
        std::function<void(TDataSet&, const TBookmark& named)> Run;
        int Distance;  // 0: lands on the named record (or a record number)
    };
    const std::vector<TMove> moves = {
        {"Next", [](TDataSet& d, const TBookmark&) { d.Next(); }, 1},
        {"Prior", [](TDataSet& d, const TBookmark&) { d.Prior(); }, -1},
        {"MoveBy 2", [](TDataSet& d, const TBookmark&) { d.MoveBy(2); }, 2},
        {"MoveBy -2", [](TDataSet& d, const TBookmark&) { d.MoveBy(-2); }, -2},
        {"Post, then Next", [](TDataSet& d, const TBookmark&) { d.Post(); d.Next(); }, 1},
        {"Post, then MoveBy -2", [](TDataSet& d, const TBookmark&) { d.Post(); d.MoveBy(-2); }, -2},
        {"GotoBookmark", [](TDataSet& d, const TBookmark& b) { d.GotoBookmark(b); }, 0},
        {"Locate", [](TDataSet& d, const TBookmark&) { ASSERT_TRUE(d.Locate("Id", int64_t(4))); }, 0},
        {"RecNo 2", [](TDataSet& d, const TBookmark&) { d.SetRecNo(2); }, 0},
    };
    for (TView view : {TView::vFilter, TView::vSort, TView::vBoth})
        for (const TEdit& edit : kEdits)
            for (const TMove& move : moves) {
                const std::vector<int> before = Shown(Records(), view);
                for (std::size_t from = 0; from < before.size(); ++from) {
                    const int editedId = before[from];
                    std::vector<TRec> recs = Records();
                    for (TRec& r : recs)
                        if (r.Id == editedId) Apply(r, edit);
                    const std::vector<int> after = Shown(recs, view);
                    // Named: Id 4 (by bookmark and by Locate) unless it is the
                    // edited one and hidden; a record number names a place.
                    const int named = std::string(move.Name) == "RecNo 2" ? after[1] : 4;
                    if (move.Distance == 0 && std::find(after.begin(), after.end(), named) == after.end()) continue;
                    const int want = move.Distance ? ModelMove(before, after, editedId, move.Distance) : named;
                    SCOPED_TRACE(std::string(ViewName(view)) + ", edit " + edit.Name + " of Id " +
                                 std::to_string(editedId) + ", " + move.Name);
                    auto d = Open(view);
                    ASSERT_TRUE(d->Locate("Id", int64_t(4)));
                    const TBookmark four = d->GetBookmark();
                    d->SetRecNo(static_cast<int>(from) + 1);
                    ASSERT_EQ(Id(*d), editedId);
                    d->Edit();
                    d->FieldByName(edit.Field)->SetAsString(edit.Value ? edit.Value : d->FieldByName(edit.Field)->AsString());
                    move.Run(*d, four);
                    EXPECT_EQ(d->State(), TDataSetState::dsBrowse);
                    EXPECT_EQ(Id(*d), want);
                }
            }
}

TEST(DataSetFilteredEditMove, NextAndPriorAtTheEndsOfAHiddenRecordsPlace)
{
    // Filter only: Ids 1 2 4 5 6 8 shown.  The last one hidden: Next finds
    // nothing after its place (Eof, the cursor on the record above, moved
    // by 0).  The first one hidden: Prior finds nothing before it (Bof).
    auto d = Open(TView::vFilter);
    d->Last();
    d->Edit();
    d->FieldByName("Flag")->SetAsString("N");
    EXPECT_EQ(d->MoveBy(1), 0);
    EXPECT_TRUE(d->Eof());
    EXPECT_EQ(Id(*d), 6);

    d = Open(TView::vFilter);
    d->First();
    d->Edit();
    d->FieldByName("Flag")->SetAsString("N");
    EXPECT_EQ(d->MoveBy(-1), 0);
    EXPECT_TRUE(d->Bof());
    EXPECT_EQ(Id(*d), 2);
    // Next from the hidden record's place reaches the record now there:
    // one step, though the cursor stood on it already.
    d = Open(TView::vFilter);
    d->First();
    d->Edit();
    d->FieldByName("Flag")->SetAsString("N");
    EXPECT_EQ(d->MoveBy(1), 1);
    EXPECT_FALSE(d->Eof());
    EXPECT_EQ(Id(*d), 2);
}

TEST(DataSetFilteredEditMove, AWalkThatEditsEachRecordOutOfTheFilterVisitsEveryOne)
{
    // The filter shows Flag Y; the walk turns each record it visits to N.
    // Each Post hides the record and the one after it takes its place: the
    // Next that follows reaches that one, so no record is skipped.
    for (TView view : {TView::vFilter, TView::vBoth}) {
        SCOPED_TRACE(ViewName(view));
        auto d = Open(view);
        std::vector<int> visited;
        d->First();
        while (!d->Eof()) {
            visited.push_back(Id(*d));
            d->Edit();
            d->FieldByName("Flag")->SetAsString("N");
            d->Post();
            d->Next();
            ASSERT_LE(visited.size(), 8u);
        }
        EXPECT_EQ(visited, Shown(Records(), view));
        EXPECT_EQ(d->RecordCount(), 0);
    }
}

TEST(DataSetFilteredEditMove, TheHiddenRecordsPlaceCountsOnlyUntilTheCursorMoves)
{
    // After the post hid Id 2 the cursor stands on Id 4 (its place).  Once
    // the cursor moved away and back, or the records changed, a move counts
    // from the cursor again.
    const std::vector<std::pair<const char*, std::function<void(TDataSet&)>>> between = {
        {"away and back", [](TDataSet& d) { d.First(); d.SetRecNo(2); }},
        {"another post", [](TDataSet& d) { d.Edit(); d.FieldByName("Name")->SetAsString("NN"); d.Post(); }},
        {"Refresh", [](TDataSet& d) { d.Refresh(); }},
    };
    for (const auto& [name, step] : between) {
        SCOPED_TRACE(name);
        auto d = Open(TView::vFilter);
        d->SetRecNo(2);
        d->Edit();
        d->FieldByName("Flag")->SetAsString("N");
        d->Post();
        ASSERT_EQ(Id(*d), 4);
        step(*d);
        ASSERT_EQ(Id(*d), 4);
        d->Next();
        EXPECT_EQ(Id(*d), 5);
    }
}

} // namespace data_set_filtered_edit_move_test
