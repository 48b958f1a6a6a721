// The binary cell stream: record bytes, rectangles placed at a point, full
// grids, properties, and the limits of the format.
#include <climits>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "GridBlockCheck.h"
#include "gridio/GridBinary.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/ComponentStream.h"

using namespace grid;

namespace {

struct BinFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TExStringGrid* H = new TExStringGrid(&Form);
    BinFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        for (TExStringGrid* g : {G, H}) {
            g->SetParent(&Form);
            g->SetColCount(6);
            g->SetRowCount(8);
        }
    }
    static std::string Bytes(rtl::TMemoryStream& s)
    {
        s.SetPosition(0);
        return s.ReadAll();
    }
};

} // namespace

TEST_F(BinFixture, CellRecordGoldenBytes)
{
    rtl::TComponent owner(nullptr);
    auto* cell = new gridio::TGridCellIO(&owner);
    cell->Col = 3;
    cell->Row = 300;
    cell->Cell = "ab";
    rtl::TMemoryStream s;
    rtl::TWriter(s).WriteRootComponent(cell);
    const std::string expected = std::string("TPF0\x0BTGridCellIO\x00", 17) +
                                 std::string("\x03" "Col\x02\x03", 6) +
                                 std::string("\x03" "Row\x03\x2C\x01", 7) +
                                 std::string("\x04" "Cell\x06\x02" "ab", 9) +
                                 std::string("\x07" "HasProp\x08", 9) + std::string("\x00\x00", 2);
    EXPECT_EQ(Bytes(s), expected);
}

TEST_F(BinFixture, CellWithPropertiesGoldenPiece)
{
    G->SetCells(1, 1, "x");
    G->GetCellProperties(1, 1)->SetBrushColor(0x00112233);
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 1, 1}, s);
    const std::string b = Bytes(s);
    // The cell says properties follow, and the property record carries the
    // colour under its dotted name as a 4-byte integer.
    EXPECT_NE(b.find(std::string("\x07" "HasProp\x09", 9)), std::string::npos);
    EXPECT_NE(b.find(std::string("TPF0\x0FTGridCellPropIO\x00", 21)), std::string::npos);
    EXPECT_NE(b.find(std::string("\x19" "CellProperties.BrushColor\x04\x33\x22\x11\x00", 31)), std::string::npos);
    EXPECT_NE(b.find(std::string("\x0A" "HasGraphic\x08", 12)), std::string::npos);
}

TEST_F(BinFixture, RectangleLoadedAtAPoint)
{
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(1, 2, "c");
    G->GetCellProperties(2, 2)->SetFontStyle({gui::TFontStyle::fsBold});
    G->SetCells(2, 2, "d");
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 2, 2}, s);
    s.SetPosition(0);
    H->SetCells(0, 0, "kept");
    gridio::LoadAtPointFromBinStream(*H, gui::TPoint{3, 4}, s);
    EXPECT_EQ(H->Cells(3, 4), "a");
    EXPECT_EQ(H->Cells(4, 4), "b");
    EXPECT_EQ(H->Cells(3, 5), "c");
    EXPECT_EQ(H->Cells(4, 5), "d");
    ASSERT_NE(H->FindCellProperties(4, 5), nullptr);
    EXPECT_TRUE(H->FindCellProperties(4, 5)->FontStyle().Contains(gui::TFontStyle::fsBold));
    EXPECT_EQ(H->FindCellProperties(4, 5)->OwnerCol(), 4);
    EXPECT_EQ(H->Cells(0, 0), "kept");
}

// A rectangle that cuts merged blocks, placed elsewhere: what came of each
// block stays merged within the placed cells, and no placed cell reads or
// writes a cell of the receiving grid outside them (a covered cell kept
// its offset to a base that did not come with it).
TEST_F(BinFixture, ARectangleCuttingMergedBlocksIsPlacedWhole)
{
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 6; ++c) {
            G->SetCells(c, r, "g" + std::to_string(c) + std::to_string(r));
            H->SetCells(c, r, "h" + std::to_string(c) + std::to_string(r));
        }
    G->MergeCells(1, 2, 2, 3);  // 1..2 x 2..4: the rectangle takes its lower right part
    G->MergeCells(3, 4, 2, 3);  // 3..4 x 4..6: the rectangle takes its upper left cells
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{2, 3, 3, 5}, s, true);
    s.SetPosition(0);
    gridio::LoadAtPointFromBinStream(*H, gui::TPoint{2, 1}, s);  // onto 2..3 x 1..3
    for (int r = 1; r <= 3; ++r)
        for (int c = 2; c <= 3; ++c) {
            const gui::TPoint b = H->BaseCell(c, r);
            EXPECT_TRUE(b.X >= 2 && b.X <= 3 && b.Y >= 1 && b.Y <= 3) << c << "," << r << " -> " << b.X << "," << b.Y;
        }
    // The second block's base, placed at (3, 2), spans only the placed cell below it.
    EXPECT_EQ(H->CellSpan(3, 2), (gui::TPoint{0, 1}));
    EXPECT_EQ(H->BaseCell(3, 3), (gui::TPoint{3, 2}));
    H->SetCellText(2, 1, "typed");
    EXPECT_EQ(H->Cells(2, 1), "typed");
    EXPECT_EQ(H->Cells(1, 0), "h10");
    EXPECT_EQ(H->Cells(4, 4), "h44");
}

