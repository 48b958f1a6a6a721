// Clipboard and HTML export speed over 100,000 rows x 10 columns (target:
// each call under 1 s): copy, cut (with an undo component linked), paste
// into a grid of that size and into a grid of two rows that grows to hold
// it, the whole-clipboard paste, a one-cell paste (text and private
// format) and a one-row CSV insert into the filled grid, the smart fills of a 100,000-row
// selection (number series, one value over 10 columns, a repeated text
// pattern, a one-column block pasted again down every row), the private
// cell format over 65,000 rows, and the HTML export as a string, a file, an
// XHTML file and the clipboard's HTML.  Reports the times and always
// succeeds.
//
//   build/tests/gridio_clipboard_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_clipboard_bench {

// 10,000 rows in the quick mode, the private format over as many.
const int kRows = tectest::QuickBench() ? 10000 : 100000;
const int kFormatRows = std::min(65000, kRows);
const std::string kLastCell = "r" + std::to_string(kRows) + "c10";

grid::TExStringGrid* MakeGrid(gui::TForm& form, int rows, bool filled)
{
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 600, 400);
    g->SetColCount(11);
    g->SetRowCount(rows + 1);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    if (filled)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 10; ++c) g->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    return g;
}

// Elapsed time and the processor time of the process, which a busy
// machine changes less.
void Time(const char* what, const std::function<void()>& run, const std::function<std::string()>& check = {})
{
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    run();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    const std::string wrong = check ? check() : std::string();
    std::printf("%-52s %9.1f ms (processor %8.1f ms) %s\n", what, ms, cpuMs,
                wrong.empty() ? "" : ("(" + wrong + ")").c_str());
    std::fflush(stdout);
}

std::string Expect(grid::TExStringGrid* g, int c, int r, const std::string& v)
{
    return g->Cells(c, r) == v ? std::string() : "cell " + std::to_string(c) + "," + std::to_string(r) + " is \"" +
                                                     g->Cells(c, r) + "\", not \"" + v + "\"";
}

} // namespace grid_clipboard_bench

