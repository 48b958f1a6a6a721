// ExGridRunState: TExGridRunState, what the string grid's behaviour
// (grid/ExGrid.h) keeps between calls, grouped by the code that keeps it:
// the editors in use and the inline controls, Tab, advance and panning,
// filtering, find and the footer panels, moving, hints and drags, sorting
// and grouping, and the flat bars.  The settings with their accessors are
// TExGridState's (grid/ExGridState.h).  TExStringGrid reaches these fields
// through its layers; callers use TExStringGrid's methods.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGridFind.h"
#include "grid/ExGridSlots.h"
#include "platform/rtl/DateTime.h"

namespace gui {
class TBalloonTip;
class TPopupMenu;
}
namespace gridbase {
class TArrowWindow;
class TDragInput;
class TExStringGridCheck;
class TPopupButton;
}

namespace grid {

class TEditLink;
class TGridSpin;
class TGridCombo;
class TGridCheckBox;
class TGridEditBtn;
class TGridUnitEditBtn;
class TGridDatePicker;
class TGridDateTimePicker;
class TGridButton;
class TGridTransEdit;
class TControlEdit;
class TControlCombo;

class TExGridRunState : public TExGridSlots {
public:
    using TExGridSlots::TExGridSlots;

    // Editing: the special editor and inline control in use, panning.
    // Set while the grid fills its editor: OnEditChange stays quiet.
    bool NoEditChange() const { return FNoEditChange; }
    void SetNoEditChange(bool v) { FNoEditChange = v; }
    bool Panning() const { return FPanning; }
    // The panning cursor shown now (8000 neutral, 8001..8008 by direction).
    int PanCursor() const { return FPanCursor; }
    // The special editor showing now (nullptr for the text editors and the check box).
    gui::TWinControl* EditCtrl() const { return FEditCtrl; }
    bool SpecialEditorOpen() const { return FSpecialEditor; }
    // The value the date-and-time picker opened with.  Nothing reads it: the
    // picker's Esc cancels the editor without writing, so the cell keeps its
    // text.
    rtl::TDateTime OriginalDateTime() const { return FOriginalDateTime; }
    // The text of the cell when editing began.
    const std::string& CellCache() const { return FCellCache; }
    // The character that started the edit (sent to the editor once shown)
    // and a step of the spin editor at once (a click on a spin button).
    void SetStartEditChar(char16_t c) { FStartEditChar = c; }
    void SetSpinClickStart(bool up, bool down) { FSpinUpClick = up, FSpinDnClick = down; }
    gui::TPoint CtrlXY() const { return FCtrlXY; }
    const std::string& CtrlID() const { return FCtrlID; }
    const std::string& CtrlType() const { return FCtrlType; }
    bool CtrlEditing() const { return FCtrlEditing; }
    bool CtrlDown() const { return FCtrlDown; }

    // Filtering, find, cell checking and the footer panels.
    bool FilterActive() const { return FFilterActive; }
    int FilterDropDownRow() const { return FFilterRow; }
    int FilterLevel() const { return FFilterLevel; }
    // The column whose drop-down list is open (-1: none).
    int FilterColumn() const { return FFilterCol; }
    TFindParams FindParams() const { return FFindParams; }
    void SetFindParams(TFindParams p) { FFindParams = p; }
    int FindCol() const { return FFindCol; }
    void SetFindCol(int v) { FFindCol = v; }
    int FindRow() const { return FFindRow; }
    void SetFindRow(int v) { FFindRow = v; }
    gridbase::TExStringGridCheck* CellChecker() const { return FCellChecker; }
    bool NoRTLOrientation() const { return FNoRTLOrientation; }

