// Cell graphics: the graphic record (angles, button sizes, copying,
// ownership, picture sizes), the grid's graphic access and measurement,
// and check boxes, radio buttons and radio groups.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

using namespace grid;

namespace {

// Counts live instances to tell which objects a graphic frees.
struct Counted : rtl::TObject {
    // Shared by every Counted instance, so it reads zero when everything created so far is gone;
    // the tests read its net value after a graphic's lifetime ends.
    static inline int Alive = 0;
    Counted() { ++Alive; }
    ~Counted() override { --Alive; }
};

// Declaration order matters: Form is built before G, whose constructor receives &Form. Every test
// starts with a 5 by 6 grid, so columns run 0 to 4 and rows 0 to 5.
struct GraphicsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    GraphicsFixture()
    {
        G->SetParent(&Form);
        G->SetColCount(5);
        G->SetRowCount(6);
    }
    // Scans every column and row with FindCellProperties and stops at the first cell that already
    // has a property record.
    bool AnyProperties()
    {
        for (int c = 0; c < G->ColCount(); ++c)
            for (int r = 0; r < G->RowCount(); ++r)
                if (G->FindCellProperties(c, r)) return true;
        return false;
    }
};

// Keeps each registered change as a "col,row:old>new" string, so a test can compare exactly what
// the undo list received and in what order.
struct RecordingUndo : gridbase::ZAdiZaviDuraRavi {
    using ZAdiZaviDuraRavi::ZAdiZaviDuraRavi;
    std::vector<std::string> Changes;
    void RegisterChange(int c, int r, const std::string& o, const std::string& n) override
    {
        Changes.push_back(std::to_string(c) + "," + std::to_string(r) + ":" + o + ">" + n);
    }
};

} // namespace

// --- the graphic record ----------------------------------------------------------

TEST(CellGraphic, NewRecordAnglesAndButtonSize)
{
    // A fresh record has type ctNone and is not marked as created.
    TCellGraphic g;
    EXPECT_EQ(g.CellType(), TCellType::ctNone);
    EXPECT_EQ(static_cast<int>(TCellType::ctNone), 2);
    EXPECT_FALSE(g.CellCreated());
    // Each pair is an input angle and the angle read back: -90 becomes 270 and 720 becomes 360,
    // while 360 stays 360 and -360 becomes 0. Every SetAngle also switches the type to ctRotated.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{-90, 270}, {720, 360}, {360, 360}, {0, 0}, {-360, 0}}) {
        g.SetAngle(static_cast<int16_t>(in));
        EXPECT_EQ(g.CellAngle(), out) << in;
        EXPECT_EQ(g.CellType(), TCellType::ctRotated);
    }
    g.SetButton(80, 24, "Go", TCellHAlign::haLeft, TCellVAlign::vaTop);
    // SetButton packs the width into the low part and the height times 65536 above it, so 80 wide
    // and 24 high reads back as 24 * 65536 + 80 = 1572944.
    EXPECT_EQ(g.CellIndex(), 24 * 65536 + 80);
    EXPECT_EQ(g.CellType(), TCellType::ctButton);
    EXPECT_EQ(g.CellText(), "Go");
}

// Assign copies the type, the transparency, the alignments, the text and the error start, but dst
// keeps its own bitmap pointer &b rather than taking &a.
TEST(CellGraphic, AssignCopiesParametersNotReferences)
{
    gui::TBitmap a, b;
    TCellGraphic src, dst;
    src.SetBitmap(&a, true, TCellHAlign::haRight, TCellVAlign::vaBottom);
    src.SetCellText("t");
    src.SetCellErrFrom(3);
    dst.SetCellBitmap(&b);
    dst.Assign(&src);
    EXPECT_EQ(dst.CellType(), TCellType::ctBitmap);
    EXPECT_TRUE(dst.CellTransparent());
    EXPECT_EQ(dst.CellHAlign(), TCellHAlign::haRight);
    EXPECT_EQ(dst.CellVAlign(), TCellVAlign::vaBottom);
    EXPECT_EQ(dst.CellText(), "t");
    EXPECT_EQ(dst.CellErrFrom(), 3);
    EXPECT_EQ(dst.CellBitmap(), &b);
}

TEST(CellGraphic, DestroyFreesOnlyOwnedKinds)
{
    // Each case sets a type, the created flag and which slot gets the object, then states whether
    // the graphic's destructor frees that object.
    struct Case {
        TCellType type;
        bool created, inIcon, freed;
    } cases[] = {
        {TCellType::ctBitmap, true, false, true},       {TCellType::ctBitmap, false, false, false},
        {TCellType::ctRadio, true, false, true},        {TCellType::ctPicture, true, false, true},
        {TCellType::ctFilePicture, true, false, true},  {TCellType::ctBitButton, true, false, true},
        {TCellType::ctIcon, true, true, true},          {TCellType::ctIcon, false, true, false},
        {TCellType::ctImages, false, false, true},      {TCellType::ctBalloon, false, false, true},
        {TCellType::ctInterface, true, false, false},   {TCellType::ctButton, true, false, false},
    };
    // Each case needs Alive to start at zero, which is why an object the graphic did not free is
    // deleted at the end of the iteration.
    for (const Case& c : cases) {
        auto* obj = new Counted;
        {
            TCellGraphic g;
            g.SetCellType(c.type);
            g.SetCellCreated(c.created);
            // Icons go into the icon slot and every other kind into the bitmap slot. Both cases
            // with the created flag off (bitmap and icon) expect the object to survive, while
            // ctImages and ctBalloon expect it freed even with the flag off.
            if (c.inIcon) g.SetCellIcon(obj);
            else g.SetCellBitmap(obj);
        }
        EXPECT_EQ(Counted::Alive, c.freed ? 0 : 1) << static_cast<int>(c.type) << " created " << c.created;
        if (!c.freed) delete obj;
    }
}

