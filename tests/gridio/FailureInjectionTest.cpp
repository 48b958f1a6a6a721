// The string grid's file and print events raising on their 1st, 2nd, ...
// call: OnSaveCell, OnLoadCell and OnFileProgress while the grid is saved
// and loaded in the native, CSV, fixed-width and other formats, and the
// printer's events while a preview and a print run; then every writer and
// reader with a handler that reshapes or sorts the grid under it.  After
// each fault: it reached the caller, the grid and the file on disk are as
// before or as after, the same operation works again and fires the event
// again, painting works and destruction is clean.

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
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace failure_injection {

using Arm = std::function<void(FilesRig&, TFaultPlan&)>;

TInjectionCase<FilesRig> FilesCase(std::string cls, std::string event, std::string operation, Arm arm,
                                   std::function<void(FilesRig&)> run, std::function<void(FilesRig&)> undo,
                                   std::function<std::string(FilesRig&)> state)
{
    auto c = tectest::MakeCase<FilesRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                         std::move(run), std::move(undo));
    c.State = std::move(state);
    c.Paint = [](FilesRig& r) {
        if (r.grid) r.grid->GetImage();
    };
    // A handler closing the grid's window half-way through the file.
    c.Free = [](FilesRig& r) {
        r.printer.reset();
        delete r.grid;
        r.grid = nullptr;
    };
    c.MaxInjections = 5;
    return c;
}

std::string GridAndFiles(FilesRig& r) { return r.Grid() + "\n==\n" + r.Files(); }
// The grid and what the writer of another format made.
std::string GridAndOut(FilesRig& r)
{
    return r.Grid() + "\n==\n" + tectest::ReadText(r.out) + "\n--\n" + std::string(r.outStream.View());
}
// The same by sizes, for the cell stream (which holds the window's handle,
// another for every grid).
std::string GridAndOutSizes(FilesRig& r)
{
    return r.Grid() + "\n==\n" + std::to_string(tectest::ReadText(r.out).size()) + " " +
           std::to_string(r.outStream.View().size());
}
std::string GridOnly(FilesRig& r) { return r.Grid() + " preview " + std::to_string(r.printer->IsPrintPreview()); }

// The string grid's file events (declared with the grid, fired here).
std::vector<TInjectionCase<FilesRig>> FileCases()
{
    const Arm onSave = [](FilesRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); };
    const Arm onLoad = [](FilesRig& r, TFaultPlan& p) { r.grid->OnLoadCell = p.Handler(); };
    const Arm onProgress = [](FilesRig& r, TFaultPlan& p) { r.grid->OnFileProgress = p.Handler(); };
    auto save = [](FilesRig& r) { TGridFiles(*r.grid).SaveToFile(r.file, false); };
    auto saveCSV = [](FilesRig& r) { TGridFiles(*r.grid).SaveToCSV(r.csv, false); };
    auto load = [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFile(r.file); };
    auto loadCSV = [](FilesRig& r) { TGridFiles(*r.grid).LoadFromCSV(r.csv, 0); };
    auto loadFixed = [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFixed(r.fixed, {1, 8, 15, 22}, true, -1); };
    auto refill = [](FilesRig& r) { r.Fill(4, 12, "r"); };
    return {
        FilesCase("TExStringGrid", "OnSaveCell", "save the native file", onSave, save, nullptr, GridAndFiles),
        FilesCase("TExStringGrid", "OnSaveCell", "save CSV", onSave, saveCSV, nullptr, GridAndFiles),
        FilesCase("TExStringGrid", "OnFileProgress", "save CSV", onProgress, saveCSV, nullptr, GridAndFiles),
        FilesCase("TExStringGrid", "OnLoadCell", "load the native file", onLoad, load, refill, GridAndFiles),
        FilesCase("TExStringGrid", "OnFileProgress", "load the native file", onProgress, load, refill, GridAndFiles),
        FilesCase("TExStringGrid", "OnLoadCell", "load CSV", onLoad, loadCSV, refill, GridAndFiles),
        FilesCase("TExStringGrid", "OnFileProgress", "load CSV", onProgress, loadCSV, refill, GridAndFiles),
        FilesCase("TExStringGrid", "OnLoadCell", "load fixed width", onLoad, loadFixed, refill, GridAndFiles),
    };
}

// The native stream, XML and workbook readers, each replacing the table.
std::vector<std::pair<const char*, std::function<void(FilesRig&)>>> ReplacingReadersOfOtherFormats()
{
    return {
        {"load the native stream",
         [](FilesRig& r) {
             rtl::TStringStream s(r.streamed);
             TGridFiles(*r.grid).LoadFromStream(s);
         }},
        {"load XML", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromXML(r.xml, false); }},
        {"load a workbook", [](FilesRig& r) { TGridOffice(*r.grid).LoadFromXLS(r.workbook); }},
    };
}

