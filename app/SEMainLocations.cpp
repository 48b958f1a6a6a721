// The main window's location commands: adding, editing and deleting
// locations (also with the map's right button), picking them from the
// locations database, building the list of database places that see the
// current eclipse, opening and saving list files, sorting, the table's
// time scale and showing a location on the map.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/AddLocationDlgs.h"
#include "app/CreateLocationListLEDlgs.h"
#include "app/CreateLocationListSEDlgs.h"
#include "app/EclipseMap.h"
#include "app/HostCalculations.h"
#include "app/LocationLEEclipsesDlgs.h"
#include "app/LocationSEEclipsesDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/MapView.h"
#include "app/SEMain.h"
#include "app/SEPaths.h"
#include "app/TEDocuments.h"
#include "app/TimeShiftModeDlgs.h"
#include "compute/AstroMath.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

namespace {

// Both the open and the save dialog use this filter, and their FilterIndex of 1 picks its single
// entry.
const std::string LocationListFilter = "Location lists (*.loc)|*.loc";

void Inform(const std::string& text) { MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}); }

// The map's pixel conversions take degrees as double, so the location's radians go through here
// first.
double Degrees(long double radians) { return static_cast<double>(compute::RadiansToDeg(radians)); }

// Adds a copy of o to list under the given Tag. The copy has its change handler cleared, so the
// source location's handler is not carried into the list.
void AddCopy(TObserverDataList& list, const TObserverData& o, int32_t tag)
{
    auto copy = std::make_unique<TObserverData>();
    copy->Assign(&o);
    copy->OnChanged = nullptr;
    copy->Tag = tag;
    // release hands ownership of the copy to the list.
    list.Add(copy.release());
}

} // namespace

// Builds the notice about places refused as duplicates. None gives an empty text and one gives the
// quoted name. Two to twelve give a comma-joined list, so {"Oslo", "Rome"} ends in "\r\nOslo,
// Rome.". Thirteen or more give only the count.
std::string SkippedLocationsMessage(const std::vector<std::string>& places)
{
    const std::size_t n = places.size();
    if (n == 0) return "";
    if (n == 1) return "The location '" + places[0] + "' was not added because it is already in list.";
    if (n > 12) return rtl::IntToStr(static_cast<int>(n)) + " locations were not added because they are already in list.";
    std::string joined;
    // The separator is put only before the second and later names.
    for (const std::string& p : places) joined += (joined.empty() ? "" : ", ") + p;
    return "The following locations were not added because they are already in list: \r\n" + joined + ".";
}

// ------------------------------------------------------------ one location

