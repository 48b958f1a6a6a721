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
// list), re-sorts it, or adds columns to the grid or retargets one: nothing
// freed or stale is touched, the data set's controls are enabled again, a
// full load shows the records the data set holds afterwards, and a save
// writes the records of one order or refuses with the earlier file intact.
// A handler posting a value in place or relabelling a field at every call
// from the k-th on reshapes nothing: every run goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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
#include "gridio/DBExGridShared.h"
#include "gridio/GridFiles.h"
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
    // Draws the cells of the first rows and columns as a paint would, while the grid lives.
    void DrawCells(int cols, int rows)
    {
        const rtl::TFreeWatch alive(this);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                if (alive.Gone()) return;
                DrawCell(c, r, CellRect(c, r), {});
            }
    }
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
    const std::string SaveFile;  // what the save runs write

    TWorld(TDataKind kind, const std::string& dbFile, bool withLookup = false) : SaveFile(dbFile + ".csv")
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
    WrapWithStep(g.OnSetQueryOrder, hit);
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
    bool Saves = false;       // the run writes SaveFile
};

// A save whose rows a handler added or removed refuses with this error.
constexpr const char* kGridChangedInSave = "The grid changed while it was saved";

// What a save run's file held before it.
constexpr const char* kEarlierFile = "earlier";

void WriteEarlierFile(const std::string& file)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << kEarlierFile;
}

std::string FileText(const std::string& file);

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
        {"check box column painted",
         [](G& g, TWorld&) {
             g.Columns()->Items(4)->SetCheckTrue("Y");
             g.Columns()->Items(4)->SetCheckBoxField(true);
         },
         [](G& g, TWorld&) {
             const rtl::TFreeWatch alive(&g);
             for (int r = 1; r <= 5 && !alive.Gone(); ++r) g.CellGraphicAt(4, r);
         },
         true},
        {"cells and the record indicator drawn",
         [inPage](G& g, TWorld& w) {
             g.SetShowDBIndicator(true);
             inPage(g, w);
         },
         [](G& g, TWorld&) { g.DrawCells(3, 4); }, true},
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
        {"saved to a CSV file in page mode", [](G&, TWorld& w) { WriteEarlierFile(w.SaveFile); },
         // Freed inside the data set's BeforeScroll, the move goes on
         // after the grid gave the record back: the record is not kept.
         [](G& g, TWorld& w) { gridio::TGridFiles(g).SaveToCSV(w.SaveFile, false); }, false, TDataKind::dkMemory, false,
         false, true},
    };
}

struct DBExGridFreedSweep : ::testing::Test {
    const std::string DbFile =
        ::testing::TempDir() + "/dbexgrid-freed-sweep-" + std::to_string(::getpid()) + ".db";
    void TearDown() override
    {
        std::filesystem::remove(DbFile);
        std::filesystem::remove(DbFile + ".csv");
    }
};

// The HTML text (the clipboard's HTML copy) of a grid a handler freed at any
// call is no empty document: the caller hears it, as from every file writer.
TEST_F(DBExGridFreedSweep, AnHTMLTextWhoseGridAHandlerFreedRaises)
{
    constexpr int kCallGuard = 5000;  // the run comes nowhere near it
    int reached = 0;
    for (int k = 1; k <= kCallGuard; ++k) {
        TFreeAtCall counter;  // outlives the world: its handlers still call it
        TWorld w(TDataKind::dkMemory, DbFile, false);
        counter.Grid = w.Grid;
        counter.FreeAt = k;
        const auto hit = [c = &counter] { c->Hit(); };
        for (const TArmRow& row : EveryGridEvent()) row.Arm(*w.Grid, hit);
        ArmDataHandlers(w, hit);
        std::string raised;
        try {
            gridio::TGridFiles(*w.Grid).SaveToHTMLString("");
        } catch (const std::exception& e) {
            raised = e.what();
        }
        if (counter.Grid) {
            counter.Grid = nullptr;  // the run ended before its k-th call
            break;
        }
        reached = k;
        EXPECT_EQ(raised, gridio::kGridFreedInSave) << "freed at call " << k;
    }
    EXPECT_GT(reached, 0) << "the run calls no handler";
    EXPECT_LT(reached, kCallGuard);
}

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
            std::string raised;
            try {
                run.Run(*g, w);
            } catch (const std::exception& e) {
                raised = e.what();
                if (!run.Saves) ADD_FAILURE() << "freed at call " << k << ": raised " << e.what();
            }
            if (counter.Grid) {
                // The run ended before its k-th call: every call was driven.
                counter.Grid = nullptr;
                break;
            }
            reached = k;
            if (run.Saves) {
                // The caller hears that nothing was saved; the earlier file stays.
                EXPECT_EQ(raised, gridio::kGridFreedInSave) << "freed at call " << k;
                EXPECT_EQ(FileText(w.SaveFile), kEarlierFile) << "freed at call " << k;
            }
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

