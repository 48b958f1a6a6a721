// The in-memory data set: cursor, fields, Locate, client sort and the data
// source's change reports.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/DataSet.h"

namespace data_set_test {

using namespace db;

namespace {

// Five catalogue-like rows in stored order (not sorted by CatNo), one with
// empty (null) values.
std::unique_ptr<TMemDataSet> MakeRows()
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("CatNo", TFieldType::ftInteger);
    ds->AddFieldDef("DT", TFieldType::ftString, 12);
    ds->AddFieldDef("Type", TFieldType::ftString, 1);
    ds->AddFieldDef("Gamma", TFieldType::ftFloat);
    // Records are appended before Open and kept in stored order CatNo 3, 1, 5, 2, 4. With no sort
    // set, CatNos reads them back in that order, and the record numbers in the tests below count
    // against it.
    ds->AppendRecord({int64_t(3), std::string("2024 Apr 08"), std::string("T"), 0.3431L});
    ds->AppendRecord({int64_t(1), std::string("-0585 May 28"), std::string("T"), -0.2704L});
    ds->AppendRecord({int64_t(5), std::string("2024 Oct 02"), std::string("A"), -0.3509L});
    // The empty {} for Gamma makes CatNo 2 the only row with a null Gamma. The null-key Locate
    // case and the Gamma DESC sort both depend on that.
    ds->AppendRecord({int64_t(2), std::string("0033 Apr 03"), std::string("p"), {}});
    ds->AppendRecord({int64_t(4), std::string("2025 Mar 29"), std::string("P"), 1.0405L});
    return ds;
}

// Walks from First until Eof, so the cursor is left on the last record. A caller that needs the
// cursor elsewhere afterwards must move it again.
std::vector<int> CatNos(TDataSet& ds)
{
    std::vector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("CatNo")->AsInteger());
    return out;
}

} // namespace

TEST(MemDataSet, NavigationKeepsBofEofAndRecNo)
{
    auto ds = MakeRows();
    ds->Open();
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->Next();
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 5);
    ds->Next();   // past the end: stays on the last record
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 5);
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 4);
    // From record 4, a request to go back 10 can only reach record 1, three steps away. MoveBy
    // returns the distance actually moved, -3, and Bof is set.
    EXPECT_EQ(ds->MoveBy(-10), -3);
    EXPECT_TRUE(ds->Bof());
    // From record 1, two steps forward land on record 3, and the full distance is returned.
    EXPECT_EQ(ds->MoveBy(2), 2);
    EXPECT_EQ(ds->RecNo(), 3);
    // Record 5 in stored order holds CatNo 4, so SetRecNo counts in the shown order, not by key.
    ds->SetRecNo(5);
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 4);
    ds->SetRecNo(99);   // ignored
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 1, 5, 2, 4}));
}