    // Hints, moving, drags and the design panel.
    gui::TPoint LastHintPos() const { return FLastHintPos; }
    gui::TPoint LastBalloonPos() const { return FLastBalloonPos; }
    bool ColMoveFlg() const { return FColMoveFlg; }
    void SetColMoveFlg(bool v) { FColMoveFlg = v; }
    // The floating picture of a running move or drag (nullptr when none).
    gui::TWinControl* MoveForm() const { return FMoveForm; }
    int MoveColInd() const { return FMoveColInd; }
    int MoveRowInd() const { return FMoveRowInd; }
    // The input the drags started by the mouse read (nullptr: the pointer and
    // keys themselves); tests script it.  Not owned.
    void SetOleDragInput(gridbase::TDragInput* input) { FOleDragInput = input; }
    bool SelectionClick() const { return FSelectionClick; }
    uint8_t LastDesignChoice() const { return FLastDesignChoice; }
    gui::TPopupMenu* DesignLookMenu() const { return FDesignMenu; }

    // Sorting and grouping.
    int Compares() const { return FCompares; }
    int Swaps() const { return FSwaps; }
    // Milliseconds the last header-click sort took.
    int SortTime() const { return FSortTime; }
    // Where the row current before the last sort went.
    int SortRowIndex() const { return FSortRow; }
    // Raised while a node contracts (read by the selection code).
    bool ForceSel() const { return FForceSel; }
    int GroupColumn() const { return FGroupColumn; }
    bool IsGrouping() const { return FIsGrouping; }

    // The cell button pressed now, (-1, -1) when none.
    gui::TPoint PushedCellButton() const { return FPushedCellButton; }

protected:
    // --- special editors and inline controls (ExGridSpecial.cpp, ExGridInline.cpp) --------------
    bool FEditActive = false;
    char16_t FStartEditChar = 0;
    bool FSpinUpClick = false, FSpinDnClick = false;
    rtl::TDateTime FOriginalDateTime = 0;
    // SpecialEditorValue once the editor was filled from its cell.
    std::string FEditorFilledValue;
    // Whether the special editor, once closed, stored a value that differs
    // from the one it was filled with.
    bool FSpecialEditorStoredChange = false;
    gui::TWinControl* FEditCtrl = nullptr;
    TEditLink* FEditLink = nullptr;
    TGridSpin* FEditSpin = nullptr;
    TGridCombo* FEditCombo = nullptr;
    TGridCheckBox* FEditCheck = nullptr;
    TGridEditBtn* FEditBtn = nullptr;
    TGridUnitEditBtn* FUnitEditBtn = nullptr;
    TGridDatePicker* FEditDate = nullptr;
    TGridDateTimePicker* FEditDateTime = nullptr;
    TGridButton* FGridButton = nullptr;
    TGridTransEdit* FEditTrans = nullptr;
    TControlEdit* FInlineEdit = nullptr;
    TControlCombo* FInlineCombo = nullptr;
    gui::TPoint FCtrlXY{-1, -1};
    std::string FCtrlID, FCtrlType;
    std::string FCtrlShownValue;  // the inline control's value when it opened
    bool FCtrlEditing = false, FCtrlDown = false;

    // --- editing, Tab, advance and panning (ExGridTab.cpp, ExGridEdit.cpp, ExGridPan.cpp) -------
    bool FPanning = false;
    gui::TPoint FPanOrigin, FPanPointer;
    int FPanCursor = 0;
    gui::TCursor FPanPrevCursor = gui::crDefault;
    int FAECol = -1, FAERow = -1;
    bool FEnterFromEditor = false;
    // Raised while the advance moves the current cell.
    bool FDisableChange = false;
    TEditorType FEditControl = TEditorType::edNormal;
    bool FEditMode = false;
    gui::TPoint FEditCell{-1, -1};
    bool FSpecialEditor = false;
    bool FEntered = false;
    bool FNoEditChange = false;
    std::string FCellCache;
    int FLastTabCol = -1;
    int FLastTabRow = -1;
    // Set while Tab makes a row change itself.
    bool FForceSel = false;

