// The string grid painted into a bitmap: the layer order of one cell,
// selection colours and the focus rectangle, bands, the program's table
// look against a kept picture, the text kinds (multi-line, wrapped,
// password, URL, markup, room for the sort mark), alignment and number
// formats under a comma locale, measuring, and the look presets and view
// services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFormatSettings.h"
#include "TestPaths.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"

namespace ex_grid_paint_test {

using namespace grid;
using gui::TColor;
using gui::TRect;

namespace {

// Test grid that counts its paints and makes every cell report the same rotation angle. It can
// also set the editing flag directly, so measuring can see the edited state without an editor
// being opened.
struct PaintGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    // Counts each call of Paint. The test that checks repainting sets it to 0 after pending
    // messages are processed, so only the paints that follow RepaintRect are counted.
    int Paints = 0;
    // 0 means no cell is rotated. Any other value is reported for every cell, because IsRotated
    // ignores its column and row.
    int RotatedAngle = 0;
    void Paint() override
    {
        ++Paints;
        TExStringGrid::Paint();
    }
    bool IsRotated(int, int, int& angle) override
    {
        // The angle is written out even when it is 0, and only a nonzero angle makes the cell
        // count as rotated.
        angle = RotatedAngle;
        return RotatedAngle != 0;
    }
    // Writes the protected FEditing member directly, so GetCellTextSize measures as if an editor
    // were open on the current cell.
    void SetEditingForTest(bool v) { FEditing = v; }
};

// Builds a 6 x 10 grid with a fixed font, colours and look, so pixel checks give the same result
// on each run. The form is not shown here; tests that need focus or a focus rectangle show it
// themselves.
struct PaintFixture : testing::Test {
    gui::TForm Form{nullptr};
    PaintGrid* G;
    PaintFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G = new PaintGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        // With 90-pixel columns and 24-pixel rows, all 6 x 10 cells (540 x 240) fit inside the 600
        // x 400 control, so every cell the checks read is painted.
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(6);
        G->SetRowCount(10);
        G->SetDefaultColWidth(90);
        G->SetDefaultRowHeight(24);
        G->Font()->SetName("Liberation Sans");
        G->Font()->SetSize(10);
        G->Font()->SetColor(0);
        G->SetColor(gui::clWhite);
        G->SetFlat(true);
        G->SetLook(TGridLook::glStandard);
        // The fixed-cell colour. Ink calls on row 0 or column 0 use 0xC0C0C0 as the background
        // that text is measured against.
        G->SetFixedColor(0xC0C0C0);
    }
    // Each call paints the grid's current state into a new bitmap, so every check after a change
    // takes a new shot.
    std::unique_ptr<gui::TBitmap> Shot() { return G->GetImage(); }
    // Leaves the grid's picture for a person to look at.
    void Snapshot(const std::string& name)
    {
        auto shot = Shot();
        gui::TPngImage png;
        png.Assign(shot.get());
        // Only writes the picture for a person to look at; nothing is compared with it.
        png.SaveToFile((tectest::SnapshotDir() / name).string());
    }
    // The cell's rectangle on screen (the line after it excluded).
    TRect Cell(int c, int r) const { return G->gui::TCustomGrid::CellRect(c, r); }
    // The cell without its grid lines.
    TRect Inner(int c, int r) const
    {
        // Moves in 1 pixel on the left and top and 2 on the right and bottom. For example, a cell
        // of {90, 24, 180, 48} gives {91, 25, 178, 46}, which leaves out the lines and the edge
        // pixels.
        const TRect a = Cell(c, r);
        return {a.Left + 1, a.Top + 1, a.Right - 2, a.Bottom - 2};
    }
    // Counts the pixels whose bits 16-23 are above 160 while the other two bytes stay below 100,
    // which is the channel that URLColor 0xFF0000 fills.
    static int Bluish(gui::TBitmap& bmp, const TRect& r)
    {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const TColor p = bmp.Canvas()->Pixels(x, y);
                if (((p >> 16) & 0xFF) > 160 && (p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100) ++n;
            }
        return n;
    }
    // Pixels in rect whose colour is far from background.
    static int Ink(gui::TBitmap& bmp, const TRect& r, TColor background, TRect* bounds = nullptr)
    {
        // ColorToRGB turns system colours such as clWhite into plain byte values, so they can be
        // compared byte by byte with the pixels.
        const TColor bg = gui::ColorToRGB(background);
        int n = 0;
        // Starts as an inverted box (Left = r.Right, Right = r.Left - 1), so the first inked pixel
        // pulls each side in. If no pixel passes, the box stays inverted: for r = {10, 10, 20, 20}
        // it is {20, 20, 9, 9}.
        TRect b{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const TColor p = bmp.Canvas()->Pixels(x, y);
                // Sums the distances of the three bytes, giving 0 to 765. On white, a grey pixel
                // of 200,200,200 scores 165 and counts. A grey of 230 scores 90 and is taken as an
                // anti-aliased edge.
                const int d = std::abs(int(p & 0xFF) - int(bg & 0xFF)) +
                              std::abs(int((p >> 8) & 0xFF) - int((bg >> 8) & 0xFF)) +
                              std::abs(int((p >> 16) & 0xFF) - int((bg >> 16) & 0xFF));
                if (d > 120) {
                    ++n;
                    b.Left = std::min(b.Left, x);
                    b.Top = std::min(b.Top, y);
                    // Right and Bottom hold the last inked pixel itself, so a height is Bottom -
                    // Top + 1.
                    b.Right = std::max(b.Right, x);
                    b.Bottom = std::max(b.Bottom, y);
                }
            }
        if (bounds) *bounds = b;
        return n;
    }
    // Needs an exact match after ColorToRGB, so blended edge pixels of a fill are not counted.
    static int Count(gui::TBitmap& bmp, const TRect& r, TColor color)
    {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (bmp.Canvas()->Pixels(x, y) == gui::ColorToRGB(color)) ++n;
        return n;
    }
    // The brush and font colour a cell paints with.
    std::pair<TColor, TColor> Visual(int c, int r, gui::TGridDrawState state = {}, bool select = true)
    {
        gui::TBrush brush;
        gui::TFont font;
        TColor ct, m, mt;
        TAlignment ha;
        TVAlignment va;
        bool ww = false;
        TCellGradientDirection gd;
        // The fourth argument false asks for the screen look; the printer check further down
        // passes true there. Of all the outputs, only the brush and font colours are returned.
        G->GetVisualProperties(c, r, state, false, select, true, brush, ct, m, mt, font, ha, va, ww, gd);
        return {brush.Color(), font.Color()};
    }
};

} // namespace