// The readers and writers of the other formats (they fire the same events).
std::vector<TInjectionCase<FilesRig>> OtherFormatCases()
{
    const Arm onSave = [](FilesRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); };
    const Arm onLoad = [](FilesRig& r, TFaultPlan& p) { r.grid->OnLoadCell = p.Handler(); };
    const Arm onProgress = [](FilesRig& r, TFaultPlan& p) { r.grid->OnFileProgress = p.Handler(); };
    auto refill = [](FilesRig& r) { r.Fill(4, 12, "r"); };
    using Op = std::function<void(FilesRig&)>;
    std::vector<std::pair<const char*, Op>> readers = ReplacingReadersOfOtherFormats();
    readers.emplace_back("load a database query", [](FilesRig& r) {
        TGridOffice(*r.grid).LoadFromMDBSQL(r.database, "SELECT Name, Lat FROM Sites");
    });
    // Each writer starts afresh: what a stopped one left is not added to.
    auto fresh = [](Op write, const char* ext = "out") {
        return [write, ext](FilesRig& r) {
            r.out = (r.dir / (std::string("out.") + ext)).string();
            std::filesystem::remove(r.out);
            r.outStream.Clear();
            write(r);
        };
    };
    const std::vector<std::pair<const char*, Op>> writers = {
        {"save the native stream", fresh([](FilesRig& r) { TGridFiles(*r.grid).SaveToStream(r.outStream); })},
        {"save ASCII", fresh([](FilesRig& r) { TGridFiles(*r.grid).SaveToASCII(r.out, false); }, "asc")},
        {"save HTML", fresh([](FilesRig& r) { TGridFiles(*r.grid).SaveToHTML(r.out, false); }, "htm")},
        {"save XML", fresh([](FilesRig& r) { TGridFiles(*r.grid).SaveToXML(r.out, "list", "rec", nullptr, true); }, "xml")},
        {"save a workbook", fresh([](FilesRig& r) { TGridOffice(*r.grid).SaveToXLS(r.out, true); }, "xlsx")},
        {"save a document", fresh([](FilesRig& r) { TGridOffice(*r.grid).SaveToDOC(r.out, true); }, "docx")},
        // Widths measured by the writer: its handler is called for them too.
        {"save fixed width", fresh([](FilesRig& r) {
             std::vector<int> widths;
             TGridFiles(*r.grid).SaveToFixed(r.out, widths);
         }, "fix")},
        // Empty cells behind a record's last text are left out.
        {"save XML without empty cells",
         fresh([](FilesRig& r) { TGridFiles(*r.grid).SaveToXML(r.out, "list", "rec", nullptr, false); }, "xml")},
    };
    std::vector<TInjectionCase<FilesRig>> cases;
    for (const auto& [name, load] : readers)
        cases.push_back(FilesCase("TExStringGrid", "OnLoadCell", name, onLoad, load, refill, GridAndOut));
    for (const auto& [name, save] : writers)
        cases.push_back(FilesCase("TExStringGrid", "OnSaveCell", name, onSave, save, nullptr, GridAndOut));
    cases.push_back(FilesCase("TExStringGrid", "OnFileProgress", "save XML", onProgress, writers[3].second, nullptr,
                              GridAndOut));
    // The clipboard text paste asks before each cell it writes.
    cases.push_back(FilesCase(
        "TExStringGrid", "OnClipboardBeforePasteCell", "paste text",
        [](FilesRig& r, TFaultPlan& p) { r.grid->OnClipboardBeforePasteCell = p.Handler(); },
        [](FilesRig& r) {
            r.grid->Navigation()->SetAllowClipboardAlways(true);
            gui::Clipboard()->SetAsText("A\tB\r\nC\tD\r\nE\tF");
            r.grid->SetSelection({1, 2, 1, 2});
            r.grid->PasteSelectionFromClipboard();
        },
        refill, GridAndOut));
    cases.push_back(FilesCase("TExStringGrid", "OnFileProgress", "save the cell file", onProgress,
                              fresh([](FilesRig& r) { SaveToBinFile(*r.grid, r.out); }, "bin"), nullptr, GridAndOutSizes));
    // The cell stream reaches the caller's stream whole or not at all.
    cases.push_back(FilesCase("TExStringGrid", "OnFileProgress", "save the cell stream", onProgress,
                              fresh([](FilesRig& r) { SaveToBinStream(*r.grid, r.outStream); }), nullptr,
                              GridAndOutSizes));
    cases.push_back(FilesCase("TExStringGrid", "OnFileProgress", "save a rectangle's cell stream", onProgress,
                              fresh([](FilesRig& r) {
                                  SaveRectToBinStream(*r.grid, AllButTheLastRow(*r.grid), r.outStream);
                              }),
                              nullptr, GridAndOutSizes));
    return cases;
}

// The printer's events over a preview and a print into a PDF file.
std::vector<TInjectionCase<FilesRig>> PrintCases()
{
    auto preview = [](FilesRig& r) { r.Preview(); };
    auto print = [](FilesRig& r) {
        gui::TPrinter device;
        device.SetOutputFileName((r.dir / "grid.pdf").string());
        r.printer->Print(device);
    };
    std::vector<TInjectionCase<FilesRig>> cases;
    auto add = [&](std::string event, Arm arm) {
        for (auto [name, op] : {std::pair<const char*, std::function<void(FilesRig&)>>{"preview", preview},
                                {"print", print}}) {
            auto c = FilesCase("TGridPrinter", event, name, arm, op, nullptr, GridOnly);
            c.KeepsPartialResult = false;
            cases.push_back(std::move(c));
        }
    };
    add("OnPrintStart", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintStart = p.Handler(); });
    add("OnPrintPage", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintPage = p.Handler(); });
    add("OnPrintNewPage", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintNewPage = p.Handler(); });
    add("OnPrintPageDone", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintPageDone = p.Handler(); });
    add("OnPrintCancel", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintCancel = p.Handler(); });
    add("OnPrintSetColumnWidth", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintSetColumnWidth = p.Handler(); });
    add("OnPrintSetRowHeight", [](FilesRig& r, TFaultPlan& p) { r.printer->OnPrintSetRowHeight = p.Handler(); });
    // A custom fit: the handler is asked about the scale the page gives.
    add("OnFitToPage", [](FilesRig& r, TFaultPlan& p) {
        PrintSettingsOf(*r.grid)->FitToPage = TFitToPage::fpCustom;
        r.printer->OnFitToPage = p.Handler();
    });
    return cases;
}

