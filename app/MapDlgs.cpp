/*
 * Builds three dialogs for map pictures: a chooser listing the description files of a folder, an
 * information panel for the current map, and an editor for a description's default curve settings.
 * The chooser reads each "*.map" file with ReadMapDescription every time it is shown and lists its
 * description and bitmap size. What was picked is reported through FFileName, FStandardMap or
 * FGeneralMap. The information dialog is given a record through SetMapData and, for a map drawn
 * from a file, opens the editor on the description found for that picture. The editor needs
 * SetMapFileName before it is shown; its OK asks whether to write changes back and stays open when
 * a value or the save is refused.
 */
#include "app/MapDlgs.h"

#include <filesystem>

#include "app/SEMain.h"
#include "app/SEPaths.h"
#include "app/XmlFiles.h"
#include "compute/uProjections.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

namespace app {

using namespace gui;

namespace {

// Every button here is 26 pixels high; buttons made with mrNone get their own OnClick, which
// decides whether and how the form closes.
TButton* MakeButton(TForm* form, int x, int y, int w, const std::string& caption, TModalResult result)
{
    auto* b = new TButton(form);
    b->SetParent(form);
    b->SetBounds(x, y, w, 26);
    b->SetCaption(caption);
    b->SetModalResult(result);
    return b;
}

// Labels are 16 pixels high; a caller that needs wrapping turns AutoSize off and sets taller
// bounds afterwards.
TLabel* MakeLabel(TForm* form, int x, int y, int w, const std::string& caption)
{
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(x, y, w, 16);
    l->SetCaption(caption);
    return l;
}

} // namespace

// ----------------------------------------------------------------- maps

TMapsDlg::TMapsDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Maps");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(520, 320);
    StringGrid = new TStringGrid(this);
    StringGrid->SetParent(this);
    StringGrid->SetBounds(8, 8, 504, 260);
    StringGrid->SetColCount(2);
    StringGrid->SetFixedCols(0);
    StringGrid->SetRowCount(2);
    StringGrid->SetFixedRows(1);
    StringGrid->SetColWidths(0, 380);
    StringGrid->SetColWidths(1, 100);
    StringGrid->SetOptions(StringGrid->Options() + TGridOptions{TGridOption::goRowSelect});
    // Each cell selection updates FFileName, so the chosen file follows the highlighted row before
    // OK is pressed.
    StringGrid->OnSelectCell = [this](rtl::TObject*, int, int row, bool&) { SelectRow(row); };
    StringGrid->OnDblClick = [this](rtl::TObject*) {
        // A double click confirms only when the row maps to a file; with an empty folder FFileName
        // stays empty and the click does nothing.
        if (!FFileName.empty()) SetModalResult(mrOk);
    };
    Button1 = MakeButton(this, 8, 284, 140, "Load &standard map", mrNone);
    Button2 = MakeButton(this, 154, 284, 140, "Load &general map", mrNone);
    // The flag, not FFileName, tells which built-in map was chosen; both buttons close with mrOk,
    // as OK does.
    Button1->OnClick = [this](rtl::TObject*) { FStandardMap = true; SetModalResult(mrOk); };
    Button2->OnClick = [this](rtl::TObject*) { FGeneralMap = true; SetModalResult(mrOk); };
    OKBtn = MakeButton(this, 344, 284, 80, "OK", mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = MakeButton(this, 432, 284, 80, "Cancel", mrCancel);
    CancelBtn->SetCancel(true);
    // The default folder; SetMapsPath can replace it before showing, since the list is built only
    // in OnShow.
    FMapsPath = ProgramPath + "Maps/";
    // The list is rebuilt on every showing, so descriptions added or removed between showings
    // appear or vanish.
    OnShow = [this](rtl::TObject*) { FillList(); };
}

void TMapsDlg::SetMapsPath(const std::string& path) { FMapsPath = path; }

void TMapsDlg::FillList()
{
    StringGrid->SetCells(0, 0, "Map description");
    StringGrid->SetCells(1, 0, "Map size");
    FileNames.clear();
    // Back to the header plus one blank row, so rows from an earlier showing do not linger.
    StringGrid->SetRowCount(2);
    StringGrid->SetCells(0, 1, "");
    StringGrid->SetCells(1, 1, "");
    // With an error code, a missing or unreadable folder ends the loop without raising and simply
    // gives no paths.
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(FMapsPath, ec))
        if (rtl::UpperCase(entry.path().extension().string()) == ".MAP") paths.push_back(entry.path());
    // A description that cannot be read is left out and named: the others
    // and the built-in maps stay to choose from.
    std::vector<std::pair<std::filesystem::path, TMapData>> files;
    std::vector<std::string> unreadable;
    for (const auto& path : paths) {
        TMapData data;
        try {
            ReadMapDescription(path.string(), data);
            files.emplace_back(path, data);
        } catch (const std::exception&) {
            unreadable.push_back(path.filename().string());
        }
    }
    // A single name is reported in a sentence of its own, several as a list with one name per
    // line.
    if (unreadable.size() == 1)
        MessageDlg("The map description " + unreadable[0] + " could not be read and is not listed.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    else if (!unreadable.empty()) {
        std::string names;
        for (const std::string& n : unreadable) names += "\r\n" + n;
        MessageDlg("These map descriptions could not be read and are not listed:" + names, TMsgDlgType::mtWarning,
                   {TMsgDlgBtn::mbOK});
    }
    // An empty folder leaves nothing to choose: the empty row takes no
    // selection and OK stays off (the built-in maps remain).
    StringGrid->SetEnabled(!files.empty());
    OKBtn->SetEnabled(!files.empty());
    TGridOptions options = StringGrid->Options();
    // Without row select the lone blank row is not drawn as a selected entry.
    if (files.empty()) options.Exclude(TGridOption::goRowSelect);
    else options.Include(TGridOption::goRowSelect);
    StringGrid->SetOptions(options);
    if (files.empty()) {
        FFileName.clear();
        return;
    }
    // Grid row r (from 1) holds FileNames[r - 1], the offset SelectRow relies on: three files fill
    // rows 1 to 3, and row 2 gives FileNames[1].
    int row = 1;
    for (const auto& [file, data] : files) {
        FileNames.push_back(file.string());
        StringGrid->SetRowCount(row + 1);
        StringGrid->SetCells(0, row, data.Description);
        StringGrid->SetCells(1, row, rtl::IntToStr(data.Width) + " x " + rtl::IntToStr(data.Height));
        ++row;
    }
    // The first file is selected at once, so OK works without a click.
    StringGrid->SetRow(1);
    SelectRow(1);
}