TEST(MemDataSet, EmptySetReadsZeroAndClosedSetRefuses)
{
    TMemDataSet ds;
    ds.SetName("Empty");
    ds.AddFieldDef("Magnitude", TFieldType::ftFloat);
    ds.AddFieldDef("DT", TFieldType::ftString, 12);
    // Navigation on a closed set raises, while RecordCount of the same closed set reads 0 without
    // raising.
    EXPECT_THROW(ds.First(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Open();
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.IsEmpty());
    // An open set with no records is at both Bof and Eof at once and reports record number 0.
    EXPECT_EQ(ds.RecNo(), 0);
    // A row without data: every number zero, texts empty.
    EXPECT_EQ(ds.FieldByName("Magnitude")->AsFloat(), 0.0L);
    EXPECT_EQ(ds.FieldByName("Magnitude")->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("DT")->AsString(), "");
    EXPECT_TRUE(ds.FieldByName("DT")->IsNull());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_FALSE(ds.Locate("DT", std::string("2024")));
    ds.Close();
    try {
        ds.Next();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The message begins with the data set's Name set above, followed by a colon.
        EXPECT_EQ(e.Message(), "Empty: Cannot perform this operation on a closed dataset");
    }
}

TEST(MemDataSet, FieldConversions)
{
    TMemDataSet ds;
    ds.AddFieldDef("A", TFieldType::ftFloat);
    ds.AddFieldDef("B", TFieldType::ftString);
    ds.AddFieldDef("C", TFieldType::ftInteger);
    ds.AppendRecord({2.5L, std::string(" 12.25 "), int64_t(-7)});
    ds.AppendRecord({3.5L, std::string(""), {}});
    ds.AppendRecord({-0.5L, std::string("abc"), int64_t(1) << 40});
    ds.Open();
    TField* a = ds.FieldByName("a");   // names ignore case
    TField* b = ds.FieldByName("B");
    TField* c = ds.FieldByName("C");
    EXPECT_EQ(a->AsInteger(), 2);       // ties to even
    EXPECT_EQ(a->AsString(), "2.5");
    EXPECT_EQ(b->AsFloat(), 12.25L);
    EXPECT_EQ(c->AsFloat(), -7.0L);
    EXPECT_EQ(c->AsString(), "-7");
    EXPECT_TRUE(c->AsBoolean());
    ds.Next();
    // 3.5 lies halfway between 3 and 4, so under the same tie-to-even rule it rounds up to the
    // even 4.
    EXPECT_EQ(a->AsInteger(), 4);
    EXPECT_EQ(b->AsFloat(), 0.0L);      // empty text reads 0
    EXPECT_EQ(c->AsInteger(), 0);       // null reads 0
    EXPECT_FALSE(c->AsBoolean());
    ds.Next();
    // -0.5 lies halfway between -1 and 0 and rounds to the even 0.
    EXPECT_EQ(a->AsInteger(), 0);
    // Text that isn't a number raises EConvertError, whereas empty text reads 0.
    EXPECT_THROW(b->AsFloat(), rtl::EConvertError);
    EXPECT_THROW(c->AsInteger(), rtl::EConvertError);   // beyond 32 bits
    EXPECT_EQ(c->AsLargeInt(), int64_t(1) << 40);
}

TEST(MemDataSet, MissingFieldNamesTheField)
{
    auto ds = MakeRows();
    ds->SetName("SETable");
    ds->Open();
    // FindField returns null for an unknown name where FieldByName raises. Lookup ignores case, as
    // the match on 'gamma' shows.
    EXPECT_EQ(ds->FindField("Saros"), nullptr);
    EXPECT_NE(ds->FindField("gamma"), nullptr);
    try {
        ds->FieldByName("Saros");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "SETable: Field 'Saros' not found");
    }
    EXPECT_EQ(ds->FieldCount(), 4);
    // Fields counts from 0 in definition order, so index 1 is DT with its declared size 12. Index
    // 4 is one past the last of the four fields and raises.
    EXPECT_EQ(ds->Fields(1)->FieldName(), "DT");
    EXPECT_EQ(ds->Fields(1)->Size(), 12);
    EXPECT_THROW(ds->Fields(4), EDatabaseError);
}

TEST(MemDataSet, Locate)
{
    auto ds = MakeRows();
    ds->Open();
    const TLocateOptions none;
    const TLocateOptions partial{TLocateOption::loPartialKey};
    // With loCaseInsensitive, Type 'P' also matches the lowercase 'p' of CatNo 2. That row stands
    // before CatNo 4 in stored order, so the case expects 2.
    const TLocateOptions noCase{TLocateOption::loCaseInsensitive};
    struct Case {
        const char* fields;
        std::vector<TFieldValue> keys;
        TLocateOptions options;
        int expectedCatNo;   // 0: not found
    } cases[] = {
        {"CatNo", {int64_t(5)}, none, 5},
        {"CatNo", {std::string("2")}, none, 2},          // a key text is parsed
        {"CatNo", {2.0L}, none, 2},
        {"CatNo", {int64_t(9)}, none, 0},
        {"DT", {std::string("2024")}, none, 0},          // exact needs the whole text
        {"DT", {std::string("2024")}, partial, 3},       // first in current order
        {"DT", {std::string("-0585")}, partial, 1},
        {"DT", {std::string("0033 Apr 03")}, none, 2},
        {"Type", {std::string("P")}, none, 4},
        {"Type", {std::string("P")}, noCase, 2},
        {"Type;DT", {std::string("T"), std::string("-0585")}, partial, 1},
        {"Gamma", {TFieldValue{}}, none, 2},             // a null key finds the null value
        {"Gamma", {std::string("x")}, none, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the last record, CatNo 4. A failed Locate must leave the cursor
        // there, which is why 4 is the expected value when nothing is found.
        ds->Last();
        bool found = ds->Locate(c.fields, c.keys, c.options);
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(found, c.expectedCatNo != 0);
        EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), found ? c.expectedCatNo : 4);
        if (found) {
            EXPECT_FALSE(ds->Eof());
        }
    }
    // An unknown field raises, and so does a key list shorter than the ';'-separated field list.
    EXPECT_THROW(ds->Locate("Saros", int64_t(1)), EDatabaseError);
    EXPECT_THROW(ds->Locate("CatNo;DT", std::vector<TFieldValue>{int64_t(1)}), EDatabaseError);

    // A partial key matches whole characters: one ending in half of one
    // (the first byte of "ü") finds nothing.
    TMemDataSet names;
    names.AddFieldDef("Name", TFieldType::ftString, 20);
    names.AppendRecord({std::string("Grüße")});
    names.Open();
    EXPECT_FALSE(names.Locate("Name", std::string("Gr\xC3"), partial));
    EXPECT_TRUE(names.Locate("Name", std::string("Grü"), partial));
    EXPECT_TRUE(names.Locate("Name", std::string("Grüße"), partial));
    // Nor one that stops before a combining mark of the character it ends
    // on ("e" of "e" + U+0301, the heart before its variation selector).
    names.AppendRecord({std::string("Cafe\xCC\x81")});
    names.AppendRecord({std::string("\xE2\x9D\xA4\xEF\xB8\x8F love")});
    for (const char* key : {"Cafe", "\xE2\x9D\xA4"}) EXPECT_FALSE(names.Locate("Name", std::string(key), partial)) << key;
    // Once the key includes the whole combining sequence, the partial match succeeds.
    EXPECT_TRUE(names.Locate("Name", std::string("Cafe\xCC\x81"), partial));
    EXPECT_TRUE(names.Locate("Name", std::string("\xE2\x9D\xA4\xEF\xB8\x8F"), partial));
}

