// Editing the memory data set: Edit / Post / Cancel, Insert / Append /
// Delete, field conversion, calculated and lookup fields, and what data
// sources hear of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <memory>
#include <random>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace data_set_edit_test {

using namespace db;

namespace {

std::unique_ptr<TMemDataSet> MakeRows()
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->SetName("Rows");
    ds->AddFieldDef("CatNo", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 10);
    ds->AddFieldDef("Flag", TFieldType::ftBoolean);
    ds->AddFieldDef("Notes", TFieldType::ftMemo);
    ds->AppendRecord({int64_t(3), std::string("c"), int64_t(1), {}});
    ds->AppendRecord({int64_t(1), std::string("a"), int64_t(0), {}});
    ds->AppendRecord({int64_t(2), std::string("b"), int64_t(0), {}});
    return ds;
}

std::vector<int> CatNos(TDataSet& ds)
{
    std::vector<int> out;
    TBookmark keep = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("CatNo")->AsInteger());
    if (!keep.empty()) ds.GotoBookmark(keep);
    return out;
}

} // namespace

TEST(DataSetEdit, EditPostAndCancel)
{
    auto ds = MakeRows();
    ds->Open();
    TField* name = ds->FieldByName("Name");
    EXPECT_THROW(name->SetAsString("x"), EDatabaseError);  // browsing
    ds->Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    name->SetAsString("changed");
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(name->AsString(), "changed");
    ds->Cancel();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(name->AsString(), "c");
    ds->Edit();
    name->SetAsString("kept");
    ds->Post();
    EXPECT_EQ(name->AsString(), "kept");
    // Moving away posts a pending edit.
    ds->Edit();
    name->SetAsString("moved");
    ds->Next();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    ds->First();
    EXPECT_EQ(name->AsString(), "moved");
}

TEST(DataSetEdit, ReadOnlyDataAndFieldsRefuse)
{
    auto ds = MakeRows();
    ds->SetReadOnly(true);
    ds->Open();
    EXPECT_FALSE(ds->CanModify());
    EXPECT_THROW(ds->Edit(), EDatabaseError);
    EXPECT_THROW(ds->Append(), EDatabaseError);
    EXPECT_THROW(ds->Delete(), EDatabaseError);
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Close();
    ds->SetReadOnly(false);
    ds->Open();
    ds->FieldByName("Name")->SetReadOnly(true);
    EXPECT_FALSE(ds->FieldByName("Name")->CanModify());
    ds->Edit();
    EXPECT_THROW(ds->FieldByName("Name")->SetAsString("x"), EDatabaseError);
}

TEST(DataSetEdit, ValuesAreConvertedToTheFieldType)
{
    auto ds = MakeRows();
    ds->Open();
    ds->Edit();
    TField* no = ds->FieldByName("CatNo");
    no->SetAsString(" 42 ");
    EXPECT_EQ(no->Value(), TFieldValue(int64_t(42)));
    no->SetAsString("");
    EXPECT_TRUE(no->IsNull());
    EXPECT_THROW(no->SetAsString("abc"), rtl::EConvertError);
    no->SetAsFloat(2.5L);  // ties to even
    EXPECT_EQ(no->AsInteger(), 2);
    ds->FieldByName("Flag")->SetAsString("True");
    EXPECT_EQ(ds->FieldByName("Flag")->Value(), TFieldValue(int64_t(1)));
    ds->FieldByName("Name")->SetAsInteger(7);
    EXPECT_EQ(ds->FieldByName("Name")->Value(), TFieldValue(std::string("7")));
    std::string longText(5000, 'm');
    ds->FieldByName("Notes")->SetAsString(longText);
    ds->Post();
    EXPECT_EQ(ds->FieldByName("Notes")->AsString(), longText);
    EXPECT_TRUE(ds->FieldByName("Notes")->IsBlob());
    EXPECT_FALSE(ds->FieldByName("Name")->IsBlob());
}

TEST(DataSetEdit, InsertAppendAndDelete)
{
    auto ds = MakeRows();
    ds->Open();
    ds->Next();  // on 1
    ds->Insert();
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->RecNo(), 2);
    ds->FieldByName("CatNo")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 9, 1, 2}));
    // A new sort and a record added later keep the inserted place.
    ds->AppendRecord({int64_t(7), std::string("g"), int64_t(0), {}});
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 9, 1, 2, 7}));

    // An appended record nobody filled is dropped when the cursor moves.
    ds->Append();
    EXPECT_EQ(ds->RecNo(), 6);
    EXPECT_TRUE(ds->Eof());
    ds->First();
    EXPECT_EQ(ds->RecordCount(), 5);

    // Delete removes the current record; bookmarks of others stay valid.
    ds->Last();
    TBookmark last = ds->GetBookmark();
    ds->First();
    ds->Delete();
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{9, 1, 2, 7}));
    EXPECT_EQ(ds->RecNo(), 1);
    ds->GotoBookmark(last);
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 7);
    // Deleting an inserted record cancels it.
    ds->Insert();
    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 4);
    // Empty data set: Delete raises, Edit appends.
    while (!ds->IsEmpty()) ds->Delete();
    EXPECT_THROW(ds->Delete(), EDatabaseError);
    ds->Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
}

// Bookmarks answer rightly after deletions from either end: the deleted
// record's is invalid, every other one still finds its record.
TEST(DataSetEdit, BookmarksAfterDeletionsInEitherDirection)
{
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        TMemDataSet ds;
        ds.AddFieldDef("CatNo", TFieldType::ftInteger);
        for (int i = 1; i <= 12; ++i) ds.AppendRecord({int64_t(i)});
        ds.Open();
        std::vector<TBookmark> marks;
        for (ds.First(); !ds.Eof(); ds.Next()) marks.push_back(ds.GetBookmark());
        std::vector<int> gone{2, 5, 6, 11};
        if (backwards) std::reverse(gone.begin(), gone.end());
        for (int n : gone) {
            ASSERT_TRUE(ds.BookmarkValid(marks[n - 1]));
            ds.GotoBookmark(marks[n - 1]);
            ASSERT_EQ(ds.FieldByName("CatNo")->AsInteger(), n);
            ds.Delete();
        }
        for (int n = 1; n <= 12; ++n) {
            const bool deleted = std::find(gone.begin(), gone.end(), n) != gone.end();
            EXPECT_EQ(ds.BookmarkValid(marks[n - 1]), !deleted) << n;
            if (deleted) continue;
            ds.GotoBookmark(marks[n - 1]);
            EXPECT_EQ(ds.FieldByName("CatNo")->AsInteger(), n);
        }
        EXPECT_EQ(CatNos(ds), (std::vector<int>{1, 3, 4, 7, 8, 9, 10, 12}));
        EXPECT_LT(ds.CompareBookmarks(marks[2], marks[11]), 0);
    }
}

