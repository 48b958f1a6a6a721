// The options dialog offscreen: the controls each overlay flag shows, the
// shading swatches and their range, the colour selectors' "More Colors...",
// the label sizes, the explanations, the recompute decision of the main
// window's command, and pictures of every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "MainWindowFixture.h"
#include "app/DeltaTDlgs.h"
#include "app/SettingsDlgs.h"
#include "platform/gui/InputSim.h"

using namespace app;

namespace {

namespace fs = std::filesystem;

// Fixture for the options dialog: each test gets an initialised application, a scripted dialog
// service that records each message or colour request in Calls, and a fresh dialog with no owner.
class OptionsDialog : public apptest::HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        gui::Application->Initialize();
        // The scripted service is handed over to the GUI layer, so Dialogs keeps only a non-owning
        // pointer to it; that pointer is valid only until SetDialogService(nullptr) in TearDown.
        auto service = std::make_unique<gui::TScriptedDialogService>();
        Dialogs = service.get();
        gui::SetDialogService(std::move(service));
        Dlg = new TSettingsDlg(nullptr);
    }
    void TearDown() override
    {
        // The dialog is deleted while the scripted service is still installed, and before the home
        // fixture tears down.
        delete Dlg;
        gui::SetDialogService(nullptr);
        HomeFixture::TearDown();
    }
    // Saves a PNG of the whole dialog under apptest::Shots, creating the folder first if needed.
    void Shot(const std::string& name)
    {
        // Pending messages are processed first so the picture shows the latest layout and paint.
        gui::Application->ProcessMessages();
        auto image = Dlg->GetImage();
        ASSERT_TRUE(image);
        gui::TPicture picture;
        picture.SetGraphic(image.get());
        fs::create_directories(apptest::Shots);
        picture.SaveToFile((apptest::Shots / name).string());
    }
    // Sets every one of the MapSlotCount overlay flags to the same value, which makes every
    // flag-dependent control visible or hidden together.
    void AllFlags(bool value)
    {
        for (int i = 0; i < MapSlotCount; ++i) Dlg->SetFlags(i, value);
    }
    // The colour of a control's centre in a picture of the page.
    gui::TColor CentreColour(gui::TWinControl* page, gui::TControl* c)
    {
        // Left and Top are relative to the control's parent, so page must be that parent for the
        // sampled pixel to land on the control.
        gui::Application->ProcessMessages();
        auto image = page->GetImage();
        return image->Canvas()->Pixels(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
    }

    gui::TScriptedDialogService* Dialogs = nullptr;
    TSettingsDlg* Dlg = nullptr;
};

