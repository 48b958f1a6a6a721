// Every file the grid's savers write, cut off part-way by a failing write:
// the file saved before keeps its bytes and nothing is left beside it.
// Appending saves (ASCII, CSV, HTML) are checked too: a failed append leaves
// the file as it was, not cut.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FailingSaves.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridVisualProps.h"
#include "platform/gui/Forms.h"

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
    tectest::ExpectSavesNeverDestroy({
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
        {"SaveToBinFile", [&](const std::string& f) { SaveToBinFile(*g, f); }},
        {"SaveVisualProps", [&](const std::string& f) { SaveVisualProps(*g, f); }},
    });
}
