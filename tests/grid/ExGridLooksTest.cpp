// Colour styles and desktop schemes, the look border, the look settings
// objects (fixed-cell gradients, progress appearance, modified marks,
// balloons, drop target), hover-sensitive fixed cells, and a picture of
// each look kept for a person to look at.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/Themes.h"
#include "platform/gui/WindowPixels.h"

namespace ex_grid_looks_test {

using namespace grid;
using gui::TColor;

namespace {

// Subclass that counts calls to the three virtual hooks and then forwards each one to the base
// class, so the grid behaves as before. Tests compare these counters to tell a real register,
// revoke or change notification apart from a plain field copy.
struct LookGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    // Every counter starts at zero in each test, because gtest builds a new fixture for every
    // test; the tests compare exact totals.
    int Registers = 0, Revokes = 0, ProgressChanges = 0;
    bool RegisterGridDropTarget() override
    {
        ++Registers;
        return TExStringGrid::RegisterGridDropTarget();
    }
    void RevokeGridDropTarget() override
    {
        ++Revokes;
        TExStringGrid::RevokeGridDropTarget();
    }
    void ProgressAppearanceChanged(rtl::TObject* s) override
    {
        ++ProgressChanges;
        TExStringGrid::ProgressAppearanceChanged(s);
    }
};

// Each test gets a 400x200 grid with 5 columns and 6 rows, placed on a 500x300 form.
struct LookFixture : testing::Test {
    gui::TForm Form{nullptr};
    LookGrid* G;
    LookFixture()
    {
        Form.SetBounds(0, 0, 500, 300);
        // The grid is built with &Form as its owner and then given the form as parent; the fixture
        // never deletes G itself.
        G = new LookGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 400, 200);
        G->SetColCount(5);
        G->SetRowCount(6);
    }
    // DesktopSchemes changes the running colour scheme and switches the theme off. Without this
    // reset, later tests would see that theme state.
    ~LookFixture() override { gui::ResetThemeService(); }
};

} // namespace

// Each SetStyle call applies a preset of colours. The test checks both which colours a preset sets
// and which ones it leaves from the preset before it.
TEST_F(LookFixture, StylePresets)
{
    // Luna: the office selection style only with the office look.
    G->SetStyle(TKVRStyle::tsOffice2007Luna);
    // With the default look, Luna keeps ssDefault. The style becomes ssOffice2007 only after
    // SetLook, so the look and the preset decide it together.
    EXPECT_EQ(G->SelectionStyle(), gridbase::TGridSelectionStyle::ssDefault);
    EXPECT_EQ(G->SelectionColor(), 0x5EC1F1u);
    EXPECT_EQ(G->KVRGradientFrom(), 0xFBF9F6u);
    EXPECT_EQ(G->KVRGradientDownBorder(), 0xE4C19Du);
    G->SetLook(TGridLook::glOffice2007);
    EXPECT_EQ(G->SelectionStyle(), gridbase::TGridSelectionStyle::ssOffice2007);

    // Office 2003 blue: the search footer ends with the from colour and no colour-to.
    G->SetStyle(TKVRStyle::tsOffice2003Blue);
    EXPECT_EQ(G->SearchFooterColor(), 0xFCE1CBu);
    EXPECT_EQ(G->SearchFooterColorTo(), gui::clNone);
    EXPECT_EQ(G->ActiveCellColor(), 0x94E6FBu);
    EXPECT_EQ(G->ControlLook()->FixedGradientTo(), 0xE0A57Du);
    EXPECT_EQ(G->GridFixedLineColor(), 0x808080u);

    // Silver after Vista keeps the mirror colours.
    G->SetStyle(TKVRStyle::tsWindowsVista);
    // Vista sets its own selection style and clears the fixed gradient's from colour to clNone.
    EXPECT_EQ(G->SelectionStyle(), gridbase::TGridSelectionStyle::ssVista);
    EXPECT_EQ(G->ControlLook()->FixedGradientFrom(), gui::clNone);
    G->SetStyle(TKVRStyle::tsOffice2007Silver);
    // Silver applied after Vista sets the mirror colours, and it puts the selection style back to
    // ssDefault.
    EXPECT_EQ(G->KVRGradientMirrorFrom(), 0xFAF8F7u);
    EXPECT_EQ(G->KVRGradientMirrorTo(), 0xF4F2F1u);
    EXPECT_EQ(G->SearchFooterColorTo(), 0xF4F2F1u);
    EXPECT_EQ(G->SelectionStyle(), gridbase::TGridSelectionStyle::ssDefault);

    // Office 2010 black: only the selection goes back.
    G->SetStyle(TKVRStyle::tsWindows7);
    // These values are captured after the Windows 7 preset, so the next preset can be shown to
    // leave them untouched.
    const TColor from = G->KVRGradientFrom(), line = G->GridLineColor(), footer = G->SearchFooterColor();
    G->SetStyle(TKVRStyle::tsOffice2010Black);
    // Office 2010 black resets only the selection: the system highlight pair and ssDefault. The
    // gradient, grid line and footer keep their Windows 7 values.
    EXPECT_EQ(G->SelectionColor(), gui::clHighlight);
    EXPECT_EQ(G->SelectionTextColor(), gui::clHighlightText);
    EXPECT_EQ(G->SelectionStyle(), gridbase::TGridSelectionStyle::ssDefault);
    EXPECT_EQ(G->KVRGradientFrom(), from);
    EXPECT_EQ(G->GridLineColor(), line);
    EXPECT_EQ(G->SearchFooterColor(), footer);
}

