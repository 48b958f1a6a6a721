// The page settings dialog on the virtual printer: units, the custom size
// turned by the orientation buttons, a listed sheet measured by the
// printer, and what OK writes into the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "tests/common/TestPaths.h"
#include "platform/gui/PrinterDevice.h"
#include "reportout/qlrPageSettings.h"
#include "reportout/qlrPrinter.h"
#include "platform/rtl/IniFiles.h"
#include "platform/sys/RegistryIni.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"

using namespace qlr;

namespace {

// Each test runs against a fake printer system installed in SetUp, and the previous system is
// restored in TearDown. Page starts as paper 9, 210 by 297 mm portrait, with margins left 10, top
// 20, right 10, bottom 15; later tests compare against these values.
class PageSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetPrinterSystem hands back the system it replaced; it is kept here for TearDown.
        FOldSystem = gui::SetPrinterSystem(std::make_unique<gui::TFakePrinterSystem>());
        // The printers are reset and then fetched again, so any dialog made afterwards sees the
        // fake system's printers.
        ResetGlobalPrinters();
        GlobalPrinters();
        Page = std::make_unique<TqlrReportPage>(nullptr);
        Page->SetSizeAndDimensions(9, 210, 297);
        Page->SetOrientation(gui::TPrinterOrientation::poPortrait);
        Page->SetLeftMargin(10);
        Page->SetTopMargin(20);
        Page->SetRightMargin(10);
        Page->SetBottomMargin(15);
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of SetUp: the page goes first, then the printers, then
        // the fake system is swapped back out.
        Page.reset();
        ResetGlobalPrinters();
        gui::SetPrinterSystem(std::move(FOldSystem));
    }
    // Shows d modally. Once it is up, OnShow runs act, if one is given, and then posts key.
    // ShowModal therefore returns the result that key gives: mrCancel for Escape and mrOk for
    // Return in these tests. act and key are copied into the handler, which stays set on d.
    int Run(TqlrPageSettingsForm& d, const std::function<void()>& act, uint16_t key)
    {
        d.OnShow = [&, act, key](rtl::TObject*) {
            if (act) act();
            gui::sim::PostKeyPress(key);
        };
        return d.ShowModal();
    }

    std::unique_ptr<TqlrReportPage> Page;

private:
    std::unique_ptr<gui::IPrinterSystem> FOldSystem;
};

// Units 1 shows inches: 210 / 25.4 = 8.27, 297 / 25.4 = 11.69 and a 20 mm top margin becomes 0.79.
// Units 0, 2 and 7 all show centimetres.
TEST_F(PageSettingsFixture, UnitsTable)
{
    struct Case {
        int units;
        const char *width, *height, *unit, *top;
    };
    for (const Case& c : {Case{1, "8.27", "11.69", "in", "0.79"}, Case{0, "21", "29.70", "cm", "2"},
                          Case{2, "21", "29.70", "cm", "2"}, Case{7, "21", "29.70", "cm", "2"}}) {
        TqlrPageSettingsForm d(nullptr);
        d.SetPage(Page.get());
        d.FUnits = c.units;
        // Escape cancels, so only the fields are checked and the page is left as SetUp made it.
        ASSERT_EQ(Run(d, nullptr, gui::VK_ESCAPE), gui::mrCancel);
        EXPECT_EQ(d.WidthE->Text(), c.width) << c.units;
        EXPECT_EQ(d.HeightE->Text(), c.height) << c.units;
        EXPECT_EQ(d.UnitL1->Caption(), c.unit);
        EXPECT_EQ(d.UnitL6->Caption(), c.unit);
        EXPECT_EQ(d.MarginTopE->Text(), c.top);
        EXPECT_EQ(d.SizeCB->Text(), "A4 (210 x 297 mm)");
        EXPECT_TRUE(d.PortraitRB->Checked());
    }
}

