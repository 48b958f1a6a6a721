// A handler that frees the grid, at any call of any event or of the notice
// slots a derived grid overrides, during every clipboard run (copies,
// cuts, pastes, fills, dropped text, the HTML copy) and Assign: the run
// stops without touching the freed grid (the sanitizers see it) and
// raises nothing.  No handler is named: each run is driven at its 1st,
// 2nd, ... handler call, whichever event or slot that is, until the run
// no longer reaches the call.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "StoppedFixture.h"
#include "grid/ExGridFilter.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrint.h"
#include "gridio/GridPrintSettings.h"
#include "gridio/GridVisualProps.h"
#include "gridio/ZipArchive.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/IconImage.h"
#include "gridbase/ExObj.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Streams.h"

namespace GridStoppedLoadTest {

using gridio::TGridClipboard;
using gridio::TGridFiles;
using gridio::TGridOffice;

struct TFreedRun {
    const char* Name;
    std::function<void(TExStringGrid&)> Prepare;
    std::function<void(TExStringGrid&)> Run;
};

using A = grid::TClipboardPasteAction;

// The clipboard holds text, the paste's settings and the selection are set.
std::function<void(TExStringGrid&)> Clip(std::string text, gui::TGridRect selection, A action = A::paReplace,
                                         bool smart = false)
{
    return [=](TExStringGrid& g) {
        gui::Clipboard()->SetAsText(text);
        g.Navigation()->SetClipboardPasteAction(action);
        g.Navigation()->SetAllowSmartClipboard(smart);
        g.SetSelection(selection);
    };
}

std::vector<TFreedRun> FreedRuns(StoppedFixture& fx)
{
    using G = TExStringGrid;
    const auto none = [](G&) {};
    const auto select = [](gui::TGridRect s) { return [s](G& g) { g.SetSelection(s); }; };
    const auto withFormat = [](std::function<void(G&)> prepare) {
        return [prepare](G& g) {
            prepare(g);
            g.Navigation()->SetAllowFmtClipboard(true);
        };
    };
    // A block of the cell format from another grid on the clipboard.
    const auto copiedCells = [&fx](gui::TGridRect from, gui::TGridRect selection) {
        return [&fx, from, selection](G& g) {
            std::unique_ptr<G> src(fx.NewGrid(4, 4));
            src->AddCheckBox(1, 1, true, false);
            src->Navigation()->SetAllowFmtClipboard(true);
            src->SetSelection(from);
            src->CopySelectionToClipboard();
            g.Navigation()->SetAllowFmtClipboard(true);
            g.SetSelection(selection);
        };
    };
    const auto paste = [](G& g) { g.PasteSelectionFromClipboard(); };
    const auto assign = [&fx](bool cellsOnly) {
        return [&fx, cellsOnly](G& g) {
            std::unique_ptr<G> src(fx.NewGrid(5, 6));
            src->AddCheckBox(2, 2, false, false);
            if (cellsOnly) g.AssignCells(src.get());
            else g.Assign(src.get());
        };
    };
    const gui::TGridRect block{1, 1, 3, 3};
    return {
        {"copy", none, [](G& g) { TGridClipboard(g).CopyToClipBoard(); }},
        {"copy of the selection", select(block), [](G& g) { TGridClipboard(g).CopySelectionToClipboard(); }},
        {"copy of the selection with the cell format", withFormat(select(block)),
         [](G& g) { TGridClipboard(g).CopySelectionToClipboard(); }},
        {"copy of cells", none, [](G& g) { TGridClipboard(g).CopyCellsToClipboard({1, 1, 3, 3}); }},
        {"copy as HTML", select(block), [](G& g) { TGridClipboard(g).CopyToClipBoardAsHTML(); }},
        {"cut", none, [](G& g) { TGridClipboard(g).CutToClipboard(); }},
        {"cut of the selection with the cell format", withFormat(select(block)),
         [](G& g) { TGridClipboard(g).CutSelectionToClipboard(); }},
        {"text paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}), paste},
        {"inserting paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}, A::paInsert), paste},
        {"paste growing rows and columns", Clip("A\tB\tC\r\nD\tE\tF\r\nG\tH\tI", {6, 6, 6, 6}), paste},
        {"full paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}), [](G& g) { TGridClipboard(g).PasteFromClipboard(); }},
        {"cell-format paste", copiedCells({1, 1, 2, 2}, {2, 3, 2, 3}), paste},
        {"cell-format one-cell fill", copiedCells({1, 1, 1, 1}, {2, 2, 3, 4}),
         [](G& g) {
             g.Navigation()->SetAllowSmartClipboard(true);
             g.PasteSelectionFromClipboard();
         }},
        {"one-value fill", Clip("X", {2, 2, 3, 4}, A::paReplace, true), paste},
        {"series fill", Clip("1\r\n2", {2, 2, 2, 6}, A::paReplace, true), paste},
        {"row series fill", Clip("1\t2", {2, 2, 6, 2}, A::paReplace, true), paste},
        {"pattern fill", Clip("a1\r\na2", {2, 2, 2, 6}, A::paReplace, true), paste},
        {"tile fill", Clip("a\tb\r\nc\td", {2, 2, 5, 5}, A::paReplace, true), paste},
        {"inserting fill", Clip("X", {2, 2, 3, 4}, A::paInsert, true), paste},
        {"paste of text at a cell", none,
         [](G& g) {
             int lines = 0, fields = 0;
             TGridClipboard(g).PasteTextAtCell(5, 6, lines, fields, "A\tB\tC\r\nD\tE\tF");
         }},
        {"dropped text", none,
         [](G& g) {
             int lines = 0, fields = 0;
             TGridClipboard(g).DropTextAtCell(2, 3, 2, lines, fields, "A\tB\r\nC\tD");
         }},
        {"Assign", none, assign(false)},
        {"AssignCells", none, assign(true)},
    };
}

// The grids the runs work on: check boxes (the check texts are asked as
// cells are copied and filled) and an undo history; a hidden row and
// column and a footer row.
struct TFreedGridKind {
    const char* Name;
    std::function<void(TExStringGrid&, gui::TForm&)> Make;
};

std::vector<TFreedGridKind> FreedGridKinds()
{
    const auto editable = [](TExStringGrid& g) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.Navigation()->SetAllowClipboardRowGrow(true);
        g.Navigation()->SetAllowClipboardColGrow(true);
    };
    return {
        {"check boxes and an undo history",
         [editable](TExStringGrid& g, gui::TForm& form) {
             editable(g);
             for (int r = 2; r <= 4; ++r) g.AddCheckBox(2, r, r % 2 == 0, false);
             g.AddCheckBox(3, 3, true, false);
             g.SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&form));
         }},
        {"a hidden row and column and a footer row",
         [editable](TExStringGrid& g, gui::TForm&) {
             editable(g);
             g.AddCheckBox(2, 2, true, false);
             g.SetFixedFooters(1);
             g.HideRow(4);
             g.HideColumn(4);
         }},
        // Rows or columns added or cut keep the block: its new cells' records
        // ask the look handlers.
        {"a merged block and a footer row",
         [editable](TExStringGrid& g, gui::TForm&) {
             editable(g);
             g.SetFixedFooters(1);
             g.MergeCells(1, 2, 2, 2);
             g.AddCheckBox(3, 2, true, false);
         }},
    };
}

// Drives run on a grid of kind, with a handler of every event and slot
// freeing the grid at its 1st, 2nd, ... call, until the run no longer
// reaches the call.  after(k) runs once a run was freed at call k.
// allowed: the one exception the run names for a freed grid ("" for none);
// with mustTell a run the handler freed the grid in must raise it.
// With shrink the handler cuts the grid to 2 x 2 cells instead: the run goes
// on or refuses with a message, and the grid is freed after it.
// Returns how many calls the run reached (0: it calls no handler).
int SweepFreedRunReached(StoppedFixture& fx, const TFreedGridKind& kind,
                         const std::function<void(TExStringGrid&)>& prepare,
                         const std::function<void(TExStringGrid&)>& run, int cols, int rows,
                         const std::function<void(int)>& after = {}, const std::string& allowed = "",
                         bool shrink = false, bool mustTell = false)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    int reached = 0;
    for (int k = 1; k <= kCallGuard; ++k) {
        TFreeAtCall counter;
        auto* g = fx.NewGrid<TSlotGrid>(cols, rows);
        kind.Make(*g, fx.Form);
        prepare(*g);
        counter.Grid = g;
        counter.FreeAt = k;
        counter.Shrink = shrink;
        g->Counter = &counter;
        // The event whose handler freed the grid, for the failure's message
        // (none named: a notice slot).
        const char* freedBy = "a notice slot";
        for (const TArmRow& row : EveryGridEvent())
            row.Arm(*g, [c = &counter, &freedBy, name = row.Name] {
                if (c->Calls + 1 == c->FreeAt) freedBy = name;
                c->Hit();
            });
        bool raised = false;
        try {
            run(*g);
        } catch (const std::exception& e) {
            raised = true;
            if (!shrink && (allowed.empty() || std::string(e.what()) != allowed))
                ADD_FAILURE() << "freed at call " << k << " (" << freedBy << "): raised " << e.what();
        } catch (...) {
            raised = true;
            ADD_FAILURE() << "freed at call " << k << ": raised an exception of no named kind";
        }
        if (mustTell && !shrink && !counter.Grid && !raised)
            ADD_FAILURE() << "freed at call " << k << " (" << freedBy << "): returned quietly instead of raising "
                          << allowed;
        if (counter.Grid) {
            counter.Grid = nullptr;
            delete g;
        }
        // The run ended before its k-th call: every call was driven.
        if (!counter.Acted) break;
        reached = k;
        if (after) after(k);
    }
    EXPECT_LT(reached, kCallGuard);
    return reached;
}