// SetTheme applies one colour set for each scheme number from 0 to 4. The table holds the values
// expected for each scheme.
TEST_F(LookFixture, DesktopSchemes)
{
    // One expected colour set per scheme. A mirrorFrom of clNone means the scheme sets no mirror
    // gradient.
    struct Case {
        int scheme;
        TColor from, to, mirrorFrom, activeTo, footerFrom, fixedFrom;
    } cases[] = {
        {1, 0xFCE1CB, 0xE0A57D, gui::clNone, 0x1595EE, 0xFCE1CB, 0xFCE1CB},
        {2, 0xCFF0EA, 0x8CC0B1, gui::clNone, 0x1595EE, 0xCFF0EA, 0xCFF0EA},
        {3, 0xECE2E1, 0xB39698, gui::clNone, 0x1595EE, 0xECE2E1, 0xECE2E1},
        {4, 0xFFFFFF, 0xFFFFFF, 0xFAF8F7, 0x1595EE, 0xECE2E1, 0xFFFFFF},
        {0, 0xFFFFFF, gui::clBtnFace, gui::clNone, 0xFFD9B3, 0xFFFFFF, gui::clNone},
    };
    for (const Case& c : cases) {
        G->SetTheme(c.scheme);
        // The from and to colours are compared after ColorToRGB. A system colour in the table,
        // such as clBtnFace for scheme 0, is therefore expected as its resolved RGB value, while
        // the other fields are compared as they are.
        EXPECT_EQ(G->KVRGradientFrom(), gui::ColorToRGB(c.from)) << c.scheme;
        EXPECT_EQ(G->KVRGradientTo(), gui::ColorToRGB(c.to)) << c.scheme;
        EXPECT_EQ(G->KVRGradientMirrorFrom(), c.mirrorFrom == gui::clNone ? gui::clNone : c.mirrorFrom) << c.scheme;
        EXPECT_EQ(G->ActiveCellColorTo(), c.activeTo) << c.scheme;
        EXPECT_EQ(G->SearchFooterColor(), c.footerFrom) << c.scheme;
        EXPECT_EQ(G->ControlLook()->FixedGradientFrom(), c.fixedFrom) << c.scheme;
    }
    // The running scheme by its name (older desktops only).
    if (!G->IsWinVista()) {
        // Maps a theme colour scheme name to the number CurrentThemeScheme should report. "Royale"
        // is expected as 0, the same value the test expects once the theme is switched off.
        struct Name {
            const char* name;
            int scheme;
        } names[] = {{"NormalColor", 1}, {"HomeStead", 2}, {"Metallic", 3}, {"Royale", 0}};
        for (const Name& n : names) {
            gui::SetThemeColorScheme(n.name);
            EXPECT_EQ(G->CurrentThemeScheme(), n.scheme) << n.name;
        }
        // This switches off the theme globally; the fixture's destructor resets it.
        gui::SetThemeActive(false);
        EXPECT_EQ(G->CurrentThemeScheme(), 0);
    }
}

