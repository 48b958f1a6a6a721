// Grid file speed: SaveToCSV and LoadFromCSV of 100,000 rows x 10 columns
// (target: each under 1 s on one core) and the native text stream of the
// same grid, the binary cell stream of 10,000 cells with properties
// (target under 0.5 s), and SaveToASCII of 65,000 x 6 beside SaveToCSV of
// the same grid; then every other whole-grid file at 100,000 rows (native
// text file and stream, InsertFromCSV, fixed width, XML, column states; the
// binary stream at its largest, 65,535 rows), each with a target of 1 s.
// Reports the times and always succeeds.
//
//   build/tests/gridio_files_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gridio/GridBinary.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"
#include "tests/common/BenchMode.h"

namespace grid_files_bench {

// Returns the milliseconds elapsed since start on the steady clock, as a double so that times
// under one millisecond still show.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace grid_files_bench

int main(int, char**)
{
    using namespace grid_files_bench;
    // Overwrites any earlier value so that the form and grids are created on Qt's offscreen
    // platform and the bench runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gridio::InstallGridIOHooks();  // the XML import's DOM object
    gui::TForm form(nullptr);
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    // The fixed column 0 and row 0 stay empty: the data fills columns 1 to 10 and rows 1 to
    // 100,000, and SetSaveFixedCells(false) keeps the writers off the fixed cells.
    g->SetColCount(11);
    g->SetRowCount(100001);
    g->SetSaveFixedCells(false);
    for (int r = 1; r <= 100000; ++r)
        for (int c = 1; c <= 10; ++c) g->SetCells(c, r, "r" + std::to_string(r) + (c % 3 ? "" : ",\"x\""));
    const std::string file =
        (std::filesystem::temp_directory_path() / ("gridio-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".csv")).string();

    gridio::TGridFiles files(*g);
    auto start = std::chrono::steady_clock::now();
    files.SaveToCSV(file, false);
    const double save = Since(start);

    auto* h = new grid::TExStringGrid(&form);
    h->SetParent(&form);
    h->SetSaveFixedCells(false);
    gridio::TGridFiles in(*h);
    start = std::chrono::steady_clock::now();
    in.LoadFromCSV(file, -1);
    const double load = Since(start);
    // Checks the row count and one quoted cell, so a reader that splits at the embedded comma
    // reports CONTENT WRONG.
    const bool intact = h->RowCount() == 100001 && h->Cells(3, 50000) == "r50000,\"x\"";
    // The file is removed before the quick-mode return, so neither path leaves it behind.
    std::filesystem::remove(file);
    // The CSV lines are kept in a lambda so that a full run prints them at the end, together with
    // the other results.
    const auto printCsv = [&] {
        std::printf("SaveToCSV 100000 x 10:   %8.1f ms (target < 1000)\n", save);
        std::printf("LoadFromCSV 100000 x 10: %8.1f ms (target < 1000)%s\n", load, intact ? "" : "  CONTENT WRONG");
    };
    // The quick mode stops after the first step.
    if (tectest::QuickBench()) {
        printCsv();
        return 0;
    }

    rtl::TMemoryStream stream;
    start = std::chrono::steady_clock::now();
    files.SaveToStream(stream);
    // The save leaves the position at the end; without rewinding, the load would start there. The
    // timed figure covers both save and load.
    stream.SetPosition(0);
    in.LoadFromStream(stream);
    const double streamed = Since(start);

    auto* b = new grid::TExStringGrid(&form);
    b->SetParent(&form);
    b->SetColCount(10);
    // 10 x 1000 gives the 10,000 cells of the target; each brush colour equals the cell's index,
    // so cell (3, 500) should read back 500 * 10 + 3 = 5003.
    b->SetRowCount(1000);
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c) {
            b->SetCells(c, r, "cell " + std::to_string(r * 10 + c));
            b->GetCellProperties(c, r)->SetBrushColor(static_cast<gui::TColor>(r * 10 + c));
        }
    rtl::TMemoryStream bin;
    start = std::chrono::steady_clock::now();
    gridio::SaveToBinStream(*b, bin);
    const double binSave = Since(start);
    bin.SetPosition(0);
    start = std::chrono::steady_clock::now();
    // Loads into h, which still holds the CSV grid, so the read also replaces existing content.
    gridio::LoadFromBinStream(*h, bin);
    const double binLoad = Since(start);
    // FindCellProperties is tested before BrushColor is read from it, so a cell that lost its
    // properties fails the check instead of being dereferenced.
    const bool binIntact = h->Cells(3, 500) == "cell 5003" && h->FindCellProperties(3, 500) &&
                           h->FindCellProperties(3, 500)->BrushColor() == 5003;

    // The ASCII table against the other writers on 65,000 x 6 cells.
    auto* a = new grid::TExStringGrid(&form);
    a->SetParent(&form);
    a->SetColCount(7);
    a->SetRowCount(65001);
    a->SetSaveFixedCells(false);
    for (int r = 1; r <= 65000; ++r)
        for (int c = 1; c <= 6; ++c) a->SetCells(c, r, c % 2 ? "name " + std::to_string(r) : std::to_string(r * c));
    gridio::TGridFiles asciiFiles(*a);
    // Every writer below writes to this same file, each time replacing what the one before it
    // wrote.
    const std::string asciiFile = file + ".txt";
    start = std::chrono::steady_clock::now();
    asciiFiles.SaveToCSV(asciiFile, false);
    const double asciiCsv = Since(start);
    start = std::chrono::steady_clock::now();
    asciiFiles.SaveToASCII(asciiFile, false);
    const double ascii = Since(start);
    start = std::chrono::steady_clock::now();
    // The call with true is the one the final line reports as UTF-16.
    asciiFiles.SaveToASCII(asciiFile, true);
    const double asciiWide = Since(start);
    a->SetMultilinecells(true);
    // Starting at row 1 and stepping by 10, this gives 6,500 cells in column 2 a line break, which
    // times the multi-line path of the ASCII writer.
    for (int r = 1; r <= 65000; r += 10) a->SetCells(2, r, "two\r\nlines");
    start = std::chrono::steady_clock::now();
    asciiFiles.SaveToASCII(asciiFile, false);
    const double asciiMulti = Since(start);
    start = std::chrono::steady_clock::now();
    // Runs after the multi-line cells were added, so the HTML time includes them.
    asciiFiles.SaveToHTML(asciiFile, false);
    const double asciiHtml = Since(start);
    std::filesystem::remove(asciiFile);

    // The other whole-grid files at 100,000 rows x 10 (the binary stream at
    // its largest, 65,535 rows).
    auto timed = [](const std::function<void()>& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        return Since(t0);
    };
    // Each fresh grid shares the form and skips fixed cells like g, so loaded data lands in
    // columns 1 to 10 and the content checks use the same coordinates.
    auto fresh = [&] {
        auto* t = new grid::TExStringGrid(&form);
        t->SetParent(&form);
        t->SetSaveFixedCells(false);
        return t;
    };
    const std::string other = file + ".other";
    std::string more;
    // Lines are gathered in more and printed only at the end; snprintf cuts any line longer than
    // 159 characters.
    auto report = [&](const char* name, double ms, bool ok) {
        char line[160];
        std::snprintf(line, sizeof line, "%-34s %8.1f ms (target < 1000)%s\n", name, ms, ok ? "" : "  CONTENT WRONG");
        more += line;
    };
    {
        // Saves always report true; only the loads check content.
        report("SaveToFile 100000 x 10:", timed([&] { files.SaveToFile(other, false); }), true);
        auto* t = fresh();
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromFile(other); });
        report("LoadFromFile 100000 x 10:", ms, t->Cells(3, 50000) == "r50000,\"x\"");
    }
    {
        rtl::TMemoryStream s;
        report("SaveToStream 100000 x 10:", timed([&] { files.SaveToStream(s); }), true);
        s.SetPosition(0);
        auto* t = fresh();
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromStream(s); });
        report("LoadFromStream 100000 x 10:", ms, t->Cells(3, 50000) == "r50000,\"x\"");
    }
    {
        // The CSV is written again because the steps before it overwrote other. t is pre-sized to
        // 100,001 rows, so the inserted rows land behind them and the total should be 200,001.
        files.SaveToCSV(other, false);
        auto* t = fresh();
        t->SetColCount(11);
        t->SetRowCount(100001);
        const double ms = timed([&] { gridio::TGridFiles(*t).InsertFromCSV(other, -1); });
        report("InsertFromCSV 100000 behind 100000:", ms, t->RowCount() == 200001);
    }
    {
        std::vector<int> widths;
        // widths is passed empty and read afterwards as the column widths.
        report("SaveToFixed 100000 x 10:", timed([&] { files.SaveToFixed(other, widths); }), true);
        std::vector<int> pos = {1};
        // Turns the widths into 1-based start positions plus the end: widths 7 and 8 give
        // positions 1, 8 and 16.
        for (int w : widths) pos.push_back(pos.back() + w);
        auto* t = fresh();
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromFixed(other, pos, true, -1); });
        report("LoadFromFixed 100000 x 10:", ms, t->Cells(3, 50000) == "r50000,\"x\"");
    }
    {
        report("SaveToXML 100000 x 10:",
               timed([&] { files.SaveToXML(other, "LIST", "REC", nullptr, false); }), true);
        auto* t = fresh();
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromXML(other, false); });
        report("LoadFromXML 100000 x 10:", ms, t->Cells(3, 50000) == "r50000,\"x\"");
    }
    {
        // Records of ten attributes, read with the names as headings and
        // LevelToRow (the first record, without children, goes to row 0).
        std::string doc = "<LIST>\r\n";
        // All ten attributes a0 to a9 of record r hold "r<r>". Because the first record goes to
        // row 0, record r lands in row r - 1, hence "r50001" in row 50,000 and 100,000 rows in
        // all.
        for (int r = 1; r <= 100000; ++r) {
            doc += "<REC";
            for (int c = 0; c < 10; ++c) doc += " a" + std::to_string(c) + "=\"r" + std::to_string(r) + "\"";
            doc += "/>\r\n";
        }
        doc += "</LIST>\r\n";
        {
            // The inner scope ends the stream's life before LoadFromXML opens the file.
            rtl::TFileStream f(other, rtl::fmCreate);
            f.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
        }
        auto* t = fresh();
        t->SetSaveFixedCells(true);
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromXML(other, true); });
        report("LoadFromXML 100000 x 10 attributes, LevelToRow:", ms,
               t->Cells(3, 50000) == "r50001" && t->RowCount() == 100000);
    }
    {
        // g is cut to the binary stream's 65,535 rows and set back to 100,001 afterwards. Row
        // 50,000 lies inside both sizes, so the check and the column-state step still find it.
        g->SetRowCount(65535);
        rtl::TMemoryStream s;
        report("SaveToBinStream 65535 x 10:", timed([&] { gridio::SaveToBinStream(*g, s); }), true);
        s.SetPosition(0);
        auto* t = fresh();
        const double ms = timed([&] { gridio::LoadFromBinStream(*t, s); });
        report("LoadFromBinStream 65535 x 10:", ms, t->Cells(3, 50000) == "r50000,\"x\"");
        g->SetRowCount(100001);
    }
    {
        // Column states that reverse the order of 11 columns and hide one.
        std::string widths, order, vis;
        for (int c = 0; c < 11; ++c) {
            widths += (c ? "," : "") + std::to_string(40 + c);
            order += (c ? "," : "") + std::to_string(10 - c);
            vis += std::string(c ? "," : "") + (c == 5 ? "0" : "1");
        }
        // The form is count#widths#order#visibility: "11#40,41,…,50#10,9,…,0#1,1,1,1,1,0,1,…",
        // with widths 40 to 50, the order reversed and column 5 hidden.
        const std::string states = "11#" + widths + "#" + order + "#" + vis;
        const double load = timed([&] { gridio::StringToColumnStates(*g, states); });
        // Display column 1 shows column 9 now.
        report("StringToColumnStates 100000 x 11:", load, g->ColCount() == 10 && g->Cells(1, 50000) == "r50000,\"x\"");
        std::string back;
        const double save = timed([&] { back = gridio::ColumnStatesToString(*g); });
        // find('#', 3) skips the first '#' at index 2 of "11#", so only the order and visibility
        // parts of the strings are compared.
        report("ColumnStatesToString 100000 x 11:", save, back.substr(back.find('#', 3)) == states.substr(states.find('#', 3)));
    }
    {
        // Column states that reverse the order of 1,638 and of 16,384 (the
        // most a text holds) columns: the read should grow about tenfold.
        for (int n : {1638, 16384}) {
            std::string widths, order, vis;
            for (int c = 0; c < n; ++c) {
                widths += (c ? "," : "") + std::to_string(30 + c % 50);
                // Position c gets n - 1 - c, so the order is reversed and every column stays
                // visible.
                order += (c ? "," : "") + std::to_string(n - 1 - c);
                vis += c ? ",1" : "1";
            }
            const std::string states = std::to_string(n) + "#" + widths + "#" + order + "#" + vis;
            auto* t = fresh();
            t->SetRowCount(3);
            t->SetColCount(n);
            // Row 1 holds each column's own index, so after the reversal cell (0, 1) should show n
            // - 1, and the states should read back unchanged.
            for (int c = 0; c < n; ++c) t->SetCells(c, 1, std::to_string(c));
            const double ms = timed([&] { gridio::StringToColumnStates(*t, states); });
            const std::string name = "StringToColumnStates " + std::to_string(n) + " columns reversed:";
            report(name.c_str(), ms, t->Cells(0, 1) == std::to_string(n - 1) && gridio::ColumnStatesToString(*t) == states);
            // Each grid is deleted after its run, so the 16,384-column grid does not stay in
            // memory during the later steps.
            delete t;
        }
    }
    {
        // Hostile CSV: one line of 3,000,000 fields (and a tenth of it, to
        // show the growth), and an unterminated quote in the second of
        // 100,002 lines.
        auto write = [&](const std::string& text) {
            rtl::TFileStream f(other, rtl::fmCreate);
            f.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        };
        for (int fields : {300000, 3000000}) {
            std::string line;
            // Each field takes at most two bytes (",x"), so one reserve avoids reallocating while
            // the line is built.
            line.reserve(static_cast<size_t>(fields) * 2);
            for (int i = 0; i < fields; ++i) line += i ? ",x" : "x";
            // The heading line "h" is row 1 and the long line is row 2; with fixed column 0, a
            // correct read has fields + 1 columns and its last "x" in column fields.
            write("h\r\n" + line + "\r\n");
            auto* t = fresh();
            const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromCSV(other, -1); });
            const std::string name = "LoadFromCSV one line of " + std::to_string(fields) + " fields:";
            report(name.c_str(), ms, t->ColCount() == fields + 1 && t->Cells(fields, 2) == "x");
            delete t;
        }
        // Fixed width: 30 lines of 3,000 and 30,000 fields of 10 characters
        // (one walk per line: ten times the fields, ten times the time).
        for (int fields : {3000, 30000}) {
            std::string line;
            for (int k = 0; k < fields; ++k) line += "abcdefghi ";
            std::string lines;
            for (int r = 0; r < 30; ++r) lines += line + "\r\n";
            write(lines);
            std::vector<int> pos;
            // Boundaries 1, 11, 21, … give fields + 1 positions, so each 10-character field ends
            // just after its trailing space. The check expects "abcdefghi" in the last column of
            // row 30.
            for (int k = 0; k <= fields; ++k) pos.push_back(1 + 10 * k);
            auto* t = fresh();
            const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromFixed(other, pos, true, -1); });
            const std::string name = "LoadFromFixed 30 lines of " + std::to_string(fields) + " fields:";
            report(name.c_str(), ms, t->Cells(fields, 30) == "abcdefghi");
            delete t;
        }
        // The quote opened on the second line is never closed. The check expects the heading, that
        // line and the 100,000 plain lines as 100,002 rows, with "30" in column 2 of row 2, so the
        // quote must not take up the rest of the file.
        std::string text = "n,w,t\r\n\"12 inch,30,x\r\n";
        for (int r = 0; r < 100000; ++r) text += "1,2,3\r\n";
        write(text);
        auto* t = fresh();
        const double ms = timed([&] { gridio::TGridFiles(*t).LoadFromCSV(other, -1); });
        report("LoadFromCSV 100002 lines, one unterminated quote:", ms, t->RowCount() == 1 + 100002 && t->Cells(2, 2) == "30");
    }
    for (int64_t mb : tectest::BenchSizes({27, 270})) {
        // AppendToASCII onto a UTF-8 table of 27 and 270 MB: the earlier
        // file is scanned for its form and line end (ten times the bytes,
        // about ten times the time).
        {
            rtl::TFileStream f(other, rtl::fmCreate);
            std::string piece;
            // Each row holds multi-byte UTF-8 sequences, so the scan of the earlier file meets a
            // UTF-8 file and not plain ASCII.
            for (int r = 0; r < 20000; ++r) piece += "row " + std::to_string(r) + "  caf\xC3\xA9  \xE2\x82\xAC 12.50  x\r\n";
            // The piece count that reaches at least mb million bytes; the + 1 rounds up past the
            // remainder of the division.
            const int64_t n = mb * 1000000 / static_cast<int64_t>(piece.size()) + 1;
            for (int64_t k = 0; k < n; ++k) f.WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
        }
        auto* t = fresh();
        t->SetColCount(3);
        t->SetRowCount(3);
        // The appended cell also holds a non-ASCII character, so it must be written in the form
        // detected in the file.
        t->SetCells(1, 1, "\xC3\xBC");
        const auto before = std::filesystem::file_size(other);
        const double ms = timed([&] { gridio::TGridFiles(*t).AppendToASCII(other, false); });
        const std::string name = "AppendToASCII onto " + std::to_string(mb) + " MB UTF-8:";
        // The only check is that the file grew.
        report(name.c_str(), ms, std::filesystem::file_size(other) > before);
        delete t;
        std::filesystem::remove(other);
    }
    std::filesystem::remove(other);

    // The results are printed only after every timed step.
    printCsv();
    std::printf("SaveToASCII 65000 x 6:   %8.1f ms (UTF-16 %.1f ms, with multi-line cells %.1f ms; SaveToCSV of the "
                "same grid %.1f ms, SaveToHTML %.1f ms)\n",
                ascii, asciiWide, asciiMulti, asciiCsv, asciiHtml);
    std::printf("text stream save + load: %8.1f ms\n", streamed);
    std::printf("binary stream 10000 cells with properties: save %8.1f ms, load %8.1f ms (target < 500)%s\n",
                binSave, binLoad, binIntact ? "" : "  CONTENT WRONG");
    std::printf("%s", more.c_str());
    return 0;
}