// Deleting by bookmarks as one change, in a sorted and a filtered order:
// exactly those records go (repeated, foreign and stale bookmarks are
// passed over), the others keep their order and bookmarks, the cursor stands
// where the first one stood, and each record is asked about before any goes
// and reported after.
TEST(DataSetEdit, DeleteRecordsByBookmarks)
{
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "sorted");
        TMemDataSet ds, other;
        ds.AddFieldDef("CatNo", TFieldType::ftInteger);
        other.AddFieldDef("CatNo", TFieldType::ftInteger);
        for (int i = 1; i <= 12; ++i) ds.AppendRecord({int64_t(i)});
        other.AppendRecord({int64_t(1)});
        other.Open();
        if (filtered) {
            ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("CatNo")->AsInteger() != 12; };
            ds.SetFiltered(true);
        }
        ds.Open();
        ds.SetSort(filtered ? "" : "CatNo DESC");
        std::map<int, TBookmark> marks;
        for (ds.First(); !ds.Eof(); ds.Next()) marks[ds.FieldByName("CatNo")->AsInteger()] = ds.GetBookmark();
        ds.SetRecNo(5);
        ds.Last();
        ds.Delete();  // a stale bookmark
        const TBookmark stale = marks[filtered ? 11 : 1];
        std::string asked;
        int after = 0;
        ds.BeforeDelete = [&](rtl::TObject*) { asked += std::to_string(ds.FieldByName("CatNo")->AsInteger()) + " "; };
        ds.AfterDelete = [&](rtl::TObject*) { ++after; };
        EXPECT_EQ(ds.DeleteRecords({marks[3], marks[9], stale, marks[6], marks[3], other.GetBookmark(), {}}), 3);
        EXPECT_EQ(asked, filtered ? "3 6 9 " : "9 6 3 ");
        EXPECT_EQ(after, 3);
        const std::vector<int> left = filtered ? std::vector<int>{1, 2, 4, 5, 7, 8, 10}
                                               : std::vector<int>{12, 11, 10, 8, 7, 5, 4, 2};
        EXPECT_EQ(CatNos(ds), left);
        // The cursor stands where the first one deleted stood.
        EXPECT_EQ(ds.FieldByName("CatNo")->AsInteger(), filtered ? 4 : 8);
        for (const auto& [n, mark] : marks) {
            const bool gone = n == 3 || n == 6 || n == 9 || mark == stale;
            EXPECT_EQ(ds.BookmarkValid(mark), !gone) << n;
            if (gone) continue;
            ds.GotoBookmark(mark);
            EXPECT_EQ(ds.FieldByName("CatNo")->AsInteger(), n);
        }
        EXPECT_EQ(ds.DeleteRecords({stale}), 0);
        EXPECT_EQ(after, 3);
    }
}

// A BeforeDelete that refuses one record keeps them all, the cursor where
// it was; a pending edit is posted first, as before a move; a read-only
// data set refuses.
TEST(DataSetEdit, DeleteRecordsIsAllOrNothing)
{
    auto ds = MakeRows();
    ds->Open();
    std::vector<TBookmark> all;
    for (ds->First(); !ds->Eof(); ds->Next()) all.push_back(ds->GetBookmark());
    ds->SetRecNo(2);
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("posted");
    int calls = 0;
    ds->BeforeDelete = [&](rtl::TObject*) {
        if (++calls == 2) throw EDatabaseError("refused");
    };
    EXPECT_THROW(ds->DeleteRecords(all), EDatabaseError);
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "posted");
    EXPECT_EQ(ds->RecNo(), 2);
    ds->BeforeDelete = nullptr;
    ds->SetReadOnly(true);
    EXPECT_THROW(ds->DeleteRecords(all), EDatabaseError);
    ds->SetReadOnly(false);
    EXPECT_EQ(ds->DeleteRecords(all), 3);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof());
}

