// The sorting grid's four ways of sorting and their errors, the names the
// owner maps, the grid position handed back to the owner, and the search
// through shown texts in any script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GridOnForm.h"
#include "dbgrids/UxDBSortGrid.h"
#include "platform/gui/Forms.h"

using namespace dbgrids;
using namespace gui;
using namespace dbgrids_test;

namespace {

// A data set that publishes none of the index properties.
class TPlainDataSet : public db::TDataSet {
public:
    explicit TPlainDataSet(rtl::TComponent* owner) : db::TDataSet(owner) {}

protected:
    void InternalOpen() override { AddField("CatNo", db::TFieldType::ftInteger); }
    void InternalClose() override {}
    int InternalRecordCount() const override { return 3; }
    db::TFieldValue InternalGetValue(int recordIndex, int) const override { return int64_t(recordIndex + 1); }
};

class TClickGrid : public TUxDBSortGrid {
public:
    using TUxDBSortGrid::TUxDBSortGrid;
    using TUxDBSortGrid::DoTitleClick;
};

struct SortFixture : GridOnForm<TClickGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 40);
        const char* names[] = {"затмение альфа", "Затмение бета", "ECLIPSE gamma", "eclipse delta", "日食"};
        for (int i = 1; i <= 5; ++i)
            Data->AppendRecord({int64_t(i), int64_t(130 - i), std::string(names[i - 1])});
        LinkGrid(400, 200);
    }
    // Sorts, and reports the message of the error raised ("" for none).
    std::string SortError(const TSortFields& fields)
    {
        try {
            Grid->Sort(fields);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return {};
    }
};

} // namespace

// Each way of sorting writes what the data set reads; a failure leaves the
// sort in force, SortOK false, the cursor and the controls restored.
TEST_F(SortFixture, WaysOfSortingAndTheirErrors)
{
    int afterSorts = 0;
    Grid->OnAfterSort = [&](rtl::TObject*) { ++afterSorts; };
    Grid->SetSortWith(TSortWith::swWhere);
    EXPECT_EQ(SortError({{" Saros ", false}, {"CatNo", true}}), "");
    EXPECT_EQ(Data->IndexFieldNames(), "Saros DESC,CatNo ASC");
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"Saros", false}, {"CatNo", true}}));  // trimmed
    EXPECT_EQ(afterSorts, 1);
    Data->First();
    EXPECT_EQ(F("CatNo")->AsInteger(), 1);  // Saros 129, the highest

    const TSortFields inForce = Grid->SortedFields();
    auto expectUnchanged = [&](const char* what) {
        EXPECT_FALSE(Grid->SortOK()) << what;
        EXPECT_EQ(Grid->SortedFields(), inForce) << what;
        EXPECT_EQ(Data->IndexFieldNames(), "Saros DESC,CatNo ASC") << what;
        EXPECT_FALSE(Data->ControlsDisabled()) << what;
        EXPECT_EQ(Screen->Cursor(), crDefault) << what;
        EXPECT_EQ(afterSorts, 1) << what;
    };
    Grid->SetSortWith(TSortWith::swUserFunc);
    EXPECT_EQ(SortError({{"CatNo", true}}), "Cannot sort. OnUserSort is not assigned");
    expectUnchanged("no user routine");
    Grid->SetSortWith(TSortWith::swFields);
    EXPECT_THROW(Grid->Sort({{"NoSuchField", true}}), db::EDatabaseError);
    expectUnchanged("unknown field");

    // A user routine takes over for good; it decides whether it sorted.
    std::vector<std::string> asked;
    bool userSorts = false;
    Grid->OnUserSort = [&](TUxDBSortGrid*, TSortFields& fields, const std::string& sortString, bool& ok) {
        asked.push_back(sortString);
        fields.front().Name = "Saros";  // the routine may change the list it puts in force
        ok = userSorts;
    };
    EXPECT_EQ(SortError({{"CatNo", true}, {"Name", false}}), "");
    EXPECT_EQ(Grid->SortWith(), TSortWith::swUserFunc);
    expectUnchanged("user routine declined");
    userSorts = true;
    Grid->Sort({{"CatNo", false}});
    EXPECT_EQ(asked, (std::vector<std::string>{"[CatNo] ASC,[Name] DESC", "[CatNo] DESC"}));
    EXPECT_TRUE(Grid->SortOK());
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"Saros", false}}));
    EXPECT_EQ(afterSorts, 2);
    Grid->OnUserSort = nullptr;

    // A data set without the index properties.
    auto* plain = new TPlainDataSet(Form.get());
    plain->Open();
    Source->SetDataSet(plain);
    for (TSortWith way : {TSortWith::swIndex, TSortWith::swFields}) {
        Grid->SetSortWith(way);
        EXPECT_EQ(SortError({{"CatNo", true}}), "Cannot sort. An index property is missing");
        EXPECT_FALSE(Grid->SortOK());
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
}

// The owner maps a shown field to the one the data set sorts by: the title
// click sorts by that one and the shown column carries the mark.  The click
// is reported also when the sort fails.
TEST_F(SortFixture, MappedNamesAndClicksThatFail)
{
    Grid->SetSortWith(TSortWith::swFields);
    Grid->OnGetSortFieldName = [](TUxDBSortGrid*, std::string& name) {
        if (name == "Name") name = "CatNo";
    };
    std::vector<int> clicks;
    Grid->OnTitleBtnClick = [&](rtl::TObject*, int col, db::TField* field) {
        clicks.push_back(col);
        EXPECT_EQ(field, F("Name"));
    };
    Grid->ExtendKeyHeld = [] { return false; };
    Grid->DoTitleClick(3, F("Name"));
    EXPECT_EQ(Data->IndexFieldNames(), "[CatNo] ASC");
    EXPECT_TRUE(Grid->IsSortedField("Name"));
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smUp);
    EXPECT_FALSE(Grid->IsSortedField("Saros"));
    Grid->DoTitleClick(3, F("Name"));
    EXPECT_EQ(Data->IndexFieldNames(), "[CatNo] DESC");
    EXPECT_TRUE(Grid->IsSortedField("Name"));
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smDown);

    Grid->SetSortWith(TSortWith::swIndex);  // no index on CatNo
    EXPECT_THROW(Grid->DoTitleClick(3, F("Name")), EUXLDbGridException);
    EXPECT_EQ(clicks, (std::vector<int>{3, 3, 3}));
    EXPECT_FALSE(Grid->SortOK());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"CatNo", false}}));
}