TEST_F(PaintFixture, LayerOrderBackgroundTextBordersFocus)
{
    // Green background, text and a left border in 0x0000FF, all on one cell, so the pixels can
    // show which layer was painted last.
    G->SetCellColor(2, 2, 0x00FF00);
    G->SetCells(2, 2, "WWW");
    G->OnGetCellBorder = [](rtl::TObject*, int r, int c, gui::TPen* pen, TCellBorders& b) {
        if (c == 2 && r == 2) {
            pen->SetColor(0x0000FF);
            b = {TCellBorder::cbLeft};
        }
    };
    G->SetOptions(G->Options() - gui::TGridOptions{gui::TGridOption::goRangeSelect});
    // The form is shown and focused, so a focus rectangle is painted at the current cell (3,3) and
    // not on (2,2).
    Form.Show();
    G->SetFocus();
    G->SetCol(3);
    G->SetRow(3);
    // With select false the stored cell colour comes back as the brush and 0 as the font colour.
    EXPECT_EQ(Visual(2, 2, {}, false), std::make_pair(TColor(0x00FF00), TColor(0)));
    auto shot = Shot();
    const TRect c = Cell(2, 2);
    // Background where nothing else lies; text over it; the border over both.
    EXPECT_EQ(shot->Canvas()->Pixels(c.Right - 6, c.Bottom - 4), 0x00FF00u);
    TRect ink;
    // Leaves out 2 pixels at each side and the bottom line, so the border and grid lines are not
    // counted. More than 20 pixels away from green can only be the text.
    EXPECT_GT(Ink(*shot, {c.Left + 2, c.Top, c.Right - 2, c.Bottom - 1}, 0x00FF00, &ink), 20);
    EXPECT_EQ(shot->Canvas()->Pixels(c.Left, c.Top + c.Height() / 2), 0x0000FFu);

    // The focus rectangle lies over the current cell's background.
    const TRect f = Cell(3, 3);
    // (4,3) is in the same row but not current, so ink along its top edge would come from grid
    // lines alone. Its zero count shows that the ink on (3,3) is the focus rectangle.
    const TRect plain = Cell(4, 3);
    // Looks only at the top two pixel rows, 1 pixel in from each side, where the top edge of a
    // focus rectangle lies.
    auto line = [&](const TRect& r) { return Ink(*shot, {r.Left + 1, r.Top, r.Right - 1, r.Top + 2}, gui::clWhite); };
    EXPECT_GT(line(f), 5);
    EXPECT_EQ(line(plain), 0);
}

