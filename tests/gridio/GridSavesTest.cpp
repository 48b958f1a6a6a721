// Every file the grid's savers write, cut off part-way by a failing write:
// the file saved before keeps its bytes and nothing is left beside it.
// Appending saves (ASCII, CSV, HTML) are checked too: a failed append leaves
// the file as it was, not cut.

#include <gtest/gtest.h>

#include <filesystem>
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
