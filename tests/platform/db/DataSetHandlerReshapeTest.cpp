// Every data set step that calls out to a handler, with a handler that frees
// the data set, reshapes it (each kind) or reshapes it and then raises, at its
// k-th call: nothing of a freed data set is touched (run sanitized), and a
// living one shows exactly the records its filter accepts, each once, in the
// order of its sort.  A handler's edit or insert left open belongs to the
// record the cursor is on, so that a Cancel or a Post touches only it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Exceptions.h"

namespace data_set_handler_reshape_test {

using namespace db;

namespace {

// What the handler does at its k-th call.
enum class TAction {
    Free, Clear, Append, Delete, Close, Reopen, Sort, FilterOff, Refresh,
    EditAndPost,  // the current record's Flag turned over and posted
    EditLeftOpen, InsertLeftOpen, EditUnchanged
};

const char* Named(TAction a)
{
    static const char* names[] = {"free",       "clear",         "append",           "delete",
                                  "close",      "reopen",        "sort",             "filter off",
                                  "refresh",    "edit and post", "edit left open",   "insert left open",
                                  "edit, nothing changed"};
    return names[static_cast<int>(a)];
}

// Which handlers act: the filter alone, or the events and a source.
enum class THook { Filter, Events };

// The stored values of the record at the cursor, whatever an edit holds.
class TStoredRows : public TMemDataSet {
public:
    TFieldValue StoredAtCursor(const std::string& field) const
    {
        return InternalGetValue(CurrentIndex(), FieldByName(field)->FieldNo() - 1);
    }
};

// The Flags: Y on the odd Ids, or Y on all but Id 5 (where the cursor of an
// unfiltered data set sorted Id DESC stands, so that the filter refuses the
// current record and accepts every other).
enum class TFlags { OddIds, AllButFive };

// Ids 1..6, Names N6..N1 (so that a sort by Name reverses the Ids); the
// filter shows Flag Y and every Id above 100.
class TShapedRows {
public:
    TAction Action = TAction::Free;
    bool RaiseAfter = false;
    int ActAt = 0;  // 0: never
    int Calls = 0;

    TShapedRows(THook hook, const std::string& sort, bool filtered, TFlags flags)
    {
        Data = new TStoredRows;
        Data->AddFieldDef("Id", TFieldType::ftInteger);
        Data->AddFieldDef("Name", TFieldType::ftString, 10);
        Data->AddFieldDef("Flag", TFieldType::ftString, 1);
        for (int i = 1; i <= 6; ++i) {
            const bool yes = flags == TFlags::OddIds ? i % 2 == 1 : i != 5;
            Data->AppendRecord({int64_t(i), "N" + std::to_string(7 - i), std::string(yes ? "Y" : "N")});
        }
        Data->OnFilterRecord = [this, hook](TDataSet* d, bool& accept) {
            accept = Accepts(d->FieldByName("Flag")->AsString(), d->FieldByName("Id")->AsInteger());
            if (hook == THook::Filter) Called();
        };
        if (hook == THook::Events) {
            const rtl::TNotifyEvent act = [this](rtl::TObject*) { Called(); };
            for (auto event : {&TDataSet::AfterScroll, &TDataSet::BeforeScroll, &TDataSet::AfterPost,
                               &TDataSet::BeforePost, &TDataSet::BeforeDelete, &TDataSet::AfterDelete})
                Data->*event = act;
            Source.SetDataSet(Data);
            Source.OnDataChange = [this](rtl::TObject*, TField*) { Called(); };
        }
        Data->SetIndexFieldNames(sort);
        Data->SetFiltered(filtered);
        Data->Open();
        Data->First();
        Data->Next();
    }
    ~TShapedRows() { delete Data; }
    TShapedRows(const TShapedRows&) = delete;
    TShapedRows& operator=(const TShapedRows&) = delete;

    static bool Accepts(const std::string& flag, int64_t id) { return flag == "Y" || id > 100; }
    bool Freed() const { return Data == nullptr; }

    // The data set's own view of its records, judged again from the store:
    // what is shown must be the stored records in the order of the sort,
    // those the filter refuses left out, each once.
    void ExpectWhole()
    {
        const int actedAt = std::exchange(ActAt, 0);
        if (Data->Active()) EndEditOfCursorRecord(actedAt % 2 == 1);
        if (!Data->Active()) Data->Open();
        ExpectShownAsJudged();
        // Later steps work: a post under the sort and the filter, an order change.
        if (Data->RecordCount() > 0) {
            Data->First();
            Data->Edit();
            Data->FieldByName("Name")->SetAsString("M");
            Data->Post();
        }
        Data->SetIndexFieldNames("Id");
        Data->SetFiltered(true);
        ExpectShownAsJudged();
    }

