// The data grid's events raising on their 1st, 2nd, ... call while it
// moves between records, edits, shows pictures, sorts a query and runs
// through its records, and handlers freeing the grid or changing the data
// set on the way; every operation asked again from its events; and the
// table of the events of gridio/*.h (failure_events.txt beside this file)
// checked against the headers.  After each fault: it reached the caller,
// the grid and the data set are as before or as after, the same operation
// works again, painting works and destruction is clean.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "FailureInjectionRigs.h"
#include "TestPaths.h"
#include "gridio/DBExGrid.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrint.h"
#include "platform/db/DataSet.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/DataGridFreeing.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/FaultProbes.h"
#include "tests/common/PumpTimer.h"

using namespace gridio;
using failure_injection::Fail;
using failure_injection::FileCases;
using failure_injection::FilesRig;
using failure_injection::OtherFormatCases;
using failure_injection::PrintCases;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// -- the data grid over a memory data set of eight records

struct DataRig {
    // A fault inside a paint goes to the application's handler, not to a box.
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    db::TDataSource* source;
    TDBExGrid* grid;
    DataRig()
    {
        form.SetBounds(0, 0, 500, 400);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        data->AddFieldDef("Year", db::TFieldType::ftInteger);
        for (int i = 0; i < 8; ++i) data->AppendRecord({std::string("n" + std::to_string(i)), int64_t(1900 + i * 7)});
        source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TDBExGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 460, 360);
        grid->SetDataSource(source);
        data->Open();
        form.Show();
    }
    std::string State()
    {
        return "record " + std::to_string(data->RecNo()) + " row " + std::to_string(grid->Row()) + " name " +
               data->FieldByName("Name")->AsString() + " state " + std::to_string(static_cast<int>(data->State()));
    }
};

// The column showing the records' names (its title's text).
int NameColumn(TDBExGrid& g)
{
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.GetCellText(c, 0) == "Name") return c;
    ADD_FAILURE() << "no Name column";
    return 1;
}

TInjectionCase<DataRig> DataCase(std::string event, std::string operation,
                                 std::function<void(DataRig&, TFaultPlan&)> arm, std::function<void(DataRig&)> run,
                                 std::function<void(DataRig&)> undo)
{
    auto c = tectest::MakeCase<DataRig>("TDBExGrid", std::move(event), std::move(operation), std::move(arm),
                                        std::move(run), std::move(undo));
    c.Paint = [](DataRig& r) { r.grid->GetImage(); };
    c.MaxInjections = 5;
    return c;
}

std::vector<TInjectionCase<DataRig>> DataCases()
{
    auto next = [](DataRig& r) { r.grid->SetRow(r.grid->Row() + 1); };
    auto back = [](DataRig& r) { r.data->First(); };
    auto refresh = [](DataRig& r) { r.data->Refresh(); };
    // The row's record is under the data link while its template is filled:
    // State reads the current record's name, which a raise must leave
    // reading the current record.  A paint's fault reaches the
    // application's handler.
    auto paintTemplate = DataCase("OnGetHTMLTemplateData", "paint a template column",
                                  [](DataRig& r, TFaultPlan& p) {
                                      r.grid->Columns()->Items(NameColumn(*r.grid))->SetHTMLTemplate("<#Name>/<#Year>");
                                      r.grid->OnGetHTMLTemplateData = p.Handler();
                                  },
                                  [](DataRig& r) { r.grid->GetImage(); }, nullptr);
    paintTemplate.ErrorPath = [](DataRig& r) { return r.errors.Take(); };
    return {
        DataCase("OnRowChangingDB", "move to the next row",
                 [](DataRig& r, TFaultPlan& p) { r.grid->OnRowChangingDB = p.Handler(); }, next, back),
        DataCase("OnRowUpdate", "move to the next row",
                 [](DataRig& r, TFaultPlan& p) { r.grid->OnRowUpdate = p.Handler(); }, next, back),
        paintTemplate,
        DataCase("OnGetRecordCount", "refresh the data set",
                 [](DataRig& r, TFaultPlan& p) {
                     r.grid->OnGetRecordCount = [&r, &p](rtl::TObject*, int& count) {
                         p.Hit();
                         count = r.data->RecordCount();
                     };
                 },
                 refresh, nullptr),
    };
}

// -- the freeing mode of the data grid: a handler frees it, as a caller
// closing its window does

