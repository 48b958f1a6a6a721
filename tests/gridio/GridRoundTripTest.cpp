// Round trips of the string grid's file and clipboard formats over random
// grid states: every state is written, read back into the same grid and
// into a fresh one, and compared with what the model (GridRoundTripModel.h)
// says the format carries; a random shown rectangle is copied and pasted
// elsewhere.  Seeded: TEC_ROUNDTRIP_STATES and TEC_ROUNDTRIP_SEED run a
// longer campaign.  Faults it found are fixed cases below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "GridBlockCheck.h"
#include "GridRoundTripModel.h"
#include "TestPaths.h"
#include "gridbase/ExUtil.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

using namespace grid;
using roundtrip::TFormat;
using roundtrip::TState;

namespace {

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

    // Every stored text by real row and column, hidden ones shown first.
    static std::vector<std::vector<std::string>> AllTexts(TExStringGrid& g)
    {
        g.ExpandAll();
        g.UnHideRowsAll();
        g.UnHideColumnsAll();
        std::vector<std::vector<std::string>> t(static_cast<size_t>(g.RowCount()));
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) t[r].push_back(g.GetCellText(c, r));
        return t;
    }
};

// What one state gives: the grid, its shown rows and columns (real
// indexes) and the save and stored text of every shown cell.
struct TSource {
    TExStringGrid* G;
    std::vector<int> ShownRows, ShownCols;  // non-fixed
    std::map<std::pair<int, int>, std::string> Save, Raw;  // (real col, real row)
    std::vector<std::vector<std::string>> Before;  // AllTexts of a twin
    std::vector<int> Widths, Heights;  // by shown column and row
};

std::string Show(const std::string& t)
{
    if (t.size() > 80) return "<" + std::to_string(t.size()) + " bytes>";
    return testing::PrintToString(t);
}

std::string Describe(const TState& s)
{
    std::ostringstream o;
    o << s.Cols << "x" << s.Rows << " multi=" << s.Multi << " saveHidden=" << s.SaveHidden << " hiddenCols=";
    for (int c : s.HiddenCols) o << c << ' ';
    o << "hiddenRows=";
    for (int r : s.HiddenRows) o << r << ' ';
    o << "node=" << s.Node << " saveFixed=" << s.SaveFixed << " guessDelimiter=" << s.GuessDelimiter;
    o << " merges=";
    for (const auto& m : s.Merges) o << m.Col << "," << m.Row << ":" << m.SpanX << "x" << m.SpanY << ' ';
    o << "checks=" << s.Checks.size() << " picture=" << (s.Picture.X > 0);
    o << " markup=" << (s.Markup.X > 0) << " rightCols=" << s.RightCols << " footers=" << s.Footers
      << " floatingFooter=" << s.FloatFooter << " width=" << s.Width.first << ":" << s.Width.second
      << " height=" << s.Height.first << ":" << s.Height.second << " quoteEmpty=" << s.QuoteEmpty
      << " xmlEmptyCells=" << s.XMLEmptyCells << " xmlNames=" << s.XMLNames.size();
    return o.str();
}

class TRoundTrip {
public:
    TRoundTrip(RoundTripFixture& f, const TState& s) : F(f), S(s)
    {
        Src.G = f.Build(s);
        for (int r = 1; r < Src.G->RowCount(); ++r) Src.ShownRows.push_back(Src.G->DisplayToRealRow(r));
        for (int c = 1; c < Src.G->ColCount(); ++c) Src.ShownCols.push_back(Src.G->DisplayToRealCol(c));
        for (int d = 1; d < Src.G->RowCount(); ++d)
            for (int c = 1; c < Src.G->AllColCount(); ++c) {
                std::string t;
                Src.G->SaveCellText(c, d, t);
                const auto key = std::make_pair(c, Src.G->DisplayToRealRow(d));
                Src.Save[key] = t;
                Src.Raw[key] = Src.G->GetCellText(c, d);
            }
        TExStringGrid* twin = f.Build(s);
        Src.Before = RoundTripFixture::AllTexts(*twin);
        delete twin;
        for (int c = 0; c < Src.G->ColCount(); ++c) Src.Widths.push_back(Src.G->ColWidths(c));
        for (int r = 0; r < Src.G->RowCount(); ++r) Src.Heights.push_back(Src.G->RowHeights(r));
    }
    ~TRoundTrip() { delete Src.G; }

    // Whether the fixed right columns and footer rows are written.
    bool WritesEnds(TFormat f) const { return S.SaveFixed || roundtrip::WritesFixedEnds(f); }
    // The real source columns a file's columns 1.. come from.
    std::vector<int> WrittenCols(TFormat f) const
    {
        std::vector<int> cols = Src.ShownCols;
        if (S.SaveHidden && !S.HiddenCols.empty() && roundtrip::WritesHiddenColumns(f)) {
            cols.clear();
            for (int c = 1; c < S.Cols; ++c) cols.push_back(c);
        }
        if (!WritesEnds(f)) cols.resize(cols.size() - static_cast<size_t>(S.RightCols));
        return cols;
    }
    // The real source rows a file's rows 1.. come from.
    std::vector<int> WrittenRows(TFormat f) const
    {
        std::vector<int> rows = Src.ShownRows;
        if (!WritesEnds(f)) rows.resize(rows.size() - static_cast<size_t>(S.Footers));
        return rows;
    }
    const std::string& Text(TFormat f, int realCol, int realRow) const
    {
        const auto key = std::make_pair(realCol, realRow);
        return roundtrip::WritesSaveText(f) ? Src.Save.at(key) : Src.Raw.at(key);
    }
    // The column widths the fixed-width writer gives: the widest line + 1.
    int FixedWidth(int realCol) const
    {
        int w = 0;
        for (int r : Src.ShownRows) {
            for (std::string_view l : gridio::CellTextLines(Src.Save.at({realCol, r}), S.Multi))
                w = std::max(w, rtl::UTF8Length(l));
        }
        return w + 1;
    }
    std::string Expect(TFormat f, int realCol, int realRow) const
    {
        // Two double quotes are an empty cell only to a reader with QuoteEmptyCells.
        if (f == TFormat::XML && !S.QuoteEmpty) return Text(f, realCol, realRow);
        return roundtrip::Expected(f, Text(f, realCol, realRow), S.Multi, f == TFormat::Fixed ? FixedWidth(realCol) : 0);
    }

    // Writes the source; false when the writer refused (then with the
    // message a reader gives for the same content).
    bool Write(TFormat f, const std::string& file, std::string& refused)
    {
        gridio::TGridFiles files(*Src.G);
        try {
            switch (f) {
            case TFormat::NativeFile: files.SaveToFile(file, true); break;
            case TFormat::NativeStream: {
                rtl::TMemoryStream m;
                files.SaveToStream(m);
                Stream = std::string(m.View());
                break;
            }
            case TFormat::CSV: files.SaveToCSV(file, true); break;
            case TFormat::Fixed: {
                Widths.clear();
                files.SaveToFixed(file, Widths);
                break;
            }
            case TFormat::XML:
                files.SaveToXML(file, "L", "R", S.XMLNames.empty() ? nullptr : &S.XMLNames, S.XMLEmptyCells);
                break;
            case TFormat::Binary: gridio::SaveToBinFile(*Src.G, file); break;
            case TFormat::Workbook: gridio::TGridOffice(*Src.G).SaveToXLS(file, true); break;
            default: break;
            }
        } catch (const rtl::Exception& e) {
            refused = e.Message();
            return false;
        }
        return true;
    }

    void Read(TFormat f, TExStringGrid& g, const std::string& file)
    {
        gridio::TGridFiles files(g);
        switch (f) {
        case TFormat::NativeFile: files.LoadFromFile(file); break;
        case TFormat::NativeStream: {
            rtl::TMemoryStream m;
            m.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
            m.SetPosition(0);
            files.LoadFromStream(m);
            break;
        }
        case TFormat::CSV: files.LoadFromCSV(file, -1); break;
        case TFormat::Fixed: {
            std::vector<int> positions{1};
            for (int w : Widths) positions.push_back(positions.back() + w);
            files.LoadFromFixed(file, positions, true, -1);
            break;
        }
        case TFormat::XML: files.LoadFromXML(file, false); break;
        case TFormat::Binary: gridio::LoadFromBinFile(g, file); break;
        case TFormat::Workbook: gridio::TGridOffice(g).LoadFromXLS(file); break;
        default: break;
        }
    }