// The slots are checked one at a time. Before each slot, every flag is set again, so one slot's
// cleared box never affects the next slot's check.
TEST_F(OptionsDialog, EachFlagShowsExactlyItsControls)
{
    TSettingsDlg& d = *Dlg;
    // Labels is indexed by label number, not by slot. For example, slot 0 owns Labels[3].
    auto L = [&](int n) -> gui::TControl* { return d.Labels[static_cast<std::size_t>(n)]; };
    // Row i of this table lists the controls owned by slot i; the loop below relies on that order
    // when it indexes controls[other].
    const std::vector<std::vector<gui::TControl*>> controls = {
        {d.CSPOTColor, L(3)},
        {d.CSCCEColor, L(4)},
        {d.CSCEMColor, L(1), L(16), L(17), d.ECEMScale, d.ECEMWidth, d.CBShowCEMLabels},
        {d.CSMA0Color, L(7)},
        {d.CSLVMColor, L(8)},
        {d.CSLVFColor, L(6)},
        {d.CSLVLColor, L(5)},
        {d.CSCETColor, L(13), L(14), L(15), d.ECETScale, d.ECETWidth, d.CBShowCETLabels},
        {d.CSCEMLabelColor, L(2), L(18), L(19), d.ECEMLabelScale, d.ECEMLabelOffset, d.CBCEMLabelSize},
        {d.CSCETLabelColor, L(12), d.CBCETLabelSize},
        {d.CSLOCColor, L(10), d.CBShowLOCLabels},
        {d.CSLOCLabelColor, L(9)},
        {d.CSInfoColor, L(11), d.CBInfoPosition},
        {d.CSLELabels, L(20), d.CBLELongLabels},
    };
    // The label slots also hide with the slot they depend on.
    const std::map<int, int> dependent = {{2, 8}, {7, 9}, {10, 11}};
    // For slot 2, clearing its box must hide rows 2 and 8. Every other row must stay visible.
    for (int slot = 0; slot < MapSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        AllFlags(true);
        for (const auto& list : controls)
            for (gui::TControl* c : list) ASSERT_TRUE(c->Visible());
        // Clearing the box by a click hides its controls and nothing else.
        d.ShowBoxes[static_cast<std::size_t>(slot)]->SetChecked(false);
        // SetChecked alone is not taken as the click here: the handler is called directly with the
        // box as its sender, and the box's Tag is the slot.
        d.CBShowClick(d.ShowBoxes[static_cast<std::size_t>(slot)]);
        EXPECT_FALSE(d.Flags(slot));
        for (int other = 0; other < MapSlotCount; ++other) {
            // A row is hidden only when it is the cleared slot itself or the single slot that
            // depends on it.
            const bool hidden = other == slot || (dependent.count(slot) && dependent.at(slot) == other);
            for (gui::TControl* c : controls[static_cast<std::size_t>(other)])
                EXPECT_EQ(c->Visible(), !hidden) << "slot " << other << " " << c->Name();
        }
    }
    // Magnitude labels on, curves off: the label controls stay hidden, the
    // label box keeps its state.
    AllFlags(false);
    // The label flag is set while the curve flag is off. The label box is checked but not visible,
    // and it appears only once its curve slot is switched on.
    d.SetFlags(slotCEMLabels, true);
    EXPECT_TRUE(d.CBShowCEMLabels->Checked());
    EXPECT_FALSE(d.CBShowCEMLabels->Visible());
    EXPECT_FALSE(d.ECEMLabelScale->Visible());
    d.SetFlags(slotCEM, true);
    EXPECT_TRUE(d.ECEMLabelScale->Visible());
    // The Tags are the slots; the long-label box follows its field.
    for (int slot = 0; slot < MapSlotCount; ++slot) {
        // Both the show box and the colour selector carry their slot number in Tag, so one handler
        // can serve every slot.
        EXPECT_EQ(d.ShowBoxes[static_cast<std::size_t>(slot)]->Tag(), slot);
        EXPECT_EQ(d.ColorSelectors[static_cast<std::size_t>(slot)]->Tag(), slot);
    }
    // The setter must also update the check box, not only the stored field.
    d.SetLELongLabels(true);
    EXPECT_TRUE(d.CBLELongLabels->Checked());
}

TEST_F(OptionsDialog, SwatchesShowTheGreyOfTheirIntensity)
{
    // Percent is a shading intensity; Level is the grey byte expected for it.
    struct Case {
        int Percent, Level;
    };
    const Case cases[] = {{50, 128}, {30, 76}, {10, 26}, {0, 0}, {100, 255}, {70, 178}, {90, 230}};
    // Multiplying a byte by 0x010101 copies it into all three colour channels. For example, 128 *
    // 0x010101 = 0x808080, a middle grey.
    for (const Case& c : cases) EXPECT_EQ(ShadingGrey(c.Percent), gui::TColor(c.Level * 0x010101)) << c.Percent;

    // The dialog is shown on page 1 so the swatches get painted and can be sampled.
    Dlg->Show();
    Dlg->SetPageIndex(1);
    // These are the same seven cases as above, written into swatches 0 to 6 in order.
    for (int i = 0; i < 7; ++i) Dlg->SetLEShadingIntensity(i, cases[i].Percent);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Dlg->ELES[static_cast<std::size_t>(i)]->IntValue(), cases[i].Percent);
        // Each swatch is sampled at its centre in a picture of the shading page. The pixel must
        // equal the grey computed for its percentage.
        EXPECT_EQ(CentreColour(Dlg->TSLEShading, Dlg->Sh[static_cast<std::size_t>(i)]),
                  gui::TColor(cases[i].Level * 0x010101))
            << i;
    }
    Dlg->Hide();
}