#define DB_GRID_EVENT(name) TEC_EVENT(TDBExGrid, name)
// The grid's own events and the string grid's clicks and notices of a move
// or an edit done (the data set's come from the shared table).
const std::vector<tectest::TEventRow<TDBExGrid>>& DataGridEvents()
{
    static const std::vector<tectest::TEventRow<TDBExGrid>> table = {
        DB_GRID_EVENT(OnRowChangingDB),  DB_GRID_EVENT(OnRowUpdate),     DB_GRID_EVENT(OnCellValidateDB),
        DB_GRID_EVENT(OnCanSortDB),      DB_GRID_EVENT(OnSetQueryOrder), DB_GRID_EVENT(OnGetEditText),
        DB_GRID_EVENT(OnGetRecordCount), DB_GRID_EVENT(OnGetHTMLTemplateData), DB_GRID_EVENT(OnInvalidPicture),
        DB_GRID_EVENT(OnFieldToStream),  DB_GRID_EVENT(OnColumnPopup),   DB_GRID_EVENT(OnClickCell),
        DB_GRID_EVENT(OnRowChanged),     DB_GRID_EVENT(OnSelectionChanged), DB_GRID_EVENT(OnCellsChanged),
        DB_GRID_EVENT(OnEditingDone),    DB_GRID_EVENT(OnAutoAddRow),    DB_GRID_EVENT(OnAutoInsertRow),
        DB_GRID_EVENT(OnCanDeleteRow),   DB_GRID_EVENT(OnKeyDown),       DB_GRID_EVENT(OnClick),
        DB_GRID_EVENT(OnMouseDown),      DB_GRID_EVENT(OnMouseUp),
    };
    return table;
}
#undef DB_GRID_EVENT

struct DataFreeingRig : DataRig {
    tectest::TGridProbes<TDBExGrid> probes{DataGridEvents()};
    DataFreeingRig()
    {
        grid->Navigation()->SetAllowInsertRow(true);
        grid->Navigation()->SetAllowDeleteRow(true);
        grid->SetOptions(grid->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        data->SetRecNo(3);
        grid->SetFocus();
    }
    // The form's destruction comes after the probes have gone: the grid and
    // an open edit of the data set go while the probes are still there.
    ~DataFreeingRig()
    {
        delete std::exchange(grid, nullptr);
        data->Close();
    }
    void Key(uint16_t vk, gui::TShiftState shift = {}) { tectest::KeyWhileThere(grid, vk, shift); }
    void ClickCell(int col, int row) { tectest::ClickCellWhileThere(grid, col, row); }
};

using TDataGridOperation = tectest::TGridOperation<DataFreeingRig>;

const std::vector<TDataGridOperation>& DataGridOperations()
{
    using R = DataFreeingRig;
    auto none = [](R&) {};
    static const std::vector<TDataGridOperation> ops = {
        {"Down", none, [](R& r) { r.Key(gui::VK_DOWN); }},
        {"Up", none, [](R& r) { r.Key(gui::VK_UP); }},
        {"Page Down", none, [](R& r) { r.Key(gui::VK_NEXT); }},
        {"Ctrl+End", none, [](R& r) { r.Key(gui::VK_END, {gui::TShiftStateItem::ssCtrl}); }},
        {"Insert", none, [](R& r) { r.Key(gui::VK_INSERT); }},
        {"Delete", none, [](R& r) { r.Key(gui::VK_DELETE); }},
        {"Down at the last record, appending", [](R& r) {
             r.grid->Navigation()->SetAppendOnArrowDown(true);
             r.data->Last();
         },
         [](R& r) { r.Key(gui::VK_DOWN); }},
        {"edit, then Down", [](R& r) {
             r.grid->FocusCell(NameColumn(*r.grid), r.grid->Row());
             r.grid->ShowEditor();
             gui::sim::TypeText("x", r.grid->InplaceEditor());
         },
         [](R& r) { r.Key(gui::VK_DOWN); }},
        {"click a cell of another record", none, [](R& r) { r.ClickCell(NameColumn(*r.grid), 6); }},
        {"Down at the last record", [](R& r) { r.data->Last(); }, [](R& r) { r.Key(gui::VK_DOWN); }},
        {"Enter on an untouched new record", [](R& r) { r.Key(gui::VK_INSERT); },
         [](R& r) { r.Key(gui::VK_RETURN); }},
        {"edit, then Esc", [](R& r) {
             r.grid->FocusCell(NameColumn(*r.grid), r.grid->Row());
             r.grid->ShowEditor();
             gui::sim::TypeText("x", r.grid->InplaceEditor());
         },
         [](R& r) { r.Key(gui::VK_ESCAPE); }},
        {"wheel down", none, [](R& r) { gui::sim::Wheel(r.grid, -120, 100, 100); }},
        {"scroll bar line down", none, [](R& r) { r.grid->WMVScroll(gui::SB_LINEDOWN, 0); }},
        {"scroll bar to the top", none, [](R& r) { r.grid->WMVScroll(gui::SB_TOP, 0); }},
    };
    return ops;
}

// The events a caller answers by freeing the grid: clicks, the data set's
// notices that a change is done, and the grid's notices of a move or an
// edit done.
bool DataGridFreeingEvent(const std::string& event)
{
    static const std::set<std::string> done = {"OnRowChanged", "OnSelectionChanged", "OnCellsChanged", "OnEditingDone",
                                               "OnRowUpdate",  "OnAutoAddRow",       "OnAutoInsertRow"};
    return (event.find("Click") != std::string::npos && event.rfind("OnCan", 0) != 0) || done.count(event) ||
           tectest::DataSetFreeingEvent(event);
}

// -- a picture column over a blob field: each painted row reads its record's
// picture (through OnFieldToStream when set); a damaged one shows the grid's
// invalid picture and fires OnInvalidPicture.  In page mode a paint reads
// them; with page mode off, loading every record does.

struct PictureRig {
    tectest::TAppErrorTrap errors;   // a raise inside a paint goes to the application's error display
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    TDBExGrid* grid;
    int invalid = 0;   // OnInvalidPicture calls seen by the rig's own handler
    // damaged: every third record's picture is cut off.
    explicit PictureRig(bool damaged = true)
    {
        form.SetBounds(0, 0, 500, 400);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        data->AddFieldDef("Photo", db::TFieldType::ftBlob);
        for (int i = 0; i < 8; ++i) {
            const std::string bitmap = Bitmap(3 + i, 2);
            data->AppendRecord({std::string("n" + std::to_string(i)), damaged && i % 3 == 1 ? bitmap.substr(0, 30) : bitmap});
        }
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TDBExGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 460, 360);
        grid->SetDataSource(source);
        data->Open();
        grid->SetShowPictureFields(true);
        for (int c = 0; c < grid->Columns()->Count(); ++c)
            if (grid->Columns()->Items(c)->FieldName() == "Photo") grid->Columns()->Items(c)->SetPictureField(true);
        grid->OnInvalidPicture = [this](rtl::TObject*, int, int) { ++invalid; };
        form.Show();
    }
    static std::string Bitmap(int w, int h)
    {
        gui::TBitmap bmp;
        bmp.SetSize(w, h);
        rtl::TMemoryStream ms;
        bmp.SaveToStream(ms);
        return std::string(ms.View());
    }
    // The cursor and the record the data set's fields read, and the mode.
    std::string State()
    {
        return "record " + std::to_string(data->RecNo()) + " row " + std::to_string(grid->Row()) + " name " +
               data->FieldByName("Name")->AsString() + " state " + std::to_string(static_cast<int>(data->State())) +
               " page mode " + std::to_string(grid->PageMode());
    }
};