// The 100 by 50 picture is measured in square cells of 60 and 200. The plain stretch modes fill
// the cell (60x60, 200x200). The aspect modes scale by the width ratio: 60/100 gives 60x30 and
// 200/100 gives 200x100. The shrink modes only act when the picture is larger than the cell, so in
// 200 they keep 100x50.
TEST(CellGraphic, PictureSizeTable)
{
    gui::TPicture pic;
    gui::TBitmap bmp;
    bmp.SetSize(100, 50);
    pic.SetGraphic(&bmp);
    ASSERT_EQ(pic.Width(), 100);
    struct Case {
        TStretchMode mode;
        int cell, w, h;
    } cases[] = {
        {TStretchMode::noStretch, 60, 100, 50},
        {TStretchMode::Stretch, 60, 60, 60},
        {TStretchMode::StretchWithAspectRatio, 60, 60, 30},
        {TStretchMode::Shrink, 60, 60, 60},
        {TStretchMode::ShrinkWithAspectRatio, 60, 60, 30},
        {TStretchMode::noStretch, 200, 100, 50},
        {TStretchMode::Stretch, 200, 200, 200},
        {TStretchMode::StretchWithAspectRatio, 200, 200, 100},
        {TStretchMode::Shrink, 200, 100, 50},
        {TStretchMode::ShrinkWithAspectRatio, 200, 100, 50},
    };
    for (const Case& c : cases) {
        TCellGraphic g;
        g.SetPicture(&pic, false, c.mode, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
        const gui::TPoint s = g.GetPictureSize(c.cell, c.cell, false);
        EXPECT_EQ(s.X, c.w) << static_cast<int>(c.mode) << " in " << c.cell;
        EXPECT_EQ(s.Y, c.h) << static_cast<int>(c.mode) << " in " << c.cell;
    }
    // Padding comes off both sides' room.
    TCellGraphic g;
    // With padding 10, a 60 by 40 cell stretches the picture to 50 by 30: each dimension loses 10.
    g.SetPicture(&pic, false, TStretchMode::Stretch, 10, TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_EQ(g.GetPictureSize(60, 40, true).X, 50);
    EXPECT_EQ(g.GetPictureSize(60, 40, true).Y, 30);
}

// --- graphic access -------------------------------------------------------------

TEST_F(GraphicsFixture, TypesOfEmptyForeignAndRowCheckCells)
{
    // A column of -1 lies outside the grid and reports ctEmpty, and so does a cell that was never
    // given a graphic.
    EXPECT_EQ(G->GetCellType(-1, 0), TCellType::ctEmpty);
    EXPECT_EQ(G->GetCellType(1, 1), TCellType::ctEmpty);
    // A foreign object in the graphic slot is no graphic.
    Counted foreign;
    // The stack object is stored where a graphic belongs, but it is no TCellGraphic, so the type
    // stays ctEmpty and the graphic accessor gives nullptr.
    G->SetCellGraphic(2, 2, &foreign);
    EXPECT_EQ(G->GetCellType(2, 2), TCellType::ctEmpty);
    EXPECT_EQ(G->GetCellGraphic(2, 2), nullptr);
    // Clears the slot so the grid holds no pointer to the stack object after this scope ends.
    G->FindCellProperties(2, 2)->SetGraphicObject(nullptr);

    // With both row-select modes on, a check box in column 0 becomes a row check box. Its checked
    // state follows the row's select flag, which is why it flips to true after SetRowSelect(3,
    // true).
    G->AddCheckBox(0, 3, true, false);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->SetHotmailRowSelect(true);
    EXPECT_EQ(G->GetCellType(0, 3), TCellType::ctRowCheckBox);
    EXPECT_FALSE(G->GetCellGraphic(0, 3)->CellBoolean());
    G->SetRowSelect(3, true);
    EXPECT_TRUE(G->GetCellGraphic(0, 3)->CellBoolean());
    // Row 5 never got AddCheckBox, yet it reports a check box whose state is false because row 5
    // is not selected: the row check box covers every row of column 0.
    EXPECT_TRUE(G->HasCheckBox(0, 5));
    bool state = true;
    EXPECT_TRUE(G->GetCheckBoxState(0, 5, state));
    EXPECT_FALSE(state);
    // Removing a row check box detaches without freeing the shared record.
    EXPECT_TRUE(G->RemoveCellGraphic(0, 4));
    EXPECT_EQ(G->GetCellType(0, 4), TCellType::ctRowCheckBox);
}

TEST_F(GraphicsFixture, QueriesCreateNoPropertyRecords)
{
    // With 5 columns and 6 rows, i % 5 and i % 6 cycle through all 30 pairs every 30 steps (i = 7
    // gives column 2, row 1), so each cell is queried many times and must still get no property
    // record.
    for (int i = 0; i < 10000; ++i) {
        const int c = i % G->ColCount(), r = i % G->RowCount();
        (void)G->GetCellGraphic(c, r);
        (void)G->GetCellType(c, r);
        (void)G->GetCellGraphicSize(c, r);
    }
    EXPECT_FALSE(AnyProperties());
}

TEST_F(GraphicsFixture, CreateOnEmptyCellKeepsItEmptyAndReplaces)
{
    // Creating a graphic leaves the cell text empty and the new record at type ctNone. A second
    // create on the same cell puts a new record in place of the first.
    TCellGraphic* g = G->CreateCellGraphic(1, 1);
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(g->CellType(), TCellType::ctNone);
    EXPECT_EQ(G->GetCellGraphic(1, 1), g);
    TCellGraphic* h = G->CreateCellGraphic(1, 1);
    EXPECT_EQ(G->GetCellGraphic(1, 1), h);
    EXPECT_TRUE(G->RemoveCellGraphic(1, 1));
    // The second removal finds nothing and returns false. Column 50 is outside the 5 columns, so
    // creating a graphic there throws.
    EXPECT_FALSE(G->RemoveCellGraphic(1, 1));
    EXPECT_THROW(G->CreateCellGraphic(50, 1), rtl::Exception);
}

TEST_F(GraphicsFixture, BitmapMeasuresZeroBesideTextButFullInPrint)
{
    gui::TBitmap bmp;
    bmp.SetSize(16, 12);
    G->CreateCellGraphic(1, 1)->SetBitmap(&bmp, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->SetCells(1, 1, "text");
    // A top-left bitmap next to text adds nothing to the on-screen size. Print measurement still
    // reports the full 16 by 12, and once the text is cleared the screen width is 16 again.
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).X, 0);
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).Y, 0);
    EXPECT_EQ(G->GetPrintGraphicSize(1, 1, 100, 100, 1.0).X, 16);
    EXPECT_EQ(G->GetPrintGraphicSize(1, 1, 100, 100, 1.0).Y, 12);
    G->SetCells(1, 1, "");
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).X, 16);
    // Beside the text the width counts, under it the height.
    G->GetCellGraphic(1, 1)->SetBitmap(&bmp, false, TCellHAlign::haBeforeText, TCellVAlign::vaUnderText);
    G->SetCells(1, 1, "text");
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).X, 16);
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).Y, 12);
    // The sort key follows the bitmap object.
    EXPECT_EQ(G->GetCellImageKey(1, 1), reinterpret_cast<intptr_t>(&bmp));
    // A cell without a bitmap gives -1 as its sort key.
    EXPECT_EQ(G->GetCellImageKey(2, 1), -1);
}