    TStoredRows* Data;
    TDataSource Source;

private:
    // An edit left open is that of the record at the cursor (an insert's is
    // a blank record there); it is ended by a Post or a Cancel, which touch
    // that record only.
    void EndEditOfCursorRecord(bool post)
    {
        const TDataSetState state = Data->State();
        if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) return;
        if (state == TDataSetState::dsInsert) {
            for (const char* field : {"Id", "Name", "Flag"})
                EXPECT_TRUE(std::holds_alternative<std::monostate>(Data->StoredAtCursor(field)))
                    << "an insert over a stored record, " << field;
            if (post) {
                Data->FieldByName("Id")->SetAsInteger(104);
                Data->FieldByName("Flag")->SetAsString("Y");
            }
        } else {
            EXPECT_EQ(Data->FieldByName("Id")->Value(), Data->StoredAtCursor("Id")) << "an edit of another record";
        }
        if (post) Data->Post();
        else Data->Cancel();
    }

    void Called()
    {
        if (!ActAt || ++Calls != ActAt) return;
        switch (Action) {
        case TAction::Free: {
            TMemDataSet* gone = Data;
            Data = nullptr;
            delete gone;
            break;
        }
        case TAction::Clear: Data->ClearRecords(); break;
        case TAction::Append: Data->AppendRecord({int64_t(101), std::string("N0"), std::string("Y")}); break;
        case TAction::Delete: Data->Delete(); break;
        case TAction::Close: Data->Close(); break;
        case TAction::Reopen:
            Data->Close();
            Data->Open();
            break;
        case TAction::Sort: Data->SetIndexFieldNames("Name"); break;
        case TAction::FilterOff: Data->SetFiltered(false); break;
        case TAction::Refresh: Data->Refresh(); break;
        case TAction::EditAndPost:
            if (Data->RecordCount() == 0) break;
            Data->Edit();
            Data->FieldByName("Flag")->SetAsString(Data->FieldByName("Flag")->AsString() == "Y" ? "N" : "Y");
            Data->Post();
            break;
        case TAction::EditLeftOpen:
            if (Data->RecordCount() == 0) break;
            Data->Edit();
            Data->FieldByName("Name")->SetAsString("E");
            break;
        case TAction::InsertLeftOpen: Data->Insert(); break;
        case TAction::EditUnchanged:
            if (Data->RecordCount() > 0) Data->Edit();
            break;
        }
        if (RaiseAfter) throw rtl::Exception("handler failed");
    }

    // The Id of a row; a record a handler posted blank (the step's own
    // insert) has none and sorts first.
    static long long IdOf(const std::string& row) { return row.front() == ' ' ? -1 : std::stoll(row); }
    // Records shown, as "Id Name Flag".
    std::vector<std::string> Walk()
    {
        std::vector<std::string> rows;
        for (Data->First(); !Data->Eof(); Data->Next())
            rows.push_back(Data->FieldByName("Id")->AsString() + " " + Data->FieldByName("Name")->AsString() + " " +
                           Data->FieldByName("Flag")->AsString());
        return rows;
    }
    // The records shown against the stored ones read anew with the filter
    // off (in the order of the sort), judged here.
    void ExpectShownAsJudged()
    {
        const std::vector<std::string> shown = Walk();
        const bool filtered = Data->Filtered();
        Data->SetFiltered(false);
        const std::vector<std::string> all = Walk();
        ExpectSorted(all);
        // Every record once: the Ids are unique.
        std::vector<long long> ids;
        for (const std::string& row : all) ids.push_back(IdOf(row));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << ::testing::PrintToString(all);
        std::vector<std::string> expected;
        for (const std::string& row : all)
            if (!filtered || Accepts(row.substr(row.rfind(' ') + 1), IdOf(row))) expected.push_back(row);
        EXPECT_EQ(shown, expected) << "sort '" << Data->IndexFieldNames() << "', filtered " << filtered;
        Data->SetFiltered(filtered);
        EXPECT_EQ(Walk(), shown);
    }
    void ExpectSorted(const std::vector<std::string>& rows)
    {
        const std::string sort = Data->IndexFieldNames();
        auto key = [&](const std::string& row) -> std::string {
            const auto blank = row.find(' ');
            if (sort == "Name") return row.substr(blank + 1, row.rfind(' ') - blank - 1);
            return "";
        };
        auto id = [](const std::string& row) { return IdOf(row); };
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (sort == "Id DESC") {
                EXPECT_GT(id(rows[i - 1]), id(rows[i])) << "sort " << sort;
            } else if (sort == "Id") {
                EXPECT_LT(id(rows[i - 1]), id(rows[i])) << "sort " << sort;
            } else if (sort == "Name") {
                EXPECT_LE(key(rows[i - 1]), key(rows[i])) << "sort " << sort;
            }
        }
    }
};

