// GridRoundTripFixture: the string grid on a form for the round-trip tests
// (GridRoundTripTest.cpp, GridRoundTripPairsTest.cpp,
// GridRoundTripLimitsTest.cpp): a grid made with a random state's save
// settings, the state built into it, its stored texts read whole, and a
// scratch folder for the files written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GridRoundTripModel.h"
#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace gridroundtripfixture {

using grid::TCellHAlign;
using grid::TCellVAlign;
using grid::TExStringGrid;
using roundtrip::TState;


struct RoundTripFixture : testing::Test {
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = tectest::ScratchDir("gridio-roundtrip");
    RoundTripFixture()
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 500);
    }
    std::string File(const std::string& n) { return (Dir / n).string(); }

    TExStringGrid* NewGrid(const TState& s)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetSaveFixedCells(s.SaveFixed);
        g->SetMultilinecells(s.Multi);
        g->SetSaveHiddenCells(s.SaveHidden);
        g->SetDelimiter(s.GuessDelimiter ? '\0' : ',');
        g->SetQuoteEmptyCells(s.QuoteEmpty);
        g->SetSaveWithRTF(s.SaveRTF);
        g->SetSaveVirtCells(s.SaveVirt);
        g->Navigation()->SetCopyHTMLTagsToClipboard(s.CopyHTMLTags);
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g->Navigation()->SetAllowClipboardColGrow(true);
        g->Navigation()->SetAllowClipboardRowGrow(true);
        g->SetFixedRightCols(s.RightCols);
        if (s.FloatFooter) g->FloatingFooter()->SetVisible(true);
        else g->SetFixedFooters(s.Footers);
        return g;
    }

    // The state in a grid: texts, merges, check boxes, a picture, then the
    // hidden rows and columns (from the last up, so that a row's shown index
    // is still its real one when it is hidden).
    TExStringGrid* Build(const TState& s)
    {
        TExStringGrid* g = NewGrid(s);
        g->SetColCount(s.Cols);
        g->SetRowCount(s.Rows);
        for (int r = 1; r < s.Rows; ++r)
            for (int c = 1; c < s.Cols; ++c) g->SetCellText(c, r, s.Text[r][c]);
        for (const auto& m : s.Merges) g->MergeCells(m.Col, m.Row, m.SpanX, m.SpanY);
        for (const auto& [p, state] : s.Checks) g->AddCheckBox(p.X, p.Y, state, false);
        if (s.Picture.X > 0) {
            gui::TBitmap* b = g->CreateBitmap(s.Picture.X, s.Picture.Y, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
            b->SetSize(3, 2);
        }
        if (s.Width.first >= 0) g->SetColWidths(s.Width.first, s.Width.second);
        if (s.Height.first >= 0) g->SetRowHeights(s.Height.first, s.Height.second);
        for (auto it = s.HiddenRows.rbegin(); it != s.HiddenRows.rend(); ++it) g->HideRow(*it);
        if (s.Node > 0) {
            g->AddNode(s.Node, s.NodeSpan);
            g->ContractNode(s.Node);
        }
        for (auto it = s.HiddenCols.rbegin(); it != s.HiddenCols.rend(); ++it) g->HideColumn(*it);
        return g;
    }

    // The state's display handlers, each giving the text it is handed.
    static void SetIdentityHooks(TExStringGrid& g, const TState& s)
    {
        if (s.IdentityHooks & 1) g.OnGetDisplText = [](rtl::TObject*, int, int, std::string&) {};
        if (s.IdentityHooks & 2) g.OnGetDisplWideText = [](rtl::TObject*, int, int, std::u16string&) {};
    }

    // Every shown text by real row and column, hidden ones shown first.
    static std::vector<std::vector<std::string>> AllTexts(TExStringGrid& g)
    {
        g.ExpandAll();
        g.UnHideRowsAll();
        g.UnHideColumnsAll();
        std::vector<std::vector<std::string>> t(static_cast<size_t>(g.RowCount()));
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) t[r].push_back(g.GetShownCellText(c, r));
        return t;
    }
};

} // namespace gridroundtripfixture