// A BeforeDelete handler that changes the data set while DeleteRecords asks
// about several records: each record is asked about by its bookmark, found
// again after every handler; one a handler deleted is neither asked about
// nor counted, and only the records asked about go.  Records 1..8 sorted by
// CatNo, each even one a child of the odd one before; {1, 5, 7} are deleted
// with the cursor on 3.
TEST(DataSetEdit, DeleteRecordsAsksEachRecordThoughTheHandlerChangesTheData)
{
    enum class Act { None, RaiseAtSecond, DeleteChildren, DeleteAsked, StampUnderSort, Append };
    struct Case {
        Act act;
        const char* name;
        const char* asked;
        int deleted;  // -1: raises
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {Act::None, "none", "1 5 7 ", 3, {2, 3, 4, 6, 8}},
        {Act::RaiseAtSecond, "raise at the second", "1 5 ", -1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {Act::DeleteChildren, "delete another record", "1 5 7 ", 3, {3, 4}},
        {Act::DeleteAsked, "delete the asked one", "1 5 7 ", 0, {2, 3, 4, 6, 8}},
        {Act::StampUnderSort, "edit and post under the sort", "1 5 7 ", 3, {2, 3, 4, 6, 8}},
        {Act::Append, "append", "1 5 7 ", 3, {2, 3, 4, 6, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemDataSet ds;
        ds.AddFieldDef("CatNo", TFieldType::ftInteger);
        ds.AddFieldDef("Parent", TFieldType::ftInteger);
        ds.Open();
        for (int i = 1; i <= 8; ++i) ds.AppendRecord({int64_t(i), int64_t(i % 2 == 0 ? i - 1 : 0)});
        ds.SetSort("CatNo");
        std::vector<TBookmark> marks;
        for (int id : {7, 1, 5}) {
            ds.SetRecNo(id);
            marks.push_back(ds.GetBookmark());
        }
        ds.SetRecNo(3);
        std::string asked;
        int calls = 0, next = 9;
        bool inside = false;
        ds.BeforeDelete = [&](rtl::TObject*) {
            if (inside) return;
            const rtl::TRestoreOnExit<bool> busy(inside, true);
            const int64_t id = ds.FieldByName("CatNo")->AsInteger();
            asked += std::to_string(id) + " ";
            ++calls;
            switch (c.act) {
            case Act::None: break;
            case Act::RaiseAtSecond:
                if (calls == 2) throw EDatabaseError("refused");
                break;
            case Act::DeleteChildren:
                for (ds.First(); !ds.Eof();) {
                    if (ds.FieldByName("Parent")->AsInteger() == id) ds.Delete();
                    else ds.Next();
                }
                break;
            case Act::DeleteAsked: ds.Delete(); break;
            case Act::StampUnderSort:
                ds.Edit();
                ds.FieldByName("CatNo")->SetAsInteger(id + 100);
                ds.Post();
                break;
            case Act::Append: ds.AppendRecord({int64_t(next++), int64_t(0)}); break;
            }
        };
        if (c.deleted < 0) {
            EXPECT_THROW(ds.DeleteRecords(marks), EDatabaseError);
            EXPECT_EQ(ds.FieldByName("CatNo")->AsInteger(), 3);
        } else {
            EXPECT_EQ(ds.DeleteRecords(marks), c.deleted);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(CatNos(ds), c.left);
        for (const TBookmark& mark : marks) EXPECT_EQ(ds.BookmarkValid(mark), c.deleted < 0);
    }
}

// A BeforeDelete handler that leaves an edit or an insert open, or moves
// the cursor: its edit is posted (an edit of the record Delete removes goes
// with it) before anything moves on, each record is found again by its
// bookmark, and Delete removes the record it was called on.  Records
// 1..6 named n1..n6; "stamp" sets Name without posting.
TEST(DataSetEdit, AHandlerLeavingAnEditOpenOrMovingChangesNoOtherRecord)
{
    enum class Act { StampAskedRefuseSecond, AppendFirst, AppendFirstRefuseSecond, StampSixth, Walk, StampAsked, DeleteAsked };
    struct Case {
        const char* name;
        bool single;  // Delete on record 2, else DeleteRecords of {2, 4} from record 1
        Act act;
        bool raises;
        const char* left;
        int current;  // Id of the current record afterwards
    };
    const std::vector<Case> cases = {
        {"stamp the asked one, refuse the second", false, Act::StampAskedRefuseSecond, true,
         "1=n1 2=stamped 3=n3 4=n4 5=n5 6=n6 ", 1},
        {"append without posting", false, Act::AppendFirst, false, "1=n1 3=n3 5=n5 6=n6 99=log ", 3},
        {"append without posting, refuse the second", false, Act::AppendFirstRefuseSecond, true,
         "1=n1 2=n2 3=n3 4=n4 5=n5 6=n6 99=log ", 1},
        {"stamp another record", false, Act::StampSixth, false, "1=n1 3=n3 5=n5 6=stamped ", 3},
        {"Delete: walk the records", true, Act::Walk, false, "1=n1 3=n3 4=n4 5=n5 6=n6 ", 3},
        {"Delete: stamp another record", true, Act::StampSixth, false, "1=n1 3=n3 4=n4 5=n5 6=stamped ", 3},
        {"Delete: append without posting", true, Act::AppendFirst, false, "1=n1 3=n3 4=n4 5=n5 6=n6 99=log ", 3},
        {"Delete: stamp the record going", true, Act::StampAsked, false, "1=n1 3=n3 4=n4 5=n5 6=n6 ", 3},
        {"Delete: the handler deletes it", true, Act::DeleteAsked, false, "1=n1 3=n3 4=n4 5=n5 6=n6 ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemDataSet ds;
        ds.AddFieldDef("Id", TFieldType::ftInteger);
        ds.AddFieldDef("Name", TFieldType::ftString, 20);
        ds.Open();
        for (int i = 1; i <= 6; ++i) ds.AppendRecord({int64_t(i), "n" + std::to_string(i)});
        std::vector<TBookmark> marks;
        for (int r : {2, 4}) {
            ds.SetRecNo(r);
            marks.push_back(ds.GetBookmark());
        }
        ds.SetRecNo(6);
        const TBookmark sixth = ds.GetBookmark();
        int calls = 0;
        ds.BeforeDelete = [&](rtl::TObject*) {
            ++calls;
            const bool refuse = c.act == Act::StampAskedRefuseSecond || c.act == Act::AppendFirstRefuseSecond;
            if (refuse && calls == 2) throw EDatabaseError("refused");
            if (calls > 1) return;
            switch (c.act) {
            case Act::StampAskedRefuseSecond: case Act::StampAsked:
                ds.Edit();
                ds.FieldByName("Name")->SetAsString("stamped");
                break;
            case Act::AppendFirst: case Act::AppendFirstRefuseSecond:
                ds.Append();
                ds.FieldByName("Id")->SetAsInteger(99);
                ds.FieldByName("Name")->SetAsString("log");
                break;
            case Act::StampSixth:
                ds.GotoBookmark(sixth);
                ds.Edit();
                ds.FieldByName("Name")->SetAsString("stamped");
                break;
            case Act::Walk:
                for (ds.First(); !ds.Eof(); ds.Next()) {
                }
                break;
            case Act::DeleteAsked:
                ds.Delete();  // asks again: the second call returns at once
                break;
            }
        };
        ds.SetRecNo(c.single ? 2 : 1);
        if (c.single) {
            if (c.act == Act::StampAsked) ds.Edit();
            ds.Delete();
        } else if (c.raises) {
            EXPECT_THROW(ds.DeleteRecords(marks), EDatabaseError);
        } else {
            EXPECT_EQ(ds.DeleteRecords(marks), 2);
        }
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), c.current);
        ds.BeforeDelete = nullptr;
        std::string left;
        for (ds.First(); !ds.Eof(); ds.Next())
            left += ds.FieldByName("Id")->AsString() + "=" + ds.FieldByName("Name")->AsString() + " ";
        EXPECT_EQ(left, c.left);
    }
}

namespace DataSetEditModel {
struct Rec {
    int CatNo;
    int Val;
};
// The plain list: records in the order added, shown through the filter
// (Val % 3 != 0) and a stable sort by Val.
struct Model {
    std::vector<Rec> Records;
    int Sort = 0;  // 0 by CatNo, 1 by Val, -1 by Val descending
    bool Filtered = false;
    std::vector<int> Shown() const
    {
        std::vector<Rec> v;
        for (const Rec& r : Records)
            if (!Filtered || r.Val % 3 != 0) v.push_back(r);
        std::stable_sort(v.begin(), v.end(), [&](const Rec& a, const Rec& b) {
            return Sort == 0 ? a.CatNo < b.CatNo : Sort > 0 ? a.Val < b.Val : a.Val > b.Val;
        });
        std::vector<int> out;
        for (const Rec& r : v) out.push_back(r.CatNo);
        return out;
    }
};
} // namespace DataSetEditModel

// Seeded random sequences of appends, edits posted, deletions, sorts and
// filters against the plain list, the shown records compared after every
// step: a post reorders and filters while the state is still edit, and each
// record must be judged by its own values.
TEST(DataSetEdit, RandomEditsUnderSortAndFilterMatchAPlainList)
{
    using namespace DataSetEditModel;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        TMemDataSet ds;
        ds.AddFieldDef("CatNo", TFieldType::ftInteger);
        ds.AddFieldDef("Val", TFieldType::ftInteger);
        ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Val")->AsInteger() % 3 != 0; };
        ds.Open();
        ds.SetSort("CatNo");
        Model m;
        int next = 1;
        std::string log;
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            const unsigned op = rng() % 6;
            const int n = ds.RecordCount();
            if (op <= 1) {
                const int val = static_cast<int>(rng() % 10);
                ds.AppendRecord({int64_t(next), int64_t(val)});
                m.Records.push_back({next, val});
                log += "A" + std::to_string(next++) + "=" + std::to_string(val) + " ";
            } else if (op == 2) {
                m.Sort = static_cast<int>(rng() % 3) - 1;
                ds.SetSort(m.Sort == 0 ? "CatNo" : m.Sort > 0 ? "Val" : "Val DESC");
                log += "S" + std::to_string(m.Sort) + " ";
            } else if (op == 3) {
                m.Filtered = !m.Filtered;
                ds.SetFiltered(m.Filtered);
                log += m.Filtered ? "F1 " : "F0 ";
            } else if (op == 4 && n > 0) {
                ds.SetRecNo(1 + static_cast<int>(rng() % n));
                const int catNo = ds.FieldByName("CatNo")->AsInteger(), val = static_cast<int>(rng() % 10);
                ds.Edit();
                ds.FieldByName("Val")->SetAsInteger(val);
                ds.Post();
                for (Rec& r : m.Records)
                    if (r.CatNo == catNo) r.Val = val;
                log += "E" + std::to_string(catNo) + "=" + std::to_string(val) + " ";
            } else if (op == 5 && n > 0) {
                ds.SetRecNo(1 + static_cast<int>(rng() % n));
                const int catNo = ds.FieldByName("CatNo")->AsInteger();
                ds.Delete();
                std::erase_if(m.Records, [&](const Rec& r) { return r.CatNo == catNo; });
                log += "X" + std::to_string(catNo) + " ";
            }
            ASSERT_EQ(CatNos(ds), m.Shown()) << "seed " << seed << ": " << log;
        }
    }
}

TEST(DataSetEdit, PostInSortedDataSetFollowsTheRecord)
{
    auto ds = MakeRows();
    ds->SetSort("CatNo");
    ds->Open();
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{1, 2, 3}));
    ds->First();
    ds->Edit();
    ds->FieldByName("CatNo")->SetAsInteger(10);
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "a");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{2, 3, 10}));
}