void TMapsDlg::SelectRow(int row)
{
    // The header row, or any row past the files, gives an empty name, which keeps a double click
    // from confirming.
    FFileName = row >= 1 && row <= static_cast<int>(FileNames.size()) ? FileNames[static_cast<std::size_t>(row - 1)] : "";
}

// ----------------------------------------------------------- information

TMapInfoDlg::TMapInfoDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Map Information");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    SetClientSize(460, 240);
    MakeLabel(this, 8, 12, 130, "Bitmap file name");
    MakeLabel(this, 8, 36, 130, "Bitmap dimension");
    MakeLabel(this, 8, 60, 130, "Projection");
    MakeLabel(this, 8, 84, 130, "Description");
    MakeLabel(this, 8, 150, 130, "Source");
    LMapFileName = MakeLabel(this, 144, 12, 300, "");
    LMapDimension = MakeLabel(this, 144, 36, 300, "");
    LMapProjection = MakeLabel(this, 144, 60, 300, "");
    LMapDescription = MakeLabel(this, 144, 84, 300, "");
    LMapDescription->SetAutoSize(false);
    LMapDescription->SetWordWrap(true);
    LMapDescription->SetBounds(144, 84, 300, 60);
    LMapSource = MakeLabel(this, 144, 150, 300, "");
    LMapSource->SetAutoSize(false);
    LMapSource->SetWordWrap(true);
    LMapSource->SetBounds(144, 150, 300, 44);
    BMapDefaults = MakeButton(this, 8, 204, 110, "Map &defaults", mrNone);
    BMapDefaults->OnClick = [this](rtl::TObject*) { MapDefaultsClick(); };
    OKBtn = MakeButton(this, 372, 204, 80, "OK", mrOk);
    OKBtn->SetDefault(true);
    // The only button: Esc closes the information as Return does.
    OKBtn->SetCancel(true);
}