// A handler step that acts at the ActAt-th call of a run: once, or (Repeats)
// at that call and every later one, except inside its own act.
// InWalk: the step first acted inside a walk through the records (the data
// set's controls disabled).
struct TActAtCall {
    int Calls = 0;
    int ActAt = 0;
    bool Repeats = false;
    bool Acted = false, Acting = false;
    std::function<void()> Act;
    const db::TDataSet* Data = nullptr;
    bool InWalk = false;
    // The step acted inside the data set's BeforeEdit.
    bool InBeforeEdit = false, ActedInBeforeEdit = false;
    void Hit()
    {
        if (++Calls < ActAt || !Act || Acting || (Acted && !Repeats)) return;
        if (!Acted) {
            InWalk = Data && Data->ControlsDisabled();
            ActedInBeforeEdit = InBeforeEdit;
        }
        Acted = true;
        // A once-acting step may free the data set and this handler with it.
        const std::function<void()> act = Repeats ? Act : std::move(Act);
        if (!Repeats) Act = nullptr;
        Acting = true;
        act();
        Acting = false;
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
// data set) or to the grid.  Repeats: at every call from the k-th on.
// Reshapes: it changes the records a walk visits or what a column shows.
struct TReshape {
    const char* Name;
    void (*Act)(TWorld& w, db::TDataSet*& target);
    bool Repeats = false;
    bool Reshapes = true;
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
    {"ReSort",
     [](TWorld&, db::TDataSet*& d) {
         // The main data set's order becomes 2 4 1 3 5; the lookup's N Q Y.
         if (auto* m = dynamic_cast<db::TMemDataSet*>(d); m && Browsing(m))
             m->SetIndexFieldNames(m->FindField("Flag") ? "Flag;Id" : "Code");
     }},
    {"RetargetAColumn", [](TWorld& w, db::TDataSet*&) { w.Grid->Columns()->Items(2)->SetFieldName("Flag"); }},
    {"ReSortAndSwitchToTheFullLoad",
     [](TWorld& w, db::TDataSet*& d) {
         // The order becomes 2 4 1 3 5 and the grid copies the records.
         if (auto* m = dynamic_cast<db::TMemDataSet*>(d); m && Browsing(m) && m->FindField("Flag"))
             m->SetIndexFieldNames("Flag;Id");
         w.Grid->SetPageMode(false);
     }},
    {"PostAValueInPlace",
     [](TWorld&, db::TDataSet*& d) {
         // A "seen" mark on the current record, which moves it nowhere.
         if (!Browsing(d) || !d->CanModify() || (d->Bof() && d->Eof())) return;
         db::TField* f = d->Fields(1);
         const std::string text = f->AsString();
         if (!text.empty() && text.back() == '*') return;
         d->Edit();
         f->SetAsString(text + "*");
         d->Post();
     },
     true, false},
    {"RelabelAField",
     [](TWorld&, db::TDataSet*& d) {
         if (d && d->Active()) d->Fields(0)->SetDisplayLabel(d->Fields(0)->DisplayLabel() == "A" ? "B" : "A");
     },
     true, false},
};

// The Id column's texts down the grid, and the Ids the data set holds.
std::string GridIds(TSweptGrid& g)
{
    std::string ids;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) ids += g.Cells(1, r) + " ";
    return ids;
}

// The texts of the Name column down the grid, and the values of the field
// it names in the data set.
std::string GridNames(TSweptGrid& g)
{
    std::string names;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) names += g.Cells(2, r) + " ";
    return names;
}

std::string DataValues(db::TDataSet& d, const std::string& fieldName)
{
    std::string values;
    d.DisableControls();
    for (d.First(); !d.Eof(); d.Next()) values += d.FieldByName(fieldName)->AsString() + " ";
    d.EnableControls();
    return values.empty() ? std::string(" ") : values;
}

// The Id field (after the indicator's) of each line of a saved file but its
// header.
std::string FileIds(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line, ids;
    for (bool header = true; std::getline(in, line); header = false) {
        if (header) continue;
        std::string id = line.substr(line.find(',') + 1);
        id = id.substr(0, id.find(','));
        std::erase(id, '"');
        ids += std::to_string(std::atoi(id.c_str())) + " ";  // shown as "1.00"
    }
    return ids;
}

// The Name column (after the Id) of each line of a saved file but its header.
std::vector<std::string> FileNames(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::vector<std::string> names;
    for (bool header = true; std::getline(in, line); header = false) {
        if (header) continue;
        std::string name = line.substr(line.find(',') + 1);
        name = name.substr(name.find(',') + 1);
        name = name.substr(0, name.find(','));
        std::erase(name, '"');
        names.push_back(name);
    }
    return names;
}

std::string FileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DataIds(db::TDataSet& d)
{
    std::string ids;
    d.DisableControls();
    for (d.First(); !d.Eof(); d.Next()) ids += d.FieldByName("Id")->AsString() + " ";
    d.EnableControls();
    return ids.empty() ? std::string(" ") : ids;
}