// Cells placed over a block of the receiving grid split it first, as
// MergeCells does: its other cells would name a base the stream overwrote
// (or keep covering a placed cell).
TEST_F(BinFixture, PlacedCellsSplitTheBlocksTheyLandIn)
{
    struct TCase {
        gui::TPoint At;
        bool SourceBlock;
        gui::TPoint LeftPlain;  // a cell of the old block outside the placed ones
    };
    const TCase cases[] = {{{1, 1}, false, {4, 4}}, {{1, 1}, true, {4, 2}}, {{4, 4}, false, {2, 2}}, {{4, 4}, true, {3, 4}}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.At.X) + "," + std::to_string(k.At.Y) + (k.SourceBlock ? " with a block" : ""));
        TExStringGrid* src = new TExStringGrid(&Form);
        TExStringGrid* dst = new TExStringGrid(&Form);
        for (TExStringGrid* g : {src, dst}) {
            g->SetColCount(7);
            g->SetRowCount(7);
        }
        if (k.SourceBlock) src->MergeCells(1, 1, 2, 2);
        dst->SetCells(2, 2, "old block");
        dst->MergeCells(2, 2, 3, 3);  // 2..4 x 2..4
        rtl::TMemoryStream s;
        gridio::SaveRectToBinStream(*src, gui::TRect{1, 1, 2, 2}, s, true);
        s.SetPosition(0);
        gridio::LoadAtPointFromBinStream(*dst, k.At, s);
        EXPECT_EQ(blockcheck::Faults(*dst), "");
        EXPECT_FALSE(dst->IsMergedCell(k.LeftPlain.X, k.LeftPlain.Y));
        EXPECT_EQ(dst->CellSpan(k.At.X, k.At.Y), k.SourceBlock ? (gui::TPoint{1, 1}) : (gui::TPoint{0, 0}));
        for (int r = k.At.Y; r <= k.At.Y + 1; ++r)
            for (int c = k.At.X; c <= k.At.X + 1; ++c) EXPECT_EQ(dst->BaseCell(c, r), k.SourceBlock ? k.At : (gui::TPoint{c, r}));
        delete src;
        delete dst;
    }
}

// (A grid that may grow as a paste grows it is grown instead: see
// FooterGrowth and RightColumnGrowth.)
TEST_F(BinFixture, CellsOutsideAGridThatMayNotGrowAreSkipped)
{
    H->Navigation()->SetAllowClipboardColGrow(false);
    H->Navigation()->SetAllowClipboardRowGrow(false);
    G->SetCells(1, 1, "in");
    G->SetCells(2, 2, "out");
    G->GetCellProperties(2, 2)->SetBrushColor(0x0000FF);
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 2, 2}, s);
    s.SetPosition(0);
    gridio::LoadAtPointFromBinStream(*H, gui::TPoint{5, 7}, s);  // last column and row
    EXPECT_EQ(H->Cells(5, 7), "in");
    EXPECT_EQ(H->ColCount(), 6);
    EXPECT_EQ(H->RowCount(), 8);
    EXPECT_EQ(s.Position(), s.Size());  // the skipped records were read past
}

// A block placed where none of its cells meet the grid (just past its
// last shown column or row, or wholly left of or above it, each reaching
// past the other axis's data) writes nothing and grows nothing, with a
// hidden column or not; one whose first cell is the grid's last grows the
// grid to hold it.
TEST_F(BinFixture, ABlockPlacedWhereNoneOfItsCellsLandGrowsNothing)
{
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) G->SetCells(c, r, "b" + std::to_string(c) + std::to_string(r));
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 3, 3}, s);
    const auto cellsOf = [](TExStringGrid& g) {
        std::string all;
        for (int r = 0; r < g.AllRowCount(); ++r)
            for (int c = 0; c < g.AllColCount(); ++c) all += g.GetRawCellText(c, r) + "|";
        return all;
    };
    // Points from the shown column and row counts.
    const std::vector<std::pair<const char*, std::function<gui::TPoint(int, int)>>> outside = {
        {"just past the last column", [](int cols, int rows) { return gui::TPoint{cols, rows - 2}; }},
        {"just past the last row", [](int cols, int rows) { return gui::TPoint{cols - 2, rows}; }},
        {"wholly left", [](int, int rows) { return gui::TPoint{-3, rows - 2}; }},
        {"wholly above", [](int cols, int) { return gui::TPoint{cols - 2, -3}; }},
    };
    for (bool hidden : {false, true})
        for (const auto& [name, at] : outside) {
            SCOPED_TRACE(std::string(name) + (hidden ? ", a hidden column" : ""));
            H->SetColCount(6);
            H->SetRowCount(8);
            H->UnHideColumnsAll();
            H->Navigation()->SetAllowClipboardColGrow(true);
            H->Navigation()->SetAllowClipboardRowGrow(true);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 6; ++c) H->SetCells(c, r, "t" + std::to_string(c) + std::to_string(r));
            if (hidden) H->HideColumn(2);
            const int cols = H->ColCount(), rows = H->RowCount();
            const std::string before = cellsOf(*H);
            s.SetPosition(0);
            gridio::LoadAtPointFromBinStream(*H, at(cols, rows), s);
            EXPECT_EQ(H->ColCount(), cols);
            EXPECT_EQ(H->RowCount(), rows);
            EXPECT_EQ(cellsOf(*H), before);
            // At the last cell the block lands, the grid growing for it.
            s.SetPosition(0);
            gridio::LoadAtPointFromBinStream(*H, gui::TPoint{cols - 1, rows - 1}, s);
            EXPECT_EQ(H->ColCount(), cols + 2);
            EXPECT_EQ(H->RowCount(), rows + 2);
            EXPECT_EQ(H->Cells(H->DisplayToRealCol(cols + 1), rows + 1), "b33");
        }
}

