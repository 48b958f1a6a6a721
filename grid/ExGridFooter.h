// ExGridFooter: the string grid's two bars at its bottom.  TFooterPanel
// shows the floating footer (settings in TFloatingFooter): the grid's last
// row as a fixed row with its column calculations, one cell of the current
// row, or a template filled from the current row.  TSearchPanel is the
// search footer (settings in TSearchFooter): an edit box that searches as
// the user types, find-next and find-previous buttons, a highlight toggle
// and a match-case box.  The grid creates, owns and wires both.
//
// The rule a caller must know: change the bars through the settings
// objects (grid->FloatingFooter(), grid->SearchFooter()); the panels
// follow.
//
//   grid->FloatingFooter()->SetVisible(true);           // last row becomes the footer
//   grid->GetCellProperties(2, grid->RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acSUM);
//   grid->SearchFooter()->SetVisible(true);              // the search bar below
#pragma once

#include <string>

#include "gridbase/ExObj.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

namespace grid {

class TExStringGrid;

class TFooterPanel : public gui::TCustomPanel {
public:
    explicit TFooterPanel(TExStringGrid* grid);
    TExStringGrid* Grid() const { return FGrid; }
    // The template with every <#n> replaced by the text of column n of the
    // current row; a tag whose number does not read disappears, and a "<#"
    // that no ">" follows is kept with the rest as plain text.
    std::string ExpandTemplate(const std::string& templ);
    // The column under the panel's x, -1 beyond the last one.
    int ColumnAt(int x) const;
    int LastHintColumn() const { return FLastHintX; }
    void Dispatch(gui::TMessage& m) override;

protected:
    void Paint() override;
    void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void MouseMove(gui::TShiftState shift, int x, int y) override;

private:
    int FooterWidth() const;
    void FillBack(gui::TRect& r, int w);
    gui::TRect MirrorRect(const gui::TRect& r) const;
    int PaintFixedLastRow();
    bool FillFooterCell(int rc, int footRow, const gui::TRect& cell);
    bool PaintFooterCell(int c, int footRow, const gui::TRect& cell, bool scrolling);
    int PaintColumnPreview();
    int PaintCustomPreview();
    void SunkenFrame(const gui::TRect& r);
    TExStringGrid* FGrid;
    int FLastHintX = -1;
};

enum class TSearchDirection { sdTopBottom, sdLeftRight };

// The search footer's settings.  Every setter stores and fires OnChange
// (the Show* and Visible setters only on a real change).
class TSearchFooter : public rtl::TPersistent {
    RTL_CLASS(TSearchFooter, rtl::TPersistent)
public:
    TSearchFooter();
    ~TSearchFooter() override;
    void Assign(const rtl::TPersistent* source) override;

    gui::TColor Color() const { return FColor; }
    void SetColor(gui::TColor v) { FColor = v; Changed(); }
    gui::TColor ColorTo() const { return FColorTo; }
    void SetColorTo(gui::TColor v) { FColorTo = v; Changed(); }
    const std::string& FindNextCaption() const { return FFindNextCaption; }
    void SetFindNextCaption(const std::string& v) { FFindNextCaption = v; Changed(); }
    const std::string& FindPrevCaption() const { return FFindPrevCaption; }
    void SetFindPrevCaption(const std::string& v) { FFindPrevCaption = v; Changed(); }
    const std::string& HighLightCaption() const { return FHighLightCaption; }
    void SetHighLightCaption(const std::string& v) { FHighLightCaption = v; Changed(); }
    const std::string& MatchCaseCaption() const { return FMatchCaseCaption; }
    void SetMatchCaseCaption(const std::string& v) { FMatchCaseCaption = v; Changed(); }
    const std::string& HintClose() const { return FHintClose; }
    void SetHintClose(const std::string& v) { FHintClose = v; Changed(); }
    const std::string& HintFindNext() const { return FHintFindNext; }
    void SetHintFindNext(const std::string& v) { FHintFindNext = v; Changed(); }
    const std::string& HintFindPrev() const { return FHintFindPrev; }
    void SetHintFindPrev(const std::string& v) { FHintFindPrev = v; Changed(); }
    const std::string& HintHighlight() const { return FHintHighlight; }
    void SetHintHighlight(const std::string& v) { FHintHighlight = v; Changed(); }
    bool ShowClose() const { return FShowClose; }
    void SetShowClose(bool v) { if (FShowClose == v) return; FShowClose = v; Changed(); }
    bool ShowFindNext() const { return FShowFindNext; }
    void SetShowFindNext(bool v) { if (FShowFindNext == v) return; FShowFindNext = v; Changed(); }
    bool ShowFindPrev() const { return FShowFindPrev; }
    void SetShowFindPrev(bool v) { if (FShowFindPrev == v) return; FShowFindPrev = v; Changed(); }
    bool ShowHighLight() const { return FShowHighLight; }
    void SetShowHighLight(bool v) { if (FShowHighLight == v) return; FShowHighLight = v; Changed(); }
    bool ShowMatchCase() const { return FShowMatchCase; }
    void SetShowMatchCase(bool v) { if (FShowMatchCase == v) return; FShowMatchCase = v; Changed(); }

