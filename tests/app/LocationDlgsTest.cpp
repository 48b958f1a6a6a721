// The location dialogs driven as a user does: the location editor's fields
// and time zones, the locations database (search, sort, delete, import,
// several rows picked), the list criteria of solar and lunar eclipses and
// the map's right button.  Each dialog leaves a screenshot.

#include <gtest/gtest.h>

#include <tuple>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "GridHeaderCheck.h"
#include "MainWindowFixture.h"
#include "app/AddLocationDlgs.h"
#include "app/CreateLocationListLEDlgs.h"
#include "app/CreateLocationListSEDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/MapDlgs.h"
#include "app/MapView.h"
#include "app/SettingsDlgs.h"
#include "app/ProgramStart.h"
#include "app/TimeShiftModeDlgs.h"
#include "compute/AstroMath.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Strings.h"

namespace location_dlgs_test {

using namespace app;
using namespace gui;
using apptest::MainWindow;

namespace {

// Degrees-to-radians factor in long double. Place multiplies by it, and the checks divide stored
// angles by it to get degrees back; for example, 10.5 degrees is about 0.18326 radians.
constexpr long double Deg = 3.14159265358979323846L / 180;

// Builds a heap observer from a place text, a position in degrees and a standard zone in seconds
// (3600 is +1:00); the position is stored in radians. Longitudes are west-positive, as the checks
// below show: Berlin is given as -13.4, and "10 30 W" reads back as +10.5. The caller gets a raw
// pointer and either holds it in a unique_ptr or passes it to a list's Add.
TObserverData* Place(const std::string& place, double lonDeg, double latDeg, int zone = 0)
{
    auto* o = new TObserverData;
    o->SetPlace(place);
    o->SetGeoLongitude(lonDeg * Deg);
    o->SetGeoLatitude(latDeg * Deg);
    o->SetStdTimeZone(zone);
    return o;
}

// Runs fn once the next modal dialog shows (from inside its loop).
void WhenShown(std::function<void(TCustomForm*)> fn)
{
    // Queued work runs only when a message loop next runs, which for a modal dialog is its own
    // loop, so Screen->ActiveForm() is the dialog by then. Call this before the action that opens
    // the dialog, or the work runs too late.
    QueueInMainThread([fn] { fn(Screen->ActiveForm()); });
}

using LocationDialogs = MainWindow;

} // namespace

// ------------------------------------------------------------ one location

TEST_F(LocationDialogs, TimeZoneBoxTakesAbbreviationsAndTimes)
{
    TAddLocationDlg dlg(nullptr);
    std::unique_ptr<TObserverData> berlin(Place("Berlin (Germany)", -13.4, 52.5, 3600));
    dlg.SetLocation(berlin.get());
    // The stored 3600 seconds is shown in hours and minutes as "+1:00".
    EXPECT_EQ(dlg.CBTimeShift->Text(), "+1:00");
    EXPECT_EQ(dlg.CBTimeShift->Items()->Count(), 43);
    EXPECT_EQ(dlg.CBCountry->Items()->Count(), 198);
    // A text that is no zone keeps the previous zone and stays as typed.
    struct Case {
        const char* typed;
        bool read;
        int seconds;
        const char* shown;
    };
    // Each row gives the text typed, whether CBTimeShiftExit accepts it, the zone held afterwards
    // and the text shown. The rows depend on their order: a refused row keeps the zone of the last
    // accepted one. For example, "1" after "5:30" leaves 19800 (5 times 3600 plus 30 times 60),
    // and "" after "-9:30" leaves -34200.
    const Case cases[] = {
        {"cet", true, 3600, "+1:00"},   {"NST", true, -12600, "-3:30"}, {"5:30", true, 19800, "+5:30"},
        {"1", false, 19800, "1"},       {"xyz", false, 19800, "xyz"},   {"utc", true, 0, "+0:00"},
        {"-9:30", true, -34200, "-9:30"}, {"", false, -34200, ""},     {"+14:00", true, 50400, "+14:00"},
        {"23:59", true, 86340, "+23:59"}, {"1d 2:00", false, 86340, "1d 2:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg.CBTimeShift->SetText(c.typed);
        // CBTimeShiftExit returns whether the text was read as a zone; on success the box is
        // rewritten in its canonical form, such as "cet" becoming "+1:00".
        EXPECT_EQ(dlg.CBTimeShiftExit(), c.read);
        EXPECT_EQ(dlg.Location()->StdTimeZone(), c.seconds);
        EXPECT_EQ(dlg.CBTimeShift->Text(), c.shown);
    }
    EXPECT_EQ(FormatTimeZone(0), "+0:00");
    // 3659 seconds is 1 h 0 min 59 s; the seconds are truncated, not rounded, so the result is
    // +1:00 and not +1:01.
    EXPECT_EQ(FormatTimeZone(3659), "+1:00");   // seconds dropped
    // -2147483648 seconds is -35791394.13 minutes, truncated toward zero to 35791394 minutes,
    // which is 596523 hours (35791380 minutes) plus 14 minutes. No overflow shows in the text.
    EXPECT_EQ(FormatTimeZone(std::numeric_limits<int32_t>::min()), "-596523:14");
}

// A bare number is refused with a message naming it and the form the box
// wants ("2" was read as two days, shown as +48:00 and then refused as
// that); whatever the box shows of a zone it took reads back as that zone.
TEST_F(LocationDialogs, TimeZoneBoxNamesTheTypedTextAndShowsOnlyWhatItReads)
{
    // Each typed text is paired with the exact refusal message expected. The example offset in the
    // message follows the text: "2" suggests +2:00, "-5.5" suggests -5:30. Texts with seconds are
    // offered the neighbouring whole minutes that the box can hold.
    struct Case {
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"2", "\"2\" is not a time zone: type the offset from UTC in hours and minutes, such as +2:00, or an "
              "abbreviation such as CET."},
        {"-5.5", "\"-5.5\" is not a time zone: type the offset from UTC in hours and minutes, such as -5:30, or an "
                 "abbreviation such as CET."},
        {"1e308", "\"1e308\" is not a time zone: type the offset from UTC in hours and minutes, such as +1:00, or an "
                  "abbreviation such as CET."},
        // Seconds would be kept but not shown.
        {"+5:30:30", "\"+5:30:30\" is not a time zone: the offset from UTC is kept in whole minutes; type +5:30 or "
                     "+5:31."},
        {"-0:00:31", "\"-0:00:31\" is not a time zone: the offset from UTC is kept in whole minutes; type -0:01 or "
                     "+0:00."},
        // At the ends only the minutes the box takes are offered.
        {"+23:59:30", "\"+23:59:30\" is not a time zone: the offset from UTC is kept in whole minutes; type +23:59."},
        {"-23:59:30", "\"-23:59:30\" is not a time zone: the offset from UTC is kept in whole minutes; type -23:59."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh dialog and location for each case, so an earlier refusal cannot carry over into
        // the zone or text checked here.
        TAddLocationDlg dlg(nullptr);
        std::unique_ptr<TObserverData> p(Place("Paris", -2.35, 48.85, 3600));
        dlg.SetLocation(p.get());
        dlg.CBTimeShift->SetText(c.typed);
        // Clearing the recorded dialogs lets the check below count the refusal alone.
        Dialogs->Calls.clear();
        // ModalResult is reset so that a refused OK can be seen: it must still be mrNone after the
        // click.
        dlg.SetModalResult(mrNone);
        // The dialog is shown so the simulated click reaches OKBtn as a real one would.
        dlg.Show();
        sim::Click(dlg.OKBtn, 5, 5);
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        ASSERT_EQ(Dialogs->Calls.size(), 1u);
        EXPECT_EQ(Dialogs->Calls[0].Text, c.refusal);
        EXPECT_EQ(dlg.CBTimeShift->Text(), c.typed);
        // The location keeps the zone it was given (3600); a refused text must not be
        // half-applied.
        EXPECT_EQ(dlg.Location()->StdTimeZone(), 3600);
        dlg.Hide();
    }
    // Every zone the box takes, shown and read again, is the same zone.
    std::string refusal;
    // Only the texts that ReadTimeZone accepts are checked; the if skips refused ones. So this
    // loop claims only that any accepted zone, formatted and read again, yields the same seconds.
    for (const char* typed : {"+1:00:00", "+5:30:00.4", "0:0:59", "+23:59:59", "+0:1439", "+2:0", "-12:00"})
        if (const std::optional<int32_t> kept = ReadTimeZone(typed, refusal)) {
            EXPECT_EQ(ReadTimeZone(FormatTimeZone(*kept), refusal), kept) << typed;
        }
    // Every whole minute from -23:59 to +23:59 (2879 values) must format and read back exactly.
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (int32_t minutes = -24 * 60 + 1; minutes < 24 * 60; ++minutes) {
        const std::string shown = FormatTimeZone(minutes * 60);
        const std::optional<int32_t> again = ReadTimeZone(shown, refusal);
        ASSERT_TRUE(again.has_value()) << shown << ": " << refusal;
        ASSERT_EQ(*again, minutes * 60) << shown;
    }
}

// OK on an editor left as shown keeps every stored value, also where the
// texts round (seconds of a zone or a position) or a long place would be cut.
TEST_F(LocationDialogs, OKWithoutAChangeKeepsTheStoredValues)
{
    // Radians per degree, derived from the library's degrees-per-radian constant so that both
    // sides use the same factor.
    const long double deg = 1 / compute::D180OverPi;
    // 700 + 2 + 300 + 1 = 1003 bytes, a place longer than the editor's fields show whole.
    const std::string longPlace = std::string(700, 'a') + " (" + std::string(300, 'b') + ")";
    struct Case {
        std::string place;
        long double longitude, latitude;  // degrees
        int32_t zone;
    } cases[] = {
        {"Somewhere (Germany)", -(11 + 34.0L / 60 + 30.0L / 3600), 48 + 8.0L / 60 + 45.0L / 3600, 19830},
        {longPlace, 0.5L, -0.25L, -86399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TObserverData p;
        p.SetPlace(c.place);
        p.SetGeoLongitude(c.longitude * deg);
        p.SetGeoLatitude(c.latitude * deg);
        p.SetStdTimeZone(c.zone);
        TAddLocationDlg dlg(nullptr);
        dlg.SetLocation(&p);
        Dialogs->Calls.clear();
        dlg.SetModalResult(mrNone);
        dlg.Show();
        sim::Click(dlg.OKBtn, 5, 5);
        EXPECT_EQ(dlg.ModalResult(), mrOk);
        EXPECT_TRUE(Dialogs->Calls.empty());
        EXPECT_EQ(dlg.Location()->Place(), c.place);
        // The radians are compared exactly, not within a tolerance: the shown, rounded text must
        // not be read back over the stored value.
        EXPECT_EQ(dlg.Location()->GeoLongitude(), p.GeoLongitude());
        EXPECT_EQ(dlg.Location()->GeoLatitude(), p.GeoLatitude());
        EXPECT_EQ(dlg.Location()->StdTimeZone(), c.zone);
        // A field changed and typed back as shown is the stored value again.
        const std::string shown = dlg.ELongitude->Text();
        dlg.ELongitude->SetText("12");
        sim::Click(dlg.OKBtn, 5, 5);
        dlg.ELongitude->SetText(shown);
        sim::Click(dlg.OKBtn, 5, 5);
        EXPECT_EQ(dlg.Location()->GeoLongitude(), p.GeoLongitude());
        dlg.Hide();
    }
}

// The dialogs that show real numbers rounded (the options' curve widths,
// the map defaults, the solar list's limit), left with OK and no change to
// those numbers, give back every value bit for bit.
TEST_F(LocationDialogs, OKWithoutAChangeKeepsEveryRealValue)
{
    // Values that no short decimal shows exactly, so any reading back of a rounded text would
    // change their bits.
    const double third = 1.0 / 3, odd = 0.12345, tiny = 0.00004;
    // One lambda per dialog, each with its own trace, run in turn by the loop at the end.
    const std::function<void()> dialogs[] = {
        [&] {
            SCOPED_TRACE("options");
            TMapDrawSettings before;
            before.CEMScale = third;
            before.CEMWidth = odd;
            before.CETWidth = 2 * third;
            TSettingsDlg dlg(nullptr);
            dlg.SetOptions(before);
            dlg.Show();
            dlg.OKBtnClick();
            dlg.Hide();
            EXPECT_EQ(dlg.ModalResult(), mrOk);
            TMapDrawSettings after = before;
            // TakeOptions copies the dialog's values into a copy of the settings given, so
            // unchanged fields must equal before.
            TakeOptions(dlg, after);
            EXPECT_EQ(after.CEMScale, before.CEMScale);
            EXPECT_EQ(after.CEMWidth, before.CEMWidth);
            EXPECT_EQ(after.CETWidth, before.CETWidth);
        },
        [&] {
            SCOPED_TRACE("map defaults, only the description edited");
            TMapData file = StandardMapData;
            file.CEMScale = third;
            file.CEMWidth = odd;
            file.CETWidth = 2 * third;
            file.VBLWidth = tiny;
            SaveMapDataFile(H("odd.map"), file);
            TDefaultsDlg dlg(nullptr);
            dlg.SetMapFileName(H("odd.map"));
            // The values the dialog loaded from the file are kept as the reference, rather than
            // the doubles written to it.
            const TMapData before = dlg.MapData;
            dlg.Show();
            dlg.EDescription->SetText("edited");
            // A queued mrYes answers the question Confirm asks before saving.
            Dialogs->MessageAnswers.push_back(mrYes);
            EXPECT_TRUE(dlg.Confirm());
            dlg.Hide();
            TMapData after = StandardMapData;
            ReadMapDataFileToEdit(H("odd.map"), after);
            EXPECT_EQ(after.Description, "edited");
            EXPECT_EQ(after.CEMScale, before.CEMScale);
            EXPECT_EQ(after.CEMWidth, before.CEMWidth);
            EXPECT_EQ(after.CETWidth, before.CETWidth);
            EXPECT_EQ(after.VBLWidth, before.VBLWidth);
        },
        [&] {
            SCOPED_TRACE("solar location list");
            TCreateLocationListSEDlg dlg(nullptr);
            dlg.SetMaxMagnitude(0.9);
            dlg.SetMagnitude(third);
            // OnShow queues the OK click, so ShowModal's own loop presses OK and returns mrOk.
            dlg.OnShow = [&](rtl::TObject*) { QueueInMainThread([&] { dlg.OKBtn->Click(); }); };
            EXPECT_EQ(dlg.ShowModal(), mrOk);
            EXPECT_EQ(dlg.Magnitude(), third);
        },
    };
    for (const auto& dialog : dialogs) dialog();
}

// The place is stored as the fields show it, or refused with a message
// naming its length while the dialog stays open: never cut.
TEST_F(LocationDialogs, NameAndCountryAreKeptWholeOrRefused)
{
    std::string cjk;
    // Each U+5317 is 3 bytes in UTF-8, so 400 of them make 1200 bytes.
    for (int k = 0; k < 400; ++k) cjk += "\u5317";   // 1200 bytes
    const struct {
        const char* What;
        std::string Name, Country;
        bool Kept;
    } cases[] = {
        {"exactly the limit", std::string(1017, 'a'), "Peru", true},
        {"long name, CJK country", std::string(1000, 'b'), "\u4E2D\u56FD", true},
        {"long name and a country", std::string(1020, 'a'), "Germany", false},
        {"400 CJK characters", cjk, "", false},
    };
    for (const auto& k : cases) {
        TAddLocationDlg dlg(nullptr);
        std::unique_ptr<TObserverData> p(Place("x", 0, 0));
        dlg.SetLocation(p.get());
        dlg.ELocation->SetText(k.Name);
        dlg.CBCountry->SetText(k.Country);
        Dialogs->Calls.clear();
        // mrOk is set first, so a refusal is seen as OKBtnClick resetting it to mrNone.
        dlg.SetModalResult(mrOk);
        dlg.OKBtnClick();
        if (k.Kept) {
            EXPECT_EQ(dlg.Location()->Place(), k.Name + " (" + k.Country + ")") << k.What;
            EXPECT_TRUE(Dialogs->Calls.empty()) << k.What;
            continue;
        }
        EXPECT_EQ(dlg.ModalResult(), mrNone) << k.What;
        EXPECT_EQ(dlg.Location()->Place(), "x") << k.What;
        ASSERT_EQ(Dialogs->Calls.size(), 1u) << k.What;
        // The expected count is the name plus, with a country, its bytes and 3 for " (" and ")";
        // for example, 1020 + 7 + 3 = 1030.
        const std::string bytes = std::to_string(k.Name.size() + (k.Country.empty() ? 0 : k.Country.size() + 3));
        EXPECT_NE(Dialogs->Calls[0].Text.find(bytes + " bytes"), std::string::npos) << Dialogs->Calls[0].Text;
    }
}

// A map description longer than a map keeps is refused, the file unchanged.
TEST_F(LocationDialogs, MapDefaultsRefuseADescriptionTheMapCannotKeep)
{
    TMapData file = StandardMapData;
    file.Description = "Europe";
    SaveMapDataFile(H("europe.map"), file);
    TDefaultsDlg dlg(nullptr);
    dlg.SetMapFileName(H("europe.map"));
    std::string cjk;
    for (int k = 0; k < 400; ++k) cjk += "\u5317";
    dlg.EDescription->SetText(cjk);
    ASSERT_EQ(dlg.EDescription->Text(), cjk);
    Dialogs->Calls.clear();
    Dialogs->MessageAnswers.push_back(mrYes);
    EXPECT_FALSE(dlg.Confirm());
    // Two dialogs are recorded. The second one is checked for the description's 1200 bytes.
    ASSERT_EQ(Dialogs->Calls.size(), 2u);
    EXPECT_NE(Dialogs->Calls[1].Text.find("1200 bytes"), std::string::npos) << Dialogs->Calls[1].Text;
    TMapData back;
    // Only the description is read back from the file, and it must still be the saved "Europe".
    ASSERT_TRUE(ReadMapDescription(H("europe.map"), back));
    EXPECT_EQ(back.Description, "Europe");
}

// A message box shows the start of a huge text, cut at a character, and
// the whole of a readable one.
TEST_F(LocationDialogs, MessageBoxesQuoteTheStartOfAHugeText)
{
    // A quote, 1 MiB of x, a 2-byte é and a tail. Only the first MaxMessageBytes bytes, a quote
    // and MaxMessageBytes-1 x, are kept, followed by "...".
    const std::string huge = "\"" + std::string(1 << 20, 'x') + "\u00e9\" is not a place.";
    MessageDlg(huge, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // MaxMessageBytes-1 y plus the 2-byte é is one byte too long. Cutting at MaxMessageBytes would
    // split the é, so the cut falls before it and "..." follows.
    ShowMessage(std::string(MaxMessageBytes - 1, 'y') + "\u00e9");
    MessageDlg("short", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    ASSERT_EQ(Dialogs->Calls.size(), 3u);
    EXPECT_EQ(Dialogs->Calls[0].Text, "\"" + std::string(MaxMessageBytes - 1, 'x') + "...");
    EXPECT_EQ(Dialogs->Calls[1].Text, std::string(MaxMessageBytes - 1, 'y') + "...");
    EXPECT_EQ(Dialogs->Calls[2].Text, "short");
}

// A position or zone that does not read is refused at OK with a message
// naming it; the dialog stays open with the text as typed and the location
// unchanged (taking 0 degrees would silently move a new place).
TEST_F(LocationDialogs, LocationEditorRefusesTextsThatAreNoPosition)
{
    struct Case {
        const char* longitude;
        const char* latitude;
        const char* zone;
        const char* named;  // the text the message names
    };
    // Texts that do not read are refused: no spaces between the parts, 200 degrees of longitude, a
    // word, a latitude past 90, and a zone word. Each row's message must begin with the named
    // text.
    const Case cases[] = {
        {"9648W", "41 N", "-6:00", "\"9648W\" is not a longitude"},
        {"200 0 E", "41 N", "-6:00", "\"200 0 E\" is not a longitude"},
        {"96 48 W", "north", "-6:00", "\"north\" is not a latitude"},
        {"96 48 W", "91 0 N", "-6:00", "\"91 0 N\" is not a latitude"},
        {"96 48 W", "41 N", "soon", "\"soon\" is not a time zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TAddLocationDlg dlg(nullptr);
        std::unique_ptr<TObserverData> p(Place("Paris", -2.35, 48.85, 3600));
        dlg.SetLocation(p.get());
        dlg.ELongitude->SetText(c.longitude);
        dlg.ELatitude->SetText(c.latitude);
        dlg.CBTimeShift->SetText(c.zone);
        Dialogs->Calls.clear();
        dlg.SetModalResult(mrNone);
        dlg.Show();
        sim::Click(dlg.OKBtn, 5, 5);
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        ASSERT_EQ(Dialogs->Calls.size(), 1u);
        EXPECT_EQ(Dialogs->Calls[0].Type, TMsgDlgType::mtError);
        // rfind with start position 0 matches only at the very beginning, so this checks that the
        // message starts with the named text.
        EXPECT_EQ(Dialogs->Calls[0].Text.rfind(c.named, 0), 0u) << Dialogs->Calls[0].Text;
        EXPECT_EQ(dlg.Location()->Place(), "Paris");
        dlg.Hide();
    }
    // Good texts are taken, west positive, and OK closes.
    TAddLocationDlg dlg(nullptr);
    // No zone is given, so it is 0, and the box shows a zone it accepts at OK.
    std::unique_ptr<TObserverData> p(Place("Paris", -2.35, 48.85));
    dlg.SetLocation(p.get());
    dlg.ELongitude->SetText("10 30 W");
    dlg.ELatitude->SetText("41 N");
    Dialogs->Calls.clear();
    dlg.Show();
    sim::Click(dlg.OKBtn, 5, 5);
    EXPECT_EQ(dlg.ModalResult(), mrOk);
    EXPECT_TRUE(Dialogs->Calls.empty());
    // "10 30 W" is 10 + 30/60 = 10.5 degrees, stored as a positive (west) angle.
    EXPECT_NEAR(static_cast<double>(dlg.Location()->GeoLongitude() / Deg), 10.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(dlg.Location()->GeoLatitude() / Deg), 41, 1e-9);
    dlg.Hide();
}

// Return in the name field presses OK, as in every field of the dialog.
TEST_F(LocationDialogs, ReturnInTheNameFieldPressesOK)
{
    // Case 0 presses Return in the name field; case 1 presses it in the longitude field.
    for (int which = 0; which < 2; ++which) {
        TAddLocationDlg dlg(nullptr);
        std::unique_ptr<TObserverData> p(Place("Paris", -2.35, 48.85, 3600));
        dlg.SetLocation(p.get());
        TWinControl* field = which == 0 ? static_cast<TWinControl*>(dlg.ELocation) : dlg.ELongitude;
        // Queued before ShowModal, so this runs inside the modal loop. Focus is given and messages
        // processed before the key is sent to the focused field.
        QueueInMainThread([&dlg, field] {
            field->SetFocus();
            gui::Application->ProcessMessages();
            sim::KeyPress(VK_RETURN, {}, field);
            // Return that pressed nothing leaves the dialog open: give up.
            QueueInMainThread([&dlg] {
                // If Return did not close the dialog, mrAbort ends the modal loop so the test
                // fails instead of hanging.
                if (dlg.Visible() && dlg.ModalResult() == mrNone) dlg.SetModalResult(mrAbort);
            });
        });
        // Return must end the dialog with mrOk in both fields.
        EXPECT_EQ(dlg.ShowModal(), mrOk) << which;
    }
}

TEST_F(LocationDialogs, PlaceIsNameWithCountryInParentheses)
{
    struct Case {
        const char* name;
        const char* country;
        const char* place;
    };
    // Name and country are trimmed. A country that is blank after trimming gives no parentheses,
    // so " Lima " with "  " becomes plain "Lima".
    const Case cases[] = {{"Lima", "Peru", "Lima (Peru)"}, {" Lima ", "  ", "Lima"}, {"Halle", " Germany", "Halle (Germany)"}};
    for (const Case& c : cases) {
        TAddLocationDlg dlg(nullptr);
        std::unique_ptr<TObserverData> p(Place("x", 0, 0));
        dlg.SetLocation(p.get());
        dlg.ELocation->SetText(c.name);
        dlg.CBCountry->SetText(c.country);
        dlg.OKBtnClick();
        EXPECT_EQ(dlg.Location()->Place(), c.place);
    }
    TAddLocationDlg dlg(nullptr);
    std::unique_ptr<TObserverData> p(Place("Berlin (Germany)", -13.4, 52.5, 3600));
    // The caption is set before the location, so the screenshot shows the edit wording.
    dlg.SetCaption("Edit location");
    dlg.SetLocation(p.get());
    dlg.Show();
    Shot(&dlg, "location-edit.png");
    dlg.Hide();
}

// ------------------------------------------------------- the database

namespace {

// The database file with four places, and the dialog reading it.
struct Database {
    // The dialog is owned here and destroyed with the helper.
    std::unique_ptr<TLocationsDlg> dlg;
    // With fill, five places are written to LocationsFile before the dialog is built, because the
    // dialog reads that file when constructed. Database(false) leaves whatever file a test wrote.
    explicit Database(bool fill = true)
    {
        if (fill) {
            TObserverDataList list("Database");
            list.Add(Place("Tokyo (Japan)", -139.7, 35.7, 32400));
            list.Add(Place("Paris (France)", -2.35, 48.85, 3600));
            list.Add(Place("St. John's (Canada)", 52.7, 47.6, -12600));
            list.Add(Place("Mumbai (India)", -72.9, 19.1, 19800));
            list.Add(Place("Reykjavik", 21.9, 64.1, 0));
            list.SaveToFile(LocationsFile);
        }
        dlg = std::make_unique<TLocationsDlg>(nullptr);
    }
    // Column first, then row, as the grid's Cells takes them.
    std::string Cell(int c, int r) const { return dlg->SG->Cells(c, r); }
    // Searches column 0, which holds the name without its country, from row 1 past the header.
    // Returns the first match, or -1 when the name is absent.
    int RowOf(const std::string& name) const
    {
        for (int r = 1; r < dlg->SG->RowCount(); ++r)
            if (Cell(0, r) == name) return r;
        return -1;
    }
};

} // namespace

TEST_F(LocationDialogs, DatabaseShowsItsPlacesInFiveColumns)
{
    Database db;
    grid::TExStringGrid* g = db.dlg->SG;
    // The caption counts the entries in the list read from the file.
    EXPECT_EQ(db.dlg->Caption(), "Location database (5 entries)");
    ASSERT_EQ(g->ColCount(), 5);
    // Five places plus the one fixed header row.
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 0);
    const char* headers[] = {"Location", "Country / Region", "Longitude", "Latitude", "Time zone"};
    const int widths[] = {128, 110, 72, 64, 72};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(db.Cell(c, 0), headers[c]);
        EXPECT_EQ(g->ColWidths(c), widths[c]);
    }
    // The headers fit their columns, and the columns the grid beside a
    // vertical scroll bar.
    apptest::ExpectHeadersFit(g, "location database");
    int total = 0;
    // Each column is counted with its 1-pixel grid line. The sum must leave 16 pixels of the
    // client width for a vertical scroll bar.
    for (int c = 0; c < 5; ++c) total += g->ColWidths(c) + 1;
    EXPECT_LE(total, g->ClientWidth() - 16);
    EXPECT_EQ(db.Cell(0, 1), "Tokyo");
    EXPECT_EQ(db.Cell(1, 1), "Japan");
    // Zones are shown as UTC offsets: 32400 seconds is +9:00, -12600 is -3:30, and 0 is a bare
    // "UTC".
    EXPECT_EQ(db.Cell(4, 1), "UTC+9:00");
    EXPECT_EQ(db.Cell(4, 3), "UTC-3:30");
    EXPECT_EQ(db.Cell(4, 4), "UTC+5:30");
    EXPECT_EQ(db.Cell(4, 5), "UTC");
    EXPECT_EQ(db.Cell(1, 5), "");   // a place without a country
    // Paris is stored at -2.35 and shown as east; St. John's at 52.7 is shown as west.
    EXPECT_NE(db.Cell(2, 2).find("E"), std::string::npos);
    EXPECT_NE(db.Cell(2, 3).find("W"), std::string::npos);
    // Light rows for even list positions, white for odd; coordinates and
    // zone right-aligned, the names left.
    db.dlg->Show();
    Application->ProcessMessages();
    // The grid is rendered to an image so that pixel colours can be read at known cell positions.
    auto image = db.dlg->SG->GetImage();
    ASSERT_TRUE(image);
    auto at = [&](int c, int r) {
        const TRect rc = g->CellRect(c, r);
        return ColorToRGB(image->Canvas()->Pixels(rc.Left + 2, rc.Bottom - 3));
    };
    // Row 1 is the current row; rows 2 .. 5 show their own colours.
    EXPECT_EQ(at(0, 2), 0xFFFFFFu);
    EXPECT_EQ(at(0, 3), ColorToRGB(TColor(0xF0FAFF)));
    EXPECT_EQ(at(0, 4), 0xFFFFFFu);
    EXPECT_EQ(at(0, 5), ColorToRGB(TColor(0xF0FAFF)));
    // Text ink near the cell's left and right ends: names left, coordinates
    // and zones right.
    auto ink = [&](int c, int r, bool right) {
        const TRect rc = g->CellRect(c, r);
        // Two pixels off each end: the grid's lines and its look border are no text.
        const int x0 = right ? rc.Right - 13 : rc.Left + 2, x1 = right ? rc.Right - 2 : rc.Left + 13;
        // The background colour is taken 3 pixels in from the cell's bottom-left, a spot text does
        // not reach.
        const uint32_t bg = ColorToRGB(image->Canvas()->Pixels(rc.Left + 3, rc.Bottom - 3));
        for (int x = x0; x < x1; ++x)
            for (int y = rc.Top + 2; y < rc.Bottom - 2; ++y)
                if (ColorToRGB(image->Canvas()->Pixels(x, y)) != bg) return true;
        return false;
    };
    for (int c = 0; c < 5; ++c) {
        // Columns 2 to 4 (longitude, latitude, zone) must have ink at their right end; the name
        // and country columns must not, and must have ink at the left.
        EXPECT_EQ(ink(c, 3, true), c >= 2) << c;
        if (c < 2) { EXPECT_TRUE(ink(c, 3, false)) << c; }
    }
    Shot(db.dlg.get(), "locations-database.png");
    db.dlg->Hide();
}

TEST_F(LocationDialogs, SearchSelectsTheFirstPlaceBeginningWithTheText)
{
    Database db;
    db.dlg->Show();
    db.dlg->EFind->SetFocus();
    // Leading spaces are ignored and case does not matter, so "  par" finds "Paris".
    sim::TypeText("  par", db.dlg->EFind);
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("Paris"));
    db.dlg->EFind->SetText("xyz");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("Paris"));   // no match: stays
    // "s" finds St. John's, the only place beginning with that letter.
    db.dlg->EFind->SetText("s");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("St. John's"));
    // Typing on looks among the places found before; a list changed since
    // is looked through whole, and letters beyond ASCII are matched in
    // capitals too.
    db.dlg->EFind->SetText("p");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("Paris"));
    TObserverDataList changed("Database");
    changed.Add(Place("Pune (India)", -73.9, 18.5, 19800));
    changed.Add(Place("Paris (France)", -2.35, 48.85, 3600));
    changed.Add(Place("\u00C4\u00E4nekoski (Finland)", -25.7, 62.6, 7200));
    // The list is replaced. "pu" must find Pune even though the last search had narrowed to Paris,
    // since the changed list is searched whole.
    db.dlg->SetLocationList(changed);
    db.dlg->EFind->SetText("pu");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("Pune"));
    // "ä" then "äÄn" finds "Äänekoski", so the case-blind comparison covers letters beyond ASCII.
    db.dlg->EFind->SetText("\u00E4");
    db.dlg->EFind->SetText("\u00E4\u00C4n");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("\u00C4\u00E4nekoski"));
    db.dlg->EFind->SetText("\u00E4\u00C4nx");
    EXPECT_EQ(db.dlg->SG->Row(), db.RowOf("\u00C4\u00E4nekoski"));   // no match: stays
    db.dlg->Hide();
}