TEST(MemDataSet, ClientSortKeepsTheCurrentRecord)
{
    auto ds = MakeRows();
    ds->Open();
    ds->Locate("CatNo", int64_t(5));
    ds->SetSort("CatNo");
    EXPECT_EQ(ds->FieldByName("CatNo")->AsInteger(), 5);
    // After Locate put the cursor on CatNo 5, SetSort keeps it on that record, which now stands
    // fifth in CatNo order.
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
    ds->SetSort("Type,CatNo");   // binary text order: "A" < "P" < "T" < "p"
    // Type then CatNo: A(5), P(4), T(1, 3), p(2), giving 5, 4, 1, 3, 2.
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{5, 4, 1, 3, 2}));
    ds->SetSort("Gamma DESC");   // nulls first ascending, so last descending
    // Gamma descending: 1.0405 (4), 0.3431 (3), -0.2704 (1), -0.3509 (5), then the null of CatNo 2
    // last.
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{4, 3, 1, 5, 2}));
    // An unknown field raises, and the previous sort stays in force, as the next two checks
    // confirm.
    EXPECT_THROW(ds->SetSort("Saros"), EDatabaseError);
    EXPECT_EQ(ds->Sort(), "Gamma DESC");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{4, 3, 1, 5, 2}));
    // An empty sort returns the records to stored order.
    ds->SetSort("");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 1, 5, 2, 4}));
}

