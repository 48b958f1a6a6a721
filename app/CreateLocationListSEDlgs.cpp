/*
 * Builds the dialog for a location list by magnitude limit, with check boxes for maximum eclipse
 * visible and for locations in the map only. The setters push the caller's values into the
 * controls, and the check boxes' clicks copy them back into the fields. The limit is read from the
 * edit only in OKBtnClick, which keeps the dialog open when the text is refused or exceeds the
 * maximum last given to SetMaxMagnitude.
 */
#include "app/CreateLocationListSEDlgs.h"

#include "platform/gui/Dialogs.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

TCreateLocationListSEDlg::TCreateLocationListSEDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Create location list");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(272, 150);
    Label1 = new TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(12, 16, 100, 16);
    Label1->SetCaption("Magnitude limit:");
    EMagLimit = new TFloatEdit(this);
    EMagLimit->SetParent(this);
    EMagLimit->SetBounds(116, 12, 64, 22);
    EMagLimit->SetAlignment(TAlignment::taRightJustify);
    EMagLimit->SetDigits(4);
    // This caps the edit at 1.0; a lower maximum for the eclipse is checked only in OKBtnClick.
    EMagLimit->SetMaxValue(1.0);
    // The edit shows 0.8 until SetMagnitude puts the caller's value in.
    EMagLimit->SetValue(0.8);
    LInfo = new TLabel(this);
    LInfo->SetParent(this);
    LInfo->SetBounds(116, 38, 150, 16);
    LInfo->SetCaption("");
    CBMaximumVisible = new htmltext::THTMLCheckBox(this);
    CBMaximumVisible->SetParent(this);
    CBMaximumVisible->SetBounds(12, 62, 250, 20);
    CBMaximumVisible->SetCaption("Maximum eclipse visible");
    CBMaximumVisible->SetButtonType(htmltext::TButtonType::btFlat);
    CBMaximumVisible->OnClick = [this](rtl::TObject*) { FMaximumVisible = CBMaximumVisible->Checked(); };
    CBOnlyLocationsInMap = new htmltext::THTMLCheckBox(this);
    CBOnlyLocationsInMap->SetParent(this);
    CBOnlyLocationsInMap->SetBounds(12, 84, 250, 20);
    CBOnlyLocationsInMap->SetCaption("Locations in map only");
    CBOnlyLocationsInMap->SetButtonType(htmltext::TButtonType::btFlat);
    CBOnlyLocationsInMap->OnClick = [this](rtl::TObject*) {
        FLocationsInMapOnly = CBOnlyLocationsInMap->Checked();
    };
    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(94, 114, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    OKBtn->OnClick = [this](rtl::TObject*) { OKBtnClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(180, 114, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    OnShow = [this](rtl::TObject*) {
        // CanFocus is checked first, so a hidden or disabled edit is not given the focus.
        if (EMagLimit->CanFocus()) EMagLimit->SetFocus();
    };
}

void TCreateLocationListSEDlg::SetMagnitude(double value)
{
    FMagnitude = value;
    EMagLimit->SetValue(value);
}

void TCreateLocationListSEDlg::SetMaxMagnitude(double value)
{
    FMaxMagnitude = value;
    // A maximum of 1.0 or more hides the note and is stored as 2.0, so any limit the edit accepts
    // passes. Below 1.0, for example 0.9537, the note reads "max. magnitude is 0.9537" and OK
    // refuses a limit of 0.96.
    if (value >= 1.0) {
        LInfo->SetCaption("");
        FMaxMagnitude = 2.0;
    } else {
        LInfo->SetCaption("max. magnitude is " + rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 15, 4));
    }
}

void TCreateLocationListSEDlg::SetMaximumVisible(bool value)
{
    FMaximumVisible = value;
    CBMaximumVisible->SetChecked(value);
}

void TCreateLocationListSEDlg::SetLocationsInMapOnly(bool value)
{
    FLocationsInMapOnly = value;
    CBOnlyLocationsInMap->SetChecked(value);
}

void TCreateLocationListSEDlg::OKBtnClick()
{
    // A text the edit refuses (its message told why) keeps the dialog open
    // for a correction; the list is not made from the limit shown before.
    if (!EMagLimit->CommitText()) {
        SetModalResult(mrNone);
        return;
    }
    FMagnitude = static_cast<double>(EMagLimit->Value());
    if (FMagnitude > FMaxMagnitude) {
        ShowMessage("The limiting magnitude exceeds the allowed range.");
        // mrNone overrides the button's mrOk, so the dialog stays open with the refused limit
        // still in the edit.
        SetModalResult(mrNone);
    }
}

} // namespace app