bool TSEMainForm::HasRoomForLocations(int more)
{
    // A list its reader would refuse is never made: the document and the
    // configuration that hold it could not be read back.
    try {
        // The list throws if it cannot take more entries; the message is shown and the caller adds
        // nothing.
        FLocationList->CheckRoomFor(more);
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

// The panel is shown before any checks, so the table is in view even when the add is refused or
// cancelled.
void TSEMainForm::LocationsAdd()
{
    SetLocationsPanelVisible(true);
    if (!HasRoomForLocations(1)) return;
    auto location = AskNewLocation();
    if (!location) return;
    // The name is read while the object is still held here; ShowLocation finds the new row by it
    // once the table has been rebuilt.
    const std::string place = location->Place();
    FLocationList->Add(location.release());
    FillLocationTable();
    ShowLocation(place);
    InvalidateMap();
    SetModified(true);
    // This comes last so that it works on the table as just rebuilt.
    LocationsShowInMap();
}

// Handles a map click at pixel (x, y). A location drawn there is edited; otherwise a new one is
// offered at the clicked coordinates. Points that do not convert to latitude and longitude are
// ignored.
void TSEMainForm::EditLocationAt(int x, int y)
{
    double lat = 0, lon = 0;
    if (!FEclipseMap->PixelToGeo(x, y, lat, lon)) return;
    TAddLocationDlg dlg(nullptr);
    // The result is negative when no listed location lies at the pixel.
    const int i = FindLocationAt(FEclipseMap->MapData, *FLocationList, x, y);
    TObserverData* location = nullptr;
    if (i >= 0) {
        location = FLocationList->Items(i);
        dlg.SetCaption("Edit location");
        dlg.SetLocation(location);
        // OK with nothing changed leaves the document as it was.
        if (dlg.ShowModal() != mrOk || location->SameValues(*dlg.Location())) return;
        // The values are copied into the existing object, so the location keeps its place in the
        // list.
        location->Assign(dlg.Location());
    } else {
        // The room check applies only to a new location; an edit does not change the count.
        if (!HasRoomForLocations(1)) return;
        auto added = std::make_unique<TObserverData>();
        added->SetGeoLatitude(compute::DegToRadians(lat));
        added->SetGeoLongitude(compute::DegToRadians(lon));
        // The new location starts with elevation 0, time zone 0 and no DST rules, and its name is
        // its coordinates in brackets, until the user changes them in the dialog.
        added->SetGeoElevation(0);
        added->SetStdTimeZone(0);
        added->SetDSTs("");
        compute::TDMS dms;
        std::string lonText, latText;
        compute::RadiansToDMS(dms, added->GeoLongitude());
        compute::LongitudeToText(dms, lonText);
        compute::RadiansToDMS(dms, added->GeoLatitude());
        compute::LatitudeToText(dms, latText);
        added->SetPlace("[" + lonText + ", " + latText + "]");
        dlg.SetCaption("Add location to list");
        dlg.SetLocation(added.get());
        // On cancel the unique_ptr frees the unsaved location.
        if (dlg.ShowModal() != mrOk) return;
        added->Assign(dlg.Location());
        location = added.get();
        // location stays valid after release, because the list now owns the same object.
        FLocationList->Add(added.release());
    }
    FillLocationTable();
    SetLocationsPanelVisible(true);
    ShowLocation(location->Place());
    InvalidateMap();
    SetModified(true);
}

void TSEMainForm::LocationsEdit()
{
    // The index is -1 when the grid's current row is not a location row, and then nothing is
    // edited.
    const int i = SelectedLocationIndex();
    if (i < 0) return;
    TObserverData* location = FLocationList->Items(i);
    TAddLocationDlg dlg(nullptr);
    dlg.SetCaption("Edit location");
    dlg.SetLocation(location);
    if (dlg.ShowModal() != mrOk || location->SameValues(*dlg.Location())) return;
    location->Assign(dlg.Location());
    FillLocationTable();
    SetLocationsPanelVisible(true);
    InvalidateMap();
    SetModified(true);
}

void TSEMainForm::LocationsDelete()
{
    const int i = SelectedLocationIndex();
    if (i < 0) return;
    // FreeAndDelete frees the object. The table is rebuilt at once so that its rows keep matching
    // the list indices.
    FLocationList->FreeAndDelete(i);
    FillLocationTable();
    SetModified(true);
    InvalidateMap();
}

void TSEMainForm::LocationsAddFromDatabase()
{
    SetLocationsPanelVisible(true);
    // The program creates the dialog at start-up; a window built alone
    // creates it on first use.
    if (!LocationsDlg) LocationsDlg = new TLocationsDlg(this);
    if (LocationsDlg->ShowModal() != mrOk || LocationsDlg->LocationList().Count() == 0) return;
    std::vector<std::string> skipped;
    std::vector<const TObserverData*> fresh;
    // Each fresh key is inserted into the same set, so a place picked twice in the dialog is also
    // counted as skipped the second time.
    std::unordered_set<std::string> present = FLocationList->PlaceKeys();
    // The loop walks the dialog's selection until SelectedLocation returns null.
    for (int j = 0; TObserverData* o = LocationsDlg->SelectedLocation(j); ++j) {
        if (present.insert(TObserverDataList::PlaceKey(o->Place())).second) fresh.push_back(o);
        else skipped.push_back(o->Place());
    }
    // Only the places not already present are checked for room. If they don't fit, nothing is
    // added and no skip notice is shown.
    if (!HasRoomForLocations(static_cast<int>(fresh.size()))) return;
    // Each copy keeps the Tag it had in the database list.
    for (const TObserverData* o : fresh) AddCopy(*FLocationList, *o, o->Tag);
    if (!fresh.empty()) {
        FillLocationTable();
        ShowLocation(fresh.back()->Place());
        LocationsShowInMap();
    }
    if (!skipped.empty()) Inform(SkippedLocationsMessage(skipped));
    InvalidateMap();
}

// ------------------------------------------------------------ whole list

void TSEMainForm::LocationsClear()
{
    // The caption count is set here directly after the list is emptied.
    ClearLocations();
    LocationsPanel->Caption()->SetText(rtl::IntToStr(FLocationList->Count()) + " Locations");
    SetModified(true);
}

void TSEMainForm::LocationsOpenList()
{
    OpenDlg->Title = "Open location list";
    OpenDlg->Filter = LocationListFilter;
    OpenDlg->FilterIndex = 1;
    OpenDlg->DefaultExt = "loc";
    OpenDlg->InitialDir = DocumentsPath;
    // Each open starts with no proposed file name.
    OpenDlg->FileName = "";
    if (!OpenDlg->Execute()) return;
    SetLocationsPanelVisible(true);
    // Read and checked aside, as a calculation of the window (progress,
    // Esc): a file that fails or a read stopped leaves the list as it was.
    TObserverDataList read;
    try {
        TCalculation calculation(*this);
        if (!ReadLocationList(calculation, PlacesInFile(OpenDlg->FileName), read, OpenDlg->FileName)) return;
        CheckLocationCoordinates(read, OpenDlg->FileName);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // The current list is replaced only after the whole file was read and its coordinates checked;
    // the list also takes the file's name.
    FLocationList->Clear();
    FLocationList->SetName(read.Name());
    for (int i = 0; i < read.Count(); ++i) AddCopy(*FLocationList, *read[i], read[i]->Tag);
    FillLocationTable();
    InvalidateMap();
    SetModified(true);
}

void TSEMainForm::LocationsCreateAllTEDocuments()
{
    if (Status() == stCalculating) return;   // a run or a map is under way
    TTEDocumentsRun run;
    try {
        // One look at the messages per document: each takes milliseconds.
        TCalculation calculation(*this, 1);
        run = CreateAllTEDocuments(TEContext(),
                                   [&](int done, int total) { return calculation.Step(done, total); });
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // Errors arrive as exceptions above; a run stopped by the user is only reported.
    if (run.Stopped) Inform(TEDocumentsStoppedText(run));
}

void TSEMainForm::LocationsSaveList()
{
    SaveDlg->Title = "Save location list";
    SaveDlg->Filter = LocationListFilter;
    SaveDlg->FilterIndex = 1;
    SaveDlg->DefaultExt = "loc";
    SaveDlg->InitialDir = DocumentsPath;
    SaveDlg->FileName = "";
    if (!SaveDlg->Execute()) return;
    std::string name = SaveDlg->FileName;
    // The extension is added only when there is none: "trip" becomes "trip.loc", but "trip.txt" is
    // kept as typed.
    if (std::filesystem::path(name).extension().empty()) name += ".loc";
    try {
        // A failed write is reported, and the list and the modified flag stay as they were.
        FLocationList->SaveToFile(name);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TSEMainForm::LocationsSort(const std::string& order)
{
    // The table is rebuilt so that its rows follow the new order; the document is not marked
    // modified here.
    FLocationList->SortList(order);
    FillLocationTable();
}

void TSEMainForm::LocationsTimeShiftMode()
{
    TTimeShiftModeDlg dlg(nullptr);
    dlg.SetTimeShiftMode(FTimeShiftMode);
    if (dlg.ShowModal() != mrOk) return;
    // The mode is stored before the fill, because FillLocationTable reads FTimeShiftMode.
    SetTimeShiftMode(dlg.TimeShiftMode());
    SetModified(true);
    FillLocationTable();
}

// ------------------------------------------------------------ the map

void TSEMainForm::CenterViewOn(int x, int y)
{
    // The free function works out the scroll positions that put pixel (x, y) in the middle of the
    // visible area.
    const TPoint p = app::CenterViewOn({x, y}, ScrollBox->ClientWidth(), ScrollBox->ClientHeight());
    ScrollBox->HorzScrollBar()->SetPosition(p.X);
    ScrollBox->VertScrollBar()->SetPosition(p.Y);
}

void TSEMainForm::LocationsShowInMap()
{
    // Marker and repaint are cleared first, so every early return below leaves no stale marker on
    // the map.
    FEclipseMap->ClearMarker();
    PaintBox->Invalidate();
    const int i = SelectedLocationIndex();
    if (i < 0) return;
    const TObserverData* o = FLocationList->Items(i);
    int x = 0, y = 0;
    if (!FEclipseMap->GeoToPixel(Degrees(o->GeoLatitude()), Degrees(o->GeoLongitude()), x, y)) return;
    const TMapData& map = FEclipseMap->MapData;
    // Valid pixels run from 0 to Width - 1 and from 0 to Height - 1; anything else is reported
    // instead of scrolled to.
    if (x < 0 || x > map.Width - 1 || y < 0 || y > map.Height - 1) {
        Inform("Location outside map range.");
        return;
    }
    CenterViewOn(x, y);
    FEclipseMap->MarkerPos = {x, y};
    PaintBox->Invalidate();
}

// ------------------------------------------------------------ list for the eclipse

void TSEMainForm::LocationsFind()
{
    // Only a non-empty list prompts. Cancel, or any answer other than Yes or No, stops the search;
    // a cancelled save still goes on.
    if (FLocationList->Count() > 0) {
        const int answer = MessageDlg("Do you wish to save the current location list?", TMsgDlgType::mtCustom,
                                      mbYesNoCancel());
        if (answer != mrYes && answer != mrNo) return;
        if (answer == mrYes) LocationsSaveList();
    }
    const int found = FEventType == etSolarEclipse ? CreateSolarLocationList() : CreateLunarLocationList();
    // The create functions return -1 when cancelled or failed, so only a real count of 0 gives
    // this notice.
    if (found == 0) Inform("No location was found.");
}

namespace {

// The database read whole before the current list is touched: a database
// that cannot be read is reported and the list stays.
bool ReadLocationsDatabase(TObserverDataList& database, TSEMainForm& form)
{
    try {
        // ReadFromFile reports failure by throwing; the exception text is appended to the message.
        database.ReadFromFile(LocationsFile, "locations database");
        return true;
    } catch (const std::exception& e) {
        form.ShowError("The locations database could not be read:\r\n" + std::string(e.what()));
        return false;
    }
}

bool OnMap(const TEclipseMap& map, const TObserverData& o)
{
    int x = 0, y = 0;
    // Uses the same pixel bounds as LocationsShowInMap.
    return map.GeoToPixel(Degrees(o.GeoLatitude()), Degrees(o.GeoLongitude()), x, y) && x >= 0 &&
           x <= map.MapData.Width - 1 && y >= 0 && y <= map.MapData.Height - 1;
}

} // namespace

// Returns false when the walk was stopped before the end.
bool TSEMainForm::ScanDatabase(const TObserverDataList& database, const std::function<void(const TObserverData&)>& visit)
{
    // Run as a calculation of the window: the progress bar moves, the
    // window answers between batches of places, and "Cancel calculation"
    // (Esc) stops the walk.
    return RunAsCalculation(*this, database.Count(), [&](int i) { visit(*database[i]); });
}

int TSEMainForm::CreateSolarLocationList()
{
    TCreateLocationListSEDlg dlg(nullptr);
    const std::string& type = SEE.EclipseType();
    const bool central = !type.empty() && (type[0] == 'T' || type[0] == 'A' || type[0] == 'H');
    // Central eclipses offer magnitudes up to 2 with 0.9 as default. Otherwise the limit is the
    // eclipse's magnitude and the default is half of it rounded to one decimal: 0.734 gives 3.67,
    // rounded to 4, so 0.4.
    if (central) {
        dlg.SetMaxMagnitude(2);
        dlg.SetMagnitude(0.9);
    } else {
        const double magnitude = static_cast<double>(SEE.Magnitude());
        dlg.SetMaxMagnitude(magnitude);
        dlg.SetMagnitude(std::nearbyint(magnitude * 0.5 * 10) / 10);
    }
    dlg.SetMaximumVisible(true);
    dlg.SetLocationsInMapOnly(true);
    if (dlg.ShowModal() != mrOk) return -1;
    const double limit = dlg.Magnitude();
    const bool maximumVisible = dlg.MaximumVisible(), inMapOnly = dlg.LocationsInMapOnly();
    TObserverDataList database, found;
    if (!ReadLocationsDatabase(database, *this)) return -1;
    SetLocationsPanelVisible(true);
    const bool done = ScanDatabase(database, [&](const TObserverData& o) {
        compute::TSELocalCircumstances lc;
        lc.Longitude = compute::RadiansToDeg(o.GeoLongitude());
        lc.Latitude = compute::RadiansToDeg(o.GeoLatitude());
        if (!SEE.LocalCircumstances(lc)) return;
        // With "maximum visible" the sun must be up at maximum; otherwise being up at the first
        // contact, the maximum or the last contact is enough.
        const bool visible = maximumVisible ? lc.SA2 >= 0 : (lc.SA0 >= 0 || lc.SA2 >= 0 || lc.SA4 >= 0);
        if (!visible) return;
        // Inside the central path a place is kept whatever its magnitude.
        if (!(lc.Magnitude > limit || lc.EclipseType == 'A' || lc.EclipseType == 'T')) return;
        if (inMapOnly && !OnMap(*FEclipseMap, o)) return;
        // The Tag is the local magnitude times 10000, rounded, so 0.8123 becomes 8123, the same
        // key the table's magnitude sort uses.
        AddCopy(found, o, static_cast<int32_t>(std::nearbyint(static_cast<double>(lc.Magnitude) * 10000)));
    });
    // A stopped walk returns -1 and leaves the current list untouched.
    if (!done) return -1;
    found.SortList("Tag");
    return ReplaceLocationList(found);
}

int TSEMainForm::ReplaceLocationList(const TObserverDataList& found)
{
    // Nothing found leaves the user's list as it was.
    if (found.Count() == 0) return 0;
    // LocationsClear also marks the document modified, so a replaced list counts as a change.
    LocationsClear();
    for (int i = 0; i < found.Count(); ++i) AddCopy(*FLocationList, *found[i], found[i]->Tag);
    FillLocationTable();
    InvalidateMap();
    return found.Count();
}

int TSEMainForm::CreateLunarLocationList()
{
    TCreateLocationListLEDlg dlg(nullptr);
    dlg.SetEclipseType(LEE.EclipseType());
    dlg.SetLocationsInMapOnly(true);
    if (dlg.ShowModal() != mrOk) return -1;
    const TZones zones = dlg.Zones();
    const bool inMapOnly = dlg.LocationsInMapOnly();
    TObserverDataList database, found;
    if (!ReadLocationsDatabase(database, *this)) return -1;
    SetLocationsPanelVisible(true);
    const bool done = ScanDatabase(database, [&](const TObserverData& o) {
        compute::TLELocalCircumstances lc;
        lc.Longitude = compute::RadiansToDeg(o.GeoLongitude());
        lc.Latitude = compute::RadiansToDeg(o.GeoLatitude());
        LEE.LocalCircumstances(lc);
        // A place is kept only when its local zone is among the ones chosen in the dialog; every
        // kept place gets Tag 0.
        if (!zones.count(lc.Zone)) return;
        if (inMapOnly && !OnMap(*FEclipseMap, o)) return;
        AddCopy(found, o, 0);
    });
    if (!done) return -1;
    found.SortList("LONGITUDE");
    return ReplaceLocationList(found);
}

// ------------------------------------------------------------ eclipses of one location

namespace {

// Shows the dialog for the location; the chosen catalogue number, or -1.
int ChooseEclipse(TLocationEclipsesDlg& dlg, int32_t catNo, const TObserverData& location, int32_t timeShiftMode,
                  const std::string& deltaTTableFile, TSEMainForm& form)
{
    // Returns -1 after the error, without showing the dialog.
    if (!dlg.CatalogueAvailable()) {
        form.ShowError("The eclipse catalogue is not available.");
        return -1;
    }
    try {
        // SetCatNo may throw for a number the catalogue lacks; the exception is swallowed.
        dlg.SetCatNo(catNo);
    } catch (const std::exception&) {
        // The current eclipse is not in the catalogue: the dialog starts
        // where it stood.
    }
    dlg.SetNumEvents(50);
    dlg.SetLocation(&location);
    dlg.SetTimeShiftMode(timeShiftMode);
    dlg.DeltaTTableFile = deltaTTableFile;
    if (dlg.ShowModal() != mrOk) return -1;
    return dlg.CatNo();
}

} // namespace

void TSEMainForm::LocationsEclipses(TEventType kind)
{
    const int i = SelectedLocationIndex();
    // Does nothing while the window is not idle or no location row is selected.
    if (!IsIdleStatus(FStatus) || i < 0) return;
    const bool solar = kind == etSolarEclipse;
    TLocationEclipsesDlg* dlg = nullptr;
    if (solar) {
        // Each dialog is made once, owned by the form, and reused on later calls.
        if (!LocationSEEclipsesDlg) LocationSEEclipsesDlg = new TLocationSEEclipsesDlg(this);
        dlg = LocationSEEclipsesDlg;
    } else {
        if (!LocationLEEclipsesDlg) LocationLEEclipsesDlg = new TLocationLEEclipsesDlg(this);
        dlg = LocationLEEclipsesDlg;
    }
    const int catNo = ChooseEclipse(*dlg, solar ? SEE.CatNo() : LEE.CatNo(), *FLocationList->Items(i), FTimeShiftMode,
                                    DeltaTTableInUse(), *this);
    if (catNo < 0) return;
    // This is read before SetEventType and ReadFromDataSet change the current eclipse.
    const bool other = IsOtherEclipse(kind, catNo);
    SetEventType(kind);
    db::TSQLiteTable* table = solar ? CBE_SE : CBE_LE;
    // Locate moves the table to the chosen record, which ReadFromDataSet then reads.
    table->Locate("CatNo", db::TFieldValue(static_cast<int64_t>(catNo)));
    LocationsShowInMap();
    if (solar) SEE.ReadFromDataSet(table);
    else LEE.ReadFromDataSet(table);
    // Only a different eclipse marks the document modified; the calculation runs in either case.
    if (other) SetModified(true);
    Calculate();
}

} // namespace app