    // Write, then read into a fresh grid and into the source itself.
    void File(TFormat f)
    {
        SCOPED_TRACE(roundtrip::Name(f));
        const std::string file = F.File("state");
        std::filesystem::remove(file);
        std::string refused;
        if (!Write(f, file, refused)) {
            // Only a text beyond a limit is refused, and nothing is written.
            EXPECT_NE(refused.find("more than"), std::string::npos) << refused;
            EXPECT_FALSE(std::filesystem::exists(file));
            ++Refusals;
            return;
        }
        // A fresh grid: the written columns and shown rows, in order.
        TExStringGrid* fresh = F.NewGrid(S);
        Read(f, *fresh, file);
        const std::vector<int> cols = WrittenCols(f), rows = WrittenRows(f);
        // The workbook reader reads the sheet's used range: leading empty
        // rows and columns are not carried (the empty fixed ones neither),
        // and the range goes to the grid's first cell with SaveFixedCells.
        size_t d0 = 0, k0 = 0;
        const int base = f == TFormat::Workbook && S.SaveFixed ? 0 : 1;
        if (f == TFormat::Workbook) {
            d0 = k0 = SIZE_MAX;
            for (size_t d = 0; d < rows.size(); ++d)
                for (size_t k = 0; k < cols.size(); ++k)
                    if (!Text(f, cols[k], rows[d]).empty()) {
                        d0 = std::min(d0, d);
                        k0 = std::min(k0, k);
                    }
            if (d0 == SIZE_MAX) d0 = k0 = 0;
        }
        for (size_t d = d0; d < rows.size(); ++d)
            for (size_t k = k0; k < cols.size(); ++k) {
                const int rr = rows[d], rc = cols[k];
                const std::string got = fresh->GetCellText(static_cast<int>(k - k0) + base, static_cast<int>(d - d0) + base);
                const std::string want = Expect(f, rc, rr);
                EXPECT_EQ(got, want) << "fresh cell " << k + 1 << "," << d + 1 << " from real " << rc << "," << rr
                                     << ": " << Show(got) << " vs " << Show(want);
            }
        CheckGraphics(f, *fresh, cols);
        CheckBlocks(f, *fresh, cols, rows);
        if (S.HiddenCols.empty()) CheckExtents(f, *fresh, true);
        delete fresh;
        // The same grid: written cells as the format gives them, every other
        // cell (hidden rows, hidden columns not written, the fixed right
        // columns and footer rows where not written) as it was.
        if (f == TFormat::Workbook) return;  // the workbook reader sizes the grid to the sheet
        Read(f, *Src.G, file);
        CheckExtents(f, *Src.G, false);
        const std::set<int> written(cols.begin(), cols.end()), writtenRows(rows.begin(), rows.end());
        const auto after = RoundTripFixture::AllTexts(*Src.G);
        ASSERT_EQ(after.size(), static_cast<size_t>(S.Rows)) << "rows after reading into the same grid";
        ASSERT_EQ(after[0].size(), static_cast<size_t>(S.Cols)) << "columns after reading into the same grid";
        if (f == TFormat::Binary) EXPECT_EQ(blockcheck::Faults(*Src.G), "") << "same grid";
        for (int r = 1; r < S.Rows; ++r)
            for (int c = 1; c < S.Cols; ++c) {
                // A cell of a block reads the block's text: what was read
                // into its first shown cell (its base, or the cell standing
                // for a hidden base).
                const TState::TMerge* m = BlockOf(c, r);
                std::string want = Src.Before[r][c];
                if (f == TFormat::Binary && OutsideShownBlock(c, r)) want.clear();
                else if (m && written.count(FirstShown(*m)) && writtenRows.count(m->Row)) want = Expect(f, FirstShown(*m), m->Row);
                else if (writtenRows.count(r) && written.count(c)) want = Expect(f, c, r);
                const std::string& got = after[r][c];
                EXPECT_EQ(got, want) << "same grid real cell " << c << "," << r << ": " << Show(got) << " vs "
                                     << Show(want);
            }
    }

    // A hidden cell of a block beside its shown columns (its hidden base,
    // or hidden columns after its last shown one): the cell stream brings
    // the block over its shown columns, and such a cell is then an empty
    // cell of its own (the block's text went with the block: clearing the
    // shown cells cleared it, the stream put it in the first shown cell).
    bool OutsideShownBlock(int c, int r) const
    {
        const TState::TMerge* m = BlockOf(c, r);
        if (!m || !S.HiddenCols.count(c)) return false;
        int last = m->Col + m->SpanX - 1;
        while (last > m->Col && S.HiddenCols.count(last)) --last;
        return c < FirstShown(*m) || c > last;
    }
    // The block a cell is in, if any.
    const TState::TMerge* BlockOf(int c, int r) const
    {
        for (const auto& m : S.Merges)
            if (c >= m.Col && c < m.Col + m.SpanX && r >= m.Row && r < m.Row + m.SpanY) return &m;
        return nullptr;
    }
    int FirstShown(const TState::TMerge& m) const
    {
        int first = m.Col;
        while (first < m.Col + m.SpanX - 1 && S.HiddenCols.count(first)) ++first;
        return first;
    }

    // The cell stream carries blocks over the columns it writes: each comes
    // back over the written columns it had, and every cell of a block names
    // a base that covers it.
    void CheckBlocks(TFormat f, TExStringGrid& g, const std::vector<int>& cols, const std::vector<int>& rows)
    {
        if (f != TFormat::Binary) return;
        EXPECT_EQ(blockcheck::Faults(g), "") << "fresh grid";
        for (const auto& m : S.Merges) {
            std::vector<int> at;  // the fresh columns of the block's written ones
            for (size_t k = 0; k < cols.size(); ++k)
                if (cols[k] >= m.Col && cols[k] < m.Col + m.SpanX) at.push_back(static_cast<int>(k) + 1);
            const auto row = std::find(rows.begin(), rows.end(), m.Row);
            if (at.empty() || row == rows.end()) continue;
            const int r = static_cast<int>(row - rows.begin()) + 1;
            EXPECT_EQ(g.BaseCell(at.front(), r), (gui::TPoint{at.front(), r})) << "block " << m.Col << "," << m.Row;
            EXPECT_EQ(g.CellSpan(at.front(), r), (gui::TPoint{static_cast<int>(at.size()) - 1, m.SpanY - 1}))
                << "block " << m.Col << "," << m.Row;
        }
    }

    // The cell stream carries pictures and check boxes with their state.
    void CheckGraphics(TFormat f, TExStringGrid& g, const std::vector<int>& cols)
    {
        if (f != TFormat::Binary) return;
        auto at = [&](gui::TPoint p) -> gui::TPoint {
            const auto c = std::find(cols.begin(), cols.end(), p.X);
            const auto r = std::find(Src.ShownRows.begin(), Src.ShownRows.end(), p.Y);
            if (c == cols.end() || r == Src.ShownRows.end()) return {-1, -1};
            return {static_cast<int>(c - cols.begin()) + 1, static_cast<int>(r - Src.ShownRows.begin()) + 1};
        };
        if (const gui::TPoint p = at(S.Picture); p.X > 0) {
            EXPECT_EQ(g.GetCellType(p.X, p.Y), TCellType::ctBitmap);
        }
        for (const auto& [cell, state] : S.Checks)
            if (const gui::TPoint p = at(cell); p.X > 0) {
                bool got = !state;
                EXPECT_TRUE(g.GetCheckBoxState(p.X, p.Y, got));
                EXPECT_EQ(got, state);
            }
    }

    // The column widths (and with the cell stream the row heights) of the
    // columns and rows a format writes come back; the same grid keeps all
    // of them.
    void CheckExtents(TFormat f, TExStringGrid& g, bool fresh)
    {
        if (!roundtrip::CarriesWidths(f)) return;
        // The native file writes the saved columns' widths, the stream every
        // column's, the cell stream those of the columns and rows it holds.
        const int c0 = f == TFormat::NativeStream || !fresh ? 0 : Src.G->SaveStartCol();
        const int c1 = f == TFormat::NativeFile && fresh ? Src.G->SaveEndCol() : Src.G->ColCount() - 1;
        for (int c = c0; c <= c1 && c < g.ColCount(); ++c)
            EXPECT_EQ(g.ColWidths(c), Src.Widths[c]) << (fresh ? "fresh" : "same") << " grid's column " << c;
        if (f != TFormat::Binary) return;
        const int r0 = fresh ? (S.SaveFixed ? 0 : Src.G->FixedRows()) : 0;
        for (int r = r0; r < g.RowCount() && r < static_cast<int>(Src.Heights.size()); ++r)
            EXPECT_EQ(g.RowHeights(r), Src.Heights[r]) << (fresh ? "fresh" : "same") << " grid's row " << r;
    }