// A block that would grow the grid past a grid file's cells is refused
// before either count changes (two cells far apart make a 65536 x 65536
// block).
TEST_F(BinFixture, ABlockTooLargeToGrowIntoIsRefusedWhole)
{
    rtl::TComponent owner(nullptr);
    auto* head = new gridio::TGridPropIO(&owner);
    head->ColCount = head->RowCount = 65536;
    rtl::TMemoryStream s;
    rtl::TWriter(s).WriteRootComponent(head);
    for (uint16_t at : {uint16_t{0}, uint16_t{65535}}) {
        auto* cell = new gridio::TGridCellIO(&owner);
        cell->Col = cell->Row = at;
        cell->Cell = "x";
        rtl::TWriter(s).WriteRootComponent(cell);
    }
    s.SetPosition(0);
    H->SetCells(1, 1, "kept");
    EXPECT_THROW(gridio::LoadAtPointFromBinStream(*H, gui::TPoint{1, 1}, s), rtl::Exception);
    EXPECT_EQ(H->ColCount(), 6);
    EXPECT_EQ(H->RowCount(), 8);
    EXPECT_EQ(H->Cells(1, 1), "kept");
}

// A stream read at a point lands there whatever it covered: a rectangle
// that happened to be the whole saveable grid (its header says full grid),
// and the whole grid's own stream, are placed as any rectangle is (in a
// grid that may not grow, cells past its end are left out).
TEST_F(BinFixture, AStreamOfTheWholeGridIsPlacedAtThePointLikeAnyRectangle)
{
    H->Navigation()->SetAllowClipboardColGrow(false);
    H->Navigation()->SetAllowClipboardRowGrow(false);
    struct TCase {
        const char* Name;
        bool SaveFixed;
        gui::TRect Rect;  // an empty one: SaveToBinStream
        gui::TPoint At;
        const char* Shown;  // rows 0..3 of the receiving 4 x 4 grid
    };
    const TCase cases[] = {
        {"whole rectangle at its own corner", false, {1, 1, 3, 3}, {1, 1}, "....|.b1c1d1|.b2c2d2|.b3c3d3|"},
        {"whole rectangle moved", false, {1, 1, 3, 3}, {2, 2}, "....|....|..b1c1|..b2c2|"},
        {"one column short of the whole", false, {1, 1, 2, 3}, {1, 1}, "....|.b1c1.|.b2c2.|.b3c3.|"},
        {"whole rectangle with fixed cells, moved", true, {0, 0, 3, 3}, {1, 0}, ".a0b0c0|.a1b1c1|.a2b2c2|.a3b3c3|"},
        {"the grid's own stream", true, {}, {2, 1}, "....|..a0b0|..a1b1|..a2b2|"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        for (TExStringGrid* g : {G, H}) {
            g->ClearAllCells();
            g->SetColCount(4);
            g->SetRowCount(4);
            g->SetFixedCols(1);
            g->SetFixedRows(1);
            g->SetSaveFixedCells(k.SaveFixed);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) G->SetCells(c, r, std::string(1, char('a' + c)) + std::to_string(r));
        rtl::TMemoryStream s;
        if (k.Rect.Right > 0) gridio::SaveRectToBinStream(*G, k.Rect, s);
        else gridio::SaveToBinStream(*G, s);
        s.SetPosition(0);
        gridio::LoadAtPointFromBinStream(*H, k.At, s);
        std::string shown;
        for (int r = 0; r < H->RowCount(); ++r) {
            for (int c = 0; c < H->ColCount(); ++c) shown += H->Cells(c, r).empty() ? "." : H->Cells(c, r);
            shown += "|";
        }
        EXPECT_EQ(shown, k.Shown);
    }
}

TEST_F(BinFixture, FullGridRestoresSizeWidthsAndHeights)
{
    G->SetColCount(4);
    G->SetRowCount(3);
    G->SetColWidths(2, 99);
    G->SetRowHeights(1, 40);
    G->SetCells(3, 2, "corner");
    rtl::TMemoryStream s;
    gridio::SaveToBinStream(*G, s);
    s.SetPosition(0);
    H->SetCells(5, 7, "gone");
    gridio::LoadFromBinStream(*H, s);
    EXPECT_EQ(H->ColCount(), 4);
    EXPECT_EQ(H->RowCount(), 3);
    EXPECT_EQ(H->ColWidths(2), 99);
    EXPECT_EQ(H->RowHeights(1), 40);
    EXPECT_EQ(H->Cells(3, 2), "corner");
}

// Only the saveable grid itself is marked whole (its reader clears the grid
// and takes the stream's size); any other rectangle, of the same size or
// not, loads as its cells alone.  No load loses a cell the stream does not
// hold (a rectangle of the saveable grid's size elsewhere cut the grid).
TEST_F(BinFixture, OnlyTheSaveableGridIsMarkedWhole)
{
    const struct {
        gui::TRect rect;
        bool saveFixed, whole;
    } cases[] = {
        {{0, 0, 2, 2}, false, false},  // the size of the saveable grid, elsewhere
        {{0, 1, 2, 3}, false, false},
        {{1, 1, 3, 3}, false, true},   // the saveable grid
        {{0, 0, 3, 3}, false, false},  // the whole grid, fixed cells not saveable
        {{0, 0, 3, 3}, true, true},
        {{1, 1, 3, 3}, true, false},
    };
    const auto fill = [](TExStringGrid& g, const std::string& tag) {
        g.SetColCount(4);
        g.SetRowCount(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) g.SetCells(c, r, tag + std::to_string(c) + std::to_string(r));
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.rect.Left) + "," + std::to_string(k.rect.Top) + "," +
                     std::to_string(k.rect.Right) + "," + std::to_string(k.rect.Bottom) +
                     (k.saveFixed ? " fixed saved" : " fixed not saved"));
        G->SetSaveFixedCells(k.saveFixed);
        H->SetSaveFixedCells(k.saveFixed);
        fill(*G, "g");
        fill(*H, "h");
        rtl::TMemoryStream s;
        gridio::SaveRectToBinStream(*G, k.rect, s);
        rtl::TComponent owner(nullptr);
        auto* head = new gridio::TGridPropIO(&owner);
        s.SetPosition(0);
        gridio::ReadBinStreamHeader(s, head);
        EXPECT_EQ(head->FullGrid, k.whole);
        s.SetPosition(0);
        gridio::LoadFromBinStream(*H, s);
        ASSERT_EQ(H->ColCount(), 4);
        ASSERT_EQ(H->RowCount(), 4);
        // A whole grid's cells come back at their places, a rectangle's
        // from (0, 0); every other cell keeps its text.
        const gui::TPoint to = k.whole ? gui::TPoint{k.rect.Left, k.rect.Top} : gui::TPoint{0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int fc = c - to.X + k.rect.Left, fr = r - to.Y + k.rect.Top;
                const bool in = fc >= k.rect.Left && fc <= k.rect.Right && fr >= k.rect.Top && fr <= k.rect.Bottom;
                EXPECT_EQ(H->Cells(c, r), in ? "g" + std::to_string(fc) + std::to_string(fr)
                                             : "h" + std::to_string(c) + std::to_string(r));
            }
    }
}