// Entering 101 must raise exactly one range message. The edit then shows the old value again, the
// stored value stays unchanged, and the focus stays in the edit so the user can correct it.
TEST_F(OptionsDialog, ShadingAboveHundredIsRefused)
{
    Dlg->Show();
    Dlg->SetPageIndex(1);
    Dlg->SetLEShadingIntensity(2, 50);
    controls::TExEdit* edit = Dlg->ELES[2];
    // The edit gets the focus before the exit handler runs, so the test can check afterwards that
    // the refusal kept it there.
    edit->SetFocus();
    edit->SetIntValue(101);
    Dlg->ELESExit(edit);
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].Text, "The value exceeds the allowed range [0..100].");
    EXPECT_EQ(edit->IntValue(), 50);
    EXPECT_EQ(Dlg->LEShadingIntensity(2), 50);
    EXPECT_TRUE(edit->Focused());
    // A value within the range is stored and recolours its swatch.
    edit->SetIntValue(100);
    Dlg->ELESExit(edit);
    EXPECT_EQ(Dlg->LEShadingIntensity(2), 100);
    EXPECT_EQ(CentreColour(Dlg->TSLEShading, Dlg->Sh[2]), gui::clWhite);
    // The count is still 1, so accepting a valid value raised no further message.
    EXPECT_EQ(Dialogs->Calls.size(), 1u);
    Dlg->Hide();
}

TEST_F(OptionsDialog, MoreColorsAndPalette)
{
    // A single selector stands in for all of them; the palette and "More Colors..." entry are
    // checked on it.
    controls::TExColorSelector* cs = Dlg->CSLOCColor;
    // 40 colours and "More Colors..." as item 40.
    ASSERT_EQ(cs->Tools()->Count(), 41);
    EXPECT_EQ(cs->Tools()->Items(0)->BackGroundColor(), gui::clBlack);
    EXPECT_EQ(cs->Tools()->Items(1)->BackGroundColor(), 13209);
    EXPECT_EQ(cs->Tools()->Items(39)->BackGroundColor(), gui::clWhite);
    EXPECT_EQ(cs->Tools()->Items(40)->Caption(), "More Colors...");
    EXPECT_EQ(cs->Tools()->Items(40)->Hint(), "More Color");

    Dlg->SetColors(slotLocations, gui::clRed);
    EXPECT_EQ(cs->SelectedColor(), gui::clRed);
    // A palette colour has become the selector's before the event.
    cs->SetSelectedColor(gui::clBlue);
    Dlg->CSColorSelect(cs, 13);
    EXPECT_EQ(Dlg->Colors(slotLocations), gui::clBlue);
    // "More Colors..." cancelled keeps the colour and stores it again.
    Dlg->SetColors(slotLocations, gui::clRed);
    cs->SetSelectedColor(gui::clLime);
    // No colour answer is queued, so the scripted colour dialog ends as cancelled. The selector's
    // current colour is stored as the slot's colour again.
    Dlg->CSColorSelect(cs, 40);
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].Kind, "Color");
    EXPECT_EQ(cs->SelectedColor(), gui::clLime);
    EXPECT_EQ(Dlg->Colors(slotLocations), gui::clLime);
    // Accepted: the chosen colour.
    Dialogs->ColorAnswers.push_back({true, 0x123456});
    Dlg->CSColorSelect(cs, 40);
    EXPECT_EQ(cs->SelectedColor(), 0x123456);
    EXPECT_EQ(Dlg->Colors(slotLocations), 0x123456);
    // The colour dialog is expected to open with its full custom-colour part expanded.
    EXPECT_TRUE(Dlg->ColorDialog->FullOpen);
}