// Without focus the search hands the saved position to the owner: the
// link's active record goes back to the saved row first.
TEST_F(SortFixture, TheOwnerRestoresTheGridPosition)
{
    Grid->SearchFields()->Add("Name");
    Data->SetRecNo(3);
    const db::TBookmark start = Data->GetBookmark();
    const int startRow = Grid->DataLink()->ActiveRecord();
    std::vector<int> rows;
    Grid->OnRestoreGridPosition = [&](TUxDBSortGrid*, const db::TBookmark& bookmark, int row) {
        rows.push_back(row);
        EXPECT_EQ(bookmark, start);
        EXPECT_EQ(Grid->DataLink()->ActiveRecord(), row);
        Data->GotoBookmark(bookmark);
    };
    rtl::Variant v(std::string("日食"));
    int col = -1;
    db::TField* field = nullptr;
    ASSERT_TRUE(Grid->Search(v, col, field, true, true, false));
    EXPECT_EQ(rows, (std::vector<int>{startRow}));
    EXPECT_EQ(Data->RecNo(), 3);
}

// The search compares shown texts (OnGetText where the field has one) and
// ignores case in every script when asked to.
TEST_F(SortFixture, SearchThroughShownTextsInAnyScript)
{
    Grid->SearchFields()->Add("saros");  // names compare without case
    Grid->SearchFields()->Add("Name");
    F("Saros")->OnGetText = [](db::TField* f, std::string& text, bool) { text = "S" + f->AsString(); };
    int col = -1;
    db::TField* field = nullptr;
    struct Case {
        const char* text;
        bool caseSensitive, whole;
        int recNo;  // 0: no match
        const char* field;
    } cases[] = {
        {"S127", true, true, 3, "Saros"},
        {"127", true, true, 0, ""},
        {"s127", false, true, 3, "Saros"},
        {"ЗАТМЕНИЕ БЕТА", false, true, 2, "Name"},
        {"ЗАТМЕНИЕ БЕТА", true, true, 0, ""},
        {"Бета", false, false, 2, "Name"},
        {"затмение", true, false, 1, "Name"},
        {"Затмение", true, false, 2, "Name"},
        {"eclipse", true, false, 4, "Name"},
        {"食", true, false, 5, "Name"},
    };
    for (const Case& c : cases) {
        Data->First();
        rtl::Variant v{std::string(c.text)};
        const bool found = Grid->Search(v, col, field, c.caseSensitive, c.whole, true);
        EXPECT_EQ(found, c.recNo != 0) << c.text;
        if (!found) continue;
        EXPECT_EQ(Data->RecNo(), c.recNo) << c.text;
        EXPECT_EQ(field, F(c.field)) << c.text;
        EXPECT_EQ(col, field->Index() + 1) << c.text;
        EXPECT_EQ(Grid->Col(), col) << c.text;
    }
}

namespace {
// One grid over its own data set for each seed.
struct SortedOnForm : GridOnForm<TUxDBSortGrid> {
    void TestBody() override {}
};
} // namespace

// The order the sorting grid asks of the data set over mixed values (NaN,
// both infinities, empty, equal values): sorted by it, the records come
// out empty first, then numbers ascending, NaN after them; 6 seeds of 300.
TEST(SortGridLaws, MixedValuesSortByOneOrder)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        SortedOnForm f;
        f.Data->AddFieldDef("V", db::TFieldType::ftFloat);
        std::mt19937 rng(seed);
        const long double odd[] = {std::numeric_limits<long double>::quiet_NaN(),
                                   std::numeric_limits<long double>::infinity(),
                                   -std::numeric_limits<long double>::infinity(), 0.0L, -0.0L, 5.0L};
        for (int i = 0; i < 300; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
            if (pick == 0) f.Data->AppendRecord({db::TFieldValue{}});
            else if (pick <= 3) f.Data->AppendRecord({odd[std::uniform_int_distribution<int>(0, 5)(rng)]});
            else f.Data->AppendRecord({static_cast<long double>(std::uniform_int_distribution<int>(-50, 50)(rng))});
        }
        f.LinkGrid(300, 200);
        f.Grid->SetSortWith(TSortWith::swFields);
        f.Grid->Sort({TSortField{"V", true}});
        // 0: empty, 1: a number, 2: NaN; numbers never go down.
        int lastRank = 0, records = 0;
        long double last = -std::numeric_limits<long double>::infinity();
        for (f.Data->First(); !f.Data->Eof(); f.Data->Next(), ++records) {
            db::TField* v = f.Data->FieldByName("V");
            const int rank = v->IsNull() ? 0 : std::isnan(v->AsFloat()) ? 2 : 1;
            ASSERT_GE(rank, lastRank) << "record " << records;
            if (rank == 1) {
                ASSERT_GE(v->AsFloat(), last) << "record " << records;
                last = v->AsFloat();
            }
            lastRank = rank;
        }
        EXPECT_EQ(records, 300);
    }
}