// A rectangle not within the grid's cells is refused, nothing written: one
// reaching past them would write cells the grid does not have.
TEST_F(BinFixture, RectanglesBeyondTheGridAreRefused)
{
    G->SetColCount(5);
    G->SetRowCount(5);
    for (const gui::TRect rc : {gui::TRect{-5, -5, 2, 2}, gui::TRect{1, 1, 100, 100}, gui::TRect{3, 3, 1, 1},
                                gui::TRect{1, 1, 5, 1}, gui::TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << rc.Left << "," << rc.Top << "," << rc.Right << "," << rc.Bottom);
        rtl::TMemoryStream s;
        try {
            gridio::SaveRectToBinStream(*G, rc, s);
            ADD_FAILURE() << "written";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_NE(e.Message().find("is not within the grid's 5 columns and 5 rows"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(s.Size(), 0);
    }
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{0, 0, 4, 4}, s);
    EXPECT_GT(s.Size(), 0);
}

TEST_F(BinFixture, FormatLimitsAndDamagedStreams)
{
    G->SetRowCount(70000);
    G->SetCells(1, 65536, "far");
    rtl::TMemoryStream s;
    EXPECT_THROW(gridio::SaveRectToBinStream(*G, gui::TRect{1, 65530, 1, 65536}, s), ZEziDoroZezuz);
    EXPECT_EQ(s.Size(), 0);

    G->SetRowCount(8);
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 2, 1}, s);
    std::string bytes = Bytes(s);
    rtl::TMemoryStream cut;
    cut.WriteString(bytes.substr(0, bytes.size() - 5));
    cut.SetPosition(0);
    EXPECT_THROW(gridio::LoadAtPointFromBinStream(*H, gui::TPoint{1, 1}, cut), rtl::Exception);
    EXPECT_EQ(H->Cells(1, 1), "");  // nothing of a stream that does not read to its end

    // A truncated whole grid leaves the grid it was read into as it was.
    G->SetColCount(3);
    G->SetRowCount(4);
    G->SetCells(2, 3, "last");
    rtl::TMemoryStream whole;
    gridio::SaveToBinStream(*G, whole);
    bytes = Bytes(whole);
    H->SetCells(5, 7, "kept");
    H->SetColWidths(1, 77);
    for (size_t keep : {bytes.size() - 3, bytes.size() / 2}) {
        rtl::TMemoryStream part;
        part.WriteString(bytes.substr(0, keep));
        part.SetPosition(0);
        EXPECT_THROW(gridio::LoadFromBinStream(*H, part), rtl::Exception) << keep;
        EXPECT_EQ(H->ColCount(), 6);
        EXPECT_EQ(H->RowCount(), 8);
        EXPECT_EQ(H->Cells(5, 7), "kept");
        EXPECT_EQ(H->ColWidths(1), 77);
    }
    rtl::TMemoryStream junk;
    junk.WriteString("NOPE and more bytes");
    junk.SetPosition(0);
    EXPECT_THROW(gridio::LoadFromBinStream(*H, junk), rtl::Exception);
}

