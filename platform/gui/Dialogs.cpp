// The dialog service: the desktop's Qt dialogs and the scripted one for
// tests; message box helpers, dialog components, xdg-open.
#include "platform/gui/Dialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>


#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QEventLoop>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/GraphicsQt.h"
#include "platform/gui/Printers.h"
#include "platform/gui/QtBridge.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace gui {

namespace {

// Dialogs are parented to the active form's top widget. With no active form this returns null, and
// Qt shows the dialog without an owner.
QWidget* DialogParent()
{
    if (TCustomForm* f = Screen->ActiveForm()) return f->Data().top;
    return nullptr;
}

// "Desc|*.a;*.b|Desc2|*.c" as pairs of description and patterns.
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFilter(const std::string& filter)
{
    // The filter is split on '|' first. Each even part is a description and the part after it is
    // split on ';'. For example, "Images|*.png; *.jpg|All|*" gives ("Images", {"*.png","*.jpg"})
    // and ("All", {"*"}). A final description with no part after it is dropped, because the pair
    // loop needs i + 1.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : filter) {
        if (ch == '|') { parts.push_back(cur); cur.clear(); }
        else cur += ch;
    }
    // The last piece is also kept when the filter ends in '|', so that a final empty pattern part
    // still pairs with its description: "Text|" gives ("Text", {}).
    if (!cur.empty() || (!filter.empty() && filter.back() == '|')) parts.push_back(cur);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> pats;
        std::string p;
        for (char ch : parts[i + 1]) {
            // Empty pieces between consecutive semicolons are skipped. Kept pieces are trimmed, so
            // "*.a; *.b" yields "*.a" and "*.b".
            if (ch == ';') { if (!p.empty()) pats.push_back(rtl::Trim(p)); p.clear(); }
            else p += ch;
        }
        if (!p.empty()) pats.push_back(rtl::Trim(p));
        out.emplace_back(parts[i], pats);
    }
    return out;
}

// The filter lines of the desktop dialog, which reads the patterns from a
// final "(...)": "PNG files (*.png)" with "*.png" stays as it is, "PNG
// files" becomes "PNG files (*.png)", and a description whose own final
// group names other patterns gets the real ones in its place.
QStringList QtFilters(const std::string& filter)
{
    QStringList list;
    for (auto& [desc, pats] : ParseFilter(filter)) {
        QString p;
        // Patterns are joined with single spaces: {"*.png","*.jpg"} becomes "*.png *.jpg".
        for (auto& s : pats) p += (p.isEmpty() ? "" : " ") + QString::fromStdString(s);
        QString d = QString::fromStdString(desc).trimmed();
        // Only a group that closes the description is cut. "Images (*.bmp)" with pattern "*.png"
        // becomes "Images (*.png)", while "Images (old) files" is kept whole.
        if (d.endsWith(')')) {
            const qsizetype open = d.lastIndexOf('(');
            if (open >= 0) d = d.left(open).trimmed();
        }
        // An empty description leaves just the patterns: "|*.txt" gives the line "*.txt".
        list << (d.isEmpty() ? p : d + " (" + p + ")");
    }
    return list;
}

// The parts of the desktop file dialog (its widgets' object names).
struct FileDialogParts {
    // Each pointer is null when the dialog has no child with that object name.
    QLabel *lookInLabel, *fileNameLabel, *fileTypeLabel;
    QWidget *lookInList, *fileNameEdit, *fileTypeList;
    QPushButton *ok, *cancel;
};

FileDialogParts PartsOf(QFileDialog& dlg)
{
    // Value-initialised, so any part that is not found, including ok and cancel when there is no
    // button box, stays null.
    FileDialogParts p{};
    p.lookInLabel = dlg.findChild<QLabel*>("lookInLabel");
    p.fileNameLabel = dlg.findChild<QLabel*>("fileNameLabel");
    p.fileTypeLabel = dlg.findChild<QLabel*>("fileTypeLabel");
    p.lookInList = dlg.findChild<QWidget*>("lookInCombo");
    p.fileNameEdit = dlg.findChild<QWidget*>("fileNameEdit");
    p.fileTypeList = dlg.findChild<QWidget*>("fileTypeCombo");
    if (auto* box = dlg.findChild<QDialogButtonBox*>("buttonBox")) {
        // An open-mode dialog has an Open button and a save-mode dialog a Save button, so one of
        // the two is the accept button.
        p.ok = box->button(QDialogButtonBox::Open);
        if (!p.ok) p.ok = box->button(QDialogButtonBox::Save);
        p.cancel = box->button(QDialogButtonBox::Cancel);
    }
    return p;
}

