/*
 * Builds the location dialog and the time zone text helpers it relies on. SetLocation copies a
 * location into the dialog's own TObserverData, shows its fields, and records both the texts as
 * shown and the exact stored values. Each exit handler compares its field's text with what was
 * shown: an unchanged text restores the stored value, and a changed one is parsed. OKBtnClick runs
 * the three readers in order and keeps the dialog open on the first refusal, then builds the place
 * string. AskNewLocation runs this sequence for a blank location and copies the result out only
 * when the dialog returns mrOk.
 */
#include "app/AddLocationDlgs.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "app/XmlFiles.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

namespace {

// Drop-down choices for the zone box: whole-hour offsets from -12:00 to +12:00, then
// abbreviations. Every abbreviation listed here has an entry in ZoneAbbreviations, so ReadTimeZone
// can translate any picked item.
const char* const TimeShiftItems[] = {
    "-12:00", "-11:00", "-10:00", "-9:00", "-8:00", "-7:00", "-6:00", "-5:00", "-4:00", "-3:00", "-2:00",
    "-1:00",  "+0:00",  "+1:00",  "+2:00", "+3:00", "+4:00", "+5:00", "+6:00", "+7:00", "+8:00", "+9:00",
    "+10:00", "+11:00", "+12:00", "ACST",  "AEST",  "AKST",  "AST",   "AWST",  "CET",   "CST",   "CXT",
    "EDT",    "EET",    "EST",    "HAST",  "MEZ",   "MST",   "NFT",   "NST",   "PST",   "UTC"};

// The zone abbreviations the time zone box understands.
const std::pair<const char*, const char*> ZoneAbbreviations[] = {
    {"UTC", "0:00"},    {"NFT", "+11:30"},  {"AEST", "+10:00"}, {"ACST", "+9:30"}, {"AWST", "+8:00"},
    {"CXT", "+7:00"},   {"HAST", "-10:00"}, {"AKST", "-9:00"},  {"PST", "-8:00"},  {"CST", "-6:00"},
    {"EST", "-5:00"},   {"EDT", "-4:00"},   {"NST", "-3:30"},   {"AST", "-3:00"},  {"CET", "+1:00"},
    {"MEZ", "+1:00"},   {"EET", "+2:00"},   {"MST", "-7:00"}};

// These only fill the country drop-down. OKBtnClick takes whatever text the box holds, whether it
// is listed or not.
const char* const Countries[] = {
    "Afghanistan", "Albania", "Algeria", "Andorra", "Angola", "Antigua and Barbuda", "Argentina", "Armenia",
    "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium",
    "Belize", "Benin", "Bhutan", "Bolivia", "Bosnia and Herzegovina", "Botswana", "Brazil", "Brunei", "Bulgaria",
    "Burkina Faso", "Burma", "Burundi", "Cambodia", "Cameroon", "Canada", "Cape Verde",
    "Central African Republic", "Chad", "Chile", "China", "Colombia", "Comoros", "Congo", "Costa Rica",
    "Cote d'Ivoire", "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica",
    "Dominican Republic", "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia",
    "Ethiopia", "Fiji", "Finland", "France", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Greece",
    "Grenada", "Guatemala", "Guinea", "Guinea-Bissau", "Guyana", "Haiti", "Holy See", "Honduras", "Hong Kong",
    "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland", "Israel", "Italy", "Jamaica", "Japan",
    "Jordan", "Kazakhstan", "Kenya", "Kiribati", "Kosovo", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon",
    "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau", "Macedonia",
    "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands", "Mauritania",
    "Mauritius", "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia", "Montenegro", "Morocco", "Mozambique",
    "Namibia", "Nauru", "Nepal", "Netherlands", "Netherlands Antilles", "New Zealand", "Nicaragua", "Niger",
    "Nigeria", "North Korea", "Norway", "Oman", "Pakistan", "Palau", "Palestinian Territories", "Panama",
    "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Poland", "Portugal", "Qatar", "Romania", "Russia",
    "Rwanda", "Saint Kitts and Nevis", "Saint Lucia", "Saint Vincent and the Grenadines", "Samoa", "San Marino",
    "Sao Tome and Principe", "Saudi Arabia", "Senegal", "Serbia", "Seychelles", "Sierra Leone", "Singapore",
    "Slovakia", "Slovenia", "Solomon Islands", "Somalia", "South Africa", "South Korea", "Spain", "Sri Lanka",
    "Sudan", "Suriname", "Swaziland", "Sweden", "Switzerland", "Syria", "Taiwan", "Tajikistan", "Tanzania",
    "Thailand", "Timor-Leste", "Togo", "Tonga", "Trinidad and Tobago", "Tunisia", "Turkey", "Turkmenistan",
    "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates", "United Kingdom", "Uruguay", "USA", "Uzbekistan",
    "Vanuatu", "Venezuela", "Vietnam", "Yemen", "Zambia", "Zimbabwe"};

// Goes through degrees, minutes and seconds, so a stored value and a freshly parsed one end up in
// the same formatted text in the edit.
std::string LongitudeText(long double radians)
{
    compute::TDMS dms;
    compute::RadiansToDMS(dms, radians);
    std::string text;
    compute::LongitudeToText(dms, text);
    return text;
}

// Latitude counterpart of LongitudeText, using the same radians-to-DMS conversion.
std::string LatitudeText(long double radians)
{
    compute::TDMS dms;
    compute::RadiansToDMS(dms, radians);
    std::string text;
    compute::LatitudeToText(dms, text);
    return text;
}

// Creates an edit owned and parented by form, at a fixed height of 21, with its caption label
// above its left edge.
controls::TExEdit* MakeEdit(TForm* form, int left, int top, int width, const std::string& label)
{
    auto* e = new controls::TExEdit(form);
    e->SetParent(form);
    e->SetBounds(left, top, width, 21);
    e->SetLabelPosition(controls::TExEdit::TLabelPosition::lpTopLeft);
    e->SetLabelCaption(label);
    return e;
}

// Combo counterpart of MakeEdit: flat and etched, with the same height and label placement.
controls::TExComboBox* MakeCombo(TForm* form, int left, int top, int width, const std::string& label)
{
    auto* c = new controls::TExComboBox(form);
    c->SetParent(form);
    c->SetFlat(true);
    c->SetEtched(true);
    c->SetBounds(left, top, width, 21);
    c->SetLabelPosition(controls::TLabelPosition::lpTopLeft);
    c->SetLabelCaption(label);
    return c;
}

} // namespace