TEST_F(PageSettingsFixture, OrientationTurnsCustomAndListedSheets)
{
    TqlrPageSettingsForm d(nullptr);
    d.SetPage(Page.get());
    ASSERT_EQ(Run(d, [&] {
        // Typing a size selects the custom size.
        d.WidthE->SetText("10");
        d.HeightE->SetText("15");
        // Index 0 of the size box is the custom size, as the expected 256 paper number in later
        // tests bears out.
        EXPECT_EQ(d.SizeCB->ItemIndex(), 0);
        // Turning to landscape swaps the typed 10 by 15 into 15 by 10.
        d.LandscapeRB->SetChecked(true);
        EXPECT_EQ(d.WidthE->Text(), "15");
        EXPECT_EQ(d.HeightE->Text(), "10");
        // A4 turned, as the printer measures it.
        d.SizeCB->SetItemIndex(d.SizeCB->Items()->IndexOf("A4 (210 x 297 mm)"));
        // The test calls PaperChanged itself after moving the index, then expects landscape A4 in
        // centimetres: 29.70 by 21.
        d.PaperChanged();
        EXPECT_EQ(d.WidthE->Text(), "29.70");
        EXPECT_EQ(d.HeightE->Text(), "21");
        // The comma is read as a decimal point: 1,5 cm becomes the 15 mm left margin checked
        // below.
        d.MarginLeftE->SetText("1,5");
        d.ApplyToAllRB->SetChecked(true);
    }, gui::VK_RETURN), gui::mrOk);
    EXPECT_TRUE(d.NeedRebuild());
    EXPECT_EQ(Page->Orientation(), gui::TPrinterOrientation::poLandscape);
    EXPECT_EQ(Page->PaperSize(), 9);
    EXPECT_EQ(Page->PaperWidth(), 297);
    EXPECT_EQ(Page->PaperHeight(), 210);
    EXPECT_EQ(Page->LeftMargin(), 15);
}

// OK with no change gives the page back bit for bit, whatever the fields
// rounded to two decimals showed; a field the user edits is still taken.
TEST_F(PageSettingsFixture, OkWithoutAChangeKeepsEveryValue)
{
    // Several cases hold more decimals than the fields show. For example, 12.345 mm shows as 0.49
    // in, and reading that text back would give 12.446 mm, so exact equality proves the untouched
    // fields are not re-read.
    struct Case {
        const char* name;
        int units, paper;
        gui::TPrinterOrientation orientation;
        long double width, height, left, top, right, bottom;
    };
    const auto portrait = gui::TPrinterOrientation::poPortrait, landscape = gui::TPrinterOrientation::poLandscape;
    for (const Case& c : {Case{"A4 in inches", 1, 9, portrait, 210, 297, 10, 20, 12.345L, 15},
                          Case{"A4 in centimetres", 0, 9, portrait, 210, 297, 12.345L, 1.0L / 3, 10, 15},
                          Case{"A4 turned, inches", 1, 9, landscape, 297, 210, 7.77L, 10, 25.4L / 3, 0.005L},
                          Case{"custom in inches", 1, 256, portrait, 123.456L, 234.567L, 10, 20, 12.345L, 15},
                          Case{"custom, other units", 3, 256, portrait, 100.0L / 3, 200.0L / 7, 1.0L / 3, 2, 3, 4}}) {
        SCOPED_TRACE(c.name);
        Page->SetSizeAndDimensions(c.paper, c.width, c.height);
        Page->SetOrientation(c.orientation);
        Page->SetSizeAndDimensions(c.paper, c.width, c.height);
        Page->SetLeftMargin(c.left);
        Page->SetTopMargin(c.top);
        Page->SetRightMargin(c.right);
        Page->SetBottomMargin(c.bottom);
        // The expected values are read back from the page rather than taken from the case, so the
        // comparison is against what the page really held before OK.
        const long double width = Page->PaperWidth(), height = Page->PaperHeight();
        const long double left = Page->LeftMargin(), top = Page->TopMargin();
        const long double right = Page->RightMargin(), bottom = Page->BottomMargin();
        TqlrPageSettingsForm d(nullptr);
        d.SetPage(Page.get());
        d.FUnits = c.units;
        ASSERT_EQ(Run(d, nullptr, gui::VK_RETURN), gui::mrOk);
        EXPECT_EQ(Page->PaperSize(), c.paper);
        EXPECT_EQ(Page->Orientation(), c.orientation);
        EXPECT_EQ(Page->PaperWidth(), width);
        EXPECT_EQ(Page->PaperHeight(), height);
        EXPECT_EQ(Page->LeftMargin(), left);
        EXPECT_EQ(Page->TopMargin(), top);
        EXPECT_EQ(Page->RightMargin(), right);
        EXPECT_EQ(Page->BottomMargin(), bottom);
    }
    // One margin typed: that one is read from its text, the others keep theirs.
    const long double left = Page->LeftMargin();
    TqlrPageSettingsForm d(nullptr);
    d.SetPage(Page.get());
    d.FUnits = 1;
    ASSERT_EQ(Run(d, [&] { d.MarginTopE->SetText("1"); }, gui::VK_RETURN), gui::mrOk);
    EXPECT_EQ(Page->TopMargin(), 25.4L);
    EXPECT_EQ(Page->LeftMargin(), left);
}