// A cell record that is not the next of the writer's order over the
// rectangle its header counts (from the stream's first cell on, rows top to
// bottom, columns left to right) comes from a damaged stream: it is
// refused, whole grid or rectangle, before the grid changes -- not written
// where the stream covers nothing, such as a full grid's fixed row, nor
// over another cell of the stream.
TEST_F(BinFixture, ACellOutsideTheHeadersRectangleIsRefused)
{
    struct Case {
        const char* Name;
        bool Full;
        std::vector<std::pair<uint16_t, uint16_t>> Cells;  // column, row
        int Cols = 2, Rows = 2;                            // the header's count
    };
    const Case cases[] = {
        {"full grid, a cell in the fixed row", true, {{1, 1}, {2, 1}, {1, 2}, {2, 0}}},
        {"full grid, a cell left of the first", true, {{1, 1}, {2, 1}, {0, 2}, {2, 2}}},
        {"full grid, a cell beyond the counted rows", true, {{1, 1}, {2, 1}, {1, 2}, {2, 3}}},
        {"rectangle, a cell above the first", false, {{3, 4}, {4, 4}, {3, 3}, {4, 5}}},
        {"rectangle, a cell beyond the counted columns", false, {{3, 4}, {4, 4}, {3, 5}, {5, 5}}},
        // Inside the rectangle, but not where the writer puts its next cell.
        {"rectangle, the first cell's column damaged onto the second's", false, {{2, 1}, {2, 1}, {3, 1}}, 3, 1},
        {"full grid, a cell read twice", true, {{1, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"rectangle, cells column by column", false, {{3, 4}, {3, 5}, {4, 4}, {4, 5}}},
        {"full grid, a record beyond the counted cells", true, {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        H->ClearAllCells();
        H->SetCells(2, 0, "head");
        H->SetCells(0, 2, "side");
        rtl::TComponent owner(nullptr);
        auto* head = new gridio::TGridPropIO(&owner);
        head->FullGrid = c.Full;
        head->ColCount = c.Cols;
        head->RowCount = c.Rows;
        auto* cell = new gridio::TGridCellIO(&owner);
        rtl::TMemoryStream s;
        rtl::TWriter(s).WriteRootComponent(head);
        for (const auto& [col, row] : c.Cells) {
            cell->Col = col;
            cell->Row = row;
            cell->Cell = "x" + std::to_string(col) + std::to_string(row);
            rtl::TWriter(s).WriteRootComponent(cell);
        }
        for (bool atPoint : {false, true}) {
            s.SetPosition(0);
            try {
                if (atPoint) gridio::LoadAtPointFromBinStream(*H, gui::TPoint{1, 1}, s);
                else gridio::LoadFromBinStream(*H, s);
                ADD_FAILURE() << "loaded";
            } catch (const ZEziDoroZezuz& e) {
                EXPECT_NE(e.Message().find("Invalid cell stream: a cell at column "), std::string::npos) << e.Message();
            }
            EXPECT_EQ(H->ColCount(), 6);
            EXPECT_EQ(H->RowCount(), 8);
            EXPECT_EQ(H->Cells(2, 0), "head");
            EXPECT_EQ(H->Cells(0, 2), "side");
            EXPECT_EQ(H->Cells(1, 1), "");
            EXPECT_EQ(H->Cells(2, 2), "");
        }
    }
}

// A stream that ends between records (a save stopped part-way) cannot be
// told from a whole one by its bytes; its header counts the cells that must
// follow.  Cut there, whole grid or rectangle, it is refused and the grid
// it was read into stays as it was.
TEST_F(BinFixture, AStreamCutBetweenItsCellRecordsIsRefused)
{
    G->SetColCount(3);
    G->SetRowCount(10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) G->SetCells(c, r, "v" + std::to_string(c) + "_" + std::to_string(r));
    G->GetCellProperties(1, 4)->SetBrushColor(0x00112233);  // records beyond the cell's own
    const std::function<void(rtl::TMemoryStream&)> saves[] = {
        [&](rtl::TMemoryStream& s) { gridio::SaveToBinStream(*G, s); },
        [&](rtl::TMemoryStream& s) { gridio::SaveRectToBinStream(*G, gui::TRect{0, 2, 2, 8}, s); },
    };
    for (const auto& save : saves) {
        H->ClearAllCells();
        H->SetColCount(6);
        H->SetRowCount(8);
        H->SetCells(5, 7, "kept");
        rtl::TMemoryStream s;
        save(s);
        const std::string bytes = Bytes(s);
        std::vector<size_t> starts;  // where each record begins
        for (size_t at = bytes.find("TPF0"); at != std::string::npos; at = bytes.find("TPF0", at + 1)) starts.push_back(at);
        ASSERT_GT(starts.size(), 12u);
        // Behind the header only, behind one cell, half-way, before the last cell.
        for (size_t k : {size_t{1}, size_t{2}, starts.size() / 2, starts.size() - 1}) {
            SCOPED_TRACE(k);
            rtl::TMemoryStream cut;
            cut.WriteString(bytes.substr(0, starts[k]));
            for (bool atPoint : {false, true}) {
                cut.SetPosition(0);
                try {
                    if (atPoint) gridio::LoadAtPointFromBinStream(*H, gui::TPoint{0, 0}, cut);
                    else gridio::LoadFromBinStream(*H, cut);
                    ADD_FAILURE() << "read as a smaller grid";
                } catch (const rtl::Exception&) {
                }
                EXPECT_EQ(H->ColCount(), 6);
                EXPECT_EQ(H->RowCount(), 8);
                EXPECT_EQ(H->Cells(0, 2), "");
                EXPECT_EQ(H->Cells(5, 7), "kept");
            }
        }
        // Whole, it reads.
        s.SetPosition(0);
        gridio::LoadAtPointFromBinStream(*H, gui::TPoint{0, 0}, s);
        EXPECT_FALSE(H->Cells(0, 0).empty());
    }
}

// A save into a caller's stream that a progress handler stops part-way
// leaves that stream as it was: its bytes and its position.
TEST_F(BinFixture, AStoppedSaveLeavesTheCallersStreamAsItWas)
{
    G->SetColCount(4);
    G->SetRowCount(40);
    for (int r = 0; r < 40; ++r) G->SetCells(1, r, "v1_" + std::to_string(r));
    const std::function<void(rtl::TStream&)> saves[] = {
        [&](rtl::TStream& s) { gridio::SaveToBinStream(*G, s); },
        [&](rtl::TStream& s) { gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 3, 39}, s); },
    };
    for (const auto& save : saves)
        for (int stopAt : {1, 2, 5, 20}) {
            SCOPED_TRACE(stopAt);
            int calls = 0;
            G->OnFileProgress = [&calls, stopAt](rtl::TObject*, int) {
                if (++calls == stopAt) throw std::runtime_error("stop");
            };
            rtl::TMemoryStream s;
            s.WriteString("earlier");
            EXPECT_THROW(save(s), std::runtime_error);
            EXPECT_EQ(s.Position(), 7);
            EXPECT_EQ(Bytes(s), "earlier");
            G->OnFileProgress = nullptr;
        }
}

TEST_F(BinFixture, HeaderRecordGoldenBytesAndFileRoundTrip)
{
    G->SetColWidths(1, 50);
    G->SetColWidths(2, 300);
    G->SetRowHeights(1, 30);
    G->SetCells(2, 1, "v");
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 2, 1}, s);
    const std::string head = std::string("TPF0\x0BTGridPropIO\x00", 17) +
                             std::string("\x08" "ColCount\x02\x02", 11) +
                             std::string("\x08" "RowCount\x02\x01", 11) +
                             std::string("\x09" "ColWidths\x06\x06" "50,300", 18) +
                             std::string("\x0A" "RowHeights\x06\x02" "30", 15) +
                             std::string("\x08" "FullGrid\x08", 10) + std::string("\x02" "ID", 3);
    EXPECT_EQ(Bytes(s).substr(0, head.size()), head);

    const auto dir = std::filesystem::temp_directory_path() /
                     ("gridio-bin-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "cells.bin").string();
    gridio::SaveToBinFile(*G, file);
    gridio::LoadFromBinFile(*H, file);
    EXPECT_EQ(H->Cells(2, 1), "v");
    EXPECT_EQ(H->ColWidths(2), 300);
    std::filesystem::remove_all(dir);
}

// Texts with characters from 128 on go out as UTF-8 when that is shorter
// than two bytes a character, else as UTF-16, and come back whole.
TEST_F(BinFixture, NonLatinTextKindsAndRoundTrip)
{
    struct Case {
        const char* text;
        char tag;
    } cases[] = {
        {"caf\xC3\xA9", 20},                                   // vaUTF8String: 5 bytes for 4 characters
        {"\xCE\xB1\xCE\xB2\xCE\xB3", 18},                      // Greek: vaWString
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", 18},  // Cyrillic
        {"\xE5\x8C\x97\xE4\xBA\xAC", 18},                      // Chinese
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        G->SetCells(1, 1, c.text);
        rtl::TMemoryStream s;
        gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 1, 1}, s);
        EXPECT_NE(Bytes(s).find(std::string("\x04" "Cell", 5) + c.tag), std::string::npos);
        s.SetPosition(0);
        gridio::LoadAtPointFromBinStream(*H, gui::TPoint{2, 3}, s);
        EXPECT_EQ(H->Cells(2, 3), c.text);
    }
}

