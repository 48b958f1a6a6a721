// A handler that frees the data-aware grid, at any call of any grid event,
// grid column, data set, field or data source event, during each of the
// grid's record runs (full load, page load, scrolling, check box and
// picture fields, the query's sort, edits written back, the editor chosen
// for a cell, the lookup list, HTML templates, the record count's walk):
// the run stops without touching the freed grid (the sanitizers see it),
// raises nothing, and leaves the data set as it found it (its record, its
// controls enabled) where the run itself does not move it.
// The same runs with a handler that frees, closes and reopens, deletes a
// record of or filters the data set (the lookup data set for the lookup
// list), or adds columns to the grid: nothing freed or stale is touched, the
// data set's controls are enabled again, and a full load shows the records
// the data set holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "DBExGridTestFixture.h"
#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "gridio/DBExGrid.h"
#include "platform/db/DataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"

namespace DBExGridFreedSweepTest {

using dbexgrid_test::SmallBitmapBytes;
using dbexgrid_test::TTestDBGrid;
using GridStoppedLoadTest::EveryGridEvent;
using GridStoppedLoadTest::TArmRow;
using GridStoppedLoadTest::TFreeAtCall;
using GridStoppedLoadTest::WrapWithStep;

// Opens the edit steps a user's typing and pasting reach.
class TSweptGrid : public TTestDBGrid {
public:
    using TTestDBGrid::TTestDBGrid;
    void Paste(int c, int r, const std::string& text) { PasteCellText(c, r, text); }
};

// Where a run's records come from: a memory data set, one without record
// numbers (its count is walked), or a query over a database file (the sort
// re-runs it).
enum class TDataKind { dkMemory, dkUnnumbered, dkQuery };

// A form with the grid over a data set of five records: Id, Name, Done
// (Boolean), Flag ("Y"/"N"), Pic (a picture); with a lookup, also FlagName,
// the Colour of the Flag's Code in a lookup data set of three records.
struct TWorld {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    db::TDataSet* Data = nullptr;
    db::TDataSet* Lookup = nullptr;
    db::TDataSource* Source = nullptr;
    TSweptGrid* Grid = nullptr;

    TWorld(TDataKind kind, const std::string& dbFile, bool withLookup = false)
    {
        Form->SetBounds(0, 0, 520, 360);
        Data = kind == TDataKind::dkQuery ? QueryData(dbFile) : MemoryData(kind == TDataKind::dkUnnumbered);
        if (withLookup) AddLookup();
        Source = new db::TDataSource(Form.get());
        Source->SetDataSet(Data);
        Grid = new TSweptGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 500, 340);
        Grid->SetDataSource(Source);
        gui::TGridOptions o = Grid->Options();
        o.Include(gui::TGridOption::goEditing);
        Grid->SetOptions(o);
        Data->Open();
    }

    db::TDataSet* MemoryData(bool unnumbered)
    {
        auto* d = new db::TMemDataSet(Form.get());
        d->SetSequenced(!unnumbered);
        d->AddFieldDef("Id", db::TFieldType::ftInteger);
        d->AddFieldDef("Name", db::TFieldType::ftString, 20);
        d->AddFieldDef("Done", db::TFieldType::ftBoolean);
        d->AddFieldDef("Flag", db::TFieldType::ftString, 1);
        d->AddFieldDef("Pic", db::TFieldType::ftBlob);
        const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
        for (int i = 0; i < 5; ++i)
            d->AppendRecord({int64_t(i + 1), std::string(names[i]), int64_t(i % 2 == 0 ? 1 : 0),
                             std::string(i % 2 == 0 ? "Y" : "N"),
                             i == 3 ? std::string("BM broken") : SmallBitmapBytes(4, 3, gui::clRed)});
        return d;
    }