TEST_F(OptionsDialog, LabelSizesAndValueWriters)
{
    // 20 is refused and 12 stays. Its list index is 4, following the item + 8 rule (12 - 8 = 4).
    Dlg->SetCEMLabelSize(12);
    Dlg->SetCEMLabelSize(20);
    EXPECT_EQ(Dlg->CEMLabelSize(), 12);
    EXPECT_EQ(Dlg->CBCEMLabelSize->ItemIndex(), 4);
    // The test expects 7 to be stored as 8.
    Dlg->SetCETLabelSize(7);
    EXPECT_EQ(Dlg->CETLabelSize(), 8);
    // This list follows a different index mapping: 20 sits at item 2, not at item 12.
    Dlg->SetLELabelSize(10);
    Dlg->SetLELabelSize(20);
    EXPECT_EQ(Dlg->LELabelSize(), 20);
    EXPECT_EQ(Dlg->CBLELabelSize->ItemIndex(), 2);
    // Choosing in a list stores item + 8.
    Dlg->CBCETLabelSize->SetItemIndex(8);
    Dlg->CBCETLabelSize->OnChange(Dlg->CBCETLabelSize);
    EXPECT_EQ(Dlg->CETLabelSize(), 16);
    Dlg->SetInfoPosition(ipTopCenter);
    EXPECT_EQ(Dlg->CBInfoPosition->ItemIndex(), 1);
    EXPECT_EQ(Dlg->CBInfoPosition->Items()->Strings(5), "bottom right");

    // The edits show the values; OK reads them back from the edits.
    Dlg->SetCEMScale(0.25);
    Dlg->SetCEMWidth(0.01);
    Dlg->SetCETWidth(0.3);
    Dlg->SetCETScale(30);
    EXPECT_EQ(Dlg->ECEMScale->Text(), "0.250");
    EXPECT_EQ(Dlg->ECETScale->IntValue(), 30);
    Dlg->ECEMScale->SetText("0.5");
    Dlg->ECETScale->SetIntValue(0);
    Dlg->ECEMLabelScale->SetIntValue(0);
    // OKBtnClick reads every value back from the edits rather than from the earlier setters. That
    // is why the typed 0.5 and the zeros are what the dialog ends up holding.
    Dlg->OKBtnClick();
    EXPECT_EQ(Dlg->CEMScale(), 0.5);
    EXPECT_EQ(Dlg->CETScale(), 0);
    EXPECT_EQ(Dlg->CEMLabelScale(), 0);
    EXPECT_EQ(Dlg->ModalResult(), gui::mrOk);
    // No dialog call was recorded, so zero is accepted for the CET scale and the label scale.
    EXPECT_TRUE(Dialogs->Calls.empty());
}

// A magnitude-label offset west of the meridian, as a document may hold it,
// is shown, typed and taken over like any other.
TEST_F(OptionsDialog, NegativeLabelOffsetIsShownTypedAndTaken)
{
    // The settings start from their defaults and differ only in the negative offset.
    TMapDrawSettings d;
    d.CEMLabelOffset = -15;
    Dlg->SetOptions(d);
    EXPECT_EQ(Dlg->ECEMLabelOffset->Text(), "-15");
    Dlg->ECEMLabelOffset->SetText("20");
    // Typing "-" in an edit that holds 20 flips the sign instead of inserting a character.
    gui::sim::TypeText("-", Dlg->ECEMLabelOffset);  // "-" turns the sign
    EXPECT_EQ(Dlg->ECEMLabelOffset->Text(), "-20");
    Dlg->OKBtnClick();
    EXPECT_EQ(Dlg->CEMLabelOffset(), -20);
    // TakeOptions copies the dialog's accepted values back into the settings record.
    TakeOptions(*Dlg, d);
    EXPECT_EQ(d.CEMLabelOffset, -20);
}

// A width of 0 would be dropped by the map without a word: the edit
// refuses it and keeps the value before.
TEST_F(OptionsDialog, MagnitudeCurveWidthOfZeroIsRefused)
{
    // A valid width is set first so the refused value can be compared against it.
    Dlg->SetCEMWidth(0.02);
    Dlg->ECEMWidth->SetText("0");
    // ModalResult is cleared beforehand. Without that, a leftover result could not be told apart
    // from OK closing the dialog.
    Dlg->SetModalResult(gui::mrNone);
    Dlg->OKBtnClick();
    EXPECT_DOUBLE_EQ(Dlg->CEMWidth(), 0.02);
    EXPECT_EQ(Dlg->ModalResult(), gui::mrNone);  // open for a correction
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_NE(Dialogs->Calls[0].Text.find("out of range"), std::string::npos);
    // The least values shown with three decimals are taken.
    Dlg->ECEMWidth->SetText("0.001");
    Dlg->ECEMScale->SetText("0.01");
    Dlg->OKBtnClick();
    EXPECT_DOUBLE_EQ(Dlg->CEMWidth(), 0.001);
    EXPECT_DOUBLE_EQ(Dlg->CEMScale(), 0.01);
    // Neither value raised a message.
    EXPECT_EQ(Dialogs->Calls.size(), 1u);
}