// Every writer of the grid (the file and stream formats and the clipboard),
// with the events a save fires for each cell: OnSaveCell, the display hook,
// and the progress of those that tell it.
std::vector<TInjectionCase<FilesRig>> WriterCases()
{
    std::vector<TInjectionCase<FilesRig>> writers;
    for (auto& c : FileCases())
        if (c.Operation.rfind("save", 0) == 0) writers.push_back(std::move(c));
    for (auto& c : OtherFormatCases())
        if (c.Operation.rfind("save", 0) == 0) writers.push_back(std::move(c));
    auto clipboard = [](const char* name, std::function<void(TGridClipboard&)> copy) {
        return FilesCase(
            "TExStringGrid", "OnSaveCell", name, [](FilesRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); },
            [copy](FilesRig& r) {
                r.out = (r.dir / "none").string();
                r.outStream.Clear();
                gui::Clipboard()->Clear();
                TGridClipboard clip(*r.grid);
                copy(clip);
            },
            nullptr, GridAndOut);
    };
    // The fixed-width writer measures every column before it writes.
    writers.push_back(FilesCase(
        "TExStringGrid", "OnSaveCell", "save fixed width",
        [](FilesRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); },
        [](FilesRig& r) {
            r.out = (r.dir / "out.fix").string();
            std::filesystem::remove(r.out);
            r.outStream.Clear();
            std::vector<int> widths;
            TGridFiles(*r.grid).SaveToFixed(r.out, widths);
        },
        nullptr, GridAndOut));
    writers.push_back(clipboard("copy as HTML", [](TGridClipboard& c) { c.CopyToClipBoardAsHTML(); }));
    writers.push_back(clipboard("copy as text", [](TGridClipboard& c) { c.CopyToClipBoard(); }));
    // The display hook is asked for the cells' texts by the text formats.
    for (const char* name : {"save the native file", "save CSV", "save HTML", "save XML", "copy as HTML"})
        for (const auto& c : writers)
            if (c.Operation == name && c.Event == "OnSaveCell") {
                auto shown = c;
                shown.Event = "OnGetDisplText";
                shown.Arm = [](FilesRig& r, TFaultPlan& p) {
                    r.grid->SetSaveVirtCells(true);
                    r.grid->OnGetDisplText = p.Handler();
                };
                writers.push_back(std::move(shown));
                break;
            }
    return writers;
}

// What a writer made: its file or stream (the grid's own files for those
// that write them).
std::string WriterOutput(const TInjectionCase<FilesRig>& c, FilesRig& r)
{
    if (c.Operation == "save the native file") return tectest::ReadText(r.file);
    if (c.Operation == "save CSV") return tectest::ReadText(r.csv);
    if (c.Operation.rfind("copy", 0) == 0) {
        const auto html = gui::Clipboard()->GetData(gui::RegisterClipboardFormat("HTML Format"));
        return gui::Clipboard()->AsText() + std::string(html.begin(), html.end());
    }
    return tectest::ReadText(r.out) + std::string(r.outStream.View());
}

// Formats whose bytes tell the grid they were made of (a workbook or a
// document holds its time of writing, the cell stream the window's handle).
bool ComparableOutput(const TInjectionCase<FilesRig>& c)
{
    for (const char* name : {"save a workbook", "save a document", "save the cell file", "save the cell stream",
                             "save a rectangle's cell stream",
                             "copy as HTML", "copy as text"})
        if (c.Operation == name) return false;
    return true;
}

// Every writer asks the save handler once for each cell it writes: a
// handler that counts or is not idempotent sees each cell once, and its one
// answer is what is written.  Rows end in empty cells (which the XML writer
// without empty cells leaves out).
TEST(GridFilesFailureInjection, EveryWriterAsksTheSaveHandlerOncePerCell)
{
    for (auto& c : WriterCases()) {
        if (c.Event != "OnSaveCell") continue;
        SCOPED_TRACE(c.Operation);
        FilesRig r;
        for (int row = 2; row < r.grid->RowCount(); ++row) r.grid->SetCells(3, row, "");
        r.grid->SetCells(2, 3, "");
        std::map<std::pair<int, int>, int> asked;
        r.grid->OnSaveCell = [&asked](rtl::TObject*, int aCol, int aRow, std::string&) { ++asked[{aCol, aRow}]; };
        c.Run(r);
        ASSERT_FALSE(asked.empty());
        for (const auto& [cell, times] : asked)
            EXPECT_EQ(times, 1) << "cell [" << cell.first << ", " << cell.second << "] asked " << times << " times";
    }
}

TEST(GridFilesFailureInjection, SaveAndLoadWithRaisingEvents) { tectest::RunCases(FileCases(), Fail); }

TEST(GridFilesFailureInjection, OtherFormatsWithRaisingEvents) { tectest::RunCases(OtherFormatCases(), Fail); }