    void AddLookup()
    {
        auto* l = new db::TMemDataSet(Form.get());
        l->AddFieldDef("Code", db::TFieldType::ftString, 1);
        l->AddFieldDef("Colour", db::TFieldType::ftString, 10);
        for (const char* code : {"Y", "N", "Q"}) l->AppendRecord({std::string(code), std::string(code) + "-colour"});
        l->Open();
        Lookup = l;
        Data->AddLookupField("FlagName", db::TFieldType::ftString, 10, "Flag", Lookup, "Code", "Colour");
    }

    db::TDataSet* QueryData(const std::string& file)
    {
        auto* q = new db::TSQLiteQuery(Form.get());
        q->SetDatabaseFile(file);
        q->SQL().SetText("SELECT Id, Name, Flag FROM T");
        return q;
    }
};

void MakeTable(const std::string& file)
{
    std::filesystem::remove(file);
    db::ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER, Name TEXT, Flag TEXT);"
                                  "INSERT INTO T VALUES (2, 'b', 'N');"
                                  "INSERT INTO T VALUES (1, 'a', 'Y');"
                                  "INSERT INTO T VALUES (3, 'c', 'Y');");
}

// Every handler a run may reach that is not a string grid event: the data
// grid's own, its columns' (none call out: their changes reach the grid),
// the data set's, its fields' and the data source's.
void ArmDataHandlers(TWorld& w, const std::function<void()>& hit)
{
    TSweptGrid& g = *w.Grid;
    WrapWithStep(g.OnRowChangingDB, hit);
    WrapWithStep(g.OnRowUpdate, hit);
    WrapWithStep(g.OnGetEditText, hit);
    WrapWithStep(g.OnGetHTMLTemplateData, hit);
    WrapWithStep(g.OnInvalidPicture, hit);
    g.OnCellValidateDB = [hit](rtl::TObject*, int, int, std::string&, bool& valid) {
        valid = true;
        hit();
    };
    g.OnCanSortDB = [hit](rtl::TObject*, int, bool& doSort) {
        doSort = true;
        hit();
    };
    g.OnRowChangingDB = [hit](rtl::TObject*, int, int, bool& allow) {
        allow = true;
        hit();
    };
    db::TDataSet& d = *w.Data;
    for (rtl::TNotifyEvent* e : {&d.BeforeScroll, &d.AfterScroll, &d.BeforeEdit, &d.AfterEdit, &d.BeforeInsert,
                                 &d.AfterInsert, &d.BeforePost, &d.AfterPost, &d.BeforeCancel, &d.AfterCancel,
                                 &d.BeforeOpen, &d.AfterOpen, &d.BeforeClose, &d.AfterClose})
        WrapWithStep(*e, hit);
    for (int i = 0; i < d.FieldCount(); ++i)
        d.Fields(i)->OnGetText = [hit](db::TField* field, std::string& text, bool) {
            // The step may free the field and this handler with it.
            text = field->AsString();
            const std::function<void()> step = hit;
            step();
        };
    WrapWithStep(w.Source->OnDataChange, hit);
    WrapWithStep(w.Source->OnStateChange, hit);
    if (db::TDataSet* l = w.Lookup)
        for (rtl::TNotifyEvent* e : {&l->BeforeScroll, &l->AfterScroll, &l->BeforeOpen, &l->AfterOpen,
                                     &l->BeforeClose, &l->AfterClose})
            WrapWithStep(*e, hit);
}

struct TFreedRun {
    const char* Name;
    std::function<void(TSweptGrid&, TWorld&)> Prepare;  // before the handlers are armed
    std::function<void(TSweptGrid&, TWorld&)> Run;
    bool KeepsRecord;  // the run leaves the data set on its record
    TDataKind Kind = TDataKind::dkMemory;
    bool OnLookup = false;    // the reshapes act on the lookup data set
    bool WithLookup = false;  // the world has a lookup field
};

// Steps run one after the other while the grid lives.
std::function<void(TSweptGrid&, TWorld&)> WhileThere(std::vector<std::function<void(TSweptGrid&, TWorld&)>> steps)
{
    return [steps](TSweptGrid& g, TWorld& w) {
        const rtl::TFreeWatch alive(&g);
        for (const auto& step : steps)
            if (!alive.Gone()) step(g, w);
    };
}

