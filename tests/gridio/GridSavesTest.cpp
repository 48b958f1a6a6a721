// Every file the grid's savers write, cut off part-way by a failing write:
// the file saved before keeps its bytes and nothing is left beside it.
// Appending saves (ASCII, CSV, HTML) are checked too: a failed append leaves
// the file as it was, not cut.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "FailingSaves.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridOffice.h"
#include "gridio/OfficeServers.h"
#include "gridio/GridVisualProps.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"

using namespace grid;
using namespace gridio;

TEST(GridSaves, AFailedSaveKeepsTheEarlierFile)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 600, 500);
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetColCount(5);
    g->SetRowCount(40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 5; ++c) g->SetCells(c, r, "cell " + std::to_string(c) + "," + std::to_string(r));
    std::vector<int> widths{8, 8, 8, 8, 8};
    g->CreateBitmap(2, 3, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(4, 4);
    // The workbook and document savers open what is there and write into
    // it: they find a workbook or document another grid saved.
    RegisterOfficeServers();
    auto* other = new TExStringGrid(&form);
    other->SetColCount(2);
    other->SetRowCount(2);
    other->SetCells(0, 0, "saved before");
    auto earlierBook = [&](const std::string& f) { TGridOffice(*other).SaveToXLS(f, true); };
    auto earlierDoc = [&](const std::string& f) { TGridOffice(*other).SaveToDOC(f, true); };
    tectest::ExpectSavesNeverDestroy({
        {"TGridOffice::SaveToXLS", [&](const std::string& f) { TGridOffice(*g).SaveToXLS(f, true); }, ".xlsx",
         earlierBook},
        {"TGridOffice::SaveToXLSSheet", [&](const std::string& f) { TGridOffice(*g).SaveToXLSSheet(f, "Added"); },
         ".xlsx", earlierBook},
        {"TGridOffice::SaveToDOC", [&](const std::string& f) { TGridOffice(*g).SaveToDOC(f, true); }, ".docx",
         earlierDoc},
        {"TGridOffice::AppendToDoc", [&](const std::string& f) { TGridOffice(*g).AppendToDoc(f, ""); }, ".docx",
         earlierDoc},
        {"TGridFiles::SaveToFile", [&](const std::string& f) { TGridFiles(*g).SaveToFile(f, false); }},
        {"TGridFiles::SaveToASCII", [&](const std::string& f) { TGridFiles(*g).SaveToASCII(f, true); }},
        {"TGridFiles::AppendToASCII", [&](const std::string& f) { TGridFiles(*g).AppendToASCII(f, false); }},
        {"TGridFiles::SaveToCSV (OEM)",
         [&](const std::string& f) {
             g->SetOemConvert(true);
             TGridFiles(*g).SaveToCSV(f, false);
             g->SetOemConvert(false);
         }},
        {"TGridFiles::AppendToCSV",
         [&](const std::string& f) {
             if (!std::filesystem::exists(f)) std::ofstream(f, std::ios::binary) << "a,b\r\n";
             TGridFiles(*g).AppendToCSV(f, false);
         }},
        {"TGridFiles::SaveToFixed", [&](const std::string& f) { TGridFiles(*g).SaveToFixed(f, widths); }},
        {"TGridFiles::SaveToXML", [&](const std::string& f) { TGridFiles(*g).SaveToXML(f, "list", "record", nullptr, true); }},
        {"TGridFiles::SaveToHTML", [&](const std::string& f) { TGridFiles(*g).SaveToHTML(f, false); }},
        {"TGridFiles::AppendToHTML", [&](const std::string& f) { TGridFiles(*g).AppendToHTML(f); }},
        // Its pictures go to a folder beside the file, made by the save.
        {"TGridFiles::SaveToHTML with pictures",
         [&](const std::string& f) {
             g->HTMLSettings()->SetExportImages(true);
             auto off = rtl::OnScopeExit([&] { g->HTMLSettings()->SetExportImages(false); });
             TGridFiles(*g).SaveToHTML(f, false);
         }},
        {"SaveToBinFile", [&](const std::string& f) { SaveToBinFile(*g, f); }},
        {"SaveVisualProps", [&](const std::string& f) { SaveVisualProps(*g, f); }},
    });
}

namespace gridsaves {

// A grid in the states a writer maps or skips: hidden rows and columns,
// merged cells, a line break, a picture.
struct TShapedGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TShapedGrid()
    {
        G->SetParent(&Form);
        G->SetColCount(6);
        G->SetRowCount(30);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 6; ++c) G->SetCells(c, r, "cell " + std::to_string(c) + "," + std::to_string(r));
        G->SetCells(3, 4, "two\r\nlines");
        G->MergeCells(1, 6, 2, 2);
        gui::TBitmap* bmp = G->CreateBitmap(4, 8, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
        bmp->SetSize(4, 4);
        G->HideColumn(2);
        G->HideRow(5);
    }
    std::string State() const
    {
        std::string s = std::to_string(G->ColCount()) + "x" + std::to_string(G->RowCount()) + " of " +
                        std::to_string(G->AllColCount()) + "x" + std::to_string(G->AllRowCount()) + ";";
        for (int c = 0; c < G->AllColCount(); ++c) s += G->IsHiddenColumn(c) ? "h" : "s";
        s += ";";
        for (int r = 0; r < G->AllRowCount(); ++r)
            for (int c = 0; c < G->AllColCount(); ++c) {
                std::string text;
                G->GetAllCells(c, r, text);
                s += text + "|";
            }
        return s;
    }
};