TEST_F(LocationDialogs, HeaderClickSortsAndKeepsTheCurrentPlace)
{
    Database db;
    db.dlg->Show();
    db.dlg->EFind->SetText("mum");
    // Before sorting, Mumbai is fourth in file order and so on row 4.
    ASSERT_EQ(db.dlg->SG->Row(), 4);
    const TRect header = db.dlg->SG->CellRect(2, 0);
    // Clicking the longitude header sorts by stored longitude, largest (westmost) first: 52.7,
    // 21.9, -2.35, -72.9, -139.7.
    sim::Click(db.dlg->SG, header.Left + 10, header.Top + 4);
    Application->ProcessMessages();
    // West to east: St. John's, Reykjavik, Paris, Mumbai, Tokyo.
    const char* order[] = {"St. John's", "Reykjavik", "Paris", "Mumbai", "Tokyo"};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(db.Cell(0, r), order[r - 1]);
    // Mumbai lands on row 4 again, and the current row follows the place, not the row number.
    EXPECT_EQ(db.dlg->SG->Row(), 4);
    EXPECT_EQ(db.Cell(0, db.dlg->SG->Row()), "Mumbai");
    // The zone column does not sort.
    const TRect zone = db.dlg->SG->CellRect(4, 0);
    // Clicking the zone header must leave the longitude order as it was.
    sim::Click(db.dlg->SG, zone.Left + 10, zone.Top + 4);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(db.Cell(0, r), order[r - 1]);
    db.dlg->Hide();
}

