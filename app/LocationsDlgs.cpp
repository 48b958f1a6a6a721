#include "app/LocationsDlgs.h"

#include <algorithm>
#include <unordered_set>

#include "app/AddLocationDlgs.h"
#include "app/FileDialogsEx.h"
#include "app/HostCalculations.h"
#include "app/ProgressBars.h"
#include "app/SEPaths.h"
#include "compute/AstroMath.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"

namespace app {

using namespace gui;

namespace {

std::string PositionText(long double radians, bool longitude)
{
    compute::TDMS dms;
    compute::RadiansToDMS(dms, radians);
    std::string text;
    if (longitude) compute::LongitudeToText(dms, text);
    else compute::LatitudeToText(dms, text);
    return text;
}

TMenuItem* MakeItem(rtl::TComponent* owner, TMenuItem* parent, const std::string& caption, std::function<void()> click)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    if (click) item->OnClick = [click](rtl::TObject*) { click(); };
    parent->Add(item);
    return item;
}

} // namespace

// The dialog's side of a long operation: its progress bar, its Cancel
// button (and Esc) asking to stop, and closing the window stopping it too.
class TLocationsDlg::TOperationHost : public TMapHost {
public:
    explicit TOperationHost(TLocationsDlg& dlg) : FDlg(dlg) {}
    TStatus Status() const override { return FStatus; }
    void SetStatus(TStatus status) override
    {
        FStatus = status;
        FDlg.ShowRunning(status == stCalculating || status == stCancel);
    }
    void SetProgress(int percent) override { FDlg.ProgressBar->SetPosition(std::clamp(percent, 0, 100)); }
    void ProcessMessages() override
    {
        if (Application) Application->ProcessMessages();
        // The window closed meanwhile (its close box): the operation stops.
        if (FDlg.ModalResult() != mrNone && FStatus == stCalculating) FStatus = stCancel;
    }
    void Cancel()
    {
        if (FStatus == stCalculating) FStatus = stCancel;
    }

private:
    TLocationsDlg& FDlg;
    TStatus FStatus = stCalculated;
};