// Every replacing load and Assign over a grid with hidden rows and a hidden
// column, its change notice raising at each call (the first comes as the
// old table's modes end, before a cell is read): the grid holds its hidden
// cells again, or the whole load; a later load works and tells again.
TEST(GridFilesFailureInjection, ReplacingLoadsOverHiddenCellsWithARaisingChangeNotice)
{
    const auto hide = [](FilesRig& r) {
        r.grid->HideRow(7);
        r.grid->HideRow(3);
        r.grid->HideColumn(1);
    };
    // Every cell by its real row and column, hidden ones included.
    const auto whole = [](FilesRig& r) {
        grid::TExStringGrid& g = *r.grid;
        std::string s = std::to_string(g.AllColCount()) + "x" + std::to_string(g.AllRowCount()) + " hidden columns";
        for (int c = 0; c < g.AllColCount(); ++c)
            if (g.IsHiddenColumn(c)) s += " " + std::to_string(c);
        for (int row = 0; row < g.AllRowCount(); ++row) {
            if (const rtl::TStringList* kept = g.GetHiddenRowItems(row)) {
                s += "\nhidden " + rtl::StringReplace(kept->Text(), "\n", "|", true);
                continue;
            }
            s += "\n";
            for (int c = 0; c < g.AllColCount(); ++c) s += g.GetRawCellText(c, g.RealToDisplayRow(row)) + "|";
        }
        return s;
    };
    const auto undo = [hide](FilesRig& r) {
        r.grid->UnHideRowsAll();
        r.grid->UnHideColumnsAll();
        r.Fill(4, 12, "r");
        hide(r);
    };
    using Op = std::function<void(FilesRig&)>;
    std::vector<std::pair<const char*, Op>> loads = ReplacingReadersOfOtherFormats();
    loads.insert(loads.end(), {
        {"load the native file", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFile(r.file); }},
        {"load CSV", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromCSV(r.csv, -1); }},
        {"load fixed width", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFixed(r.fixed, {1, 8, 15, 22}, true, -1); }},
        {"Assign",
         [](FilesRig& r) {
             grid::TExStringGrid source(nullptr);
             source.SetColCount(3);
             source.SetRowCount(4);
             source.SetCells(1, 1, "assigned");
             r.grid->Assign(&source);
         }},
    });
    for (const auto& [name, load] : loads) {
        auto c = tectest::MakeCase<FilesRig>(
            "TExStringGrid", "OnCellsChanged", std::string(name) + " over hidden cells",
            [](FilesRig& r, TFaultPlan& p) { r.grid->OnCellsChanged = p.Handler(); }, load, undo);
        c.Make = [hide] {
            auto r = std::make_unique<FilesRig>();
            hide(*r);
            return r;
        };
        c.State = whole;
        c.Paint = [](FilesRig& r) { r.grid->GetImage(); };
        const auto result = tectest::RunInjection(c);
        EXPECT_GT(result.Calls, 0) << name;
        for (const auto& p : result.Problems) Fail(p);
    }
}

// Every copy and cut, with the handlers each asks about the cells it
// copies: one freeing the grid must leave the clipboard as it was, which
// the case's error path checks.
std::vector<TInjectionCase<FilesRig>> CopyAndCutCases()
{
    using Op = std::function<void(TGridClipboard&)>;
    const Arm onSave = [](FilesRig& r, TFaultPlan& p) { r.grid->OnSaveCell = p.Handler(); };
    const Arm onShown = [](FilesRig& r, TFaultPlan& p) {
        r.grid->SetSaveVirtCells(true);
        r.grid->OnGetDisplText = p.Handler();
    };
    const Arm withFormat = [](FilesRig& r, TFaultPlan& p) {
        r.grid->Navigation()->SetAllowFmtClipboard(true);
        r.grid->OnSaveCell = p.Handler();
    };
    auto clipboard = [](const char* event, const char* name, Arm arm, Op op, int calls = 5) {
        auto c = FilesCase(
            "TExStringGrid", event, name, std::move(arm),
            [op](FilesRig& r) {
                gui::Clipboard()->SetAsText("before");
                r.grid->SetSelection({1, 2, 2, 5});
                TGridClipboard clip(*r.grid);
                op(clip);
            },
            nullptr, GridAndOut);
        c.ErrorPath = [name](FilesRig&) {
            EXPECT_EQ(gui::Clipboard()->AsText(), "before") << name << ": the clipboard changed";
            return true;
        };
        c.MaxInjections = calls;
        return c;
    };
    // A cut asks whether each cell it empties may be edited.
    const Arm onCanEdit = [](FilesRig& r, TFaultPlan& p) {
        auto o = r.grid->Options();
        o.Include(gui::TGridOption::goEditing);
        r.grid->SetOptions(o);
        r.grid->OnCanEditCell = p.Handler();
    };
    const Op copy = [](TGridClipboard& c) { c.CopyToClipBoard(); };
    const Op copySelection = [](TGridClipboard& c) { c.CopySelectionToClipboard(); };
    const Op cut = [](TGridClipboard& c) { c.CutToClipboard(); };
    const Op cutSelection = [](TGridClipboard& c) { c.CutSelectionToClipboard(); };
    return {
        clipboard("OnSaveCell", "copy as text", onSave, copy),
        clipboard("OnGetDisplText", "copy as text", onShown, copy),
        clipboard("OnSaveCell", "copy the selection", onSave, copySelection),
        // Every call: the cell format's own calls come after the text's.
        clipboard("OnSaveCell", "copy with the cell format", withFormat, copy, 100),
        clipboard("OnSaveCell", "copy as HTML", onSave, [](TGridClipboard& c) { c.CopyToClipBoardAsHTML(); }),
        clipboard("OnSaveCell", "cut", onSave, cut),
        clipboard("OnSaveCell", "cut the selection", onSave, cutSelection),
        clipboard("OnSaveCell", "cut the selection with the cell format", withFormat, cutSelection, 100),
        clipboard("OnCanEditCell", "cut", onCanEdit, cut),
        clipboard("OnCanEditCell", "cut the selection", onCanEdit, cutSelection),
    };
}