// Works on the absolute value so the sign is written once; widening to int64_t keeps abs defined
// even for the lowest int32_t. Example: -12600 gives a = 12600, hours 3, minutes 12600 % 3600 / 60
// = 30, so "-3:30". Zero prints "+0:00".
std::string FormatTimeZone(int32_t seconds)
{
    const int64_t a = std::abs(static_cast<int64_t>(seconds));
    // Leftover seconds are dropped: 3630 prints "+1:00".
    const int64_t minutes = a % 3600 / 60;
    return std::string(seconds < 0 ? "-" : "+") + rtl::IntToStr(a / 3600) + ":" + (minutes < 10 ? "0" : "") +
           rtl::IntToStr(minutes);
}

namespace {

// What a refusal quotes of a typed text: its start, printable.
std::string Quoted(const std::string& typed) { return "\"" + PrintableExcerpt(typed, 60) + "\""; }

// The offset a plain number of hours stands for, as the box wants it
// typed; "+1:00" for a number that is no offset.
std::string ZoneExample(const std::string& typed)
{
    long double hours = 0;
    // A plain number is read as hours and shown in the form the box accepts. For example, "5.5"
    // gives 5.5 * 3600 = 19800 seconds, which prints as "+5:30". A value of 24 hours or more gets
    // the generic example instead.
    if (rtl::TryStrToFloat(rtl::Trim(typed), hours) && std::fabs(hours) < 24)
        return FormatTimeZone(static_cast<int32_t>(std::lround(static_cast<double>(hours) * 3600)));
    return "+1:00";
}

} // namespace