TLocationsDlg::TLocationsDlg(rtl::TComponent* owner)
    : TForm(owner), FLocationList(std::make_unique<TObserverDataList>("Database")),
      FHost(std::make_unique<TOperationHost>(*this))
{
    SetCaption("Locations database");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(494, 392);

    PopupMenu = new TPopupMenu(this);
    TMenuItem* root = PopupMenu->Items();
    MIAdd = MakeItem(this, root, "&Add location...", [this] { MIAddClick(); });
    MIEdit = MakeItem(this, root, "&Edit location...", [this] { MIEditClick(); });
    MISort = MakeItem(this, root, "Sort", nullptr);
    MISortByName = MakeItem(this, MISort, "by &name", [this] { SortBy("Name"); });
    MISortByCountry = MakeItem(this, MISort, "by &country / region", [this] { SortBy("Country"); });
    MISortByLongitude = MakeItem(this, MISort, "by &longitude", [this] { SortBy("Longitude"); });
    MISortByLatitude = MakeItem(this, MISort, "by l&atitude", [this] { SortBy("Latitude"); });
    MIImport = MakeItem(this, root, "&Import location list...", [this] { MIImportClick(); });
    MIDelete = MakeItem(this, root, "&Delete location", [this] { MIDeleteClick(); });
    MIDelete->SetShortCut(ShortCut(VK_DELETE, {}));

    SG = new grid::TExStringGrid(this);
    SG->SetParent(this);
    SG->SetBounds(8, 8, 478, 336);
    // Place names are shown as written, never read as markup.
    SG->SetEnableHTML(false);
    SG->SetFixedCols(0);
    // Narrow columns clip their text rather than wrap it.
    SG->SetWordWrap(false);
    SG->Font()->SetSize(8);
    SG->SetOptions(SG->Options() + TGridOptions{TGridOption::goRowSelect, TGridOption::goRangeSelect});
    SG->OnClickCell = [this](rtl::TObject*, int aRow, int aCol) { SGClickCell(aRow, aCol); };
    // Longitude, latitude and zone are right-aligned in every row: asked
    // per cell as it is drawn, never stored for each of 100,000 rows.
    SG->OnGetAlignment = [](rtl::TObject*, int, int aCol, TAlignment& hAlign, gridbase::TVAlignment&) {
        if (aCol >= 2 && aCol <= 4) hAlign = TAlignment::taRightJustify;
    };
    SG->OnGetCellColor = [this](rtl::TObject*, int aRow, int, grid::TGridDrawState, TBrush* brush, TFont*) {
        if (aRow >= 1 && aRow <= FShadedRows) brush->SetColor(aRow % 2 == 1 ? TColor(0xF0FAFF) : clWhite);
    };
    SG->OnDblClick = [this](rtl::TObject*) { SGDblClick(); };
    SG->SetPopupMenu(PopupMenu);
    // The menu's Del works wherever the focus is in the grid.
    SG->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState shift) {
        if (key == VK_DELETE && shift.Empty()) {
            key = 0;
            MIDeleteClick();
        }
    };

    LFind = new TLabel(this);
    LFind->SetParent(this);
    LFind->SetBounds(8, 358, 70, 16);
    LFind->SetCaption("Search for:");
    EFind = new TEdit(this);
    EFind->SetParent(this);
    EFind->SetBounds(80, 355, 200, 22);
    EFind->OnChange = [this](rtl::TObject*) { EFindChange(); };

    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(320, 352, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    OKBtn->OnClick = [this](rtl::TObject*) { OKBtnClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(406, 352, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    // While an import runs, Cancel (and Esc) stops it and keeps the dialog.
    CancelBtn->OnClick = [this](rtl::TObject*) { FHost->Cancel(); };

    ProgressBar = new controls::TExProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(8, 356, 272, 18);
    SetUpProgressBar(ProgressBar);
    ProgressBar->SetVisible(false);

    OpenDlg = new TOpenDialogEx(this);

    OnShow = [this](rtl::TObject*) {
        EFind->SetText("");
        if (EFind->CanFocus()) EFind->SetFocus();
    };

    FDatabase.Open(*FLocationList);
    RefreshGrid();
}

TLocationsDlg::~TLocationsDlg()
{
    try {
        FDatabase.Save(*FLocationList);
    } catch (const std::exception&) {
        // Every change was written when it was made; nothing is lost here.
    }
}

bool TLocationsDlg::Save()
{
    try {
        if (FDatabase.Save(*FLocationList) || FToldNotSaved) return true;
        // The file could not be read at start and is left as it is: say once
        // that the changes live only as long as the program.
        FToldNotSaved = true;
        MessageDlg("The locations database could not be read at start:\r\n" + FDatabase.FileName() +
                       "\r\nThe file stays unchanged; changes to the database are kept only until the "
                       "program ends.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return true;
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return false;
    }
}

void TLocationsDlg::SaveOrDropFrom(int count)
{
    // A database the file could not take (its reader would refuse it) goes
    // back to what the file holds.
    if (Save()) return;
    while (FLocationList->Count() > count) FLocationList->FreeAndDelete(FLocationList->Count() - 1);
}

void TLocationsDlg::SetLocationList(const TObserverDataList& list)
{
    FLocationList->Clear();
    FLocationList->ImportList(list);
    RefreshGrid();
}

void TLocationsDlg::RefreshGrid()
{
    FFoundIn = -1;   // the places found are of the list before
    const int n = FLocationList->Count();
    SetCaption("Location database (" + rtl::IntToStr(n) + " entries)");
    // The selection survives a refresh where the rows still exist.
    const TGridRect selection = SG->Selection();
    SG->BeginUpdate();
    auto updated = rtl::OnScopeExitCallingOut([this] { SG->EndUpdate(); });
    SG->Clear();
    SG->SetColCount(5);
    SG->SetRowCount(std::max(2, n + 1));
    SG->SetFixedRows(1);
    SG->SetFixedCols(0);
    const int widths[] = {128, 110, 72, 64, 72};
    const char* const headers[] = {"Location", "Country / Region", "Longitude", "Latitude", "Time zone"};
    for (int c = 0; c < 5; ++c) {
        SG->SetColWidths(c, widths[c]);
        SG->SetCells(c, 0, headers[c]);
    }
    FShadedRows = n;
    for (int i = 0; i < n; ++i) {
        const TObserverData* o = FLocationList->Items(i);
        const int r = i + 1;
        std::string name, country;
        TObserverDataList::SplitPlaceCountry(o->Place(), name, country);
        SG->SetCells(0, r, name);
        SG->SetCells(1, r, country);
        SG->SetCells(2, r, PositionText(o->GeoLongitude(), true));
        SG->SetCells(3, r, PositionText(o->GeoLatitude(), false));
        SG->SetCells(4, r, o->StdTimeZone() == 0 ? "UTC" : "UTC" + FormatTimeZone(o->StdTimeZone()));
    }
    if (selection.Top >= 1 && selection.Bottom < SG->RowCount() && selection.Top <= selection.Bottom)
        SG->SetSelection(TGridRect{0, selection.Top, 4, selection.Bottom});
}

void TLocationsDlg::SelectRow(int row)
{
    if (row < 1 || row >= SG->RowCount()) return;
    SG->SetRow(row);
    SG->SetSelection(TGridRect{0, row, 4, row});
}

namespace {

// Whether name in capitals starts with text: only the start of name that
// can give text's bytes is put in capitals (a capital takes one byte at
// least, a character four at most), not the whole name.
bool StartsWithInCapitals(const std::string& name, const std::string& text)
{
    std::size_t end = std::min(name.size(), text.size() * 4);
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;   // whole characters
    return rtl::AnsiUpperCase(std::string_view(name).substr(0, end)).rfind(text, 0) == 0;
}

} // namespace

const std::vector<int>& TLocationsDlg::PlacesStartingWith(const std::string& text)
{
    // A name that starts with text starts with every start of it: typing
    // on looks only among the places found before.
    const bool narrowing = FFoundIn == FLocationList->Count() && !FFoundFor.empty() && text.rfind(FFoundFor, 0) == 0;
    std::vector<int> found;
    const auto look = [&](int i) {
        if (StartsWithInCapitals(FLocationList->Items(i)->Place(), text)) found.push_back(i);
    };
    if (narrowing) for (const int i : FFound) look(i);
    else for (int i = 0; i < FLocationList->Count(); ++i) look(i);
    FFound = std::move(found);
    FFoundFor = text;
    FFoundIn = FLocationList->Count();
    return FFound;
}

void TLocationsDlg::EFindChange()
{
    const std::string t = rtl::AnsiUpperCase(rtl::TrimLeft(EFind->Text()));
    if (t.empty()) return;
    const std::vector<int>& found = PlacesStartingWith(t);
    if (!found.empty()) SelectRow(found.front() + 1);
}

void TLocationsDlg::SGClickCell(int aRow, int aCol)
{
    if (Busy()) return;
    if (aRow != 0 || FLocationList->Count() == 0) return;
    static const char* const orders[] = {"Name", "Country", "Longitude", "Latitude"};
    if (aCol < 0 || aCol > 3) return;
    const int current = SG->Row() - 1;
    const TObserverData* kept = current >= 0 && current < FLocationList->Count() ? FLocationList->Items(current) : nullptr;
    FLocationList->SortList(orders[aCol]);
    RefreshGrid();
    if (kept)
        for (int i = 0; i < FLocationList->Count(); ++i)
            if (FLocationList->Items(i) == kept) SelectRow(i + 1);
}

void TLocationsDlg::SGDblClick()
{
    if (Busy()) return;
    FSelCount = SG->CountSelectedRows();
    SetModalResult(mrOk);
}

void TLocationsDlg::OKBtnClick()
{
    FSelCount = SG->CountSelectedRows();
    RefreshGrid();
}

TObserverData* TLocationsDlg::SelectedLocation(int j) const
{
    if (j < 0 || j >= FSelCount) return nullptr;
    const int i = SG->NthSelectedRow(j) - 1;
    return i >= 0 && i < FLocationList->Count() ? FLocationList->Items(i) : nullptr;
}

void TLocationsDlg::MIAddClick()
{
    if (Busy()) return;
    try {
        FLocationList->CheckRoomFor(1);
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    auto location = AskNewLocation();
    if (!location) return;
    const int count = FLocationList->Count();
    FLocationList->Add(location.release());
    SaveOrDropFrom(count);
    RefreshGrid();
}

void TLocationsDlg::MIEditClick()
{
    if (Busy()) return;
    const int i = SG->Row() - 1;
    if (i < 0 || i >= FLocationList->Count()) return;
    TAddLocationDlg dlg(nullptr);
    dlg.SetCaption("Edit location");
    dlg.SetLocation(FLocationList->Items(i));
    // OK with nothing changed writes nothing.
    if (dlg.ShowModal() != mrOk || FLocationList->Items(i)->SameValues(*dlg.Location())) return;
    FLocationList->Items(i)->Assign(dlg.Location());
    Save();
    RefreshGrid();
}

void TLocationsDlg::MIDeleteClick()
{
    if (Busy()) return;
    const int i = SG->Row() - 1;
    if (FLocationList->Count() == 0 || i < 0 || i >= FLocationList->Count()) return;
    if (MessageDlg("Delete location '" + FLocationList->Items(i)->Place() + "' from database?",
                   TMsgDlgType::mtCustom, mbYesNo()) != mrYes)
        return;
    FLocationList->FreeAndDelete(i);
    // Written at once, as every other change: a crash must not bring it back.
    Save();
    RefreshGrid();
}

bool TLocationsDlg::Busy() const { return FHost->Status() == stCalculating || FHost->Status() == stCancel; }

void TLocationsDlg::ShowRunning(bool running)
{
    // Nothing else of the dialog acts while the operation runs: the list
    // it works on must not change under it.
    ShowProgressRunning(ProgressBar, running);
    ProgressBar->SetVisible(running);
    LFind->SetVisible(!running);
    EFind->SetVisible(!running);
    SG->SetEnabled(!running);
    OKBtn->SetEnabled(!running);
    CancelBtn->SetModalResult(running ? mrNone : mrCancel);
}

bool TLocationsDlg::ReadNewPlaces(const std::string& fileName, std::vector<std::unique_ptr<TObserverData>>& fresh)
{
    // Reading the file, then picking its new places, as one calculation.
    const int expected = PlacesInFile(fileName);
    const int total = 2 * expected;
    TCalculation calculation(*FHost);
    // Read and checked whole before the database is touched: a place with
    // impossible coordinates refuses the file, naming the place.
    TObserverDataList read;
    if (!ReadLocationList(calculation, total, read, fileName)) return false;
    CheckLocationCoordinates(read, fileName);
    // The places the database does not hold yet, copied aside: a stop
    // drops the copies and the database stays as it was.
    std::unordered_set<std::string> present = FLocationList->PlaceKeys();
    for (int i = 0; i < read.Count(); ++i) {
        if (present.insert(TObserverDataList::PlaceKey(read[i]->Place())).second) {
            auto copy = std::make_unique<TObserverData>();
            copy->Assign(read[i]);
            fresh.push_back(std::move(copy));
        }
        if (!calculation.Step(expected + i + 1, total)) {
            fresh.clear();
            return false;
        }
    }
    return true;
}

void TLocationsDlg::MIImportClick()
{
    if (Busy()) return;
    OpenDlg->Title = "Import location list";
    OpenDlg->Filter = "Location lists (*.loc)|*.loc";
    OpenDlg->FilterIndex = 1;
    OpenDlg->DefaultExt = "loc";
    OpenDlg->InitialDir = DocumentsPath;
    OpenDlg->FileName = "";
    if (!OpenDlg->Execute()) return;
    const int count = FLocationList->Count();
    std::vector<std::unique_ptr<TObserverData>> fresh;
    try {
        if (!ReadNewPlaces(OpenDlg->FileName, fresh)) return;
        // Places the database has no room for refuse the file.
        FLocationList->CheckRoomFor(static_cast<int>(fresh.size()));
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    for (auto& o : fresh) FLocationList->Add(o.release());
    SaveOrDropFrom(count);
    RefreshGrid();
}

void TLocationsDlg::SortBy(const std::string& order)
{
    if (Busy()) return;
    FLocationList->SortList(order);
    RefreshGrid();
}

} // namespace app