// A sheet the printer does not list shows as the custom size; OK with no
// change keeps the page's sheet, and a size typed makes it custom.
TEST_F(PageSettingsFixture, OkWithoutAChangeKeepsASheetThePrinterDoesNotList)
{
    struct Case {
        int paper;
        long double width, height;
        gui::TPrinterOrientation orientation;
    };
    const auto portrait = gui::TPrinterOrientation::poPortrait, landscape = gui::TPrinterOrientation::poLandscape;
    // The fake printer lists neither paper 70 nor paper 118, so both start as sheets it does not
    // know.
    ASSERT_LT(GlobalPrinters().Printer()->PaperIndex(70), 0);
    ASSERT_LT(GlobalPrinters().Printer()->PaperIndex(118), 0);
    for (const Case& c : {Case{70, 105, 148, portrait}, Case{70, 105, 148, landscape}, Case{118, 146, 215, portrait}}) {
        SCOPED_TRACE(c.paper);
        Page->SetSizeAndDimensions(c.paper, c.width, c.height);
        Page->SetOrientation(c.orientation);
        Page->SetSizeAndDimensions(c.paper, c.width, c.height);
        const long double width = Page->PaperWidth(), height = Page->PaperHeight();
        {
            TqlrPageSettingsForm d(nullptr);
            d.SetPage(Page.get());
            ASSERT_EQ(Run(d, nullptr, gui::VK_RETURN), gui::mrOk);
        }
        EXPECT_EQ(Page->PaperSize(), c.paper);
        EXPECT_EQ(Page->PaperWidth(), width);
        EXPECT_EQ(Page->PaperHeight(), height);
        TqlrPageSettingsForm d(nullptr);
        d.SetPage(Page.get());
        d.FUnits = 0;
        // In centimetres, "10" becomes 100 mm and the paper turns custom (256).
        ASSERT_EQ(Run(d, [&] { d.WidthE->SetText("10"); }, gui::VK_RETURN), gui::mrOk);
        EXPECT_EQ(Page->PaperSize(), 256);
        EXPECT_EQ(Page->PaperWidth(), 100);
    }
}