TEST(MemDataSet, DefinitionsAreChecked)
{
    TMemDataSet ds;
    ds.AddFieldDef("k", TFieldType::ftInteger);
    // Field names must be unique regardless of case, so 'K' clashes with 'k'.
    EXPECT_THROW(ds.AddFieldDef("K", TFieldType::ftInteger), EDatabaseError);
    // A record must give exactly one value per field; two values for a single field raise.
    EXPECT_THROW(ds.AppendRecord({int64_t(1), int64_t(2)}), EDatabaseError);
    ds.Open();
    // The definitions are fixed once the set is open.
    EXPECT_THROW(ds.AddFieldDef("x", TFieldType::ftFloat), EDatabaseError);
    // AppendRecord also works on an open set.
    ds.AppendRecord({int64_t(7)});   // the first record becomes current
    EXPECT_EQ(ds.FieldByName("k")->AsInteger(), 7);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSource, ReportsChangesOfTheCurrentRow)
{
    auto ds = MakeRows();
    TDataSource source;
    int changes = 0, states = 0;
    // Every report here names the source as sender and passes a null field, so it stands for the
    // whole current row.
    source.OnDataChange = [&](rtl::TObject* sender, TField* field) {
        EXPECT_EQ(sender, &source);
        EXPECT_EQ(field, nullptr);
        ++changes;
    };
    source.OnStateChange = [&](rtl::TObject*) { ++states; };
    source.SetDataSet(ds.get());
    // SetDataSet may report on its own, so the counters are reset before the counted actions
    // begin.
    changes = states = 0;

    ds->Open();
    EXPECT_EQ(states, 1);
    // Open reports at least one data change; the exact count isn't pinned.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(source.State(), TDataSetState::dsBrowse);
    changes = 0;
    ds->Next();
    EXPECT_EQ(changes, 1);
    ds->First();
    EXPECT_EQ(changes, 2);
    ds->First();             // no move, no report
    // Prior at Bof moves nothing either, so the count stays at 2.
    ds->Prior();
    EXPECT_EQ(changes, 2);
    ds->Locate("CatNo", int64_t(4));
    EXPECT_EQ(changes, 3);
    // A failed Locate leaves the cursor where it was and reports nothing.
    ds->Locate("CatNo", int64_t(99));
    EXPECT_EQ(changes, 3);
    ds->SetSort("CatNo");    // the data changed as a whole
    EXPECT_EQ(changes, 4);

    // While disabled, the source shows dsInactive and hears nothing. Enabling it again sends one
    // data change to make up for the move it missed.
    source.SetEnabled(false);
    changes = 0;
    ds->Next();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    source.SetEnabled(true);
    EXPECT_EQ(changes, 1);

    ds->Close();
    // Close is the second state change, after Open.
    EXPECT_EQ(states, 2);
    // A freed data set leaves the source without one.
    ds.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
}

TEST(DataSource, FreedSourceIsNoLongerCalled)
{
    auto ds = MakeRows();
    ds->Open();
    int calls = 0;
    {
        // The source lives only in this block. After it is destroyed, the data set's next move
        // must not call its handler.
        TDataSource source;
        source.OnDataChange = [&](rtl::TObject*, TField*) { ++calls; };
        source.SetDataSet(ds.get());
        calls = 0;
        ds->Next();
        EXPECT_EQ(calls, 1);
    }
    ds->Next();
    EXPECT_EQ(calls, 1);
    // Two sources on one data set both hear.
    TDataSource s1, s2;
    int a = 0, b = 0;
    s1.OnDataChange = [&](rtl::TObject*, TField*) { ++a; };
    s2.OnDataChange = [&](rtl::TObject*, TField*) { ++b; };
    s1.SetDataSet(ds.get());
    s2.SetDataSet(ds.get());
    a = b = 0;
    ds->First();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(MemDataSet, IndexNameOrdersByTheDefinitionAndIsReachableByName)
{
    auto ds = MakeRows();
    // The third argument lists the descending fields. Within Type T, CatNo 3 comes before 1,
    // giving 5, 4, 3, 1, 2.
    ds->IndexDefs()->Add("ByType", "Type;CatNo", "CatNo");
    ds->IndexDefs()->Add("Down", "CatNo", "", {TIndexOption::ixDescending});
    ds->Open();
    // Index names match regardless of case, and IndexName returns the spelling used in the
    // definition.
    ds->SetIndexName("bytype");
    EXPECT_EQ(ds->IndexName(), "ByType");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{5, 4, 3, 1, 2}));  // A, P, T T, p
    ASSERT_NE(rtl::GetPropInfo(ds.get(), "IndexName"), nullptr);
    // IndexName is also a published property, so setting it through the runtime type information
    // selects Down just as SetIndexName does, with ixDescending giving 5 down to 1.
    rtl::SetPropValue(ds.get(), "IndexName", rtl::Variant(std::string("Down")));
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{5, 4, 3, 2, 1}));
    ASSERT_NE(rtl::GetPropInfo(ds.get(), "IndexDefs"), nullptr);
    // Sort clears the name; an unknown name keeps everything.
    ds->SetSort("CatNo");
    EXPECT_EQ(ds->IndexName(), "");
    EXPECT_THROW(ds->SetIndexName("Nope"), EDatabaseError);
    EXPECT_EQ(ds->Sort(), "CatNo");
    // Clearing the index name returns the records to stored order.
    ds->SetIndexName("");
    EXPECT_EQ(CatNos(*ds), (std::vector<int>{3, 1, 5, 2, 4}));
}

