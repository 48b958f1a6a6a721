// The spin cell editor and its arrow strip on a test form: steps by value
// kind and caret field under day-first and month-first dates, the typed
// character filter, the editor switched off and read-only, and the arrows'
// repeat timing on the manual clock, layout, glyphs and faces.
#include <climits>

#include <gtest/gtest.h>

#include "TestFormatSettings.h"
#include "gridbase/grdspin.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Themes.h"

using namespace gridbase;
using namespace gui;

namespace {

struct SpinFixture : testing::Test {
    ScopedFormatSettings Saved;
    TForm Form{nullptr};
    TGrdSpinEdit* Spin;
    int Beeps = 0;
    SpinFixture()
    {
        rtl::FormatSettings().DateSeparator = '/';
        rtl::FormatSettings().TimeSeparator = ':';
        rtl::FormatSettings().LongTimeFormat = "hh:nn:ss";
        SetMessageBeepHandler([this](uint32_t) { ++Beeps; });
        Form.SetBounds(0, 0, 300, 200);
        Spin = new TGrdSpinEdit(&Form);
        Spin->SetParent(&Form);
        Spin->SetBounds(10, 10, 120, 24);
        Form.Show();
        Spin->SetFocus();
        Application->ProcessMessages();
    }
    ~SpinFixture() override { SetMessageBeepHandler(nullptr); }
    void Caret(int at)
    {
        Spin->SetSelStart(at);
        Spin->SetSelLength(0);
    }
    void Key(uint16_t vk) { sim::KeyDown(vk, {}, Spin); }
};

} // namespace