// OK in the location editor with nothing changed, from the map's right
// button, the table's edit command or the database, leaves the document
// unmodified, the place's drawing kept and the database file unwritten.
TEST_F(LocationDialogs, OKWithoutAChangeChangesNothing)
{
    TObserverDataList& list = Form->LocationList();
    list.Clear();
    list.Add(Place("First (Here)", -10, 20));
    int x = 0, y = 0;
    // GeoToPixel takes latitude before longitude: the place at longitude -10, latitude 20 is
    // looked up as (20, -10).
    ASSERT_TRUE(GeoToPixel(Form->EclipseMap().MapData, 20, -10, x, y));
    // Queues an OK press on the next dialog shown. It must be called before each action that opens
    // the editor.
    auto pressOK = [] {
        WhenShown([](TCustomForm* f) {
            auto* dlg = dynamic_cast<TAddLocationDlg*>(f);
            ASSERT_NE(dlg, nullptr);
            dlg->OKBtn->Click();
        });
    };
    // The observer's revision changes on any write, so an unchanged revision shows the OK wrote
    // nothing.
    const std::uint64_t revision = list[0]->Revision();
    Form->SetModified(false);
    pressOK();
    // A right click 1 pixel off the place's pixel must still reach that place and open its editor.
    sim::Click(Form->PaintBox, x + 1, y + 1, TMouseButton::mbRight);
    EXPECT_FALSE(Form->Modified()) << "map's right button";
    EXPECT_EQ(list[0]->Revision(), revision);
    Form->FillLocationTable();
    Form->SetLocationsPanelVisible(true);
    // The table is filled, the panel shown and the place made current, so the edit command has a
    // target.
    Form->ShowLocation("First (Here)");
    pressOK();
    Form->Action("actLocationsEdit")->Execute();
    EXPECT_FALSE(Form->Modified()) << "edit command";
    EXPECT_EQ(list[0]->Revision(), revision);

    Database db;
    // The file's write time before the edit. An unchanged time shows the database was not saved.
    const auto written = std::filesystem::last_write_time(LocationsFile);
    db.dlg->SG->SetRow(db.RowOf("Paris"));
    pressOK();
    db.dlg->MIEditClick();
    EXPECT_EQ(std::filesystem::last_write_time(LocationsFile), written);
    // Rows start at 1 beneath the header, so list index is row - 1.
    EXPECT_EQ(db.dlg->LocationList()[db.RowOf("Paris") - 1]->Place(), "Paris (France)");
}