// Sets up the desktop dialog for a request; returns its filter lines.
QStringList SetUpFileDialog(QFileDialog& dlg, const TFileDialogRequest& r)
{
    // The non-native dialog is required. PartsOf, the buddies and the hiding all reach Qt's own
    // widgets by object name, which a native dialog does not have.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name. Opening accepts existing files only, and several only with
    // ofAllowMultiSelect.
    if (r.Save) dlg.setFileMode(QFileDialog::AnyFile);
    else dlg.setFileMode(r.Options.Contains(TOpenOption::ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                              : QFileDialog::ExistingFile);
    // Qt confirms overwrites by default; that is turned off unless the request asks for the
    // prompt.
    if (!r.Options.Contains(TOpenOption::ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtFilters(r.Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex is 1-based and clamped to the list. With three lines, 0 selects the first
        // and 9 the third.
        const int i = std::clamp(r.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
        dlg.selectNameFilter(filters[i]);
    }
    // Prefills the file-name edit, which ViewDesktopFileDialog reads back.
    if (!r.FileName.empty()) dlg.selectFile(QString::fromStdString(r.FileName));
    // An empty text leaves Qt's own label or button text in place.
    auto label = [&](QFileDialog::DialogLabel which, const std::string& text) {
        if (!text.empty()) dlg.setLabelText(which, QString::fromStdString(text));
    };
    label(QFileDialog::Accept, r.OkButtonText);
    label(QFileDialog::Reject, r.CancelButtonText);
    label(QFileDialog::LookIn, r.LookInLabel);
    label(QFileDialog::FileName, r.FileNameLabel);
    label(QFileDialog::FileType, r.FileTypeLabel);
    // The labels name their controls, so that "&" marks an access key
    // instead of showing.
    const FileDialogParts p = PartsOf(dlg);
    if (p.lookInLabel && p.lookInList) p.lookInLabel->setBuddy(p.lookInList);
    if (p.fileNameLabel && p.fileNameEdit) p.fileNameLabel->setBuddy(p.fileNameEdit);
    if (p.fileTypeLabel && p.fileTypeList) p.fileTypeLabel->setBuddy(p.fileTypeList);
    // Widgets are hidden only when the request lists the control; parts that were not found are
    // skipped.
    auto hide = [&](TFileDialogControl c, std::initializer_list<QWidget*> widgets) {
        if (!r.HiddenControls.Contains(c)) return;
        for (QWidget* w : widgets)
            if (w) w->setVisible(false);
    };
    hide(TFileDialogControl::fdcOkButton, {p.ok});
    hide(TFileDialogControl::fdcCancelButton, {p.cancel});
    hide(TFileDialogControl::fdcLookIn, {p.lookInLabel, p.lookInList});
    hide(TFileDialogControl::fdcFileName, {p.fileNameLabel, p.fileNameEdit});
    hide(TFileDialogControl::fdcFileType, {p.fileTypeLabel, p.fileTypeList});
    // The lines are returned so that FileDialog can turn the chosen line back into a 1-based
    // index.
    return filters;
}

// Each call makes sure the Qt application exists, then runs a modal Qt dialog parented as
// DialogParent decides. Caller values are written back only on acceptance.
class DesktopDialogService : public IDialogService {
public:
    // flags use the MB_ layout: the low nibble picks the buttons, 0xF0 the icon, and bits 8-9 the
    // default button.
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override
    {
        EnsureQtApp();
        QMessageBox box(DialogParent());
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(BoundedMessageText(text)));
        switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // Each Qt button is paired with the ID returned when it is pressed. The list order is also
        // the order the default-button index counts in.
        std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
        switch (flags & 0xF) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
        case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (auto& b : buttons) set |= b.first;
        box.setStandardButtons(set);
        // Bits 8-9 give a zero-based default. 0x100 with MB_YESNOCANCEL makes No the default, and
        // an index past the buttons leaves Qt's own choice.
        const std::size_t def = (flags & 0x300) >> 8;
        if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
        // exec returns the StandardButton that was pressed, which is matched against the list.
        const int r = box.exec();
        for (auto& b : buttons)
            if (b.first == r) return b.second;
        // A result matching no listed button answers IDOK for a plain OK box and IDCANCEL
        // otherwise.
        return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
    }

    // Buttons are added in kMap's fixed order, not in the order of the set.
    int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, const std::string& caption,
                   const std::vector<std::string>& captions) override
    {
        EnsureQtApp();
        QMessageBox box(DialogParent());
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(BoundedMessageText(msg)));
        switch (type) {
        case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
        case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
        case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
        case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
        default: break;
        }
        // Each button kind pairs its Qt standard button with the modal result it returns; mbHelp
        // returns mrNone.
        static const std::pair<TMsgDlgBtn, std::pair<QMessageBox::StandardButton, int>> kMap[] = {
            {TMsgDlgBtn::mbYes, {QMessageBox::Yes, mrYes}}, {TMsgDlgBtn::mbNo, {QMessageBox::No, mrNo}},
            {TMsgDlgBtn::mbOK, {QMessageBox::Ok, mrOk}}, {TMsgDlgBtn::mbCancel, {QMessageBox::Cancel, mrCancel}},
            {TMsgDlgBtn::mbAbort, {QMessageBox::Abort, mrAbort}}, {TMsgDlgBtn::mbRetry, {QMessageBox::Retry, mrRetry}},
            {TMsgDlgBtn::mbIgnore, {QMessageBox::Ignore, mrIgnore}}, {TMsgDlgBtn::mbAll, {QMessageBox::YesToAll, mrAll}},
            {TMsgDlgBtn::mbNoToAll, {QMessageBox::NoToAll, mrNoToAll}},
            {TMsgDlgBtn::mbYesToAll, {QMessageBox::YesToAll, mrYesToAll}},
            {TMsgDlgBtn::mbHelp, {QMessageBox::Help, mrNone}}, {TMsgDlgBtn::mbClose, {QMessageBox::Close, mrClose}},
        };
        std::vector<std::pair<QAbstractButton*, int>> made;
        std::size_t n = 0;
        for (auto& [b, qb] : kMap) {
            if (!buttons.Contains(b)) continue;
            QPushButton* pb = box.addButton(qb.first);
            // Captions go by position among the buttons actually added. With {mbYes, mbCancel} and
            // {"Keep","Drop"}, Yes shows "Keep" and Cancel shows "Drop"; buttons without a caption
            // keep Qt's text.
            if (n < captions.size()) pb->setText(QString::fromStdString(captions[n]));
            ++n;
            made.emplace_back(pb, qb.second);
        }
        box.exec();
        // The clicked button is found by pointer among the buttons made here.
        for (auto& m : made)
            if (box.clickedButton() == m.first) return m.second;
        // A close with no clicked button of ours counts as cancel.
        return mrCancel;
    }

    bool FileDialog(TFileDialogRequest& r) override
    {
        EnsureQtApp();
        // The title and initial folder go to the constructor; everything else is applied by
        // SetUpFileDialog.
        QFileDialog dlg(DialogParent(), QString::fromStdString(r.Title), QString::fromStdString(r.InitialDir));
        const QStringList filters = SetUpFileDialog(dlg, r);
        if (dlg.exec() != QDialog::Accepted) return false;
        const QStringList files = dlg.selectedFiles();
        // An accepted dialog with no selection is treated like a cancel, leaving the request
        // unchanged.
        if (files.isEmpty()) return false;
        r.Files.clear();
        for (const QString& f : files) r.Files.push_back(f.toStdString());
        // FileName holds the first selected path, so single-file callers need not read Files.
        r.FileName = r.Files.front();
        // indexOf gives -1 for a line not in our list; that becomes 0, which the next line raises
        // to 1.
        r.FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
        if (r.FilterIndex <= 0) r.FilterIndex = 1;
        return true;
    }

    bool PrintDialog(TPrintDialogRequest& r) override
    {
        EnsureQtApp();
        // The dialog starts from the request (the printer's settings) and
        // its choice is read back from the same device.
        QPrinter printer(QPrinter::HighResolution);
        // One printer list serves both to start on the requested index and to map the chosen
        // printer's name back to an index.
        const std::vector<std::string> names = gui::Printer()->Printers();
        // An output file name takes precedence over the printer index and starts the dialog in PDF
        // output.
        if (!r.OutputFileName.empty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(r.OutputFileName));
        } else if (r.PrinterIndex >= 0 && r.PrinterIndex < static_cast<int>(names.size())) {
            printer.setPrinterName(QString::fromStdString(names[static_cast<std::size_t>(r.PrinterIndex)]));
        }
        printer.setCopyCount(r.Copies);
        printer.setCollateCopies(r.Collate);
        // The paper is set only when both sizes are positive, so 0 x 0 keeps the device's default.
        if (r.PaperWidthMm > 0 && r.PaperHeightMm > 0)
            printer.setPageSize(QPageSize(QSizeF(r.PaperWidthMm, r.PaperHeightMm), QPageSize::Millimeter));
        printer.setPageOrientation(r.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                     : QPageLayout::Portrait);
        QPrintDialog dlg(&printer, DialogParent());
        // The page limits are passed only when page numbers are allowed; otherwise the page-range
        // option is not offered either.
        if (r.AllowPageNums) {
            dlg.setMinMax(r.MinPage, r.MaxPage);
            dlg.setFromTo(r.FromPage, r.ToPage);
        }
        QAbstractPrintDialog::PrintDialogOptions opts;
        if (r.AllowPageNums) opts |= QAbstractPrintDialog::PrintPageRange;
        if (r.AllowSelection) opts |= QAbstractPrintDialog::PrintSelection;
        // Printing to a file and collating are always offered.
        opts |= QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies;
        dlg.setOptions(opts);
        if (dlg.exec() != QDialog::Accepted) return false;
        // QPrintDialog stores the user's choices in the QPrinter, so every result is read from the
        // device, not from the dialog.
        r.Copies = printer.copyCount();
        r.Collate = printer.collateCopies();
        r.FromPage = printer.fromPage();
        r.ToPage = printer.toPage();
        // The page-range and selection settings map to their own values; any other Qt range is
        // reported as all pages.
        r.PrintRange = printer.printRange() == QPrinter::PageRange ? TPrintRange::prPageNums
                       : printer.printRange() == QPrinter::Selection ? TPrintRange::prSelection
                                                                      : TPrintRange::prAllPages;
        // A non-PDF result clears the file name, so a request that started as PDF output can come
        // back as printer output.
        r.OutputFileName = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().toStdString()
                                                                         : std::string();
        // The index stays -1 when the chosen printer's name is not in the list.
        r.PrinterIndex = -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == printer.printerName().toStdString()) r.PrinterIndex = static_cast<int>(i);
        const QPageLayout layout = printer.pageLayout();
        const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
        // The paper is replaced only when Qt reports a positive size in millimetres.
        if (paper.width() > 0 && paper.height() > 0) {
            r.PaperWidthMm = paper.width();
            r.PaperHeightMm = paper.height();
        }
        r.Orientation = layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                       : TPrinterOrientation::poPortrait;
        return true;
    }

    bool ColorDialog(TColor& color, bool fullOpen, std::vector<TColor>& custom) override
    {
        EnsureQtApp();
        // At most the first 16 custom colours are copied into Qt's custom slots, and nothing is
        // copied back into the vector.
        for (std::size_t i = 0; i < custom.size() && i < 16; ++i)
            QColorDialog::setCustomColor(static_cast<int>(i), qt::MakeColor(custom[i]));
        (void)fullOpen;
        const QColor c = QColorDialog::getColor(qt::MakeColor(color), DialogParent());
        // An invalid colour is how the static getColor reports a cancel.
        if (!c.isValid()) return false;
        // Only the red, green and blue channels are kept; the alpha channel is dropped.
        color = RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
        return true;
    }

    bool FontDialog(TFont& font) override
    {
        EnsureQtApp();
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, qt::MakeFont(font), DialogParent());
        if (!ok) return false;
        font.SetName(f.family().toStdString());
        // pointSize is -1 for a font sized in pixels, and then the old size is kept.
        if (f.pointSize() > 0) font.SetSize(f.pointSize());
        // The style set is rebuilt from the four flags and replaces the old one whole.
        TFontStyles st;
        if (f.bold()) st.Include(TFontStyle::fsBold);
        if (f.italic()) st.Include(TFontStyle::fsItalic);
        if (f.underline()) st.Include(TFontStyle::fsUnderline);
        if (f.strikeOut()) st.Include(TFontStyle::fsStrikeOut);
        font.SetStyle(st);
        return true;
    }

    bool BrowseFolder(const std::string& caption, const std::string& root, std::string& dir) override
    {
        EnsureQtApp();
        // The current directory, when given, wins over root. root is only a starting place, not a
        // limit on browsing.
        const QString start = QString::fromStdString(dir.empty() ? root : dir);
        const QString d = QFileDialog::getExistingDirectory(DialogParent(), QString::fromStdString(caption), start,
                                                            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        // An empty string is how getExistingDirectory reports a cancel.
        if (d.isEmpty()) return false;
        dir = d.toStdString();
        return true;
    }

    bool BrowseFolderRequest(TFolderBrowseRequest& r) override
    {
        EnsureQtApp();
        // An explicit owner control wins over the active form. In both cases the top-level window
        // becomes the parent.
        QWidget* owner = r.Owner ? ControlAccess::Widget(r.Owner) : DialogParent();
        if (owner) owner = owner->window();
        QFileDialog dlg(owner, QString::fromStdString(r.Title), QString::fromStdString(r.InitialSelection));
        dlg.setFileMode(QFileDialog::Directory);
        QFileDialog::Options o = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
        // Without the new-folder button the dialog cannot make folders.
        if (!r.AllowNewFolder) o |= QFileDialog::ReadOnly;
        dlg.setOptions(o);
        if (!r.InitialSelection.empty()) dlg.selectFile(QString::fromStdString(r.InitialSelection));
        // The dialog is sized first so that the Place callback sees its real width and height. The
        // returned point is used as the top-left corner and is also stored in PlacedAt.
        if (r.Place) {
            dlg.adjustSize();
            const TPoint p = std::function(r.Place)(TSize{dlg.width(), dlg.height()});
            dlg.move(p.X, p.Y);
            r.PlacedAt = p;
        }
        // A cancel and an accept with no selection both return false and leave Directory
        // unchanged.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        r.Directory = dlg.selectedFiles().front().toStdString();
        return true;
    }

    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        EnsureQtApp();
        bool ok = false;
        const QString v = QInputDialog::getText(DialogParent(), QString::fromStdString(caption),
                                                QString::fromStdString(prompt), QLineEdit::Normal,
                                                QString::fromStdString(value), &ok);
        // value is replaced only on OK, so a cancel keeps what the caller passed in.
        if (!ok) return false;
        value = v.toStdString();
        return true;
    }
};