TEST(DataSetEdit, EventsAndSourcesHearOfEditing)
{
    auto ds = MakeRows();
    std::vector<std::string> log;
    ds->BeforePost = [&](rtl::TObject*) { log.push_back("BeforePost"); };
    ds->AfterPost = [&](rtl::TObject*) { log.push_back("AfterPost"); };
    ds->OnNewRecord = [&](rtl::TObject*) {
        log.push_back("NewRecord");
        ds->FieldByName("Name")->SetAsString("new");
    };
    TDataSource src;
    src.SetDataSet(ds.get());
    int stateChanges = 0, fieldChanges = 0;
    src.OnStateChange = [&](rtl::TObject*) { ++stateChanges; };
    src.OnDataChange = [&](rtl::TObject*, TField* f) { if (f) ++fieldChanges; };
    ds->Open();
    stateChanges = 0;
    ds->Append();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "new");
    ds->FieldByName("CatNo")->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(log, (std::vector<std::string>{"NewRecord", "BeforePost", "AfterPost"}));
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(fieldChanges, 2);
    // A refusing BeforePost keeps the edit and its values.
    ds->BeforePost = [](rtl::TObject*) { throw EDatabaseError("no"); };
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("pending");
    EXPECT_THROW(ds->Post(), EDatabaseError);
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "pending");
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "new");
}

TEST(DataSetEdit, CalculatedAndLookupFields)
{
    TMemDataSet types;
    types.AddFieldDef("Code", TFieldType::ftString, 1);
    types.AddFieldDef("Text", TFieldType::ftString, 10);
    types.AppendRecord({std::string("a"), std::string("annular")});
    types.AppendRecord({std::string("b"), std::string("total")});
    types.Open();

    auto ds = MakeRows();
    ds->AddCalcField("Twice", TFieldType::ftInteger);
    ds->AddLookupField("TypeText", TFieldType::ftString, 10, "Name", &types, "Code", "Text");
    ds->OnCalcFields = [&](rtl::TObject*) {
        ds->FieldByName("Twice")->SetAsInteger(ds->FieldByName("CatNo")->AsInteger() * 2);
    };
    ds->Open();
    TField* twice = ds->FieldByName("Twice");
    TField* text = ds->FieldByName("TypeText");
    EXPECT_EQ(twice->FieldKind(), TFieldKind::fkCalculated);
    EXPECT_EQ(text->FieldKind(), TFieldKind::fkLookup);
    EXPECT_EQ(ds->FieldByName("CatNo")->FieldKind(), TFieldKind::fkData);
    EXPECT_FALSE(twice->CanModify());
    EXPECT_EQ(twice->AsInteger(), 6);
    EXPECT_TRUE(text->IsNull());  // "c" has no type
    ds->Next();
    EXPECT_EQ(twice->AsInteger(), 2);
    EXPECT_EQ(text->AsString(), "annular");
    // The edit buffer feeds the calculation; outside OnCalcFields the
    // calculated field cannot be written.
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("b");
    ds->FieldByName("CatNo")->SetAsInteger(8);
    EXPECT_EQ(text->AsString(), "total");
    EXPECT_EQ(twice->AsInteger(), 16);
    EXPECT_THROW(twice->SetAsInteger(1), EDatabaseError);
    ds->Post();
    // Locate works on calculated fields.
    EXPECT_TRUE(ds->Locate("Twice", int64_t(4)));
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 2);
    EXPECT_EQ(types.Lookup("Code", {std::string("b")}, "Text"), TFieldValue(std::string("total")));
    EXPECT_EQ(types.Lookup("Code", {std::string("B")}, "Text"), TFieldValue{});

    TMemDataSet bad;
    bad.AddFieldDef("A", TFieldType::ftInteger);
    bad.AddLookupField("L", TFieldType::ftString, 5, "Missing", &types, "Code", "Text");
    EXPECT_THROW(bad.Open(), EDatabaseError);
    EXPECT_FALSE(bad.Active());
    EXPECT_THROW(bad.AddLookupField("M", TFieldType::ftString, 5, "A", &bad, "A", "A"), EDatabaseError);
}

TEST(DataSetEdit, DataLinkEditPutsTheDataSetIntoEditing)
{
    auto ds = MakeRows();
    TDataSource src;
    src.SetDataSet(ds.get());
    TDataLink link;
    link.SetDataSource(&src);
    ds->Open();
    EXPECT_TRUE(link.Edit());
    EXPECT_TRUE(link.Editing());
    ds->Cancel();
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST(DataSetEdit, FilterShowsOnlyAcceptedRecords)
{
    auto ds = MakeRows();
    ds->AppendRecord({int64_t(4), std::string("d"), int64_t(1), {}});
    ds->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Flag")->AsBoolean(); };
    ds->SetFiltered(true);
    ds->Open();
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 4}));
    ds->SetSort("CatNo DESC");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{4, 3}));
    // A posted record that no longer passes leaves the view.
    ds->First();
    ds->Edit();
    ds->FieldByName("Flag")->SetAsBoolean(false);
    ds->Post();
    ds->Refilter();
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3}));
    ds->SetFiltered(false);
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_TRUE(ds->Locate("CatNo", int64_t(1)));
}

TEST(DataSetEdit, DateTimeWideGraphicFieldsAndSetText)
{
    TMemDataSet ds;
    ds.AddFieldDef("Day", TFieldType::ftDate);
    ds.AddFieldDef("At", TFieldType::ftTime);
    ds.AddFieldDef("Stamp", TFieldType::ftDateTime);
    ds.AddFieldDef("Wide", TFieldType::ftWideString, 20);
    ds.AddFieldDef("Pic", TFieldType::ftGraphic);
    ds.AppendRecord({{}, {}, {}, {}, {}});
    ds.Open();
    ds.Edit();
    // ISO texts are read year first; 1899-12-30 is day 0.
    struct Case {
        const char* Field;
        const char* Text;
        long double Days;
    };
    const Case cases[] = {
        {"Day", "1900-01-01", 2.0L},
        {"Day", "2000-03-01", 36586.0L},
        {"At", "18:00", 0.75L},
        {"At", "06:00:00", 0.25L},
        {"Stamp", "2000-03-01 12:00", 36586.5L},
    };
    for (const Case& c : cases) {
        ds.FieldByName(c.Field)->SetText(c.Text);
        EXPECT_NEAR(static_cast<double>(ds.FieldByName(c.Field)->AsFloat()), static_cast<double>(c.Days), 1e-9)
            << c.Text;
    }
    // The shown text reads back to the same value.
    const std::string shown = ds.FieldByName("Day")->DisplayText();
    ds.FieldByName("Day")->SetText(shown);
    EXPECT_EQ(ds.FieldByName("Day")->AsFloat(), 36586.0L) << shown;
    for (const char* bad : {"2000-02-30", "tomorrow", "25:00"}) {
        const char* field = std::string(bad) == "25:00" ? "At" : "Day";
        EXPECT_THROW(ds.FieldByName(field)->SetText(bad), rtl::EConvertError) << bad;
    }
    ds.FieldByName("Day")->SetText("");
    EXPECT_TRUE(ds.FieldByName("Day")->IsNull());
    // OnSetText takes the text instead.
    ds.FieldByName("Wide")->OnSetText = [](TField* f, const std::string& t) { f->SetAsString(t + "!"); };
    ds.FieldByName("Wide")->SetText("\xCE\xB4");
    EXPECT_EQ(ds.FieldByName("Wide")->AsString(), "\xCE\xB4!");
    ds.FieldByName("Pic")->SetAsString(std::string("BM\0\x01", 4));
    EXPECT_TRUE(ds.FieldByName("Pic")->IsBlob());
    rtl::TMemoryStream ms;
    ds.FieldByName("Pic")->SaveToStream(ms);
    EXPECT_EQ(ms.Size(), 4);
    ds.Post();
}