// A step of several calls stops where a handler freed the data set.
struct TStep {
    const char* Name;
    std::string Sort;
    bool Filtered;
    std::function<void(TShapedRows&)> Run;
};

const std::vector<TStep>& Steps()
{
    static const std::vector<TStep> steps = {
        {"post", "Name", true,
         [](TShapedRows& r) {
             r.Data->Edit();
             if (!r.Freed()) r.Data->FieldByName("Name")->SetAsString("A");
             if (!r.Freed()) r.Data->Post();
         }},
        {"order change", "", true, [](TShapedRows& r) { r.Data->SetIndexFieldNames("Id DESC"); }},
        {"filter on", "Id DESC", false, [](TShapedRows& r) { r.Data->SetFiltered(true); }},
        {"refilter", "Id DESC", true, [](TShapedRows& r) { r.Data->Refilter(); }},
        {"refresh", "Id DESC", true, [](TShapedRows& r) { r.Data->Refresh(); }},
        {"append record", "Id DESC", true,
         [](TShapedRows& r) { r.Data->AppendRecord({int64_t(102), std::string("N9"), std::string("N")}); }},
        {"insert and post", "Id DESC", true,
         [](TShapedRows& r) {
             r.Data->Append();
             if (!r.Freed()) r.Data->FieldByName("Id")->SetAsInteger(103);
             if (!r.Freed()) r.Data->FieldByName("Flag")->SetAsString("Y");
             if (!r.Freed()) r.Data->Post();
         }},
        {"delete", "Id DESC", true, [](TShapedRows& r) { r.Data->Delete(); }},
        {"locate", "Id DESC", true, [](TShapedRows& r) { r.Data->Locate("Id", TFieldValue(int64_t(5))); }},
        {"clear", "Id DESC", true, [](TShapedRows& r) { r.Data->ClearRecords(); }},
        {"open", "Id DESC", true,
         [](TShapedRows& r) {
             r.Data->Close();
             if (!r.Freed()) r.Data->Open();
         }},
    };
    return steps;
}

// One case of the sweep; true when the handler was reached at call k.
bool RunCase(THook hook, const TStep& step, TFlags flags, TAction action, bool raise, int k)
{
    SCOPED_TRACE(std::string(hook == THook::Filter ? "filter" : "events") + ", " + step.Name + ", " + Named(action) +
                 (raise ? " then raise" : "") + ", call " + std::to_string(k) +
                 (flags == TFlags::OddIds ? "" : ", Flag N on Id 5 only"));
    TShapedRows rows(hook, step.Sort, step.Filtered, flags);
    rows.Action = action;
    rows.RaiseAfter = raise;
    rows.ActAt = k;
    try {
        step.Run(rows);
    } catch (const rtl::Exception&) {
    }
    const bool acted = rows.Calls >= k;
    if (rows.Freed()) return acted;  // nothing of it was touched (the sanitizer tells)
    try {
        rows.ExpectWhole();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the data set fails after the step: " << e.what();
    }
    return acted;
}

} // namespace

TEST(DataSetHandlerReshape, EveryStepStaysWholeWhateverItsHandlerDoes)
{
    const TAction actions[] = {TAction::Free,        TAction::Clear,        TAction::Append,
                               TAction::Delete,      TAction::Close,        TAction::Reopen,
                               TAction::Sort,        TAction::FilterOff,    TAction::Refresh,
                               TAction::EditAndPost, TAction::EditLeftOpen, TAction::InsertLeftOpen,
                               TAction::EditUnchanged};
    for (THook hook : {THook::Filter, THook::Events})
        for (const TStep& step : Steps()) {
            // The handler is reached inside the step (the sweep is not empty).
            int acted = 0;
            for (TFlags flags : {TFlags::OddIds, TFlags::AllButFive})
                for (TAction action : actions)
                    for (bool raise : {false, true})
                        for (int k = 1; k <= 7; ++k) acted += RunCase(hook, step, flags, action, raise, k);
            const bool filterCalled = step.Name != std::string("refresh") && step.Name != std::string("delete") &&
                                      step.Name != std::string("locate") && step.Name != std::string("clear");
            if (hook == THook::Events || filterCalled) {
                EXPECT_GT(acted, 0) << step.Name;
            }
        }
}

} // namespace data_set_handler_reshape_test