std::vector<TInjectionCase<PictureRig>> PictureCases()
{
    auto paint = [](PictureRig& r) { r.grid->GetImage(); };
    auto loadAll = [](PictureRig& r) { r.grid->SetPageMode(false); };
    auto pageMode = [](PictureRig& r) { r.grid->SetPageMode(true); };
    const std::function<void(PictureRig&, TFaultPlan&)> invalid = [](PictureRig& r, TFaultPlan& p) {
        r.grid->OnInvalidPicture = p.Handler();
    };
    const std::function<void(PictureRig&, TFaultPlan&)> stream = [](PictureRig& r, TFaultPlan& p) {
        r.grid->OnFieldToStream = [&p](rtl::TObject*, int, int, db::TField* f, rtl::TMemoryStream& ms) {
            p.Hit();
            const std::string blob = f->AsString();
            ms.Write(blob.data(), static_cast<int64_t>(blob.size()));
        };
    };
    std::vector<TInjectionCase<PictureRig>> cases;
    auto add = [&](std::string event, std::string operation, bool damaged, const auto& arm, const auto& run,
                   std::function<void(PictureRig&)> undo) {
        auto c = tectest::MakeCase<PictureRig>("TDBExGrid", std::move(event), std::move(operation), arm, run,
                                               std::move(undo));
        c.Make = [damaged] { return std::make_unique<PictureRig>(damaged); };
        c.Paint = [](PictureRig& r) { r.grid->GetImage(); };
        // A stream that fails shows the invalid picture: the grid's own
        // answer to an unreadable blob.
        c.ErrorPath = [damaged](PictureRig& r) {
            const bool shownInvalid = !damaged && std::exchange(r.invalid, 0) > 0;
            return r.errors.Take() || shownInvalid;
        };
        c.MaxInjections = 6;
        cases.push_back(std::move(c));
    };
    add("OnInvalidPicture", "paint the rows", true, invalid, paint, nullptr);
    add("OnInvalidPicture", "load every record", true, invalid, loadAll, pageMode);
    add("OnFieldToStream", "paint the rows", false, stream, paint, nullptr);
    add("OnFieldToStream", "load every record", false, stream, loadAll, pageMode);
    return cases;
}

// -- a query sorted by a click on a column's title: the grid asks
// OnCanSortDB, rewrites the query's ORDER BY clause (OnSetQueryOrder may
// change it) and opens the query again.