void SweepFreedRun(StoppedFixture& fx, const TFreedGridKind& kind, const std::function<void(TExStringGrid&)>& prepare,
                   const std::function<void(TExStringGrid&)>& run, int cols, int rows,
                   const std::function<void(int)>& after = {}, const std::string& allowed = "", bool shrink = false,
                   bool mustTell = false)
{
    EXPECT_GT(SweepFreedRunReached(fx, kind, prepare, run, cols, rows, after, allowed, shrink, mustTell), 0)
        << "the run calls no handler";
}

TEST_F(StoppedFixture, AHandlerFreeingTheGridAtAnyCallStopsEveryClipboardRunAndAssign)
{
    for (const TFreedGridKind& kind : FreedGridKinds())
        for (const TFreedRun& run : FreedRuns(*this)) {
            SCOPED_TRACE(std::string(run.Name) + " on a grid with " + kind.Name);
            // Assign names the freed grid (its cell handlers' rule); every other run ends quietly.
            SweepFreedRun(*this, kind, run.Prepare, run.Run, 8, 8, {}, "A grid was freed while its cells were assigned");
        }
}

// Every call that attaches an object to a cell (a picture, a check box, a
// bar, a node, ...), each making the cell's graphic anew, and the footer's
// canvas (its panel made on first use): a handler told of the change may
// free the grid.  The marker and the rotation go into a cell without a
// graphic, so that one is made.  What a Create call hands back is used, so that one handed
// back from a freed grid is seen.
std::vector<TFreedRun> FreedCellObjectRuns()
{
    using G = TExStringGrid;
    using H = grid::TCellHAlign;
    using V = grid::TCellVAlign;
    auto bitmap = std::make_shared<gui::TBitmap>();
    bitmap->SetSize(8, 8);
    auto picture = std::make_shared<gui::TPicture>();
    auto icon = std::make_shared<gui::TIcon>();
    auto filePicture = std::make_shared<gridbase::TFilePicture>();
    auto captions = std::make_shared<rtl::TStringList>();
    captions->Add("a");
    captions->Add("b");
    auto object = std::make_shared<rtl::TObject>();
    auto images = std::make_shared<gui::TImageList>();
    const auto none = [](G&) {};
    const auto withImages = [images](G& g) { g.SetGridImages(images.get()); };
    // Reads the type of what was handed back: one of a freed grid is seen.
    const auto ownedBy = [](rtl::TObject* made) {
        if (made) {
            EXPECT_NE(dynamic_cast<rtl::TPersistent*>(made), nullptr);
        }
    };
    const auto st = grid::TStretchMode::StretchWithAspectRatio;
    return {
        {"AddBitmap", none, [bitmap](G& g) { g.AddBitmap(2, 2, bitmap.get(), false, H::haLeft, V::vaTop); }},
        {"CreateBitmap", none, [ownedBy](G& g) { ownedBy(g.CreateBitmap(2, 2, false, H::haLeft, V::vaTop)); }},
        {"AddPicture", none, [picture, st](G& g) { g.AddPicture(2, 2, picture.get(), false, st, 2, H::haLeft, V::vaTop); }},
        {"CreatePicture", none,
         [ownedBy, st](G& g) { ownedBy(g.CreatePicture(2, 2, false, st, 2, H::haLeft, V::vaTop)); }},
        {"AddFilePicture", none,
         [filePicture, st](G& g) { g.AddFilePicture(2, 2, filePicture.get(), false, st, 2, H::haLeft, V::vaTop); }},
        {"CreateFilePicture", none,
         [ownedBy, st](G& g) { ownedBy(g.CreateFilePicture(2, 2, false, st, 2, H::haLeft, V::vaTop)); }},
        {"AddIcon", none, [icon](G& g) { g.AddIcon(2, 2, icon.get(), H::haLeft, V::vaTop); }},
        {"CreateIcon", none, [ownedBy](G& g) { ownedBy(g.CreateIcon(2, 2, H::haLeft, V::vaTop)); }},
        {"AddImageIdx", withImages, [](G& g) { g.AddImageIdx(2, 2, 0, H::haLeft, V::vaTop); }},
        {"AddDataImage", withImages, [](G& g) { g.AddDataImage(2, 2, 0, H::haLeft, V::vaTop); }},
        {"AddMultiImage", withImages, [](G& g) { g.AddMultiImage(2, 2, 0, H::haLeft, V::vaTop); }},
        {"AddProgress", none, [](G& g) { g.AddProgress(2, 2, gui::clRed, gui::clWhite); }},
        {"AddExProgress", none, [](G& g) { g.AddExProgress(2, 2, 0, 10); }},
        {"AddProgressPie", none, [](G& g) { g.AddProgressPie(2, 2, gui::clRed, 40); }},
        {"AddRangeIndicator", none, [](G& g) { g.AddRangeIndicator(2, 2, 10, gui::clRed, gui::clBlue, true); }},
        {"AddComment", none, [](G& g) { g.AddComment(2, 2, "note"); }},
        {"AddBalloon", none, [](G& g) { g.AddBalloon(2, 2, "title", "text", grid::TBalloonIcon{}); }},
        {"AddScrollBar", none, [](G& g) { g.AddScrollBar(2, 2, true); }},
        {"AddMarker", none, [](G& g) { g.AddMarker(1, 1, 1, 2); }},
        {"AddButton", none, [](G& g) { g.AddButton(2, 2, 20, 10, "ok", H::haLeft, V::vaTop); }},
        {"AddBitButton", none, [bitmap](G& g) { g.AddBitButton(2, 2, 20, 10, "ok", bitmap.get(), H::haLeft, V::vaTop); }},
        {"CreateBitButton", none, [ownedBy](G& g) { ownedBy(g.CreateBitButton(2, 2, 20, 10, "ok", H::haLeft, V::vaTop)); }},
        {"AddRotated", none, [](G& g) { g.AddRotated(2, 2, 90, "turned"); }},
        {"SetRotated", none, [](G& g) { g.SetRotated(1, 1, 45); }},
        {"AddInterfacedCell", none, [object](G& g) { g.AddInterfacedCell(2, 2, object.get()); }},
        {"AddCheckBox", none, [](G& g) { g.AddCheckBox(2, 2, true, true); }},
        {"AddCheckBoxColumn", none, [](G& g) { g.AddCheckBoxColumn(1, true, true); }},
        {"AddRadioButton", none, [](G& g) { g.AddRadioButton(2, 2, true); }},
        {"AddRadioButtonColumn", none, [](G& g) { g.AddRadioButtonColumn(1); }},
        {"AddRadio", none, [captions](G& g) { g.AddRadio(2, 2, 0, 1, captions.get()); }},
        {"CreateRadio", none, [](G& g) {
             if (rtl::TStringList* list = g.CreateRadio(2, 2, 0, 0)) list->Add("c");
         }},
        {"AddNode", none, [](G& g) { g.AddNode(2, 3); }},
        {"FooterCanvas", none, [](G& g) {
             if (gui::TCanvas* c = g.FooterCanvas()) c->TextWidth("w");
         }},
    };
}

