/*
 * Builds the dialog that sets up a location list from zones: a check box for locations in the map
 * only, and six radio buttons whose tags pick a set of visibility zones through ZonesOfButton. A
 * click stores that set in FZones. SetEclipseType turns off the buttons whose phases the given
 * type lacks.
 */
#include "app/CreateLocationListLEDlgs.h"

#include "controls/ExGroupBox.h"

namespace app {

using namespace gui;

// Tag 0 gives zone 6 alone, and each higher tag widens the set by one zone on both sides: tag 2
// gives 4..8 and tag 5 gives 1..11. Any other tag gives an empty set.
TZones TCreateLocationListLEDlg::ZonesOfButton(int tag)
{
    switch (tag) {
    case 0: return {6};
    case 1: return {5, 6, 7};
    case 2: return {4, 5, 6, 7, 8};
    case 3: return {3, 4, 5, 6, 7, 8, 9};
    case 4: return {2, 3, 4, 5, 6, 7, 8, 9, 10};
    case 5: return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    default: return {};
    }
}

TCreateLocationListLEDlg::TCreateLocationListLEDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Create location list");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(272, 234);
    CBOnlyLocationsInMap = new TCheckBox(this);
    CBOnlyLocationsInMap->SetParent(this);
    CBOnlyLocationsInMap->SetBounds(12, 12, 240, 20);
    CBOnlyLocationsInMap->SetCaption("Locations in map only");
    // The click copies the box into the field, and SetLocationsInMapOnly copies the field into the
    // box, so both stay equal whichever side changes.
    CBOnlyLocationsInMap->OnClick = [this](rtl::TObject*) {
        FLocationsInMapOnly = CBOnlyLocationsInMap->Checked();
    };
    GB = new controls::TExGroupBox(this);
    GB->SetParent(this);
    GB->SetBounds(12, 40, 248, 150);
    GB->SetBorderColor(clBlack);
    // The captions are in tag order, so caption i labels the zone set of ZonesOfButton(i).
    static const char* const captions[] = {"entire eclipse visible",           "entire partial phase visible",
                                           "entire total phase visible",       "any part of total phase visible",
                                           "any part of partial phase visible", "any part of eclipse visible"};
    for (int i = 0; i < 6; ++i) {
        RB[i] = new htmltext::THTMLRadioButton(this);
        RB[i]->SetParent(GB);
        RB[i]->SetBounds(10, 12 + 22 * i, 228, 20);
        // RBClick receives this index, and ZonesOfButton turns it into the zone set.
        RB[i]->SetTag(i);
        RB[i]->SetButtonType(htmltext::TButtonType::btFlat);
        // All six share group 1, so checking one unchecks the others.
        RB[i]->SetGroupIndex(1);
        RB[i]->SetCaption(captions[i]);
        RB[i]->OnClick = [this, i](rtl::TObject*) { RBClick(i); };
    }
    RB[0]->SetChecked(true);
    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(94, 198, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(180, 198, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
}

void TCreateLocationListLEDlg::SetLocationsInMapOnly(bool value)
{
    FLocationsInMapOnly = value;
    CBOnlyLocationsInMap->SetChecked(value);
}

void TCreateLocationListLEDlg::SetEclipseType(const std::string& value)
{
    FEclipseType = value;
    // With "T", buttons 1 to 4 are enabled; with "P", only 1 and 4. Any other value disables all
    // four, leaving buttons 0 and 5.
    const bool partial = value == "T" || value == "P";
    const bool total = value == "T";
    RB[1]->SetEnabled(partial);
    RB[4]->SetEnabled(partial);
    RB[2]->SetEnabled(total);
    RB[3]->SetEnabled(total);
}

void TCreateLocationListLEDlg::RBClick(int tag) { FZones = ZonesOfButton(tag); }

} // namespace app