// A handler freeing the grid on its 1st, 2nd, ... call during each save,
// load, copy and cut: the run stops without touching the freed grid (the
// sanitizers see it) and writes no half file; it raises nothing but a save's
// word to its caller that nothing was saved.
TEST(GridFilesFailureInjection, AHandlerFreeingTheGridStopsEverySaveAndLoad)
{
    const std::string saveTold = std::string("an exception reached the caller: ") + gridio::kGridFreedInSave;
    for (const auto& cases : {FileCases(), OtherFormatCases(), CopyAndCutCases()})
        for (const auto& c : cases) {
            const auto result = tectest::RunFreeing(c);
            std::cout << "freeing: " << c.Class << " | " << c.Event << " | " << c.Operation << " | the grid | "
                      << result.Calls << " calls" << std::endl;
            const bool saves = c.Operation.find("save") != std::string::npos;
            for (const auto& p : result.Problems)
                if (!(saves && p.ends_with(saveTold))) Fail(p);
        }
}

// The window holding the grid closed (released) while a long print lets
// the message loop run after each page: the print ends the document there,
// touches nothing of the freed grid (the sanitizers see it) and raises
// nothing.
TEST(GridFilesFailureInjection, TheWindowReleasedDuringAPrintStopsIt)
{
    InstallGridIOHooks();
    const std::filesystem::path dir = tectest::ScratchDir("gridio-failure-print");
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        auto* form = new gui::TForm(nullptr);
        form->SetBounds(0, 0, 600, 400);
        auto* g = new grid::TExStringGrid(form);
        g->SetParent(form);
        g->SetBounds(0, 0, 560, 360);
        g->SetColCount(5);
        g->SetRowCount(400);
        for (int r = 1; r < 400; ++r)
            for (int c = 0; c < 5; ++c) g->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
        form->Show();
        gui::Application->ProcessMessages();
        int pages = 0;
        {
            gui::TPrinter device;
            device.SetOutputFileName((dir / "g.pdf").string());
            TGridPrinter printer(*g);
            printer.OnPrintPageDone = [&pages, page, form](rtl::TObject*, gui::TCanvas*, int, int, int, int, int) {
                if (++pages == page) form->Release();
            };
            const rtl::TFreeWatch alive(g);
            EXPECT_NO_THROW(printer.Print(device));
            EXPECT_TRUE(alive.Gone()) << "the window was not released";
            if (!alive.Gone()) delete form;
        }
        EXPECT_EQ(pages, page) << "pages went on after the grid was gone";
        gui::Application->ProcessMessages();
    }
}