int main(int, char**)
{
    using namespace grid_clipboard_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gridio::InstallGridIOHooks();
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 640, 480);
    std::printf("(target: each call under 1000 ms)\n");
    if (tectest::QuickBench()) std::printf("quick mode: %d rows where the names say 100,000 or 65,000\n", kRows);

    auto* src = MakeGrid(form, kRows, true);
    src->SetSelection({1, 1, 10, kRows});
    Time("CopyToClipBoard (save range) 100,000 x 11", [&] { gridio::TGridClipboard(*src).CopyToClipBoard(); });
    Time("CopySelectionToClipboard 100,000 x 10", [&] { gridio::TGridClipboard(*src).CopySelectionToClipboard(); });

    auto* dst = MakeGrid(form, kRows, false);
    dst->SetSelection({1, 1, 1, 1});
    Time("PasteSelectionFromClipboard into 100,000 rows", [&] { gridio::TGridClipboard(*dst).PasteSelectionFromClipboard(); },
         [&] { return Expect(dst, 10, kRows, kLastCell); });

    auto* grow = MakeGrid(form, 1, false);
    grow->SetSelection({1, 1, 1, 1});
    Time("PasteSelectionFromClipboard into 2 rows, growing", [&] { gridio::TGridClipboard(*grow).PasteSelectionFromClipboard(); },
         [&] { return grow->RowCount() == kRows + 1 ? Expect(grow, 10, kRows, kLastCell) : "rows " + std::to_string(grow->RowCount()); });

    auto* whole = MakeGrid(form, 1, false);
    whole->SetSaveFixedCells(false);  // pasted at (1, 1)
    Time("PasteFromClipboard into 2 rows, growing", [&] { gridio::TGridClipboard(*whole).PasteFromClipboard(); },
         [&] { return Expect(whole, 10, kRows, kLastCell); });

    auto* insert = MakeGrid(form, 1, false);
    insert->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
    insert->SetSelection({1, 1, 1, 1});
    Time("paste with paInsert, 100,000 rows inserted", [&] { gridio::TGridClipboard(*insert).PasteSelectionFromClipboard(); },
         [&] { return Expect(insert, 10, kRows, kLastCell); });

    // Every pasted line inserted above the filled grid's rows: the rows go in
    // as one block, so the time follows the rows (not rows x lines).
    auto* insertAbove = MakeGrid(form, kRows, true);
    insertAbove->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
    std::string lines;
    for (int i = 1; i <= kRows; ++i) lines += "p" + std::to_string(i) + "\tq\r\n";
    Time("paste with paInsert above 100,000 filled rows", [&] {
        int l = 0, f = 0;
        insertAbove->PasteTextAtCell(1, 1, l, f, lines);
    }, [&] {
        return insertAbove->RowCount() == 2 * kRows + 1 ? Expect(insertAbove, 1, kRows + 1, "r1c1")
                                                        : "rows " + std::to_string(insertAbove->RowCount());
    });
    // The same paste stopped by a handler on its last cell: taken back whole.
    insertAbove->RemoveRows(1, kRows);
    int calls = 0;
    insertAbove->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
        if (++calls == 2 * kRows) throw std::runtime_error("stop");
    };
    Time("  the same paste taken back at its last cell", [&] {
        int l = 0, f = 0;
        try {
            insertAbove->PasteTextAtCell(1, 1, l, f, lines);
        } catch (const std::runtime_error&) {
        }
    }, [&] {
        return insertAbove->RowCount() == kRows + 1 ? Expect(insertAbove, 1, 1, "r1c1")
                                                    : "rows " + std::to_string(insertAbove->RowCount());
    });
    delete insertAbove;

    // An empty line between every two pasted lines keeps an old row between
    // the inserted ones: the rows still go in at once (a run per line made
    // this quadratic).
    auto* spaced = MakeGrid(form, kRows, true);
    spaced->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
    std::string spacedLines;
    for (int i = 1; i <= kRows / 2; ++i) spacedLines += "p" + std::to_string(i) + "\tq\r\n\r\n";
    Time("paste with paInsert, an empty line after each line (rows / 2 lines)", [&] {
        int l = 0, f = 0;
        spaced->PasteTextAtCell(1, 1, l, f, spacedLines);
    }, [&] {
        if (spaced->RowCount() != kRows + 1 + kRows / 2) return "rows " + std::to_string(spaced->RowCount());
        // An empty line writes its one empty field into the row it keeps.
        const std::string rows = Expect(spaced, 1, 1, "p1") + Expect(spaced, 2, 2, "r1c2") + Expect(spaced, 1, 3, "p2");
        return rows + Expect(spaced, 1, kRows + kRows / 2, "r" + std::to_string(kRows) + "c1");
    });
    delete spaced;

    // Small changes to a filled grid: what they cost follows the change.
    gui::Clipboard()->SetAsText("one");
    dst->SetSelection({2, 5, 2, 5});
    Time("one-cell text paste into 100,000 rows", [&] { gridio::TGridClipboard(*dst).PasteSelectionFromClipboard(); },
         [&] { return Expect(dst, 2, 5, "one"); });
    const std::string oneRow = (std::filesystem::temp_directory_path() / "gridio-clip-bench-one-row.csv").string();
    { std::ofstream(oneRow) << "x1,x2,x3\r\n"; }
    Time("one-row InsertFromCSV into 100,000 rows", [&] { gridio::TGridFiles(*dst).InsertFromCSV(oneRow, -1); },
         [&] { return Expect(dst, 0, dst->RowCount() - 1, "x1"); });
    std::filesystem::remove(oneRow);
    src->Navigation()->SetAllowFmtClipboard(true);
    src->SetSelection({1, 1, 1, 1});
    gridio::TGridClipboard(*src).CopySelectionToClipboard();
    src->Navigation()->SetAllowFmtClipboard(false);
    dst->Navigation()->SetAllowFmtClipboard(true);
    dst->SetSelection({3, 7, 3, 7});
    Time("one-cell private-format paste into 100,000 rows", [&] { gridio::TGridClipboard(*dst).PasteSelectionFromClipboard(); },
         [&] { return Expect(dst, 3, 7, "r1c1"); });
    dst->Navigation()->SetAllowFmtClipboard(false);
    // A fill of two cells at the top: its take-back copies the rows it fills.
    gui::Clipboard()->SetAsText("two");
    dst->Navigation()->SetAllowSmartClipboard(true);
    dst->SetSelection({4, 1, 4, 2});
    Time("smart fill of 2 cells into 100,000 rows", [&] { gridio::TGridClipboard(*dst).PasteSelectionFromClipboard(); },
         [&] { return Expect(dst, 4, 2, "two"); });
    dst->Navigation()->SetAllowSmartClipboard(false);

    auto* undo = new gridbase::ZAdiZaviDuraRavi(&form);
    dst->SetUndoRedo(undo);
    dst->SetSelection({1, 1, 10, kRows});
    Time("CutSelectionToClipboard 100,000 x 10, undo linked", [&] { gridio::TGridClipboard(*dst).CutSelectionToClipboard(); },
         [&] { return Expect(dst, 10, kRows, ""); });
    Time("  one undo of that cut", [&] { undo->Undo(); }, [&] { return Expect(dst, 10, kRows, kLastCell); });
    // Its take-back notes the history: the cost follows the paste, not the
    // million steps the history holds.
    gui::Clipboard()->SetAsText("late");
    dst->SetSelection({2, 9, 2, 9});
    Time("  one-cell text paste with that history", [&] { gridio::TGridClipboard(*dst).PasteSelectionFromClipboard(); },
         [&] { return Expect(dst, 2, 9, "late"); });
    dst->SetUndoRedo(nullptr);
    Time("CutToClipboard (save range) 100,000 x 10", [&] { gridio::TGridClipboard(*dst).CutToClipboard(); },
         [&] { return Expect(dst, 10, kRows, ""); });

    // Smart fills of a 100,000-row selection.
    auto* fill = MakeGrid(form, kRows, false);
    fill->Navigation()->SetAllowSmartClipboard(true);
    gui::Clipboard()->SetAsText("1\r\n2\r\n");
    fill->SetSelection({1, 1, 1, kRows});
    Time("number series down 100,000 rows", [&] { fill->PasteSelectionFromClipboard(); },
         [&] { return Expect(fill, 1, kRows, std::to_string(kRows)); });
    gui::Clipboard()->SetAsText("v");
    fill->SetSelection({1, 1, 10, kRows});
    Time("one value over 100,000 x 10", [&] { fill->PasteSelectionFromClipboard(); },
         [&] { return Expect(fill, 10, kRows, "v"); });
    gui::Clipboard()->SetAsText("a\r\nb\r\n");
    fill->SetSelection({2, 1, 2, kRows});
    Time("text pattern down 100,000 rows", [&] { fill->PasteSelectionFromClipboard(); },
         [&] { return Expect(fill, 2, kRows, "b"); });
    gui::Clipboard()->SetAsText("p\r\nq");
    fill->SetSelection({3, 1, 4, kRows});
    Time("one-column block pasted again down 100,000 rows", [&] { fill->PasteSelectionFromClipboard(); },
         [&] { return Expect(fill, 3, kRows, "p"); });

    // The private cell format reaches 65,535 rows.
    src->Navigation()->SetAllowFmtClipboard(true);
    src->SetSelection({1, 1, 10, kFormatRows});
    Time("copy with the private format, 65,000 x 10", [&] { gridio::TGridClipboard(*src).CopySelectionToClipboard(); });
    auto* fmt = MakeGrid(form, 1, false);
    fmt->Navigation()->SetAllowFmtClipboard(true);
    fmt->SetSelection({1, 1, 1, 1});
    Time("paste of the private format, 65,000 x 10", [&] { gridio::TGridClipboard(*fmt).PasteSelectionFromClipboard(); },
         [&] { return Expect(fmt, 10, kFormatRows, "r" + std::to_string(kFormatRows) + "c10"); });
    src->Navigation()->SetAllowFmtClipboard(false);

    const auto dir = std::filesystem::temp_directory_path() /
                     ("gridio-clip-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "grid.html").string();
    std::string html;
    Time("SaveToHTMLString 100,000 x 10", [&] { html = gridio::TGridFiles(*src).SaveToHTMLString(""); },
         [&] { return html.find(">" + kLastCell + "</td>") != std::string::npos ? "" : "last cell missing"; });
    Time("SaveToHTML 100,000 x 10", [&] { gridio::TGridFiles(*src).SaveToHTML(file, false); });
    Time("AppendToHTML 100,000 x 10 to that file", [&] { gridio::TGridFiles(*src).AppendToHTML(file); });
    src->HTMLSettings()->SetXHTML(true);
    src->HTMLSettings()->SetConvertSpecialChars(true);
    src->SetURLShow(true);
    Time("SaveToHTML XHTML, links, entities 100,000 x 10", [&] { gridio::TGridFiles(*src).SaveToHTML(file, false); });
    Time("AppendToHTML XHTML 100,000 x 10", [&] { gridio::TGridFiles(*src).AppendToHTML(file); });
    src->HTMLSettings()->SetXHTML(false);
    Time("CopyToClipBoardAsHTML 100,000 x 10", [&] { gridio::TGridClipboard(*src).CopyToClipBoardAsHTML(); });
    std::filesystem::remove_all(dir);
    return 0;
}