TEST_F(SpinFixture, DateStepsTheFieldUnderTheCaret)
{
    struct Case {
        const char* format;
        const char* start;
        int caret;
        const char* up;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", "15/03/2024", 0, "16/03/2024"},  {"dd/mm/yyyy", "15/03/2024", 4, "15/04/2024"},
        {"dd/mm/yyyy", "15/03/2024", 8, "15/03/2025"},  {"mm/dd/yyyy", "03/15/2024", 0, "04/15/2024"},
        {"mm/dd/yyyy", "03/15/2024", 4, "03/16/2024"},  {"mm/dd/yyyy", "03/15/2024", 8, "03/15/2025"},
        {"dd/mm/yyyy", "31/01/2024", 4, "29/02/2024"},  {"dd/mm/yyyy", "31/12/2024", 0, "01/01/2025"},
        // Year first, as the program's own format.
        {"yyyy/mm/dd", "2024/03/15", 1, "2025/03/15"},  {"yyyy/mm/dd", "2024/03/15", 6, "2024/04/15"},
        {"yyyy/mm/dd", "2024/03/15", 9, "2024/03/16"},
        // A separator written in the format itself, not the locale's '/':
        // the spin reads back the text it shows (it read no date at all).
        {"yyyy-mm-dd", "2024-03-15", 1, "2025-03-15"},  {"yyyy-mm-dd", "2024-03-15", 6, "2024-04-15"},
        {"yyyy-mm-dd", "2024-03-15", 9, "2024-03-16"},  {"dd.mm.yyyy", "15.03.2024", 4, "15.04.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.start + " @" + std::to_string(c.caret));
        rtl::FormatSettings().ShortDateFormat = c.format;
        Spin->SetSpinType(TGrdSpinType::sptDate);
        Spin->SetText(c.start);
        Caret(c.caret);
        Key(VK_UP);
        EXPECT_EQ(Spin->Text(), c.up);
        EXPECT_EQ(Spin->SelStart(), c.caret);  // the caret stays in its field
    }
}

// Every kind stepped at its ends: the calendar's first and last day, the
// ends of int, the bounds, midnight; a step never raises and never leaves
// the range (year 0 and 10000 cannot be encoded; int wrapped around).
TEST_F(SpinFixture, StepsAtTheEndsOfEveryKind)
{
    struct Case {
        TGrdSpinType type;
        const char* format;  // the short date format, for dates
        const char* start;
        int caret;
        uint16_t key;
        const char* after;
    };
    const TGrdSpinType date = TGrdSpinType::sptDate, num = TGrdSpinType::sptNormal, flt = TGrdSpinType::sptFloat,
                       tim = TGrdSpinType::sptTime;
    const Case cases[] = {
        {date, "yyyy-mm-dd", "0001-01-01", 1, VK_DOWN, "0001-01-01"}, {date, "yyyy-mm-dd", "0001-01-01", 6, VK_DOWN, "0001-01-01"},
        {date, "yyyy-mm-dd", "0001-01-01", 9, VK_DOWN, "0001-01-01"}, {date, "yyyy-mm-dd", "0001-06-15", 1, VK_DOWN, "0001-06-15"},
        {date, "yyyy-mm-dd", "0001-01-01", 9, VK_NEXT, "0001-01-01"}, {date, "yyyy-mm-dd", "0001-01-01", 9, VK_UP, "0001-01-02"},
        {date, "yyyy-mm-dd", "9999-12-31", 1, VK_UP, "9999-12-31"},   {date, "yyyy-mm-dd", "9999-12-31", 6, VK_UP, "9999-12-31"},
        {date, "yyyy-mm-dd", "9999-12-31", 9, VK_UP, "9999-12-31"},   {date, "yyyy-mm-dd", "9999-12-31", 9, VK_PRIOR, "9999-12-31"},
        {date, "yyyy-mm-dd", "9999-06-15", 6, VK_UP, "9999-07-15"},   {date, "yyyy-mm-dd", "9999-12-31", 9, VK_DOWN, "9999-12-30"},
        {date, "dd/mm/yyyy", "01/01/0001", 0, VK_DOWN, "01/01/0001"}, {date, "dd/mm/yyyy", "31/12/9999", 4, VK_UP, "31/12/9999"},
        {date, "mm/dd/yyyy", "12/31/9999", 4, VK_UP, "12/31/9999"},
        {num, "", "2147483647", 0, VK_UP, "2147483647"},              {num, "", "-2147483648", 0, VK_DOWN, "-2147483648"},
        {num, "", "2147483646", 0, VK_PRIOR, "2147483647"},
        {flt, "", "1.7976931348623157e308", 0, VK_PRIOR, "1.79769313486232E308"},
        {tim, "", "23:59:59", 7, VK_UP, "00:00:00"},                  {tim, "", "00:00:00", 7, VK_DOWN, "23:59:59"},
        {tim, "", "00:00:00", 1, VK_DOWN, "23:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " \"" + c.start + "\" @" + std::to_string(c.caret) + " key " + std::to_string(c.key));
        rtl::FormatSettings().ShortDateFormat = c.format;
        // Integers and floats without bounds (equal bounds do not clamp).
        Spin->SetMinValue(0);
        Spin->SetMaxValue(0);
        Spin->SetMinFloatValue(0);
        Spin->SetMaxFloatValue(0);
        Spin->SetSpinType(c.type);
        Spin->SetText(c.start);
        Caret(c.caret);
        EXPECT_NO_THROW(Key(c.key));
        EXPECT_EQ(Spin->Text(), c.after);
    }
    // With an increment of the whole int range, from both ends.
    Spin->SetSpinType(TGrdSpinType::sptNormal);
    Spin->SetIncrement(INT_MAX);
    Spin->SetText("-5");
    Key(VK_DOWN);
    EXPECT_EQ(Spin->Value(), INT_MIN);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Spin->Value(), INT_MAX - 1);
    Key(VK_UP);
    EXPECT_EQ(Spin->Value(), INT_MAX);
}

TEST_F(SpinFixture, TimeNumberAndFloatSteps)
{
    Spin->SetSpinType(TGrdSpinType::sptTime);
    Spin->SetText("00:00:30");
    Caret(4);  // minutes
    Key(VK_DOWN);
    EXPECT_EQ(Spin->Text(), "23:59:30");
    Caret(1);  // hours
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "00:59:30");
    Caret(7);  // seconds
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "00:59:31");

    Spin->SetSpinType(TGrdSpinType::sptNormal);
    Spin->SetIncrement(5);
    Spin->SetValue(10);
    Key(VK_PRIOR);  // a page is one increment for integers
    EXPECT_EQ(Spin->Value(), 15);
    Spin->SetValue(150);
    EXPECT_EQ(Spin->Text(), "100");  // clamped to 0..100
    Spin->SetMaxValue(0);           // equal bounds: no clamping
    Spin->SetValue(150);
    EXPECT_EQ(Spin->Text(), "150");

    rtl::FormatSettings().DecimalSeparator = ',';
    Spin->SetSpinType(TGrdSpinType::sptFloat);
    Spin->SetPrecision(2);
    Spin->SetFloatValue(1.25);
    EXPECT_EQ(Spin->Text(), "1,25");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "1,35");
    Key(VK_PRIOR);
    EXPECT_EQ(Spin->Text(), "2,35");
    Key(VK_NEXT);
    Key(VK_DOWN);
    EXPECT_EQ(Spin->Text(), "1,25");
}