    // Assign copies what the grid holds into a fresh grid of default save
    // settings: every cell's stored text (rich text and HTML as they are),
    // merges, check boxes and pictures, widths and heights; hidden columns
    // and rows hidden again.
    // Into a fresh grid, or over one built from another state (its hidden
    // columns and rows, merges and texts): the same copy either way.
    void Assign(const TState* over = nullptr)
    {
        SCOPED_TRACE(over ? "assign over " + Describe(*over) : std::string("assign"));
        TExStringGrid* fresh = over ? F.Build(*over) : F.NewGrid(TState{});
        fresh->SetSaveFixedCells(true);
        fresh->Assign(Src.G);
        EXPECT_EQ(fresh->AllColCount(), S.Cols);
        EXPECT_EQ(fresh->NumHiddenColumns(), static_cast<int>(S.HiddenCols.size()));
        for (int c = 0; c < S.Cols; ++c) EXPECT_EQ(fresh->IsHiddenColumn(c), S.HiddenCols.count(c) == 1) << "column " << c;
        for (int r = 0; r < S.Rows; ++r) EXPECT_EQ(fresh->IsHiddenRow(r), S.HiddenRow(r)) << "row " << r;
        for (int r = 0; r < S.Rows; ++r) ASSERT_EQ(Src.G->IsHiddenRow(r), S.HiddenRow(r)) << "source row " << r;
        for (int c = 0; c < fresh->ColCount(); ++c) EXPECT_EQ(fresh->ColWidths(c), Src.Widths[c]) << "column " << c;
        for (int r = 0; r < fresh->RowCount(); ++r) EXPECT_EQ(fresh->RowHeights(r), Src.Heights[r]) << "row " << r;
        const auto all = RoundTripFixture::AllTexts(*fresh);
        ASSERT_EQ(all.size(), static_cast<size_t>(S.Rows));
        for (int r = 1; r < S.Rows; ++r)
            for (int c = 1; c < S.Cols; ++c) {
                const std::string want = S.HiddenRow(r) ? Src.Before[r][c] : Expect(TFormat::Assign, c, r);
                EXPECT_EQ(all[r][c], want) << "real cell " << c << "," << r << ": " << Show(all[r][c]) << " vs " << Show(want);
            }
        // Everything shown now: real and shown indexes agree.
        for (const auto& m : S.Merges)
            EXPECT_EQ(fresh->CellSpan(m.Col, m.Row), (gui::TPoint{m.SpanX - 1, m.SpanY - 1})) << "merge " << m.Col << "," << m.Row;
        if (S.Picture.X > 0) {
            EXPECT_EQ(fresh->GetCellType(S.Picture.X, S.Picture.Y), TCellType::ctBitmap);
        }
        for (const auto& [cell, state] : S.Checks) {
            bool got = !state;
            EXPECT_TRUE(fresh->GetCheckBoxState(cell.X, cell.Y, got)) << "check box " << cell.X << "," << cell.Y;
            EXPECT_EQ(got, state) << "check box " << cell.X << "," << cell.Y;
        }
        delete fresh;
    }

    // A random shown rectangle copied and pasted into a fresh grid and
    // elsewhere into the source; hidden cells of the source stay as they were.
    void Clipboard(TFormat f, std::mt19937& rnd)
    {
        SCOPED_TRACE(roundtrip::Name(f));
        // Within the data cells: the fixed right columns and footer rows are
        // not selected.
        const int shownCols = static_cast<int>(Src.ShownCols.size()) - S.RightCols;
        const int shownRows = static_cast<int>(Src.ShownRows.size()) - S.Footers;
        int l = 1 + static_cast<int>(rnd() % shownCols), t = 1 + static_cast<int>(rnd() % shownRows);
        int r = l + static_cast<int>(rnd() % (shownCols - l + 1)), b = t + static_cast<int>(rnd() % (shownRows - t + 1));
        const bool cells = f == TFormat::CellClip;
        Src.G->Navigation()->SetAllowFmtClipboard(cells);
        // As the user copies: a selection that cuts a merge takes it whole.
        Src.G->SetOptions(Src.G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        Src.G->SetSelection({l, t, r, b});
        gridio::TGridClipboard(*Src.G).CopySelectionToClipboard();
        const gui::TGridRect copied = Src.G->Selection();
        l = copied.Left, t = copied.Top, r = copied.Right, b = copied.Bottom;
        auto want = [&](int i, int j) { return Expect(f, Src.ShownCols[l - 1 + i], Src.ShownRows[t - 1 + j]); };

        TExStringGrid* fresh = F.NewGrid(S);
        fresh->Navigation()->SetAllowFmtClipboard(cells);
        fresh->SetColCount(r - l + 3);
        fresh->SetRowCount(b - t + 3);
        fresh->SetSelection({1, 1, 1, 1});
        fresh->PasteSelectionFromClipboard();
        for (int j = 0; j <= b - t; ++j)
            for (int i = 0; i <= r - l; ++i)
                EXPECT_EQ(fresh->GetCellText(1 + i, 1 + j), want(i, j)) << "pasted " << i << "," << j;
        delete fresh;

        // Into the source, where no merge, check box or fixed end is in the way.
        if (!S.Merges.empty() || !S.Checks.empty() || S.Picture.X > 0 || S.RightCols || S.Footers) return;
        const int x = 1 + static_cast<int>(rnd() % shownCols), y = 1 + static_cast<int>(rnd() % shownRows);
        Src.G->Navigation()->SetAllowClipboardColGrow(false);
        Src.G->Navigation()->SetAllowClipboardRowGrow(false);
        Src.G->SetSelection({x, y, x, y});
        Src.G->PasteSelectionFromClipboard();
        std::map<std::pair<int, int>, std::string> pasted;  // (real col, real row)
        for (int j = 0; j <= b - t && y + j <= shownRows; ++j)
            for (int i = 0; i <= r - l && x + i <= shownCols; ++i)
                pasted[{Src.ShownCols[x - 1 + i], Src.ShownRows[y - 1 + j]}] = want(i, j);
        const auto after = RoundTripFixture::AllTexts(*Src.G);
        for (int rr = 1; rr < S.Rows; ++rr)
            for (int c = 1; c < S.Cols; ++c) {
                const auto p = pasted.find({c, rr});
                const std::string expected = p != pasted.end() ? p->second : Src.Before[rr][c];
                EXPECT_EQ(after[rr][c], expected) << "same grid real cell " << c << "," << rr;
            }
    }

    int Refusals = 0;

private:
    RoundTripFixture& F;
    const TState& S;
    TSource Src;
    std::string Stream;
    std::vector<int> Widths;
};

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

} // namespace

// Every state through every format; a failure names the seed and the state.
TEST_F(RoundTripFixture, RandomStatesThroughEveryFormat)
{
    const int states = EnvInt("TEC_ROUNDTRIP_STATES", 300);
    const unsigned seed = static_cast<unsigned>(EnvInt("TEC_ROUNDTRIP_SEED", 123));
    const TFormat files[] = {TFormat::NativeFile, TFormat::NativeStream, TFormat::CSV, TFormat::Fixed,
                             TFormat::XML, TFormat::Binary, TFormat::Workbook};
    for (int i = 0; i < states && !HasFailure(); ++i) {
        std::mt19937 rnd(seed + static_cast<unsigned>(i));
        const TState s = roundtrip::RandomState(rnd);
        SCOPED_TRACE("seed " + std::to_string(seed + static_cast<unsigned>(i)) + ": " + Describe(s));
        // An exception is a failure of the state and the step that raised it.
        auto step = [&](const char* name, const std::function<void()>& run) {
            try {
                run();
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " raised: " << e.what();
            }
        };
        for (TFormat f : files) step(roundtrip::Name(f), [&] { TRoundTrip(*this, s).File(f); });
        step("assign", [&] { TRoundTrip(*this, s).Assign(); });
        // Over a grid of other texts, hidden columns and rows (its footer
        // settings, which Assign does not copy, left at none).
        TState busy = roundtrip::RandomState(rnd);
        busy.RightCols = busy.Footers = 0;
        busy.FloatFooter = false;
        step("assign over a busy grid", [&] { TRoundTrip(*this, s).Assign(&busy); });
        step("cell clipboard", [&] { TRoundTrip(*this, s).Clipboard(TFormat::CellClip, rnd); });
        step("text clipboard", [&] { TRoundTrip(*this, s).Clipboard(TFormat::TextClip, rnd); });
    }
}