TEST_F(PaintFixture, SelectionColoursAndFocusRectangle)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    G->SetSelectionColor(gui::clNone);
    // The selection covers columns 1-3 of rows 1-2, so (2,1) is selected and (4,4) is not.
    G->SetSelection({1, 1, 3, 2});
    // Unfocused selected cell with SelectionColor clNone: clHighlight.
    EXPECT_EQ(Visual(2, 1, {gui::TGridDrawStateItem::gdSelected}).first, gui::clHighlight);
    auto shot = Shot();
    const TRect c = Cell(2, 1);
    // This shot is taken without focus, so the clHighlight brush shows inside the cell, 3 pixels
    // in from its bottom-left corner.
    EXPECT_EQ(shot->Canvas()->Pixels(c.Left + 3, c.Bottom - 3), gui::ColorToRGB(gui::clHighlight));

    G->SetSelectionColor(0xEACAB6);
    G->SetSelectionTextColor(0x0000FF);
    EXPECT_EQ(Visual(2, 1, {gui::TGridDrawStateItem::gdSelected}), std::make_pair(TColor(0xEACAB6), TColor(0x0000FF)));
    // A cell outside the selection keeps its normal brush.
    EXPECT_NE(Visual(4, 4).first, TColor(0xEACAB6));

    Form.Show();
    G->SetFocus();
    G->SetSelection({3, 3, 3, 3});
    // Takes a new shot on each call and measures against the cell's own brush colour, so the same
    // check works with any selection colour.
    auto focusLine = [&] {
        auto s = Shot();
        const TRect f = Cell(3, 3);
        return Ink(*s, {f.Left + 1, f.Top, f.Right - 1, f.Top + 2}, Visual(3, 3).first);
    };
    EXPECT_GT(focusLine(), 5);
    G->SetHideFocusRect(true);
    EXPECT_EQ(focusLine(), 0);
    G->SetHideFocusRect(false);
    // With row selection on, the current cell no longer gets its own focus rectangle.
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    EXPECT_EQ(focusLine(), 0);
}

TEST_F(PaintFixture, FocusRectangleOfAMergedAreaWhenItsBaseCellIsCurrent)
{
    G->MergeCells(2, 3, 2, 2);
    Form.Show();
    G->SetFocus();
    G->SetCol(2);
    G->SetRow(3);
    auto s = Shot();
    // Uses TBaseGrid's CellRect, unlike Cell(), to find where the rectangle of the merged area is
    // looked for.
    const TRect f = G->TBaseGrid::CellRect(2, 3);
    EXPECT_GT(Ink(*s, {f.Left + 1, f.Top, f.Right - 1, f.Top + 2}, Visual(2, 3).first), 10);
}

// The printing option that leaves out the display fonts decides nothing on
// screen: stored colours always show there.
TEST_F(PaintFixture, StoredColoursShowOnScreenWhateverThePrintOption)
{
    G->SetCellColor(2, 3, 0x00FF00);
    G->SetCellFontColor(2, 3, 0x0000FF);
    // This option is for printing; the screen results that follow must not change with it.
    G->PrintSettings()->SetUseDisplayFont(false);
    EXPECT_EQ(Visual(2, 3), std::make_pair(TColor(0x00FF00), TColor(0x0000FF)));
    auto shot = Shot();
    EXPECT_EQ(shot->Canvas()->Pixels(Cell(2, 3).Right - 5, Cell(2, 3).Bottom - 5), 0x00FF00u);
    // For the printer the cell then prints plain.
    gui::TBrush brush;
    gui::TFont font;
    TColor ct, m, mt;
    TAlignment ha;
    TVAlignment va;
    bool ww = false;
    TCellGradientDirection gd;
    gui::TGridDrawState state;
    // The fourth argument true asks for the printer look, and select is false. The brush then
    // comes back white and not the stored green.
    G->GetVisualProperties(2, 3, state, true, false, true, brush, ct, m, mt, font, ha, va, ww, gd);
    EXPECT_EQ(brush.Color(), gui::clWhite);
}

TEST_F(PaintFixture, BandsTable)
{
    G->Bands()->SetActive(true);
    G->Bands()->SetPrimaryColor(0x00FFFF);
    G->Bands()->SetSecondaryColor(0xFF00FF);
    // With lengths 2 and 1, the bands repeat every 3 rows: row r gets the primary colour when (r -
    // 1) % 3 < 2. So rows 1, 2, 4 and 5 are primary and rows 3 and 6 secondary; expect[0] stands
    // for the fixed row and is never read.
    G->Bands()->SetPrimaryLength(2);
    G->Bands()->SetSecondaryLength(1);
    const TColor expect[] = {0, 0x00FFFF, 0x00FFFF, 0xFF00FF, 0x00FFFF, 0x00FFFF, 0xFF00FF};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(Visual(2, r).first, expect[r]) << r;
    auto shot = Shot();
    // Reads a pixel of row 3, so the secondary colour is checked as painted, not only as worked
    // out.
    EXPECT_EQ(shot->Canvas()->Pixels(Cell(2, 3).Left + 4, Cell(2, 3).Top + 4), 0xFF00FFu);

    // URL, selection and bands are put together only for the snapshot below; nothing here is
    // checked by value.
    G->SetURLShow(true);
    G->SetCells(2, 2, "https://example.org");
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    G->SetSelection({3, 4, 4, 5});
    Snapshot("grid-bands-selection-url.png");
    G->Bands()->SetPrimaryLength(0);
    G->Bands()->SetSecondaryLength(0);
    // With both lengths set to 0, no band colour is applied and row 2 falls back to the grid's
    // white.
    EXPECT_EQ(Visual(2, 2).first, gui::clWhite);
}