tectest::TSourceKeepingSave Writer(std::string name, std::function<void(TExStringGrid&, const std::string&)> save,
                                   std::string extension, bool sameBytes = true)
{
    return {std::move(name),
            [save] {
                auto grid = std::make_shared<TShapedGrid>();
                return tectest::TSourceUnderSave{[grid, save](const std::string& f) { save(*grid->G, f); },
                                                 [grid] { return grid->State(); }, grid};
            },
            std::move(extension), sameBytes};
}

} // namespace gridsaves

TEST(GridSaves, AFailedSaveLeavesTheGridAsItWas)
{
    using gridsaves::Writer;
    RegisterOfficeServers();
    tectest::ExpectFailedSavesKeepTheSource({
        Writer("SaveToFile", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToFile(f, true); }, ".grd"),
        Writer("SaveToCSV", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToCSV(f, false); }, ".csv"),
        Writer("SaveToXML",
               [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToXML(f, "list", "record", nullptr, true); },
               ".xml"),
        // The cell stream names the grid's own number, new for each grid.
        Writer("SaveToBinFile", [](TExStringGrid& g, const std::string& f) { SaveToBinFile(g, f); }, ".bin", false),
        Writer("SaveToDOC", [](TExStringGrid& g, const std::string& f) { TGridOffice(g).SaveToDOC(f, true); }, ".docx", false),
    });
}

