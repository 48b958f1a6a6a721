// TAddLocationDlg: edits one location's name, country, coordinates and
// standard time zone.
// Rule: the dialog works on its own copy; the caller hands a location in
// with SetLocation and, after OK, takes Location() over with Assign.
//   TAddLocationDlg dlg(nullptr);
//   dlg.SetCaption("Edit location");
//   dlg.SetLocation(place);
//   if (dlg.ShowModal() == gui::mrOk) place->Assign(dlg.Location());
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ObserverDataLists.h"
#include "controls/ExCombo.h"
#include "controls/ExEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace app {

// "+1:00", "-3:30", "+0:00": sign, whole hours, ":" and two-digit minutes
// of a zone offset in seconds (seconds dropped).
std::string FormatTimeZone(int32_t seconds);
// The seconds east of UTC a time zone text stands for: an abbreviation
// (CET) or hours and minutes ("+5:30", "-3:30"), below a day either way.
// Otherwise nothing, and refusal names the text and the form expected.
std::optional<int32_t> ReadTimeZone(const std::string& typed, std::string& refusal);

class TAddLocationDlg : public gui::TForm {
public:
    explicit TAddLocationDlg(rtl::TComponent* owner);

    controls::TExEdit *ELocation, *ELongitude, *ELatitude;
    controls::TExComboBox *CBTimeShift, *CBCountry;
    gui::TButton *OKBtn, *CancelBtn;

    TObserverData* Location() const { return FLocation.get(); }
    // Copies value and shows it.
    void SetLocation(const TObserverData* value);

    // Each takes its field's text when it parses (else the old value
    // stays) and shows the stored value again.
    // Each reads its field into the location; false (the text kept as
    // typed) when the text is not a position or zone.
    bool ELongitudeExit();
    bool ELatitudeExit();
    bool CBTimeShiftExit();
    // Takes every field, the place as "Name (Country)" or the name alone.
    void OKBtnClick();

private:
    std::unique_ptr<TObserverData> FLocation;
    // Why the last field read was refused.
    std::string FRefusal;
    // The texts SetLocation showed: a field left as shown keeps the stored
    // value (the texts round seconds and cut long places).
    std::string FShownLongitude, FShownLatitude, FShownZone, FShownName, FShownCountry;
    long double FStoredLongitude = 0, FStoredLatitude = 0;
    int32_t FStoredZone = 0;
    std::string FStoredPlace;
};

// Asks for a new location in the add dialog ("Add location to list"),
// starting from an empty place at 0°, 0°; nullptr when the user cancels.
std::unique_ptr<TObserverData> AskNewLocation();

} // namespace app