// Holds the process-wide dialog service, which starts as the desktop one on first use.
std::unique_ptr<IDialogService>& ServiceSlot()
{
    static std::unique_ptr<IDialogService> service = std::make_unique<DesktopDialogService>();
    return service;
}

// Empty until SetShellOpenHandler installs a handler; while one is set, ShellOpen only calls it.
std::function<bool(const std::string&)>& ShellHandler()
{
    static std::function<bool(const std::string&)> handler;
    return handler;
}

} // namespace

// The reference is valid only until SetDialogService replaces the service.
IDialogService& GetDialogService() { return *ServiceSlot(); }

// The previous service is handed back so that a caller can restore it later. Null puts a fresh
// desktop service in, so the slot is never empty.
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service)
{
    std::unique_ptr<IDialogService> old = std::move(ServiceSlot());
    ServiceSlot() = service ? std::move(service) : std::make_unique<DesktopDialogService>();
    return old;
}

// Builds the same dialog as FileDialog without showing it, and reports labels, buttons,
// visibility, filter lines and the prefilled name as a user would see them.
TDesktopFileDialogView ViewDesktopFileDialog(const TFileDialogRequest& r)
{
    EnsureQtApp();
    // No parent is needed because the dialog is never shown.
    QFileDialog dlg(nullptr, QString::fromStdString(r.Title), QString::fromStdString(r.InitialDir));
    const QStringList filters = SetUpFileDialog(dlg, r);
    const FileDialogParts p = PartsOf(dlg);
    TDesktopFileDialogView v;
    auto label = [](QLabel* l) {
        TDesktopFileDialogView::Item i;
        if (!l) return i;
        i.Text = l->text().toStdString();
        // isHidden is used because the dialog is never shown, so isVisible would be false for
        // every widget.
        i.Shown = !l->isHidden();
        // A label counts as having an access key only when it has a buddy and its text contains
        // '&'. SetUpFileDialog sets a buddy only when both widgets were found.
        i.AccessKey = l->buddy() != nullptr && l->text().contains('&');
        return i;
    };
    auto button = [](QPushButton* b) {
        TDesktopFileDialogView::Item i;
        if (!b) return i;
        i.Text = b->text().toStdString();
        i.Shown = !b->isHidden();
        i.AccessKey = b->text().contains('&');
        return i;
    };
    v.LookIn = label(p.lookInLabel);
    v.FileName = label(p.fileNameLabel);
    v.FileType = label(p.fileTypeLabel);
    v.OkButton = button(p.ok);
    v.CancelButton = button(p.cancel);
    v.LookInListShown = p.lookInList && !p.lookInList->isHidden();
    v.FileNameEditShown = p.fileNameEdit && !p.fileNameEdit->isHidden();
    v.FileTypeListShown = p.fileTypeList && !p.fileTypeList->isHidden();
    for (const QString& f : filters) v.Filters.push_back(f.toStdString());
    // The typed name is read only when the file-name widget is a QLineEdit.
    if (auto* edit = qobject_cast<QLineEdit*>(p.fileNameEdit)) v.FileNameText = edit->text().toStdString();
    return v;
}