// Every file a writer reads whole besides the grid (the earlier file of a
// CSV append, an HTML header or footer file) takes the grid readers' rule:
// a file over their size limit is refused with their message before
// anything is written; a device or a pipe as header or footer is left out
// unread, as a file that cannot be opened is.  The text exports' appends
// copy their earlier file piece by piece and take one of any size.
TEST(GridSaves, FilesAWriterReadsTakeTheReadersLimit)
{
    gui::TForm form(nullptr);
    auto* g = new TExStringGrid(&form);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCells(1, 1, "cell");
    const auto dir = tectest::ScratchDir("gridio-side-files");
    const std::string big = (dir / "big.txt").string();
    { std::ofstream(big, std::ios::binary).put('x'); }
    std::filesystem::resize_file(big, static_cast<uintmax_t>(kMaxGridTextFileBytes) + 1);
    const std::string refusal = "Invalid grid file: " + big + " holds " + std::to_string(kMaxGridTextFileBytes + 1) +
                                " bytes, more than " + std::to_string(kMaxGridTextFileBytes);
    const std::string out = (dir / "out.html").string();
    grid::THTMLSettings* hs = g->HTMLSettings();
    const struct {
        const char* name;
        std::function<void()> write;
        std::string target;  // the file that must stay as it was
    } cases[] = {
        {"AppendToCSV", [&] { TGridFiles(*g).AppendToCSV(big, false); }, big},
        {"SaveToHTML header", [&] { hs->SetHeaderFile(big); TGridFiles(*g).SaveToHTML(out, false); }, out},
        {"SaveToHTML footer", [&] { hs->SetFooterFile(big); TGridFiles(*g).SaveToHTML(out, false); }, out},
        {"AppendToHTML footer", [&] { hs->SetFooterFile(big); TGridFiles(*g).AppendToHTML(out); }, out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hs->SetHeaderFile("");
        hs->SetFooterFile("");
        { std::ofstream(out, std::ios::binary) << "earlier"; }
        const auto size = std::filesystem::file_size(c.target);
        std::string message;
        try {
            c.write();
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, refusal);
        EXPECT_EQ(std::filesystem::file_size(c.target), size);
        if (c.target == out) {
            EXPECT_EQ(tectest::ReadText(out), "earlier");
        }
    }

    // Not regular files: left out, the document written.
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& side : {std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(side);
        hs->SetHeaderFile(side);
        hs->SetFooterFile(side);
        TGridFiles(*g).SaveToHTML(out, false);
        const std::string text = tectest::ReadText(out);
        EXPECT_NE(text.find(">cell</td>"), std::string::npos);
        EXPECT_EQ(text.find('\0'), std::string::npos);
    }
    delete g;
}

// Every text append checks the earlier file the same way first: one whose
// text is cut inside a character (UTF-8 with or without its mark, UTF-16
// with an odd byte or a lone high surrogate at the end) is refused and
// left as it was; any other keeps its bytes exactly, with the grid's text
// behind them in the file's own encoding (an HTML append once wrote an
// 8-bit, UTF-16 or cut UTF-8 file again in UTF-8, changing every earlier
// character beyond ASCII).
TEST(GridSaves, AnAppendKeepsTheEarlierBytesOrRefusesTheFile)
{
    gui::TForm form(nullptr);
    auto* g = new TExStringGrid(&form);
    g->SetColCount(2);
    g->SetRowCount(2);
    g->SetCells(1, 1, "caf\xC3\xA9");
    const std::string utf8Cell = "caf\xC3\xA9", wideCell("c\0a\0f\0\xE9\0", 8), wideCellBE("\0c\0a\0f\0\xE9", 8);
    const struct {
        const char* name;
        std::string earlier;
        std::string cell;  // the cell as the appended part holds it; empty: refused
        bool eightBit = false;
        std::string lineEnd = {};  // set: the appended part does not begin with it
    } files[] = {
        {"UTF-8", "K\xC3\xB6ln \xE2\x82\xAC\r\n", utf8Cell},
        {"UTF-8 with its mark", "\xEF\xBB\xBFK\xC3\xB6ln\r\n", utf8Cell},
        {"UTF-8 cut inside a character", "K\xC3\xB6ln \xE2\x82", ""},
        {"UTF-8 with its mark cut inside a character", "\xEF\xBB\xBFK\xC3\xB6ln \xE2\x82", ""},
        {"UTF-16 LE", std::string("\xFF\xFEK\0\xF6\0\r\0\n\0", 10), wideCell},
        {"UTF-16 BE", std::string("\xFE\xFF\0K\0\xF6\0\r\0\n", 10), wideCellBE},
        // A byte-order mark alone is the file's content: kept, and the new
        // text goes behind it in its encoding, without a blank line first
        // (the mark was dropped and the file written in the call's encoding).
        {"a UTF-8 mark alone", "\xEF\xBB\xBF", utf8Cell, false, "\r"},
        {"a UTF-16 LE mark alone", "\xFF\xFE", wideCell, false, std::string("\r\0", 2)},
        {"a UTF-16 BE mark alone", "\xFE\xFF", wideCellBE, false, std::string("\0\r", 2)},
        {"UTF-16 LE with an odd byte", std::string("\xFF\xFEK\0\xF6\0\r", 7), ""},
        {"UTF-16 BE with an odd byte", std::string("\xFE\xFF\0K\0", 5), ""},
        {"UTF-16 LE ending in a lone high surrogate", std::string("\xFF\xFEK\0\x3D\xD8", 6), ""},
        {"UTF-16 BE ending in a lone high surrogate", std::string("\xFE\xFF\0K\xD8\x3D", 6), ""},
        // (A CSV append refuses rows beyond ASCII behind 8-bit text: nothing
        // tells whether it is OEM text.)
        {"8-bit", "K\xF6ln caf\xE9\r\n", "caf\xE9", true, ""},
        // A last byte that would begin a UTF-8 sequence, behind ASCII only:
        // 8-bit text as much as cut UTF-8, taken as 8-bit.
        {"8-bit ending in a high byte", "caf\xE9", "caf\xE9", true, ""},
    };
    const auto dir = tectest::ScratchDir("gridio-append-earlier");
    const struct {
        const char* name;
        std::function<void(const std::string&)> append;
        bool csv = false;
    } appends[] = {
        {"AppendToCSV", [&](const std::string& f) { TGridFiles(*g).AppendToCSV(f, false); }, true},
        {"AppendToCSV (Unicode)", [&](const std::string& f) { TGridFiles(*g).AppendToCSV(f, true); }, true},
        {"AppendToASCII", [&](const std::string& f) { TGridFiles(*g).AppendToASCII(f, false); }},
        {"AppendToHTML", [&](const std::string& f) { TGridFiles(*g).AppendToHTML(f); }},
    };
    for (const auto& a : appends)
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(a.name) + " onto " + f.name);
            const std::string file = (dir / "earlier.txt").string();
            std::ofstream(file, std::ios::binary | std::ios::trunc) << f.earlier;
            std::string refusal;
            try {
                a.append(file);
            } catch (const ZEziDoroZezuz& e) {
                refusal = e.Message();
            }
            const std::string now = tectest::ReadText(file);
            if (f.cell.empty() || (a.csv && f.eightBit)) {
                const char* why = f.cell.empty() ? "ends in half a character (the file is cut short)"
                                                 : "may be OEM text or not";
                EXPECT_NE(refusal.find(why), std::string::npos) << refusal;
                EXPECT_EQ(now, f.earlier);
            } else {
                ASSERT_EQ(refusal, "");
                EXPECT_EQ(now.substr(0, f.earlier.size()), f.earlier);
                EXPECT_NE(now.find(f.cell, f.earlier.size()), std::string::npos);
                if (!f.lineEnd.empty()) {
                    EXPECT_NE(now.compare(f.earlier.size(), f.lineEnd.size(), f.lineEnd), 0);
                }
            }
        }
    delete g;
}