// Steps on the data set, one after the other while a handler has not freed it.
void OnData(TWorld& w, std::initializer_list<void (*)(db::TDataSet&)> steps)
{
    for (auto step : steps)
        if (w.Data) step(*w.Data);
}

std::vector<TFreedRun> FreedRuns()
{
    using G = TSweptGrid;
    const auto fullLoad = [](G& g, TWorld&) { g.SetPageMode(false); };
    const auto fullLoadShowing = [](bool pictures, bool booleans) {
        return [=](G& g, TWorld&) {
            g.SetPageMode(false);
            g.SetShowPictureFields(pictures);
            g.SetShowBooleanFields(booleans);
        };
    };
    const auto none = [](G&, TWorld&) {};
    const auto reopen = [](G&, TWorld& w) {
        OnData(w, {[](db::TDataSet& d) { d.Close(); }, [](db::TDataSet& d) { d.Open(); }});
    };
    const auto inPage = [](G& g, TWorld& w) {
        w.Data->First();
        g.Select(2, 2);
    };
    return {
        {"full load", fullLoad, [](G& g, TWorld&) { g.Reload(); }, true},
        {"full load with an HTML template",
         [](G& g, TWorld&) {
             g.SetPageMode(false);
             g.Columns()->Items(2)->SetHTMLTemplate("<b><#Name></b> <#Flag>");
         },
         [](G& g, TWorld&) { g.Reload(); }, true},
        {"full load with check box and progress columns",
         [](G& g, TWorld&) {
             g.SetPageMode(false);
             g.Columns()->Items(4)->SetCheckTrue("Y");
             g.Columns()->Items(4)->SetCheckFalse("N");
             g.Columns()->Items(4)->SetCheckBoxField(true);
             g.Columns()->Items(1)->SetProgressField(true);
         },
         [](G& g, TWorld&) { g.Reload(); }, true},
        {"switch to the full load", none, [](G& g, TWorld&) { g.SetPageMode(false); }, true},
        {"switch to page mode, then to the last record", fullLoad,
         WhileThere({[](G& g, TWorld&) { g.SetPageMode(true); }, [](G& g, TWorld&) { g.SetFixedRows(2); },
                     [](G&, TWorld& w) { OnData(w, {[](db::TDataSet& d) { d.Last(); }}); }}),
         false},
        {"data set reopened", none, reopen, false},
        {"full load reopened", fullLoad, reopen, false},
        {"scrolling through the data set", none,
         [](G&, TWorld& w) {
             OnData(w, {[](db::TDataSet& d) { d.Last(); }, [](db::TDataSet& d) { d.Prior(); },
                        [](db::TDataSet& d) { d.First(); }, [](db::TDataSet& d) { d.MoveBy(3); }});
         },
         false},
        {"scrolling the grid", none,
         WhileThere({[](G& g, TWorld&) { g.WheelDown(); }, [](G& g, TWorld&) { g.Key(gui::VK_DOWN); },
                     [](G& g, TWorld&) { g.Key(gui::VK_NEXT); }, [](G& g, TWorld&) { g.WheelUp(); },
                     [](G& g, TWorld&) { g.Key(gui::VK_HOME, {gui::TShiftStateItem::ssCtrl}); }}),
         false},
        {"check box field on", fullLoad,
         [](G& g, TWorld&) {
             g.Columns()->Items(4)->SetCheckTrue("Y");
             g.Columns()->Items(4)->SetCheckBoxField(true);
         },
         true},
        {"check box field off",
         [](G& g, TWorld&) {
             g.SetPageMode(false);
             g.Columns()->Items(4)->SetCheckBoxField(true);
         },
         WhileThere({[](G& g, TWorld&) { g.Columns()->Items(4)->SetCheckBoxField(false); },
                     [](G& g, TWorld&) { g.Reload(); }}),
         true},
        {"picture field shown", fullLoadShowing(false, true), [](G& g, TWorld&) { g.SetShowPictureFields(true); },
         true},
        {"picture column full load",
         [](G& g, TWorld&) {
             g.SetPageMode(false);
             g.Columns()->Items(5)->SetPictureField(true);
         },
         [](G& g, TWorld&) { g.Reload(); }, true},
        {"picture column painted",
         [](G& g, TWorld&) { g.Columns()->Items(5)->SetPictureField(true); },
         [](G& g, TWorld&) {
             const rtl::TFreeWatch alive(&g);
             for (int r = 1; r <= 5 && !alive.Gone(); ++r) g.CellGraphicAt(5, r);
         },
         true},
        {"Boolean fields as check boxes", fullLoadShowing(true, false),
         [](G& g, TWorld&) { g.SetShowBooleanFields(true); }, true},
        {"Boolean fields as texts", fullLoadShowing(true, true), [](G& g, TWorld&) { g.SetShowBooleanFields(false); },
         true},
        {"memo fields shown", fullLoad, [](G& g, TWorld&) { g.SetShowMemoFields(true); }, true},
        {"pasted text written back", inPage, [](G& g, TWorld&) { g.Paste(2, 3, "Zulu"); }, false},
        {"row edit written back on leaving the row",
         [inPage](G& g, TWorld& w) {
             inPage(g, w);
             g.SetEditPostMode(gridio::TEditPostMode::epRow);
         },
         WhileThere({[](G& g, TWorld&) { g.Paste(2, 2, "Yankee"); }, [](G& g, TWorld&) { g.Key(gui::VK_DOWN); }}),
         false},
        {"check box toggled and written back", inPage, [](G& g, TWorld&) { g.Toggle(3, 4); }, false},
        {"sort by the query's order", none,
         WhileThere({[](G& g, TWorld&) { g.SortByQueryOrder(2); }, [](G& g, TWorld&) { g.SortByQueryOrder(2); }}),
         false, TDataKind::dkQuery},
        {"record count walked and loaded", none, [](G& g, TWorld&) { g.SetPageMode(false); }, true,
         TDataKind::dkUnnumbered},
        {"HTML template painted",
         [](G& g, TWorld&) { g.Columns()->Items(2)->SetHTMLTemplate("<b><#Name></b> <#Flag>"); },
         [](G& g, TWorld&) {
             const rtl::TFreeWatch alive(&g);
             for (int r = 1; r <= 5 && !alive.Gone(); ++r) g.GetCellText(2, r);
         },
         true},
        {"Tab past the last row while editing",
         [inPage](G& g, TWorld& w) {
             inPage(g, w);
             w.Data->Edit();
         },
         [](G& g, TWorld&) { g.Wrap(); }, false},
        {"editor chosen for a plain column", inPage, [](G& g, TWorld&) { g.Resolve(2, 2); }, false},
        {"editor chosen for a lookup column", inPage, [](G& g, TWorld&) { g.Resolve(6, 2); }, false,
         TDataKind::dkMemory, false, true},
        {"lookup list read", inPage, [](G& g, TWorld&) { g.Resolve(6, 2); }, false, TDataKind::dkMemory, true, true},
    };
}