TEST(GridFilesFailureInjection, PreviewAndPrintWithRaisingEvents) { tectest::RunCases(PrintCases(), Fail); }
// Every writer with a handler that, on its 1st, 2nd, ... call, adds,
// removes, hides or shows rows or columns (a node contracted or expanded
// among them): the writer sized its tables, names and header from the grid
// it started with, so it stops with "The grid changed while
// it was saved" and writes nothing, or (a change after its last cell)
// writes the grid as it was; never a crash, never a file of neither shape.
// So does one that changes the range the writer saves (the fixed rows and
// columns, footer rows, right columns, whether the fixed cells are saved).
// Its next run writes the grid as it is.
TEST(GridFilesFailureInjection, EveryWriterWithAHandlerReshapingTheGrid)
{
    using Change = std::function<void(FilesRig&)>;
    struct Reshape {
        const char* Name;
        Change Run;
        Change Setup = nullptr;  // on the grid before the writer runs
    };
    // A hidden column (or row) that a pair of hide and show brings back:
    // the counts and orders stay, the columns (rows) shown do not.
    const Change hiddenCol = [](FilesRig& r) {
        r.grid->SetColCount(5);
        for (int row = 0; row < r.grid->RowCount(); ++row) r.grid->SetCells(4, row, "r" + std::to_string(row) + "c4");
        r.grid->HideColumn(4);
    };
    const Change hiddenRow = [](FilesRig& r) { r.grid->HideRow(11); };
    // Two nodes, the lower one contracted: a contraction with an expansion
    // of the other keeps the rows' counts, not the rows shown.
    const Change twoNodes = [](FilesRig& r) {
        r.grid->AddNode(2, 3);
        r.grid->AddNode(6, 3);
        r.grid->ContractNode(6);
    };
    // The save range follows the fixed rows and columns only while the
    // fixed cells are not saved (with them saved it is the whole grid).
    const Change fixedNotSaved = [](FilesRig& r) { r.grid->SetSaveFixedCells(false); };
    const std::vector<Reshape> reshapes = {
        {"adds 3 columns", [](FilesRig& r) { r.grid->SetColCount(r.grid->ColCount() + 3); }},
        {"adds 5 rows", [](FilesRig& r) { r.grid->SetRowCount(r.grid->RowCount() + 5); }},
        {"cuts to 2 rows", [](FilesRig& r) { r.grid->SetRowCount(2); }},
        {"cuts to 1 column", [](FilesRig& r) { r.grid->SetColCount(1); }},
        {"moves column 3 to 0", [](FilesRig& r) { r.grid->MoveColumn(3, 0); }},
        {"swaps columns 0 and 3", [](FilesRig& r) { r.grid->SwapColumns(0, 3); }},
        {"hides column 1, shows column 4", [](FilesRig& r) {
             r.grid->HideColumn(1);
             r.grid->UnHideColumn(4);
         },
         hiddenCol},
        {"hides row 1, shows row 11", [](FilesRig& r) {
             r.grid->HideRow(1);
             r.grid->UnHideRow(11);
         },
         hiddenRow},
        {"contracts the node at row 2", [](FilesRig& r) { r.grid->ContractNode(2); }, twoNodes},
        {"expands the node at row 6", [](FilesRig& r) { r.grid->ExpandNode(6); }, twoNodes},
        {"contracts the node at row 2, expands the node at row 6", [](FilesRig& r) {
             r.grid->ContractNode(2);
             r.grid->ExpandNode(6);
         },
         twoNodes},
        {"fixed columns 1 to 2", [](FilesRig& r) { r.grid->SetFixedCols(2); }, fixedNotSaved},
        {"fixed columns 1 to 0", [](FilesRig& r) { r.grid->SetFixedCols(0); }, fixedNotSaved},
        {"fixed rows 1 to 2", [](FilesRig& r) { r.grid->SetFixedRows(2); }, fixedNotSaved},
        {"a fixed footer row", [](FilesRig& r) { r.grid->SetFixedFooters(1); }, fixedNotSaved},
        {"a fixed right column", [](FilesRig& r) { r.grid->SetFixedRightCols(1); }, fixedNotSaved},
        {"saves the fixed cells", [](FilesRig& r) { r.grid->SetSaveFixedCells(true); }, fixedNotSaved},
        {"stops saving the fixed cells", [](FilesRig& r) { r.grid->SetSaveFixedCells(false); }},
    };
    for (auto plain : WriterCases()) {
        for (const Reshape& reshape : reshapes) {
            auto c = plain;
            if (reshape.Setup)
                c.Make = [make = plain.Make, setup = reshape.Setup] {
                    auto f = make();
                    setup(*f);
                    return f;
                };
            const char* name = reshape.Name;
            c.ClearError = [](const std::exception& e) { return std::string(e.what()) == "The grid changed while it was saved"; };
            c.MaxInjections = 4;
            // What the writer makes of the grid before any change.
            std::string before;
            {
                auto r = c.Make();
                std::filesystem::remove(r->file);
                std::filesystem::remove(r->csv);
                c.Run(*r);
                before = WriterOutput(c, *r);
            }
            // Whether the run stopped with its clear error.
            bool stopped = false;
            auto whole = [&c, &before, &stopped](FilesRig& r) -> std::string {
                const std::string made = WriterOutput(c, r);
                // Nothing written: only sound when the save said it stopped.
                if (made.empty()) return stopped ? std::string() : "it wrote nothing and raised nothing";
                // A stream written record by record keeps the records before the stop.
                if (stopped) return c.KeepsPartialResult ? std::string() : "it stopped with the grid-changed error but wrote:\n" + made;
                if (!ComparableOutput(c) || made == before) return {};
                // Else it must be the grid as it is now, as the writer makes it.
                const auto onSave = r.grid->OnSaveCell;
                const auto onText = r.grid->OnGetDisplText;
                r.grid->OnSaveCell = nullptr;
                r.grid->OnGetDisplText = nullptr;
                c.Run(r);
                r.grid->OnSaveCell = onSave;
                r.grid->OnGetDisplText = onText;
                const std::string now = WriterOutput(c, r);
                return made == now ? std::string() : "it wrote neither the grid before nor the grid after:\n" + made;
            };
            // The grid's own files are removed first: a stopped save must not leave one.
            auto runFresh = c;
            runFresh.Run = [run = c.Run, &stopped](FilesRig& r) {
                std::filesystem::remove(r.file);
                std::filesystem::remove(r.csv);
                stopped = false;
                try {
                    run(r);
                } catch (const grid::ZEziDoroZezuz& e) {
                    stopped = std::string(e.what()) == "The grid changed while it was saved";
                    throw;
                }
            };
            const auto result = tectest::RunReshaping(runFresh, reshape.Run, std::function<std::string(FilesRig&)>(whole));
            std::cout << "reshaping: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << name << " | "
                      << result.Calls << " calls" << std::endl;
            for (const auto& p : result.Problems) Fail(p);
        }
    }
}

// Every writer with a handler that, on its 1st, 2nd, ... call, sorts the
// grid the other way round: rows already written would come again and
// others never, so the writer stops with "The grid changed while it was
// saved" and writes nothing, or (a sort after its last cell) writes the
// grid as it was before the sort.
TEST(GridFilesFailureInjection, EveryWriterWithAHandlerSortingTheGrid)
{
    for (auto c : WriterCases()) {
        c.MaxInjections = 4;
        std::string before;
        {
            FilesRig r;
            c.Run(r);
            before = WriterOutput(c, r);
        }
        int calls = 0;
        {
            TFaultPlan plan;
            FilesRig r;
            c.Arm(r, plan);
            c.Run(r);
            calls = plan.Calls();
        }
        ASSERT_GT(calls, 0) << c.Operation << ": the event does not fire";
        for (int k = 1; k <= std::min(calls, c.MaxInjections); ++k) {
            SCOPED_TRACE(c.Event + " / " + c.Operation + " sorting at call " + std::to_string(k));
            TFaultPlan plan;
            FilesRig r;
            std::filesystem::remove(r.file);
            std::filesystem::remove(r.csv);
            c.Arm(r, plan);
            grid::TExStringGrid* g = r.grid;
            plan.FreeOn(k, [g] { g->Sort(1, grid::TSortDirection::sdDescending); });
            std::string error;
            try {
                c.Run(r);
            } catch (const std::exception& e) {
                error = e.what();
            }
            const std::string made = WriterOutput(c, r);
            if (!error.empty()) {
                EXPECT_EQ(error, "The grid changed while it was saved");
                if (!c.KeepsPartialResult) {
                    EXPECT_EQ(made, "") << "a stopped save wrote";
                }
            } else if (ComparableOutput(c)) {
                EXPECT_EQ(made, before) << "the save wrote rows of both orders";
            } else {
                EXPECT_NE(made, "") << "the save wrote nothing and raised nothing";
            }
            EXPECT_NE(r.grid->Cells(1, 1), "r1c1") << "the handler's sort did not happen";
        }
    }
}