namespace {

// An object field "Place" with two children, defined after another field,
// so that the records' values and the fields' columns must follow the
// order of the definitions.
std::unique_ptr<TMemDataSet> MakePlaces()
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("Name", TFieldType::ftString, 20);
    ds->AddFieldDef("Place", TFieldType::ftADT);
    ds->AddFieldDef("Note", TFieldType::ftString, 20);
    ds->AddChildFieldDef("Place", "Lat", TFieldType::ftFloat);
    ds->AddChildFieldDef("Place", "Lon", TFieldType::ftFloat);
    // Each record gives one value per field that holds data: Name and Note first, then Place's
    // children Lat and Lon. Place itself takes no value, even though it is defined between Name
    // and Note.
    ds->AppendRecord({std::string("Berlin"), std::string("capital"), 52.5L, -13.4L});
    ds->AppendRecord({std::string("Lima"), std::string("coast"), -12.0L, 77.0L});
    // Quito leaves Note null, which is checked after Last.
    ds->AppendRecord({std::string("Quito"), {}, -0.2L, 78.5L});
    return ds;
}

} // namespace

TEST(MemDataSet, ObjectFieldOwnsItsChildFieldsAndTheirValues)
{
    auto ds = MakePlaces();
    ds->Open();
    ASSERT_EQ(ds->FieldCount(), 3);  // the children are in their parent's list
    TField* place = ds->Fields(1);
    EXPECT_EQ(place->DataType(), TFieldType::ftADT);
    ASSERT_EQ(place->FieldCount(), 2);
    TField* lat = place->Fields(0);
    TField* lon = place->Fields(1);
    EXPECT_EQ(lat->ParentField(), place);
    EXPECT_EQ(place->ParentField(), nullptr);
    EXPECT_EQ(lat->FieldName(), "Lat");
    EXPECT_EQ(lat->FullName(), "Place.Lat");
    EXPECT_EQ(lat->DisplayLabel(), "Lat");
    EXPECT_EQ(ds->FindField("place.lon"), lon);
    EXPECT_EQ(ds->FindField("Lat"), nullptr);  // children go by full name
    EXPECT_THROW(place->Fields(2), EDatabaseError);

    // Each field reads its own column, whatever the order of definition.
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Berlin");
    EXPECT_EQ(ds->FieldByName("Note")->AsString(), "capital");
    EXPECT_DOUBLE_EQ(double(lat->AsFloat()), 52.5);
    EXPECT_DOUBLE_EQ(double(lon->AsFloat()), -13.4);
    // The object field itself reads as null while its children hold values. Its DisplayText joins
    // the children as (Lat, Lon).
    EXPECT_TRUE(place->IsNull());
    EXPECT_EQ(place->DisplayText(), "(52.5, -13.4)");
    ds->Last();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Quito");
    EXPECT_TRUE(ds->FieldByName("Note")->IsNull());
    EXPECT_EQ(place->DisplayText(), "(-0.2, 78.5)");

    // A child sorts by its full name and survives a close and open.
    ds->SetSort("Place.Lat");
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Quito");  // the cursor stays on its record
    ds->First();
    // Lima has the smallest Lat, -12.0, so it stands first under the child sort.
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Lima");
    ds->Close();
    ds->Open();
    // After Close and Open the sort still applies, so the first record read is Lima again.
    EXPECT_DOUBLE_EQ(double(ds->FieldByName("Place.Lat")->AsFloat()), -12.0);
}

TEST(MemDataSet, ObjectFieldsAreWrittenThroughTheirChildren)
{
    auto ds = MakePlaces();
    // One value per field that holds values: the object field has none.
    EXPECT_THROW(ds->AppendRecord({std::string("x"), {}, {}, 1.0L, 2.0L}), EDatabaseError);
    // Only an ftADT field takes children; Name is a string field.
    EXPECT_THROW(ds->AddChildFieldDef("Name", "Sub", TFieldType::ftInteger), EDatabaseError);
    EXPECT_THROW(ds->AddChildFieldDef("Nowhere", "Sub", TFieldType::ftInteger), EDatabaseError);
    // A child name that differs only in case from the existing child Lat is refused.
    EXPECT_THROW(ds->AddChildFieldDef("Place", "lat", TFieldType::ftInteger), EDatabaseError);
    // ObjectView is set before Open. Once the set is open, changing it raises.
    ds->SetObjectView(true);
    ds->Open();
    EXPECT_TRUE(ds->ObjectView());
    EXPECT_THROW(ds->SetObjectView(false), EDatabaseError);

    TField* place = ds->FieldByName("Place");
    TField* lon = ds->FieldByName("Place.Lon");
    // The object field can't be written directly; edits go through its children.
    EXPECT_FALSE(place->CanModify());
    EXPECT_TRUE(lon->CanModify());
    ds->Edit();
    EXPECT_THROW(place->SetAsString("(1, 2)"), EDatabaseError);
    lon->SetAsFloat(-13.5L);
    ds->Post();
    EXPECT_DOUBLE_EQ(double(lon->AsFloat()), -13.5);
    EXPECT_EQ(ds->FieldByName("Note")->AsString(), "capital");  // its neighbours kept
    EXPECT_DOUBLE_EQ(double(ds->FieldByName("Place.Lat")->AsFloat()), 52.5);

    ds->Append();
    ds->FieldByName("Name")->SetAsString("Oslo");
    ds->FieldByName("Place.Lat")->SetAsFloat(59.9L);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 4);
    // Oslo's Lon was never set, so the display leaves its slot empty after the comma.
    EXPECT_EQ(place->DisplayText(), "(59.9, )");
}