struct QueryRig {
    gui::TForm form{nullptr};
    tectest::TAppErrorTrap errors;
    std::string file = (tectest::ScratchDir("gridio-failure-query") / "sites.sqlite").string();
    db::TSQLiteQuery* query;
    TDBExGrid* grid;
    static constexpr const char* kSql = "SELECT Id, Name FROM Sites ORDER BY Id";
    QueryRig()
    {
        std::filesystem::remove(file);
        db::ExecuteSQLiteScript(file, "CREATE TABLE Sites(Id INTEGER, Name TEXT);"
                                      "INSERT INTO Sites VALUES (2, 'Quito'), (1, 'Oslo'), (3, 'Greenwich');");
        form.SetBounds(0, 0, 420, 320);
        query = new db::TSQLiteQuery(&form);
        query->SetDatabaseFile(file);
        query->SQL().SetText(kSql);
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(query);
        grid = new TDBExGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 400, 300);
        grid->SetDataSource(source);
        grid->SortSettings()->SetShow(true);
        query->Open();
        form.Show();
    }
    void ClickTitle(int col)
    {
        const gui::TRect r = grid->CellRect(col, 0);
        const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        gui::sim::MouseDown(grid, gui::TMouseButton::mbLeft, x, y);
        gui::sim::MouseUp(grid, gui::TMouseButton::mbLeft, x, y);
    }
    void Unsort()
    {
        query->Close();
        query->SQL().SetText(kSql);
        query->Open();
        grid->SortSettings()->SetDirection(grid::TSortDirection::sdAscending);
        grid->SortSettings()->SetColumn(-1);
    }
    // The query, the grid's sort mark and what the rows show.
    std::string State()
    {
        std::string s = rtl::Trim(query->SQL().Text()) + " | active " + std::to_string(query->Active()) + " column " +
                        std::to_string(grid->SortSettings()->Column()) + " direction " +
                        std::to_string(static_cast<int>(grid->SortSettings()->Direction())) + " |";
        for (int r = 1; r < grid->RowCount(); ++r) s += " " + grid->GetCellText(2, r);
        return s;
    }
};

