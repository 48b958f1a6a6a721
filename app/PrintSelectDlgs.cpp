/*
 * A modal dialog that asks whether to print the eclipse map or the location table and, for the
 * table, whether to preview it first. The two radio buttons share group index 1, so checking one
 * clears the other. Each click runs RadioClick, which copies both radio states into
 * FPrintEclipseMap and FPrintLocationTable and enables Preview only while the table is chosen. The
 * setters change a control and then resync the fields, so fields and controls stay in step. OK and
 * Cancel close the form with mrOk and mrCancel.
 */
#include "app/PrintSelectDlgs.h"

namespace app {

using namespace gui;

TPrintSelectDlg::TPrintSelectDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Print");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(300, 130);
    RBEclipseMap = new htmltext::THTMLRadioButton(this);
    RBEclipseMap->SetParent(this);
    RBEclipseMap->SetBounds(16, 12, 260, 20);
    RBEclipseMap->SetCaption("Print eclipse &map");
    RBEclipseMap->SetButtonType(htmltext::TButtonType::btFlat);
    RBEclipseMap->SetGroupIndex(1);
    RBLocationTable = new htmltext::THTMLRadioButton(this);
    RBLocationTable->SetParent(this);
    RBLocationTable->SetBounds(16, 36, 260, 20);
    RBLocationTable->SetCaption("Print location &table");
    RBLocationTable->SetButtonType(htmltext::TButtonType::btFlat);
    RBLocationTable->SetGroupIndex(1);
    CBPreview = new htmltext::THTMLCheckBox(this);
    CBPreview->SetParent(this);
    CBPreview->SetBounds(36, 60, 200, 20);
    CBPreview->SetCaption("&Preview");
    CBPreview->SetButtonType(htmltext::TButtonType::btFlat);
    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(124, 96, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(210, 96, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    RBEclipseMap->OnClick = [this](rtl::TObject*) { RadioClick(); };
    RBLocationTable->OnClick = [this](rtl::TObject*) { RadioClick(); };
    CBPreview->OnClick = [this](rtl::TObject*) { FPreview = CBPreview->Checked(); };
    // Starts with the map chosen; through RadioClick this also leaves Preview disabled.
    SetPrintEclipseMap(true);
}

void TPrintSelectDlg::RadioClick()
{
    FPrintEclipseMap = RBEclipseMap->Checked();
    FPrintLocationTable = RBLocationTable->Checked();
    CBPreview->SetEnabled(FPrintLocationTable);
}

void TPrintSelectDlg::SetPreview(bool value)
{
    // The field is set directly as well, because SetChecked may not raise OnClick.
    FPreview = value;
    CBPreview->SetChecked(value);
}

void TPrintSelectDlg::SetPrintEclipseMap(bool value)
{
    RBEclipseMap->SetChecked(value);
    RadioClick();
}

void TPrintSelectDlg::SetPrintLocationTable(bool value)
{
    RBLocationTable->SetChecked(value);
    RadioClick();
}

} // namespace app