TEST_F(GraphicsFixture, ImageListSizesFollowTheList)
{
    // Every image in the list is 20 by 14. The last argument of AddMultiImage picks the layout:
    // with 0 the three images of column 3 lie side by side (3 * 20 = 60 wide, 14 high), and with 1
    // they are stacked (20 wide, 3 * 14 = 42 high).
    gui::TImageList images(&Form);
    images.SetWidth(20);
    images.SetHeight(14);
    G->SetGridImages(&images);
    G->AddImageIdx(1, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->AddDataImage(2, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->AddMultiImage(3, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);  // side by side
    G->AddMultiImage(4, 1, 1, TCellHAlign::haLeft, TCellVAlign::vaTop);  // stacked
    for (int c = 3; c <= 4; ++c)
        for (int i = 0; i < 3; ++i) G->GetMultiImageList(c, 1)->Add(i);
    struct Case {
        int col;
        gui::TPoint screen, print;
    };
    // Single images in columns 1 and 2 measure one list image, and screen and print agree for all
    // four cells while they hold no text.
    const Case cases[] = {
        {1, {20, 14}, {20, 14}}, {2, {20, 14}, {20, 14}}, {3, {60, 14}, {60, 14}}, {4, {20, 42}, {20, 42}}};
    for (const Case& c : cases) {
        EXPECT_EQ(G->GetCellGraphicSize(c.col, 1), c.screen) << c.col;
        EXPECT_EQ(G->GetPrintGraphicSize(c.col, 1, 100, 100, 1.0), c.print) << c.col;
    }
    // Beside a text an image list image adds no height on screen, its full height on paper.
    G->SetCells(1, 1, "text");
    EXPECT_EQ(G->GetCellGraphicSize(1, 1), (gui::TPoint{0, 0}));
    EXPECT_EQ(G->GetPrintGraphicSize(1, 1, 100, 100, 1.0), (gui::TPoint{0, 14}));
    // Auto sizing leaves room for the images.
    G->AutoSizeCol(3);
    // AutoSizeCol has to leave at least the 60 pixels that the three side-by-side images need.
    EXPECT_GE(G->ColWidths(3), 60);
    // Without an image list nothing.
    G->SetGridImages(nullptr);
    // Without an image list, every image kind in every case measures 0 by 0.
    for (const Case& c : cases) EXPECT_EQ(G->GetCellGraphicSize(c.col, 1), (gui::TPoint{0, 0})) << c.col;
}

TEST_F(GraphicsFixture, SizesOfControlsAndButtons)
{
    G->AddCheckBox(1, 1, false, false);
    // Check boxes and radio buttons take their size from ControlLook, not from a fixed number.
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).X, G->ControlLook()->CheckSize());
    G->AddRadioButton(1, 2, false);
    EXPECT_EQ(G->GetCellGraphicSize(1, 2).Y, G->ControlLook()->RadioSize());
    G->CreateCellGraphic(2, 1)->SetButton(80, 24, "Go", TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_EQ(G->GetCellGraphicSize(2, 1).X, 80);
    EXPECT_EQ(G->GetCellGraphicSize(2, 1).Y, 24);
    // Once the cell holds text, the top-aligned button's 24 pixels of height no longer count.
    G->SetCells(2, 1, "x");
    EXPECT_EQ(G->GetCellGraphicSize(2, 1).Y, 0);
    // Full width takes the cell's width.
    G->CreateCellGraphic(3, 1)->SetCheckBox(true, false, true, TCellHAlign::haFull, TCellVAlign::vaTop);
    EXPECT_EQ(G->GetCellGraphicSize(3, 1).X, G->CellRect(3, 1).Right - G->CellRect(3, 1).Left);
    // Radio group stacked: one row of at least 16 px per caption.
    rtl::TStringList* sl = G->CreateRadio(4, 1, 1, 0);
    sl->Add("one");
    sl->Add("two");
    sl->Add("three");
    G->GetCellGraphic(4, 1)->SetCellBoolean(false);
    EXPECT_GE(G->GetCellGraphicSize(4, 1).Y, 48);
}

// --- check boxes --------------------------------------------------------------------

TEST_F(GraphicsFixture, AddCheckBoxTextTable)
{
    // Every case reuses cell (1, 1), and each AddCheckBox puts a new check box in place of the
    // last. A data check box turns empty text into "Y" or "N" from the state argument and keeps an
    // existing "Y" or "N" whatever the state. Lowercase "y" becomes "Y". A plain check box leaves
    // any text alone and keeps the state argument.
    struct Case {
        std::string before;
        bool state, data;
        std::string after;
        bool checked;
    } cases[] = {
        {"", true, true, "Y", true},   {"", false, true, "N", false}, {"N", true, true, "N", false},
        {"Y", false, true, "Y", true}, {"y", true, true, "Y", true},  {"abc", true, false, "abc", true},
        {"", false, false, "", false},
    };
    for (const Case& c : cases) {
        G->SetCells(1, 1, c.before);
        G->AddCheckBox(1, 1, c.state, c.data);
        EXPECT_EQ(G->Cells(1, 1), c.after) << c.before;
        EXPECT_EQ(G->IsChecked(1, 1), c.checked) << c.before;
        EXPECT_EQ(G->GetCellType(1, 1), c.data ? TCellType::ctDataCheckBox : TCellType::ctCheckBox);
    }
    // Column 5 and row 6 are just past the 5 columns and 6 rows, so both calls throw.
    EXPECT_THROW(G->AddCheckBox(5, 1, true, false), rtl::Exception);
    EXPECT_THROW(G->AddRadioButton(1, 6, true), rtl::Exception);
    // Flat, before the text, and placed by the grid's vertical alignment.
    G->SetVAlignment(TVAlignment::vtaBottom);
    // A new check box is transparent, sits before the text and takes its vertical alignment from
    // the grid's setting at that moment, here bottom.
    G->AddCheckBox(2, 2, false, false);
    EXPECT_TRUE(G->GetCellGraphic(2, 2)->CellTransparent());
    EXPECT_EQ(G->GetCellGraphic(2, 2)->CellHAlign(), TCellHAlign::haBeforeText);
    EXPECT_EQ(G->GetCellGraphic(2, 2)->CellVAlign(), TCellVAlign::vaBottom);
}

// A pasted cell right of a hidden column: Undo and Redo write where the
// paste wrote, and the hidden column keeps its text.
TEST_F(GraphicsFixture, UndoOfAPasteBesideAHiddenColumn)
{
    // Once column 2 is hidden, displayed column 2 shows real column 3. Undo and Redo must restore
    // real column 3 only, and the cursor column after Undo is the displayed column 2.
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    G->SetCells(2, 1, "hidden");
    G->SetCells(3, 1, "before");
    G->HideColumn(2);
    G->PasteCellText(2, 1, "pasted");  // displayed column 2 is real column 3
    EXPECT_EQ(G->Cells(3, 1), "pasted");
    undo->Undo();
    EXPECT_EQ(G->Cells(3, 1), "before");
    EXPECT_EQ(G->Cells(2, 1), "hidden");
    EXPECT_EQ(G->Col(), 2);  // the displayed column of the cell taken back
    undo->Redo();
    EXPECT_EQ(G->Cells(3, 1), "pasted");
    EXPECT_EQ(G->Cells(2, 1), "hidden");
    G->SetUndoRedo(nullptr);
}

TEST_F(GraphicsFixture, ToggleReadOnlyCellAndUndo)
{
    auto* undo = new RecordingUndo(&Form);
    G->SetUndoRedo(undo);
    G->SetCells(1, 1, "maybe");
    // The text "maybe" is neither Y nor N. The data check box sets it to "N", and it is written
    // back to "maybe" before the toggles.
    G->AddCheckBox(1, 1, false, true);
    EXPECT_EQ(G->Cells(1, 1), "N");
    G->SetCells(1, 1, "maybe");
    // The handler refuses editing everywhere, so ToggleCellCheck with its last argument true
    // returns false and the text stays. ToggleCheckBox still goes through and writes "Y". After
    // SetCheckAlwaysActive(true), ToggleCellCheck goes through despite the handler.
    G->OnCanEditCell = [](rtl::TObject*, int, int, bool& can) { can = false; };
    EXPECT_FALSE(G->ToggleCellCheck(1, 1, true));
    EXPECT_EQ(G->Cells(1, 1), "maybe");
    EXPECT_TRUE(G->ToggleCheckBox(1, 1));
    EXPECT_EQ(G->Cells(1, 1), "Y");
    G->ControlLook()->SetCheckAlwaysActive(true);
    EXPECT_TRUE(G->ToggleCellCheck(1, 1, true));
    EXPECT_EQ(G->Cells(1, 1), "N");
    // Only the two toggles reach the undo list, and the first records its old value as "N"
    // although the cell held "maybe". SetCells and AddCheckBox record nothing here.
    ASSERT_EQ(undo->Changes.size(), 2u);
    EXPECT_EQ(undo->Changes[0], "1,1:N>Y");
    EXPECT_EQ(undo->Changes[1], "1,1:Y>N");
    // A plain check box keeps its state in the record.
    G->AddCheckBox(2, 1, false, false);
    EXPECT_TRUE(G->ToggleCheckBox(2, 1));
    EXPECT_TRUE(G->IsChecked(2, 1));
    // Cell (3, 1) has no check box, so toggling it returns false.
    EXPECT_FALSE(G->ToggleCheckBox(3, 1));
    G->SetUndoRedo(nullptr);
}

// Undoing a toggle gives a data check box its text back and a plain check
// box its state, leaving the plain box's caption alone.
TEST_F(GraphicsFixture, UndoOfAToggleLeavesPlainCheckBoxCaptions)
{
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    G->SetCells(1, 1, "N");
    G->AddCheckBox(1, 1, false, true);
    G->SetCells(2, 1, "Active");
    G->AddCheckBox(2, 1, false, false);
    // Undo takes the toggles back in reverse order: the plain box's state goes back, then the data
    // box's text. Neither Undo nor Redo writes anything into the plain box's caption "Active".
    EXPECT_TRUE(G->ToggleCheckBox(1, 1));
    EXPECT_TRUE(G->ToggleCheckBox(2, 1));
    undo->Undo();
    undo->Undo();
    EXPECT_EQ(G->Cells(1, 1), "N");
    EXPECT_EQ(G->Cells(2, 1), "Active");
    EXPECT_FALSE(G->IsChecked(2, 1));
    undo->Redo();
    undo->Redo();
    EXPECT_EQ(G->Cells(2, 1), "Active");
    EXPECT_TRUE(G->IsChecked(2, 1));
    G->SetUndoRedo(nullptr);
}

TEST_F(GraphicsFixture, RowCheckBoxToggleFlipsRowFlagNotText)
{
    // With both modes on, column 0 toggles act on the row's select flag. The cell text "mine"
    // stays as it is after each toggle.
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->SetHotmailRowSelect(true);
    G->SetCells(0, 2, "mine");
    EXPECT_TRUE(G->ToggleCheckBox(0, 2));
    EXPECT_EQ(G->Cells(0, 2), "mine");
    EXPECT_TRUE(G->GetRowSelect(2));
    EXPECT_TRUE(G->IsChecked(0, 2));
    EXPECT_TRUE(G->ToggleCheckBox(0, 2));
    EXPECT_FALSE(G->GetRowSelect(2));
    EXPECT_EQ(G->Cells(0, 2), "mine");
    // Setting the state of a row check box selects row 3, which had no toggle before.
    EXPECT_TRUE(G->SetCheckBoxState(0, 3, true));
    EXPECT_TRUE(G->GetRowSelect(3));
}

TEST_F(GraphicsFixture, CheckAllAndColumns)
{
    // Row 0 gets no check box and rows 1 to 5 get data check boxes, so CheckAll writes "Y" into
    // each of them and UnCheckAll unchecks them.
    G->AddCheckBoxColumn(2, false, true);
    EXPECT_FALSE(G->HasCheckBox(2, 0));
    EXPECT_TRUE(G->HasDataCheckBox(2, 5));
    G->CheckAll(2);
    for (int r = 1; r < 6; ++r) EXPECT_EQ(G->Cells(2, r), "Y");
    G->UnCheckAll(2);
    for (int r = 1; r < 6; ++r) EXPECT_FALSE(G->IsChecked(2, r));
    G->RemoveCheckBoxColumn(2);
    for (int r = 1; r < 6; ++r) EXPECT_EQ(G->GetCellType(2, r), TCellType::ctEmpty);
    // Remove leaves other kinds.
    G->AddRadioButton(3, 1, true);
    // RemoveCheckBox only removes check boxes, so the radio button in (3, 1) stays.
    G->RemoveCheckBox(3, 1);
    EXPECT_TRUE(G->HasRadioButton(3, 1));
}

TEST_F(GraphicsFixture, RadioButtonColumnKeepsOneOn)
{
    // The index reads -1 until a row is turned on. Turning on row 4 turns off row 2, so at most
    // one row in the column is on.
    G->AddRadioButtonColumn(1);
    EXPECT_EQ(G->GetRadioButtonColumnIndex(1), -1);
    EXPECT_TRUE(G->ToggleCellRadioButton(1, 2, false));
    EXPECT_EQ(G->GetRadioButtonColumnIndex(1), 2);
    EXPECT_TRUE(G->ToggleCellRadioButton(1, 4, false));
    EXPECT_FALSE(G->IsRadioButtonChecked(1, 2));
    EXPECT_EQ(G->GetRadioButtonColumnIndex(1), 4);
    // Already on: stays on.
    EXPECT_TRUE(G->ToggleCellRadioButton(1, 4, false));
    EXPECT_TRUE(G->IsRadioButtonChecked(1, 4));
    G->SetRadioButtonColumnIndex(1, 3);
    EXPECT_EQ(G->GetRadioButtonColumnIndex(1), 3);
    G->SetRadioButtonColumnIndex(1, -1);
    EXPECT_EQ(G->GetRadioButtonColumnIndex(1), -1);
    // Column 2 has no radio buttons, so the toggle returns false.
    EXPECT_FALSE(G->ToggleCellRadioButton(2, 2, false));
}

TEST_F(GraphicsFixture, RadioGroupToggleWrapsAndDataGroups)
{
    // The first toggle of the three-caption group picks index 0. It writes that caption, "a", into
    // the cell text and stores 0 in the record's CellVar. idx starts at -5 to show that
    // GetRadioIdx writes it.
    rtl::TStringList* sl = G->CreateRadio(1, 1, 0, 2);
    sl->Add("a");
    sl->Add("b");
    sl->Add("c");
    G->ToggleRadio(1, 1, false);
    int idx = -5;
    EXPECT_TRUE(G->GetRadioIdx(1, 1, idx));
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(G->Cells(1, 1), "a");
    EXPECT_EQ(G->GetCellGraphic(1, 1)->CellVar().AsInteger(), 0);
    // A data group takes its choice from the text.
    rtl::TStringList caps{"x", "y", "z"};
    // With -1 as the fourth argument, the group's choice lives in the cell text. "nothing" matches
    // no caption, so the first toggle gives "x" and the next gives "y", while GetRadioIdx reports
    // -1.
    G->AddRadio(2, 1, 0, -1, &caps);
    G->SetCells(2, 1, "nothing");
    G->ToggleRadio(2, 1, false);
    EXPECT_EQ(G->Cells(2, 1), "x");
    G->ToggleRadio(2, 1, false);
    EXPECT_EQ(G->Cells(2, 1), "y");
    EXPECT_TRUE(G->GetRadioIdx(2, 1, idx));
    EXPECT_EQ(idx, -1);
    // AddRadio leaves the caller's list alone when removed.
    G->RemoveRadio(2, 1);
    EXPECT_EQ(caps.Count(), 3);
    // Not a group: SetRadioIdx refuses.
    G->AddRadioButton(3, 1, true);
    // A single radio button is no group, so SetRadioIdx returns false and the button keeps its
    // checked state.
    EXPECT_FALSE(G->SetRadioIdx(3, 1, 2));
    EXPECT_TRUE(G->IsRadioButtonChecked(3, 1));
}

TEST_F(GraphicsFixture, PreciseCheckBoxGeometry)
{
    G->SetColWidths(1, 60);
    G->SetRowHeights(1, 30);
    G->AddCheckBox(1, 1, false, false);
    const gui::TRect cell = G->CellRect(1, 1);
    // Without precise checking, the whole cell counts as the check box, even its bottom-right
    // pixel.
    EXPECT_TRUE(G->IsInCheckBox(1, 1, cell.Right - 1, cell.Bottom - 1));  // whole cell
    G->MouseActions()->SetPreciseCheckBoxCheck(true);
    // With precise checking, each case tests a point against a box of s by s with a 2 pixel
    // margin. Top-left, it spans Left+2 to Left+1+s, so Left+1 and Left+2+s miss. Bottom-aligned,
    // it ends at Bottom-3, so Bottom-s-3 misses. Centered in the 60 by 30 cell, it starts at
    // (60-s)/2 and (30-s)/2. Right-justified, it starts at Right-s-2, so a point at Left+2 misses.
    const int s = G->ControlLook()->CheckSize();
    struct Case {
        TCellVAlign va;
        TAlignment ha;
        int x, y;
        bool inside;
    } cases[] = {
        {TCellVAlign::vaTop, TAlignment::taLeftJustify, cell.Left + 2, cell.Top + 2, true},
        {TCellVAlign::vaTop, TAlignment::taLeftJustify, cell.Left + 2 + s, cell.Top + 2, false},
        {TCellVAlign::vaTop, TAlignment::taLeftJustify, cell.Left + 1, cell.Top + 2, false},
        {TCellVAlign::vaBottom, TAlignment::taLeftJustify, cell.Left + 2, cell.Bottom - 3, true},
        {TCellVAlign::vaBottom, TAlignment::taLeftJustify, cell.Left + 2, cell.Bottom - s - 3, false},
        {TCellVAlign::vaCenter, TAlignment::taCenter, cell.Left + (60 - s) / 2, cell.Top + (30 - s) / 2, true},
        {TCellVAlign::vaCenter, TAlignment::taRightJustify, cell.Right - s - 2, cell.Top + 10, true},
        {TCellVAlign::vaCenter, TAlignment::taRightJustify, cell.Left + 2, cell.Top + 10, false},
    };
    for (const Case& c : cases) {
        G->GetCellGraphic(1, 1)->SetCellVAlign(c.va);
        G->SetCellAlignment(1, 1, c.ha);
        EXPECT_EQ(G->IsInCheckBox(1, 1, c.x, c.y), c.inside)
            << static_cast<int>(c.va) << "/" << static_cast<int>(c.ha) << " at " << c.x << "," << c.y;
    }
    // Column 2 has no check box, so even a point inside its rect reports false.
    EXPECT_FALSE(G->IsInCheckBox(2, 1, cell.Left + 70, cell.Top + 2));
}

// --- cell-attached objects ----------------------------------------------------------

namespace {

struct CountedBitmap : gui::TBitmap {
    // Shared by every CountedBitmap, so it reads the number of bitmaps still alive, whoever
    // created them.
    static inline int Alive = 0;
    CountedBitmap() { ++Alive; }
    ~CountedBitmap() override { --Alive; }
};

} // namespace

TEST_F(GraphicsFixture, OneObjectPerCellAndFamilies)
{
    gui::TPicture pic;
    G->AddPicture(1, 1, &pic, false, TStretchMode::Stretch, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_EQ(G->GetPicture(1, 1), &pic);
    // A cell holds one graphic, so the comment takes the picture's place. RemovePicture then sees
    // another kind and leaves the comment alone.
    G->AddComment(1, 1, "note");
    EXPECT_EQ(G->GetPicture(1, 1), nullptr);
    G->RemovePicture(1, 1);  // another family: nothing happens
    std::string comment;
    EXPECT_TRUE(G->IsComment(1, 1, comment));
    EXPECT_EQ(comment, "note");
    EXPECT_EQ(G->GetCellGraphic(1, 1)->CellAngle(), static_cast<int>(gui::clNone));
    G->RemoveComment(1, 1);
    EXPECT_EQ(G->GetCellType(1, 1), TCellType::ctEmpty);

    // Scroll bar readers answer -1 elsewhere.
    EXPECT_EQ(G->GetScrollPosition(2, 2), -1);
    EXPECT_EQ(G->GetScrollProp(2, 2).PageSize, -1);
    EXPECT_EQ(G->GetScrollProp(2, 2).Range, -1);
    EXPECT_EQ(G->GetScrollPosition(-1, -1), -1);
    G->AddScrollBar(2, 2, false);
    EXPECT_EQ(G->GetScrollProp(2, 2).Range, 100);
    G->SetScrollPosition(2, 2, 40);
    G->SetScrollProp(2, 2, {10, 200});
    EXPECT_EQ(G->GetScrollPosition(2, 2), 40);
    EXPECT_EQ(G->GetScrollProp(2, 2).Range, 200);

    // Balloons keep title and text in an owned list.
    G->AddBalloon(3, 3, "T", "body", TBalloonIcon::biWarning);
    std::string t, b;
    TBalloonIcon icon = TBalloonIcon::biNone;
    EXPECT_TRUE(G->IsBalloon(3, 3, t, b, icon));
    EXPECT_EQ(t + "|" + b, "T|body");
    EXPECT_EQ(icon, TBalloonIcon::biWarning);

    // Image families attach nothing without an image list.
    G->AddImageIdx(4, 4, 3, TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_EQ(G->GetCellType(4, 4), TCellType::ctEmpty);
}

TEST_F(GraphicsFixture, MarkersOnProgressAndAlone)
{
    // With auto number alignment on, a progress bar right-justifies its cell. The progress record
    // reads 100 through CellErrLen.
    G->SetAutoNumAlign(true);
    G->AddProgress(1, 1, 0xFF0000, 0xFFFFFF);
    EXPECT_EQ(G->GetCellGraphic(1, 1)->CellErrLen(), 100);
    EXPECT_EQ(G->FindCellProperties(1, 1)->Alignment(), TAlignment::taRightJustify);
    G->AddMarker(1, 1, 2, 3);
    int pos = -1, len = -1;
    G->GetMarker(1, 1, pos, len);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 3);
    // Removing the marker from a progress cell keeps the progress bar, and the marker reads back
    // as position 0 with length 0. A marker on a plain cell brings its own graphic, which goes
    // when the marker is removed.
    G->RemoveMarker(1, 1);
    EXPECT_EQ(G->GetCellType(1, 1), TCellType::ctProgress);
    G->GetMarker(1, 1, pos, len);
    EXPECT_EQ(pos + len, 0);
    G->AddMarker(2, 1, 1, 1);
    EXPECT_NE(G->GetCellGraphic(2, 1), nullptr);
    G->RemoveMarker(2, 1);
    EXPECT_EQ(G->GetCellGraphic(2, 1), nullptr);
}

TEST_F(GraphicsFixture, OwnedObjectsFreedCallersKept)
{
    // The caller's bitmap is not marked as created, so neither RemoveBitmap nor Clear frees it,
    // and the test deletes it itself.
    CountedBitmap* mine = new CountedBitmap;
    G->AddBitmap(1, 1, mine, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->RemoveBitmap(1, 1);
    EXPECT_EQ(CountedBitmap::Alive, 1);
    G->AddBitmap(1, 1, mine, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->Clear();
    EXPECT_EQ(CountedBitmap::Alive, 1);
    delete mine;

    // Created objects belong to the cell: freed on removal, replacement and Clear.
    rtl::TStringList* sl = G->CreateRadio(1, 2, 0, 0);
    sl->Add("a");
    G->CreateBitmap(2, 2, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->CreateBitButton(3, 2, 40, 20, "b", TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->AddComment(3, 2, "replaces the button");
    G->RemoveRadio(1, 2);
    G->Clear();
    EXPECT_EQ(G->GetCellGraphic(2, 2), nullptr);
    // An owned object goes on removal, on replacement and on Clear.
    auto own = [&](int c, int r) {
        TCellGraphic* g = G->CreateCellGraphic(c, r);
        g->SetBitmap(new CountedBitmap, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
        g->SetCellCreated(true);
    };
    own(1, 1);
    own(2, 2);
    own(3, 3);
    EXPECT_EQ(CountedBitmap::Alive, 3);
    G->RemoveBitmap(1, 1);
    EXPECT_EQ(CountedBitmap::Alive, 2);
    // The comment replaces the graphic in (2, 2), which frees that cell's owned bitmap, and Clear
    // then frees the last one in (3, 3).
    G->AddComment(2, 2, "x");
    EXPECT_EQ(CountedBitmap::Alive, 1);
    G->Clear();
    EXPECT_EQ(CountedBitmap::Alive, 0);
    // Removed rows take their owned objects with them.
    own(1, 2);
    own(2, 3);
    // RemoveRows(2, 2) takes out rows 2 and 3 with both owned bitmaps, and ClearRows(2, 1) frees
    // the owned bitmap in row 2.
    G->RemoveRows(2, 2);
    EXPECT_EQ(CountedBitmap::Alive, 0);
    own(1, 2);
    G->ClearRows(2, 1);
    EXPECT_EQ(CountedBitmap::Alive, 0);
}

TEST_F(GraphicsFixture, ObjectsFollowTheirRows)
{
    for (int r = 1; r < 6; ++r) G->AddComment(1, r, "row" + std::to_string(r));
    TCellGraphic* third = G->GetCellGraphic(1, 3);
    // Inserting a row at 2 moves the old row 3 down to row 4 and leaves an empty row 2. Removing
    // rows 1 and 2 then brings it up to row 2.
    G->InsertRows(2, 1);
    EXPECT_EQ(G->GetCellGraphic(1, 4), third);
    EXPECT_EQ(G->GetCellGraphic(1, 2), nullptr);
    G->RemoveRows(1, 2);
    EXPECT_EQ(G->GetCellGraphic(1, 2), third);
    // While row 1 is hidden, displayed row 1 shows real row 2, which holds the same record.
    G->HideRow(1);
    EXPECT_EQ(G->GetCellGraphic(1, 1), third);
    G->UnHideRowsAll();
    EXPECT_EQ(G->GetCellGraphic(1, 2), third);
    G->MoveRow(2, 4);
    EXPECT_EQ(G->GetCellGraphic(1, 4), third);
    std::string comment;
    EXPECT_TRUE(G->IsComment(1, 4, comment));
    EXPECT_EQ(comment, "row3");
}

TEST_F(GraphicsFixture, ButtonsRotatedAndControlRect)
{
    // A plain button counts as a click control, while a bit button does not.
    G->AddButton(1, 1, 40, 18, "Go", TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_TRUE(G->HasButton(1, 1));
    EXPECT_TRUE(G->HasClickControl(1, 1));
    // The value packs the offset from the cell's top-left corner: 3 in the low part and 2 * 65536
    // above it. The control rect therefore starts 3 pixels right of and 2 pixels below the cell's
    // corner and keeps the button's 40 by 18.
    G->GetCellGraphic(1, 1)->SetCellValue(3 + 65536 * 2);
    gui::TRect r{};
    G->GetCellControlRect(1, 1, r);
    const gui::TRect cell = G->CellRect(1, 1);
    EXPECT_EQ(r.Left, cell.Left + 3);
    EXPECT_EQ(r.Top, cell.Top + 2);
    EXPECT_EQ(r.Right - r.Left, 40);
    EXPECT_EQ(r.Bottom - r.Top, 18);
    G->SetButtonText(1, 1, "Stop");
    EXPECT_EQ(G->GetButtonText(1, 1), "Stop");
    G->AddBitButton(1, 2, 40, 18, "B", nullptr, TCellHAlign::haLeft, TCellVAlign::vaTop);
    EXPECT_FALSE(G->HasClickControl(1, 2));
    G->RemoveButton(1, 2);
    EXPECT_FALSE(G->HasButton(1, 2));

    // AddRotated turns -90 into 270, as SetAngle does, and puts the text into the cell.
    G->AddRotated(2, 1, -90, "up");
    int angle = 0;
    EXPECT_TRUE(G->IsRotated(2, 1, angle));
    EXPECT_EQ(angle, 270);
    EXPECT_EQ(G->Cells(2, 1), "up");
    G->AddComment(2, 2, "c");
    G->SetRotated(2, 2, 720);  // keeps the graphic, turns it rotated
    EXPECT_TRUE(G->IsRotated(2, 2, angle));
    EXPECT_EQ(angle, 360);
    EXPECT_EQ(G->GetCellGraphic(2, 2)->CellText(), "c");
}

TEST_F(GraphicsFixture, InterfacedCellMeasuresThroughItsObject)
{
    // The cell's size comes from the object's Width and Height, here 33 by 11.
    struct Drawable : rtl::TObject, ICellDrawable {
        int Width() const override { return 33; }
        int Height() const override { return 11; }
        void Draw(gui::TCanvas*, const gui::TRect&, int, int, bool) override {}
    } d;
    G->AddInterfacedCell(1, 1, &d);
    EXPECT_EQ(G->GetInterfacedCell(1, 1), &d);
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).X, 33);
    EXPECT_EQ(G->GetCellGraphicSize(1, 1).Y, 11);
    G->RemoveInterfacedCell(1, 1);
    EXPECT_EQ(G->GetInterfacedCell(1, 1), nullptr);
}

TEST_F(GraphicsFixture, CheckStatesWithHiddenRows)
{
    G->AddCheckBox(1, 1, false, false);
    G->AddCheckBox(1, 2, true, false);
    G->AddCheckBox(1, 3, false, false);
    // The data check box in row 4 is created with state true, so it reads as checked.
    G->AddCheckBox(1, 4, true, true);
    G->HideRow(2);
    // Reading takes real rows: the hidden row keeps its state.
    bool state = false;
    EXPECT_TRUE(G->GetCheckBoxState(1, 2, state));
    EXPECT_TRUE(state);
    EXPECT_TRUE(G->GetCheckBoxState(1, 3, state));
    EXPECT_FALSE(state);
    EXPECT_TRUE(G->GetCheckBoxState(1, 4, state));
    EXPECT_TRUE(state);
    // Writing takes displayed rows: displayed row 2 is real row 3.
    EXPECT_TRUE(G->SetCheckBoxState(1, 2, true));
    EXPECT_TRUE(G->GetCheckBoxState(1, 3, state));
    EXPECT_TRUE(state);
    G->UnHideRowsAll();
    EXPECT_TRUE(G->IsChecked(1, 2));
    EXPECT_TRUE(G->IsChecked(1, 3));
    EXPECT_FALSE(G->IsChecked(1, 1));
}