TEST_F(LocationDialogs, DeleteAsksAndWritesTheFileAtOnce)
{
    Database db;
    db.dlg->Show();
    db.dlg->EFind->SetText("paris");
    // Del in the search field edits the text only.
    db.dlg->EFind->SetFocus();
    // With the caret at 0, Delete removes the "p" of "paris". The key goes to the search text, not
    // to the grid.
    db.dlg->EFind->SetSelStart(0);
    sim::KeyPress(VK_DELETE, {}, db.dlg->EFind);
    EXPECT_EQ(db.dlg->EFind->Text(), "aris");
    EXPECT_TRUE(Dialogs->Calls.empty());
    db.dlg->SG->SetFocus();
    // A queued No answers the delete question; the list must stay at five.
    Dialogs->MessageAnswers.push_back(mrNo);
    sim::KeyPress(VK_DELETE, {}, db.dlg->SG);
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].Text, "Delete location 'Paris (France)' from database?");
    EXPECT_EQ(db.dlg->LocationList().Count(), 5);
    Dialogs->MessageAnswers.push_back(mrYes);
    // With Yes the place is removed from the list and the grid.
    sim::KeyPress(VK_DELETE, {}, db.dlg->SG);
    EXPECT_EQ(db.dlg->LocationList().Count(), 4);
    EXPECT_EQ(db.RowOf("Paris"), -1);
    // The file already lacks it, before the dialog ends.
    TObserverDataList onDisk;
    // The file is read back while the dialog is still open, showing the delete was saved at once.
    onDisk.ReadFromFile(LocationsFile);
    EXPECT_EQ(onDisk.Count(), 4);
    EXPECT_EQ(onDisk.FindPlace("Paris (France)"), -1);
    db.dlg->Hide();
}