// A control lies inside its page and overlaps none of the page's others.
void ExpectClearOfTheOthers(gui::TControl* c)
{
    // Bounds are in the parent's client coordinates, so the page's client size is the limit to
    // check against.
    gui::TWinControl* page = c->Parent();
    const gui::TRect r = c->BoundsRect();
    EXPECT_GE(r.Left, 0);
    EXPECT_GE(r.Top, 0);
    EXPECT_LE(r.Right, page->ClientWidth());
    EXPECT_LE(r.Bottom, page->ClientHeight());
    for (int i = 0; i < page->ControlCount(); ++i) {
        gui::TControl* o = page->Controls(i);
        // Hidden controls are skipped, so only what is on screen can count as overlapping.
        if (o == c || !o->Visible()) continue;
        const gui::TRect b = o->BoundsRect();
        // Rectangles are half-open, so controls that only touch do not overlap. For example,
        // r.Right = 50 and b.Left = 50 gives 50 < 50, which is false.
        const bool overlap = b.Left < r.Right && r.Left < b.Right && b.Top < r.Bottom && r.Top < b.Bottom;
        EXPECT_FALSE(overlap) << "overlaps the control at " << b.Left << "," << b.Top;
    }
}

TEST_F(OptionsDialog, ExplanationsShowWhileTheirControlHasTheFocus)
{
    // All flags are on so every control on the page is visible and able to take the focus.
    AllFlags(true);
    Dlg->Show();
    Dlg->SEPageControl->SetActivePage(Dlg->TSCurveOfEqualMagnitude);
    gui::Application->ProcessMessages();
    // No control has the focus yet, so the explanation label is expected to be blank.
    EXPECT_EQ(Dlg->LInfoCEM->Caption(), "");
    // Focus changes are only handled once messages are processed, which is why each SetFocus below
    // is followed by ProcessMessages.
    Dlg->ECEMScale->SetFocus();
    gui::Application->ProcessMessages();
    EXPECT_TRUE(Dlg->LInfoCEM->Caption().starts_with("The Scale parameter determines the magnitude interval"));
    Shot("options-explanation-cem.png");
    ExpectClearOfTheOthers(Dlg->LInfoCEM);
    Dlg->ECEMLabelOffset->SetFocus();
    gui::Application->ProcessMessages();
    EXPECT_TRUE(Dlg->LInfoCEM->Caption().starts_with("Magnitude labels are aligned"));
    // Moving the focus to another page must clear that page's label. Only the label of the page
    // that holds the focus shows text.
    Dlg->SEPageControl->SetActivePage(Dlg->TSCurveOfEqualTime);
    Dlg->ECETWidth->SetFocus();
    gui::Application->ProcessMessages();
    EXPECT_EQ(Dlg->LInfoCEM->Caption(), "");
    EXPECT_TRUE(Dlg->LInfoCET->Caption().starts_with("The Width parameter specifies the colored time range"));
    Shot("options-explanation-cet.png");
    ExpectClearOfTheOthers(Dlg->LInfoCET);
    Dlg->CBCETLabelSize->SetFocus();
    gui::Application->ProcessMessages();
    // The whole caption is compared word for word, spelling included, so any change to the text
    // must be made here too.
    EXPECT_EQ(Dlg->LInfoCET->Caption(),
              "The Size parameter specifies the font size used for time labels. Note, that times are given in "
              "universat time (UT)");
    Dlg->Hide();
}