// -------------------------------------------------------- scripted service

int TScriptedDialogService::MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    // Every call is recorded in Calls before any answer is taken, so tests can check calls that
    // had no queued answer.
    Call c;
    c.Kind = "MessageBox"; c.Text = text; c.Caption = caption; c.Flags = flags;
    Calls.push_back(c);
    // With no queued answer, a plain OK box answers IDOK and any other box IDCANCEL, the same as
    // the desktop fallback.
    if (MessageAnswers.empty()) return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
    const int r = MessageAnswers.front();
    MessageAnswers.pop_front();
    return r;
}

int TScriptedDialogService::MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                       const std::string& caption, const std::vector<std::string>& captions)
{
    Call c;
    c.Kind = "MessageDlg"; c.Text = msg; c.Caption = caption; c.Type = type; c.Buttons = buttons;
    c.ButtonCaptions = captions;
    Calls.push_back(c);
    // With no queued answer, the result is mrCancel if Cancel is offered, else mrOk if OK is
    // offered, else mrNo.
    if (MessageAnswers.empty()) return buttons.Contains(TMsgDlgBtn::mbCancel) ? mrCancel : buttons.Contains(TMsgDlgBtn::mbOK) ? mrOk : mrNo;
    const int r = MessageAnswers.front();
    MessageAnswers.pop_front();
    return r;
}