TEST_F(SpinFixture, FallbacksTodayAndTheLeapDay)
{
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    auto* fresh = new TGrdSpinEdit(&Form);
    fresh->SetParent(&Form);
    fresh->SetSpinType(TGrdSpinType::sptDate);
    EXPECT_EQ(fresh->Text(), rtl::DateToStr(rtl::Date()));

    Spin->SetMinValue(7);
    Spin->SetText("abc");
    EXPECT_EQ(Spin->Value(), 7);
    Spin->SetMinFloatValue(2.5);
    Spin->SetText("");
    EXPECT_EQ(Spin->FloatValue(), 2.5);
    EXPECT_EQ(Spin->TimeValue(), 0.0);

    Spin->SetSpinType(TGrdSpinType::sptDate);
    Spin->SetText("29/02/2024");
    Caret(8);
    EXPECT_THROW(Spin->StepUp(false), rtl::Exception);
    EXPECT_EQ(Spin->Text(), "29/02/2024");
    EXPECT_EQ(Spin->DateValue(), rtl::EncodeDate(2024, 2, 29));

    // Two-digit years as the date conversion reads them; longer ones as written.
    const std::pair<const char*, int> years[] = {{"15/03/99", 1999}, {"15/03/50", 1950}, {"15/03/49", 2049},
                                                 {"15/03/07", 2007}, {"15/03/0099", 99}};
    for (const auto& [text, year] : years) {
        Spin->SetText(text);
        EXPECT_EQ(Spin->DateValue(), rtl::EncodeDate(year, 3, 15)) << text;
    }
}

TEST_F(SpinFixture, CharacterFilter)
{
    rtl::FormatSettings().DecimalSeparator = ',';
    rtl::FormatSettings().ThousandSeparator = '.';
    struct Case {
        TGrdSpinType type;
        const char* text;
        int selStart, selLength;
        char16_t key;
        bool accepted;
    };
    const Case cases[] = {
        {TGrdSpinType::sptNormal, "12", 2, 0, u'7', true},
        {TGrdSpinType::sptNormal, "12", 2, 0, u'a', false},
        {TGrdSpinType::sptNormal, "12", 2, 0, u',', false},   // accepted first, refused for integers
        {TGrdSpinType::sptNormal, "12", 0, 0, u'-', true},
        {TGrdSpinType::sptNormal, "12", 1, 0, u'-', false},   // not at the start
        {TGrdSpinType::sptNormal, "-12", 0, 0, u'-', false},  // a second "-"
        {TGrdSpinType::sptNormal, "-12", 0, 1, u'-', true},   // over the selected "-"
        {TGrdSpinType::sptNormal, "12", 2, 0, 3, false},      // control keys too
        {TGrdSpinType::sptFloat, "1,25", 4, 0, u'3', false},  // past the precision
        {TGrdSpinType::sptFloat, "1,25", 1, 0, u'3', true},   // before the separator
        {TGrdSpinType::sptFloat, "1,25", 4, 0, u',', false},  // a second separator
        {TGrdSpinType::sptFloat, "1,25", 1, 2, u',', true},   // over the selected one
        {TGrdSpinType::sptFloat, "1,25", 2, 0, u'.', false},  // thousands separator
        {TGrdSpinType::sptFloat, "1,25", 4, 0, 8, true},      // Backspace
        {TGrdSpinType::sptTime, "10:20:30", 8, 0, u':', false},
        {TGrdSpinType::sptTime, "10:20", 5, 0, u':', true},
        {TGrdSpinType::sptTime, "10:20", 5, 0, u'/', false},
        {TGrdSpinType::sptDate, "1/2", 3, 0, u'/', true},
        {TGrdSpinType::sptDate, "1/2", 3, 0, u':', false},
    };
    Spin->SetPrecision(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(static_cast<int>(c.key)));
        Spin->SetSpinType(c.type);
        Spin->SetText(c.text);
        Spin->SetSelStart(c.selStart);
        Spin->SetSelLength(c.selLength);
        char16_t key = c.key;
        EXPECT_EQ(Spin->AcceptsChar(key), c.accepted);
    }
    // A date spin takes the separator its format writes ("yyyy-mm-dd"
    // beside the locale's '/') anywhere, as well as the locale's.
    rtl::FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    Spin->SetSpinType(TGrdSpinType::sptDate);
    Spin->SetText("2024");
    Spin->SetSelStart(4);
    Spin->SetSelLength(0);
    for (auto [key, accepted] : {std::pair{u'-', true}, std::pair{u'/', true}}) {
        char16_t k = key;
        EXPECT_EQ(Spin->AcceptsChar(k), accepted) << static_cast<char>(key);
    }
    // A refused character typed into the editor is dropped with a beep.
    Spin->SetSpinType(TGrdSpinType::sptFloat);
    Spin->SetText("1,25");
    Caret(4);
    sim::TypeText("9", Spin);
    EXPECT_EQ(Spin->Text(), "1,25");
    EXPECT_EQ(Beeps, 1);
    Caret(0);
    sim::TypeText("9", Spin);
    EXPECT_EQ(Spin->Text(), "91,25");
}