// Trims the text and maps a known abbreviation to its offset text. It then parses the result as
// days with ParseDHMS and converts to whole seconds. Every failure sets refusal and returns
// nullopt; a success leaves refusal untouched.
std::optional<int32_t> ReadTimeZone(const std::string& typed, std::string& refusal)
{
    std::string text = rtl::Trim(typed);
    // Comparing in upper case lets "cet" or "Cet" match the table.
    const std::string upper = rtl::UpperCase(text);
    for (const auto& [abbreviation, offset] : ZoneAbbreviations)
        if (upper == abbreviation) {
            text = offset;
            break;
        }
    // A plain number would be a count of days (two days for "2"): no zone
    // the box could show again as one.  Offsets are hours and minutes,
    // below a day either way, so that what the box shows reads back.
    long double plain = 0;
    const bool isNumber = rtl::TryStrToFloat(text, plain);
    try {
        // Throwing sends a plain number to the same refusal as unparsable text, whose example then
        // reads that number as hours.
        if (isNumber) throw rtl::EConvertError("a plain number");
        long double days = 0;
        compute::ParseDHMS(text, days);
        // Rounding before the checks keeps the rounding error of a fractional day from leaving a
        // stray second that the whole-minute test would refuse.
        const long double seconds = std::round(days * 86400);
        // The negated comparison also refuses NaN. A full day (86400 seconds) or more in either
        // direction is refused.
        if (!(std::fabs(seconds) < 86400)) throw rtl::EConvertError("out of range");
        // The box shows hours and minutes: an offset with seconds would be
        // kept other than shown, and is refused naming the minutes either side.
        const auto whole = static_cast<int32_t>(seconds);
        if (whole % 60 != 0) {
            // The whole minutes either side that the box takes (below a
            // day either way).
            const int32_t earlier = whole - ((whole % 60) + 60) % 60;
            std::string offer;
            for (const int32_t minutes : {earlier, earlier + 60})
                if (std::abs(minutes) < 86400) offer += (offer.empty() ? "" : " or ") + FormatTimeZone(minutes);
            refusal = Quoted(typed) + " is not a time zone: the offset from UTC is kept in whole minutes; type " +
                      offer + ".";
            return std::nullopt;
        }
        return whole;
    } catch (const std::exception&) {
        refusal = Quoted(typed) + " is not a time zone: type the offset from UTC in hours and minutes, such as " +
                  ZoneExample(typed) + ", or an abbreviation such as CET.";
        return std::nullopt;
    }
}

