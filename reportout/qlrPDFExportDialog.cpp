// The PDF export's options dialog and the export filters' string table.

#include "reportout/qlrPDFExportDialog.h"

#include "reportout/qlrPDFSecurity.h"

#include <mutex>

#include "report/qlrRes.h"
#include "reportout/qlrFormParts.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

namespace {

// Looks up a resource string by its number. The 8700 and 8900 numbers come from kTable, which is
// loaded only once AddExportFilterStrings has run.
std::string R(int id) { return GetResourceString(id); }

// The form owns the new sheet, and SetPageControl places it in the page control. The caption is
// read through R, so its number must already be loaded.
gui::TTabSheet* Tab(gui::TForm* form, gui::TPageControl* pc, int caption)
{
    auto* t = new gui::TTabSheet(form);
    t->SetPageControl(pc);
    t->SetCaption(R(caption));
    return t;
}

// Each check box gets a fixed height of 17. The caller supplies the parent, position, width and
// caption number.
gui::TCheckBox* Check(gui::TForm* form, gui::TWinControl* parent, int l, int t, int w, int caption)
{
    auto* c = MakeControl<gui::TCheckBox>(form, parent, l, t, w, 17);
    c->SetCaption(R(caption));
    return c;
}

// The export filters' texts.  Only the entries of the PDF export are used
// by this program.
const char* const kTable =
    "<?xml version=\"1.1\" encoding=\"utf-8\"?>"
    "<Resources CodePage=\"1252\">"
    "<StrRes Name=\"8700\" Text=\"Export to PDF\"/>"
    "<StrRes Name=\"8701\" Text=\"Compressed\"/>"
    "<StrRes Name=\"8702\" Text=\"Embedded fonts\"/>"
    "<StrRes Name=\"8703\" Text=\"Print optimized\"/>"
    "<StrRes Name=\"8704\" Text=\"Outline\"/>"
    "<StrRes Name=\"8705\" Text=\"Background\"/>"
    "<StrRes Name=\"8706\" Text=\"Open after export\"/>"
    "<StrRes Name=\"8707\" Text=\"Adobe PDF file (*.pdf)|*.pdf\"/>"
    "<StrRes Name=\"8708\" Text=\".pdf\"/>"
    "<StrRes Name=\"8962\" Text=\"Security\"/>"
    "<StrRes Name=\"8963\" Text=\"Security settings\"/>"
    "<StrRes Name=\"8964\" Text=\"Owner password\"/>"
    "<StrRes Name=\"8965\" Text=\"User password\"/>"
    "<StrRes Name=\"8966\" Text=\"Print the document\"/>"
    "<StrRes Name=\"8967\" Text=\"Modify the document\"/>"
    "<StrRes Name=\"8968\" Text=\"Copy of text and graphics\"/>"
    "<StrRes Name=\"8969\" Text=\"Add or modify text annotations\"/>"
    "<StrRes Name=\"8970\" Text=\"PDF Security\"/>"
    "<StrRes Name=\"8971\" Text=\"Document information\"/>"
    "<StrRes Name=\"8972\" Text=\"Information\"/>"
    "<StrRes Name=\"8973\" Text=\"Title\"/>"
    "<StrRes Name=\"8974\" Text=\"Author\"/>"
    "<StrRes Name=\"8975\" Text=\"Subject\"/>"
    "<StrRes Name=\"8976\" Text=\"Keywords\"/>"
    "<StrRes Name=\"8977\" Text=\"Creator\"/>"
    "<StrRes Name=\"8978\" Text=\"Producer\"/>"
    "<StrRes Name=\"8979\" Text=\"Authentification\"/>"
    "<StrRes Name=\"8980\" Text=\"Permissions\"/>"
    "<StrRes Name=\"8981\" Text=\"Viewer\"/>"
    "<StrRes Name=\"8982\" Text=\"Viewer preferences\"/>"
    "<StrRes Name=\"8983\" Text=\"Hide toolbar\"/>"
    "<StrRes Name=\"8984\" Text=\"Hide menubar\"/>"
    "<StrRes Name=\"8985\" Text=\"Hide window user interface\"/>"
    "<StrRes Name=\"8986\" Text=\"Fit window\"/>"
    "<StrRes Name=\"8987\" Text=\"Center window\"/>"
    "<StrRes Name=\"8988\" Text=\"Print scaling\"/>"
    "<StrRes Name=\"8989\" Text=\"Confirmation Reading\"/>"
    "<StrRes Name=\"PDFexport\" Text=\"PDF file\"/>"
    "</Resources>";

} // namespace

// Returns the string literal itself, so the pointer stays valid for the program's whole run.
const char* ExportFilterStringTable() { return kTable; }