TEST(DataSetEdit, RefreshEndsTheEditAndTellsTheSources)
{
    auto ds = MakeRows();
    ds->Open();
    TDataSource src;
    src.SetDataSet(ds.get());
    int changes = 0;
    src.OnDataChange = [&](rtl::TObject*, TField* f) {
        if (!f) ++changes;
    };
    ds->SetRecNo(2);
    ds->Edit();
    ds->FieldByName("Name")->SetAsString("z");
    changes = 0;
    ds->Refresh();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "z") << "the pending edit was posted";
    EXPECT_GE(changes, 1);
    ds->Insert();
    ds->Refresh();
    EXPECT_EQ(ds->RecordCount(), 3) << "an untouched insert is dropped";
}

TEST(DataSetEdit, UnsequencedDataSetHasNoRecordNumbers)
{
    auto ds = MakeRows();
    ds->SetSequenced(false);
    EXPECT_EQ(ds->RecNo(), 0) << "closed";
    ds->Open();
    EXPECT_FALSE(ds->IsSequenced());
    EXPECT_EQ(ds->RecNo(), -1);
    ds->Next();
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 1) << "the cursor still moves";
}

// A move from a new record nobody changed drops it and counts from the row
// it stood in: the record above it is one back, the record below it (now in
// its place) one on.  Rows c a b; the new record goes before a (2) or after b.
TEST(DataSetEdit, AMoveFromAnUntouchedNewRecordCountsFromItsRow)
{
    struct Case {
        const char* name;
        bool append;
        int distance;
        int catNo;  // of the record reached
        bool eof;
    } cases[] = {
        {"inserted, back", false, -1, 3, false}, {"inserted, on", false, 1, 1, false},
        {"inserted, two on", false, 2, 2, false}, {"inserted, far on", false, 9, 2, true},
        {"appended, back", true, -1, 2, false}, {"appended, two back", true, -2, 1, false},
        {"appended, on", true, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = MakeRows();
        ds->Open();
        ds->SetRecNo(2);
        if (c.append) ds->Append();
        else ds->Insert();
        ds->MoveBy(c.distance);
        EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ds->RecordCount(), 3);
        EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), c.catNo);
        EXPECT_EQ(ds->Eof(), c.eof);
    }
    // A changed new record is posted and the move counts from it.
    auto ds = MakeRows();
    ds->Open();
    ds->SetRecNo(2);
    ds->Insert();
    ds->FieldByName("CatNo")->SetAsInteger(9);
    ds->Next();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 1);
}

// A handler of that move (BeforeCancel, AfterCancel, BeforeScroll) that
// changes the records or moves the cursor voids the new record's row: the
// move counts from the record the cursor then stands on.  Sorted 10 30 50
// 70 90, the new record above 50; after its drop the cursor is on 50.
TEST(DataSetEdit, AMoveFromAnUntouchedNewRecordCountsFromTheCursorOnceAHandlerChangedThings)
{
    struct Change {
        const char* name;
        std::function<void(TMemDataSet&, const TBookmark& first)> act;
        int next, prior;  // K reached by Next and by Prior
    };
    const std::vector<Change> changes{
        {"nothing", [](TMemDataSet&, const TBookmark&) {}, 50, 30},
        {"adds a record sorting first", [](TMemDataSet& d, const TBookmark&) { d.AppendRecord({int64_t(0)}); }, 70, 30},
        // DeleteRecords leaves the cursor on the first record, 30.
        {"deletes the first record", [](TMemDataSet& d, const TBookmark& first) { d.DeleteRecords({first}); }, 50, 30},
        {"goes First", [](TMemDataSet& d, const TBookmark&) { d.First(); }, 30, 10},
    };
    const std::vector<std::pair<const char*, rtl::TNotifyEvent TDataSet::*>> handlers{
        {"BeforeCancel", &TDataSet::BeforeCancel},
        {"AfterCancel", &TDataSet::AfterCancel},
        {"BeforeScroll", &TDataSet::BeforeScroll},
    };
    for (const Change& c : changes)
        for (const auto& [handler, event] : handlers)
            for (const int distance : {1, -1}) {
                SCOPED_TRACE(std::string(handler) + " " + c.name + (distance > 0 ? ", Next" : ", Prior"));
                TMemDataSet d;
                d.AddFieldDef("K", TFieldType::ftInteger);
                for (const int k : {10, 30, 50, 70, 90}) d.AppendRecord({int64_t(k)});
                d.SetSort("K");
                d.Open();
                const TBookmark first = d.GetBookmark();
                d.MoveBy(2);
                d.Insert();
                bool armed = true;
                d.*event = [&](rtl::TObject*) {
                    if (std::exchange(armed, false)) c.act(d, first);
                };
                d.MoveBy(distance);
                EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
                EXPECT_EQ(d.FieldByName("K")->AsInteger(), distance > 0 ? c.next : c.prior);
            }
}

// SetModified gives back the flag a control found before its own change.
TEST(DataSetEdit, SetModifiedOnlyWhileEditing)
{
    auto ds = MakeRows();
    ds->Open();
    ds->SetModified(true);
    EXPECT_FALSE(ds->Modified());
    ds->Append();
    ds->FieldByName("Name")->SetAsString("x");
    ds->FieldByName("Name")->Clear();
    ds->SetModified(false);
    ds->Next();  // dropped, as never changed
    EXPECT_EQ(ds->RecordCount(), 3);
}

} // namespace data_set_edit_test

namespace data_set_edit_test {

using namespace db;

namespace {

std::unique_ptr<TMemDataSet> MakeFour()
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("Id", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 20);
    ds->Open();
    for (int i = 1; i <= 4; ++i) ds->AppendRecord({int64_t(i), "n" + std::to_string(i)});
    return ds;
}

std::string Records(TDataSet& ds)
{
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next())
        s += ds.FieldByName("Id")->AsString() + "=" + ds.FieldByName("Name")->AsString() + " ";
    return s;
}

std::string TextOfValue(const TFieldValue& v)
{
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

// Looks at another record and comes back, as a duplicate check does.
void LookAround(TDataSet& ds)
{
    const TBookmark back = ds.GetBookmark();
    ds.Locate("Id", TFieldValue(int64_t(4)));
    ds.GotoBookmark(back);
}

} // namespace