// An image index that is no number refuses the stream before any cell
// changes.
TEST_F(BinFixture, BadImageIndexChangesNothing)
{
    gui::TImageList images(nullptr);
    G->SetGridImages(&images);
    G->SetCells(1, 1, "first");
    G->AddMultiImage(2, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    ASSERT_NE(G->GetMultiImageList(2, 1), nullptr);
    G->GetMultiImageList(2, 1)->Add(7);
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(*G, gui::TRect{1, 1, 2, 1}, s);
    std::string bytes = Bytes(s);
    const size_t at = bytes.find(std::string("\x06\x01" "7", 3), bytes.find("TGridSLIO"));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 'x';
    rtl::TMemoryStream bad;
    bad.WriteString(bytes);
    bad.SetPosition(0);
    H->SetCells(1, 1, "kept");
    EXPECT_THROW(gridio::LoadAtPointFromBinStream(*H, gui::TPoint{1, 1}, bad), rtl::EConvertError);
    EXPECT_EQ(H->Cells(1, 1), "kept");
    EXPECT_EQ(H->GetCellType(2, 1), TCellType::ctEmpty);
    G->SetGridImages(nullptr);
}

namespace {

// Cells (1,1)..(4,1) of G through the cell stream into H at the same place.
void CopyRowThroughStream(TExStringGrid& from, TExStringGrid& to)
{
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(from, gui::TRect{1, 1, 4, 1}, s);
    s.SetPosition(0);
    gridio::LoadAtPointFromBinStream(to, gui::TPoint{1, 1}, s);
}

} // namespace

// The reader reuses one graphic record: a graphic whose text is empty (the
// writer leaves it out) keeps it empty after a graphic with a text.
TEST_F(BinFixture, AnEmptyGraphicTextTakesNoTextFromTheGraphicBefore)
{
    G->AddComment(1, 1, "50% done");
    G->SetCells(2, 1, "40");
    G->AddProgress(2, 1, 0x0000FF, 0x00FF00);
    G->AddCheckBox(3, 1, true, false);
    CopyRowThroughStream(*G, *H);
    ASSERT_NE(H->GetCellGraphic(1, 1), nullptr);
    EXPECT_EQ(H->GetCellGraphic(1, 1)->CellText(), "50% done");
    for (int col : {2, 3}) {
        ASSERT_NE(H->GetCellGraphic(col, 1), nullptr) << col;
        EXPECT_EQ(H->GetCellGraphic(col, 1)->CellText(), "") << col;
    }
}

// The fill and background colours of progress graphics, and a cell's
// gradient, arrive; a cell after them without these values keeps none.
TEST_F(BinFixture, ProgressColoursAndGradientsArrive)
{
    G->AddProgress(1, 1, 0x0000FF, 0x00FF00);
    G->AddProgressPie(2, 1, 0xFF0000, 40);
    G->AddRangeIndicator(3, 1, 50, 0x123456, 0x654321, true);
    G->AddCheckBox(4, 1, true, false);
    gridbase::TCellProperties* p = G->GetCellProperties(2, 1);
    p->SetBrushColor(0x0000FF);
    p->SetBrushColorTo(0x00FF00);
    p->SetGradientDirection(gridbase::TCellGradientDirection::GradientHorizontal);
    G->GetCellProperties(3, 1)->SetBrushColor(0x112233);
    CopyRowThroughStream(*G, *H);
    const struct {
        int col;
        gui::TColor bitmap, icon;
    } colours[] = {{1, 0x0000FF, 0x00FF00}, {2, 0xFF0000, G->GetCellGraphic(2, 1)->CellIconColor()},
                   {3, 0x123456, 0x654321}, {4, 0, 0}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.col);
        ASSERT_NE(H->GetCellGraphic(c.col, 1), nullptr);
        EXPECT_EQ(H->GetCellGraphic(c.col, 1)->CellBitmapColor(), c.bitmap);
        EXPECT_EQ(H->GetCellGraphic(c.col, 1)->CellIconColor(), c.icon);
    }
    const gridbase::TCellProperties* q = H->GetCellProperties(2, 1);
    EXPECT_EQ(q->BrushColor(), 0x0000FFu);
    EXPECT_EQ(q->BrushColorTo(), 0x00FF00u);
    EXPECT_EQ(q->GradientDirection(), gridbase::TCellGradientDirection::GradientHorizontal);
    EXPECT_EQ(H->GetCellProperties(3, 1)->BrushColorTo(), gui::clNone);
    EXPECT_EQ(H->GetCellProperties(3, 1)->GradientDirection(), gridbase::TCellGradientDirection::GradientVertical);
}