// ----------------------------------------------------------- fixed cases

namespace {

// Columns A..G (1..7) under a fixed column, B hidden; every cell names itself.
struct HiddenColumnFixture : RoundTripFixture {
    TExStringGrid* G = nullptr;
    HiddenColumnFixture()
    {
        TState s;
        G = NewGrid(s);
        G->SetColCount(8);
        G->SetRowCount(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 8; ++c) G->SetCellText(c, r, std::string(1, char('A' + c - 1)) + std::to_string(r));
        G->HideColumn(2);
    }
    std::string Row(TExStringGrid& g, int r)
    {
        std::string s;
        for (int c = 1; c < g.AllColCount(); ++c) s += g.GetCellText(c, r) + "|";
        return s;
    }
};

} // namespace

// Written as shown columns, read back into shown columns: the hidden B keeps
// its text and no shown column moves, in every text format, with hidden
// cells saved or not.
TEST_F(HiddenColumnFixture, ReadersPutShownColumnsBackWhereTheyWere)
{
    const std::string file = File("hidden");
    using TIO = std::function<void(gridio::TGridFiles&)>;
    rtl::TMemoryStream stream;
    std::vector<int> widths;
    const struct {
        const char* name;
        TIO save, load;
    } cases[] = {
        {"native file", [&](auto& f) { f.SaveToFile(file, true); }, [&](auto& f) { f.LoadFromFile(file); }},
        {"native stream", [&](auto& f) { stream.Clear(); f.SaveToStream(stream); },
         [&](auto& f) { stream.SetPosition(0); f.LoadFromStream(stream); }},
        {"CSV", [&](auto& f) { f.SaveToCSV(file, true); }, [&](auto& f) { f.LoadFromCSV(file, -1); }},
        {"fixed width", [&](auto& f) { widths.clear(); f.SaveToFixed(file, widths); },
         [&](auto& f) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             f.LoadFromFixed(file, p, true, -1);
         }},
        {"XML", [&](auto& f) { f.SaveToXML(file, "L", "R", nullptr, true); }, [&](auto& f) { f.LoadFromXML(file, false); }},
        {"workbook", [&](auto&) { gridio::TGridOffice(*G).SaveToXLS(file, true); },
         [&](auto&) { gridio::TGridOffice(*G).LoadFromXLS(file); }},
    };
    for (bool saveHidden : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saveHidden ? " with hidden cells" : ""));
            G->SetSaveHiddenCells(saveHidden);
            std::filesystem::remove(file);
            gridio::TGridFiles files(*G);
            c.save(files);
            G->SetCellText(2, 1, "kept");  // the hidden column after the save
            c.load(files);
            // Hidden cells saved bring B's saved text back; otherwise B is
            // not in the file and keeps what it holds.
            const std::string b = saveHidden && std::string(c.name) != "XML" && std::string(c.name) != "native stream" &&
                                          std::string(c.name) != "workbook"
                                      ? "B1"
                                      : "kept";
            EXPECT_EQ(Row(*G, 1), "A1|" + b + "|C1|D1|E1|F1|G1|");
            EXPECT_EQ(Row(*G, 3), "A3|B3|C3|D3|E3|F3|G3|");
            EXPECT_EQ(G->ColCount(), 7);
            G->SetCellText(2, 1, "B1");
        }
}

// The cell stream and the private clipboard format take shown columns: the
// hidden B is not written, the last shown column is, and a paste places
// cells into the real columns shown where it lands.
TEST_F(HiddenColumnFixture, CellStreamAndPrivateClipboardSkipHiddenColumns)
{
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*G, m);
    TExStringGrid* fresh = NewGrid(TState{});
    m.SetPosition(0);
    gridio::LoadFromBinStream(*fresh, m);
    EXPECT_EQ(Row(*fresh, 1), "A1|C1|D1|E1|F1|G1|");

    // Shown C (shown column 2) copied and pasted on shown G (shown column 6).
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetSelection({2, 1, 2, 1});
    G->CopySelectionToClipboard();
    G->SetSelection({6, 1, 6, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(*G, 1), "A1|B1|C1|D1|E1|F1|C1|");
    delete fresh;
}

// Any line break of a cell (LF, CR LF, CR), Multilinecells or not, stays in
// its cell: the rows after it do not move.
TEST_F(RoundTripFixture, CSVKeepsEveryLineBreakInsideItsCell)
{
    const std::string texts[] = {"line1\nline2", "two\r\nlines", "lone\rCR", "\"q\"\nx", "a,b\r\nc", "\n"};
    for (bool multi : {false, true})
        for (bool java : {false, true}) {
            SCOPED_TRACE(std::string(multi ? "multi" : "single") + (java ? " java" : ""));
            TState s;
            s.Multi = multi;
            TExStringGrid* g = NewGrid(s);
            TExStringGrid* h = NewGrid(s);
            for (TExStringGrid* x : {g, h}) x->SetJavaCSV(java);
            g->SetColCount(3);
            g->SetRowCount(2 + static_cast<int>(std::size(texts)));
            int r = 1;
            for (const std::string& t : texts) {
                g->SetCellText(1, r, t);
                g->SetCellText(2, r++, "after");
            }
            g->SetCellText(1, r, "last");
            gridio::TGridFiles(*g).SaveToCSV(File("breaks.csv"), true);
            gridio::TGridFiles(*h).LoadFromCSV(File("breaks.csv"), -1);
            EXPECT_EQ(h->RowCount(), g->RowCount());
            r = 1;
            for (const std::string& t : texts) {
                // Every break reads back as CR LF, the grid's own line break.
                EXPECT_EQ(h->GetCellText(1, r), roundtrip::Expected(TFormat::CSV, t, multi));
                EXPECT_EQ(h->GetCellText(2, r++), "after");
            }
            EXPECT_EQ(h->GetCellText(1, r), "last");
            delete g;
            delete h;
        }
}

// Assign copies multi-line cells whole, whatever the grids' Multilinecells.
TEST_F(RoundTripFixture, AssignCopiesMultiLineCellsWhole)
{
    for (bool multi : {false, true}) {
        TState s;
        s.Multi = multi;
        TExStringGrid* g = NewGrid(s);
        TExStringGrid* h = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCellText(1, 1, "two\r\nlines");
        g->SetCellText(2, 2, "lone\rCR\nand LF");
        h->Assign(g);
        EXPECT_EQ(h->GetCellText(1, 1), "two\r\nlines");
        EXPECT_EQ(h->GetCellText(2, 2), "lone\rCR\nand LF");
        delete g;
        delete h;
    }
}

// The native file keeps a cell with a bare LF on its own line (an LF ended
// the line and the rest landed in cell 0, 0).
TEST_F(RoundTripFixture, NativeFileKeepsABareLFInItsCell)
{
    TState s;
    s.Multi = true;
    TExStringGrid* g = NewGrid(s);
    TExStringGrid* h = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCellText(1, 1, "up\ndown");
    g->SetCellText(2, 2, "next");
    gridio::TGridFiles(*g).SaveToFile(File("lf.txt"), false);
    gridio::TGridFiles(*h).LoadFromFile(File("lf.txt"));
    EXPECT_EQ(h->GetCellText(1, 1), "up\ndown");
    EXPECT_EQ(h->GetCellText(0, 0), "");
    EXPECT_EQ(h->GetCellText(2, 2), "next");
    delete g;
    delete h;
}

// What the random states found, each as a fixed case.

// A whole grid saved without its fixed cells comes back whole into a fresh
// grid (the header counts only the other cells, the cells keep their
// absolute places: the last row and column were lost), and a grid with a
// hidden column keeps that column's cells when the stream is read into it.
TEST_F(HiddenColumnFixture, CellStreamOfTheWholeGridComesBackWhole)
{
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*G, m);
    TExStringGrid* fresh = NewGrid(TState{});
    m.SetPosition(0);
    gridio::LoadFromBinStream(*fresh, m);
    EXPECT_EQ(Row(*fresh, 3), "A3|C3|D3|E3|F3|G3|");
    m.SetPosition(0);
    gridio::LoadFromBinStream(*G, m);
    EXPECT_EQ(Row(*G, 3), "A3|B3|C3|D3|E3|F3|G3|");
    delete fresh;
}