TEST_F(StoppedFixture, AHandlerFreeingTheGridAtAnyCallStopsEveryCallAttachingACellObject)
{
    for (const TFreedGridKind& kind : FreedGridKinds())
        for (const TFreedRun& run : FreedCellObjectRuns()) {
            SCOPED_TRACE(std::string(run.Name) + " on a grid with " + kind.Name);
            // A graphic put into a cell that holds a text and a record asks
            // no handler (the text read to keep the record is the stored
            // one): such a run has nothing to sweep.
            SweepFreedRunReached(*this, kind, run.Prepare, run.Run, 6, 6);
        }
}

// A file run of the sweep: a load, insert or append reading Source, or a
// save writing Target.  A save's target holds Earlier (bytes, or the bytes
// of the file it names) before each run: a run the freed grid stopped
// leaves it so, and no other file behind.
struct TFreedFileRun {
    const char* Name;
    std::function<void(TExStringGrid&)> Run;
    std::string Target;   // the file a save writes; empty for a load or a stream
    std::string Earlier;  // its content before the run
    bool Save = false;    // a save: a freed grid is told with kGridFreedInSave
    std::function<void(TExStringGrid&)> Prepare = {};  // before the handlers are armed
};

// The name, size and a hash of the bytes of every file below dir.
std::string FolderContent(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> content;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string& about = content[e.path().lexically_relative(dir).string()];
        if (!e.is_regular_file()) {
            about = "folder";
            continue;
        }
        const std::string bytes = gridio::ReadWholeFile(e.path().string());
        about = std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(bytes));
    }
    std::string s;
    for (const auto& [name, about] : content) s += name + ": " + about + "\n";
    return s;
}