// A value the writer leaves out for being empty (a cell's font name, which
// then follows the grid's font) reads back empty, also into a cell that
// held one; a font name that is there arrives.
TEST_F(BinFixture, APropertyLeftOutAsEmptyReadsBackEmpty)
{
    G->GetCellProperties(1, 1)->SetBrushColor(0x112233);
    G->GetCellProperties(1, 1)->SetFontName("");
    G->GetCellProperties(2, 1)->SetFontName("Arial");
    for (int col : {1, 2}) H->GetCellProperties(col, 1)->SetFontName("Courier");
    CopyRowThroughStream(*G, *H);
    EXPECT_EQ(H->GetCellProperties(1, 1)->FontName(), "");
    EXPECT_EQ(H->GetCellProperties(1, 1)->BrushColor(), 0x112233u);
    EXPECT_EQ(H->GetCellProperties(2, 1)->FontName(), "Arial");
}

namespace {

// A stream of the given bytes followed by zeros up to size, the zeros held
// nowhere: a picture's claim as large as the stream covers costs no memory
// to set up.
class TZeroTailStream : public rtl::TStream {
public:
    TZeroTailStream(std::string head, int64_t size) : FHead(std::move(head)), FSize(size) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min(count, FSize - FPos));
        auto* out = static_cast<char*>(buffer);
        for (int64_t i = 0; i < n; ++i, ++FPos)
            out[i] = FPos < int64_t(FHead.size()) ? FHead[size_t(FPos)] : '\0';
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        FPos = origin == rtl::TSeekOrigin::soBeginning ? offset
               : origin == rtl::TSeekOrigin::soCurrent ? FPos + offset
                                                        : FSize + offset;
        return FPos;
    }