struct DBExGridFreedSweep : ::testing::Test {
    const std::string DbFile =
        ::testing::TempDir() + "/dbexgrid-freed-sweep-" + std::to_string(::getpid()) + ".db";
    void TearDown() override { std::filesystem::remove(DbFile); }
};

// Drives run with every handler freeing the grid at its 1st, 2nd, ... call,
// until the run no longer reaches the call.
TEST_F(DBExGridFreedSweep, AHandlerFreeingTheGridAtAnyCallStopsEveryRecordRunAndGivesTheDataSetBack)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    for (const TFreedRun& run : FreedRuns()) {
        SCOPED_TRACE(run.Name);
        int reached = 0;
        for (int k = 1; k <= kCallGuard; ++k) {
            TFreeAtCall counter;  // outlives the world: its handlers still call it
            if (run.Kind == TDataKind::dkQuery) MakeTable(DbFile);
            TWorld w(run.Kind, DbFile, run.WithLookup);
            TSweptGrid* g = w.Grid;
            run.Prepare(*g, w);
            const std::string record = w.Data->FieldByName("Id")->AsString();
            counter.Grid = g;
            counter.FreeAt = k;
            const auto hit = [c = &counter] { c->Hit(); };
            for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, hit);
            ArmDataHandlers(w, hit);
            try {
                run.Run(*g, w);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "freed at call " << k << ": raised " << e.what();
            }
            if (counter.Grid) {
                // The run ended before its k-th call: every call was driven.
                counter.Grid = nullptr;
                break;
            }
            reached = k;
            EXPECT_FALSE(w.Data->ControlsDisabled()) << "freed at call " << k;
            if (run.KeepsRecord && w.Data->Active()) {
                EXPECT_EQ(w.Data->FieldByName("Id")->AsString(), record) << "freed at call " << k;
            }
            // The data set goes on without the grid.
            EXPECT_NO_THROW({
                w.Data->First();
                w.Data->Next();
            });
        }
        EXPECT_GT(reached, 0) << "the run calls no handler";
        EXPECT_LT(reached, kCallGuard);
    }
}