// OptionsNeedCalculation is checked without any GUI. Each case changes one field of the default
// settings and states whether the map must be computed again.
TEST_F(OptionsDialog, RecomputeDecision)
{
    const TMapDrawSettings before = DefaultMapDrawSettings(GeneralMapData);
    struct Case {
        const char* What;
        std::function<void(TMapDrawSettings&)> Change;
        bool Recompute;
    };
    const Case cases[] = {
        {"nothing", [](TMapDrawSettings&) {}, false},
        {"slot 10 colour", [](TMapDrawSettings& s) { s.Colors[10] ^= 1; }, false},
        {"slot 11 flag", [](TMapDrawSettings& s) { s.Flags[11] = !s.Flags[11]; }, false},
        {"slot 12 colour", [](TMapDrawSettings& s) { s.Colors[12] ^= 1; }, false},
        {"information position", [](TMapDrawSettings& s) { s.InfoPosition = ipTopLeft; }, false},
        {"slot 13 colour", [](TMapDrawSettings& s) { s.Colors[13] ^= 1; }, true},
        {"slot 0 flag", [](TMapDrawSettings& s) { s.Flags[0] = !s.Flags[0]; }, true},
        {"slot 9 colour", [](TMapDrawSettings& s) { s.Colors[9] ^= 1; }, true},
        {"CEM scale + 1e-6", [](TMapDrawSettings& s) { s.CEMScale += 1e-6; }, false},
        {"CEM scale + 1e-4", [](TMapDrawSettings& s) { s.CEMScale += 1e-4; }, true},
        {"CET width", [](TMapDrawSettings& s) { s.CETWidth += 0.1; }, true},
        {"CEM label offset", [](TMapDrawSettings& s) { s.CEMLabelOffset += 1; }, true},
        {"LE label size", [](TMapDrawSettings& s) { s.LELabelSize += 1; }, true},
        {"long labels", [](TMapDrawSettings& s) { s.LELongLabels = !s.LELongLabels; }, true},
        {"shading", [](TMapDrawSettings& s) { s.LEShadingIntensity[6] = 90; }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the changes never add up across cases.
        TMapDrawSettings after = before;
        c.Change(after);
        EXPECT_EQ(OptionsNeedCalculation(before, after), c.Recompute) << c.What;
    }
}

// The rows of a picture's rectangle that hold dark (text) pixels: the
// middle of the first and last, doubled to stay whole; -1 for none.
int DarkMiddle2(gui::TBitmap& b, int x0, int x1, int y0, int y1)
{
    // first and last hold the first and last rows in the rectangle that contain a dark pixel.
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const gui::TColor c = gui::ColorToRGB(b.Canvas()->Pixels(x, y));
            // A pixel counts as dark when each of its red, green and blue bytes is below 100.
            if ((c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100) {
                if (first < 0) first = y;
                last = y;
                // One dark pixel is enough to mark a row, so the scan moves on to the next row.
                break;
            }
        }
    // For text in rows 10 to 20 this returns 30, which is the middle row 15 doubled so the result
    // stays a whole number.
    return first < 0 ? -1 : first + last;
}

// Each slot's "Color" stands level with its check box's caption, whether
// that has one line or two.
TEST_F(OptionsDialog, ColorLabelsStandLevelWithTheirCaptions)
{
    AllFlags(true);
    Dlg->Show();
    // This maps each slot to the index of its "Color" label in Labels; it is the same pairing as
    // in the controls table above.
    const int labelOf[MapSlotCount] = {3, 4, 1, 7, 8, 6, 5, 13, 2, 12, 10, 9, 11, 20};
    for (int slot = 0; slot < MapSlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        htmltext::THTMLCheckBox* box = Dlg->ShowBoxes[static_cast<std::size_t>(slot)];
        gui::TLabel* color = Dlg->Labels[static_cast<std::size_t>(labelOf[slot])];
        ASSERT_EQ(color->Parent(), box->Parent());
        // Every enclosing tab sheet is made active, from the inside outwards, so the box's page is
        // really on screen when its picture is taken.
        for (gui::TWinControl* p = box->Parent(); p; p = p->Parent())
            if (auto* sheet = dynamic_cast<controls::TExTabSheet*>(p)) sheet->ExPageControl()->SetActivePage(sheet);
        gui::Application->ProcessMessages();
        auto image = box->Parent()->GetImage();
        ASSERT_TRUE(image);
        // The caption right of the check mark; "Color" with room around.
        const int caption = DarkMiddle2(*image, box->Left() + 20, box->Left() + box->Width(), box->Top(),
                                        box->Top() + box->Height());
        // The label area is widened by 10 pixels above and below, so glyphs drawn outside the
        // label's bounds are still found.
        const int label = DarkMiddle2(*image, color->Left(), color->Left() + color->Width(), color->Top() - 10,
                                      color->Top() + color->Height() + 10);
        ASSERT_GE(caption, 0);
        ASSERT_GE(label, 0);
        // Halving turns the doubled middles back into rows. The two text centres may differ by at
        // most 2 pixels.
        EXPECT_NEAR(label / 2.0, caption / 2.0, 2.0);
    }
    Dlg->Hide();
}

TEST_F(OptionsDialog, Screenshots)
{
    // The default settings are loaded so the pictures show the values a new document would have.
    Dlg->SetOptions(DefaultMapDrawSettings(GeneralMapData));
    AllFlags(true);
    Dlg->Show();
    fs::create_directories(apptest::Shots);
    auto shot = [&](const std::string& name) {
        gui::Application->ProcessMessages();
        auto image = Dlg->GetImage();
        ASSERT_TRUE(image);
        gui::TPicture picture;
        picture.SetGraphic(image.get());
        picture.SaveToFile((apptest::Shots / ("options-" + name + ".png")).string());
    };
    Dlg->SetPageIndex(0);
    // Page 0 has four inner pages on SEPageControl, and page 1 has two on ExPageControl1; each
    // inner page gets its own picture.
    for (int i = 0; i < 4; ++i) {
        Dlg->SEPageControl->SetActivePageIndex(i);
        shot("solar-" + std::to_string(i));
    }
    Dlg->SetPageIndex(1);
    for (int i = 0; i < 2; ++i) {
        Dlg->ExPageControl1->SetActivePageIndex(i);
        shot("lunar-" + std::to_string(i));
    }
    Dlg->SetPageIndex(2);
    shot("locations");
    Dlg->SetPageIndex(3);
    shot("chartinfo");
    Dlg->Hide();
}


// ------------------------------------------------------- the main window

using apptest::MainWindow;

// Runs a settings command with `inside` done in its modal dialog.
void RunCommand(TSEMainForm* form, const std::string& action, std::function<void()> inside)
{
    // `inside` is queued before Execute, so it runs from the modal dialog's message loop while the
    // dialog is open. It must close the dialog, or Execute does not return.
    gui::QueueInMainThread(inside);
    gui::TAction* a = form->Action(action);
    // A disabled action would not open its dialog, and the queued call would then run later,
    // outside any dialog.
    ASSERT_TRUE(a->Enabled()) << action;
    a->Execute();
}

// The command is run once per case. After each OK, the window's status shows whether the change
// needs the map computed again, and the document is always marked modified.
TEST_F(MainWindow, OptionsCommandRecomputesOnlyForWhatTheMapDraws)
{
    if (Form->EventType() != etSolarEclipse) Form->SetEventType(etSolarEclipse);
    TMapDrawSettings& map = Form->EclipseMap().Settings;
    struct Case {
        const char* What;
        std::function<void(TSettingsDlg&)> Change;
        bool Recompute;
    };
    // Palette index 3 is only a palette item, not the "More Colors..." item at 40. The selector's
    // colour is set first, as the palette handler expects.
    auto pick = [](TSettingsDlg& d, int slot, gui::TColor c) {
        d.ColorSelectors[static_cast<std::size_t>(slot)]->SetSelectedColor(c);
        d.CSColorSelect(d.ColorSelectors[static_cast<std::size_t>(slot)], 3);
    };
    const Case cases[] = {
        {"slot 10 colour", [&](TSettingsDlg& d) { pick(d, 10, 0x010203); }, false},
        {"slot 11 colour", [&](TSettingsDlg& d) { pick(d, 11, 0x010204); }, false},
        {"slot 12 colour", [&](TSettingsDlg& d) { pick(d, 12, 0x010205); }, false},
        {"information position",
         [](TSettingsDlg& d) {
             d.CBInfoPosition->SetItemIndex(0);
             d.CBInfoPosition->OnChange(d.CBInfoPosition);
         },
         false},
        {"slot 13 colour", [&](TSettingsDlg& d) { pick(d, 13, 0x010206); }, true},
        {"CET scale 0", [](TSettingsDlg& d) { d.ECETScale->SetIntValue(0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Status and modified flag are reset before each case so that only this case can change
        // them.
        Form->SetStatus(stCalculated);
        Form->SetModified(false);
        RunCommand(Form, "actSettingsSettings", [&] {
            TSettingsDlg& d = *Form->SettingsDlg;
            // For a solar eclipse, the command opens the dialog on its first page.
            EXPECT_EQ(d.PageIndex(), 0);
            c.Change(d);
            d.OKBtn->Click();
        });
        EXPECT_EQ(Form->Status(), c.Recompute ? stNeedCalculation : stCalculated);
        EXPECT_TRUE(Form->Modified());
    }
    // The values accepted in the dialog ended up in the map settings the window draws with.
    EXPECT_EQ(map.Colors[10], 0x010203);
    EXPECT_EQ(map.Colors[13], 0x010206);
    EXPECT_EQ(map.InfoPosition, ipTopLeft);
    EXPECT_EQ(map.CETScale, 0);

    // A magnitude step with more decimals than the edit shows, left as
    // shown: OK keeps it exactly and recomputes nothing.
    for (double start : {0.250004, 0.2504}) {
        map.CEMScale = start;
        Form->SetStatus(stCalculated);
        RunCommand(Form, "actSettingsSettings", [&] { Form->SettingsDlg->OKBtn->Click(); });
        EXPECT_EQ(Form->Status(), stCalculated) << start;
        EXPECT_EQ(map.CEMScale, start);
    }

    // Cancel leaves every value; a lunar eclipse shows the lunar page.
    const TMapDrawSettings before = map;
    Form->SetStatus(stCalculated);
    Form->SetModified(false);
    RunCommand(Form, "actSettingsSettings", [&] {
        pick(*Form->SettingsDlg, 0, 0x0A0B0C);
        Form->SettingsDlg->CancelBtn->Click();
    });
    EXPECT_EQ(map.Colors, before.Colors);
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Form->Status(), stCalculated);
    // Switching to a lunar eclipse makes the command open the dialog on page 1. The dialog must
    // still show the colour that the cancelled run left alone.
    Form->SetEventType(etLunarEclipse);
    Form->SetStatus(stCalculated);
    RunCommand(Form, "actSettingsSettings", [&] {
        EXPECT_EQ(Form->SettingsDlg->PageIndex(), 1);
        Shot(Form->SettingsDlg, "main-options-lunar.png");
        EXPECT_EQ(Form->SettingsDlg->Colors(0), before.Colors[0]);
        Form->SettingsDlg->CancelBtn->Click();
    });
}

TEST_F(MainWindow, DeltaTCommandTakesTheChosenTable)
{
    // The folder is saved so it can be put back at the end. Two small tables named first and
    // second are written to the test's folder.
    const std::string saved = DeltaTPath;
    DeltaTPath = H("DeltaT/");
    fs::create_directories(DeltaTPath);
    apptest::WriteText(DeltaTPath + "first", "1000 : 1000\n2000 : 60\n");
    apptest::WriteText(DeltaTPath + "second", "1000 : 900\n2000 : 70\n");
    // The test starts with "first" in use, so the dialog should come up with it selected.
    Form->SetDeltaTTableFile("first");
    ASSERT_EQ(Form->DeltaTTableInUse(), "first");
    Form->SetStatus(stCalculated);
    RunCommand(Form, "actSettingsDeltaT", [&] {
        auto* dlg = dynamic_cast<TDeltaTDlg*>(gui::Screen->ActiveForm());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->DeltaTFileListBox->FileName(), DeltaTPath + "first");
        dlg->CBUseInternalTable->SetChecked(false);
        // Each click handler is called directly after changing its control: first to leave the
        // internal table, then to take the file chosen in the list.
        dlg->CBUseInternalTableClick();
        dlg->DeltaTFileListBox->SetFileName(DeltaTPath + "second");
        dlg->DeltaTFileListBoxClick();
        Shot(dlg, "main-deltat.png");
        dlg->OKBtn->Click();
    });
    EXPECT_EQ(Form->DeltaTTableFile(), "second");
    // A new table makes the map need computing again, and status panel 1 names the table source
    // for the current event's JDE.
    EXPECT_EQ(Form->Status(), stNeedCalculation);
    EXPECT_EQ(Form->StatusText(1), Form->DeltaTSource(Form->SEE.JDE()));
    EXPECT_NE(Form->StatusText(1).find("second"), std::string::npos);
    // The delta T link of the information panel opens the dialog too.
    Form->SetStatus(stCalculated);
    bool opened = false;
    // Queued before the click, this closes the dialog the link opens and records whether it was
    // open.
    gui::QueueInMainThread([&] {
        auto* dlg = dynamic_cast<TDeltaTDlg*>(gui::Screen->ActiveForm());
        opened = dlg != nullptr;
        if (dlg) dlg->CancelBtn->Click();
    });
    Form->LDeltaT->OnClick(Form->LDeltaT);
    EXPECT_TRUE(opened);
    // Cancel from the link kept the table chosen before.
    EXPECT_EQ(Form->DeltaTTableFile(), "second");
    // The configuration written on leaving names the table.
    Form->BeforeDestruction();
    delete Form;
    Form = nullptr;
    EXPECT_NE(apptest::ReadBytes(ConfigFile).find(">second<"), std::string::npos);
    DeltaTPath = saved;
    // The folder and the internal-table choice are put back as they were before this test.
    compute::UseInternalDeltaTTable = true;
}

} // namespace