TEST_F(LookFixture, LookBorderNotDrawnWhileLocked)
{
    G->SetLook(TGridLook::glKVR);
    G->SetFlat(false);
    G->SetBorderStyle(gui::TBorderStyle::bsSingle);
    // The bitmap has the size of the whole grid, so the nonclient border lands at its edges.
    gui::TBitmap frame;
    frame.SetSize(G->Width(), G->Height());
    const auto ncpaint = [&] {
        // Refilling with white before each paint stops a border pixel left over from an earlier
        // call from making a later check pass.
        frame.Canvas()->Brush()->SetColor(gui::clWhite);
        frame.Canvas()->FillRect({0, 0, G->Width(), G->Height()});
        // The canvas is passed as WPARAM, and one pixel is sampled at x=1, half way down: (1,100)
        // for the 200 high grid.
        G->Perform(gui::WM_NCPAINT, reinterpret_cast<gui::WPARAM>(frame.Canvas()), 0);
        return frame.Canvas()->Pixels(1, G->Height() / 2);
    };
    // Only two border colours are expected, chosen by IsWinXP.
    const TColor expected = G->IsWinXP() ? 0xB99D7F : 0x808080;
    EXPECT_EQ(ncpaint(), expected);
    // Between BeginUpdate and EndUpdate the nonclient paint leaves out the border, so the sample
    // stays white. EndUpdate brings the border back.
    G->BeginUpdate();
    EXPECT_EQ(ncpaint(), gui::clWhite);
    G->EndUpdate();
    EXPECT_EQ(ncpaint(), expected);
    // Flat grids and plain looks have none.
    G->SetLook(TGridLook::glStandard);
    EXPECT_EQ(ncpaint(), gui::clWhite);
}

// On the screen: a resize repaints the frame with the border at the new
// size; a resize while updates are locked leaves it out until EndUpdate.
TEST_F(LookFixture, LookBorderFollowsResizesAndTheEndOfAnUpdate)
{
    G->SetLook(TGridLook::glKVR);
    G->SetFlat(false);
    G->SetBorderStyle(gui::TBorderStyle::bsSingle);
    const TColor border = G->IsWinXP() ? 0xB99D7F : 0x808080;
    // The form must be shown so there is a real window to grab.
    Form.Show();
    // The right edge of the border, half way down.
    const auto rightEdge = [&] {
        // Queued messages are processed and pending paints forced before the grab, so a resize's
        // repaint has already happened. A failed grab yields clNone instead of crashing.
        gui::Application->ProcessMessages();
        gui::PaintPending(&Form);
        std::unique_ptr<gui::TBitmap> shot = gui::GrabShownImage(G);
        // Two pixels in from the right edge: x=398, y=100 at the first size of 400x200.
        return shot ? shot->Canvas()->Pixels(shot->Width() - 2, shot->Height() / 2) : gui::clNone;
    };
    EXPECT_EQ(rightEdge(), border);
    G->SetBounds(0, 0, 450, 240);
    EXPECT_EQ(rightEdge(), border);
    G->BeginUpdate();
    G->SetBounds(0, 0, 470, 250);
    // A resize during the update repaints the frame without the border, so the pixel at the new
    // right edge differs.
    EXPECT_NE(rightEdge(), border);
    G->EndUpdate();
    EXPECT_EQ(rightEdge(), border);
}

TEST_F(LookFixture, ControlLookFixedGradients)
{
    TControlLook* cl = G->ControlLook();
    // Setting a fixed gradient colour on the control look is forwarded to the grid's matching KVR
    // colour.
    cl->SetFixedGradientTo(0x123456);
    EXPECT_EQ(G->KVRGradientTo(), 0x123456u);
    // clNone is stored in the control look only: the grid keeps 0x123456.
    cl->SetFixedGradientTo(gui::clNone);
    EXPECT_EQ(cl->FixedGradientTo(), gui::clNone);
    EXPECT_EQ(G->KVRGradientTo(), 0x123456u);
    cl->SetFixedGradientHoverBorder(0x00AA00);
    EXPECT_EQ(G->KVRGradientHoverBorder(), 0x00AA00u);

    // Assign copies the colours as fields: the grid's colours stay.
    TControlLook other;
    other.SetFixedGradientFrom(gui::clBtnFace);
    other.SetFixedGradientTo(0x654321);
    // CheckSize shows that Assign copies settings that are not colours as well.
    other.SetCheckSize(20);
    const TColor before = G->KVRGradientFrom();
    cl->Assign(&other);
    EXPECT_EQ(cl->FixedGradientFrom(), gui::clBtnFace);
    EXPECT_EQ(cl->FixedGradientTo(), 0x654321u);
    EXPECT_EQ(cl->CheckSize(), 20);
    EXPECT_EQ(G->KVRGradientFrom(), before);
}