// Reads with a load handler that changes the grid on its at-th call: the
// error the read raised, or "" (calls: how often the handler ran).
std::string ReadChangingAt(FilesRig& r, const std::function<void(FilesRig&)>& read, int at,
                           const std::function<void(grid::TExStringGrid&)>& change, int& calls)
{
    calls = 0;
    grid::TExStringGrid* g = r.grid;
    r.grid->OnLoadCell = [&calls, at, g, change](rtl::TObject*, int, int, std::string&) {
        if (++calls == at) change(*g);
    };
    try {
        read(r);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Every reader with a load handler that, on its 1st or 6th call, adds or
// removes rows or columns, sorts the rows or moves or swaps columns: the
// reader sized the grid and walks it, so records would be torn or lost; it
// stops with "The grid changed while it was loaded" and gives the grid
// back, never blaming the file.  The same read without the handler works.
TEST(GridFilesFailureInjection, EveryReaderWithAHandlerReshapingTheGridSaysTheGridChanged)
{
    using Read = std::function<void(FilesRig&)>;
    const std::vector<std::pair<const char*, Read>> readers = {
        {"the native file", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFile(r.file); }},
        {"the native stream",
         [](FilesRig& r) {
             rtl::TStringStream s(r.streamed);
             TGridFiles(*r.grid).LoadFromStream(s);
         }},
        {"CSV", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromCSV(r.csv, 0); }},
        {"CSV inserted", [](FilesRig& r) { TGridFiles(*r.grid).InsertFromCSV(r.csv, 0); }},
        {"fixed width", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFixed(r.fixed, {1, 8, 15, 22}, true, -1); }},
        {"XML", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromXML(r.xml, false); }},
        {"a workbook", [](FilesRig& r) { TGridOffice(*r.grid).LoadFromXLS(r.workbook); }},
        {"a database query",
         [](FilesRig& r) { TGridOffice(*r.grid).LoadFromMDBSQL(r.database, "SELECT Name, Lat FROM Sites"); }},
    };
    const std::vector<std::pair<const char*, std::function<void(grid::TExStringGrid&)>>> reshapes = {
        {"adds 3 columns", [](grid::TExStringGrid& g) { g.SetColCount(g.ColCount() + 3); }},
        {"adds 5 rows", [](grid::TExStringGrid& g) { g.SetRowCount(g.RowCount() + 5); }},
        {"cuts to 2 rows", [](grid::TExStringGrid& g) { g.SetRowCount(2); }},
        {"cuts to 1 column", [](grid::TExStringGrid& g) { g.SetColCount(1); }},
        // Empty rows first: the rows read so far move down.
        {"sorts the rows", [](grid::TExStringGrid& g) { g.Sort(1, grid::TSortDirection::sdAscending); }},
        {"moves the last column first", [](grid::TExStringGrid& g) { g.MoveColumn(g.ColCount() - 1, 0); }},
        {"swaps the first and last columns", [](grid::TExStringGrid& g) { g.SwapColumns(0, g.ColCount() - 1); }},
    };
    for (const auto& [reader, read] : readers) {
        // What the read makes of the grid undisturbed.
        std::string loaded;
        {
            FilesRig r;
            read(r);
            loaded = r.Grid();
        }
        for (const auto& [name, reshape] : reshapes) {
            int stopped = 0;
            for (int at : {1, 6}) {
                SCOPED_TRACE(std::string(reader) + ": " + name + " at call " + std::to_string(at));
                FilesRig r;
                const std::string before = r.Grid();
                int calls = 0;
                const std::string error = ReadChangingAt(r, read, at, reshape, calls);
                ASSERT_GE(calls, at) << "the read fires OnLoadCell too rarely";
                if (error.empty()) {
                    // A change that moved nothing read yet (a sort of empty rows) is harmless.
                    EXPECT_EQ(r.Grid(), loaded) << "the read went on over a changed grid";
                } else {
                    ++stopped;
                    EXPECT_EQ(error, "The grid changed while it was loaded");
                    // An insert keeps a copy of the rows from where it inserts
                    // only: what the handler changed above them is its doing.
                    if (std::string(reader) != "CSV inserted") {
                        EXPECT_EQ(r.Grid(), before);
                    }
                }
                r.grid->OnLoadCell = nullptr;
                r.Fill(4, 12, "r");
                read(r);
                EXPECT_EQ(r.Grid(), loaded);
            }
            EXPECT_GT(stopped, 0) << reader << ": " << name << " never stopped the read";
        }
    }
}