// The shape stamp moves with what changes which records a walk from the first
// visits, and in what order, or the fields; a value posted in place, a
// field's label, an edit left unposted and the cursor's moves leave it.
TEST(MemDataSet, ShapeStampCountsOnlyWhatReshapesAWalk)
{
    using TStep = void (*)(TMemDataSet&);
    struct TCase {
        const char* Name;
        TStep Setup;  // before the stamp is taken; may be null
        TStep Act;
        bool Reshapes;
    };
    // Under CatNo order, First puts the cursor on CatNo 1, so the act edits a known record.
    const TStep sortByCatNo = [](TMemDataSet& d) {
        d.SetIndexFieldNames("CatNo");
        d.First();
    };
    const TCase cases[] = {
        {"scroll", nullptr, [](TMemDataSet& d) { d.Next(); d.Last(); d.First(); }, false},
        {"post a value in place", sortByCatNo,
         [](TMemDataSet& d) {
             d.Edit();
             d.FieldByName("DT")->SetAsString("seen");
             d.Post();
         },
         false},
        {"post that moves the record under the order", sortByCatNo,
         [](TMemDataSet& d) {
             d.Edit();
             // CatNo 99 moves the edited record from first to last under the CatNo order. Editing
             // DT, as in the case above, leaves the order alone.
             d.FieldByName("CatNo")->SetAsInteger(99);
             d.Post();
         },
         true},
        {"edit cancelled", nullptr, [](TMemDataSet& d) { d.Edit(); d.FieldByName("DT")->SetAsString("x"); d.Cancel(); },
         false},
        {"relabel a field", nullptr, [](TMemDataSet& d) { d.FieldByName("DT")->SetDisplayLabel("Date"); }, false},
        {"format a field", nullptr, [](TMemDataSet& d) { d.FieldByName("Gamma")->SetDisplayFormat("0.0"); }, false},
        {"insert cancelled", nullptr, [](TMemDataSet& d) { d.Insert(); d.Cancel(); }, true},
        {"append", nullptr,
         [](TMemDataSet& d) { d.AppendRecord({int64_t(9), std::string("x"), std::string("x"), 0.0L}); }, true},
        {"delete", nullptr, [](TMemDataSet& d) { d.Delete(); }, true},
        {"filter", nullptr,
         [](TMemDataSet& d) {
             // Hiding CatNo 2 changes which records a walk from First visits.
             d.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("CatNo")->AsInteger() != 2; };
             d.SetFiltered(true);
         },
         true},
        {"re-sort", nullptr, [](TMemDataSet& d) { d.SetIndexFieldNames("Type;CatNo"); }, true},
        {"refresh", nullptr, [](TMemDataSet& d) { d.Refresh(); }, true},
        {"close and open", nullptr, [](TMemDataSet& d) { d.Close(); d.Open(); }, true},
        {"hide a field", nullptr, [](TMemDataSet& d) { d.FieldByName("DT")->SetVisible(false); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto d = MakeRows();
        d->Open();
        if (c.Setup) c.Setup(*d);
        // The stamp is read after Setup, so a sort applied there doesn't count. Only the change
        // made by Act is compared.
        const uint64_t before = d->ShapeStamp();
        c.Act(*d);
        EXPECT_EQ(d->ShapeStamp() != before, c.Reshapes);
    }
}

} // namespace data_set_test