void TMapInfoDlg::SetMapData(const TMapData& data)
{
    FMapData = data;
    // A record counts as a file map only with a nonblank FileName and no ResourceName, since the
    // resource wins over the file; only then can its defaults be edited.
    const bool file = !rtl::Trim(data.FileName).empty() && data.ResourceName.empty();
    LMapFileName->SetCaption(file ? data.FileName : "internal resource");
    BMapDefaults->SetEnabled(file);
    LMapDimension->SetCaption(rtl::IntToStr(data.Width) + " x " + rtl::IntToStr(data.Height) + " pixels");
    // A projection number outside 0 to 4 leaves the caption blank instead of indexing past the
    // table.
    const int p = static_cast<int>(data.Projection);
    static const char* names[5] = {"Robinson Projection", "Mercator Projection", "Plate Carr\xC3\xA9" "e Projection",
                                   "Lambert Conformal Conic Projection", "Lambert Azimuthal Equal-Area Projection"};
    LMapProjection->SetCaption(p >= 0 && p < 5 ? names[p] : "");
    LMapDescription->SetCaption(data.Description);
    LMapSource->SetCaption(data.Source);
}

namespace {

// The description file of a map picture: the Maps folder's file named as the
// picture with ".map", else the description there whose picture it is (the
// two names need not match); "" when there is none.
std::string MapDescriptionOf(const std::string& pictureFile)
{
    namespace fs = std::filesystem;
    // Tried first: for the picture "world.png" this looks for MapsPath + "world.map".
    const std::string byName = MapsPath + fs::path(pictureFile).replace_extension(".map").string();
    if (fs::exists(byName)) return byName;
    std::error_code error;
    // With an error code, an unreadable folder yields no candidates and the result is "".
    for (const fs::directory_entry& entry : fs::directory_iterator(MapsPath, error)) {
        // Extensions are compared without regard to case, so ".MAP" files count too.
        if (!rtl::SameText(entry.path().extension().string(), ".map")) continue;
        // Only the picture's name is read: looking does not check (and
        // report on) every description of the folder.
        try {
            xml::TWideXmlDom doc;
            LoadXmlFileWithin(doc, entry.path().string(), MaxMapDescriptionSize, "map description");
            // The File element is trimmed and compared without regard to case; the first match in
            // the iteration order wins.
            if (doc.Root() && rtl::SameText(rtl::Trim(doc.Root()->ReadString("File", "")), pictureFile))
                return entry.path().string();
        } catch (const std::exception&) {
            // A damaged description is no candidate.
        }
    }
    return "";
}

} // namespace