// Every reader with a load handler that, on its 1st or 5th call, changes
// a setting the reader takes its bases from (the fixed columns and rows,
// SaveFixedCells) or merges cells, with fixed cells read or not: the
// reader took its bases once, so the grid ends as the read followed by the
// change or the change followed by the read, or as before with an error;
// no cell lands in another column.
TEST(GridFilesFailureInjection, EveryReaderWithAHandlerChangingItsBasesReadsAsBeforeOrAfter)
{
    using Read = std::function<void(FilesRig&)>;
    using Change = std::function<void(grid::TExStringGrid&)>;
    const std::vector<std::pair<const char*, Read>> readers = {
        {"the native file", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFile(r.file); }},
        {"CSV", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromCSV(r.csv, -1); }},
        {"CSV inserted", [](FilesRig& r) { TGridFiles(*r.grid).InsertFromCSV(r.csv, -1); }},
        {"fixed width", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFixed(r.fixed, {1, 8, 15, 22}, true, -1); }},
        {"XML", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromXML(r.xml, false); }},
        {"a workbook", [](FilesRig& r) { TGridOffice(*r.grid).LoadFromXLS(r.workbook); }},
    };
    const std::vector<std::pair<const char*, Change>> changes = {
        {"FixedCols 0", [](grid::TExStringGrid& g) { g.SetFixedCols(0); }},
        {"FixedCols 2", [](grid::TExStringGrid& g) { g.SetFixedCols(2); }},
        {"FixedRows 0", [](grid::TExStringGrid& g) { g.SetFixedRows(0); }},
        {"FixedRows 2", [](grid::TExStringGrid& g) { g.SetFixedRows(2); }},
        {"SaveFixedCells switched", [](grid::TExStringGrid& g) { g.SetSaveFixedCells(!g.SaveFixedCells()); }},
        {"a merge", [](grid::TExStringGrid& g) { g.MergeCells(1, 2, 2, 2); }},
    };
    const auto state = [](FilesRig& r) {
        return "fixed " + std::to_string(r.grid->FixedCols()) + "," + std::to_string(r.grid->FixedRows()) + " " +
               r.Grid();
    };
    for (bool fixedCells : {false, true})
    for (const auto& [reader, read] : readers)
        for (const auto& [name, change] : changes) {
            const auto end = [&, read = read, change = change](bool changeFirst) {
                FilesRig r;
                r.grid->SetSaveFixedCells(fixedCells);
                if (changeFirst) change(*r.grid);
                read(r);
                if (!changeFirst) change(*r.grid);
                return state(r);
            };
            const std::string readThenChange = end(false), changeThenRead = end(true);
            for (int at : {1, 5}) {
                SCOPED_TRACE(std::string(reader) + ": " + name + " at call " + std::to_string(at) +
                             (fixedCells ? ", fixed cells read" : ""));
                FilesRig r;
                r.grid->SetSaveFixedCells(fixedCells);
                const std::string before = state(r);
                int calls = 0;
                const std::string error = ReadChangingAt(r, read, at, change, calls);
                ASSERT_GE(calls, at) << "the read fires OnLoadCell too rarely";
                const std::string now = state(r);
                if (!error.empty()) {
                    EXPECT_EQ(now, before) << error;
                } else if (now != readThenChange && now != changeThenRead) {
                    ADD_FAILURE() << "now:\n" << now << "\nread, then the change:\n" << readThenChange
                                  << "\nthe change, then the read:\n" << changeThenRead;
                }
            }
        }
}

// A load's progress handler that sorts the rows between two records stops
// the load as a load handler does.
TEST(GridFilesFailureInjection, AReadWithAProgressHandlerSortingTheGridSaysTheGridChanged)
{
    using Read = std::function<void(FilesRig&)>;
    const std::vector<std::pair<const char*, Read>> readers = {
        {"the native file", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromFile(r.file); }},
        {"CSV", [](FilesRig& r) { TGridFiles(*r.grid).LoadFromCSV(r.csv, 0); }},
    };
    for (const auto& [reader, read] : readers) {
        SCOPED_TRACE(reader);
        FilesRig r;
        const std::string before = r.Grid();
        int calls = 0;
        grid::TExStringGrid* g = r.grid;
        r.grid->OnFileProgress = [&calls, g](rtl::TObject*, int) {
            if (++calls == 3) g->Sort(1, grid::TSortDirection::sdAscending);
        };
        std::string error;
        try {
            read(r);
        } catch (const std::exception& e) {
            error = e.what();
        }
        ASSERT_GE(calls, 3) << "the read tells its progress too rarely";
        EXPECT_EQ(error, "The grid changed while it was loaded");
        EXPECT_EQ(r.Grid(), before);
    }
}

// The fixed-width writer measures each column before it writes any: a save
// handler moving a column while it measures would cut the long texts to
// a short column's width, so the save stops there too.
TEST(GridFilesFailureInjection, AFixedWidthSaveWithAColumnMovedWhileItMeasuresSaysTheGridChanged)
{
    FilesRig r;
    for (int row = 0; row < r.grid->RowCount(); ++row) {
        r.grid->SetCells(0, row, "a long text of row " + std::to_string(row));
        r.grid->SetCells(3, row, "x");
    }
    const std::string out = (r.dir / "moved.fix").string();
    std::filesystem::remove(out);
    int calls = 0;
    grid::TExStringGrid* g = r.grid;
    r.grid->OnSaveCell = [&calls, g](rtl::TObject*, int, int, std::string&) {
        if (++calls == 2) g->MoveColumn(3, 0);
    };
    std::string error;
    try {
        std::vector<int> widths;
        TGridFiles(*r.grid).SaveToFixed(out, widths);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "The grid changed while it was saved");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The workbook writer with a save handler that adds rows or columns names
// the grid's change, not an array index.
TEST(GridFilesFailureInjection, AWorkbookSavedWithAHandlerReshapingTheGridSaysTheGridChanged)
{
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "adds rows" : "adds columns");
        FilesRig r;
        const std::string out = (r.dir / "reshaped.xlsx").string();
        std::filesystem::remove(out);
        int calls = 0;
        grid::TExStringGrid* g = r.grid;
        r.grid->OnSaveCell = [&calls, g, rows](rtl::TObject*, int, int, std::string&) {
            if (++calls != 2) return;
            if (rows) g->SetRowCount(g->RowCount() + 4);
            else g->SetColCount(g->ColCount() + 4);
        };
        std::string error;
        try {
            TGridOffice(*r.grid).SaveToXLS(out, true);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "The grid changed while it was saved");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace failure_injection