// The private clipboard format of a selection that covers every shown cell
// is pasted at the target cell like any block (it cleared the receiving
// grid and put the cells at their own places); a selection starting on a
// merged cell beyond a hidden column takes the whole merge.
TEST_F(HiddenColumnFixture, CellClipboardBlocksArePlacedAtTheTarget)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetSelection({1, 1, 6, 3});
    G->CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(TState{});
    h->SetOptions(h->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    h->Navigation()->SetAllowFmtClipboard(true);
    h->SetColCount(9);
    h->SetRowCount(6);
    h->SetCellText(1, 1, "stays");
    h->SetSelection({2, 2, 2, 2});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1), "stays");
    EXPECT_EQ(Row(*h, 2), "|A1|C1|D1|E1|F1|G1||");
    EXPECT_EQ(Row(*h, 4), "|A3|C3|D3|E3|F3|G3||");

    // D (shown 3) merged over rows 1 and 2: a copy of shown (3, 2) alone,
    // or of a row that crosses the merge in its middle, takes it from row 1.
    G->MergeCells(4, 1, 1, 2);
    for (const gui::TGridRect sel : {gui::TGridRect{3, 2, 3, 2}, gui::TGridRect{2, 2, 4, 2}}) {
        G->SetSelection(sel);
        G->CopySelectionToClipboard();
        EXPECT_EQ(G->Selection().Top, 1);
    }
    delete h;
}

// Line breaks of every kind stay in their cell: the clipboard's text (a
// lone CR was dropped, quotes inside a multi-line cell came back doubled),
// the workbook (a lone CR was dropped) and the fixed-width file (a break
// started a line of its own and moved every later row).
TEST_F(RoundTripFixture, LineBreaksStayInTheirCellsInEveryTextExchange)
{
    TState s;
    s.Multi = true;
    TExStringGrid* g = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(4);
    g->SetCellText(1, 1, "lone\rCR");
    g->SetCellText(2, 1, "say \"hi\"\r\nthen");
    g->SetCellText(1, 2, "after");
    g->SetCellText(2, 3, "last");

    g->SetSelection({1, 1, 2, 2});
    gridio::TGridClipboard(*g).CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(s);
    h->SetColCount(4);
    h->SetRowCount(4);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1), "lone\nCR");
    EXPECT_EQ(h->GetCellText(2, 1), "say \"hi\"\nthen");
    EXPECT_EQ(h->GetCellText(1, 2), "after");

    gridio::TGridOffice(*g).SaveToXLS(File("breaks.xlsx"), true);
    TExStringGrid* w = NewGrid(s);
    gridio::TGridOffice(*w).LoadFromXLS(File("breaks.xlsx"));
    EXPECT_EQ(w->GetCellText(1, 1), "lone\nCR");
    EXPECT_EQ(w->GetCellText(1, 2), "after");

    std::vector<int> widths;
    gridio::TGridFiles(*g).SaveToFixed(File("breaks.txt"), widths);
    TExStringGrid* f = NewGrid(s);
    std::vector<int> positions{1};
    for (int x : widths) positions.push_back(positions.back() + x);
    gridio::TGridFiles(*f).LoadFromFixed(File("breaks.txt"), positions, true, -1);
    EXPECT_EQ(f->GetCellText(1, 2), "after");
    EXPECT_EQ(f->GetCellText(2, 3), "last");
    for (TExStringGrid* x : {g, h, w, f}) delete x;
}

// A cell that opens with a double quote goes quoted on the clipboard's
// text: left bare, its quote hid the line break of a later cell of the row
// from the paste, which split that cell in two.
TEST_F(RoundTripFixture, TextClipboardKeepsACellThatOpensWithAQuote)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(4);
    g->SetRowCount(3);
    const std::string row[] = {"\"open", " '\"\"\n;", "\"both\""};
    for (int c = 0; c < 3; ++c) g->SetCellText(1 + c, 1, row[c]);
    g->SetSelection({1, 1, 3, 1});
    gridio::TGridClipboard(*g).CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(TState{});
    h->SetColCount(4);
    h->SetRowCount(3);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(1 + c, 1), row[c]);
    EXPECT_EQ(h->GetCellText(1, 2), "");
    delete g;
    delete h;
}

// With empty cells exported, a cell a merge covers holds its place in the
// XML export: the fields after it were read one column to the left.
TEST_F(RoundTripFixture, XMLKeepsTheColumnsBehindAMerge)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(4);
    g->SetRowCount(3);
    g->SetCellText(1, 1, "wide");
    g->SetCellText(3, 1, "right");
    g->MergeCells(1, 1, 2, 1);
    gridio::TGridFiles(*g).SaveToXML(File("merge.xml"), "L", "R", nullptr, true);
    TExStringGrid* h = NewGrid(TState{});
    gridio::TGridFiles(*h).LoadFromXML(File("merge.xml"), false);
    EXPECT_EQ(h->GetCellText(3, 1), "right");
    delete g;
    delete h;
}

// Read back into the grid that wrote them, the native file and stream, XML,
// CSV and fixed width keep the fixed right columns, the fixed footer rows
// and the floating footer's row (the readers sized the grid to the file's
// rows and columns alone: the footer was cut off, or the floating footer's
// row moved up over the last data row).
TEST_F(RoundTripFixture, ReadingBackKeepsFixedRightColumnsAndFooters)
{
    const std::string file = File("ends");
    rtl::TMemoryStream stream;
    std::vector<int> widths;
    using TIO = std::function<void(gridio::TGridFiles&)>;
    const struct {
        const char* name;
        TIO save, load;
    } formats[] = {
        {"native file", [&](auto& f) { f.SaveToFile(file, true); }, [&](auto& f) { f.LoadFromFile(file); }},
        {"native stream", [&](auto& f) { stream.Clear(); f.SaveToStream(stream); },
         [&](auto& f) { stream.SetPosition(0); f.LoadFromStream(stream); }},
        {"XML", [&](auto& f) { f.SaveToXML(file, "L", "R", nullptr, true); }, [&](auto& f) { f.LoadFromXML(file, false); }},
        {"CSV", [&](auto& f) { f.SaveToCSV(file, true); }, [&](auto& f) { f.LoadFromCSV(file, -1); }},
        {"fixed width", [&](auto& f) { widths.clear(); f.SaveToFixed(file, widths); },
         [&](auto& f) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             f.LoadFromFixed(file, p, true, -1);
         }},
    };
    for (const bool floating : {false, true})
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(format.name) + (floating ? " floating footer" : " fixed footer"));
            TExStringGrid* g = NewGrid(TState{});
            g->SetColCount(5);
            g->SetRowCount(5);
            g->SetFixedRightCols(1);
            if (floating) g->FloatingFooter()->SetVisible(true);
            else g->SetFixedFooters(1);
            for (int r = 1; r < 5; ++r)
                for (int c = 1; c < 5; ++c) g->SetCellText(c, r, std::string(1, char('A' + c - 1)) + std::to_string(r));
            gridio::TGridFiles files(*g);
            format.save(files);
            format.load(files);
            EXPECT_EQ(g->ColCount(), 5);
            EXPECT_EQ(g->RowCount(), 5);
            for (int r = 1; r < 5; ++r)
                for (int c = 1; c < 5; ++c)
                    EXPECT_EQ(g->GetCellText(c, r), std::string(1, char('A' + c - 1)) + std::to_string(r)) << c << "," << r;
            delete g;
        }
}

// With SaveFixedCells the XML export writes the data rows as records and
// the import reads them back into those rows; the names of the fields go to
// the heading row where it is empty (the heading row was written as the
// first record and every row came back one lower).
TEST_F(RoundTripFixture, XMLWithFixedCellsReadsEveryRowBackInPlace)
{
    TState s;
    s.SaveFixed = true;
    TExStringGrid* g = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(4);
    const char* cells[4][3] = {{"#", "Name", "Qty"}, {"1", "pear", "2"}, {"2", "plum", "7"}, {"3", "fig", "1"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) g->SetCellText(c, r, cells[r][c]);
    gridio::TGridFiles(*g).SaveToXML(File("fixed.xml"), "L", "R", nullptr, false);
    gridio::TGridFiles(*g).LoadFromXML(File("fixed.xml"), false);
    EXPECT_EQ(g->RowCount(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g->GetCellText(c, r), cells[r][c]) << c << "," << r;
    TExStringGrid* h = NewGrid(s);
    gridio::TGridFiles(*h).LoadFromXML(File("fixed.xml"), false);
    EXPECT_EQ(h->RowCount(), 4);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(c, 0), "FIELD" + std::to_string(c));
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(c, r), cells[r][c]) << c << "," << r;
    delete g;
    delete h;
}