TEST_F(LocationDialogs, ImportSkipsPlacesAlreadyPresent)
{
    Database db;
    TObserverDataList other("Other");
    // "paris (france)" differs from "Paris (France)" only in case and is skipped as already
    // present. Only Lima is added, making 6.
    other.Add(Place("paris (france)", 0, 0));
    other.Add(Place("Lima (Peru)", 77.0, -12.0, -18000));
    const std::string file = H("more.loc");
    other.SaveToFile(file);
    // The queued file answer accepts the open dialog with this path.
    Dialogs->FileAnswers.push_back({true, file});
    db.dlg->MIImport->Click();
    ASSERT_FALSE(Dialogs->Calls.empty());
    EXPECT_EQ(Dialogs->Calls.back().File.Title, "Import location list");
    EXPECT_EQ(Dialogs->Calls.back().File.DefaultExt, "loc");
    EXPECT_EQ(db.dlg->LocationList().Count(), 6);
    // The new place is appended after the five, on row 6.
    EXPECT_EQ(db.Cell(0, 6), "Lima");
    TObserverDataList onDisk;
    onDisk.ReadFromFile(LocationsFile);
    EXPECT_EQ(onDisk.Count(), 6);
}

// A list file with a place beyond the pole (or a longitude of 7 radians)
// is refused as a whole, naming the place; the database stays as it was,
// in the dialog and on disk.
TEST_F(LocationDialogs, ImportRefusesPlacesWithImpossibleCoordinates)
{
    Database db;
    // 95 degrees is past the pole; 401 degrees is about 7 radians. Lima comes first in the file
    // and is valid, yet it too is not imported.
    for (const auto& [lat, lon, what] : {std::tuple{95.0, 10.0, "latitude"}, std::tuple{10.0, 401.0, "longitude"}}) {
        SCOPED_TRACE(what);
        TObserverDataList other("Other");
        other.Add(Place("Lima (Peru)", 77.0, -12.0, -18000));
        other.Add(Place("Beyond (Nowhere)", lon, lat));
        const std::string file = H("bad.loc");
        other.SaveToFile(file);
        Dialogs->Calls.clear();
        // Calls are cleared each round so the last call is this round's error.
        Dialogs->FileAnswers.push_back({true, file});
        db.dlg->MIImport->Click();
        ASSERT_FALSE(Dialogs->Calls.empty());
        EXPECT_EQ(Dialogs->Calls.back().Type, TMsgDlgType::mtError);
        EXPECT_NE(Dialogs->Calls.back().Text.find("'Beyond (Nowhere)' has an invalid " + std::string(what)),
                  std::string::npos)
            << Dialogs->Calls.back().Text;
        EXPECT_EQ(db.dlg->LocationList().Count(), 5);
        TObserverDataList onDisk;
        onDisk.ReadFromFile(LocationsFile);
        EXPECT_EQ(onDisk.Count(), 5);
    }
}