// A save either wrote the records in one order (as they stood when it began,
// or as a reshape before its walk left them), or refused and left the
// earlier file as it was.
void ExpectOneOrderSaved(TWorld& w, const std::string& raised, const std::string& idsBefore, int k)
{
    if (!raised.empty()) {
        EXPECT_EQ(FileText(w.SaveFile), kEarlierFile) << "reshaped at call " << k;
        return;
    }
    const std::string saved = FileIds(w.SaveFile);
    const std::string after = w.Data && w.Data->Active() ? DataIds(*w.Data) : std::string("gone");
    EXPECT_TRUE(saved == idsBefore || saved == after)
        << "reshaped at call " << k << ": saved " << saved << "; before " << idsBefore << "; after " << after;
    // The Name column holds the names or, retargeted before the walk, the
    // flags: never some of each.
    const std::vector<std::string> names = FileNames(w.SaveFile);
    const auto flags = std::count_if(names.begin(), names.end(), [](const std::string& n) { return n == "Y" || n == "N"; });
    EXPECT_TRUE(flags == 0 || flags == static_cast<std::ptrdiff_t>(names.size())) << "reshaped at call " << k;
}

// After a page-mode save, refused or not, the grid has a row per record the
// data set holds (one empty row for none): rows, read before anything else
// tells the grid of the data set.
void ExpectRowsOfTheRecords(TSweptGrid& g, int rows, db::TDataSet* d, int k)
{
    if (!d || !d->Active() || !g.PageMode()) return;
    const std::string ids = DataIds(*d);
    const auto records = std::max<std::ptrdiff_t>(1, std::count(ids.begin(), ids.end(), ' ') - (ids == " " ? 1 : 0));
    EXPECT_EQ(rows, records) << "reshaped at call " << k << ": " << ids;
}

struct DBExGridReshapedSweep : ::testing::TestWithParam<TReshape> {
    const std::string DbFile =
        ::testing::TempDir() + "/dbexgrid-reshaped-sweep-" + std::to_string(::getpid()) + ".db";
    void TearDown() override
    {
        std::filesystem::remove(DbFile);
        std::filesystem::remove(DbFile + ".csv");
    }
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
            const std::string idsBefore = DataIds(*w.Data);
            db::TDataSet** target = run.OnLookup ? &w.Lookup : &w.Data;
            counter.ActAt = k;
            counter.Repeats = reshape.Repeats;
            counter.Data = w.Data;
            counter.Act = [&w, target, act = reshape.Act] { act(w, *target); };
            const auto hit = [c = &counter] { c->Hit(); };
            for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, hit);
            ArmDataHandlers(w, hit);
            MarkBeforeEdit(*w.Data, counter);
            std::string raised;
            int rows = 0;
            try {
                run.Run(*g, w);
                rows = g->RowCount() - g->FixedRows();
            } catch (const std::exception& e) {
                rows = g->RowCount() - g->FixedRows();
                raised = e.what();
                const bool saveRefused = run.Saves && reshape.Reshapes &&
                                         (raised == gridio::dbexgrid::kReshapedRun || raised == kGridChangedInSave);
                if (!EditOfRemovedRecordRefused(counter, e) && !saveRefused)
                    ADD_FAILURE() << "reshaped at call " << k << ": raised " << e.what();
            }
            counter.Act = nullptr;  // a repeating step acts no more
            if (!counter.Acted) break;  // the run ended before its k-th call: every call was driven
            reached = k;
            if (run.Saves) {
                ExpectRowsOfTheRecords(*g, rows, w.Data, k);
                ExpectOneOrderSaved(w, raised, idsBefore, k);
            }
            for (db::TDataSet* d : {w.Data, w.Lookup}) {
                if (d) {
                    EXPECT_FALSE(d->ControlsDisabled()) << "reshaped at call " << k;
                }
            }
            // A full load reshaped during its walk shows the records the
            // data set holds (it copies them: later changes are not followed).
            if (counter.InWalk && w.Data && !g->PageMode() && w.Data->Active()) {
                EXPECT_EQ(GridIds(*g), DataIds(*w.Data)) << "reshaped at call " << k;
                // The load shows the field its column names now.
                const gridio::TDBGridColumnItem* item = g->Columns()->Items(2);
                const std::string named = item->FieldName();
                if (named == "Flag" && item->HTMLTemplate().empty()) {
                    EXPECT_EQ(GridNames(*g), DataValues(*w.Data, named)) << "reshaped at call " << k;
                }
            }
        }
        EXPECT_GT(reached, 0) << "the run calls no handler";
        EXPECT_LT(reached, kCallGuard);
    }
}

INSTANTIATE_TEST_SUITE_P(Reshapes, DBExGridReshapedSweep, ::testing::ValuesIn(kReshapes),
                         [](const ::testing::TestParamInfo<TReshape>& info) { return std::string(info.param.Name); });

} // namespace DBExGridFreedSweepTest
