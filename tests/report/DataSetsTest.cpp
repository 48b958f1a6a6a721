// Report data sets: the row-range rules of the cursor, user names, the user
// data set's values, aliases and the global list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "report/qlrClass.h"
#include "report/qlrRes.h"

using namespace qlr;

// The band's row count alone drives its virtual data set. RecNo is zero-based, so three rows read
// as 0, 1 and 2, and the loop stops when Eof turns true.
TEST(ReportDataSets, VirtualDataSetOfABandCountsItsRows)
{
    TqlrMasterData band(nullptr);
    band.SetRowCount(3);
    TqlrDataSet* ds = band.VirtualDataSet();
    ds->First();
    int rows = 0;
    while (!ds->Eof()) {
        EXPECT_EQ(ds->RecNo(), rows);
        ++rows;
        ds->Next();
    }
    EXPECT_EQ(rows, 3);
    // After the last Next reaches Eof, RecNo stays on the last row (2) instead of moving on to 3,
    // and RecordCount reports the row count.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->RecordCount(), 3);

    // With a row count of zero, First leaves the set at Eof at once, so the loop above would run
    // no rows.
    band.SetRowCount(0);
    ds->First();
    EXPECT_TRUE(ds->Eof());
}

// A user data set left with its default range end does not reach Eof by itself. Each Next reaches
// OnNext, RecordCount stays 0, and only an OnCheckEOF handler can end the range.
TEST(ReportDataSets, LastRangeEndsOnlyWhenTheHostSaysSo)
{
    TqlrUserDataSet ds(nullptr);
    int nexts = 0;
    ds.OnNext = [&](TqlrDataSet*) { ++nexts; };
    ds.First();
    for (int i = 0; i < 5; ++i) ds.Next();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(nexts, 5);
    EXPECT_EQ(ds.RecordCount(), 0);
    // After five Next calls RecNo is 5, so this handler reports Eof on the next check.
    ds.OnCheckEOF = [](TqlrDataSet* d, bool& eof) { eof = d->RecNo() >= 5; };
    EXPECT_TRUE(ds.Eof());
    // A counted range does not call OnNext past its end.
    ds.SetRangeEnd(TqlrRangeEnd::reCount);
    ds.SetRangeEndCount(1);
    // With the handler removed, the range end count is the only thing that ends the range: after
    // First and one Next, a range of one row is over.
    ds.OnCheckEOF = nullptr;
    ds.First();
    ds.Next();
    EXPECT_EQ(nexts, 5);
    EXPECT_TRUE(ds.Eof());
    // Open, close and a step back reach the host, the step back after the
    // row moved.
    std::vector<std::string> calls;
    ds.OnOpen = [&](TqlrDataSet*) { calls.push_back("open"); };
    ds.OnClose = [&](TqlrDataSet*) { calls.push_back("close"); };
    ds.OnPrior = [&](TqlrDataSet* d) { calls.push_back("prior " + std::to_string(d->RecNo())); };
    ds.Open();
    ds.Prior();
    ds.Close();
    // The handler sees RecNo -1. Prior has already moved the row back before it calls the host,
    // and the row is not held at zero.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "prior -1", "close"}));
}

// The user name follows SetName only while it still matches, as the first call shows with the
// empty name. Once SetUserName sets one of its own, later renames leave it unchanged.
TEST(ReportDataSets, UserNames)
{
    TqlrUserDataSet ds(nullptr);
    ds.SetName("Customers");
    EXPECT_EQ(ds.UserName(), "Customers");
    // Only an empty user name (or one equal to the new name) follows.
    ds.SetName("Clients");
    EXPECT_EQ(ds.UserName(), "Customers");
    ds.SetUserName("Client list");
    ds.SetName("Buyers");
    EXPECT_EQ(ds.UserName(), "Client list");
    // A user name of blanks only is refused. The exception carries the resource text prInvProp,
    // and the previous user name stays.
    try {
        ds.SetUserName("   ");
        FAIL() << "blank user name accepted";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), GetResources().Get("prInvProp"));
    }
    EXPECT_EQ(ds.UserName(), "Client list");
}