bool TScriptedDialogService::FileDialog(TFileDialogRequest& request)
{
    Call c;
    c.Kind = "File"; c.Text = request.Title; c.File = request;
    Calls.push_back(c);
    // An empty queue answers like a cancelled dialog.
    if (FileAnswers.empty()) return false;
    FileAnswer a = FileAnswers.front();
    FileAnswers.pop_front();
    if (!a.Ok) return false;
    request.FileName = a.FileName;
    // An answer without a Files list selects just its FileName.
    request.Files = a.Files.empty() ? std::vector<std::string>{a.FileName} : a.Files;
    // The request's FilterIndex is kept unless the answer gives a positive one.
    if (a.FilterIndex > 0) request.FilterIndex = a.FilterIndex;
    return true;
}

bool TScriptedDialogService::PrintDialog(TPrintDialogRequest& request)
{
    Call c;
    c.Kind = "Print";
    c.Print = request;
    Calls.push_back(c);
    if (PrintAnswers.empty()) return false;
    auto a = PrintAnswers.front();
    PrintAnswers.pop_front();
    // An accepted answer replaces the whole request, not only the fields the desktop dialog reads
    // back.
    if (a.first) request = a.second;
    return a.first;
}

bool TScriptedDialogService::ColorDialog(TColor& color, bool, std::vector<TColor>&)
{
    Call c;
    c.Kind = "Color";
    Calls.push_back(c);
    if (ColorAnswers.empty()) return false;
    auto a = ColorAnswers.front();
    ColorAnswers.pop_front();
    if (a.first) color = a.second;
    return a.first;
}