std::vector<TInjectionCase<QueryRig>> QueryCases()
{
    std::vector<TInjectionCase<QueryRig>> cases;
    auto add = [&](std::string event, std::function<void(QueryRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<QueryRig>("TDBExGrid", std::move(event), "click a title to sort the query",
                                             std::move(arm), [](QueryRig& r) { r.ClickTitle(2); },
                                             [](QueryRig& r) { r.Unsort(); });
        c.Paint = [](QueryRig& r) { r.grid->GetImage(); };
        c.ErrorPath = [](QueryRig& r) { return r.errors.Take(); };
        cases.push_back(std::move(c));
    };
    add("OnCanSortDB", [](QueryRig& r, TFaultPlan& p) { r.grid->OnCanSortDB = p.Handler(); });
    add("OnSetQueryOrder", [](QueryRig& r, TFaultPlan& p) { r.grid->OnSetQueryOrder = p.Handler(); });
    return cases;
}

// -- a column's menu, shown by a right click on its title

struct PopupRig : DataRig {
    tectest::TAppErrorTrap errors;
    gui::TPopupMenu* menu = new gui::TPopupMenu(&form);
    PopupRig()
    {
        menu->Items()->Add(new gui::TMenuItem(menu));
        grid->Columns()->Items(1)->SetColumnPopup(menu);
    }
    ~PopupRig() { menu->CloseMenu(); }
    std::string State() { return DataRig::State() + " menu " + std::to_string(menu->IsOpen()); }
};

std::vector<TInjectionCase<PopupRig>> PopupCases()
{
    auto c = tectest::MakeCase<PopupRig>(
        "TDBExGrid", "OnColumnPopup", "right-click a column's title",
        [](PopupRig& r, TFaultPlan& p) { r.grid->OnColumnPopup = p.Handler(); },
        [](PopupRig& r) {
            const gui::TRect title = r.grid->CellRect(1, 0);
            gui::sim::Click(r.grid, title.Left + 4, title.Top + 4, gui::TMouseButton::mbRight);
        },
        [](PopupRig& r) { r.menu->CloseMenu(); });
    c.Paint = [](PopupRig& r) { r.grid->GetImage(); };
    c.ErrorPath = [](PopupRig& r) { return r.errors.Take(); };
    return {c};
}

// -- the data grid's edit: a name typed into a cell and the cell left

struct EditDataRig : DataRig {
    int nameCol = 0;
    EditDataRig()
    {
        gui::TGridOptions o = grid->Options();
        o.Include(gui::TGridOption::goEditing);
        grid->SetOptions(o);
        for (int c = 0; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == "Name") nameCol = c;
        grid->SetFocus();
    }
    // Every record's name, the cursor and the grid's row and editing mark.
    std::string State()
    {
        std::string names;
        const db::TBookmark bm = data->GetBookmark();
        for (data->First(); !data->Eof(); data->Next()) names += data->FieldByName("Name")->AsString() + " ";
        data->GotoBookmark(bm);
        return names + DataRig::State() + " editing " + std::to_string(grid->EditorMode());
    }
};

std::vector<TInjectionCase<EditDataRig>> EditDataCases()
{
    auto c = tectest::MakeCase<EditDataRig>(
        "TDBExGrid", "OnCellValidateDB", "type a name and leave the cell",
        [](EditDataRig& r, TFaultPlan& p) { r.grid->OnCellValidateDB = p.Handler(); },
        [](EditDataRig& r) {
            r.grid->MoveColRow(r.nameCol, 2, true, true);
            r.grid->ShowEditor();
            r.grid->InplaceEditor()->SetEditText("Zulu");
            r.grid->Perform(gui::WM_KEYDOWN, gui::VK_DOWN, 0);
        },
        [](EditDataRig& r) {
            r.grid->HideEditor();
            r.data->Cancel();
            r.data->SetRecNo(2);
            r.data->Edit();
            r.data->FieldByName("Name")->SetAsString("n1");
            r.data->Post();
            r.data->First();
        });
    c.Paint = [](EditDataRig& r) { r.grid->GetImage(); };
    c.MaxInjections = 5;
    // The editor opening puts the record in edit state before it asks for
    // the text: a raise there leaves no editor, and no edit either.
    auto open = tectest::MakeCase<EditDataRig>(
        "TDBExGrid", "OnGetEditText", "open the editor on a name",
        [](EditDataRig& r, TFaultPlan& p) {
            r.grid->MoveColRow(NameColumn(*r.grid), 2, true, true);
            r.grid->OnGetEditText = p.Handler();
        },
        [](EditDataRig& r) { r.grid->ShowEditor(); },
        [](EditDataRig& r) {
            r.grid->HideEditor();
            r.data->Cancel();
        });
    open.Paint = c.Paint;
    open.MaxInjections = 5;
    return {c, open};
}

// -- runs of the data grid through its records: a save, an autosize, a sum
// and a search walk the records with the data set's controls disabled and
// the grid's updates held; a handler raising on the way leaves both given
// back and the data set on the record it was on.

struct RunRig : DataRig {
    std::filesystem::path dir = tectest::ScratchDir("gridio-failure-runs");
    RunRig()
    {
        for (int i = 8; i < 30; ++i) data->AppendRecord({std::string("n" + std::to_string(i)), int64_t(1900 + i * 7)});
        data->SetRecNo(17);
    }
    std::string State()
    {
        return DataRig::State() + " controls " + (data->ControlsDisabled() ? "disabled" : "enabled") + " updates " +
               std::to_string(grid->UpdateCount());
    }
};

// A lookup column whose list is read from a data set of three colours.
class TLookupGrid : public TDBExGrid {
public:
    using TDBExGrid::TDBExGrid;
    void ResolveEditor(int aCol, int aRow)
    {
        grid::TEditorType editor = grid::TEditorType::edNormal;
        ResolveEditorType(aCol, aRow, editor);
    }
};

struct LookupRig {
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    db::TMemDataSet* colours;
    TLookupGrid* grid;
    LookupRig()
    {
        form.SetBounds(0, 0, 500, 400);
        colours = new db::TMemDataSet(&form);
        colours->AddFieldDef("Code", db::TFieldType::ftString, 1);
        colours->AddFieldDef("Colour", db::TFieldType::ftString, 10);
        for (const char* c : {"YYellow", "NNavy", "RRed"})
            colours->AppendRecord({std::string(c, 1), std::string(c + 1)});
        colours->Open();
        colours->SetRecNo(2);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("Flag", db::TFieldType::ftString, 1);
        data->AddLookupField("FlagName", db::TFieldType::ftString, 10, "Flag", colours, "Code", "Colour");
        for (const char* f : {"Y", "R", "N"}) data->AppendRecord({std::string(f)});
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TLookupGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 460, 360);
        gui::TGridOptions o = grid->Options();
        o.Include(gui::TGridOption::goEditing);
        grid->SetOptions(o);
        grid->SetDataSource(source);
        data->Open();
        form.Show();
        grid->SetFocus();
    }
    std::string State()
    {
        return "colours on " + std::to_string(colours->RecNo()) + " controls " +
               (colours->ControlsDisabled() ? "disabled" : "enabled");
    }
    // The lookup column: the last one.
    void OpenLookupEditor() { grid->ResolveEditor(grid->ColCount() - 1, grid->FixedRows()); }
};