// Typing into a size selects the custom size; what OK keeps is decided by
// the sizes and the box as they are then: a character typed and deleted
// again keeps the page's paper, a size really changed or the custom size
// picked in the box makes the page custom.
TEST_F(PageSettingsFixture, PaperKeptWhileTheSizesStillMeasureIt)
{
    const auto portrait = gui::TPrinterOrientation::poPortrait, landscape = gui::TPrinterOrientation::poLandscape;
    struct Sheet {
        const char* name;
        int paper;
        long double width, height;
        gui::TPrinterOrientation orientation;
    };
    // Types into the edit as a user does, at the end of its text.
    auto type = [](gui::TEdit* edit, const std::vector<uint16_t>& keys) {
        edit->SetFocus();
        gui::sim::KeyPress(gui::VK_END, {}, edit);
        for (uint16_t key : keys) gui::sim::KeyPress(key, {}, edit);
    };
    struct Action {
        const char* name;
        std::function<void(TqlrPageSettingsForm&)> act;
        bool custom;
    };
    // custom is the expected outcome. A digit typed and then removed with Backspace leaves the
    // text as shown, so the paper is kept. A digit left in place changes the size and makes the
    // page custom.
    const std::vector<Action> actions{
        {"width typed and deleted", [&](TqlrPageSettingsForm& d) { type(d.WidthE, {'5', gui::VK_BACK}); }, false},
        {"height typed and deleted", [&](TqlrPageSettingsForm& d) { type(d.HeightE, {'5', gui::VK_BACK}); }, false},
        {"width changed", [&](TqlrPageSettingsForm& d) { type(d.WidthE, {'5'}); }, true},
        {"height changed and turned",
         [&](TqlrPageSettingsForm& d) {
             type(d.HeightE, {'5'});
             // Flips the orientation from whatever the sheet started with.
             d.LandscapeRB->SetChecked(!d.LandscapeRB->Checked());
         },
         true},
        {"custom picked in the box",
         [&](TqlrPageSettingsForm& d) {
             d.SizeCB->SetFocus();
             gui::sim::KeyPress(gui::VK_HOME, {}, d.SizeCB);
             // An ASSERT inside a lambda only returns from the lambda; a failure is recorded but
             // Run still posts Return.
             ASSERT_EQ(d.SizeCB->ItemIndex(), 0);
         },
         true},
    };
    // A4 and Letter in both orientations, with width and height given as the page holds them in
    // that orientation.
    for (const Sheet& sheet : {Sheet{"A4", 9, 210, 297, portrait}, Sheet{"A4", 9, 297, 210, landscape},
                               Sheet{"Letter", 1, 215.9L, 279.4L, portrait},
                               Sheet{"Letter", 1, 279.4L, 215.9L, landscape}}) {
        for (const Action& a : actions) {
            SCOPED_TRACE(std::string(sheet.name) + (sheet.orientation == landscape ? " landscape, " : " portrait, ") +
                         a.name);
            Page->SetOrientation(sheet.orientation);
            Page->SetSizeAndDimensions(sheet.paper, sheet.width, sheet.height);
            TqlrPageSettingsForm d(nullptr);
            d.SetPage(Page.get());
            std::string shownWidth, shownHeight;
            ASSERT_EQ(Run(d, [&] {
                // The shown texts are captured before the action, so for a kept paper the fields
                // must end exactly as they began.
                shownWidth = d.WidthE->Text();
                shownHeight = d.HeightE->Text();
                a.act(d);
            }, gui::VK_RETURN), gui::mrOk);
            EXPECT_EQ(Page->PaperSize(), a.custom ? 256 : sheet.paper);
            if (!a.custom) {
                EXPECT_EQ(d.WidthE->Text(), shownWidth);
                EXPECT_EQ(d.HeightE->Text(), shownHeight);
                EXPECT_EQ(Page->Orientation(), sheet.orientation);
                EXPECT_EQ(Page->PaperWidth(), sheet.width);
                EXPECT_EQ(Page->PaperHeight(), sheet.height);
            }
        }
    }
}

TEST_F(PageSettingsFixture, BadNumberRaisesAndLeavesThePage)
{
    TqlrPageSettingsForm d(nullptr);
    d.SetPage(Page.get());
    // "two" cannot be converted, so the Return that accepts the dialog raises EConvertError out of
    // Run. Top margin 20 and portrait must survive.
    EXPECT_THROW(Run(d, [&] { d.MarginTopE->SetText("two"); }, gui::VK_RETURN), rtl::EConvertError);
    EXPECT_EQ(Page->TopMargin(), 20);
    EXPECT_EQ(Page->Orientation(), gui::TPrinterOrientation::poPortrait);
    // The dialog is hidden by hand before it is destroyed.
    d.Hide();
}