bool TScriptedDialogService::FontDialog(TFont& font)
{
    Call c;
    c.Kind = "Font";
    Calls.push_back(c);
    if (FontAnswers.empty()) return false;
    auto a = FontAnswers.front();
    FontAnswers.pop_front();
    // Only the font's name is taken from the answer; size and style are left as they were.
    if (a.first) font.SetName(a.second);
    return a.first;
}

bool TScriptedDialogService::BrowseFolder(const std::string& caption, const std::string&, std::string& directory)
{
    Call c;
    c.Kind = "Folder"; c.Text = caption;
    Calls.push_back(c);
    if (FolderAnswers.empty()) return false;
    auto a = FolderAnswers.front();
    FolderAnswers.pop_front();
    if (a.first) directory = a.second;
    return a.first;
}

bool TScriptedDialogService::BrowseFolderRequest(TFolderBrowseRequest& request)
{
    Call c;
    // This call shares the kind "Folder" with BrowseFolder, but it also records the request's
    // Flags.
    c.Kind = "Folder"; c.Text = request.Title; c.Flags = request.Flags;
    Calls.push_back(c);
    // Placement runs against FolderDialogSize so tests can check PlacedAt without a real dialog.
    // The request is stored after PlacedAt is set.
    if (request.Place) request.PlacedAt = std::function(request.Place)(FolderDialogSize);
    FolderRequests.push_back(request);
    if (FolderAnswers.empty()) return false;
    auto a = FolderAnswers.front();
    FolderAnswers.pop_front();
    if (a.first) request.Directory = a.second;
    return a.first;
}

bool TScriptedDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    Call c;
    c.Kind = "Input"; c.Text = prompt; c.Caption = caption;
    Calls.push_back(c);
    if (InputAnswers.empty()) return false;
    auto a = InputAnswers.front();
    InputAnswers.pop_front();
    if (a.first) value = a.second;
    return a.first;
}

// ---------------------------------------------------------------- helpers

std::string BoundedMessageText(const std::string& text, std::size_t maxBytes)
{
    // Text within maxBytes is returned unchanged; longer text can come back up to maxBytes + 3
    // bytes long.
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back to the first byte of the character the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    std::string caption;
    // Each standard type gets a fixed caption. Other types, such as mtCustom, use the
    // application's title.
    switch (type) {
    case TMsgDlgType::mtWarning: caption = "Warning"; break;
    case TMsgDlgType::mtError: caption = "Error"; break;
    case TMsgDlgType::mtInformation: caption = "Information"; break;
    case TMsgDlgType::mtConfirmation: caption = "Confirm"; break;
    default: caption = Application->Title(); break;
    }
    return GetDialogService().MessageDlg(BoundedMessageText(msg), type, buttons, caption, {});
}

int MessageDlgCaptions(const std::string& msg, const std::string& caption, TMsgDlgType type,
                       TMsgDlgButtons buttons, const std::vector<std::string>& buttonCaptions)
{
    return GetDialogService().MessageDlg(BoundedMessageText(msg), type, buttons, caption, buttonCaptions);
}

void ShowMessage(const std::string& msg)
{
    // mtCustom gets no icon in the desktop service. The single OK button makes the result
    // uninteresting, so it is discarded.
    GetDialogService().MessageDlg(BoundedMessageText(msg), TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK},
                                  Application->Title(), {});
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    return GetDialogService().InputQuery(caption, prompt, value);
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue)
{
    std::string v = defaultValue;
    // A cancel returns defaultValue, whatever was typed.
    if (!InputQuery(caption, prompt, v)) return defaultValue;
    return v;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory)
{
    return GetDialogService().BrowseFolder(caption, root, directory);
}

// -------------------------------------------------------------- components

bool TOpenDialog::Execute() { return DoExecute(false); }