// The sources the loads read, written once from a plain grid of the
// sweep's size: every format's file and stream, a workbook, a document,
// and a database.
struct TFreedFileSources {
    std::string Native, Csv, Fixed, Xml, Bin, Book, Doc, Db, Text;
    std::string NativeStream, BinStream;
    std::string Look;  // the grid's visual properties
};

TFreedFileSources WriteFreedFileSources(StoppedFixture& fx, const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const auto at = [&](const char* name) { return (dir / name).string(); };
    TFreedFileSources s{at("s.txt"), at("s.csv"), at("s.fix"), at("s.xml"),  at("s.bin"),
                        at("s.xlsx"), at("s.docx"), at("s.db"), at("s.asc"), "", "", at("s.look")};
    std::unique_ptr<TExStringGrid> src(fx.NewGrid(5, 5));
    TGridFiles files(*src);
    files.SaveToFile(s.Native, false);
    files.SaveToCSV(s.Csv, false);
    std::vector<int> widths;
    files.SaveToFixed(s.Fixed, widths);
    files.SaveToXML(s.Xml, "list", "rec", nullptr, true);
    files.SaveToASCII(s.Text, false);
    gridio::SaveToBinFile(*src, s.Bin);
    gridio::SaveVisualProps(*src, s.Look);
    TGridOffice(*src).SaveToXLSSheet(s.Book, "S");
    TGridOffice(*src).SaveToDOC(s.Doc, true);
    db::ExecuteSQLiteScript(s.Db, "CREATE TABLE T(A TEXT, B TEXT);INSERT INTO T VALUES('a', 'b'), ('c', 'd');");
    rtl::TStringStream native, bin;
    files.SaveToStream(native);
    gridio::SaveToBinStream(*src, bin);
    s.NativeStream = native.DataString();
    s.BinStream = bin.DataString();
    return s;
}