// A size or margin outside a sane page (the fields in centimetres) is
// refused at OK like a bad number: the page keeps every value.
TEST_F(PageSettingsFixture, ValuesOutsideASanePageRaiseAndLeaveThePage)
{
    struct Case {
        const char* field;
        const char* text;
    };
    // Each case is too small, negative or far too large for a page; each must raise EConvertError
    // and leave every SetUp value in place.
    const Case cases[] = {
        {"width", "0"},          {"width", "-1"},        {"width", "1e8"},
        {"width", "2147483647"}, {"width", "1e308"},     {"height", "-100000"},
        {"height", "0"},         {"left", "-1"},         {"right", "1e308"},
        {"top", "2147483647"},   {"bottom", "-0.5"},     {"left", "1e5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        TqlrPageSettingsForm d(nullptr);
        d.SetPage(Page.get());
        const std::pair<const char*, gui::TEdit*> fields[] = {
            {"width", d.WidthE},     {"height", d.HeightE},   {"left", d.MarginLeftE},
            {"right", d.MarginRightE}, {"top", d.MarginTopE}, {"bottom", d.MarginBottomE},
        };
        gui::TEdit* edit = nullptr;
        // Picks the edit whose name matches the case's field.
        for (const auto& [name, e] : fields)
            if (std::string(name) == c.field) edit = e;
        ASSERT_NE(edit, nullptr);
        EXPECT_THROW(Run(d, [&] { edit->SetText(c.text); }, gui::VK_RETURN), rtl::EConvertError);
        d.Hide();
        EXPECT_EQ(Page->PaperWidth(), 210);
        EXPECT_EQ(Page->PaperHeight(), 297);
        EXPECT_EQ(Page->LeftMargin(), 10);
        EXPECT_EQ(Page->RightMargin(), 10);
        EXPECT_EQ(Page->TopMargin(), 20);
        EXPECT_EQ(Page->BottomMargin(), 15);
    }
    // The edges of the range are taken.
    TqlrPageSettingsForm d(nullptr);
    d.SetPage(Page.get());
    // The limits themselves pass: 1000 cm gives a 10000 mm width, and a 0 margin is kept as 0.
    EXPECT_EQ(Run(d,
                  [&] {
                      d.WidthE->SetText("1000");
                      d.MarginLeftE->SetText("0");
                  },
                  gui::VK_RETURN),
              gui::mrOk);
    EXPECT_EQ(Page->PaperWidth(), 10000);
    EXPECT_EQ(Page->LeftMargin(), 0);
}

TEST_F(PageSettingsFixture, Screenshot)
{
    TqlrPageSettingsForm d(nullptr);
    d.SetPage(Page.get());
    // Shown without a modal loop; ProcessMessages lets it paint before GetImage captures it into a
    // PNG in the snapshot directory.
    d.Show();
    gui::Application->ProcessMessages();
    const auto dir = tectest::SnapshotDir();
    auto shot = d.GetImage();
    gui::TPngImage png;
    png.Assign(shot.get());
    png.SaveToFile((dir / "page-settings.png").string());
    std::printf("page settings picture: %s\n", (dir / "page-settings.png").c_str());
    d.Hide();
}

} // namespace

// The units come from the report's settings store: the designer's choice,
// centimetres when none was stored.
TEST_F(PageSettingsFixture, UnitsFromTheReportsSettings)
{
    const auto dir = tectest::ScratchDir("page-settings-units");
    // The old store file is deleted so the first pass (stored = -1) finds no Units value. Store
    // and file name are set before the report is made.
    std::remove((dir / "registry.ini").string().c_str());
    sys::TRegistryIniFile::SetStoreFileName((dir / "registry.ini").string());
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    page->SetSizeAndDimensions(9, 210, 297);
    page->SetTopMargin(20);
    // The order matters because written values persist. The pass with nothing written (-1) must
    // run first and gets centimetres; 1 gives inches and 0 centimetres again.
    for (int stored : {-1, 1, 0}) {
        if (stored >= 0) report.GetIniFile()->WriteInteger("Form.TqlrDesignerForm", "Units", stored);
        TqlrPageSettingsForm d(nullptr);
        d.SetPage(page);
        ASSERT_EQ(Run(d, nullptr, gui::VK_ESCAPE), gui::mrCancel);
        const bool inches = stored == 1;
        EXPECT_EQ(d.FUnits, inches ? 1 : 0);
        EXPECT_EQ(d.UnitL1->Caption(), inches ? "in" : "cm") << stored;
        // The 20 mm top margin shows as 0.79 in inches or 2 in centimetres.
        EXPECT_EQ(d.MarginTopE->Text(), inches ? "0.79" : "2") << stored;
    }
    // Resets the settings store's file name so later tests do not use this scratch file.
    sys::TRegistryIniFile::SetStoreFileName("");
}