TEST_F(LookFixture, SettingsEvents)
{
    TGridProgressAppearance* pa = G->ProgressAppearance();
    // Neither call is expected to reach ProgressAppearanceChanged.
    pa->SetLevel1Perc(70);  // unchanged
    pa->SetShowBorder(false);
    EXPECT_EQ(G->ProgressChanges, 0);
    pa->SetLevel1Perc(60);
    pa->SetCompleteColor(0x00FF00);
    // Two real changes give two notifications.
    EXPECT_EQ(G->ProgressChanges, 2);
    TGridProgressAppearance copy;
    // Setting from a default-built object notifies exactly once and brings Level1Perc back to 70,
    // the value a new TGridProgressAppearance holds.
    G->SetProgressAppearance(&copy);
    EXPECT_EQ(G->ProgressChanges, 3);
    EXPECT_EQ(pa->Level1Perc(), 70);

    int modified = 0, balloon = 0;
    G->ShowModified()->OnChange = [&](rtl::TObject*) { ++modified; };
    G->Balloon()->OnEnableChange = [&](rtl::TObject*) { ++balloon; };
    // OnChange fires even when the colour set is the current one, so these two identical calls
    // count twice.
    G->ShowModified()->SetColor(G->ShowModified()->Color());
    G->ShowModified()->SetColor(G->ShowModified()->Color());
    G->Balloon()->SetEnable(false);
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(balloon, 1);
    TBalloonSettings b;
    b.SetEnable(true);
    // SetBalloon copies Enable into the grid's own balloon without firing OnEnableChange.
    G->SetBalloon(&b);
    EXPECT_TRUE(G->Balloon()->Enable());
    EXPECT_EQ(balloon, 1);  // Assign writes the field only
}

TEST_F(LookFixture, HoverFixedCellsAndDropTarget)
{
    G->SetFixedRows(1);
    G->SetFixedCols(1);
    // With the default setting, no fixed cell reacts to hover.
    EXPECT_FALSE(G->IsHoverFixedCell(0, 0));
    // With hfFixedRows, cells of fixed row 0 count, such as (3,0), but the fixed-column cell (0,5)
    // does not.
    G->SetHoverFixedCells(THoverFixedCells::hfFixedRows);
    EXPECT_TRUE(G->IsHoverFixedCell(0, 0));
    EXPECT_TRUE(G->IsHoverFixedCell(3, 0));
    EXPECT_FALSE(G->IsHoverFixedCell(0, 5));
    // With hfFixedColumns, column 0 counts but the row-0 header (3,0) does not. Row 99 lies past
    // the 6 rows and is false.
    G->SetHoverFixedCells(THoverFixedCells::hfFixedColumns);
    EXPECT_TRUE(G->IsHoverFixedCell(0, 5));
    EXPECT_FALSE(G->IsHoverFixedCell(3, 0));
    EXPECT_FALSE(G->IsHoverFixedCell(0, 99));

    // Switching on and then off calls the register hook once and the revoke hook once.
    G->DragDropSettings()->SetOleDropTarget(true);
    G->DragDropSettings()->SetOleDropTarget(false);
    EXPECT_EQ(G->Registers, 1);
    EXPECT_EQ(G->Revokes, 1);
    // Assign copies the switch without registering.
    TDragDropSettings on(nullptr);
    on.SetOleDropTarget(true);
    G->SetDragDropSettings(&on);
    EXPECT_TRUE(G->DragDropSettings()->OleDropTarget());
    EXPECT_EQ(G->Registers, 1);
}

// Each look on one grid, kept for a person to look at.
TEST_F(LookFixture, LookSnapshots)
{
    // Fixed headers, a check box and a progress cell give each look something of its own to draw.
    G->SetFixedRows(1);
    G->SetFixedCols(1);
    G->SetFlat(false);
    for (int c = 0; c < 5; ++c) G->SetCells(c, 0, "Head " + std::to_string(c));
    for (int r = 1; r < 6; ++r) G->SetCells(1, r, "Cell " + std::to_string(r));
    G->AddCheckBox(2, 2, true, false);
    G->AddProgress(3, 2, 0x0000FF, gui::clWhite);
    G->SetCells(3, 2, "40");
    const TGridLook looks[] = {TGridLook::glStandard, TGridLook::glSoft,      TGridLook::glClassic,
                               TGridLook::glKVR,      TGridLook::glXP,        TGridLook::glListView,
                               TGridLook::glVista,    TGridLook::glWin7,      TGridLook::glOffice2007};
    for (TGridLook look : looks) {
        G->SetLook(look);
        auto img = G->GetImage();
        // Stops at the first look that yields no image, so no later file is written.
        ASSERT_TRUE(img);
        std::string name;
        // LookToString fills name, giving one file named grid-look-<name>.png per look in the
        // snapshot directory.
        TExStringGrid::LookToString(look, name);
        gui::TPngImage png;
        png.Assign(img.get());
        // Nothing is compared with the saved file.
        png.SaveToFile((tectest::SnapshotDir() / ("grid-look-" + name + ".png")).string());
    }
}

} // namespace ex_grid_looks_test