TEST_F(SpinFixture, EditorSwitchedOffAndReadOnly)
{
    Spin->SetValue(42);
    Spin->SetEditorEnabled(false);
    Caret(2);
    sim::TypeText("7", Spin);
    sim::KeyPress(VK_BACK, {}, Spin);
    sim::KeyPress(VK_DELETE, {}, Spin);
    sim::KeyDown(VK_BACK, TShiftState{TShiftStateItem::ssCtrl}, Spin);  // deletes a word when editing
    Spin->SelectAll();
    Spin->Perform(WM_CUT);
    Spin->Perform(WM_PASTE);
    EXPECT_EQ(Spin->Text(), "42");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "43");
    Spin->Button()->UpButton()->Click();
    EXPECT_EQ(Spin->Text(), "44");
    Spin->SetValue(10);
    EXPECT_EQ(Spin->SelLength(), 2);  // all selected

    Spin->SetEditorEnabled(true);
    Spin->SetReadOnly(true);
    const int before = Beeps;
    Key(VK_UP);
    Spin->Button()->DownButton()->Click();
    EXPECT_EQ(Spin->Text(), "10");
    EXPECT_EQ(Beeps, before + 2);
}

TEST_F(SpinFixture, ArrowsRepeatWhileHeld)
{
    TTimer::UseManualClock(true);
    int ups = 0;
    TGrdSpinButton strip(nullptr);
    strip.SetParent(&Form);
    strip.SetBounds(200, 10, 15, 30);
    strip.OnUpClick = [&](rtl::TObject* s) {
        EXPECT_EQ(s, &strip);
        ++ups;
    };
    Application->ProcessMessages();
    TExTimerSpeedButton* up = strip.UpButton();
    sim::MouseDown(up, TMouseButton::mbLeft, 5, 5);
    TTimer::AdvanceClock(399);
    EXPECT_EQ(ups, 0);
    TTimer::AdvanceClock(1);
    EXPECT_EQ(ups, 1);
    TTimer::AdvanceClock(99);
    EXPECT_EQ(ups, 1);
    TTimer::AdvanceClock(1);
    EXPECT_EQ(ups, 2);
    TTimer::AdvanceClock(200);
    EXPECT_EQ(ups, 4);
    sim::MouseUp(up, TMouseButton::mbLeft, 5, 5);
    EXPECT_EQ(ups, 5);  // the release's own click
    TTimer::AdvanceClock(1000);
    EXPECT_EQ(ups, 5);
    strip.SetParent(nullptr);
    TTimer::UseManualClock(false);
}