// A handler step that acts once, at the ActAt-th call of a run.
// InWalk: the step acted inside a walk through the records (the data set's
// controls disabled).
struct TActAtCall {
    int Calls = 0;
    int ActAt = 0;
    std::function<void()> Act;
    const db::TDataSet* Data = nullptr;
    bool InWalk = false;
    // The step acted inside the data set's BeforeEdit.
    bool InBeforeEdit = false, ActedInBeforeEdit = false;
    void Hit()
    {
        if (++Calls != ActAt || !Act) return;
        const std::function<void()> act = std::move(Act);
        Act = nullptr;
        InWalk = Data && Data->ControlsDisabled();
        ActedInBeforeEdit = InBeforeEdit;
        act();
    }
};

// Marks the calls made inside the data set's BeforeEdit.  Nothing of the
// handler is touched after the step: it may free the data set and the
// handler with it.
void MarkBeforeEdit(db::TDataSet& d, TActAtCall& counter)
{
    d.BeforeEdit = [c = &counter, step = d.BeforeEdit](rtl::TObject* sender) {
        TActAtCall* const marked = c;
        const rtl::TNotifyEvent inner = step;
        marked->InBeforeEdit = true;
        if (inner) inner(sender);
        marked->InBeforeEdit = false;
    };
}

// An edit whose BeforeEdit handler took its record away (deleted, filtered
// out, or gone with the records of a closed data set) is refused by the data
// set with this error; the grid hands it on as it does any failing edit.
bool EditOfRemovedRecordRefused(const TActAtCall& counter, const std::exception& e)
{
    return counter.ActedInBeforeEdit && std::string(e.what()).find("Record not found") != std::string::npos;
}

// What a handler does to the run's data set (target: the main or the lookup
// data set) or to the grid.
struct TReshape {
    const char* Name;
    void (*Act)(TWorld& w, db::TDataSet*& target);
};

bool Browsing(const db::TDataSet* d) { return d && d->Active() && d->State() == db::TDataSetState::dsBrowse; }