// Whatever a Before handler does (walks, edits and leaves the edit open,
// posts or cancels itself, closes and reopens, refuses after editing), an
// edit stays with its record: stored once or not at all, never written
// over another record, never empty.
TEST(DataSetEdit, EveryBeforeHandlerKeepsTheEditWithItsRecord)
{
    struct Case {
        const char* name;
        std::function<void(TMemDataSet&)> handler;  // set on ds
        std::function<void(TMemDataSet&)> action;   // from record 2
        bool raises;
        const char* left;
        int afterPosts;
    };
    auto typed = [](TMemDataSet& ds) {
        ds.Edit();
        ds.FieldByName("Name")->SetAsString("typed");
    };
    auto stamp = [](TMemDataSet& ds, const char* text) {
        ds.Edit();
        ds.FieldByName("Name")->SetAsString(text);
    };
    const std::vector<Case> cases = {
        {"BeforePost looks at another record", [](TMemDataSet& ds) { ds.BeforePost = [&ds](rtl::TObject*) { LookAround(ds); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Post(); }, false, "1=n1 2=typed 3=n3 4=n4 ", 1},
        {"BeforePost posts itself", [](TMemDataSet& ds) { ds.BeforePost = [&ds](rtl::TObject*) { ds.Post(); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Post(); }, false, "1=n1 2=typed 3=n3 4=n4 ", 1},
        {"BeforePost cancels", [](TMemDataSet& ds) { ds.BeforePost = [&ds](rtl::TObject*) { ds.Cancel(); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Post(); }, false, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeCancel looks at another record", [](TMemDataSet& ds) { ds.BeforeCancel = [&ds](rtl::TObject*) { LookAround(ds); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Cancel(); }, false, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeCancel posts", [](TMemDataSet& ds) { ds.BeforeCancel = [&ds](rtl::TObject*) { ds.Next(); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Cancel(); }, false, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeScroll stamps the record left", [&](TMemDataSet& ds) { ds.BeforeScroll = [&](rtl::TObject*) { stamp(ds, "left"); }; },
         [](TMemDataSet& ds) { ds.SetRecNo(3); ds.Edit(); ds.Post(); }, false, "1=n1 2=left 3=n3 4=n4 ", 2},
        {"BeforeScroll moves itself", [](TMemDataSet& ds) { ds.BeforeScroll = [&ds](rtl::TObject*) { ds.Last(); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Next(); }, false, "1=n1 2=typed 3=n3 4=n4 ", 1},
        {"BeforeInsert stamps the current record", [&](TMemDataSet& ds) { ds.BeforeInsert = [&](rtl::TObject*) { stamp(ds, "seen"); }; },
         [](TMemDataSet& ds) {
             ds.Insert();
             ds.FieldByName("Id")->SetAsInteger(9);
             ds.FieldByName("Name")->SetAsString("new");
             ds.Post();
         },
         false, "1=n1 9=new 2=seen 3=n3 4=n4 ", 2},
        {"BeforeEdit walks to the last record", [](TMemDataSet& ds) { ds.BeforeEdit = [&ds](rtl::TObject*) { ds.Last(); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Post(); }, false, "1=n1 2=typed 3=n3 4=n4 ", 1},
        {"BeforeEdit stamps another record", [&](TMemDataSet& ds) { ds.BeforeEdit = [&](rtl::TObject*) { ds.First(); stamp(ds, "other"); }; },
         [&](TMemDataSet& ds) { typed(ds); ds.Post(); }, false, "1=other 2=typed 3=n3 4=n4 ", 2},
        {"BeforeDelete stamps, then refuses", [&](TMemDataSet& ds) {
             ds.BeforeDelete = [&](rtl::TObject*) { stamp(ds, "refused"); throw EDatabaseError("refused"); }; },
         [](TMemDataSet& ds) { ds.Delete(); }, true, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeDelete stamps, then refuses (by bookmarks)", [&](TMemDataSet& ds) {
             ds.BeforeDelete = [&](rtl::TObject*) { stamp(ds, "refused"); throw EDatabaseError("refused"); }; },
         [](TMemDataSet& ds) { ds.DeleteRecords({ds.GetBookmark()}); }, true, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeDelete reopens", [](TMemDataSet& ds) { ds.BeforeDelete = [&ds](rtl::TObject*) { ds.Close(); ds.Open(); }; },
         [](TMemDataSet& ds) { ds.Delete(); }, true, "1=n1 2=n2 3=n3 4=n4 ", 0},
        {"BeforeDelete reopens (by bookmarks)", [](TMemDataSet& ds) { ds.BeforeDelete = [&ds](rtl::TObject*) { ds.Close(); ds.Open(); }; },
         [](TMemDataSet& ds) { ds.DeleteRecords({ds.GetBookmark()}); }, true, "1=n1 2=n2 3=n3 4=n4 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = MakeFour();
        int afterPosts = 0;
        ds->AfterPost = [&](rtl::TObject*) { ++afterPosts; };
        ds->SetRecNo(2);
        c.handler(*ds);
        if (c.raises) EXPECT_THROW(c.action(*ds), EDatabaseError);
        else EXPECT_NO_THROW(c.action(*ds));
        EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
        ds->BeforePost = ds->BeforeCancel = ds->BeforeScroll = ds->BeforeInsert = ds->BeforeEdit = ds->BeforeDelete = nullptr;
        EXPECT_EQ(afterPosts, c.afterPosts);
        EXPECT_EQ(Records(*ds), c.left);
    }
}

namespace {

// A memory data set in storage the test keeps: a handler ends it as freeing
// it would (its destructor runs, its watchers hear of it), and its bytes are
// then filled with a pattern, so that a later read of it finds garbage and a
// later write shows.
class EndedRows {
public:
    EndedRows()
    {
        FDataSet = new (FBytes) TMemDataSet();
        FDataSet->SetName("Rows");
        FDataSet->AddFieldDef("Id", TFieldType::ftInteger);
        FDataSet->AddFieldDef("Name", TFieldType::ftString, 20);
        FDataSet->Open();
        for (int i = 1; i <= 4; ++i) FDataSet->AppendRecord({int64_t(i), "n" + std::to_string(i)});
        for (int recNo : {3, 2}) {
            FDataSet->SetRecNo(recNo);
            Marks.push_back(FDataSet->GetBookmark());
        }
    }
    EndedRows(const EndedRows&) = delete;
    EndedRows& operator=(const EndedRows&) = delete;
    ~EndedRows()
    {
        if (!FEnded) FDataSet->~TMemDataSet();
    }
    TMemDataSet& DataSet() { return *FDataSet; }
    std::vector<TBookmark> Marks;  // of records 3 and 2; the cursor on 2
    void End()
    {
        if (FEnded) return;
        FEnded = true;
        FDataSet->~TMemDataSet();
        std::memset(FBytes, kPattern, sizeof FBytes);
    }
    bool Ended() const { return FEnded; }
    bool Untouched() const
    {
        return std::all_of(std::begin(FBytes), std::end(FBytes), [](unsigned char b) { return b == kPattern; });
    }

private:
    static constexpr unsigned char kPattern = 0xA5;
    alignas(TMemDataSet) unsigned char FBytes[sizeof(TMemDataSet)];
    TMemDataSet* FDataSet;
    bool FEnded = false;
};

} // namespace

// A handler that frees its own data set, in every action that fires
// handlers: the action stops there without a raise and touches nothing of
// the data set afterwards (no write to its memory, no read that would crash).
TEST(DataSetEdit, AHandlerFreeingItsDataSetStopsTheActionCleanly)
{
    using Event = rtl::TNotifyEvent TDataSet::*;
    struct Case {
        const char* name;
        std::vector<Event> events;                 // each freeing, in turn
        std::function<void(TMemDataSet&)> before;  // before the handler is set
        std::function<void(TMemDataSet&)> action;
    };
    auto typed = [](TMemDataSet& ds) {
        ds.Edit();
        ds.FieldByName("Name")->SetAsString("typed");
    };
    auto nothing = [](TMemDataSet&) {};
    const std::vector<TBookmark>* marks = nullptr;
    auto two = [&marks](TMemDataSet& ds) { ds.DeleteRecords(*marks); };
    const std::vector<Case> cases = {
        {"Edit", {&TDataSet::BeforeEdit, &TDataSet::AfterEdit}, nothing, [](TMemDataSet& ds) { ds.Edit(); }},
        {"Post", {&TDataSet::BeforePost, &TDataSet::AfterPost}, typed, [](TMemDataSet& ds) { ds.Post(); }},
        {"Cancel", {&TDataSet::BeforeCancel, &TDataSet::AfterCancel}, typed, [](TMemDataSet& ds) { ds.Cancel(); }},
        {"Insert",
         {&TDataSet::BeforeInsert, &TDataSet::BeforeScroll, &TDataSet::OnNewRecord, &TDataSet::AfterInsert,
          &TDataSet::AfterScroll},
         nothing, [](TMemDataSet& ds) { ds.Insert(); }},
        {"Append", {&TDataSet::BeforeInsert, &TDataSet::OnNewRecord, &TDataSet::AfterInsert}, nothing,
         [](TMemDataSet& ds) { ds.Append(); }},
        {"Delete", {&TDataSet::BeforeDelete, &TDataSet::AfterDelete}, nothing, [](TMemDataSet& ds) { ds.Delete(); }},
        {"Delete while editing", {&TDataSet::BeforeDelete, &TDataSet::AfterDelete}, typed,
         [](TMemDataSet& ds) { ds.Delete(); }},
        {"DeleteRecords", {&TDataSet::BeforeDelete, &TDataSet::AfterDelete}, nothing, two},
        {"DeleteRecords after an edit", {&TDataSet::BeforePost, &TDataSet::AfterPost, &TDataSet::BeforeDelete},
         typed, two},
        {"a move", {&TDataSet::BeforeScroll, &TDataSet::AfterScroll, &TDataSet::BeforePost}, typed,
         [](TMemDataSet& ds) { ds.Next(); }},
        {"Refresh", {&TDataSet::BeforePost, &TDataSet::AfterPost}, typed, [](TMemDataSet& ds) { ds.Refresh(); }},
        {"Close", {&TDataSet::BeforeClose, &TDataSet::AfterClose, &TDataSet::BeforeCancel, &TDataSet::AfterCancel}, typed,
         [](TMemDataSet& ds) { ds.Close(); }},
        {"Open", {&TDataSet::BeforeOpen, &TDataSet::AfterOpen}, [](TMemDataSet& ds) { ds.Close(); },
         [](TMemDataSet& ds) { ds.Open(); }},
    };
    for (const Case& c : cases) {
        for (std::size_t e = 0; e < c.events.size(); ++e) {
            SCOPED_TRACE(std::string(c.name) + ", event " + std::to_string(e));
            const Event event = c.events[e];
            EndedRows rows;
            marks = &rows.Marks;
            c.before(rows.DataSet());
            rows.DataSet().*event = [&rows](rtl::TObject*) { rows.End(); };
            EXPECT_NO_THROW(c.action(rows.DataSet()));
            ASSERT_TRUE(rows.Ended());
            EXPECT_TRUE(rows.Untouched());
        }
    }
    // A source told of the change frees the data set (its form closes).
    for (int raise : {0, 1}) {
        EndedRows rows;
        TDataSource source;
        source.SetDataSet(&rows.DataSet());
        source.OnDataChange = [&](rtl::TObject*, TField*) {
            rows.End();
            if (raise) throw EDatabaseError("closed");
        };
        EXPECT_NO_THROW(rows.DataSet().Delete());
        ASSERT_TRUE(rows.Ended());
        EXPECT_TRUE(rows.Untouched());
    }
}

// Distances, record numbers and window rows at both ends of int: the cursor
// stays on a record, Bof / Eof tell which end it reached, and an edit after
// it writes that record.
TEST(DataSetEdit, ExtremeDistancesAndRowsKeepTheCursorOnARecord)
{
    const int count = 10;
    for (int from : {1, 6, count}) {
        for (int64_t distance : {int64_t(INT_MIN), int64_t(-1), int64_t(0), int64_t(count), int64_t(count + 1), int64_t(INT_MAX)}) {
            SCOPED_TRACE("MoveBy(" + std::to_string(distance) + ") from " + std::to_string(from));
            TMemDataSet ds;
            ds.AddFieldDef("Id", TFieldType::ftInteger);
            ds.Open();
            for (int i = 1; i <= count; ++i) ds.AppendRecord({int64_t(i)});
            ds.SetRecNo(from);
            const int64_t want = std::clamp<int64_t>(from + distance, 1, count);
            EXPECT_EQ(ds.MoveBy(static_cast<int>(distance)), want - from);
            EXPECT_EQ(ds.RecNo(), want);
            EXPECT_EQ(ds.Eof(), distance > 0 && from + distance > count);
            EXPECT_EQ(ds.Bof(), distance < 0 && from + distance < 1);
            ds.Edit();
            ds.FieldByName("Id")->SetAsInteger(100);
            ds.Post();
            EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 100);
            EXPECT_EQ(ds.RecordCount(), count);
            ds.SetRecNo(static_cast<int>(std::clamp<int64_t>(distance, INT_MIN, INT_MAX)));  // ignored unless 1..count
            EXPECT_GE(ds.RecNo(), 1);
        }
    }
    TMemDataSet ds;
    ds.AddFieldDef("Id", TFieldType::ftInteger);
    ds.Open();
    for (int i = 1; i <= count; ++i) ds.AppendRecord({int64_t(i)});
    TDataSource source;
    source.SetDataSet(&ds);
    TDataLink link;
    link.SetDataSource(&source);
    ds.SetRecNo(6);
    for (int value : {INT_MIN, -1, 0, count, count + 1, INT_MAX}) {
        SCOPED_TRACE("window of " + std::to_string(value));
        link.SetBufferCount(value);
        EXPECT_GE(link.FirstRecord(), 0);
        EXPECT_LE(link.FirstRecord(), 5);
        EXPECT_GE(link.RecordCount(), 1);
        EXPECT_EQ(link.ActiveRecord(), 5 - link.FirstRecord());
        EXPECT_EQ(link.MoveBy(value), std::clamp<int64_t>(int64_t(6) + value, 1, count) - 6);
        ds.SetRecNo(6);
    }
    link.SetBufferCount(3);
    for (int row : {INT_MIN, -link.FirstRecord() - 1, count - link.FirstRecord(), INT_MAX}) {
        SCOPED_TRACE("active row " + std::to_string(row));
        link.SetActiveRecord(row);
        EXPECT_TRUE(ds.FieldByName("Id")->IsNull()) << "a row before the first record or past the last names no record";
    }
    // A row outside the window but on a record reads it (a grid's whole-set run).
    link.SetActiveRecord(3);
    EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), link.FirstRecord() + 4);
    link.SetActiveRecord(-1);
    EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), link.FirstRecord());
    link.SetActiveRecord(0);
    EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), link.FirstRecord() + 1);
    link.SetDataSource(nullptr);
}