    bool Visible() const { return FVisible; }
    void SetVisible(bool v)
    {
        if (FVisible == v) return;
        FVisible = v;
        Changed();
    }
    gui::TFont* Font() const { return FFont.get(); }
    void SetFont(const gui::TFont* v)
    {
        FFont->Assign(v);
        Changed();
    }
    // Plain options read at search time.
    bool AutoSearch = true;
    bool SearchActiveColumnOnly = false;
    int SearchColumn = -1;  // -1: all columns
    bool SearchMatchStart = false;
    bool SearchFixedCells = false;
    TSearchDirection SearchDirection = TSearchDirection::sdTopBottom;
    bool AutoThemeAdapt = false;
    // The text of the last find-next/previous without AutoSearch.
    std::string LastSearch;
    rtl::TNotifyEvent OnChange;

private:
    void Changed()
    {
        if (const auto handler = OnChange) handler(this);
    }
    bool FVisible = false;
    std::unique_ptr<gui::TFont> FFont;
    gui::TColor FColor = gui::clWhite;
    gui::TColor FColorTo = gui::clBtnFace;
    std::string FFindNextCaption = "Find &next";
    std::string FFindPrevCaption = "Find &previous";
    std::string FHighLightCaption = "Highlight";
    std::string FMatchCaseCaption = "Match case";
    std::string FHintClose = "Close";
    std::string FHintFindNext = "Find next occurence";
    std::string FHintFindPrev = "Find previous occurence";
    std::string FHintHighlight = "Highlight occurences";
    bool FShowClose = true;
    bool FShowFindNext = true;
    bool FShowFindPrev = true;
    bool FShowHighLight = true;
    bool FShowMatchCase = true;
};

// The search footer's edit box: Enter fires OnReturn, Ctrl+Enter
// OnCtrlReturn, and neither beeps nor changes the text.
class TRetEdit : public gui::TEdit {
public:
    explicit TRetEdit(rtl::TComponent* owner) : gui::TEdit(owner) {}
    rtl::TNotifyEvent OnReturn;
    rtl::TNotifyEvent OnCtrlReturn;
    void Dispatch(gui::TMessage& m) override;
};

class TSearchPanel : public gui::TCustomPanel {
public:
    explicit TSearchPanel(TExStringGrid* grid);
    TExStringGrid* Grid() const { return FGrid; }
    TRetEdit* Edit() const { return FEdit; }
    gridbase::TExGridButton* ExitButton() const { return FExitButton; }
    gridbase::TExGridButton* ForwardButton() const { return FForwardButton; }
    gridbase::TExGridButton* BackwardButton() const { return FBackwardButton; }
    gridbase::TExGridButton* HiliteButton() const { return FHiliteButton; }
    gui::TCheckBox* MatchCase() const { return FMatchCase; }
    gui::TColor ColorTo() const { return FColorTo; }
    void SetColorTo(gui::TColor v);
    // Places the controls (right to left when the panel is so aligned).
    void Layout();

    void ForwardClick();
    void BackwardClick();
    void ExitClick();
    void HighlightClick();
    void EditChange();

    rtl::TNotifyEvent OnForwardClick, OnBackwardClick, OnEditChange, OnExitClick, OnHighLightClick;
    std::string FFindNextCaption, FFindPrevCaption, FMatchCaseCaption, FHighLightCaption;
    std::string FHintFindNext, FHintFindPrev, FHintClose, FHintHighlight;

protected:
    void Paint() override;

private:
    TExStringGrid* FGrid;
    TRetEdit* FEdit;
    gridbase::TExGridButton *FExitButton, *FForwardButton, *FBackwardButton, *FHiliteButton;
    gui::TCheckBox* FMatchCase;
    gui::TColor FColorTo = gui::clNone;
};

} // namespace grid