const TReshape kReshapes[] = {
    {"FreeTheDataSet",
     [](TWorld&, db::TDataSet*& d) {
         delete d;
         d = nullptr;
     }},
    {"CloseAndReopenTheDataSet",
     [](TWorld&, db::TDataSet*& d) {
         if (!Browsing(d)) return;
         d->Close();
         d->Open();
     }},
    {"DeleteARecord",
     [](TWorld&, db::TDataSet*& d) {
         if (Browsing(d) && d->CanModify() && !(d->Bof() && d->Eof())) d->Delete();
     }},
    {"SetAFilter",
     [](TWorld&, db::TDataSet*& d) {
         if (!Browsing(d)) return;
         // Drops the second record (Id 2, Code "N").
         d->OnFilterRecord = [](db::TDataSet* ds, bool& accept) {
             const std::string first = ds->Fields(0)->AsString();
             accept = first != "2" && first != "N";
         };
         d->SetFiltered(true);
     }},
    {"AddColumns",
     [](TWorld& w, db::TDataSet*&) {
         w.Grid->Columns()->Add();
         w.Grid->Columns()->Add();
     }},
};

// The Id column's texts down the grid, and the Ids the data set holds.
std::string GridIds(TSweptGrid& g)
{
    std::string ids;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) ids += g.Cells(1, r) + " ";
    return ids;
}

std::string DataIds(db::TDataSet& d)
{
    std::string ids;
    d.DisableControls();
    for (d.First(); !d.Eof(); d.Next()) ids += d.FieldByName("Id")->AsString() + " ";
    d.EnableControls();
    return ids.empty() ? std::string(" ") : ids;
}

struct DBExGridReshapedSweep : ::testing::TestWithParam<TReshape> {
    const std::string DbFile =
        ::testing::TempDir() + "/dbexgrid-reshaped-sweep-" + std::to_string(::getpid()) + ".db";
    void TearDown() override { std::filesystem::remove(DbFile); }
};

// Drives every run with a handler reshaping at its 1st, 2nd, ... call, until
// the run no longer reaches the call.
TEST_P(DBExGridReshapedSweep, AHandlerFreeingOrReshapingTheDataSetAtAnyCallLeavesNothingStale)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    const TReshape reshape = GetParam();
    for (const TFreedRun& run : FreedRuns()) {
        SCOPED_TRACE(run.Name);
        int reached = 0;
        for (int k = 1; k <= kCallGuard; ++k) {
            TActAtCall counter;  // outlives the world: its handlers still call it
            if (run.Kind == TDataKind::dkQuery) MakeTable(DbFile);
            TWorld w(run.Kind, DbFile, run.WithLookup);
            TSweptGrid* g = w.Grid;
            run.Prepare(*g, w);
            db::TDataSet** target = run.OnLookup ? &w.Lookup : &w.Data;
            counter.ActAt = k;
            counter.Data = w.Data;
            counter.Act = [&w, target, act = reshape.Act] { act(w, *target); };
            const auto hit = [c = &counter] { c->Hit(); };
            for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, hit);
            ArmDataHandlers(w, hit);
            MarkBeforeEdit(*w.Data, counter);
            try {
                run.Run(*g, w);
            } catch (const std::exception& e) {
                if (!EditOfRemovedRecordRefused(counter, e))
                    ADD_FAILURE() << "reshaped at call " << k << ": raised " << e.what();
            }
            if (counter.Act) break;  // the run ended before its k-th call: every call was driven
            reached = k;
            for (db::TDataSet* d : {w.Data, w.Lookup})
                if (d) EXPECT_FALSE(d->ControlsDisabled()) << "reshaped at call " << k;
            // A full load reshaped during its walk shows the records the
            // data set holds (it copies them: later changes are not followed).
            if (counter.InWalk && w.Data && !g->PageMode() && w.Data->Active())
                EXPECT_EQ(GridIds(*g), DataIds(*w.Data)) << "reshaped at call " << k;
        }
        EXPECT_GT(reached, 0) << "the run calls no handler";
        EXPECT_LT(reached, kCallGuard);
    }
}

INSTANTIATE_TEST_SUITE_P(Reshapes, DBExGridReshapedSweep, ::testing::ValuesIn(kReshapes),
                         [](const ::testing::TestParamInfo<TReshape>& info) { return std::string(info.param.Name); });

} // namespace DBExGridFreedSweepTest