// HasField ignores case ("magnitude" finds "Magnitude"). With no handler set, a field's value is
// null.
TEST(ReportDataSets, UserDataSetValues)
{
    TqlrUserDataSet ds(nullptr);
    ds.Fields()->Add("Date");
    ds.Fields()->Add("Magnitude");
    EXPECT_EQ(ds.FieldsCount(), 2);
    EXPECT_TRUE(ds.HasField("magnitude"));
    EXPECT_FALSE(ds.HasField("Gamma"));
    EXPECT_TRUE(ds.Value("Date").IsNull());
    ds.OnGetValue = [](const std::string& f, rtl::Variant& v) { v = rtl::Variant(f + "!"); };
    EXPECT_EQ(ds.Value("Date").AsString(), "Date!");
    // OnNewGetValue runs after OnGetValue and receives its result, so "Date!" becomes "Date!?".
    // DisplayText reaches OnNewGetValue with a null value instead and gets "fresh".
    ds.OnNewGetValue = [](TqlrUserDataSet*, const std::string&, rtl::Variant& v) {
        v = rtl::Variant(v.IsNull() ? std::string("fresh") : v.AsString() + "?");
    };
    EXPECT_EQ(ds.Value("Date").AsString(), "Date!?");
    EXPECT_EQ(ds.DisplayText("Date"), "fresh");
}

// Alias lines are field=alias. Lookups ignore case both ways, and a name with no alias comes back
// unchanged from either call.
TEST(ReportDataSets, Aliases)
{
    TqlrCustomDBDataSet ds(nullptr);
    ds.FieldAliases()->Add("CustNo=Customer number");
    ds.FieldAliases()->Add("Name=Company");
    EXPECT_EQ(ds.GetAlias("custno"), "Customer number");
    EXPECT_EQ(ds.ConvertAlias("CUSTOMER NUMBER"), "CustNo");
    EXPECT_EQ(ds.GetAlias("Phone"), "Phone");
    EXPECT_EQ(ds.ConvertAlias("Phone"), "Phone");
}

TEST(ReportDataSets, GlobalListPassesOverAnotherReportsSet)
{
    TqlrReport mine(nullptr), theirs(nullptr);
    auto* page = new TqlrDataPage(&theirs);
    auto* foreign = new TqlrUserDataSet(page);
    foreign->SetUserName("Shared");
    // When a report is given, only sets on that report's pages are found, by name and ignoring
    // case. An empty name finds nothing even when a set is passed. When no report is given, the
    // passed set comes back as it is.
    EXPECT_EQ(FindGlobalDataSet(nullptr, "shared", &mine), nullptr);
    EXPECT_EQ(FindGlobalDataSet(nullptr, "shared", &theirs), foreign);
    EXPECT_EQ(FindGlobalDataSet(foreign, "", &theirs), nullptr);
    EXPECT_EQ(FindGlobalDataSet(foreign, "x", nullptr), foreign);

    auto* own = new TqlrUserDataSet(new TqlrDataPage(&mine));
    own->SetUserName("Shared");
    EXPECT_EQ(FindGlobalDataSet(nullptr, "Shared", &mine), own);

    rtl::TStringList list;
    // A disabled set is left out of the global list, while the other report's enabled set stays in
    // it.
    own->SetEnabled(false);
    ListGlobalDataSets(list);
    EXPECT_EQ(list.IndexOfObject(own), -1);
    EXPECT_NE(list.IndexOfObject(foreign), -1);

    // A view finds a set by name through the report's own list.
    auto* band = new TqlrMasterData(new TqlrReportPage(&mine));
    // With the global list off, the band looks only in the report's EnabledDataSets, matching
    // "SHARED" to "Shared" regardless of case.
    mine.SetUseGlobalDataSetList(false);
    mine.EnabledDataSets().push_back(own);
    band->SetDataSetName("SHARED");
    EXPECT_EQ(band->DataSet(), own);
    mine.EnabledDataSets().clear();
    // Once the set is out of the list and deleted, the band resolves no set, yet DataSetName keeps
    // the text it was given.
    delete own;
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_EQ(band->DataSetName(), "SHARED");
}