std::vector<TInjectionCase<RunRig>> RunCases()
{
    using Arm = std::function<void(RunRig&, TFaultPlan&)>;
    const Arm onSave = [](RunRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); };
    const Arm onColor = [](RunRig& r, TFaultPlan& p) { r.grid->OnGetCellColor = p.Handler(); };
    const Arm onText = [](RunRig& r, TFaultPlan& p) { r.grid->OnGetDisplText = p.Handler(); };
    auto saveCSV = [](RunRig& r) { TGridFiles(*r.grid).SaveToCSV((r.dir / "g.csv").string(), false); };
    auto save = [](RunRig& r) { TGridFiles(*r.grid).SaveToFile((r.dir / "g.txt").string(), false); };
    auto autosize = [](RunRig& r) { r.grid->AutoSizeRows(false, 0); };
    auto sum = [](RunRig& r) { r.grid->ColumnSum(2, 1, r.grid->RowCount() - 1); };
    auto find = [](RunRig& r) { r.grid->Find({-1, -1}, "not there", {}); };
    auto add = [](std::string event, std::string operation, Arm arm, std::function<void(RunRig&)> run) {
        auto c = tectest::MakeCase<RunRig>("TDBExGrid", std::move(event), std::move(operation), std::move(arm),
                                           std::move(run));
        c.Paint = [](RunRig& r) { r.grid->GetImage(); };
        c.MaxInjections = 6;
        return c;
    };
    return {
        add("OnSaveCell", "save CSV", onSave, saveCSV),
        add("OnSaveCell", "save the native file", onSave, save),
        add("OnGetCellColor", "autosize the rows", onColor, autosize),
        add("OnGetDisplText", "sum a column", onText, sum),
        add("OnGetDisplText", "search with no match", onText, find),
    };
}

std::vector<TInjectionCase<LookupRig>> LookupCases()
{
    auto c = tectest::MakeCase<LookupRig>(
        "TDBExGrid", "AfterScroll (the lookup data set)", "open a lookup column's editor",
        [](LookupRig& r, TFaultPlan& p) { r.colours->AfterScroll = p.Handler(); },
        [](LookupRig& r) { r.OpenLookupEditor(); });
    c.Paint = [](LookupRig& r) { r.grid->GetImage(); };
    return {c};
}

} // namespace

// Every event a key or a click of the data grid fires that a caller may
// answer by closing the window, freeing the grid on its first, second and
// last call: the grid touches nothing of itself afterwards (run under the
// sanitizers), no exception comes out, and the form paints and goes.
TEST(GridFilesFailureInjection, AHandlerFreeingTheDataGridInAKeyOrAClickLeavesNothingDangling)
{
    tectest::RunGridFreeing<DataFreeingRig>("TDBExGrid", DataGridOperations(), DataGridFreeingEvent);
}

TEST(GridFilesFailureInjection, DataGridWithRaisingEvents)
{
    tectest::RunCases(DataCases(), Fail);
    tectest::RunCases(EditDataCases(), Fail);
    tectest::RunCases(PopupCases(), Fail);
}

TEST(GridFilesFailureInjection, DataGridPicturesAndQuerySortWithRaisingEvents)
{
    tectest::RunCases(PictureCases(), Fail);
    tectest::RunCases(QueryCases(), Fail);
}

TEST(GridFilesFailureInjection, DataGridRunsThroughTheRecordsWithRaisingEvents)
{
    tectest::RunCases(RunCases(), Fail);
    tectest::RunCases(LookupCases(), Fail);
}

// A handler closing the data set or deleting the current record while a
// run walks the records: the run is refused (never a half result), and
// the data set's controls and the grid's updates are given back, so that
// the grid shows the data set again once it is open.
TEST(GridFilesFailureInjection, AHandlerChangingTheDataSetMidRunGivesBackControlsAndUpdates)
{
    using Op = std::function<void(RunRig&)>;
    struct TRun {
        const char* Name;
        std::function<void(RunRig&, std::function<void()>)> Arm;
        Op Run;
    };
    auto onSave = [](RunRig& r, std::function<void()> act) {
        r.grid->OnSaveCell = [act](rtl::TObject*, int, int, std::string&) { act(); };
    };
    auto onText = [](RunRig& r, std::function<void()> act) {
        r.grid->OnGetDisplText = [act](rtl::TObject*, int, int, std::string&) { act(); };
    };
    double sum = 0;
    const std::vector<TRun> ops = {
        {"save CSV", onSave, [](RunRig& r) { TGridFiles(*r.grid).SaveToCSV((r.dir / "g.csv").string(), false); }},
        {"save the native file", onSave, [](RunRig& r) { TGridFiles(*r.grid).SaveToFile((r.dir / "g.txt").string(), false); }},
        {"sum a column", onText, [&sum](RunRig& r) { sum = r.grid->ColumnSum(2, 1, r.grid->RowCount() - 1); }},
    };
    const std::vector<std::pair<const char*, std::function<void(db::TMemDataSet*)>>> changes = {
        {"close", [](db::TMemDataSet* d) { d->Close(); }},
        {"delete", [](db::TMemDataSet* d) { d->Delete(); }},
    };
    for (const TRun& op : ops)
        for (const auto& [change, act] : changes)
            for (int at : {1, 10}) {
                SCOPED_TRACE(std::string(op.Name) + ", " + change + " at call " + std::to_string(at));
                RunRig r;
                int calls = 0;
                db::TMemDataSet* data = r.data;
                op.Arm(r, [&calls, at, data, act = act] {
                    if (++calls == at) act(data);
                });
                sum = -1;
                bool refused = false;
                try {
                    op.Run(r);
                } catch (const std::exception&) {
                    refused = true;
                }
                ASSERT_GE(calls, at) << "the handler was not called often enough";
                EXPECT_TRUE(refused) << "a run over a changed data set went on";
                EXPECT_EQ(sum, -1) << "a half sum came out";
                EXPECT_FALSE(r.data->ControlsDisabled());
                EXPECT_EQ(r.grid->UpdateCount(), 0);
                r.grid->OnSaveCell = nullptr;
                r.grid->OnGetDisplText = nullptr;
                if (!r.data->Active()) r.data->Open();
                r.data->Last();
                EXPECT_EQ(r.grid->GetCellText(1, r.grid->Row()), r.data->FieldByName("Name")->AsString());
                r.grid->GetImage();
            }
}

