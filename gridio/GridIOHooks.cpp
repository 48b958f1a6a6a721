// GridIOHooks: gridio/'s answer to the string grid's hook interface.
#include "gridio/GridIOHooks.h"

#include "grid/ExGrid.h"
#include "grid/ExGridSteps.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrintSettings.h"
#include "gridio/OfficeServers.h"
#include "gridio/XmlDomServer.h"

namespace gridio {

namespace {

// One real row of the source into the same row of g: a shown row gives its
// cells' save texts (the source's OnSaveCell fires) and its height, a
// hidden row its stored texts.  Returns whether the row is hidden.
bool CopyRow(grid::TExStringGrid& g, grid::TExStringGrid& src, int r, std::string& text)
{
    const int cols = src.AllColCount();
    if (const rtl::TStringList* kept = src.GetHiddenRowItems(r)) {
        for (int c = 0; c < cols; ++c) g.LoadCellText(c, r, c < kept->Count() ? kept->Strings(c) : std::string());
        return true;
    }
    const int d = src.RealToDisplayRow(r);
    g.SetRowHeights(r, src.RowHeights(d));
    for (int c = 0; c < cols; ++c) {
        src.SaveCellText(c, d, text);
        g.LoadCellText(c, r, text);
    }
    return false;
}

// Every cell of the source into g at its real row and column, fixed ones
// and hidden ones included, whatever either grid's save settings; every
// text whole, Multilinecells or not.  The source's hidden columns and rows
// are hidden in g too (a contracted node's rows as plain hidden rows).
void CopyAllCells(grid::TExStringGrid& g, grid::TExStringGrid& src)
{
    g.UnHideRowsAll();
    g.UnHideColumnsAll();
    g.Clear();
    const int cols = src.AllColCount(), rows = src.AllRowCount();
    g.SetColCount(cols);
    g.SetRowCount(rows);
    for (int c = 0; c < cols; ++c) g.SetColWidths(c, src.GetAllColWidths(c));
    std::vector<int> hiddenRows;
    {
        grid::TExStringGrid::TUpdateScope lock(g);
        std::string text;
        for (int r = 0; r < rows; ++r)
            if (CopyRow(g, src, r, text)) hiddenRows.push_back(r);
    }
    // From the last up: every index is still the real one when it is hidden.
    for (auto it = hiddenRows.rbegin(); it != hiddenRows.rend(); ++it) g.HideRow(*it);
    for (int c = cols - 1; c >= 0; --c)
        if (src.IsHiddenColumn(c)) g.HideColumn(c);
}

class TGridIOHooksImpl : public grid::TGridIOHooks {
public:
    void CopySelectionToClipboard(grid::TExStringGrid& g) override { TGridClipboard(g).CopySelectionToClipboard(); }
    void CutSelectionToClipboard(grid::TExStringGrid& g) override { TGridClipboard(g).CutSelectionToClipboard(); }
    void PasteSelectionFromClipboard(grid::TExStringGrid& g) override
    {
        TGridClipboard(g).PasteSelectionFromClipboard();
    }
    // Dropped text is measured by the hooks' default (MeasureTextBlock).
    int PasteTextAtCell(grid::TExStringGrid& g, int aCol, int aRow, int& lines, int& fields,
                        const std::string& text) override
    {
        return TGridClipboard(g).PasteTextAtCell(aCol, aRow, lines, fields, text);
    }
    void LoadFromCSV(grid::TExStringGrid& g, const std::string& fileName, int column) override
    {
        TGridFiles(g).LoadFromCSV(fileName, column);
    }
    void LoadFromXLS(grid::TExStringGrid& g, const std::string& fileName) override
    {
        TGridOffice(g).LoadFromXLS(fileName);
    }
    void SaveColSizes(grid::TExStringGrid& g) override { gridio::SaveColSizes(g); }
    void LoadColSizes(grid::TExStringGrid& g) override { gridio::LoadColSizes(g); }
    void AssignCells(grid::TExStringGrid& g, const grid::TExStringGrid& source) override
    {
        CopyAllCells(g, const_cast<grid::TExStringGrid&>(source));
    }
    std::unique_ptr<grid::TPrintSettings> CreatePrintSettings(grid::TExStringGrid& g) override
    {
        return std::make_unique<TPrintSettings>(&g);
    }
};

} // namespace

void InstallGridIOHooks()
{
    static TGridIOHooksImpl hooks;
    grid::SetGridIOHooks(&hooks);
    RegisterXmlDomServer();
    RegisterOfficeServers();
}

} // namespace gridio