private:
    std::string FHead;
    int64_t FSize, FPos = 0;
};

} // namespace

// A cell picture's data is capped in the cell stream: the writer refuses a
// bitmap beyond the cap with the caller's stream untouched, and the reader
// refuses a claim beyond it at once, before reading it, with the grid it
// reads into unchanged (a claim of 2 GB over a 3 GB stream once read it all).
TEST_F(BinFixture, PictureDataBeyondTheCellStreamsCapIsRefused)
{
    G->SetCells(1, 1, "x");
    G->CreateBitmap(1, 1, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(4200, 4000);  // 67 MB as 32-bit data
    rtl::TMemoryStream out;
    try {
        gridio::SaveToBinStream(*G, out);
        ADD_FAILURE() << "saved";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message().find("Binary data too long"), 0u) << e.Message();
    }
    EXPECT_EQ(out.Size(), 0);

    G->CreateBitmap(1, 1, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(4, 4);
    gridio::SaveToBinStream(*G, out);
    const std::string bytes(out.View());
    const size_t data = bytes.find("Data");
    ASSERT_NE(data, std::string::npos);
    H->SetCells(2, 2, "kept");
    for (int64_t claim : {gridio::kMaxCellStreamImageBytes + 1, int64_t{INT32_MAX} - 15}) {
        SCOPED_TRACE(claim);
        std::string head = bytes.substr(0, data + 5);
        const auto n = static_cast<int32_t>(claim);
        head.append(reinterpret_cast<const char*>(&n), 4);
        TZeroTailStream s(head, int64_t{3} << 30);
        const auto t0 = std::chrono::steady_clock::now();
        try {
            gridio::LoadFromBinStream(*H, s);
            ADD_FAILURE() << "loaded";
        } catch (const rtl::Exception& e) {
            // ASSERT: the old reader reads the whole claim.
            ASSERT_EQ(e.Message(), "Binary data too long: " + std::to_string(claim) + " bytes, more than " +
                                       std::to_string(gridio::kMaxCellStreamImageBytes));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        EXPECT_EQ(H->Cells(2, 2), "kept");
    }
}