// Deleting the last record empties the grid's rows; a change handler
// raising then must not leave the grid counting as if inside its own call,
// where moving the row no longer moves the record.
TEST(GridFilesFailureInjection, ARaiseWhileTheLastRecordGoesLeavesRowsFollowingRecords)
{
    gui::TForm form{nullptr};
    form.SetBounds(0, 0, 500, 400);
    auto* data = new db::TMemDataSet(&form);
    data->AddFieldDef("Name", db::TFieldType::ftString, 20);
    data->AppendRecord({std::string("only")});
    auto* source = new db::TDataSource(&form);
    source->SetDataSet(data);
    auto* grid = new TDBExGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 460, 360);
    grid->SetDataSource(source);
    data->Open();
    form.Show();
    grid->OnCellsChanged = [](rtl::TObject*, const gui::TRect&) { throw std::runtime_error("raised"); };
    try {
        data->Delete();
    } catch (const std::exception&) {
        // The raise may reach the caller; the grid must stay whole either way.
    }
    grid->OnCellsChanged = nullptr;
    for (int i = 0; i < 6; ++i) data->AppendRecord({std::string("m" + std::to_string(i))});
    data->First();
    for (int step : {2, 4, 2}) {
        grid->SetRow(grid->FixedRows() + step);
        EXPECT_EQ(data->RecNo(), step + 1) << "row " << grid->FixedRows() + step;
    }
}

// A move of the data grid stopped by a raise inside it (the data set's
// AfterScroll raising while the record moves, or an OnRowUpdate that moves
// the record itself and then raises): the grid's row and the current
// record agree afterwards, both moved or both as before, so what the user
// edits in the row shown is the record it shows, and the next move goes on
// from there.
TEST(GridFilesFailureInjection, AMoveStoppedByARaisingHandlerLeavesTheRowOnTheRecordItShows)
{
    struct TMove {
        const char* Name;
        std::function<void(TDBExGrid&, int nameCol)> Run;
    };
    const std::vector<TMove> moves = {
        {"SetRow by 1", [](TDBExGrid& g, int) { g.SetRow(g.Row() + 1); }},
        {"SetRow by 5", [](TDBExGrid& g, int) { g.SetRow(g.Row() + 5); }},
        {"a click three rows down",
         [](TDBExGrid& g, int nameCol) {
             const gui::TRect cell = g.CellRect(nameCol, g.Row() + 3);
             gui::sim::Click(&g, cell.Left + 4, cell.Top + 4);
         }},
    };
    struct THandler {
        const char* Name;
        // Arms the raise on the call'th call; true when the raise follows a
        // move the handler made itself (the record then goes back).
        std::function<void(DataRig&, int call, int& calls)> Arm;
        bool GoesBack;
    };
    const std::vector<THandler> handlers = {
        {"AfterScroll raising",
         [](DataRig& r, int call, int& calls) {
             r.data->AfterScroll = [&calls, call](rtl::TObject*) {
                 if (++calls == call) throw std::runtime_error("injected fault");
             };
         },
         false},
        {"OnRowUpdate moving the record, then raising",
         [](DataRig& r, int call, int& calls) {
             db::TMemDataSet* data = r.data;
             r.grid->OnRowUpdate = [&calls, call, data](rtl::TObject*, int, int) {
                 if (++calls != call) return;
                 data->Next();
                 throw std::runtime_error("injected fault");
             };
         },
         true},
    };
    for (const bool sequenced : {true, false})
        for (const TMove& move : moves)
            for (const THandler& handler : handlers)
                for (int call : {1, 2}) {
                    SCOPED_TRACE(std::string(sequenced ? "sequenced, " : "not sequenced, ") + move.Name + ", " +
                                 handler.Name + " at call " + std::to_string(call));
                    EditDataRig r;
                    tectest::TAppErrorTrap errors;
                    for (int i = 8; i < 20; ++i) r.data->AppendRecord({std::string("n" + std::to_string(i)), int64_t(2000 + i)});
                    r.data->First();
                    if (!sequenced) r.grid->SetDataSetType(TDataSetType::dtNonSequenced);
                    gui::Application->ProcessMessages();
                    const int nameCol = NameColumn(*r.grid);
                    const int rowBefore = r.grid->Row();
                    const std::string recordBefore = r.data->FieldByName("Name")->AsString();
                    int calls = 0;
                    handler.Arm(r, call, calls);
                    bool raised = false;
                    try {
                        move.Run(*r.grid, nameCol);
                    } catch (const std::runtime_error&) {
                        raised = true;
                    }
                    gui::Application->ProcessMessages();
                    raised = errors.Take() || raised;
                    r.data->AfterScroll = nullptr;
                    r.grid->OnRowUpdate = nullptr;
                    const std::string record = r.data->FieldByName("Name")->AsString();
                    EXPECT_EQ(r.grid->GetCellText(nameCol, r.grid->Row()), record)
                        << "row " << r.grid->Row() << " shows another record than the current one";
                    if (raised && handler.GoesBack) {
                        EXPECT_EQ(record, recordBefore);
                        EXPECT_EQ(r.grid->Row(), rowBefore);
                    }
                    // The next move goes on from the record the row shows.
                    const int row = r.grid->Row();
                    r.grid->SetRow(row + 1);
                    EXPECT_EQ(r.grid->Row(), row + 1);
                    EXPECT_EQ(r.grid->GetCellText(nameCol, r.grid->Row()), r.data->FieldByName("Name")->AsString());
                    EXPECT_EQ(r.data->RecNo(), std::stoi(record.substr(1)) + 2) << "the next move skipped a record";
                }
}