    // --- filtering, find and the footer panels (ExGridFilter.cpp, ExGridFind.cpp,
    //     ExGridMark.cpp, ExGridFooter.cpp) -------------------------------------------------------
    TDropList* FDropList = nullptr;  // owned as a component
    bool FFilterActive = false;
    // While the rows are tested against the filter: a handler asking for
    // the filter meanwhile is answered once the test is over (FFilterAgain:
    // test again, the conditions may have changed; FFilterOffAsked: switch
    // the filter off after).
    bool FFiltering = false;
    bool FFilterAgain = false;
    bool FFilterOffAsked = false;
    int FFilterRow = 0;
    int FFilterLevel = 0;
    int FFilterFixedRows = 0;
    std::string FLastFilter;
    int FFilterCol = -1;
    TFindParams FFindParams;
    int FFindCol = 0, FFindRow = 0;
    gridbase::TExStringGridCheck* FCellChecker = nullptr;
    TFooterPanel* FFooterPanel = nullptr;  // owned as components
    TSearchPanel* FSearchPanel = nullptr;
    bool FNoRTLOrientation = false;

    // --- hints, balloons, moving, drags and the design panel (ExGridHints.cpp,
    //     ExGridMoving.cpp, ExGridDragDrop.cpp, ExGridDesign.cpp) ---------------------------------
    bool FSelectionClick = false;
    gridbase::TDragInput* FOleDragInput = nullptr;
    gui::TPoint FLastHintPos{-1, -1};
    gui::TPoint FLastBalloonPos{-1, -1};
    gui::TBalloonTip* FBalloonTip = nullptr;
    bool FColMoveFlg = false;
    int Movecell = -1, MoveOfsX = 0, MoveOfsY = 0, FMoveColInd = 0, FMoveRowInd = 0;
    gui::TPoint FMovePress{-1, -1};
    gridbase::TPopupButton* FMoveButton = nullptr;
    gui::TWinControl* FMoveForm = nullptr;
    gridbase::TArrowWindow* FArrows[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t FLastDesignChoice = 255;
    gui::TPopupMenu* FDesignMenu = nullptr;

    // --- sorting and grouping (ExGridSort.cpp, ExGridGroup.cpp) ----------------------------------
    std::vector<int> FUnSortRowXRef;
    int FSortDir = 1;
    // Set while grouping sorts: equal values of different texts go by text.
    bool FSortTiesByText = false;
    int FSortRow = -1;
    int FCompares = 0;
    int FSwaps = 0;
    // The rows a running sort exchanged, in order (null: no sort keeps a
    // journal), so that a sort a compare handler stops is taken back.
    std::vector<std::pair<int, int>>* FSortJournal = nullptr;
    int FSortTime = 0;
    bool FBlockCellChange = false;
    // Grouping state (ExGridGroup.cpp).
    int FGroupColumn = -1;
    int FGroupWidth = 0;
    std::string FGroupCaption, FGroupFooter;
    // The footer cell's calculation (a gridbase::TColumnCalcType), given
    // back with the column by UnGroup.
    int FGroupFooterCalc = 0;
    // The key of the footer row FGroupFooter came from (0: none): UnGroup
    // gives the text back to that row also where it is no footer row now
    // (in a copy Assign made, which takes no footer settings).
    unsigned FGroupFooterKey = 0;
    bool FIsGrouping = false;
    // Set by a grouping taking itself back for the one UnGroup it calls from
    // inside its run (a handler's call there is refused).
    bool FTakingBackGroup = false;
    // Set while a grouping takes itself back: its steps, and those of the
    // UnGroup it calls, keep a handler's raise there (the first one) and go
    // on, so that the take-back ends whole; it passes the raise on at its end.
    std::exception_ptr* FTakeBackRaise = nullptr;
    // The rows Group's steps go on over, while its header rows stand in
    // (nullptr otherwise): each step of a header or summary row checks them.
    struct TRowsLedger* FGroupRows = nullptr;

    // --- flat bars, theme adaptation, cell buttons (ExGridFlatBars.cpp, ExGridLookColors.cpp,
    //     ExGridCellControls.cpp) ----------------------------------------------------------------
    TScrollType FScrollType = TScrollType::ssNormal;
    TColor FScrollColor = gui::clNone;
    bool FAutoThemeAdapt = false;
    gui::TPoint FPushedCellButton{-1, -1};
};

} // namespace grid
