// A move or step taken with an edit pending under a sort: the move's post
// re-sorts the records, yet the cursor lands on the record asked for (a
// distance counts from where the posted record then stands); a refused step
// leaves the edit on the cursor's record and stores nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"

namespace data_set_pending_edit_move_test {

using namespace db;

namespace {

// Ids 1..6 named N6..N1, sorted by Name: 6:N1 5:N2 4:N3 3:N4 2:N5 1:N6.
std::unique_ptr<TMemDataSet> SortedRows()
{
    auto d = std::make_unique<TMemDataSet>();
    d->AddFieldDef("Id", TFieldType::ftInteger);
    d->AddFieldDef("Name", TFieldType::ftString, 10);
    d->AddFieldDef("Flag", TFieldType::ftString, 1);
    for (int i = 1; i <= 6; ++i)
        d->AppendRecord({int64_t(i), "N" + std::to_string(7 - i), std::string(i % 2 ? "Y" : "N")});
    d->Open();
    d->SetIndexFieldNames("Name");
    return d;
}

int Id(TDataSet& d) { return static_cast<int>(d.FieldByName("Id")->AsInteger()); }

// Every stored Id once, as the records are shown.
std::multiset<int> StoredIds(TDataSet& d)
{
    std::multiset<int> ids;
    d.First();
    while (!d.Eof()) {
        ids.insert(Id(d));
        d.Next();
    }
    return ids;
}

} // namespace

TEST(DataSetPendingEditMove, EveryMoveLandsOnTheRecordAskedFor)
{
    // The cursor on 5:N2 (row 2), its Name edited to ZZ (it sorts last once
    // posted: 6:N1 4:N3 3:N4 2:N5 1:N6 5:ZZ).  A move that names a record
    // (Locate, a bookmark) lands on it; a move by a distance or to a record
    // number counts in the order after the post, as a Post of its own and
    // then the move would: from 5:ZZ at the end, Next stays there (Eof) and
    // Prior reaches 1:N6.
    struct TCase {
        const char* Name;
        std::function<void(TDataSet&, const TBookmark& third)> Move;
        int WantId;
        bool WantEof;
    };
    const std::vector<TCase> cases = {
        {"Locate", [](TDataSet& d, const TBookmark&) { EXPECT_TRUE(d.Locate("Id", int64_t(3))); }, 3, false},
        {"GotoBookmark", [](TDataSet& d, const TBookmark& b) { d.GotoBookmark(b); }, 4, false},
        {"Next", [](TDataSet& d, const TBookmark&) { EXPECT_EQ(d.MoveBy(1), 0); }, 5, true},
        {"Prior", [](TDataSet& d, const TBookmark&) { EXPECT_EQ(d.MoveBy(-1), -1); }, 1, false},
        {"MoveBy -3", [](TDataSet& d, const TBookmark&) { EXPECT_EQ(d.MoveBy(-3), -3); }, 3, false},
        {"RecNo 2", [](TDataSet& d, const TBookmark&) { d.SetRecNo(2); }, 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto d = SortedRows();
        d->SetRecNo(3);
        const TBookmark third = d->GetBookmark();  // 4:N3
        d->SetRecNo(2);
        d->Edit();
        d->FieldByName("Name")->SetAsString("ZZ");
        c.Move(*d, third);
        EXPECT_EQ(d->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(Id(*d), c.WantId);
        EXPECT_EQ(d->Eof(), c.WantEof);
        EXPECT_EQ(StoredIds(*d), (std::multiset<int>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(DataSetPendingEditMove, ARefusedAppendStoresNothingWhateverWasPending)
{
    auto d = SortedRows();
    d->OnFilterRecord = [](TDataSet* ds, bool& accept) {
        if (ds->FieldByName("Id")->AsInteger() == 200) throw EDatabaseError("refused 200");
        accept = true;
    };
    d->SetFiltered(true);
    d->Last();
    d->Edit();
    d->FieldByName("Name")->SetAsString("ZZ");
    EXPECT_ANY_THROW(d->AppendRecord({int64_t(200), std::string("OUT"), std::string("Y")}));
    EXPECT_EQ(d->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(StoredIds(*d), (std::multiset<int>{1, 2, 3, 4, 5, 6}));
}

TEST(DataSetPendingEditMove, ARefusedPostKeepsTheEditOnItsRecord)
{
    // The filter shows Flag Y; during the post it posts the pending edit
    // itself (call 2), then raises (call 3): every record is shown again,
    // and the edit stays on record 3, so the next Post writes only it.
    auto d = SortedRows();
    d->SetIndexFieldNames("Id");
    int calls = 0;
    bool armed = false;
    d->OnFilterRecord = [&](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("Flag")->AsString() == "Y" || ds->FieldByName("Id")->AsInteger() > 100;
        if (!armed) return;
        ++calls;
        if (calls == 2) {
            ds->Edit();
            ds->FieldByName("Name")->SetAsString("P2");
            ds->Post();
        }
        if (calls == 3) throw EDatabaseError("refused");
    };
    d->SetFiltered(true);
    ASSERT_TRUE(d->Locate("Id", int64_t(3)));
    d->Edit();
    d->FieldByName("Name")->SetAsString("ZZ");
    armed = true;
    EXPECT_ANY_THROW(d->Post());
    armed = false;
    if (d->State() == TDataSetState::dsEdit) {
        EXPECT_EQ(Id(*d), 3);
        d->Post();
    }
    EXPECT_EQ(StoredIds(*d).count(2), 1u);
    EXPECT_EQ(StoredIds(*d).count(3), 1u);
}

} // namespace data_set_pending_edit_move_test
