// The clipboard tests' grid, which records the pastes and notices it
// gets, and their fixture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "GridCellText.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Format.h"

namespace grid_clipboard_test {

using namespace grid;
using gui::TShiftStateItem;

// Records the source corner every paste reports.
class PasteGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    std::vector<gui::TPoint> Sources;
    // The export and import runs, the hooks around block pastes and the
    // recalculations of all footers, in order.
    std::vector<std::string> Notices;
    // Runs at each import notice, once it is recorded.
    std::function<void(TGridImportState, int)> OnImport;
    void PastedCellsChanged(gui::TPoint source, const gui::TRect& r, TClipOperation op) override
    {
        Sources.push_back(source);
        TExStringGrid::PastedCellsChanged(source, r, op);
    }
    void ExportNotification(TGridExportState s, int aRow) override
    {
        static const char* names[] = {"start", "new", "sel", "done", "fail"};
        Notices.push_back(std::string(names[static_cast<int>(s)]) + (aRow >= 0 ? std::to_string(aRow) : ""));
    }
    void ImportNotification(TGridImportState s, int aRow) override
    {
        static const char* names[] = {"istart", "inew", "isel", "idone"};
        Notices.push_back(std::string(names[static_cast<int>(s)]) + (aRow >= 0 ? std::to_string(aRow) : ""));
        if (OnImport) OnImport(s, aRow);
    }
    void BeforePaste() override { Notices.push_back("begin"); }
    void AfterPaste() override { Notices.push_back("end"); }
    void CalcFooter(int aCol) override
    {
        if (aCol == -1) Notices.push_back("footers");
        TExStringGrid::CalcFooter(aCol);
    }
};

struct ClipFixture : testing::Test {
    gui::TForm Form{nullptr};
    PasteGrid* G;
    ClipFixture()
    {
        gridio::InstallGridIOHooks();
        rtl::FormatSettings() = rtl::TFormatSettings{};
        Form.SetBounds(0, 0, 700, 500);
        G = new PasteGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 680, 480);
        G->SetColCount(6);
        G->SetRowCount(10);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        gui::Clipboard()->SetAsText("");
    }
    ~ClipFixture() override { gui::SetClipboardHeldByOtherProgram(false); }
    // G replaced by a fresh editable grid of cols x rows (range selection on).
    void FreshGrid(int cols, int rows)
    {
        delete G;
        G = new PasteGrid(&Form);
        G->SetParent(&Form);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        G->SetColCount(cols);
        G->SetRowCount(rows);
    }
    gridio::TGridClipboard Clip() { return gridio::TGridClipboard(*G); }
    void Fill(int col, int row, std::initializer_list<const char*> rows)
    {
        for (const char* t : rows) G->SetCells(col, row++, t);
    }
    std::string Column(int col, int from, int to)
    {
        std::string s;
        for (int r = from; r <= to; ++r) s += G->Cells(col, r) + "|";
        return s;
    }
    std::string Row(int row, int from, int to) { return RowText(*G, row, from, to); }
};

} // namespace grid_clipboard_test