TEST_F(LocationDialogs, ThreeSelectedRowsAreTheSelectedLocationsAfterOK)
{
    Database db;
    db.dlg->Show();
    grid::TExStringGrid* g = db.dlg->SG;
    // A click on row 2 and a shift-click on row 4 select rows 2 to 4: Paris, St. John's and
    // Mumbai.
    const TRect r2 = g->CellRect(0, 2), r4 = g->CellRect(0, 4);
    sim::Click(g, r2.Left + 5, r2.Top + 4);
    sim::MouseDown(g, TMouseButton::mbLeft, r4.Left + 5, r4.Top + 4, {TShiftStateItem::ssShift});
    sim::MouseUp(g, TMouseButton::mbLeft, r4.Left + 5, r4.Top + 4, {TShiftStateItem::ssShift});
    ASSERT_EQ(g->CountSelectedRows(), 3);
    sim::Click(db.dlg->OKBtn, 5, 5);
    // After OK, the selection is read out in row order. SelectedLocation past the last one gives
    // nullptr.
    EXPECT_EQ(db.dlg->SelCount(), 3);
    const char* picked[] = {"Paris (France)", "St. John's (Canada)", "Mumbai (India)"};
    for (int j = 0; j < 3; ++j) {
        ASSERT_NE(db.dlg->SelectedLocation(j), nullptr) << j;
        EXPECT_EQ(db.dlg->SelectedLocation(j)->Place(), picked[j]);
    }
    EXPECT_EQ(db.dlg->SelectedLocation(3), nullptr);
    db.dlg->Hide();
}