// FLocation starts as a fresh TObserverData, so Location() has an object to return even before
// SetLocation is called.
TAddLocationDlg::TAddLocationDlg(rtl::TComponent* owner) : TForm(owner), FLocation(std::make_unique<TObserverData>())
{
    SetCaption("Location");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(360, 156);

    ELocation = MakeEdit(this, 12, 28, 190, "Location name");
    // Every place the lists read (up to their cap) is shown whole.
    ELocation->SetMaxLength(static_cast<int>(MaxPaintedTextBytes));
    CBCountry = MakeCombo(this, 212, 28, 136, "Country / Region");
    for (const char* c : Countries) CBCountry->Items()->Add(c);
    CBCountry->SetMaxLength(static_cast<int>(MaxPaintedTextBytes));
    CBCountry->OnExit = [this](rtl::TObject*) { CBTimeShiftExit(); };
    ELongitude = MakeEdit(this, 12, 80, 110, "Longitude");
    // Leaving a field reads it at once and normalises its text when it parses. The bool result is
    // dropped here, so a bad text stays quietly until OK runs the same reader again and reports
    // it.
    ELongitude->OnExit = [this](rtl::TObject*) { ELongitudeExit(); };
    ELatitude = MakeEdit(this, 132, 80, 110, "Latitude");
    ELatitude->OnExit = [this](rtl::TObject*) { ELatitudeExit(); };
    CBTimeShift = MakeCombo(this, 252, 80, 96, "Std. time zone");
    for (const char* z : TimeShiftItems) CBTimeShift->Items()->Add(z);
    CBTimeShift->SetDropDownCount(16);
    CBTimeShift->OnExit = [this](rtl::TObject*) { CBTimeShiftExit(); };

    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(182, 118, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    // On a refusal OKBtnClick sets the modal result to mrNone, which keeps the dialog open.
    // Otherwise this mrOk closes it.
    OKBtn->SetModalResult(mrOk);
    OKBtn->OnClick = [this](rtl::TObject*) { OKBtnClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(268, 118, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    OnShow = [this](rtl::TObject*) {
        // CanFocus guards against focusing an edit that cannot take the focus yet.
        if (ELocation->CanFocus()) ELocation->SetFocus();
    };
    // The edits keep Return for themselves: in this dialog it presses OK,
    // from whichever field.
    for (controls::TExEdit* e : {ELocation, ELongitude, ELatitude})
        e->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState shift) {
            // Only a bare Return is taken. Setting key to 0 stops the edit from handling it as
            // well.
            if (key != VK_RETURN || !shift.Empty()) return;
            key = 0;
            // Goes through the button's click, so the fields are validated exactly as for a mouse
            // press.
            OKBtn->Click();
        };
}

// Call before ShowModal: until then the shown texts are empty and every field counts as edited.
// The shown and stored values recorded here let each reader tell an untouched field from a changed
// one.
void TAddLocationDlg::SetLocation(const TObserverData* value)
{
    FLocation->Assign(value);
    ELongitude->SetText(LongitudeText(FLocation->GeoLongitude()));
    ELatitude->SetText(LatitudeText(FLocation->GeoLatitude()));
    std::string name, country;
    // Splits the place back into name and country, undoing the "Name (Country)" form that
    // OKBtnClick builds.
    TObserverDataList::SplitPlaceCountry(FLocation->Place(), name, country);
    ELocation->SetText(name);
    CBCountry->SetText(country);
    CBTimeShift->SetText(FormatTimeZone(FLocation->StdTimeZone()));
    // The texts are read back from the controls rather than the formatted strings. An untouched
    // control then compares equal even if it altered the text it was given, for example by
    // MaxLength.
    FShownLongitude = ELongitude->Text();
    FShownLatitude = ELatitude->Text();
    FShownZone = CBTimeShift->Text();
    FShownName = ELocation->Text();
    FShownCountry = CBCountry->Text();
    FStoredLongitude = FLocation->GeoLongitude();
    FStoredLatitude = FLocation->GeoLatitude();
    FStoredZone = FLocation->StdTimeZone();
    FStoredPlace = FLocation->Place();
}

// A text that reads as a position is taken; one that does not stays in the
// edit as typed, so that OK can name it (taking 0 degrees, or the previous
// value, would silently move the place).
bool TAddLocationDlg::ELongitudeExit()
{
    // An untouched text restores the exact stored radians. Re-parsing the rounded DMS text would
    // shift the position slightly.
    if (ELongitude->Text() == FShownLongitude) {
        FLocation->SetGeoLongitude(FStoredLongitude);
        return true;
    }
    try {
        compute::TDMS dms;
        compute::ParseLongitude(ELongitude->Text(), dms);
        // Parse errors arrive as exceptions. FLocation changes only when parsing succeeds.
        FLocation->SetGeoLongitude(compute::DMSToRadians(dms));
    } catch (const std::exception& e) {
        // The exception text is shortened and made printable before it goes into the message.
        FRefusal = Quoted(ELongitude->Text()) + " is not a longitude: " + PrintableExcerpt(e.what(), 120) + ".";
        return false;
    }
    // Rewrites the edit in the formatted form, so OK later parses this normalised text rather than
    // the user's spelling.
    ELongitude->SetText(LongitudeText(FLocation->GeoLongitude()));
    return true;
}

// Mirrors ELongitudeExit, using ParseLatitude and the latitude fields.
bool TAddLocationDlg::ELatitudeExit()
{
    if (ELatitude->Text() == FShownLatitude) {
        FLocation->SetGeoLatitude(FStoredLatitude);
        return true;
    }
    try {
        compute::TDMS dms;
        compute::ParseLatitude(ELatitude->Text(), dms);
        FLocation->SetGeoLatitude(compute::DMSToRadians(dms));
    } catch (const std::exception& e) {
        FRefusal = Quoted(ELatitude->Text()) + " is not a latitude: " + PrintableExcerpt(e.what(), 120) + ".";
        return false;
    }
    ELatitude->SetText(LatitudeText(FLocation->GeoLatitude()));
    return true;
}

// Same pattern for the zone: an untouched text restores the stored seconds, and otherwise
// ReadTimeZone decides and fills FRefusal on failure.
bool TAddLocationDlg::CBTimeShiftExit()
{
    if (CBTimeShift->Text() == FShownZone) {
        FLocation->SetStdTimeZone(FStoredZone);
        return true;
    }
    const std::optional<int32_t> seconds = ReadTimeZone(CBTimeShift->Text(), FRefusal);
    if (!seconds) return false;
    FLocation->SetStdTimeZone(*seconds);
    // Normalises the box; for example, a typed "cet" becomes "+1:00".
    CBTimeShift->SetText(FormatTimeZone(*seconds));
    return true;
}

// Checks longitude, latitude and zone in that order, then builds and length-checks the place.
void TAddLocationDlg::OKBtnClick()
{
    // The first field that does not read keeps the dialog open, with the
    // focus on it and a message saying why.
    const std::pair<bool (TAddLocationDlg::*)(), TWinControl*> fields[] = {
        {&TAddLocationDlg::ELongitudeExit, ELongitude},
        {&TAddLocationDlg::ELatitudeExit, ELatitude},
        {&TAddLocationDlg::CBTimeShiftExit, CBTimeShift}};
    for (const auto& [read, edit] : fields)
        if (!(this->*read)()) {
            // mrNone overrides the OK button's mrOk, so ShowModal keeps running.
            SetModalResult(mrNone);
            MessageDlg(PrintableExcerpt(FRefusal, 300), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            if (edit->CanFocus()) edit->SetFocus();
            return;
        }
    // Both place fields are untouched, so the stored place is kept byte for byte, even if the
    // shown name and country could not rebuild it exactly.
    if (ELocation->Text() == FShownName && CBCountry->Text() == FShownCountry) {
        FLocation->SetPlace(FStoredPlace);
        return;
    }
    // Example: "Paris" and "France" give "Paris (France)"; an empty country gives the name alone.
    const std::string name = rtl::Trim(ELocation->Text());
    const std::string country = rtl::Trim(CBCountry->Text());
    // The place is painted in the table, the map and the reports, and a
    // longer one is cut where it is read: it is refused here, whole.
    const std::string place = country.empty() ? name : name + " (" + country + ")";
    // The limit counts bytes, not characters, so text with multibyte characters reaches it sooner.
    if (place.size() > MaxPaintedTextBytes) {
        SetModalResult(mrNone);
        MessageDlg("The name and country take " + std::to_string(place.size()) + " bytes; a location keeps at most " +
                       std::to_string(MaxPaintedTextBytes) + ": shorten the name or the country.",
                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        if (ELocation->CanFocus()) ELocation->SetFocus();
        return;
    }
    FLocation->SetPlace(place);
}

// Sets every field explicitly, so the dialog starts from an empty place at 0°, 0° with zone +0:00.
// The dialog lives on the stack, so its Location() is copied out before the function returns.
std::unique_ptr<TObserverData> AskNewLocation()
{
    auto location = std::make_unique<TObserverData>();
    location->SetPlace("");
    location->SetGeoLatitude(0);
    location->SetGeoLongitude(0);
    location->SetGeoElevation(0);
    location->SetStdTimeZone(0);
    location->SetDSTs("");
    TAddLocationDlg dlg(nullptr);
    dlg.SetCaption("Add location to list");
    dlg.SetLocation(location.get());
    if (dlg.ShowModal() != gui::mrOk) return nullptr;
    location->Assign(dlg.Location());
    return location;
}

} // namespace app