void AddExportFilterStrings()
{
    // call_once merges the table into the resources a single time, however many dialogs are built
    // or threads call this. Any other caller waits until the first merge has finished.
    static std::once_flag once;
    std::call_once(once, [] { GetResources().AddXML(kTable); });
}

TqlrPDFExportDialog::TqlrPDFExportDialog(rtl::TComponent* owner) : gui::TForm(owner)
{
    // This must come before every caption below that uses an 87xx or 89xx number. Otherwise those
    // lookups would run before the table is loaded.
    AddExportFilterStrings();
    SetBorderStyle(gui::TBorderStyle::bsDialog);
    gui::TForm::SetPosition(gui::TPosition::poScreenCenter);
    SetClientSize(292, 321);
    // With key preview on, the form sees F1 before the focused control does. That way help opens
    // from any control in the dialog.
    SetKeyPreview(true);
    SetCaption(R(8700));
    OnKeyDown = [this](rtl::TObject*, uint16_t& key, gui::TShiftState) {
        if (key == gui::VK_F1) GetResources().Help(this);
    };

    PageControl1 = MakeControl<gui::TPageControl>(this, this, 4, 4, 285, 277);
    ExportPage = Tab(this, PageControl1, 107);
    InfoPage = Tab(this, PageControl1, 8972);
    SecurityPage = Tab(this, PageControl1, 8962);
    ViewerPage = Tab(this, PageControl1, 8981);
    // The export page is shown first, whichever order the tabs were made in.
    PageControl1->SetActivePage(ExportPage);

    GroupPageRange = MakeControl<gui::TGroupBox>(this, ExportPage, 4, 4, 268, 128);
    GroupPageRange->SetCaption(R(7));
    AllRB = MakeControl<gui::TRadioButton>(this, GroupPageRange, 12, 20, 150, 17);
    AllRB->SetCaption(R(3));
    // All pages is the default range until the user picks another.
    AllRB->SetChecked(true);
    CurPageRB = MakeControl<gui::TRadioButton>(this, GroupPageRange, 12, 40, 150, 17);
    CurPageRB->SetCaption(R(4));
    PageNumbersRB = MakeControl<gui::TRadioButton>(this, GroupPageRange, 12, 60, 70, 17);
    PageNumbersRB->SetCaption(R(5));
    PageNumbersE = MakeControl<gui::TEdit>(this, GroupPageRange, 84, 58, 172, 21);
    // Any change to the field selects the page-numbers button. A range typed without clicking that
    // button still counts as the chosen range.
    PageNumbersE->OnChange = [this](rtl::TObject*) { PageNumbersRB->SetChecked(true); };
    // Digits, "," and "-" only (and backspace).
    PageNumbersE->OnKeyPress = [](rtl::TObject*, char16_t& key) {
        // Setting key to 0 drops the keystroke. For example, typing "3-5, 8" leaves "3-5,8",
        // because the space is dropped.
        if (key != 8 && key != u',' && key != u'-' && (key < u'0' || key > u'9')) key = 0;
    };
    DescrL = MakeControl<gui::TLabel>(this, GroupPageRange, 12, 84, 244, 40);
    // With auto-size off and word wrap on, the label keeps its 244 by 40 box and wraps its text
    // onto further lines.
    DescrL->SetAutoSize(false);
    DescrL->SetWordWrap(true);
    DescrL->SetCaption(R(9));

    GroupQuality = MakeControl<gui::TGroupBox>(this, ExportPage, 4, 136, 268, 108);
    GroupQuality->SetCaption(R(8));
    CompressedCB = Check(this, GroupQuality, 12, 20, 120, 8701);
    EmbeddedCB = Check(this, GroupQuality, 12, 40, 120, 8702);
    PrintOptCB = Check(this, GroupQuality, 12, 60, 120, 8703);
    OutlineCB = Check(this, GroupQuality, 140, 20, 120, 8704);
    BackgrCB = Check(this, GroupQuality, 140, 40, 120, 8705);
    OpenCB = Check(this, GroupQuality, 12, 82, 240, 8706);

    DocInfoGB = MakeControl<gui::TGroupBox>(this, InfoPage, 4, 4, 268, 200);
    DocInfoGB->SetCaption(R(8971));
    // Holding pointers to the members lets one loop fill all six label and edit pairs. Index i
    // joins label i, edit i and caption 8973 + i, so Title through Producer come in table order.
    gui::TLabel** labels[] = {&TitleL, &AuthorL, &SubjectL, &KeywordsL, &CreatorL, &ProducerL};
    gui::TEdit** edits[] = {&TitleE, &AuthorE, &SubjectE, &KeywordsE, &CreatorE, &ProducerE};
    // Rows are 28 apart, and each label sits 4 lower than its edit. For example, at i = 2 the
    // Subject label's top is 80 and its edit's is 76.
    for (int i = 0; i < 6; ++i) {
        *labels[i] = MakeControl<gui::TLabel>(this, DocInfoGB, 12, 24 + 28 * i, 70, 16);
        (*labels[i])->SetCaption(R(8973 + i));
        *edits[i] = MakeControl<gui::TEdit>(this, DocInfoGB, 88, 20 + 28 * i, 168, 21);
    }

    SecGB = MakeControl<gui::TGroupBox>(this, SecurityPage, 4, 4, 268, 84);
    SecGB->SetCaption(R(8979));
    OwnPassL = MakeControl<gui::TLabel>(this, SecGB, 12, 24, 100, 16);
    OwnPassL->SetCaption(R(8964));
    OwnPassE = MakeControl<gui::TEdit>(this, SecGB, 120, 20, 136, 21);
    // Typed password characters are shown as asterisks.
    OwnPassE->SetPasswordChar(u'*');
    UserPassL = MakeControl<gui::TLabel>(this, SecGB, 12, 52, 100, 16);
    UserPassL->SetCaption(R(8965));
    UserPassE = MakeControl<gui::TEdit>(this, SecGB, 120, 48, 136, 21);
    UserPassE->SetPasswordChar(u'*');
    PermGB = MakeControl<gui::TGroupBox>(this, SecurityPage, 4, 92, 268, 104);
    PermGB->SetCaption(R(8980));
    PrintCB = Check(this, PermGB, 12, 20, 244, 8966);
    ModCB = Check(this, PermGB, 12, 40, 244, 8967);
    CopyCB = Check(this, PermGB, 12, 60, 244, 8968);
    AnnotCB = Check(this, PermGB, 12, 80, 244, 8969);

    ViewerGB = MakeControl<gui::TGroupBox>(this, ViewerPage, 4, 4, 268, 150);
    ViewerGB->SetCaption(R(8982));
    HideToolbarCB = Check(this, ViewerGB, 12, 20, 244, 8983);
    HideMenubarCB = Check(this, ViewerGB, 12, 40, 244, 8984);
    HideWindowUICB = Check(this, ViewerGB, 12, 60, 244, 8985);
    FitWindowCB = Check(this, ViewerGB, 12, 80, 244, 8986);
    CenterWindowCB = Check(this, ViewerGB, 12, 100, 244, 8987);
    PrintScalingCB = Check(this, ViewerGB, 12, 120, 244, 8988);

    OkB = MakeControl<gui::TButton>(this, this, 126, 287, 75, 25);
    OkB->SetCaption(R(1));
    OkB->SetDefault(true);
    // Clicking OK closes the form with mrOk. OnCloseQuery checks for that value before anything
    // else.
    OkB->SetModalResult(gui::mrOk);
    CancelB = MakeControl<gui::TButton>(this, this, 206, 287, 75, 25);
    CancelB->SetCaption(R(2));
    CancelB->SetCancel(true);
    CancelB->SetModalResult(gui::mrCancel);

    // OK with a password the file cannot be keyed with says so and stays open
    // on the passwords.
    OnCloseQuery = [this](rtl::TObject*, bool& canClose) {
        // Cancel, Escape and closing the window all skip the check, so the passwords are tested
        // only when the result is mrOk.
        if (ModalResult() != gui::mrOk) return;
        std::string bytes;
        // The owner password is tested first, and the loop stops at the first failure. If both
        // passwords fail, the owner field is the one that gets focus.
        for (gui::TEdit* password : {OwnPassE, UserPassE}) {
            // A password that PasswordToDocEncoding accepts lets the loop go on to the next one.
            if (PasswordToDocEncoding(password->Text(), bytes)) continue;
            // The close is cancelled before the message box appears, so the dialog stays open
            // whatever happens next.
            canClose = false;
            // The watch notes whether the form is freed while the modal message box is up. Gone()
            // stops the code from touching members of a freed form.
            const rtl::TFreeWatch self(this);
            gui::MessageDlg(PasswordEncodingMessage(), gui::TMsgDlgType::mtError, {gui::TMsgDlgBtn::mbOK});
            if (self.Gone()) return;
            // The security tab is activated first so the field is on a visible page. CanFocus
            // guards the SetFocus call in case the field cannot take focus.
            PageControl1->SetActivePage(SecurityPage);
            if (password->CanFocus()) password->SetFocus();
            return;
        }
    };

    SaveDialog1 = new gui::TSaveDialog(this);
    // ofNoChangeDir keeps the process's current directory as it was after the user picks a file.
    SaveDialog1->Options = {gui::TOpenOption::ofHideReadOnly, gui::TOpenOption::ofNoChangeDir,
                            gui::TOpenOption::ofEnableSizing};
    // Both the filter and the default extension come from kTable, so they depend on the
    // constructor having called AddExportFilterStrings first.
    SaveDialog1->Filter = R(8707);
    SaveDialog1->DefaultExt = R(8708);
}

} // namespace qlr