TEST_F(LocationDialogs, AddFromTheMenuAppendsAndSaves)
{
    Database db;
    // Queued before MIAdd is clicked, because the click runs the add dialog modally and returns
    // only after this handler presses OK.
    WhenShown([](TCustomForm* f) {
        auto* add = dynamic_cast<TAddLocationDlg*>(f);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->Caption(), "Add location to list");
        add->ELocation->SetText("Quito");
        add->CBCountry->SetText("Ecuador");
        add->ELongitude->SetText("78 30 W");
        add->ELatitude->SetText("0 13 S");
        add->CBTimeShift->SetText("-5:00");
        add->OKBtn->Click();
    });
    db.dlg->MIAdd->Click();
    ASSERT_EQ(db.dlg->LocationList().Count(), 6);
    const TObserverData* q = db.dlg->LocationList()[5];
    EXPECT_EQ(q->Place(), "Quito (Ecuador)");
    // -5:00 is -5 times 3600 = -18000 seconds.
    EXPECT_EQ(q->StdTimeZone(), -18000);
    // "78 30 W" is 78.5 degrees, positive because it is west.
    EXPECT_NEAR(static_cast<double>(q->GeoLongitude() / Deg), 78.5, 1e-9);
    TObserverDataList onDisk;
    onDisk.ReadFromFile(LocationsFile);
    // The new place is saved at once, at the same index 5 as in the dialog's list.
    EXPECT_EQ(onDisk.FindPlace("Quito (Ecuador)"), 5);
    EXPECT_EQ(db.Cell(4, 6), "UTC-5:00");
}

TEST_F(LocationDialogs, MalformedDatabaseLeavesTheDialogEmptyAndTheFileAlone)
{
    // An XML text cut off inside an element, so the list cannot be read.
    const std::string bad = "<?xml version=\"1.0\"?>\n<LocationList><Name>Database</Na";
    apptest::WriteText(LocationsFile, bad);
    {
        Database db(false);
        EXPECT_EQ(db.dlg->LocationList().Count(), 0);
        // An empty list still shows two rows: the header and one empty row.
        EXPECT_EQ(db.dlg->SG->RowCount(), 2);
        EXPECT_EQ(db.dlg->Caption(), "Location database (0 entries)");
        EXPECT_TRUE(db.dlg->Database().Broken());
        // Nothing to delete in an empty list: no question.
        db.dlg->MIDelete->Click();
        EXPECT_TRUE(Dialogs->Calls.empty());
        // A place added is listed, and the user is told once that it is not saved.
        for (const char* place : {"Quito", "Lima"}) {
            WhenShown([place](TCustomForm* f) {
                auto* add = dynamic_cast<TAddLocationDlg*>(f);
                ASSERT_NE(add, nullptr);
                add->ELocation->SetText(place);
                add->CBCountry->SetText("Peru");
                add->ELongitude->SetText("77 0 W");
                add->ELatitude->SetText("12 0 S");
                add->CBTimeShift->SetText("-5:00");
                add->OKBtn->Click();
            });
            db.dlg->MIAdd->Click();
        }
        EXPECT_EQ(db.dlg->LocationList().Count(), 2);
        ASSERT_EQ(Dialogs->Calls.size(), 1u);
        EXPECT_EQ(Dialogs->Calls[0].Kind, "MessageDlg");
        EXPECT_NE(Dialogs->Calls[0].Text.find(LocationsFile), std::string::npos) << Dialogs->Calls[0].Text;
        EXPECT_NE(Dialogs->Calls[0].Text.find("kept only until the program ends"), std::string::npos);
    }
    // After the dialog is destroyed at the end of the block, the file must hold the same bytes as
    // written.
    EXPECT_EQ(apptest::ReadBytes(LocationsFile), bad);
}

TEST_F(LocationDialogs, ProgramStartsWithAMalformedDatabaseAndLeavesItUnchanged)
{
    const std::string bad = "not a location list";
    apptest::WriteText(LocationsFile, bad);
    // The fixture's window aside, the program's own start and end.
    TProgramWindows w = StartProgram({}, std::chrono::milliseconds(0));
    ASSERT_NE(w.Locations, nullptr);
    // The main window refers to the same locations dialog the start returned.
    EXPECT_EQ(w.Main->LocationsDlg, w.Locations);
    EXPECT_EQ(w.Locations->LocationList().Count(), 0);
    EndProgram(w);
    // Ending the program must not rewrite the unreadable file.
    EXPECT_EQ(apptest::ReadBytes(LocationsFile), bad);
}

TEST_F(LocationDialogs, RefreshOfTenThousandPlaces)
{
    TObserverDataList list("Database");
    // Longitudes (i % 360) - 180 cover -180 to 179, latitudes -90 to 89, and zones (i % 49 - 24) *
    // 1800 cover -12:00 to +12:00 in half hours.
    for (int i = 0; i < 10000; ++i)
        list.Add(Place("Place " + rtl::IntToStr(i) + " (Country " + rtl::IntToStr(i % 190) + ")", (i % 360) - 180.0,
                       (i % 180) - 90.0, (i % 49 - 24) * 1800));
    list.SaveToFile(LocationsFile);
    TLocationsDlg dlg(nullptr);
    ASSERT_EQ(dlg.LocationList().Count(), 10000);
    const auto start = std::chrono::steady_clock::now();
    // Only RefreshGrid is timed. The time is printed, not checked.
    dlg.RefreshGrid();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("RefreshGrid of 10,000 places: %.3f s\n", seconds);
    // 10000 places plus the header row; the last place is on row 10000.
    EXPECT_EQ(dlg.SG->RowCount(), 10001);
    EXPECT_EQ(dlg.SG->Cells(0, 10000), "Place 9999");
}

// ---------------------------------------------------------- list criteria

TEST_F(LocationDialogs, SolarListRefusesALimitAboveTheEclipseMagnitude)
{
    TCreateLocationListSEDlg dlg(nullptr);
    // The default limit is shown with four decimals.
    EXPECT_EQ(dlg.EMagLimit->Text(), "0.8000");
    dlg.SetMaxMagnitude(0.63);
    EXPECT_EQ(dlg.LInfo->Caption(), "max. magnitude is 0.6300");
    dlg.SetMaximumVisible(true);
    EXPECT_TRUE(dlg.CBMaximumVisible->Checked());
    std::vector<std::string> messages;
    dlg.OnShow = [&](rtl::TObject*) {
        // Above the eclipse's magnitude, not a number, out of the edit's
        // range: each refused with its message, the dialog stays open.
        for (const char* text : {"0.7", "0,5", "1.5"}) {
            dlg.EMagLimit->SetText(text);
            dlg.OKBtn->Click();
            EXPECT_EQ(dlg.ModalResult(), mrNone) << text;
            // An empty string is recorded when no dialog appeared, so a missing message fails the
            // comparison.
            messages.push_back(Dialogs->Calls.empty() ? "" : Dialogs->Calls.back().Text);
        }
        // Queued so that it runs after OnShow returns, inside the modal loop. The screenshot shows
        // 0.7, then 0.5 is accepted and OK closes.
        QueueInMainThread([&] {
            EXPECT_TRUE(dlg.Visible());
            EXPECT_EQ(dlg.ModalResult(), mrNone);
            dlg.EMagLimit->SetText("0.7");
            Shot(&dlg, "location-list-solar.png");
            dlg.EMagLimit->SetText("0.5");
            dlg.OKBtn->Click();
        });
    };
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(messages, (std::vector<std::string>{"The limiting magnitude exceeds the allowed range.",
                                                  "'0,5' is not a numerical value.\r\nThe value was not changed.",
                                                  "The value is out of range (0 .. 1)."}));
    EXPECT_DOUBLE_EQ(dlg.Magnitude(), 0.5);
    EXPECT_TRUE(dlg.MaximumVisible());
    // A total eclipse: no limit shown, any limit up to 1 taken.
    dlg.SetMaxMagnitude(1.02);
    EXPECT_EQ(dlg.LInfo->Caption(), "");
    EXPECT_EQ(dlg.MaxMagnitude(), 2.0);
}