// Four small pictures for the cells of a run (the grid does not own them).
std::shared_ptr<std::vector<std::unique_ptr<gui::TBitmap>>> Pictures()
{
    auto pictures = std::make_shared<std::vector<std::unique_ptr<gui::TBitmap>>>();
    for (int i = 0; i < 4; ++i) {
        pictures->push_back(std::make_unique<gui::TBitmap>());
        pictures->back()->SetWidth(8);
        pictures->back()->SetHeight(8);
    }
    return pictures;
}

void PrintTo(TExStringGrid& g, const std::string& pdf)
{
    gui::TPrinter device;
    device.SetOutputFileName(pdf);
    gridio::TGridPrinter(g).Print(device);
}

// A preview of a grid with a fixed row and column, repeated on each page.
void Preview(TExStringGrid& g, gridio::TFitToPage fit)
{
    gridio::TPrintSettings* ps = gridio::PrintSettingsOf(g);
    ps->FitToPage = fit;
    ps->RepeatFixedRows = true;
    ps->RepeatFixedCols = true;
    gui::TBitmap page;
    page.SetSize(400, 560);
    gridio::TGridPrinter(g).PrintPreview(page.Canvas(), gui::TRect{0, 0, 400, 560});
}

std::vector<TFreedFileRun> FreedFileRuns(const TFreedFileSources& s, const std::filesystem::path& out)
{
    using G = TExStringGrid;
    const auto to = [&](const char* name) { return (out / name).string(); };
    // A stream of bytes, fresh for each run.
    const auto stream = [](const std::string& bytes) { return std::make_shared<rtl::TStringStream>(bytes); };
    const std::string earlier = "earlier content\r\n";
    const std::string t = to("t.txt"), csv = to("t.csv"), fix = to("t.fix"), xml = to("t.xml"), bin = to("t.bin"),
                      xlsx = to("t.xlsx"), docx = to("t.docx"), html = to("t.htm"), asc = to("t.asc"),
                      pdf = to("t.pdf");
    return {
        // Loads, inserts and appends.
        {"native file load", [&s](G& g) { TGridFiles(g).LoadFromFile(s.Native); }, "", ""},
        {"native stream load", [&s, stream](G& g) { TGridFiles(g).LoadFromStream(*stream(s.NativeStream)); }, "", ""},
        {"CSV load", [&s](G& g) { TGridFiles(g).LoadFromCSV(s.Csv, -1); }, "", ""},
        {"CSV insert", [&s](G& g) { TGridFiles(g).InsertFromCSV(s.Csv, -1); }, "", ""},
        {"fixed-width load", [&s](G& g) { TGridFiles(g).LoadFromFixed(s.Fixed, {1, 6, 11, 16}, true, -1); }, "", ""},
        {"XML load", [&s](G& g) { TGridFiles(g).LoadFromXML(s.Xml, false); }, "", ""},
        {"XML load, a level to a row", [&s](G& g) { TGridFiles(g).LoadFromXML(s.Xml, true); }, "", ""},
        {"cell stream file load", [&s](G& g) { gridio::LoadFromBinFile(g, s.Bin); }, "", ""},
        {"cell stream load", [&s, stream](G& g) { gridio::LoadFromBinStream(g, *stream(s.BinStream)); }, "", ""},
        {"workbook load", [&s](G& g) { TGridOffice(g).LoadFromXLS(s.Book); }, "", ""},
        {"workbook sheet load", [&s](G& g) { TGridOffice(g).LoadFromXLSSheet(s.Book, "S"); }, "", ""},
        {"database load", [&s](G& g) { TGridOffice(g).LoadFromMDBTable(s.Db, "T"); }, "", ""},
        // Its colour line makes the floating footer's panel, whose handler is told.
        {"visual properties load", [&s](G& g) { gridio::LoadVisualProps(g, s.Look); }, "", ""},
        {"dropped CSV file",
         [&s](G& g) {
             g.DragDropSettings()->SetOleDropTarget(true);
             rtl::TStringList one;
             one.Add(s.Csv);
             g.GridDropTarget()->DropFiles(gui::TPoint{5, 5}, &one);
         },
         "", ""},
        // Saves and appends to files.
        {"native file save", [t](G& g) { TGridFiles(g).SaveToFile(t, false); }, t, earlier, true},
        {"CSV save", [csv](G& g) { TGridFiles(g).SaveToCSV(csv, false); }, csv, earlier, true},
        {"CSV append", [csv](G& g) { TGridFiles(g).AppendToCSV(csv, false); }, csv, s.Csv, true},
        {"fixed-width save",
         [fix](G& g) {
             std::vector<int> widths;
             TGridFiles(g).SaveToFixed(fix, widths);
         },
         fix, earlier, true},
        {"XML save", [xml](G& g) { TGridFiles(g).SaveToXML(xml, "list", "rec", nullptr, true); }, xml, earlier, true},
        {"HTML save", [html](G& g) { TGridFiles(g).SaveToHTML(html, false); }, html, earlier, true},
        {"HTML append", [html](G& g) { TGridFiles(g).AppendToHTML(html); }, html, earlier, true},
        {"ASCII save", [asc](G& g) { TGridFiles(g).SaveToASCII(asc, false); }, asc, earlier, true},
        {"ASCII append", [asc](G& g) { TGridFiles(g).AppendToASCII(asc, false); }, asc, s.Text, true},
        {"cell stream file save", [bin](G& g) { gridio::SaveToBinFile(g, bin); }, bin, earlier, true},
        {"workbook save", [xlsx](G& g) { TGridOffice(g).SaveToXLS(xlsx, true); }, xlsx, earlier, true},
        {"workbook sheet save", [xlsx](G& g) { TGridOffice(g).SaveToXLSSheet(xlsx, "S"); }, xlsx, s.Book, true},
        {"document save", [docx](G& g) { TGridOffice(g).SaveToDOC(docx, true); }, docx, earlier, true},
        {"document append", [docx](G& g) { TGridOffice(g).AppendToDoc(docx, ""); }, docx, s.Doc, true},
        // Saves to a stream or a string.
        {"native stream save", [](G& g) { rtl::TMemoryStream m; TGridFiles(g).SaveToStream(m); }, "", "", true},
        {"cell stream save", [](G& g) { rtl::TMemoryStream m; gridio::SaveToBinStream(g, m); }, "", "", true},
        {"cell stream save of a rectangle",
         [](G& g) {
             rtl::TMemoryStream m;
             gridio::SaveRectToBinStream(g, gui::TRect{1, 1, 3, 3}, m);
         },
         "", "", true},
        {"HTML text", [out](G& g) { TGridFiles(g).SaveToHTMLString(out.string() + "/"); }, "", "", true},
        // The pictures it writes beside go again with a run the freed grid stopped.
        {"HTML text with pictures", [out](G& g) { TGridFiles(g).SaveToHTMLString(out.string() + "/"); }, html, earlier, true,
         [pictures = Pictures()](G& g) {
             for (int r = 1; r < 5; ++r)
                 g.AddBitmap(2, r, (*pictures)[r - 1].get(), false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop);
             g.HTMLSettings()->SetExportImages(true);
         }},
        // Print and preview (a freed print's job is aborted: see the print test below).
        {"print", [pdf](G& g) { PrintTo(g, pdf); }, "", ""},
        {"print of the selected rows",
         [pdf](G& g) {
             g.SetSelection({1, 1, 3, 3});
             gui::TPrinter device;
             device.SetOutputFileName(pdf);
             gridio::TGridPrinter(g).PrintSelectedRows(device);
         },
         "", ""},
        {"print preview", [](G& g) { Preview(g, gridio::TFitToPage::fpNever); }, "", ""},
        {"print preview fit to page, fixed rows and columns repeated",
         [](G& g) { Preview(g, gridio::TFitToPage::fpAlways); }, "", ""},
        {"print draw",
         [](G& g) {
             gui::TBitmap page;
             page.SetSize(400, 560);
             gridio::TGridPrinter(g).PrintDraw(page.Canvas(), gui::TRect{0, 0, 400, 560});
         },
         "", ""},
    };
}

