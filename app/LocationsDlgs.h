// TLocationsDlg: the locations database, a list kept in LocationsFile from
// which locations are picked and which is maintained in the dialog itself
// (add, edit, delete, import, sort, search).  An import is a long
// operation of the dialog: its progress bar shows, Cancel (Esc) stops it and
// the database then stays as it was.
// Rule: created once at start-up and kept to the end; every change is
// written to the file at once, through TLocationsDatabase, so a database
// that could not be read is never overwritten.
//   if (dlg->ShowModal() == gui::mrOk)
//       for (int j = 0; TObserverData* o = dlg->SelectedLocation(j); ++j) ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/LocationsDatabase.h"
#include "app/MapTypes.h"
#include "app/ObserverDataLists.h"
#include "controls/ExProgressBar.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace app {

class TOpenDialogEx;

class TLocationsDlg : public gui::TForm {
public:
    // Reads the database (creating the file when there is none).
    explicit TLocationsDlg(rtl::TComponent* owner);
    // Writes the database back (nothing while it is broken).
    ~TLocationsDlg() override;

    grid::TExStringGrid* SG;
    gui::TEdit* EFind;
    gui::TLabel* LFind;
    gui::TButton *OKBtn, *CancelBtn;
    // Shown in place of the search field while an import runs.
    controls::TExProgressBar* ProgressBar;
    TOpenDialogEx* OpenDlg;
    gui::TPopupMenu* PopupMenu;
    gui::TMenuItem *MIAdd, *MIEdit, *MISort, *MISortByName, *MISortByCountry, *MISortByLongitude,
        *MISortByLatitude, *MIImport, *MIDelete;

    TObserverDataList& LocationList() { return *FLocationList; }
    // Takes a copy of the list's locations and shows them.
    void SetLocationList(const TObserverDataList& list);
    const TLocationsDatabase& Database() const { return FDatabase; }

    // The location of the j-th selected row when the dialog was confirmed;
    // nullptr for j at or beyond their number.
    TObserverData* SelectedLocation(int j) const;
    int SelCount() const { return FSelCount; }

    void RefreshGrid();
    void EFindChange();
    void SGClickCell(int aRow, int aCol);
    void SGDblClick();
    void OKBtnClick();
    void MIAddClick();
    void MIEditClick();
    void MIDeleteClick();
    void MIImportClick();
    void SortBy(const std::string& order);
    // Whether a long operation (an import) runs.
    bool Busy() const;

private:
    // Rows 1 .. FShadedRows hold places: alternate rows are tinted while
    // the grid paints (no property object per cell).
    int FShadedRows = 0;
    class TOperationHost;
    // Reads and checks the file to import, then copies its places the
    // database does not hold yet into fresh, as a long operation; false
    // (fresh empty) when it was cancelled.  Errors raise.
    bool ReadNewPlaces(const std::string& fileName, std::vector<std::unique_ptr<TObserverData>>& fresh);
    // Shows the dialog as running a long operation or at rest again.
    void ShowRunning(bool running);
    // Writes the list; a write error is shown, not raised, and gives false.
    bool Save();
    // Saves; when the file refused the list, the places from index count on
    // (those just added) are dropped again.
    void SaveOrDropFrom(int count);
    // Makes row current, the selection that row alone.
    void SelectRow(int row);
    // The indexes of the places whose names start with text in capitals:
    // those found for the text before when text extends it (the list
    // unchanged since), else all.
    const std::vector<int>& PlacesStartingWith(const std::string& text);
    std::unique_ptr<TObserverDataList> FLocationList;
    // What the find box found last: its text, the list's size then, the places.
    std::string FFoundFor;
    int FFoundIn = -1;
    std::vector<int> FFound;
    TLocationsDatabase FDatabase;
    std::unique_ptr<TOperationHost> FHost;
    bool FToldNotSaved = false;  // the unsaved-changes warning of a broken database was shown
    int FSelCount = 0;
};

} // namespace app