// Assign carries what the grid holds, not what its files would: rich text
// and HTML as stored, check boxes with their state, merges, pictures (the
// cells went through their save text: markup came as plain text, a check
// box as its check text, merges and pictures not at all).
TEST_F(RoundTripFixture, AssignCarriesWhatTheGridHolds)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(5);
    g->SetRowCount(5);
    const std::string rtf = "{\\rtf1\\ansi plain \\b bold\\b0}", html = "<b>bold</b> text";
    g->SetCellText(1, 1, rtf);
    g->SetCellText(2, 1, html);
    g->AddCheckBox(3, 1, true, false);
    g->SetCellText(1, 2, "wide");
    g->MergeCells(1, 2, 3, 1);
    g->CreateBitmap(4, 4, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(3, 2);
    g->AddCheckBox(2, 3, false, false);
    g->HideRow(3);  // a hidden row keeps its check box too
    TExStringGrid* h = NewGrid(TState{});
    h->Assign(g);
    h->UnHideRowsAll();
    EXPECT_EQ(h->GetCellText(1, 1), rtf);
    EXPECT_EQ(h->GetCellText(2, 1), html);
    for (const gui::TPoint p : {gui::TPoint{3, 1}, gui::TPoint{2, 3}}) {
        bool state = p.Y == 3;
        EXPECT_TRUE(h->GetCheckBoxState(p.X, p.Y, state)) << p.X << "," << p.Y;
        EXPECT_EQ(state, p.Y == 1) << p.X << "," << p.Y;
        EXPECT_EQ(h->GetCellText(p.X, p.Y), "");
    }
    EXPECT_EQ(h->CellSpan(1, 2), (gui::TPoint{2, 0}));
    EXPECT_EQ(h->GetCellText(3, 2), "wide");
    EXPECT_EQ(h->GetCellType(4, 4), TCellType::ctBitmap);
    // A copy of its own: the source's picture goes with the source.
    delete g;
    h->Repaint();
    EXPECT_EQ(h->GetCellType(4, 4), TCellType::ctBitmap);
    delete h;
}

// ----------------------------------------------------------------- limits

// For every limit a grid reader holds: what the writer writes at the limit
// reads back, and at limit + 1 the writer refuses with the very message the
// reader gives for such a file, leaving no file behind.
TEST_F(RoundTripFixture, WritersRefuseWhatTheirReadersRefuseWithTheSameMessage)
{
    const size_t limit = gridio::kMaxGridTextLineBytes;
    const std::string file = File("limit");
    using TWrite = std::function<void(TExStringGrid&)>;
    using TRead = std::function<void(TExStringGrid&)>;
    // A file as the writer would have written it, for the reader's side.
    using TMake = std::function<void(const std::string& text)>;
    rtl::TMemoryStream stream;
    auto utf16 = [](const std::string& s) {
        std::string b;
        for (char16_t u : rtl::UTF8ToUTF16(s)) b += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return b;
    };
    auto setStream = [&](const std::string& bytes) {
        stream.Clear();
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
    std::vector<int> widths;
    size_t current = 0;  // the size under test
    const struct {
        const char* name;
        TWrite write;
        TRead read;
        TMake make;
    } cases[] = {
        {"native file cell", [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, "2,1\r\n1,1," + t + "\r\n"); }},
        {"native stream cell",
         [&](auto& g) {
             stream.Clear();
             gridio::TGridFiles(g).SaveToStream(stream);
         },
         [&](auto& g) {
             stream.SetPosition(0);
             gridio::TGridFiles(g).LoadFromStream(stream);
         },
         [&](const std::string& t) { setStream(utf16("2,1\r\n0,0," + t + "\r\n")); }},
        {"CSV field", [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, t + ",\"\"\r\n"); }},
        {"XML value", [&](auto& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromXML(file, false); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, "<L><R><F>" + t + "</F><G>\"\"</G></R></L>"); }},
        {"cell stream cell", [&](auto& g) { gridio::SaveToBinFile(g, file); },
         [&](auto& g) { gridio::LoadFromBinFile(g, file); },
         [&](const std::string& t) {
             rtl::TComponent owner(nullptr);
             auto* head = new gridio::TGridPropIO(&owner);
             auto* cell = new gridio::TGridCellIO(&owner);
             head->ColCount = 2;
             head->RowCount = 1;
             rtl::TMemoryStream s;
             rtl::TWriter(s).WriteRootComponent(head);
             cell->Col = 1;
             cell->Row = 1;
             cell->Cell = t;
             rtl::TWriter(s).WriteRootComponent(cell);
             gridio::WriteWholeFile(file, std::string(s.View()));
         }},
        {"fixed-width line",
         [&](auto& g) {
             widths = {static_cast<int>(g.GetCellText(1, 1).size()), static_cast<int>(g.GetCellText(2, 1).size())};
             gridio::TGridFiles(g).SaveToFixed(file, widths);
         },
         [&](auto& g) {
             const int half = static_cast<int>(limit / 2);
             gridio::TGridFiles(g).LoadFromFixed(file, {1, 1 + half, 1 + static_cast<int>(current)}, false, -1);
         },
         [&](const std::string& t) { gridio::WriteWholeFile(file, t + "\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t size : {limit, limit + 1}) {
            current = size;
            const std::string text(size, 'x');
            TState s;
            TExStringGrid* g = NewGrid(s);
            g->SetColCount(3);
            g->SetRowCount(2);
            g->SetCellText(1, 1, text);
            if (std::string(c.name) == "fixed-width line") {  // the line is made of two columns
                g->SetCellText(1, 1, std::string(limit / 2, 'x'));
                g->SetCellText(2, 1, std::string(size - limit / 2, 'y'));
            } else {
                g->SetCellText(2, 1, "");
            }
            std::filesystem::remove(file);
            stream.Clear();
            std::string written;
            try {
                c.write(*g);
            } catch (const rtl::Exception& e) {
                written = e.Message();
            }
            TExStringGrid* h = NewGrid(s);
            if (size == limit) {
                EXPECT_EQ(written, "");
                c.read(*h);
                EXPECT_EQ(h->GetCellText(1, 1).size() + h->GetCellText(2, 1).size(), size);
            } else {
                EXPECT_NE(written, "");
                EXPECT_FALSE(std::filesystem::exists(file));
                EXPECT_EQ(stream.Size(), 0);
                c.make(std::string(size, 'x'));
                h->SetCellText(1, 1, "before");
                std::string read;
                try {
                    c.read(*h);
                } catch (const rtl::Exception& e) {
                    read = e.Message();
                }
                EXPECT_EQ(read, written);
                EXPECT_EQ(h->GetCellText(1, 1), "before");
            }
            delete g;
            delete h;
        }
    }
}
// The grid-size limits (rows, columns, cells) at limit + 1: the native
// file and stream writers refuse with the message their readers give for
// the header such a grid would have; the CSV writer refuses with the
// message its reader gives for as many records and fields.  (Nothing of the
// grid is written; a grid of 2^24 rows takes about a second to size.)
// An append to a CSV file is refused for the file it would make, though
// the grid alone is within the limits, and leaves the file as it was.
TEST_F(RoundTripFixture, GridSizeLimitsAgreeBetweenWritersAndReaders)
{
    const int64_t rowLimit = gridio::kMaxGridFileRows, colLimit = gridio::kMaxGridFileCols;
    const struct {
        const char* name;
        int64_t cols, rows;  // saved columns and rows
        int64_t before = 0;  // lines already in the CSV file appended to
    } sizes[] = {
        {"rows", 1, rowLimit + 1},
        {"columns", colLimit + 1, 1},
        {"cells", 1 << 14, (gridio::kMaxGridFileCells >> 14) + 1},
        {"cells of a CSV append", 1000, 1, gridio::kMaxGridFileCells / 1001 + 1},
    };
    const std::string file = File("size");
    for (const auto& z : sizes) {
        SCOPED_TRACE(z.name);
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(static_cast<int>(z.cols) + 1);
        g->SetRowCount(static_cast<int>(z.rows) + 1);
        auto refused = [&](const std::function<void()>& write) {
            try {
                write();
            } catch (const rtl::Exception& e) {
                return e.Message();
            }
            return std::string();
        };
        if (z.before > 0) {
            std::string earlier;
            for (int64_t i = 0; i < z.before; ++i) earlier += "x\r\n";
            gridio::WriteWholeFile(file, earlier);
            const std::string appended = refused([&] { gridio::TGridFiles(*g).AppendToCSV(file, false); });
            // Compared whole (a failing EXPECT_EQ would diff 100,000 lines).
            EXPECT_TRUE(gridio::ReadWholeFile(file) == earlier) << "the file changed";
            // The file the append would have made, for the reader.
            std::string row = "x";
            for (int64_t c = 1; c < z.cols; ++c) row += ",x";
            gridio::WriteWholeFile(file, earlier + row + "\r\n");
            EXPECT_EQ(refused([&] { gridio::TGridFiles(*g).LoadFromCSV(file, -1); }), appended);
            EXPECT_TRUE(appended.starts_with("Invalid grid file: a grid of " + std::to_string(z.cols + 1) + " x ")) << appended;
            delete g;
            continue;
        }
        const std::string header = std::to_string(z.cols) + "," + std::to_string(z.rows);
        std::filesystem::remove(file);
        const std::string native = refused([&] { gridio::TGridFiles(*g).SaveToFile(file, false); });
        EXPECT_FALSE(std::filesystem::exists(file));
        rtl::TMemoryStream m;
        const std::string stream = refused([&] { gridio::TGridFiles(*g).SaveToStream(m); });
        EXPECT_EQ(m.Size(), 0);
        const std::string csv = refused([&] { gridio::TGridFiles(*g).SaveToCSV(file, false); });
        EXPECT_FALSE(std::filesystem::exists(file));
        delete g;

        TExStringGrid* h = NewGrid(TState{});
        gridio::WriteWholeFile(file, header + "\r\n");
        EXPECT_EQ(refused([&] { gridio::TGridFiles(*h).LoadFromFile(file); }), native);
        rtl::TMemoryStream in;
        for (char16_t u : rtl::UTF8ToUTF16(header + "\r\n")) in.WriteBuffer(&u, 2);
        in.SetPosition(0);
        EXPECT_EQ(refused([&] { gridio::TGridFiles(*h).LoadFromStream(in); }), stream);
        EXPECT_NE(native, "");
        // The CSV reader counts the fixed column and row with the file's.
        const std::string csvGrid =
            z.rows + 1 > rowLimit ? "1 x " + std::to_string(z.rows + 1) : std::to_string(z.cols + 1) + " x " + std::to_string(z.rows + 1);
        EXPECT_EQ(csv, "Invalid grid file: a grid of " + csvGrid + " cells");
        delete h;
    }
}