TEST_F(LocationDialogs, LunarListOffersTheButtonsOfTheEclipseType)
{
    TCreateLocationListLEDlg dlg(nullptr);
    // The default is zone 6 alone, with the first button checked.
    EXPECT_EQ(dlg.Zones(), (TZones{6}));
    EXPECT_TRUE(dlg.RB[0]->Checked());
    struct Case {
        const char* type;
        bool enabled[6];
    };
    // The buttons enabled per type: T enables all six, P enables 0, 1, 4 and 5, N enables 0 and 5.
    const Case cases[] = {{"T", {true, true, true, true, true, true}},
                          {"P", {true, true, false, false, true, true}},
                          {"N", {true, false, false, false, false, true}}};
    for (const Case& c : cases)
        for (int i = 0; i < 6; ++i) {
            dlg.SetEclipseType(c.type);
            EXPECT_EQ(dlg.RB[i]->Enabled(), c.enabled[i]) << c.type << " RB" << i;
        }
    // Button i gives the zones 6-i to 6+i; for example, RB[2] gives 4 to 8.
    const TZones zones[] = {{6}, {5, 6, 7}, {4, 5, 6, 7, 8}, {3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9, 10},
                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    dlg.SetEclipseType("T");
    dlg.Show();
    // The buttons are clicked from 5 down to 0, so each click changes which one is checked.
    for (int i = 5; i >= 0; --i) {
        sim::Click(dlg.RB[i], 8, 8);
        EXPECT_TRUE(dlg.RB[i]->Checked()) << i;
        EXPECT_EQ(dlg.Zones(), zones[i]) << i;
    }
    dlg.SetEclipseType("P");
    Shot(&dlg, "location-list-lunar.png");
    dlg.Hide();
}

TEST_F(LocationDialogs, TimeShiftModeIsTheItemIndex)
{
    TTimeShiftModeDlg dlg(nullptr);
    // Mode 2 selects the third item, "Standard time zone": the mode is the item index.
    dlg.SetTimeShiftMode(2);
    EXPECT_EQ(dlg.CBTimeShiftMode->Text(), "Standard time zone");
    dlg.CBTimeShiftMode->SetItemIndex(1);
    // The change handler is called by hand after SetItemIndex, and TimeShiftMode then reads 1.
    dlg.CBTimeShiftModeChange();
    EXPECT_EQ(dlg.TimeShiftMode(), 1);
    dlg.Show();
    Shot(&dlg, "time-shift-mode.png");
    dlg.Hide();
}

TEST_F(LocationDialogs, MapDefaultsWidthsAreFloatEdits)
{
    TDefaultsDlg dlg(nullptr);
    TMapData file = StandardMapData;
    file.CEMScale = 0.25;
    SaveMapDataFile(H("europe.map"), file);
    dlg.SetMapFileName(H("europe.map"));
    // All four width edits show four decimals. Only the total line's width may reach 10; the
    // others are bounded by 1.
    for (TFloatEdit* e : {dlg.ECEMScale, dlg.ECEMWidth, dlg.ECETWidth, dlg.EVBLWidth}) {
        EXPECT_EQ(e->Digits(), 4);
        // The total line's width goes to 10, as in the options and the file reader.
        EXPECT_EQ(e->MaxValue(), e == dlg.ECETWidth ? 10.0L : 1.0L);
    }
    dlg.Show();
    // 1.5 is above the scale edit's maximum of 1. The value stays 0.25, the text is rewritten from
    // it, and the message gives the range 0.01 to 1.
    dlg.ECEMScale->SetText("1.5");
    EXPECT_EQ(dlg.ECEMScale->Value(), 0.25L);
    EXPECT_EQ(dlg.ECEMScale->Text(), "0.2500");
    EXPECT_EQ(Dialogs->Calls.back().Text, "The value is out of range (0.01 .. 1).");
    Shot(&dlg, "map-defaults-float.png");
    dlg.Hide();
}

// ------------------------------------------------------ the map's right button

TEST_F(LocationDialogs, RightButtonEditsTheFirstLocationNearby)
{
    TObserverDataList& list = Form->LocationList();
    list.Clear();
    list.Add(Place("First", -10, 20));
    // A second place 0.05 degrees away, close enough that the click reaches both. Only the first
    // in the list is edited.
    list.Add(Place("Second", -10.05, 20.05));
    int x = 0, y = 0;
    ASSERT_TRUE(GeoToPixel(Form->EclipseMap().MapData, 20, -10, x, y));
    std::string caption;
    WhenShown([&](TCustomForm* f) {
        auto* dlg = dynamic_cast<TAddLocationDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        caption = dlg->Caption();
        EXPECT_EQ(dlg->ELocation->Text(), "First");
        dlg->ELocation->SetText("First edited");
        dlg->OKBtn->Click();
    });
    Form->SetModified(false);
    // The right click is 1 pixel off First's pixel. The editor opens with its name, and the
    // handler renames it.
    sim::Click(Form->PaintBox, x + 1, y + 1, TMouseButton::mbRight);
    EXPECT_EQ(caption, "Edit location");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Place(), "First edited");
    EXPECT_EQ(list[1]->Place(), "Second");
    // An edit that changed the place marks the document modified and shows the locations panel.
    EXPECT_TRUE(Form->Modified());
    EXPECT_TRUE(Form->LocationsPanel->Visible());
}

TEST_F(LocationDialogs, RightButtonAwayFromLocationsOffersANewOne)
{
    TObserverDataList& list = Form->LocationList();
    list.Clear();
    int x = 0, y = 0;
    // Latitude 40, longitude 30, which is 30 W, since longitudes are west-positive. The offered
    // name therefore contains " W, ".
    ASSERT_TRUE(GeoToPixel(Form->EclipseMap().MapData, 40, 30, x, y));
    std::string caption, name;
    // Queues a handler that records the caption and offered name, then presses OK or Cancel. The
    // captured strings outlive each click.
    auto answer = [&](bool ok) {
        WhenShown([&, ok](TCustomForm* f) {
            auto* dlg = dynamic_cast<TAddLocationDlg*>(f);
            ASSERT_NE(dlg, nullptr);
            caption = dlg->Caption();
            name = dlg->ELocation->Text();
            (ok ? dlg->OKBtn : dlg->CancelBtn)->Click();
        });
    };
    Form->SetModified(false);
    answer(false);
    sim::Click(Form->PaintBox, x, y, TMouseButton::mbRight);
    EXPECT_EQ(caption, "Add location to list");
    // With no place nearby, the name offered is a bracketed position text.
    EXPECT_EQ(name.front(), '[');
    EXPECT_NE(name.find(" W, "), std::string::npos) << name;
    // Cancel adds nothing and leaves the document unmodified.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(Form->Modified());
    answer(true);
    sim::Click(Form->PaintBox, x, y, TMouseButton::mbRight);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Place(), name);
    // The added place has the offered name and a zone of 0.
    EXPECT_EQ(list[0]->StdTimeZone(), 0);
    EXPECT_TRUE(Form->Modified());
}

} // namespace location_dlgs_test
