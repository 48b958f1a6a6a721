// The date-time pickers on a test form: the platform picker's fields, keys
// and month popup, and the grid's picker with its companion time picker,
// whole-second values, flat border colours and version.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestFormatSettings.h"
#include "gridbase/ExDateTimePicker.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/sys/SystemInfo.h"

using namespace gridbase;
using namespace gui;

namespace {

// Each test gets a fresh fixture, so pickers, the form and the format settings never carry over.
// The system info is reset on both ends, which keeps the lowered common-controls version set in
// FlatBorderColours from reaching any later test.
struct PickerFixture : testing::Test {
    // Declared before Form, so it is constructed first and destroyed last, outliving every picker
    // the form owns.
    ScopedFormatSettings Saved;
    TForm Form{nullptr};
    PickerFixture()
    {
        sys::ResetSystemInfo();
        Form.SetBounds(0, 0, 400, 300);
        // FlatBorderColours compares its pixels against this form colour as the parent colour.
        Form.SetColor(0xE0F0FF);
    }
    ~PickerFixture() override { sys::ResetSystemInfo(); }
    template <typename T>
    T* Add(int y = 10)
    {
        // The form owns the control and deletes it. Every picker is 200 by 22 at x 10, and later
        // tests depend on this: the companion bounds, and the corner pixel at 199, 21.
        auto* p = new T(&Form);
        p->SetParent(&Form);
        p->SetBounds(10, y, 200, 22);
        // Showing the form and pumping messages gives the picker a handle and a first paint before
        // the test sends keys or clicks.
        Form.Show();
        Application->ProcessMessages();
        return p;
    }
    // Adding the time part is only right from 30 December 1899 onwards. Older dates are built
    // inline in WholeSecondsBeforeTheEpochDay instead.
    static rtl::TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
    {
        return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
    }
};

// One millisecond is about 1.16e-8 of a day, so this 1e-9 tolerance still tells a dropped
// millisecond apart.
bool Same(rtl::TDateTime a, rtl::TDateTime b) { return std::abs(a - b) < 1e-9; }

} // namespace

TEST_F(PickerFixture, FieldsKeysAndDigits)
{
    auto* p = Add<TDateTimePicker>();
    int changes = 0;
    p->OnChange = [&](rtl::TObject*) { ++changes; };
    p->SetFormat("dd/MM/yyyy");
    p->SetDateTime(At(2026, 12, 31));
    EXPECT_EQ(p->DisplayText(), "31/12/2026");
    EXPECT_EQ(p->FieldCount(), 3);
    p->SetFocus();
    sim::KeyDown(VK_UP, {}, p);
    // The day field stays selected after SetFocus. Up on 31 wraps to 01 and does not carry into
    // the month.
    EXPECT_EQ(p->DisplayText(), "01/12/2026");  // the day wraps within the month
    sim::KeyDown(VK_RIGHT, {}, p);
    sim::KeyDown(VK_DOWN, {}, p);
    EXPECT_EQ(p->DisplayText(), "01/11/2026");
    // Typing '0' alone waits for a second digit, and '5' completes the month as 05. The up, the
    // down, this month and the full year give four changes.
    sim::TypeText("05", p);
    EXPECT_EQ(p->DisplayText(), "01/05/2026");
    sim::KeyDown(VK_RIGHT, {}, p);
    sim::TypeText("2030", p);
    EXPECT_EQ(p->DisplayText(), "01/05/2030");
    EXPECT_EQ(changes, 4);  // a leading 0 and the first three year digits wait

    p->SetKind(TDateTimeKind::dtkTime);
    p->SetFormat("HH:mm:ss");
    p->SetTime(rtl::EncodeTime(23, 59, 30, 0));
    // Field 0 is the hours. Up on 23 wraps to 00 without moving the date kept from the earlier
    // steps.
    p->SetFieldIndex(0);
    sim::KeyDown(VK_UP, {}, p);
    EXPECT_EQ(p->DisplayText(), "00:59:30");
    EXPECT_TRUE(Same(p->Date(), rtl::EncodeDate(2030, 5, 1)));  // a time step keeps the day
}

