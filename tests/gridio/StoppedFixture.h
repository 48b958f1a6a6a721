// The fixture of the stopped-run tests: grids filled with known texts and
// a state string of everything a load may touch, shown and hidden.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "TestPaths.h"
#include "grid/ExGrid.h"
#include "grid/ExGridDragDrop.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"

namespace GridStoppedLoadTest {

using grid::TExStringGrid;

// Each test gets a 600 by 500 form that owns every grid it makes, and a scratch folder for files;
// the form is never shown here.
struct StoppedFixture : testing::Test {
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = tectest::ScratchDir("gridio-stopped");
    StoppedFixture()
    {
        // The hooks are installed before any grid exists, so grids made afterwards see them.
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 500);
    }
    std::string File(const std::string& name) const { return (Dir / name).string(); }
    // Every cell, fixed ones included, gets the text t followed by column, a dot and row; for
    // example, cell (2, 3) reads "t2.3", so a moved or lost cell shows up by its text.
    template <class TGrid = TExStringGrid>
    TGrid* NewGrid(int cols, int rows)
    {
        auto* g = new TGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, "t" + std::to_string(c) + "." + std::to_string(r));
        return g;
    }

    static std::string Address(const void* p)
    {
        // The buffer of 32 characters holds a pointer printed with %p; State compares these
        // addresses, not the objects' contents.
        char text[32];
        std::snprintf(text, sizeof text, "%p", p);
        return text;
    }
    // The objects a cell refers to, by address: its graphic's and the caller's.
    static std::string Objects(TExStringGrid& g, int c, int r)
    {
        std::string s;
        // A cell without a graphic or an object adds nothing, so plain cells leave the state
        // string unchanged.
        if (const auto* graphic = g.GetCellGraphic(c, r))
            s += " gfx(" + std::to_string(c) + ")=" + Address(graphic->CellBitmap()) + "," + Address(graphic->CellIcon());
        if (const rtl::TObject* object = g.GetCellObject(c, r)) s += " obj(" + std::to_string(c) + ")=" + Address(object);
        return s;
    }

    // Everything a load may touch, shown and hidden.
    static std::string State(TExStringGrid& g)
    {
        // The header line pairs the visible column and row counts with the counts of all columns
        // and rows, hidden ones included.
        std::string s = std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()) + " of " +
                        std::to_string(g.AllColCount()) + "x" + std::to_string(g.AllRowCount()) + " fixed " +
                        std::to_string(g.FixedCols()) + "," + std::to_string(g.FixedRows()) + " grouped on " +
                        std::to_string(g.GroupColumn()) + " filter " + std::to_string(g.FilterActive()) + " footers " +
                        std::to_string(g.FixedFooters()) + " floating " + std::to_string(g.FloatingFooter()->Visible()) +
                        " last row hidden " + std::to_string(g.HideLastRow()) + "\n";
        // Widths run over all columns, and hidden columns are marked, so a load that hides, shows
        // or resizes a column changes this line.
        for (int c = 0; c < g.AllColCount(); ++c)
            s += (g.IsHiddenColumn(c) ? " hidden w" : " w") + std::to_string(g.GetAllColWidths(c));
        s += "\n";
        for (int r = 0; r < g.AllRowCount(); ++r)
            if (const rtl::TStringList* kept = g.GetHiddenRowItems(r)) s += "hidden row " + std::to_string(r) + ": " + kept->Text();
        // Heights are read from the first NumHiddenRows items of GridItems.
        for (int i = 0; i < g.NumHiddenRows(); ++i)
            s += "hidden row height " + std::to_string(g.GridItems()->Items(i)->Height()) + "\n";
        // Rows run only over the visible RowCount, but raw texts run over every column, hidden
        // ones too.
        for (int r = 0; r < g.RowCount(); ++r) {
            s += "h" + std::to_string(g.RowHeights(r));
            for (int c = 0; c < g.AllColCount(); ++c) s += " [" + g.GetRawCellText(c, r) + "]";
            for (int c = 0; c < g.ColCount(); ++c) {
                const gui::TPoint span = g.CellSpan(c, r);
                // A span is written only when it is not zero, which keeps unspanned cells short.
                if (span.X || span.Y) s += " span(" + std::to_string(c) + ")=" + std::to_string(span.X) + "," + std::to_string(span.Y);
                // A covered cell shows its base's text, a block's or not.
                if (const gui::TPoint b = g.BaseCell(c, r); b.X != c || b.Y != r)
                    s += " base(" + std::to_string(c) + ")=" + std::to_string(b.X) + "," + std::to_string(b.Y);
                bool checked = false;
                // A box is written only when GetCheckBoxState reports that the cell has a check
                // box, with its checked value as 0 or 1.
                if (g.GetCheckBoxState(c, r, checked)) s += " box(" + std::to_string(c) + ")=" + std::to_string(checked);
                s += Objects(g, c, r);
            }
            if (g.IsNode(r)) s += " node " + std::to_string(g.GetNodeState(r));
            s += "\n";
        }
        return s;
    }
};

using Holding = std::function<void(TExStringGrid&)>;
using Loader = std::function<void(TExStringGrid&)>;

// A paste of clip over selection r (rows may grow), editing on.
inline Loader ClipboardPaste(const char* clip, grid::TClipboardPasteAction action, bool smart, gui::TGridRect r)
{
    // The lambda copies the clip pointer, not the text, so the string must outlive the Loader.
    return [=](TExStringGrid& g) {
        gui::Clipboard()->SetAsText(clip);
        g.Navigation()->SetClipboardPasteAction(action);
        g.Navigation()->SetAllowSmartClipboard(smart);
        // Row growth is always allowed, so a paste longer than the selection adds rows.
        g.Navigation()->SetAllowClipboardRowGrow(true);
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.SetSelection(r);
        g.PasteSelectionFromClipboard();
    };
}

// Text dropped on cell (c, r), the drop inserting rows for it, editing on.
inline Loader InsertingDrop(const char* text, int c, int r)
{
    return [=](TExStringGrid& g) {
        g.SetBounds(0, 0, 580, 480);
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g.DragDropSettings()->SetOleDropTarget(true);
        g.DragDropSettings()->SetOleInsertRows(true);
        // The rectangle comes from the TCustomGrid version of CellRect, called by qualified name.
        const gui::TRect rc = g.gui::TCustomGrid::CellRect(c, r);
        // The drop point lies 3 pixels inside the cell's top-left corner, so it falls within cell
        // (c, r).
        g.GridDropTarget()->DropText({rc.Left + 3, rc.Top + 3}, text);
    };
}

} // namespace GridStoppedLoadTest