TEST_F(StoppedFixture, AHandlerFreeingTheGridAtAnyCallStopsEveryFileLoadAndSaveAndLeavesTheEarlierFile)
{
    const TFreedFileSources sources = WriteFreedFileSources(*this, Dir / "sources");
    const std::filesystem::path out = Dir / "out";
    for (const TFreedGridKind& kind : FreedGridKinds())
        for (const TFreedFileRun& run : FreedFileRuns(sources, out)) {
            SCOPED_TRACE(std::string(run.Name) + " on a grid with " + kind.Name);
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
            const std::string earlier = std::filesystem::exists(run.Earlier)
                                            ? gridio::ReadWholeFile(run.Earlier)
                                            : run.Earlier;
            std::string before;
            const auto prepare = [&](TExStringGrid& g) {
                if (run.Prepare) run.Prepare(g);
                if (run.Target.empty()) return;
                gridio::WriteWholeFile(run.Target, earlier);
                before = FolderContent(out);
            };
            const auto stopped = [&](int k) {
                if (run.Target.empty()) return;
                EXPECT_EQ(FolderContent(out), before) << "freed at call " << k << ": a file was written";
            };
            // A save tells its caller that it stopped; a load ends quietly.
            SweepFreedRun(*this, kind, prepare, run.Run, 5, 5, stopped, gridio::kGridFreedInSave, false, run.Save);
        }
}