TEST_F(PickerFixture, MonthPopupChoosesADay)
{
    auto* p = Add<TDateTimePicker>();
    p->SetFormat("dd/MM/yyyy");
    p->SetDateTime(At(2026, 12, 11, 9, 15));
    std::vector<std::string> events;
    p->OnDropDown = [&](rtl::TObject*) { events.push_back("drop"); };
    p->OnCloseUp = [&](rtl::TObject*) { events.push_back("close"); };
    p->OnChange = [&](rtl::TObject*) { events.push_back("change"); };
    // Eight pixels from the right edge falls on the drop button, not on a text field.
    sim::Click(p, p->Width() - 8, 10);  // the button
    ASSERT_TRUE(p->DroppedDown());
    TMonthPopup* popup = p->MonthPopup();
    EXPECT_EQ(popup->Month(), 12);
    // One month forward from December rolls the popup into 2027.
    popup->ShowMonth(1);
    EXPECT_EQ(popup->Year(), 2027);
    const TRect day = popup->DayRect(3);
    // The click lands in the middle of day 3's cell. The 9:15 time of day survives the date pick,
    // and the popup closes.
    sim::Click(popup, (day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2);
    EXPECT_FALSE(p->DroppedDown());
    EXPECT_TRUE(Same(p->DateTime(), At(2027, 1, 3, 9, 15)));
    EXPECT_EQ(events, (std::vector<std::string>{"drop", "change", "close"}));
}

TEST_F(PickerFixture, CompanionByKind)
{
    auto* p = Add<TExDateTimePicker>();
    ASSERT_NE(p->TimePicker(), nullptr);
    TCustomDateTimePicker* t = p->TimePicker();
    EXPECT_TRUE(t->Visible());
    EXPECT_EQ(t->Kind(), TDateTimeKind::dtkTime);
    // The companion's width is its text width plus 31. It ends 34 pixels before the picker's right
    // edge and sits inside a 1-pixel border: top 1, height 22 minus 2.
    const int w = p->MeasureText(t->DisplayText()) + 31;
    EXPECT_EQ(t->BoundsRect(), TRect(200 - w - 34, 1, 200 - 34, 1 + 22 - 2));
    p->SetKind(TExDateTimeKind::dkDate);
    EXPECT_FALSE(t->Visible());
    // The qualified call reads the base picker's kind, which has a different type from the dk
    // kinds the grid picker takes.
    EXPECT_EQ(p->TDateTimePicker::Kind(), TDateTimeKind::dtkDate);
    p->SetKind(TExDateTimeKind::dkTime);
    EXPECT_FALSE(t->Visible());
    EXPECT_EQ(p->TDateTimePicker::Kind(), TDateTimeKind::dtkTime);
    p->SetKind(TExDateTimeKind::dkDateTime);
    EXPECT_TRUE(t->Visible());
    // SetVersion leaves the reported version unchanged.
    EXPECT_EQ(p->Version(), "1.0.1.0");
    p->SetVersion("2.0");
    EXPECT_EQ(p->Version(), "1.0.1.0");
}

TEST_F(PickerFixture, WholeSecondsAndTheTimeOfTheCompanion)
{
    auto* p = Add<TExDateTimePicker>();
    // The 678 milliseconds are dropped, so GetDateTime reads back a whole second.
    p->SetDateTime(At(2026, 12, 11, 10, 30, 15, 678));
    EXPECT_TRUE(Same(p->GetDateTime(), At(2026, 12, 11, 10, 30, 15)));
    // SetTime replaces the time of day and pushes it to the companion, which then shows 18:05:00.
    p->SetTime(rtl::EncodeTime(18, 5, 0, 0));
    EXPECT_TRUE(Same(p->GetDateTime(), At(2026, 12, 11, 18, 5, 0)));
    EXPECT_TRUE(Same(p->TimePicker()->Time(), rtl::EncodeTime(18, 5, 0, 0)));
    // The user's time in the companion comes back with the date.
    p->TimePicker()->SetFieldIndex(0);
    p->TimePicker()->SetFocus();
    int seen = 0;
    p->OnKeyDown = [&](rtl::TObject*, uint16_t& key, TShiftState) { seen += key == VK_UP; };
    // Up on the companion's hour field moves 18 to 19. GetDateTime then joins the companion's time
    // to the picker's date.
    sim::KeyDown(VK_UP, {}, p->TimePicker());
    EXPECT_EQ(seen, 1);  // the picker's OnKeyDown sees the companion's keys
    EXPECT_TRUE(Same(p->GetDateTime(), At(2026, 12, 11, 19, 5, 0)));
}

// Before 30 December 1899 a date-time counts its time of day backwards from
// the negative day number: dropping the milliseconds must keep the second.
TEST_F(PickerFixture, WholeSecondsBeforeTheEpochDay)
{
    auto* p = Add<TExDateTimePicker>();
    for (int year : {1850, 1, 1899}) {
        // For these negative day numbers, subtracting the time yields the 3 May date with a
        // 10:20:30.400 time of day. Only the 400 milliseconds may be lost; year 1 exercises the
        // far end of the range.
        p->SetDateTime(rtl::EncodeDate(year, 5, 3) - rtl::EncodeTime(10, 20, 30, 400));
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        rtl::DecodeDate(p->DateTime(), y, mo, d);
        rtl::DecodeTime(p->DateTime(), h, mi, s, ms);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{year, 5, 3, 10, 20, 30, 0}));
    }
}

