/*
 * Builds a modal dialog in code where the user either lets the program detect the ephemeris
 * installation folder or types or picks one, and sees at once whether it is usable. The checkbox
 * and SetAutoDetectPathToTE disable the folder edit while detection is on. A detected or set path
 * is kept in FTEInstallationPath and shown in the edit. EPathToTEChange runs on the edit's change
 * event: it takes the typed folder, checks its version and writes and colours the message. OK and
 * Cancel close the dialog with their modal results.
 */
#include "app/PathToTEDlgs.h"

#include "app/SEPaths.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

TPathToTEDlg::TPathToTEDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Tolmira Ephemeris Installation");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(440, 200);

    CBAutoDetectPath = new TCheckBox(this);
    CBAutoDetectPath->SetParent(this);
    CBAutoDetectPath->SetBounds(12, 12, 200, 20);
    CBAutoDetectPath->SetCaption("&Auto-detect");
    CBAutoDetectPath->OnClick = [this](rtl::TObject*) { CBAutoDetectPathClick(); };

    // The folder edit: its button and F4 open the folder dialog; typed and
    // chosen folders alike reach EPathToTEChange.
    EPathToTE = new controls::TExDirectoryEdit(this);
    EPathToTE->SetParent(this);
    EPathToTE->SetBounds(12, 60, 249, 19);
    EPathToTE->SetLabelPosition(controls::TExEdit::TLabelPosition::lpTopLeft);
    EPathToTE->SetLabelAlwaysEnabled(true);
    EPathToTE->SetLabelCaption("Tolmira Ephemeris installation directory");
    EPathToTE->SetButtonStyle(controls::TButtonStyle::bsButton);
    EPathToTE->SetButtonWidth(18);
    EPathToTE->SetBrowseDialogText("Select Directory");
    EPathToTE->OnChange = [this](rtl::TObject*) { EPathToTEChange(); };

    LMessage = new TLabel(this);
    LMessage->SetParent(this);
    LMessage->SetAutoSize(false);
    LMessage->SetWordWrap(true);
    LMessage->SetBounds(12, 92, 416, 34);
    LMessage->SetCaption("Message");

    LTEHomePage = new TLabel(this);
    LTEHomePage->SetParent(this);
    LTEHomePage->SetBounds(12, 166, 220, 16);
    LTEHomePage->SetCaption("visit Tolmira Ephemeris home page");
    LTEHomePage->Font()->SetColor(clBlue);
    LTEHomePage->Font()->SetStyle({TFontStyle::fsUnderline});
    LTEHomePage->SetCursor(crHandPoint);
    // Opens the sibling web page through the shell; the handler needs no state of the form.
    LTEHomePage->OnClick = [](rtl::TObject*) { ShellOpenOrTell(SiblingWebPage); };

    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(262, 162, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    // Each button closes the modal dialog with its own result; OK is the default button and Cancel
    // the cancel button.
    OKBtn->SetModalResult(mrOk);
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(348, 162, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
}

void TPathToTEDlg::SetAutoDetectPathToTE(bool value)
{
    // Only the state and the controls change here; unlike a click on the box, no folder is
    // detected.
    FAutoDetectPathToTE = value;
    CBAutoDetectPath->SetChecked(value);
    EPathToTE->SetEnabled(!value);
}

namespace {

// A folder name of bytes that are no UTF-8 (which the file system allows)
// as the edit can show it: those bytes as U+FFFD.
std::string Shown(const std::string& path) { return rtl::UTF16ToUTF8(rtl::UTF8ToUTF16(path)); }

} // namespace

// The path is kept as given while the user leaves the shown text alone.
void TPathToTEDlg::SetTEInstallationPath(const std::string& value)
{
    // Blank text, spaces only included, becomes an empty path rather than a bare delimiter;
    // otherwise the untrimmed value gets a trailing delimiter.
    const std::string path = rtl::Trim(value).empty() ? "" : rtl::IncludeTrailingPathDelimiter(value);
    FTEInstallationPath = path;
    EPathToTE->SetText(Shown(path));
}

void TPathToTEDlg::CBAutoDetectPathClick()
{
    FAutoDetectPathToTE = CBAutoDetectPath->Checked();
    EPathToTE->SetEnabled(!FAutoDetectPathToTE);
    // Detection runs only when the box is turned on; turning it off keeps the last path so it can
    // be edited.
    if (FAutoDetectPathToTE) SetTEInstallationPath(FindSiblingFolder());
}

void TPathToTEDlg::EPathToTEChange()
{
    const std::string text = rtl::Trim(EPathToTE->Text());
    const std::string path = text.empty() ? "" : rtl::IncludeTrailingPathDelimiter(text);
    // The stored path is replaced only when the edit's text differs from the shown form of it. A
    // folder with non-UTF-8 bytes set by code therefore keeps its exact bytes until the user
    // changes the text.
    if (path != Shown(FTEInstallationPath)) FTEInstallationPath = path;
    // Codes 0 and 1 count as found, 2 as too old, and any other value as not found.
    switch (CheckSiblingVersion(FTEInstallationPath)) {
    case 0:
    case 1:
        LMessage->SetCaption("Tolmira Ephemeris installation has been found.");
        LMessage->Font()->SetColor(clBlack);
        break;
    case 2:
        LMessage->SetCaption("Tolmira Ephemeris v4.0 or higher is required.");
        LMessage->Font()->SetColor(clRed);
        break;
    default:
        LMessage->SetCaption("Tolmira Ephemeris installation has NOT been found.");
        LMessage->Font()->SetColor(clRed);
        break;
    }
}

} // namespace app