// ------------------------------------------- what a second attack found

// A cell is measured alike by the CSV writer and reader: a break is one
// mark in the file, so a cell of breaks the writer takes reads back (the
// reader counted each as CR LF and refused the file the writer had made).
TEST_F(RoundTripFixture, CSVReadsBackCellsFullOfLineBreaks)
{
    std::string lf;
    for (int i = 0; i < 350000; ++i) lf += "a\n";
    const std::string crs(gridio::kMaxGridTextLineBytes - 10, '\r');
    for (const std::string* t : {&std::as_const(lf), &crs}) {
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCellText(1, 1, *t);
        g->SetCellText(2, 2, "other");
        gridio::TGridFiles(*g).SaveToCSV(File("breaks.csv"), true);
        TExStringGrid* h = NewGrid(TState{});
        gridio::TGridFiles(*h).LoadFromCSV(File("breaks.csv"), -1);
        EXPECT_EQ(h->GetCellText(1, 1), roundtrip::Expected(TFormat::CSV, *t, false));
        EXPECT_EQ(h->GetCellText(2, 2), "other");
        delete g;
        delete h;
    }
}

// With no delimiter set, what SaveToCSV writes reads back with the reader's
// guess: a field holding a character the reader may take for the delimiter
// goes quoted, and the guess looks only outside quoted fields (cells
// "a;b;c" were cut at the semicolons).
TEST_F(RoundTripFixture, CSVWithoutADelimiterReadsBackWhatItWrote)
{
    const std::vector<std::vector<std::string>> cases = {
        {"a;b;c", "d;e;f", "x"}, {"1,5", "2;5", "3"}, {"-1", "+2", "a|b"}, {"\"q\";", "#", "x y"}, {"", "", ""}, {"a;b"}};
    for (const auto& texts : cases) {
        SCOPED_TRACE(testing::PrintToString(texts));
        TState s;
        s.GuessDelimiter = true;
        TExStringGrid* g = NewGrid(s);
        const int n = static_cast<int>(texts.size());
        g->SetColCount(n + 1);
        g->SetRowCount(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c <= n; ++c) g->SetCellText(c, r, texts[static_cast<size_t>((c + r) % n)]);
        gridio::TGridFiles(*g).SaveToCSV(File("guess.csv"), false);
        TExStringGrid* h = NewGrid(s);
        gridio::TGridFiles(*h).LoadFromCSV(File("guess.csv"), -1);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c <= n + 1; ++c) EXPECT_EQ(h->GetCellText(c, r), g->GetCellText(c, r)) << c << "," << r;
        delete g;
        delete h;
    }
}

// Assign copies every cell at its place whatever the two grids' save
// settings (a source without its fixed cells moved every cell up and left
// in a target with them), and keeps a hidden column's cells, hidden.
TEST_F(HiddenColumnFixture, AssignCopiesFixedAndHiddenCells)
{
    G->SetCellText(0, 0, "corner");
    G->SetCellText(3, 0, "head C");
    G->SetCellText(0, 2, "row 2");
    TExStringGrid* h = NewGrid(TState{});
    h->SetSaveFixedCells(true);
    h->Assign(G);
    EXPECT_TRUE(h->IsHiddenColumn(2));
    EXPECT_EQ(h->ColCount(), G->ColCount());
    EXPECT_EQ(h->GetCellText(0, 0), "corner");
    EXPECT_EQ(h->GetCellText(3, 0), "head C");
    EXPECT_EQ(h->GetCellText(0, 2), "row 2");
    EXPECT_EQ(Row(*h, 1), "A1|B1|C1|D1|E1|F1|G1|");
    EXPECT_EQ(Row(*h, 3), "A3|B3|C3|D3|E3|F3|G3|");
    delete h;
}

// Reading the grid's own cell stream back keeps a contracted node's rows
// (clearing the grid opened the node and the new row count cut them off).
TEST_F(RoundTripFixture, CellStreamReadBackKeepsAContractedNode)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(3);
    g->SetRowCount(8);
    for (int r = 1; r < 8; ++r) g->SetCellText(1, r, "r" + std::to_string(r));
    g->AddNode(2, 3);
    g->ContractNode(2);
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*g, m);
    m.SetPosition(0);
    gridio::LoadFromBinStream(*g, m);
    const auto all = AllTexts(*g);
    ASSERT_EQ(all.size(), 8u);
    for (int r = 1; r < 8; ++r) EXPECT_EQ(all[r][1], "r" + std::to_string(r));
    delete g;
}

// The workbook gives a number back with every digit that tells its double
// apart (the reader gave 15 significant digits).
TEST_F(RoundTripFixture, WorkbookNumbersKeepEveryDigit)
{
    const std::string texts[] = {"3.141592653589793", "0.1234567890123456", "12345678901234567", "2.5", "-0", "1e300"};
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(2);
    g->SetRowCount(1 + static_cast<int>(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) g->SetCellText(1, 1 + static_cast<int>(i), texts[i]);
    gridio::TGridOffice(*g).SaveToXLS(File("digits.xlsx"), true);
    TExStringGrid* h = NewGrid(TState{});
    gridio::TGridOffice(*h).LoadFromXLS(File("digits.xlsx"));
    const std::string want[] = {"3.141592653589793", "0.1234567890123456", "12345678901234568", "2.5", "-0", "1e+300"};
    for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(h->GetCellText(1, 1 + static_cast<int>(i)), want[i]);
    delete g;
    delete h;
}

// A selection holding a cell beyond the cell stream's limit is copied as
// text alone, with the private format allowed (the copy raised after the
// text was placed).
TEST_F(RoundTripFixture, CopyOfAnOversizedCellFallsBackToText)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(3);
    g->SetRowCount(2);
    g->Navigation()->SetAllowFmtClipboard(true);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    g->SetCellText(1, 1, std::string(gridio::kMaxGridTextLineBytes + 1, 'x'));
    g->SetCellText(2, 1, "next");
    g->SetSelection({1, 1, 2, 1});
    EXPECT_NO_THROW(gridio::TGridClipboard(*g).CopySelectionToClipboard());
    TExStringGrid* h = NewGrid(TState{});
    h->Navigation()->SetAllowFmtClipboard(true);
    h->SetColCount(3);
    h->SetRowCount(2);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1).size(), gridio::kMaxGridTextLineBytes + 1);
    EXPECT_EQ(h->GetCellText(2, 1), "next");
    delete g;
    delete h;
}

