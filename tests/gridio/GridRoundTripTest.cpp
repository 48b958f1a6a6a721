// Round trips of the string grid's file and clipboard formats over random
// grid states: every state is written, read back into the same grid and
// into a fresh one, and compared with what the model (GridRoundTripModel.h)
// says the format carries; a random shown rectangle is copied and pasted
// elsewhere.  Seeded: TEC_ROUNDTRIP_STATES and TEC_ROUNDTRIP_SEED run a
// longer campaign.  Faults it found are fixed cases in
// GridRoundTripPairsTest.cpp and GridRoundTripLimitsTest.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "GridBlockCheck.h"
#include "GridRoundTripFixture.h"
#include "GridRoundTripModel.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridOffice.h"
#include "platform/rtl/Streams.h"

using namespace grid;
using gridroundtripfixture::RoundTripFixture;
using roundtrip::TFormat;
using roundtrip::TState;

namespace {

// The message of what run raises, empty when it returns.
std::string MessageRaised(const std::function<void()>& run)
{
    try {
        run();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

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
      << " xmlEmptyCells=" << s.XMLEmptyCells << " xmlNames=" << s.XMLNames.size()
      << " copyHTMLTags=" << s.CopyHTMLTags << " saveRTF=" << s.SaveRTF << " saveVirt=" << s.SaveVirt
      << " identityHooks=" << s.IdentityHooks;
    return o.str();
}

// Each cell's own text (a covered one's too) and each block, by real
// column and row, hidden ones shown first.
std::string OwnTextsAndBlocks(TExStringGrid& g)
{
    g.ExpandAll();
    g.UnHideRowsAll();
    g.UnHideColumnsAll();
    std::ostringstream o;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.ColCount(); ++c) {
            o << Show(g.GetRawCellText(c, r));
            if (g.IsMergedCell(c, r) && g.IsBaseCell(c, r))
                o << "[block " << g.CellSpan(c, r).X + 1 << "x" << g.CellSpan(c, r).Y + 1 << "]";
            o << ' ';
        }
        o << '\n';
    }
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
                Src.Raw[key] = Src.G->GetShownCellText(c, d);
            }
        TExStringGrid* twin = f.Build(s);
        Src.Before = RoundTripFixture::AllTexts(*twin);
        delete twin;
        RoundTripFixture::SetIdentityHooks(*Src.G, s);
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
    std::string Expect(TFormat f, int realCol, int realRow) const
    {
        // The clipboard's text of a cell of markup is its plain text, but
        // for HTML copied with its tags.
        const bool markup = realCol == S.Markup.X && realRow == S.Markup.Y;
        if (f == TFormat::TextClip && markup && (S.MarkupRich || !S.CopyHTMLTags))
            return roundtrip::Expected(f, S.MarkupPlain, S.Multi);
        // The clipboard gives a covered cell its block's text; the files'
        // stored text (SaveVirtCells off) is the covered cell's own.
        if (f == TFormat::TextClip && !S.SaveVirt)
            if (const TState::TMerge* m = BlockOf(realCol, realRow))
                return roundtrip::Expected(f, Text(f, m->Col, m->Row), S.Multi);
        return roundtrip::Expected(f, Text(f, realCol, realRow), S.Multi);
    }

    // Whether a written cell holds a text the writer refuses, naming it.
    bool HoldsARefusedCell(TFormat f) const
    {
        for (int r : WrittenRows(f))
            for (int c : WrittenCols(f))
                if (roundtrip::RefusedByTheWriter(f, Text(f, c, r), S.QuoteEmpty)) return true;
        return false;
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
        const bool refusedCell = HoldsARefusedCell(f);
        if (!Write(f, file, refused)) {
            // Only a text beyond a limit is refused, a cell its reader would
            // change (naming it), or a table without a row to write by a
            // format whose reader could not give it back; nothing is written.
            // (A line beyond the limit may be refused before the writer
            // finds it has no row to write.)
            if (WrittenRows(f).empty() && (f == TFormat::CSV || f == TFormat::Fixed || f == TFormat::XML))
                EXPECT_TRUE(refused == "File is empty" || refused.rfind("Nothing to save", 0) == 0 ||
                            refused.find("more than") != std::string::npos)
                    << refused;
            else if (refusedCell)
                EXPECT_TRUE(refused.rfind("Cell [", 0) == 0 || refused.find("more than") != std::string::npos) << refused;
            else
                EXPECT_NE(refused.find("more than"), std::string::npos) << refused;
            EXPECT_FALSE(std::filesystem::exists(file));
            ++Refusals;
            return;
        }
        EXPECT_FALSE(refusedCell) << "written with a cell its reader gives back changed";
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
        // The written cells in file order from the grid's first cell; with
        // whole, every other cell of the grid's data part is empty.
        auto checkWritten = [&](TExStringGrid& g, const char* which, bool whole) {
            for (size_t d = d0; d < rows.size(); ++d)
                for (size_t k = k0; k < cols.size(); ++k) {
                    const int rr = rows[d], rc = cols[k];
                    const std::string got = g.GetShownCellText(static_cast<int>(k - k0) + base, static_cast<int>(d - d0) + base);
                    const std::string want = Expect(f, rc, rr);
                    EXPECT_EQ(got, want) << which << " cell " << k + 1 << "," << d + 1 << " from real " << rc << ","
                                         << rr << ": " << Show(got) << " vs " << Show(want);
                }
            if (!whole) return;
            // The fixed right columns and footer rows a file leaves out keep
            // the grid's own.
            const int rowEnd = g.RowCount() - (WritesEnds(f) ? 0 : S.Footers);
            const int colEnd = g.ColCount() - (WritesEnds(f) ? 0 : S.RightCols);
            const int fileRows = base + static_cast<int>(rows.size() - d0), fileCols = base + static_cast<int>(cols.size() - k0);
            for (int r = 1; r < rowEnd; ++r)
                for (int c = 1; c < colEnd; ++c)
                    if (r >= fileRows || c >= fileCols) {
                        EXPECT_EQ(g.GetShownCellText(g.DisplayToRealCol(c), r), "") << which << " cell " << c << "," << r << " beyond the file";
                    }
        };
        checkWritten(*fresh, "fresh", false);
        CheckGraphics(f, *fresh, cols);
        CheckBlocks(f, *fresh, cols, rows);
        if (S.HiddenCols.empty()) CheckExtents(f, *fresh, true);
        delete fresh;
        // A grid that held another table, with hidden rows: the file's table,
        // nothing of the old one shown or held among it.
        if (Over) {
            TExStringGrid* busy = F.Build(*Over);
            Read(f, *busy, file);
            EXPECT_EQ(busy->NumHiddenRows(), 0) << "over another table";
            EXPECT_EQ(busy->NumHiddenColumns(), 0) << "over another table";
            checkWritten(*busy, "over another table", true);
            // Nothing of the old table's blocks and cell graphics over the
            // file's cells: each reads, and saves, its own text.  (The cell
            // stream brings the file's own.)
            if (f != TFormat::Binary) {
                const int fileRows = base + static_cast<int>(rows.size() - d0), fileCols = base + static_cast<int>(cols.size() - k0);
                for (int r = base; r < fileRows; ++r)
                    for (int c = base; c < fileCols; ++c) {
                        std::string saved;
                        busy->SaveCellText(c, r, saved);
                        EXPECT_EQ(saved, busy->GetCellText(c, r)) << "over another table, saved cell " << c << "," << r;
                        EXPECT_EQ(busy->GetCellType(c, r), TCellType::ctEmpty) << "over another table, cell " << c << "," << r;
                        EXPECT_TRUE(busy->IsBaseCell(c, r) && !busy->IsMergedCell(c, r))
                            << "over another table, a block at " << c << "," << r;
                    }
            }
            delete busy;
        }
        // The same grid: written cells as the format gives them, every other
        // cell (hidden rows, hidden columns not written, the fixed right
        // columns and footer rows where not written) as it was.
        if (f == TFormat::Workbook) return;  // the workbook reader sizes the grid to the sheet
        Read(f, *Src.G, file);
        if (!S.HiddenCols.empty() || !S.HiddenRows.empty() || S.Node > 0) {
            // A read that replaces the table drops the hidden rows; hidden
            // columns the file holds (SaveHiddenCells) are its ordinary
            // columns (the file does not say which were hidden), the others
            // go with the old table: the table reads back as written, as in
            // a fresh grid.
            const bool fileHoldsHidden = S.SaveHidden && roundtrip::WritesHiddenColumns(f);
            EXPECT_EQ(Src.G->NumHiddenRows(), 0);
            EXPECT_EQ(Src.G->NumHiddenColumns(), 0);
            const int shown = static_cast<int>(Src.ShownCols.size()) + 1;
            EXPECT_EQ(Src.G->ColCount(), fileHoldsHidden ? S.Cols : shown) << "columns";
            checkWritten(*Src.G, "same grid", false);
            return;
        }
        CheckExtents(f, *Src.G, false);
        const std::set<int> written(cols.begin(), cols.end()), writtenRows(rows.begin(), rows.end());
        const auto after = RoundTripFixture::AllTexts(*Src.G);
        ASSERT_EQ(after.size(), static_cast<size_t>(S.Rows)) << "rows after reading into the same grid";
        ASSERT_EQ(after[0].size(), static_cast<size_t>(S.Cols)) << "columns after reading into the same grid";
        if (f == TFormat::Binary) { EXPECT_EQ(blockcheck::Faults(*Src.G), "") << "same grid"; }
        for (int r = 1; r < S.Rows; ++r)
            for (int c = 1; c < S.Cols; ++c) {
                // A cell of a block reads the block's text: what was read
                // into its first shown cell (its base, or the cell standing
                // for a hidden base).
                // (With SaveVirtCells off the text files hold each covered
                // cell's own text, which it reads back.)
                const TState::TMerge* m = S.SaveVirt || f == TFormat::Binary ? BlockOf(c, r) : nullptr;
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

    // The state grouped on its first shown data column (its hidden rows
    // keep that column's cells aside), copied into a fresh grid and into
    // one with a fixed footer of its own: ungrouped and shown whole, the
    // copy holds the source's texts.  Merges and nodes are left out: the
    // grouping ends them.
    void AssignGrouped()
    {
        if (!S.Merges.empty() || S.Node >= 0) return;
        int col = 1;
        while (S.HiddenCols.count(col)) ++col;
        if (col >= S.DataCols() - 1 || S.DataRows() < 3) return;
        for (const int copyFooters : {0, 1}) {
            SCOPED_TRACE("assign grouped on column " + std::to_string(col) + " into a grid of " +
                         std::to_string(copyFooters) + " fixed footers");
            std::unique_ptr<TExStringGrid> src(F.Build(S));
            src->Group(col);
            std::unique_ptr<TExStringGrid> copy(F.NewGrid(TState{}));
            copy->SetFixedFooters(copyFooters);
            copy->Assign(src.get());
            src->UnGroup();
            copy->UnGroup();
            EXPECT_EQ(RoundTripFixture::AllTexts(*copy), RoundTripFixture::AllTexts(*src));
        }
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
        if (shownRows <= 0) return;  // a table of heading and footer rows only
        int l = 1 + static_cast<int>(rnd() % shownCols), t = 1 + static_cast<int>(rnd() % shownRows);
        int r = l + static_cast<int>(rnd() % (shownCols - l + 1)), b = t + static_cast<int>(rnd() % (shownRows - t + 1));
        const bool cells = f == TFormat::CellClip;
        Src.G->Navigation()->SetAllowFmtClipboard(cells);
        // As the user copies: a selection that cuts a merge takes it whole.
        Src.G->SetOptions(Src.G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        Src.G->SetSelection({l, t, r, b});
        const std::string refused = MessageRaised([&] { gridio::TGridClipboard(*Src.G).CopySelectionToClipboard(); });
        const gui::TGridRect copied = Src.G->Selection();
        l = copied.Left, t = copied.Top, r = copied.Right, b = copied.Bottom;
        // A cell the copy cannot carry is refused, naming it.
        bool refusedCell = false;
        for (int j = t; j <= b; ++j)
            for (int i = l; i <= r; ++i)
                refusedCell |= roundtrip::RefusedByTheWriter(f, Text(f, Src.ShownCols[i - 1], Src.ShownRows[j - 1]), S.QuoteEmpty);
        EXPECT_EQ(refusedCell, refused.rfind("Copy refused: cell [", 0) == 0) << refused;
        if (!refused.empty()) return;
        // The text gives a merge's text once, at its first shown cell, and
        // its other cells empty.
        auto want = [&](int i, int j) {
            const int c = Src.ShownCols[l - 1 + i], row = Src.ShownRows[t - 1 + j];
            const TState::TMerge* m = f == TFormat::TextClip ? BlockOf(c, row) : nullptr;
            if (m && (c != FirstShown(*m) || row != m->Row)) return std::string();
            return Expect(f, c, row);
        };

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

    // A random shown rectangle copied in the cell format and pasted back on
    // the same selection changes nothing: once every column and row is
    // shown, each cell's own text and each block are as they were.
    void PasteBackInPlace(std::mt19937& rnd)
    {
        const int shownCols = static_cast<int>(Src.ShownCols.size()) - S.RightCols;
        const int shownRows = static_cast<int>(Src.ShownRows.size()) - S.Footers;
        if (shownRows <= 0 || shownCols <= 0) return;
        const int l = 1 + static_cast<int>(rnd() % shownCols), t = 1 + static_cast<int>(rnd() % shownRows);
        const int r = l + static_cast<int>(rnd() % (shownCols - l + 1)), b = t + static_cast<int>(rnd() % (shownRows - t + 1));
        PasteBackOn(l, t, r, b);
    }

    void PasteBackOn(int l, int t, int r, int b)
    {
        SCOPED_TRACE("pasted back on " + std::to_string(l) + "," + std::to_string(t) + "-" + std::to_string(r) + "," +
                     std::to_string(b));
        Src.G->Navigation()->SetAllowFmtClipboard(true);
        Src.G->SetOptions(Src.G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        Src.G->SetSelection({l, t, r, b});
        if (!MessageRaised([&] { gridio::TGridClipboard(*Src.G).CopySelectionToClipboard(); }).empty()) return;
        Src.G->PasteSelectionFromClipboard();
        std::unique_ptr<TExStringGrid> twin(F.Build(S));
        EXPECT_EQ(OwnTextsAndBlocks(*Src.G), OwnTextsAndBlocks(*twin));
    }

    int Refusals = 0;
    // The table File() reads into besides a fresh grid and the source.
    const TState* Over = nullptr;

private:
    RoundTripFixture& F;
    const TState& S;
    TSource Src;
    std::string Stream;
    std::vector<int> Widths;
};

// Another state's table (texts, hidden rows and columns, a contracted
// node, blocks, check boxes, a picture) with s's save settings, at least
// one row hidden.
TState OtherTable(const TState& s, TState o)
{
    o.SaveFixed = s.SaveFixed;
    o.Multi = s.Multi;
    o.SaveHidden = s.SaveHidden;
    o.GuessDelimiter = s.GuessDelimiter;
    o.QuoteEmpty = s.QuoteEmpty;
    o.SaveRTF = s.SaveRTF;
    o.CopyHTMLTags = s.CopyHTMLTags;
    // No fixed ends of its own: a file without them fills the grid.
    o.FloatFooter = false;
    o.Footers = o.RightCols = 0;
    if (o.HiddenRows.empty() && o.Node < 0) o.HiddenRows.insert(1);
    return o;
}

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
        TState s = roundtrip::RandomState(rnd);
        // Now and then a table of heading and footer rows only (decided
        // apart from the random sequence, which the other states keep).
        if ((seed + static_cast<unsigned>(i)) % 11 == 3) roundtrip::MakeRowless(s);
        // Display handlers that change nothing, and SaveVirtCells off, on
        // shares of the states (decided apart from the random sequence too).
        s.IdentityHooks = std::getenv("XX_NOHOOK") ? 0 : static_cast<int>((seed + static_cast<unsigned>(i)) % 4);
        s.SaveVirt = (seed + static_cast<unsigned>(i)) / 4 % 3 != 1;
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
        step("assign grouped", [&] { TRoundTrip(*this, s).AssignGrouped(); });
        step("cell clipboard", [&] { TRoundTrip(*this, s).Clipboard(TFormat::CellClip, rnd); });
        step("text clipboard", [&] { TRoundTrip(*this, s).Clipboard(TFormat::TextClip, rnd); });
        // Its own sequence: the states drawn after this one stay as they were.
        std::mt19937 back(~(seed + static_cast<unsigned>(i)));
        step("cell clipboard back in place", [&] { TRoundTrip(*this, s).PasteBackInPlace(back); });
        // Every file read over a grid of another table with hidden rows and
        // columns, blocks and cell graphics, made with this state's save
        // settings.
        const TState over = OtherTable(s, roundtrip::RandomState(rnd));
        for (TFormat f : files) step(roundtrip::Name(f), [&] {
            TRoundTrip trip(*this, s);
            trip.Over = &over;
            trip.File(f);
        });
    }
}

// States whose block stands over or beside hidden columns, each pasted back
// on a rectangle holding it: a block whose base column is hidden, and one
// whose only other column is hidden.
TEST_F(RoundTripFixture, CellClipboardBackInPlaceKeepsBlocksOverHiddenColumns)
{
    const struct {
        unsigned Seed;
        gui::TRect Selection;
    } cases[] = {{104, {1, 1, 2, 3}}, {105, {2, 6, 4, 7}}};
    for (const auto& k : cases) {
        SCOPED_TRACE("seed " + std::to_string(k.Seed));
        std::mt19937 rnd(k.Seed);
        const TState s = roundtrip::RandomState(rnd);
        ASSERT_FALSE(s.Merges.empty()) << Describe(s);
        ASSERT_FALSE(s.HiddenCols.empty()) << Describe(s);
        TRoundTrip(*this, s).PasteBackOn(k.Selection.Left, k.Selection.Top, k.Selection.Right, k.Selection.Bottom);
    }
}