// A lookup field read for every record of a large set asks the lookup set
// about each of its records about once (it was n x m), and finds what a
// scan finds: numbers of either kind, a number given as text, nulls.
TEST(DataSetEdit, ALookupFieldReadForEveryRecordIndexesTheLookupSet)
{
    TMemDataSet kinds;
    kinds.AddFieldDef("Code", TFieldType::ftFloat);
    kinds.AddFieldDef("Label", TFieldType::ftString, 20);
    kinds.AddCalcField("Key", TFieldType::ftFloat);
    int calcs = 0;
    kinds.OnCalcFields = [&](rtl::TObject*) {
        ++calcs;
        kinds.FieldByName("Key")->SetValue(kinds.FieldByName("Code")->Value());
    };
    const int n = 2000;
    kinds.Open();
    for (int i = 0; i < n; ++i) kinds.AppendRecord({static_cast<long double>(i), "k" + std::to_string(i)});
    kinds.AppendRecord({TFieldValue{}, std::string("none")});
    kinds.AppendRecord({static_cast<long double>(5), std::string("second five")});

    TMemDataSet rows;
    rows.AddFieldDef("Kind", TFieldType::ftInteger);
    rows.AddLookupField("KindLabel", TFieldType::ftString, 20, "Kind", &kinds, "Key", "Label");
    rows.Open();
    for (int i = 0; i < n; ++i) rows.AppendRecord({int64_t((i * 7) % n)});
    calcs = 0;
    int found = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        found += rows.FieldByName("KindLabel")->AsString() == "k" + rows.FieldByName("Kind")->AsString();
    EXPECT_EQ(found, n);
    EXPECT_LE(calcs, 4 * (n + 2)) << "each lookup record calculated a few times, not once per lookup";

    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue(int64_t(5))}, "Label")), "k5") << "the first of equal keys";
    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue(std::string(" 7 "))}, "Label")), "k7");
    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue{}}, "Label")), "none");
    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue(std::string("x"))}, "Label")), "");
    // A change of the lookup set is seen by the next lookup.
    kinds.First();
    kinds.Edit();
    kinds.FieldByName("Code")->SetAsFloat(-1);
    kinds.Post();
    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue(int64_t(-1))}, "Label")), "k0");
    EXPECT_EQ(TextOfValue(kinds.Lookup("Key", {TFieldValue(int64_t(0))}, "Label")), "");
}

} // namespace data_set_edit_test