// Copies the component's properties into a request, runs the current service between OnShow and
// OnClose, and copies the results back only on success.
bool TOpenDialog::DoExecute(bool save)
{
    TFileDialogRequest r;
    r.Save = save;
    r.Title = Title; r.Filter = Filter; r.FilterIndex = FilterIndex; r.DefaultExt = DefaultExt;
    r.InitialDir = InitialDir; r.FileName = FileName; r.Options = Options;
    r.OkButtonText = OkButtonText; r.CancelButtonText = CancelButtonText; r.LookInLabel = LookInLabel;
    r.FileNameLabel = FileNameLabel; r.FileTypeLabel = FileTypeLabel; r.ReadOnlyLabel = ReadOnlyLabel;
    r.HelpButtonText = HelpButtonText; r.HiddenControls = HiddenControls;
    // The handler is copied before it runs, so the call is not affected if the handler reassigns
    // OnShow.
    if (const auto handler = OnShow) handler(this);
    const bool ok = GetDialogService().FileDialog(r);
    // OnClose runs whether or not the dialog was accepted.
    if (const auto handler = OnClose) handler(this);
    if (!ok) return false;
    FilterIndex = r.FilterIndex;
    FileName = r.FileName;
    Files = r.Files;
    // A name typed without an extension gets the chosen filter's extension,
    // else the default one.
    if (!DefaultExt.empty() && rtl::ExtractFileExt(FileName).empty()) {
        std::string ext = DefaultExt;
        const auto filters = ParseFilter(Filter);
        if (FilterIndex >= 1 && FilterIndex <= static_cast<int>(filters.size())) {
            const auto& pats = filters[static_cast<std::size_t>(FilterIndex - 1)].second;
            // Only a first pattern of the form "*.ext" with no further wildcard supplies the
            // extension. "*.*" or "*" keeps DefaultExt. For example, with Filter
            // "Text|*.txt|Any|*", DefaultExt "dat" and a typed "notes", index 1 gives "notes.txt"
            // and index 2 gives "notes.dat".
            if (!pats.empty() && pats.front().rfind("*.", 0) == 0 && pats.front().find_first_of("*?", 2) == std::string::npos)
                ext = pats.front().substr(2);
        }
        FileName += "." + ext;
        // The first entry of Files is kept equal to the extended FileName.
        if (!Files.empty()) Files.front() = FileName;
    }
    return true;
}

bool TPrintDialog::Execute()
{
    TPrintDialogRequest r;
    r.Copies = Copies; r.Collate = Collate; r.FromPage = FromPage; r.ToPage = ToPage;
    r.MinPage = MinPage; r.MaxPage = MaxPage; r.PrintRange = PrintRange;
    r.AllowPageNums = AllowPageNums; r.AllowSelection = AllowSelection;
    TPrinter* printer = gui::Printer();
    // The printer's current index, output file, paper and orientation seed the request, so the
    // dialog opens on the device's present settings.
    r.PrinterIndex = printer->PrinterIndex();
    r.OutputFileName = printer->OutputFileName();
    r.PaperWidthMm = printer->PaperWidthMm();
    r.PaperHeightMm = printer->PaperHeightMm();
    r.Orientation = printer->Orientation();
    if (!GetDialogService().PrintDialog(r)) return false;
    Copies = r.Copies; Collate = r.Collate; FromPage = r.FromPage; ToPage = r.ToPage; PrintRange = r.PrintRange;
    if (printer->Printing()) return true;   // the job under way keeps its device
    // The copy count is raised to at least 1 before it reaches the printer.
    printer->SetCopies(std::max(1, Copies));
    printer->SetOutputFileName(r.OutputFileName);
    const int count = static_cast<int>(printer->Printers().size());
    // An index outside -1 to count-1 is stored as -1.
    printer->SetPrinterIndex(r.PrinterIndex >= -1 && r.PrinterIndex < count ? r.PrinterIndex : -1);
    printer->SetPaper(r.PaperWidthMm, r.PaperHeightMm);
    printer->SetOrientation(r.Orientation);
    return true;
}

bool TColorDialog::Execute()
{
    // The colour is changed on a copy, so Color changes only on acceptance; CustomColors is passed
    // by reference.
    TColor c = Color;
    if (!GetDialogService().ColorDialog(c, FullOpen, CustomColors)) return false;
    Color = c;
    return true;
}

// The dialog owns its TFont and hands it back through Assign, never by giving the pointer away.
TFontDialog::TFontDialog(rtl::TComponent* owner) : TCommonDialog(owner), FFont(std::make_unique<TFont>()) {}

bool TFontDialog::Execute()
{
    TFont f;
    // The service edits a copy, so FFont changes only when the dialog is accepted.
    f.Assign(FFont.get());
    if (!GetDialogService().FontDialog(f)) return false;
    FFont->Assign(&f);
    return true;
}

// ---------------------------------------------------------------- desktop