TEST_F(SpinFixture, StripLayoutGlyphsAndFaces)
{
    TGrdSpinButton* strip = Spin->Button();
    strip->SetBounds(0, 0, 15, 17);
    EXPECT_EQ(strip->UpButton()->BoundsRect(), TRect(0, 0, 15, 8));
    EXPECT_EQ(strip->DownButton()->BoundsRect(), TRect(0, 7, 15, 17));
    strip->SetBounds(0, 0, 10, 17);
    EXPECT_EQ(strip->Width(), 15);

    int ups = 0, downs = 0;
    Spin->SetDirection(TSpinDirection::spHorizontal);
    strip->OnUpClick = [&](rtl::TObject*) { ++ups; };
    strip->OnDownClick = [&](rtl::TObject*) { ++downs; };
    EXPECT_GE(strip->Width(), 20);
    EXPECT_EQ(strip->DownButton()->Left(), 0);  // the left half steps down
    EXPECT_GT(strip->UpButton()->Left(), strip->DownButton()->Left());
    EXPECT_EQ(strip->UpButton()->ButtonDirection(), TButtonDirection::bdRight);
    strip->DownButton()->Click();
    strip->UpButton()->Click();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    Spin->SetDirection(TSpinDirection::spVertical);

    TBitmap mine(4, 4);
    strip->SetDownGlyph(&mine);
    EXPECT_EQ(strip->DownGlyph()->Width(), 4);
    strip->SetDownNumGlyphs(2);
    strip->SetDownGlyph(nullptr);
    EXPECT_EQ(strip->DownGlyph()->Width(), 9);
    EXPECT_EQ(strip->DownGlyph()->Height(), 6);
    EXPECT_EQ(strip->DownNumGlyphs(), 1);
    EXPECT_EQ(ColorToRGB(strip->DownGlyph()->Canvas()->Pixels(4, 4)), 0x000000u);  // the tip, pointing down
    EXPECT_EQ(ColorToRGB(strip->UpGlyph()->Canvas()->Pixels(4, 1)), 0x000000u);
    EXPECT_EQ(ColorToRGB(strip->UpGlyph()->Canvas()->Pixels(0, 5)), RGB(128, 128, 0));

    ResetThemeService();
    strip->SetBounds(0, 0, 15, 17);
    Spin->SetIsWinXP(true);
    auto themed = strip->GetImage();
    Spin->SetIsWinXP(false);
    auto classic = strip->GetImage();
    int differ = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 15; ++x) differ += themed->Canvas()->Pixels(x, y) != classic->Canvas()->Pixels(x, y);
    EXPECT_GT(differ, 10);
}

TEST_F(SpinFixture, ReturnActsAsTab)
{
    auto* next = new TEdit(&Form);
    next->SetParent(&Form);
    next->SetBounds(10, 60, 100, 24);
    Spin->SetFocus();
    Spin->SetReturnIsTab(true);
    sim::KeyDown(VK_RETURN, {}, Spin);
    Application->ProcessMessages();
    EXPECT_TRUE(next->Focused());
    Spin->SetFocus();
    Spin->SetReturnIsTab(false);
    sim::KeyDown(VK_RETURN, {}, Spin);
    Application->ProcessMessages();
    EXPECT_TRUE(Spin->Focused());
}

// SpinFlat and SpinTransparent reach both arrows and change how they paint
// in the classic look: flat arrows lose their raised frame, and flat
// transparent ones leave their face unfilled, showing what lies under them.
TEST_F(SpinFixture, FlatAndTransparentArrows)
{
    TGrdSpinButton* strip = Spin->Button();
    strip->SetBounds(0, 0, 15, 17);
    Spin->SetIsWinXP(false);
    auto count = [&](TColor color) {
        const std::unique_ptr<TBitmap> image = strip->GetImage();
        int n = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 15; ++x) n += ColorToRGB(image->Canvas()->Pixels(x, y)) == ColorToRGB(color);
        return n;
    };
    // A new editor's arrows are as its settings say: not transparent.
    EXPECT_FALSE(Spin->SpinTransparent());
    EXPECT_FALSE(strip->UpButton()->Transparent());
    EXPECT_FALSE(strip->DownButton()->Transparent());
    EXPECT_GT(count(clBtnHighlight), 10);  // the raised frames
    const int face = count(clBtnFace);
    EXPECT_GT(face, 100);
    Spin->SetSpinFlat(true);
    EXPECT_TRUE(strip->UpButton()->Flat());
    EXPECT_TRUE(strip->DownButton()->Flat());
    EXPECT_EQ(count(clBtnHighlight), 0);
    EXPECT_GT(count(clBtnFace), face);  // the frames are face now
    Spin->SetSpinTransparent(true);
    EXPECT_TRUE(strip->UpButton()->Transparent());
    EXPECT_TRUE(strip->DownButton()->Transparent());
    EXPECT_LT(count(clBtnFace), 10);  // no face filled
    Spin->SetSpinFlat(false);
    EXPECT_GT(count(clBtnFace), 100);  // a raised arrow is always filled
}