// The look of the program's location table, compared with the picture kept
// with the tests (a few differing pixels are allowed for anti-aliasing).
TEST_F(PaintFixture, ProgramTableLook)
{
    G->SetFixedCols(0);
    G->SetColCount(5);
    G->SetRowCount(7);
    G->SetDefaultRowHeight(32);
    G->SetFixedRowHeight(34);
    G->SetDefaultColWidth(110);
    G->Font()->SetName("Tahoma");
    G->Font()->SetSize(8);
    G->FixedFont()->SetName("Tahoma");
    G->FixedFont()->SetSize(8);
    G->SetFixedColor(gui::clBtnFace);
    G->SetOptions({gui::TGridOption::goFixedVertLine, gui::TGridOption::goFixedHorzLine, gui::TGridOption::goVertLine,
                   gui::TGridOption::goHorzLine, gui::TGridOption::goRowSelect});
    // Needed for the names that hold "\r\n", which take two lines in their cell.
    G->SetMultilinecells(true);
    rtl::TStringList heads{"Location", "Latitude", "Longitude", "Altitude", "Time zone"};
    G->SetColumnHeaders(&heads);
    const char* rows[][5] = {{"Greenwich", "51\xC2\xB0" "28'N", "0\xC2\xB0" "00'", "46 m", "+0:00"},
                             {"Tolmira\r\nobservatory", "45\xC2\xB0" "11'N", "13\xC2\xB0" "45'E", "310 m", "+1:00"},
                             {"Cape Town", "33\xC2\xB0" "55'S", "18\xC2\xB0" "25'E", "12 m", "+2:00"},
                             {"Nairobi", "1\xC2\xB0" "17'S", "36\xC2\xB0" "49'E", "1795 m", "+3:00"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) G->SetCells(c, r + 1, rows[r][c]);
    G->SetCells(0, 5, "Merged note across the row");
    // Spans all 5 columns of row 5.
    G->MergeCells(0, 5, 5, 1);
    G->SetRowColor(2, 0xF0FAFF);
    for (int r = 1; r <= 4; ++r) {
        G->SetCellFontColor(3, r, 0x808080);
        G->SetCellFontStyle(3, r, {gui::TFontStyle::fsBold});
        G->SetCellAlignment(3, r, TAlignment::taRightJustify);
    }
    // With goRowSelect, making row 3 current shows the whole row selected in the picture.
    G->SetRow(3);
    auto shot = Shot();
    const auto snap = tectest::SnapshotDir() / "grid-program-table.png";
    {
        // The PNG is written inside its own block, so it is finished with before the file may be
        // copied over the kept picture.
        gui::TPngImage png;
        png.Assign(shot.get());
        png.SaveToFile(snap.string());
    }
    const std::string golden = tectest::DataFile("grid/program-table.png");
    // When TEC_UPDATE_GOLDEN is set, the new shot replaces the kept picture before the comparison,
    // so that run compares the shot with itself.
    if (std::getenv("TEC_UPDATE_GOLDEN")) std::filesystem::copy_file(snap, golden,
                                                                    std::filesystem::copy_options::overwrite_existing);
    gui::TPngImage kept;
    // A missing or unreadable kept picture stops the test here.
    ASSERT_NO_THROW(kept.LoadFromFile(golden)) << golden;
    gui::TBitmap ref;
    ref.Assign(&kept);
    // The sizes must match before the loop below, which reads both pictures at the same
    // coordinates.
    ASSERT_EQ(ref.Width(), shot->Width());
    ASSERT_EQ(ref.Height(), shot->Height());
    int differing = 0;
    for (int y = 0; y < ref.Height(); ++y)
        for (int x = 0; x < ref.Width(); ++x) {
            const TColor a = ref.Canvas()->Pixels(x, y), b = shot->Canvas()->Pixels(x, y);
            // Uses the same sum of byte distances as Ink, but with a lower limit of 60.
            const int d = std::abs(int(a & 0xFF) - int(b & 0xFF)) + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
                          std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
            if (d > 60) ++differing;
        }
    // Fewer than 1% of the pixels may differ. For a 600 x 400 picture, that is fewer than 2400.
    EXPECT_LT(differing, ref.Width() * ref.Height() / 100) << "see " << snap;
    // The row colour, the bold grey right-aligned cells and two-line cells.
    EXPECT_EQ(shot->Canvas()->Pixels(Cell(1, 2).Left + 3, Cell(1, 2).Top + 3), 0xF0FAFFu);
}

TEST_F(PaintFixture, TextKinds)
{
    // Gives the height, in pixels, of the inked area inside the cell. One line of text against two
    // is told apart by this height.
    auto lines = [&](int c, int r) {
        auto s = Shot();
        TRect b;
        Ink(*s, Inner(c, r), Visual(c, r).first, &b);
        return b.Bottom - b.Top + 1;
    };
    // At 44 pixels, a row has room for two lines of text one above the other.
    G->SetDefaultRowHeight(44);
    G->SetWordWrap(false);
    G->SetCells(1, 1, "a\r\nb");
    const int one = lines(1, 1);
    G->SetMultilinecells(true);
    const int two = lines(1, 1);
    // Without Multilinecells, "a\r\nb" is drawn on one line. With it, the second line adds more
    // than 5 pixels to the height.
    EXPECT_GT(two, one + 5);

    Snapshot("grid-text-kinds-1.png");
    // Password cells: one mark per character.
    G->SetCells(2, 1, "secret");
    G->SetCells(2, 2, "******");
    // The handler's parameters come as row, then column. Only (2,1), which holds "secret", is a
    // password cell. Its marks must ink exactly as much as the literal "******" in (2,2).
    G->OnIsPasswordCell = [](rtl::TObject*, int r, int c, bool& pw) { pw = c == 2 && r == 1; };
    {
        auto s = Shot();
        TRect a, b;
        EXPECT_EQ(Ink(*s, Inner(2, 1), gui::clWhite, &a), Ink(*s, Inner(2, 2), gui::clWhite, &b));
    }

    // URLs: the scheme goes unless URLFull; underlined in URLColor.
    G->SetURLShow(true);
    G->SetURLColor(0xFF0000);
    // The wider column keeps both addresses unclipped, so the widths of their text can be
    // compared.
    G->SetColWidths(3, 260);
    G->SetCells(3, 1, "mailto:me@example.org");
    G->SetCells(3, 2, "me@example.org");
    {
        auto s = Shot();
        // Only the text with a scheme is taken as a URL and drawn in URLColor. The bare address
        // gets no pixels of that colour.
        EXPECT_GT(Bluish(*s, Inner(3, 1)), 20);
        EXPECT_EQ(Bluish(*s, Inner(3, 2)), 0);
        TRect a, b;
        Ink(*s, Inner(3, 1), gui::clWhite, &a);
        Ink(*s, Inner(3, 2), gui::clWhite, &b);
        // With the scheme left out, both cells show the same address text, so their widths agree
        // within 2 pixels.
        EXPECT_NEAR(a.Right - a.Left, b.Right - b.Left, 2);
        G->SetURLFull(true);
        auto s2 = Shot();
        TRect full;
        Ink(*s2, Inner(3, 1), gui::clWhite, &full);
        // URLFull draws the scheme too, which makes the text more than 10 pixels wider.
        EXPECT_GT(full.Right - full.Left, a.Right - a.Left + 10);
    }

    Snapshot("grid-text-kinds-2.png");
    // Markup goes through the markup renderer: no tags on the screen.
    G->SetCells(4, 1, "<b>bold</b>");
    G->SetCells(4, 2, "bold");
    {
        auto s = Shot();
        TRect h, p;
        Ink(*s, Inner(4, 1), gui::clWhite, &h);
        Ink(*s, Inner(4, 2), gui::clWhite, &p);
        // The markup cell must be about as wide as the plain word, bold allowing up to 8 more
        // pixels. The tags would add far more if they were drawn as text.
        EXPECT_LT(h.Right - h.Left, p.Right - p.Left + 8);
        EXPECT_GT(h.Right - h.Left, p.Right - p.Left - 1);  // bold is wider or equal
    }
}

TEST_F(PaintFixture, WordWrapBreaksLongText)
{
    // At 60 pixels, the row has room for the wrapped lines.
    G->SetDefaultRowHeight(60);
    G->SetCells(1, 2, "one two three four five six");
    G->SetWordWrap(false);
    auto s1 = Shot();
    TRect a;
    Ink(*s1, Inner(1, 2), gui::clWhite, &a);
    G->SetWordWrap(true);
    auto s2 = Shot();
    TRect b;
    Ink(*s2, Inner(1, 2), gui::clWhite, &b);
    // The same words take more than 8 pixels more height once they wrap.
    EXPECT_GT(b.Bottom - b.Top, a.Bottom - a.Top + 8);
}

TEST_F(PaintFixture, SortMarkRoomInRowZero)
{
    // Row 0's text leaves room for the sort mark, even though the mark itself is drawn in row 2.
    G->SetEnhTextSize(true);
    G->SetWordWrap(false);
    G->SetCells(2, 0, "A very long header text");
    G->SetCells(3, 0, "A very long header text");
    G->SortSettings()->SetShow(true);
    G->SortSettings()->SetColumn(2);
    G->SetFixedRows(2);
    G->SortSettings()->SetRow(2);  // the mark itself shows in another row
    auto s = Shot();
    TRect sorted, plain;
    Ink(*s, Inner(2, 0), 0xC0C0C0, &sorted);
    Ink(*s, Inner(3, 0), 0xC0C0C0, &plain);
    // Both cells hold the same text. The sorted one must stop at least 12 pixels sooner from its
    // own left edge; for example, 88 against 74 pixels gives 14.
    EXPECT_GE((plain.Right - Cell(3, 0).Left) - (sorted.Right - Cell(2, 0).Left), 12);
}

TEST_F(PaintFixture, AlignmentAndNumberFormatsUnderACommaLocale)
{
    // Held for the whole test body, so every case below runs with a comma as the decimal
    // separator.
    GermanFormatSettings german;
    G->SetAutoNumAlign(true);
    struct Case {
        const char* text;
        TAlignment ha;
    } cases[] = {{"-12,5", TAlignment::taRightJustify}, {"12a", TAlignment::taLeftJustify},
                 {"42", TAlignment::taRightJustify}, {"1,5e3", TAlignment::taRightJustify}};
    for (const Case& c : cases) {
        G->SetCells(1, 1, c.text);
        // Only the low byte of ResolveCellAlignment is taken, as the horizontal alignment.
        EXPECT_EQ(static_cast<TAlignment>(G->ResolveCellAlignment(1, 1) & 0xFF), c.ha) << c.text;
        // A wide display handler that changes nothing aligns the same.
        G->OnGetDisplWideText = [](rtl::TObject*, int, int, std::u16string&) {};
        EXPECT_EQ(static_cast<TAlignment>(G->ResolveCellAlignment(1, 1) & 0xFF), c.ha) << c.text << ", wide handler";
        G->OnGetDisplWideText = nullptr;
    }

    // Column 2 keeps the default float format, column 3 gets "%d" and column 4 is marked as not a
    // float. Each column's result follows below.
    G->OnGetFloatFormat = [](rtl::TObject*, int c, int, bool& isFloat, std::string& fmt) {
        if (c == 3) fmt = "%d";
        if (c == 4) isFloat = false;
    };
    G->SetCells(2, 1, "3");
    G->SetCells(2, 2, "abc");
    G->SetCells(3, 1, "7,6");
    G->SetCells(4, 1, "3");
    std::string t;
    G->GetFormattedCellText(2, 1, t);
    // Under the comma locale, the default format turns "3" into "3,00". The text "abc" is not a
    // number and comes back as it is.
    EXPECT_EQ(t, "3,00");
    G->GetFormattedCellText(2, 2, t);
    EXPECT_EQ(t, "abc");
    G->GetFormattedCellText(3, 1, t);
    EXPECT_EQ(t, "7,6");  // "%d" keeps a value with decimals as it is
    G->SetCells(3, 2, "42");
    G->GetFormattedCellText(3, 2, t);
    EXPECT_EQ(t, "42");
    G->GetFormattedCellText(4, 1, t);
    // With isFloat false, the stored "3" is shown unformatted.
    EXPECT_EQ(t, "3");
}

TEST_F(PaintFixture, Measuring)
{
    gui::TCanvas* cv = G->Canvas();
    cv->SetFont(G->Font());
    // The height of one line in the grid font. GetCellTextSize adds 4 to each dimension, as the
    // checks below show.
    const int lineH = cv->TextHeight("gh");
    gui::TPoint size;
    G->SetCells(1, 1, "first\r\nsecond line");
    G->GetCellTextSize(1, 1, size, false, false);
    EXPECT_EQ(size.Y, lineH + 4);  // one line without Multilinecells
    G->SetMultilinecells(true);
    G->GetCellTextSize(1, 1, size, false, false);
    EXPECT_EQ(size.Y, 2 * lineH + 4);
    EXPECT_EQ(size.X, cv->TextWidth("second line") + 4);

    // While the cell is edited a trailing line feed counts as a line.
    G->SetCells(2, 2, "x\n");
    // (2,2) is made the current cell before the editing flag is set.
    G->SetCol(2);
    G->SetRow(2);
    gui::TPoint plain, editing;
    G->GetCellTextSize(2, 2, plain, false, true);
    G->SetEditingForTest(true);
    G->GetCellTextSize(2, 2, editing, false, true);
    G->SetEditingForTest(false);
    EXPECT_GT(editing.Y, plain.Y + lineH / 2);

    // A number is measured as shown.
    G->OnGetFloatFormat = [](rtl::TObject*, int, int, bool&, std::string&) {};
    // An empty handler leaves the default format. Outside the comma locale, "3" is measured as
    // "3.00".
    G->SetCells(3, 1, "3");
    G->GetCellTextSize(3, 1, size, false, false);
    EXPECT_EQ(size.X, cv->TextWidth("3.00") + 4);

    // Rotated by 90 degrees: width and height swap (plus 12 each).
    G->SetCells(4, 1, "rotated text");
    G->GetCellTextSize(4, 1, plain, false, false);
    // Rotates every cell by 90 degrees. For example, text measured at 80 x 20 becomes 32 x 92.
    G->RotatedAngle = 90;
    G->GetCellTextSize(4, 1, size, false, false);
    EXPECT_EQ(size.X, plain.Y + 12);
    EXPECT_EQ(size.Y, plain.X + 12);
}

TEST_F(PaintFixture, LookPresetsAndViewServices)
{
    G->SetLook(TGridLook::glXP);
    G->SetFixedColor(0x123456);
    G->SetSelectionColor(0x00FF00);
    // Setting the look it already has keeps the custom colours.
    G->SetLook(TGridLook::glXP);  // its current value: nothing changes
    EXPECT_EQ(G->SelectionColor(), 0x00FF00u);
    G->SetLook(TGridLook::glCustom);  // keeps glXP's colours
    EXPECT_EQ(G->SelectionColor(), 0x00FF00u);
    EXPECT_EQ(G->FixedColor(), 0x123456u);
    // The loading flag is set only around this one SetLook, so later calls of SetLook behave as
    // usual.
    G->SetComponentStateFlag(rtl::TComponentStateItem::csLoading, true);
    G->SetLook(TGridLook::glStandard);
    G->SetComponentStateFlag(rtl::TComponentStateItem::csLoading, false);
    EXPECT_EQ(G->FixedColor(), 0x123456u);
    // Even while loading, the glStandard preset sets the selection colour but leaves the fixed
    // colour alone.
    EXPECT_EQ(G->SelectionColor(), gui::clHighlight);
    G->SetLook(TGridLook::glSoft);
    EXPECT_EQ(G->FixedColor(), gui::clBtnFace);

    std::string s = "kept";
    // For glCustom, LookToString leaves the string unchanged. For other looks it writes the name,
    // and LookToCaption writes a readable caption.
    TExStringGrid::LookToString(TGridLook::glCustom, s);
    EXPECT_EQ(s, "kept");
    TExStringGrid::LookToString(TGridLook::glOffice2007, s);
    EXPECT_EQ(s, "glOffice2007");
    TExStringGrid::LookToCaption(TGridLook::glXP, s);
    EXPECT_EQ(s, "Windows XP");

    // RepaintRect with a negative coordinate does nothing.
    Form.Show();
    // Lets the first paint after showing the form finish, so it is not counted below.
    gui::Application->ProcessMessages();
    G->Paints = 0;
    // A rectangle with a negative left coordinate causes no paint, while a valid one causes at
    // least one.
    G->RepaintRect({-1, 1, 2, 2});
    gui::Application->ProcessMessages();
    EXPECT_EQ(G->Paints, 0);
    G->RepaintRect({1, 1, 2, 2});
    gui::Application->ProcessMessages();
    EXPECT_GE(G->Paints, 1);

    // ScrollInView of a visible cell moves nothing.
    G->SetRowCount(100);
    // With 100 rows of 24 pixels in 400 pixels, only about 16 rows are in view, so row 60 starts
    // out of sight.
    G->SetCol(2);
    G->SetRow(3);
    // (4,5) is already in view: the current cell and TopRow stay as they were.
    G->ScrollInView(4, 5);
    EXPECT_EQ(G->Col(), 2);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(G->TopRow(), 1);
    // A cell out of view becomes the current row and is scrolled into view.
    G->ScrollInView(4, 60);
    EXPECT_EQ(G->Row(), 60);
    EXPECT_LE(G->TopRow(), 60);
    // TopRow <= 60 < TopRow + VisibleRowCount means row 60 is among the rows shown.
    EXPECT_GT(G->TopRow() + G->VisibleRowCount(), 60);

    // MoveColumn(1, 3): the control of column 1 goes to 3, those of 2 and 3 one left.
    G->ControlItems() = {{1, 1, nullptr}, {2, 1, nullptr}, {3, 1, nullptr}, {4, 1, nullptr}};
    // The cell text moves together with the column.
    G->SetCells(1, 1, "moved");
    G->MoveColumn(1, 3);
    EXPECT_EQ(G->Cells(3, 1), "moved");
    const int expect[] = {3, 1, 2, 4};
    // The list keeps its order and only X changes, so expect[i] is the new column of the i-th
    // item.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(G->ControlItems()[i].X, expect[i]) << i;
}

// A scroll-bar cell shows its bar inside the right edge, at the place the
// hover bar takes, without the pointer over it; its position scrolls the
// text up, clipped to the cell.
TEST_F(PaintFixture, CellScrollBarPaintedAndTextScrolled)
{
    G->SetRowHeights(3, 60);
    G->SetCells(1, 3, "Wg");
    // Row 3 is made 60 pixels tall above, so the scroll bar and the two-line range of the text fit
    // inside the cell.
    G->AddScrollBar(1, 3, false);
    G->SetScrollProp(1, 3, TScrollProp{30, 120});
    const TRect cell = Cell(1, 3);
    // 17 pixels wide against the cell's right line and 2 pixels in from the top and bottom. The
    // text box stops 20 pixels from the right, so the bar is never counted as text.
    const TRect bar{cell.Right - 17 - 1, cell.Top + 2, cell.Right - 1, cell.Bottom - 2};
    const TRect text{cell.Left + 1, cell.Top, cell.Right - 20, cell.Bottom - 2};

    auto shot = Shot();
    // Light grey 0xE0E0E0 scores only 93 from white in Ink, below its 120 limit, so such pixels
    // are counted separately.
    EXPECT_GT(Ink(*shot, bar, gui::clWhite) + Count(*shot, bar, 0xE0E0E0), 0) << "no bar painted";
    EXPECT_GT(bar.Width() * bar.Height() - Count(*shot, bar, gui::clWhite), bar.Width() * bar.Height() / 2);
    TRect at0;
    ASSERT_GT(Ink(*shot, text, gui::clWhite, &at0), 0);
    // A plain cell has no bar.
    EXPECT_EQ(Ink(*shot, {Cell(2, 3).Right - 18, cell.Top + 2, Cell(2, 3).Right - 1, cell.Bottom - 2}, gui::clWhite), 0);

    G->SetScrollPosition(1, 3, 5);
    shot = Shot();
    TRect at5;
    ASSERT_GT(Ink(*shot, text, gui::clWhite, &at5), 0);
    // Position 5 moves the text up by exactly 5 pixels and not sideways.
    EXPECT_EQ(at5.Top, at0.Top - 5);
    EXPECT_EQ(at5.Left, at0.Left);

    // Scrolled beyond its own top, the text leaves nothing in the cell above.
    G->SetScrollPosition(1, 3, 40);
    shot = Shot();
    const TRect above = Inner(1, 2);
    EXPECT_EQ(Ink(*shot, above, gui::clWhite), 0);
    EXPECT_EQ(Ink(*shot, text, gui::clWhite), 0);
}

TEST_F(PaintFixture, ModifiedRowMarkInFirstColumn)
{
    G->ShowModified()->SetEnabled(true);
    G->ShowModified()->SetColor(0x0000FF);
    G->SetRowModified(3, true);
    auto shot = Shot();
    const TRect c3 = Cell(0, 3), c4 = Cell(0, 4);
    // A strip 3 pixels wide at the right edge of the fixed cell. Every pixel of it must have the
    // mark colour.
    const TRect mark{c3.Right - 5, c3.Top + 1, c3.Right - 2, c3.Bottom - 3};
    EXPECT_EQ(Count(*shot, mark, 0x0000FF), mark.Width() * mark.Height());
    EXPECT_EQ(Count(*shot, {c4.Left, c4.Top, c4.Right, c4.Bottom}, 0x0000FF), 0);
    // Stops 6 pixels short of the right edge, so only the rest of row 3's cell is checked to be
    // free of the mark colour.
    EXPECT_EQ(Count(*shot, {c3.Left, c3.Top, c3.Right - 6, c3.Bottom}, 0x0000FF), 0);
    G->ShowModified()->SetEnabled(false);
    shot = Shot();
    EXPECT_EQ(Count(*shot, mark, 0x0000FF), 0);
}

// An interface object asking to be drawn first lies under the text; one
// that does not covers it.
TEST_F(PaintFixture, InterfaceObjectUnderOrOverTheText)
{
    // An object with no size of its own; it fills whatever rectangle it is given with 0xFF0000.
    // DrawFirst reports the First field, which the test changes between shots.
    struct Filler : rtl::TObject, ICellDrawable {
        bool First = true;
        int Width() const override { return 0; }
        int Height() const override { return 0; }
        void Draw(gui::TCanvas* cv, const gui::TRect& r, int, int, bool) override
        {
            cv->Brush()->SetColor(0xFF0000);
            cv->FillRect(r);
        }
        bool DrawFirst() const override { return First; }
    } filler;
    G->SetCells(2, 2, "WWWW");
    G->AddInterfacedCell(2, 2, &filler);
    const TRect in = Inner(2, 2);
    auto shot = Shot();
    // Drawn first, it covers more than half of the cell. More than 20 pixels keep other colours,
    // which is the text drawn over it.
    EXPECT_GT(Count(*shot, in, 0xFF0000), in.Width() * in.Height() / 2);
    const int area = in.Width() * in.Height();
    EXPECT_GT(area - Count(*shot, in, 0xFF0000), 20) << "text hidden under the object";
    filler.First = false;
    G->Invalidate();
    shot = Shot();
    // Drawn after the text, it covers every pixel of the inner area.
    EXPECT_EQ(Count(*shot, in, 0xFF0000), area) << "text over an object drawn after it";
    G->RemoveInterfacedCell(2, 2);
}

// The text of a node row in column 0 stands right of the node's button.
TEST_F(PaintFixture, NodeRowTextStartsBehindItsButton)
{
    G->SetCells(0, 2, "Wg");
    G->SetCells(0, 3, "Wg");
    auto shot = Shot();
    TRect plain;
    // Ink is measured against the fixed colour, because column 0 is a fixed column.
    ASSERT_GT(Ink(*shot, Inner(0, 2), 0xC0C0C0, &plain), 0);
    G->AddNode(2, 2);
    shot = Shot();
    TRect node;
    // The search starts 16 pixels in, so the node's button is not taken for text. The text must
    // then start at least 16 pixels to the right of where it stood before.
    Ink(*shot, {Cell(0, 2).Left + 16, Cell(0, 2).Top, Cell(0, 2).Right, Cell(0, 2).Bottom}, 0xC0C0C0, &node);
    EXPECT_GE(node.Left, plain.Left + 16);
}

} // namespace ex_grid_paint_test