void TMapInfoDlg::MapDefaultsClick()
{
    // A built-in map has no description file to edit.
    if (rtl::Trim(FMapData.FileName).empty()) return;
    const std::string file = MapDescriptionOf(FMapData.FileName);
    if (file.empty()) {
        MessageDlg("No map description of " + FMapData.FileName + " was found in " + MapsPath + ".",
                   TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        return;
    }
    // The editor has no owner and lives on the stack, so it is freed on return; what it saves goes
    // to the file, not to FMapData shown here.
    TDefaultsDlg dlg(nullptr);
    // SetMapFileName must come before ShowModal, because it reads the file into the editor and
    // clears Changed.
    dlg.SetMapFileName(file);
    dlg.ShowModal();
}

// -------------------------------------------------------------- defaults

TDefaultsDlg::TDefaultsDlg(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Map default properties");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(420, 352);
    // A row of a group: its caption at the left, the edit at the right.
    auto row = [this](TWinControl* group, int y, const std::string& label, TWinControl* e) {
        auto* l = new TLabel(this);
        l->SetParent(group);
        l->SetBounds(10, y + 3, 180, 16);
        l->SetCaption(label);
        e->SetParent(group);
        e->SetBounds(200, y, 120, 22);
    };
    auto group = [this](int y, int h, const std::string& caption) {
        auto* g = new TGroupBox(this);
        g->SetParent(this);
        g->SetBounds(8, y, 404, h);
        g->SetCaption(caption);
        return g;
    };
    // Whole-number edits are unsigned numeric fields aligned right; every change marks the dialog
    // changed.
    auto wholeEdit = [this, &row](TWinControl* g, int y, const std::string& label) {
        auto* e = new controls::TExEdit(this);
        row(g, y, label, e);
        e->SetEditType(controls::TExEditType::etNumeric);
        e->SetSigned(false);
        e->SetEditAlign(controls::TEditAlign::eaRight);
        e->OnChange = [this](rtl::TObject*) { Changed = true; };
        return e;
    };
    // Float edits show four digits and are capped at 1.0 unless the caller sets other bounds
    // afterwards.
    auto floatEdit = [this, &row](TWinControl* g, int y, const std::string& label) {
        auto* e = new TFloatEdit(this);
        row(g, y, label, e);
        e->SetDigits(4);
        e->SetMaxValue(1.0);
        e->OnChange = [this](rtl::TObject*) { Changed = true; };
        return e;
    };
    MakeLabel(this, 8, 11, 100, "Description");
    EDescription = new TEdit(this);
    EDescription->SetParent(this);
    EDescription->SetBounds(110, 8, 302, 22);
    // The typing limit and the byte check in ReadValues use the same MaxPaintedTextBytes.
    EDescription->SetMaxLength(static_cast<int>(MaxPaintedTextBytes));
    EDescription->OnChange = [this](rtl::TObject*) { Changed = true; };
    TGroupBox* cem = group(38, 130, "Curves of equal magnitude");
    ECEMScale = floatEdit(cem, 22, "Scale [mag]");
    // These are the bounds KeepCurveDefaultsInRange applies when a map is read, so a saved scale
    // is not replaced on reading.
    ECEMScale->SetMinValue(CEMScaleMin);
    ECEMScale->SetMaxValue(CEMScaleMax);
    ECEMWidth = floatEdit(cem, 48, "Width [mag]");
    ECEMLabelScale = wholeEdit(cem, 74, "Label scale [\xC2\xB0]");
    ECEMLabelOffset = wholeEdit(cem, 100, "Label offset [\xC2\xB0]");
    TGroupBox* cet = group(174, 78, "Curves of equal time of max. eclipse");
    ECETWidth = floatEdit(cet, 22, "Width [min]");
    // The range the options and the map reader take.
    ECETWidth->SetMaxValue(10.0);
    ECETScale = wholeEdit(cet, 48, "Scale [min]");
    // The band's half-width is in degrees of the Sun's altitude.
    TGroupBox* vbl = group(258, 52, "Curves of limits of visibility");
    EVBLWidth = floatEdit(vbl, 22, "Width [\xC2\xB0]");
    // A push button like OK and Cancel beside it.
    TBLoad = new TButton(this);
    TBLoad->SetParent(this);
    TBLoad->SetBounds(8, 318, 150, 26);
    TBLoad->SetCaption("&Load current settings");
    TBLoad->OnClick = [this](rtl::TObject*) {
        // Without the main form there are no current settings to take, and the button does
        // nothing.
        if (SEMainForm) LoadCurrent(SEMainForm->EclipseMap().Settings);
    };
    // OK has no modal result of its own, so Confirm can keep the dialog open when the user cancels
    // or a value is refused.
    OKBtn = MakeButton(this, 244, 318, 80, "OK", mrNone);
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](rtl::TObject*) {
        if (Confirm()) SetModalResult(mrOk);
    };
    CancelBtn = MakeButton(this, 332, 318, 80, "Cancel", mrCancel);
    CancelBtn->SetCancel(true);
}