namespace data_set_edit_test {

namespace {

// Six records, Id 1..6, Name N1..N6; the filter shows those with Flag "Y"
// (1, 3, 5) and raises at its k-th call once armed.
struct TRaisingFilter {
    TMemDataSet Data;
    int RaiseAt = 0;  // 0: never
    int Calls = 0;
    std::string Outside = "Y";  // the flag the filter lets through ("": any)
    int Hidden = 0;             // a record the filter hides besides

    TRaisingFilter()
    {
        Data.AddFieldDef("Id", TFieldType::ftInteger);
        Data.AddFieldDef("Name", TFieldType::ftString, 10);
        Data.AddFieldDef("Flag", TFieldType::ftString, 1);
        for (int i = 1; i <= 6; ++i)
            Data.AppendRecord({int64_t(i), "N" + std::to_string(i), std::string(i % 2 ? "Y" : "N")});
        Data.OnFilterRecord = [this](TDataSet* d, bool& accept) {
            if (RaiseAt && ++Calls == RaiseAt) throw rtl::Exception("filter failed");
            accept = (Outside.empty() || d->FieldByName("Flag")->AsString() == Outside) &&
                     d->FieldByName("Id")->AsInteger() != Hidden;
        };
        Data.SetFiltered(true);
        Data.Open();
    }
    void Arm(int k)
    {
        RaiseAt = k;
        Calls = 0;
    }
    // Every record shown with its values, the order's name, the filter and the state.
    std::string Snapshot()
    {
        std::string out = Data.IndexFieldNames() + "|" + (Data.Filtered() ? "F" : "-") + "|" +
                          std::to_string(static_cast<int>(Data.State())) + "|";
        const int at = Data.RecNo();
        const int saved = RaiseAt;
        RaiseAt = 0;
        if (Data.State() == TDataSetState::dsBrowse) {
            TBookmark keep = Data.GetBookmark();
            for (Data.First(); !Data.Eof(); Data.Next())
                out += Data.FieldByName("Id")->AsString() + Data.FieldByName("Name")->AsString() + " ";
            Data.GotoBookmark(keep);
        }
        RaiseAt = saved;
        return out + "@" + std::to_string(at);
    }
};

} // namespace

// A filter raising in the middle of a post, an order change or a re-filter:
// the data set is as before the step, and a cancelled edit is not stored.
TEST(DataSetEdit, AFilterRaisingMidStepLeavesTheDataSetAsBefore)
{
    struct Step {
        const char* Name;
        std::function<void(TMemDataSet&)> Run;
    };
    const std::vector<Step> steps = {
        {"post", [](TMemDataSet& d) { d.Post(); }},
        {"order", [](TMemDataSet& d) { d.SetIndexFieldNames("Name DESC"); }},
        {"refilter", [](TMemDataSet& d) { d.Refilter(); }},
        {"filter on", [](TMemDataSet& d) { d.SetFiltered(true); }},
    };
    for (const Step& step : steps) {
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(std::string(step.Name) + " k=" + std::to_string(k));
            TRaisingFilter f;
            f.Data.SetIndexFieldNames("Id");
            f.Data.First();
            f.Data.Next();  // record 3
            if (std::string(step.Name) == "filter on") f.Data.SetFiltered(false);
            const std::string before = f.Snapshot();
            const uint64_t stamp = f.Data.ShapeStamp();
            if (std::string(step.Name) == "post") {
                f.Data.Edit();
                f.Data.FieldByName("Name")->SetAsString("EDITED");
            }
            f.Arm(k);
            EXPECT_THROW(step.Run(f.Data), rtl::Exception);
            f.Arm(0);
            if (std::string(step.Name) == "post") {
                EXPECT_EQ(f.Data.State(), TDataSetState::dsEdit);
                EXPECT_EQ(f.Data.FieldByName("Name")->AsString(), "EDITED") << "the edit stays open";
                f.Data.Cancel();
            }
            EXPECT_EQ(f.Snapshot(), before);
            EXPECT_EQ(f.Data.ShapeStamp(), stamp);
        }
    }
}

// A post under a filter that reads an outside value shows other records with
// the same count and the record at its place: the walks must hear of it.
TEST(DataSetEdit, APostThatRefiltersToOtherRecordsMovesTheStamp)
{
    TRaisingFilter f;
    f.Outside = "";
    f.Hidden = 5;
    f.Data.Refilter();
    f.Data.Last();  // record 6 of 1 2 3 4 6
    const uint64_t stamp = f.Data.ShapeStamp();
    f.Data.Edit();
    f.Data.FieldByName("Name")->SetAsString("same");
    f.Data.Post();
    EXPECT_EQ(f.Data.ShapeStamp(), stamp) << "a value changed in place keeps the shape";

    f.Hidden = 1;  // the next post shows 2 3 4 5 6: same count, 6 at its place
    f.Data.Edit();
    f.Data.FieldByName("Name")->SetAsString("again");
    f.Data.Post();
    EXPECT_EQ(f.Data.RecNo(), 5);
    EXPECT_NE(f.Data.ShapeStamp(), stamp);
}

} // namespace data_set_edit_test