// The native writers name a refused cell's own size, and the size the
// file would store where the encoding makes them differ.
TEST_F(RoundTripFixture, NativeWritersNameTheCellsOwnSize)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetMultilinecells(true);
    g->SetColCount(2);
    g->SetRowCount(2);
    const size_t n = gridio::kMaxGridTextLineBytes - 10;
    g->SetCellText(1, 1, std::string(n, '\r'));
    rtl::TMemoryStream m;
    for (const std::function<void()>& save : std::vector<std::function<void()>>{
             [&] { gridio::TGridFiles(*g).SaveToFile(File("cr.txt"), false); },
             [&] { gridio::TGridFiles(*g).SaveToStream(m); }}) {
        std::string refused;
        try {
            save();
        } catch (const rtl::Exception& e) {
            refused = e.Message();
        }
        EXPECT_EQ(refused, "Invalid grid file: a cell text of " + std::to_string(n) + " bytes (" + std::to_string(2 * n) +
                               " as the file stores it), more than " + std::to_string(gridio::kMaxGridTextLineBytes));
    }
    delete g;
}

// A column width or row height at the readers' limit reads back; one pixel
// more and the writer refuses with the message the stream readers give for
// such a file, writing nothing; the lenient native file reader skips such a
// width and reads the rest (the writers wrote any width: the native file
// reader dropped it without a word, the stream and cell-stream readers
// refused what their writers had written).
TEST_F(RoundTripFixture, ExtentLimitsAgreeBetweenWritersAndReaders)
{
    const std::string file = File("extent");
    rtl::TMemoryStream stream;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        TIO save, load;
        bool heights;  // whether the format carries row heights
    } formats[] = {
        {"native file", [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); }, false},
        {"native stream", [&](auto& g) { stream.Clear(); gridio::TGridFiles(g).SaveToStream(stream); },
         [&](auto& g) { stream.SetPosition(0); gridio::TGridFiles(g).LoadFromStream(stream); }, false},
        {"cell stream", [&](auto& g) { gridio::SaveToBinFile(g, file); }, [&](auto& g) { gridio::LoadFromBinFile(g, file); },
         true},
    };
    auto refused = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return std::string();
    };
    for (const auto& format : formats)
        for (const bool height : {false, true}) {
            if (height && !format.heights) continue;
            for (const int extent : {gridio::kMaxGridFileExtent, gridio::kMaxGridFileExtent + 1}) {
                SCOPED_TRACE(std::string(format.name) + (height ? " height " : " width ") + std::to_string(extent));
                TExStringGrid* g = NewGrid(TState{});
                g->SetColCount(4);
                g->SetRowCount(3);
                g->SetCellText(1, 1, "x");
                if (height) g->SetRowHeights(2, extent);
                else g->SetColWidths(2, extent);
                std::filesystem::remove(file);
                stream.Clear();
                const std::string written = refused([&] { format.save(*g); });
                TExStringGrid* h = NewGrid(TState{});
                if (extent == gridio::kMaxGridFileExtent) {
                    EXPECT_EQ(written, "");
                    format.load(*h);
                    EXPECT_EQ(height ? h->RowHeights(2) : h->ColWidths(2), extent);
                    EXPECT_EQ(h->GetCellText(1, 1), "x");
                } else {
                    EXPECT_NE(written, "");
                    EXPECT_FALSE(std::filesystem::exists(file));
                    EXPECT_EQ(stream.Size(), 0);
                    // The same grid's file written with the extent taken down
                    // and put back into it, as a damaged file would hold it.
                    if (height) g->SetRowHeights(2, 7);
                    else g->SetColWidths(2, 7);
                    format.save(*g);
                    if (std::string(format.name) == "native stream") {
                        std::string bytes(stream.View());
                        const std::u16string from = u"cw 2,7\r", to = rtl::UTF8ToUTF16("cw 2," + std::to_string(extent) + "\r");
                        const std::string f(reinterpret_cast<const char*>(from.data()), from.size() * 2);
                        const std::string t(reinterpret_cast<const char*>(to.data()), to.size() * 2);
                        bytes.replace(bytes.find(f), f.size(), t);
                        stream.Clear();
                        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                    } else if (std::string(format.name) == "native file") {
                        std::string text = gridio::ReadWholeFile(file);
                        text.replace(text.find("cw 2,"), 6, "cw 2," + std::to_string(extent));
                        gridio::WriteWholeFile(file, text);
                    } else {
                        std::string bytes = gridio::ReadWholeFile(file);
                        // The header's list of the saved columns' widths or
                        // rows' heights, with 7 in the place of the extent.
                        auto list = [&](int value) {
                            std::string l;
                            for (int i = 1; i < (height ? g->RowCount() : g->ColCount()); ++i)
                                l += (i > 1 ? "," : "") + std::to_string(i == 2 ? value : height ? g->RowHeights(i) : g->ColWidths(i));
                            return l;
                        };
                        const size_t at = bytes.find(list(7));
                        ASSERT_NE(at, std::string::npos);
                        const std::string wider = list(extent);
                        bytes.replace(at, list(7).size(), wider);
                        bytes[at - 1] = static_cast<char>(wider.size());  // the short string's length
                        gridio::WriteWholeFile(file, bytes);
                    }
                    h->SetCellText(1, 1, "before");
                    if (std::string(format.name) == "native file") {
                        EXPECT_EQ(refused([&] { format.load(*h); }), "");
                        EXPECT_EQ(h->ColWidths(2), h->DefaultColWidth());
                        EXPECT_EQ(h->GetCellText(1, 1), "x");
                    } else {
                        EXPECT_EQ(refused([&] { format.load(*h); }), written);
                        EXPECT_EQ(h->GetCellText(1, 1), "before");
                    }
                }
                delete g;
                delete h;
            }
        }
}

// A file beyond the readers' size limit is refused by its writer first,
// with the message its reader gives for a file of that size, and nothing
// is written (the writers wrote files of any size that their readers then
// refused).  Each grid is small; a merge repeats one large text in every
// cell it covers, which every writer below writes out.
TEST_F(RoundTripFixture, WritersRefuseAFileTheirReaderRefusesForItsSize)
{
    const std::string file = File("huge");
    const size_t cell = gridio::kMaxGridTextLineBytes;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        char fill;     // the large text's character
        int cells;     // cells the merge covers
        TIO save, load;
    } formats[] = {
        // UTF-16: two bytes a character.
        {"native file", 'x', 130, [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); }},
        // A quote is written twice, in UTF-16.
        {"CSV", '"', 66, [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); }},
        // "&" is written as "$amp;".
        {"XML", '&', 53, [&](auto& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromXML(file, false); }},
        {"cell stream", 'x', 258, [&](auto& g) { gridio::SaveToBinFile(g, file); },
         [&](auto& g) { gridio::LoadFromBinFile(g, file); }},
        // The caller's field widths pad every line to 1,000,000 blanks.
        {"fixed width", ' ', 270,
         [&](auto& g) {
             std::vector<int> widths{1000000};
             gridio::TGridFiles(g).SaveToFixed(file, widths);
         },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFixed(file, {1, 1000001}, true, -1); }},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        std::filesystem::remove(file);
        int64_t bytes = 0;
        std::string written;
        {
            TExStringGrid* g = NewGrid(TState{});
            g->SetColCount(2);
            g->SetRowCount(1 + format.cells);
            if (format.fill != ' ') {
                g->SetCellText(1, 1, std::string(cell, format.fill));
                g->MergeCells(1, 1, 1, format.cells);
            }
            try {
                format.save(*g);
            } catch (const rtl::Exception& e) {
                written = e.Message();
            }
            delete g;
        }
        if (written.empty()) {
            ADD_FAILURE() << "written: " << std::filesystem::file_size(file) << " bytes";
            bytes = static_cast<int64_t>(std::filesystem::file_size(file));
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)) << written;
            const size_t at = written.find(" holds ");
            ASSERT_NE(at, std::string::npos) << written;
            bytes = std::stoll(written.substr(at + 7));
        }
        EXPECT_GT(bytes, gridio::kMaxGridTextFileBytes);
        // A file of that size (its content does not matter to the check).
        std::filesystem::remove(file);
        { std::ofstream(file, std::ios::binary).put('x'); }
        std::filesystem::resize_file(file, static_cast<uintmax_t>(bytes));
        TExStringGrid* h = NewGrid(TState{});
        std::string read;
        try {
            format.load(*h);
        } catch (const rtl::Exception& e) {
            read = e.Message();
        }
        EXPECT_EQ(read, written.empty() ? read + " (the writer wrote it)" : written);
        delete h;
        std::filesystem::remove(file);
    }
}