// The runs that grow or load a grid holding a merged block: the block is
// kept through the rows and columns added, and the new cells' records ask
// the look handlers (which free or cut the grid there).
std::vector<TFreedRun> MergedBlockRuns(StoppedFixture& fx)
{
    using G = TExStringGrid;
    std::string cells;
    {
        std::unique_ptr<G> src(fx.NewGrid(5, 5));
        src->MergeCells(1, 1, 2, 2);
        src->AddCheckBox(3, 3, true, false);
        rtl::TStringStream s;
        gridio::SaveToBinStream(*src, s);
        cells = s.DataString();
    }
    const std::string csv = fx.File("merged.csv");
    gridio::WriteWholeFile(csv, "a,b,c\r\nd,e,f\r\ng,h,i\r\n");
    const auto loadAt = [cells](gui::TPoint at) {
        return [cells, at](G& g) {
            rtl::TStringStream s(cells);
            gridio::LoadAtPointFromBinStream(g, at, s);
        };
    };
    // The grid's own cell-format copy (or cut) of (1,3)-(3,5), to be pasted
    // at a cell from which the block grows the rows.
    const auto ownCopy = [](bool cut, gui::TGridRect at) {
        return [cut, at](G& g) {
            g.Navigation()->SetAllowFmtClipboard(true);
            g.SetSelection({1, 3, 3, 5});
            if (cut) TGridClipboard(g).CutSelectionToClipboard();
            else TGridClipboard(g).CopySelectionToClipboard();
            g.SetSelection(at);
        };
    };
    const auto paste = [](G& g) { g.PasteSelectionFromClipboard(); };
    const auto none = [](G&) {};
    return {
        {"cell stream load", none,
         [cells](G& g) {
             rtl::TStringStream s(cells);
             gridio::LoadFromBinStream(g, s);
         }},
        {"cell stream load at (2,2)", none, loadAt({2, 2})},
        {"cell stream load at (1,4)", none, loadAt({1, 4})},
        {"CSV insert with the floating footer",
         [](G& g) {
             g.SetFixedFooters(0);
             g.FloatingFooter()->SetVisible(true);
         },
         [csv](G& g) { TGridFiles(g).InsertFromCSV(csv, -1); }},
        {"own cell-format paste at (2,5)", ownCopy(false, {2, 5, 2, 5}), paste},
        {"own cell-format cut pasted at (3,5)", ownCopy(true, {3, 5, 3, 5}), paste},
    };
}