void TDefaultsDlg::ShowValues()
{
    // Only the edits are filled here; whether the filling counts as a change is settled by each
    // caller setting Changed afterwards.
    ECEMScale->SetValue(MapData.CEMScale);
    ECEMWidth->SetValue(MapData.CEMWidth);
    ECEMLabelScale->SetIntValue(MapData.CEMLabelScale);
    ECEMLabelOffset->SetIntValue(MapData.CEMLabelOffset);
    ECETScale->SetIntValue(MapData.CETScale);
    ECETWidth->SetValue(MapData.CETWidth);
    EVBLWidth->SetValue(MapData.VBLWidth);
}

void TDefaultsDlg::SetMapFileName(const std::string& name)
{
    FMapFileName = name;
    // The file's own values, also when its picture is missing: the editor
    // writes back what it read, with only the user's edits changed.
    MapData = StandardMapData;
    // Read errors raise from here, before any edit is filled.
    ReadMapDataFileToEdit(name, MapData);
    EDescription->SetText(MapData.Description);
    ShowValues();
    // Cleared after the edits are filled, so whatever the filling triggered, a freshly opened file
    // counts as unchanged.
    Changed = false;
}

void TDefaultsDlg::LoadCurrent(const TMapDrawSettings& current)
{
    Changed = true;
    MapData.CEMWidth = current.CEMWidth;
    MapData.CEMScale = current.CEMScale;
    MapData.CEMLabelScale = current.CEMLabelScale;
    MapData.CEMLabelOffset = current.CEMLabelOffset;
    MapData.CETWidth = current.CETWidth;
    MapData.CETScale = current.CETScale;
    MapData.VBLWidth = current.VBLWidth;
    ShowValues();
    // Set again after filling, so the dialog counts as changed whatever the edits' handlers did.
    Changed = true;
}

bool TDefaultsDlg::ReadValues()
{
    // The float edits keep their last good value and say why (range 0 .. 1);
    // a text one refuses keeps the dialog open for a correction.
    for (TFloatEdit* e : {ECEMScale, ECEMWidth, ECETWidth, EVBLWidth})
        if (!e->CommitText()) return false;
    // A longer description is cut where it is read: it is refused here, whole.
    if (EDescription->Text().size() > MaxPaintedTextBytes) {
        // The whole text is refused rather than cut, so what is saved is exactly what the user
        // sees.
        MessageDlg("The description takes " + std::to_string(EDescription->Text().size()) +
                       " bytes; a map keeps at most " + std::to_string(MaxPaintedTextBytes) + ": shorten it.",
                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        // Focus moves to the description only when it can take it, so the user lands on the field
        // to shorten.
        if (EDescription->CanFocus()) EDescription->SetFocus();
        return false;
    }
    // A conversion error from any edit is shown and keeps the dialog open; the file is not
    // written.
    try {
        // The edited description goes into the file with the values: the
        // edit marks the dialog changed like they do.
        MapData.Description = EDescription->Text();
        MapData.CEMScale = static_cast<double>(ECEMScale->Value());
        MapData.CEMWidth = static_cast<double>(ECEMWidth->Value());
        MapData.CEMLabelScale = ECEMLabelScale->IntValue();
        MapData.CEMLabelOffset = ECEMLabelOffset->IntValue();
        MapData.CETScale = ECETScale->IntValue();
        MapData.CETWidth = static_cast<double>(ECETWidth->Value());
        MapData.VBLWidth = static_cast<double>(EVBLWidth->Value());
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return false;
    }
    return true;
}

bool TDefaultsDlg::Confirm()
{
    // An unchanged dialog closes without asking and without writing.
    if (!Changed) return true;
    const int answer = MessageDlg("The settings were changed. Do you want to modify the map file\r\n" +
                                      std::filesystem::path(FMapFileName).filename().string() + " ?",
                                  TMsgDlgType::mtCustom, mbYesNoCancel());
    // Cancel keeps the dialog open; No closes it without writing; Yes writes first and stays open
    // when a value is refused or the save fails.
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        if (!ReadValues()) return false;
        try {
            // On a write error the message is shown and the dialog stays open with the edited
            // values, so the user can retry or cancel.
            SaveMapDataFile(FMapFileName, MapData);
        } catch (const std::exception& e) {
            MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            return false;
        }
    }
    return true;
}

} // namespace app