// An OnGetEditText raising while F2 opens the editor: no editor is open,
// and the record the opening put in edit state is back in browse state
// (nothing was changed in it), so the next F2 edits as usual.
TEST(GridFilesFailureInjection, ARaisingEditTextHookLeavesNoEditOpen)
{
    EditDataRig r;
    tectest::TAppErrorTrap errors;
    r.grid->FocusCell(NameColumn(*r.grid), 2);
    gui::Application->ProcessMessages();
    int calls = 0;
    r.grid->OnGetEditText = [&calls](rtl::TObject*, int, int, std::string&) {
        if (++calls == 1) throw std::runtime_error("injected fault");
    };
    try {
        gui::sim::KeyDown(gui::VK_F2, {}, r.grid);
        gui::Application->ProcessMessages();
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(r.grid->InplaceEditor() && r.grid->InplaceEditor()->Visible());
    EXPECT_EQ(r.data->State(), db::TDataSetState::dsBrowse) << "the record stayed in edit state with no editor";
    gui::sim::KeyDown(gui::VK_F2, {}, r.grid);
    gui::Application->ProcessMessages();
    EXPECT_TRUE(r.grid->InplaceEditor() && r.grid->InplaceEditor()->Visible());
    EXPECT_EQ(r.data->State(), db::TDataSetState::dsEdit);
}

// Every event of the saves, loads, prints, previews and runs through a data
// grid's records asking for the same operation again, from the handler and
// from a timer in the operation's pump: the inner call is refused (a load
// inside a load, a print inside a print) or nests (a data grid's runs), and
// the outer one gives what it gives alone.
TEST(GridFilesFailureInjection, EveryOperationAskedAgainFromItsEvents)
{
    tectest::TPumpTimer timer;
    for (const auto& source : {tectest::FromTheHandler(), tectest::FromATimer(timer)}) {
        auto run = [&](auto cases) {
            for (auto& c : cases) {
                // A second save into a stream goes into another one: into the
                // rig's own, its bytes would be the handler's doing.
                if constexpr (std::is_same_v<std::decay_t<decltype(c)>, TInjectionCase<FilesRig>>) {
                    if (c.Operation == "save the native stream")
                        c.Reenter = [](FilesRig& r) {
                            rtl::TMemoryStream other;
                            TGridFiles(*r.grid).SaveToStream(other);
                        };
                    if (c.Operation == "save the cell stream")
                        c.Reenter = [](FilesRig& r) {
                            rtl::TMemoryStream other;
                            SaveToBinStream(*r.grid, other);
                        };
                    if (c.Operation == "save a rectangle's cell stream")
                        c.Reenter = [](FilesRig& r) {
                            rtl::TMemoryStream other;
                            SaveRectToBinStream(*r.grid, failure_injection::AllButTheLastRow(*r.grid), other);
                        };
                }
                const auto result = tectest::RunReentry(c, source);
                std::cout << "re-entry: " << c.Class << " | " << c.Event << " | " << c.Operation << " | "
                          << source.Name << " | " << result.Calls << " calls, " << result.Reentered
                          << " inner calls in the run" << std::endl;
                for (const auto& p : result.Problems) Fail(p);
            }
        };
        run(FileCases());
        run(OtherFormatCases());
        run(PrintCases());
        run(RunCases());
    }
}

TEST(GridFilesFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, PrintCases());
    tectest::AddDriven(driven, DataCases());
    tectest::AddDriven(driven, EditDataCases());
    tectest::AddDriven(driven, PopupCases());
    tectest::AddDriven(driven, PictureCases());
    tectest::AddDriven(driven, QueryCases());
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/gridio", src + "/tests/gridio/failure_events.txt", driven))
        Fail(p);
}