namespace {

// Where the openers' watchers post their answers: an object of the GUI
// thread that goes with the application (a watcher whose opener ends later
// posts nothing).  The record itself is never freed: a watcher may outlive
// every static.
struct TOpenerAnswers {
    // Guards Receiver between the GUI thread, which sets and clears it, and the watcher threads
    // that post to it.
    std::mutex Lock;
    // Null before the first opener runs and again once the application has destroyed it.
    QObject* Receiver = nullptr;
};

TOpenerAnswers& OpenerAnswers()
{
    static auto* answers = new TOpenerAnswers;
    return *answers;
}

// Creates the receiver once, as a child of the application object so that it is destroyed with it.
// The lock keeps a watcher from reading Receiver at the same moment.
void EnsureOpenerReceiver()
{
    TOpenerAnswers& answers = OpenerAnswers();
    std::lock_guard<std::mutex> lock(answers.Lock);
    if (answers.Receiver) return;
    answers.Receiver = new QObject(QCoreApplication::instance());
    // Calls no handler: only forgets the receiver.
    QObject::connect(answers.Receiver, &QObject::destroyed, [] {
        TOpenerAnswers& gone = OpenerAnswers();
        std::lock_guard<std::mutex> relock(gone.Lock);
        // Later watchers find null here and drop their onFailure.
        gone.Receiver = nullptr;
    });
}

// Waits for the opener on a thread of its own, so that the program never
// blocks on it and no opener is left a zombie.  An opener that ends with a
// failure (no program for the file, a viewer's complaint), however late,
// has onFailure run on the GUI thread.  One still running (a viewer in the
// foreground) is simply waited for.
void WatchOpener(pid_t pid, std::function<void()> onFailure)
{
    std::thread([pid, onFailure = std::move(onFailure)]() mutable {
        int status = 0;
        pid_t done = 0;
        do {
            // waitpid is retried when a signal interrupts it; any other error ends the wait.
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        // Failure means this child was reaped and did not exit normally with status 0, so death by
        // a signal counts. A waitpid error other than EINTR does not count as failure.
        const bool failed = done == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (!failed || !onFailure) return;
        TOpenerAnswers& answers = OpenerAnswers();
        std::lock_guard<std::mutex> lock(answers.Lock);
        // The queued call runs onFailure on the receiver's thread, the GUI thread. Holding the
        // lock keeps the receiver from being forgotten between the check and the post.
        if (answers.Receiver) QMetaObject::invokeMethod(answers.Receiver, std::move(onFailure), Qt::QueuedConnection);
    }).detach();
}

bool RunOpener(const QString& program, const std::string& target, std::function<void()> onFailure)
{
    EnsureOpenerReceiver();
    const std::string path = program.toStdString();
    // argv is {program, target}, so the target reaches the opener as one argument with no shell
    // parsing.
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    // A non-zero return means no child was started, so no watcher is made and the caller is told
    // at once.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    WatchOpener(pid, std::move(onFailure));
    return true;
}

} // namespace

bool ShellOpen(const std::string& target, std::function<void()> onFailure)
{
    // An installed handler replaces everything here, including the empty-target check, and
    // onFailure is never called.
    if (ShellHandler()) return ShellHandler()(target);
    if (target.empty()) return false;
    EnsureQtApp();
    // Without xdg-open on PATH, nothing is started and the call reports failure.
    const QString xdg = QStandardPaths::findExecutable("xdg-open");
    if (xdg.isEmpty()) return false;
    return RunOpener(xdg, target, std::move(onFailure));
}

bool ShellOpenOrTell(const std::string& target, const std::string& whereText)
{
    // The optional hint follows the message on a new line, separated by "\r\n".
    const std::string text =
        "No program was found to open " + target + "." + (whereText.empty() ? "" : "\r\n" + whereText);
    // The same message is shown at once when the opener cannot be started, or later on the GUI
    // thread if the opener exits with a failure.
    auto tell = [text] { MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}); };
    if (ShellOpen(target, tell)) return true;
    tell();
    return false;
}

void SetShellOpenHandler(std::function<bool(const std::string&)> handler) { ShellHandler() = std::move(handler); }

namespace {
std::unique_ptr<TPicture>& IconSlot()
{
    static std::unique_ptr<TPicture> icon;
    return icon;
}
} // namespace

void SetProgramIcon(const TGraphic& icon)
{
    // The picture is created on first use and kept so that ProgramIcon can return it.
    if (!IconSlot()) IconSlot() = std::make_unique<TPicture>();
    IconSlot()->SetGraphic(&icon);
    EnsureQtApp();
    // The same graphic, converted to an image, becomes the window icon for all of the
    // application's windows.
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(GraphicToImage(icon))));
}

// Null until SetProgramIcon has been called.
const TPicture* ProgramIcon() { return IconSlot().get(); }

namespace {
std::function<void(uint32_t)>& BeepHandler()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}
} // namespace

void SetMessageBeepHandler(std::function<void(uint32_t type)> handler) { BeepHandler() = std::move(handler); }

void MessageBeep(uint32_t type)
{
    // An installed handler replaces the beep entirely.
    if (BeepHandler()) {
        BeepHandler()(type);
        return;
    }
    // Without a Qt application there is no beep.
    if (QCoreApplication::instance()) QApplication::beep();
}

} // namespace gui