TEST_F(PickerFixture, FlatBorderColours)
{
    const TColor parent = 0xE0F0FF;
    auto probe = [&](TExDateTimePicker* p, int x, int y) {
        auto img = p->GetImage();
        return ColorToRGB(img->Canvas()->Pixels(x, y));
    };
    auto* themed = Add<TExDateTimePicker>();
    themed->SetCtl3D(false);
    themed->SetBorderColor(0x0000FF);
    // While the themed look is in use, the outer frame is drawn in RGB(127, 157, 185) rather than
    // in the red BorderColor. Both corners of the 200 by 22 control are checked.
    EXPECT_EQ(probe(themed, 0, 0), RGB(127, 157, 185));
    EXPECT_EQ(probe(themed, 199, 21), RGB(127, 157, 185));
    EXPECT_EQ(probe(themed, 1, 1), parent);  // the inner top-left line
    // With no border style, the corner shows the parent colour.
    themed->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(probe(themed, 0, 0), parent);

    sys::TSystemInfo old;
    old.ComCtlMajorVersion = 5;
    // With common controls major version 5 the classic path is taken, and there the outer line
    // takes BorderColor.
    sys::SetSystemInfo(old);
    auto* classic = Add<TExDateTimePicker>(60);
    classic->SetCtl3D(false);
    classic->SetBorderColor(0x0000FF);
    EXPECT_EQ(probe(classic, 0, 0), 0x0000FFu);
    EXPECT_EQ(probe(classic, 1, 1), parent);
}

TEST_F(PickerFixture, DropDownAndCloseUpWithTheCheckBox)
{
    for (bool box : {false, true}) {
        SCOPED_TRACE(box);
        // Each pass adds a new picker at its own height so the two do not overlap. Alt+Down must
        // open the month popup and Escape must close it, with and without the check box.
        auto* p = Add<TExDateTimePicker>(box ? 120 : 90);
        p->SetKind(TExDateTimeKind::dkDate);
        p->SetShowCheckbox(box);
        int drops = 0, closes = 0;
        p->OnDropDown = [&](rtl::TObject*) { ++drops; };
        p->OnCloseUp = [&](rtl::TObject*) { ++closes; };
        p->SetFocus();
        sim::KeyDown(VK_DOWN, {TShiftStateItem::ssAlt}, p);
        EXPECT_EQ(drops, 1);
        sim::KeyDown(VK_ESCAPE, {}, p);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(p->DroppedDown());
    }
}