// A block, a footer row, a hidden row and column, a line break and a check box.
TFreedGridKind MergedBlockKind()
{
    return {"a merged block and a footer row", [](TExStringGrid& g, gui::TForm&) {
                g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
                g.Navigation()->SetAllowClipboardRowGrow(true);
                g.Navigation()->SetAllowClipboardColGrow(true);
                g.SetFixedFooters(1);
                g.HideColumn(4);
                g.HideRow(3);
                g.MergeCells(1, 4, 2, 2);
                g.SetCells(2, 2, "first\r\nsecond");
                g.AddCheckBox(3, 2, true, false);
            }};
}

void SweepFreedOrCut(StoppedFixture& fx, const std::vector<TFreedRun>& runs)
{
    for (const TFreedRun& run : runs)
        for (const bool shrink : {false, true}) {
            SCOPED_TRACE(std::string(run.Name) + (shrink ? ", the grid cut" : ", the grid freed"));
            SweepFreedRun(fx, MergedBlockKind(), run.Prepare, run.Run, 6, 7, {}, "", shrink);
        }
}

TEST_F(StoppedFixture, AHandlerFreeingOrCuttingTheGridAtAnyCallStopsEveryRunKeepingAMergedBlock)
{
    SweepFreedOrCut(*this, MergedBlockRuns(*this));
}

// The grid's own calls that move, add, remove, hide or show rows and
// columns past the block (rows 4..5, columns 1..2): each merges it again
// after the change, asking the look handlers of its new cells.
TEST_F(StoppedFixture, AHandlerFreeingOrCuttingTheGridAtAnyCallStopsEveryRowAndColumnCallKeepingAMergedBlock)
{
    using G = TExStringGrid;
    const auto none = [](G&) {};
    const auto filtered = [](G& g) {
        grid::TFilterData* f = g.Filter()->Add();
        f->SetColumn(int16_t{3});
        f->SetCondition("t3.1");
    };
    const auto node = [](G& g) { g.AddNode(1, 5); };
    SweepFreedOrCut(*this, {
        {"rows inserted inside the block", none, [](G& g) { g.InsertRows(5, 2); }},
        {"a row of the block removed", none, [](G& g) { g.RemoveRows(4, 1); }},
        {"columns inserted inside the block", none, [](G& g) { g.InsertCols(2, 2); }},
        {"a column of the block removed", none, [](G& g) { g.RemoveCols(2, 1); }},
        {"a column moved across the block", none, [](G& g) { g.MoveColumn(1, 3); }},
        {"a filter applied", filtered, [](G& g) { g.ApplyFilter(); }},
        {"a filter taken back",
         [filtered](G& g) {
             filtered(g);
             g.ApplyFilter();
         },
         [](G& g) { g.RemoveAllFilters(); }},
        {"a node around the block contracted", node, [](G& g) { g.ContractNode(1); }},
        {"a node around the block expanded",
         [node](G& g) {
             node(g);
             g.ContractNode(1);
         },
         [](G& g) { g.ExpandNode(1); }},
    });
}

// A handler freeing the grid inside a printed page: the job is aborted, so
// the file printed before stays as it was (no half page goes out).
TEST_F(StoppedFixture, AHandlerFreeingTheGridInsideAPrintedPageAbortsTheJob)
{
    const std::string pdf = File("earlier.pdf");
    gridio::WriteWholeFile(pdf, "earlier content");
    auto* g = NewGrid(5, 5);
    const rtl::TFreeWatch alive(g);
    gui::TPrinter device;
    device.SetOutputFileName(pdf);
    {
        gridio::TGridPrinter printer(*g);
        bool drawing = false;
        printer.OnPrintPage = [&drawing](rtl::TObject*, gui::TCanvas*, int, int, int) { drawing = true; };
        g->OnGetDisplText = [&drawing, g](rtl::TObject*, int, int, std::string&) {
            if (drawing) delete g;
        };
        EXPECT_NO_THROW(printer.Print(device));
    }
    EXPECT_TRUE(alive.Freed());
    EXPECT_FALSE(device.Printing());
    EXPECT_EQ(gridio::ReadWholeFile(pdf), "earlier content");
    if (!alive.Freed()) delete g;
}

} // namespace GridStoppedLoadTest
