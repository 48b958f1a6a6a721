// ExGridLookSettings: the string grid's settings objects for progress bars,
// drag and drop, balloon hints, modified-cell marks and drag scrolling.
//
// The rule a caller must know: the grid owns one of each and hooks their
// events; ProgressAppearance fires OnChange only when a value changes,
// while ShowModified.Color and Balloon.Enable fire on every write (the
// other Balloon values on a change).
//
//   grid->ProgressAppearance()->SetLevel1Perc(60);   // repaints the grid
//   grid->DragDropSettings()->SetOleDropTarget(true); // accepts drops
#pragma once

#include <memory>

#include "grid/ExGridSettings.h"
#include "platform/gui/DragDrop.h"

namespace grid {

enum class TProgressStyle { psXP, psClassic };

// Every setter compares the new value with the stored one and calls Changed only on a difference,
// so writing several values in a row raises one OnChange per value that actually changed, while
// Assign raises a single OnChange for all of them.
class TGridProgressAppearance : public rtl::TPersistent {
    RTL_CLASS(TGridProgressAppearance, rtl::TPersistent)
public:
    TGridProgressAppearance() = default;
    // Every value, then OnChange once.
    void Assign(const rtl::TPersistent* source) override;
    // Called with this object as the sender; while it is empty, a change only updates the stored
    // field.
    rtl::TNotifyEvent OnChange;

    // The level bar (Style psXP) paints with the level colours,
    // CompleteFontColor and UnCompleteColor; its classic look (psClassic)
    // with CompleteColor on UnCompleteColor, the percentage in
    // CompleteFontColor over the done part and UnCompleteFontColor over the
    // rest.
    TColor CompleteColor() const { return FCompleteColor; }
    // Example: with the default CompleteColor of clRed, SetCompleteColor(clRed) returns at once,
    // and SetCompleteColor(clBlue) stores the value and then calls Changed.
    void SetCompleteColor(TColor v) { if (v == FCompleteColor) return; FCompleteColor = v; Changed(); }
    TColor CompleteFontColor() const { return FCompleteFontColor; }
    void SetCompleteFontColor(TColor v) { if (v == FCompleteFontColor) return; FCompleteFontColor = v; Changed(); }
    TColor UnCompleteColor() const { return FUnCompleteColor; }
    void SetUnCompleteColor(TColor v) { if (v == FUnCompleteColor) return; FUnCompleteColor = v; Changed(); }
    TColor UnCompleteFontColor() const { return FUnCompleteFontColor; }
    void SetUnCompleteFontColor(TColor v) { if (v == FUnCompleteFontColor) return; FUnCompleteFontColor = v; Changed(); }
    TColor Level0Color() const { return FLevel0Color; }
    void SetLevel0Color(TColor v) { if (v == FLevel0Color) return; FLevel0Color = v; Changed(); }
    TColor Level0ColorTo() const { return FLevel0ColorTo; }
    void SetLevel0ColorTo(TColor v) { if (v == FLevel0ColorTo) return; FLevel0ColorTo = v; Changed(); }
    TColor Level1Color() const { return FLevel1Color; }
    void SetLevel1Color(TColor v) { if (v == FLevel1Color) return; FLevel1Color = v; Changed(); }
    TColor Level1ColorTo() const { return FLevel1ColorTo; }
    void SetLevel1ColorTo(TColor v) { if (v == FLevel1ColorTo) return; FLevel1ColorTo = v; Changed(); }
    TColor Level2Color() const { return FLevel2Color; }
    void SetLevel2Color(TColor v) { if (v == FLevel2Color) return; FLevel2Color = v; Changed(); }
    TColor Level2ColorTo() const { return FLevel2ColorTo; }
    void SetLevel2ColorTo(TColor v) { if (v == FLevel2ColorTo) return; FLevel2ColorTo = v; Changed(); }
    TColor Level3Color() const { return FLevel3Color; }
    void SetLevel3Color(TColor v) { if (v == FLevel3Color) return; FLevel3Color = v; Changed(); }
    TColor Level3ColorTo() const { return FLevel3ColorTo; }
    void SetLevel3ColorTo(TColor v) { if (v == FLevel3ColorTo) return; FLevel3ColorTo = v; Changed(); }
    // Level1Perc and Level2Perc are stored as given, with no range check and no check that
    // Level1Perc stays below Level2Perc; the defaults are 70 and 90.
    int Level1Perc() const { return FLevel1Perc; }
    void SetLevel1Perc(int v) { if (v == FLevel1Perc) return; FLevel1Perc = v; Changed(); }
    int Level2Perc() const { return FLevel2Perc; }
    void SetLevel2Perc(int v) { if (v == FLevel2Perc) return; FLevel2Perc = v; Changed(); }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v) { if (v == FBorderColor) return; FBorderColor = v; Changed(); }
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool v) { if (v == FShowBorder) return; FShowBorder = v; Changed(); }
    bool Stacked() const { return FStacked; }
    void SetStacked(bool v) { if (v == FStacked) return; FStacked = v; Changed(); }
    bool ShowPercentage() const { return FShowPercentage; }
    void SetShowPercentage(bool v) { if (v == FShowPercentage) return; FShowPercentage = v; Changed(); }
    bool CompletionSmooth() const { return FCompletionSmooth; }
    void SetCompletionSmooth(bool v) { if (v == FCompletionSmooth) return; FCompletionSmooth = v; Changed(); }
    bool ShowGradient() const { return FShowGradient; }
    void SetShowGradient(bool v) { if (v == FShowGradient) return; FShowGradient = v; Changed(); }
    // Stored as given: zero or a negative count is not refused here.
    int Steps() const { return FSteps; }
    void SetSteps(int v) { if (v == FSteps) return; FSteps = v; Changed(); }
    TProgressStyle Style() const { return FStyle; }
    void SetStyle(TProgressStyle v) { if (v == FStyle) return; FStyle = v; Changed(); }

private:
    // Copies OnChange into a local before the call, so a handler that reassigns OnChange while it
    // runs does not affect the call in progress.
    void Changed()
    {
        if (const auto handler = OnChange) handler(this);
    }
    // The defaults below are what a fresh object reports before any setter or Assign runs.
    TProgressStyle FStyle = TProgressStyle::psXP;
    TColor FCompleteColor = gui::clRed;
    TColor FCompleteFontColor = gui::clBlue;
    TColor FUnCompleteColor = gui::clNone;
    TColor FUnCompleteFontColor = gui::clWindowText;
    TColor FLevel0Color = gui::clLime;
    TColor FLevel0ColorTo = 0xE1FFE1;
    TColor FLevel1Color = gui::clYellow;
    TColor FLevel1ColorTo = 0xCAFFFF;
    TColor FLevel2Color = 0x53A9FF;
    TColor FLevel2ColorTo = 0xA8D3FF;
    TColor FLevel3Color = gui::clRed;
    TColor FLevel3ColorTo = 0xCACAFF;
    int FLevel1Perc = 70;
    int FLevel2Perc = 90;
    TColor FBorderColor = gui::clBlack;
    bool FShowBorder = false;
    bool FStacked = false;
    bool FShowPercentage = true;
    bool FCompletionSmooth = true;
    bool FShowGradient = true;
    int FSteps = 11;
};

// Keeps the grid pointer it was built with. Only SetOleDropTarget and SetOleDropRTF are defined
// out of line; every other setter just stores its flag, raises no event, and takes effect only
// where other code reads it.
class TDragDropSettings : public rtl::TPersistent {
    RTL_CLASS(TDragDropSettings, rtl::TPersistent)
public:
    // The grid pointer is fixed here, and no member shown replaces it.
    explicit TDragDropSettings(TExStringGrid* grid) : FGrid(grid) {}
    // All values as fields: no drop target is registered by it.
    void Assign(const rtl::TPersistent* source) override;

    bool OleDropTarget() const { return FOleDropTarget; }
    // True registers the grid as a drop target, false revokes a registration.
    void SetOleDropTarget(bool v);
    // The setter switches rich-text drags and drops for the whole program.
    bool OleDropRTF() const { return FOleDropRTF; }
    void SetOleDropRTF(bool v);
    bool OleDropSource() const { return FOleDropSource; }
    // No equality check and no notification: the flag is simply overwritten.
    void SetOleDropSource(bool v) { FOleDropSource = v; }
    bool OleAcceptFiles() const { return FOleAcceptFiles; }
    void SetOleAcceptFiles(bool v) { FOleAcceptFiles = v; }
    bool OleAcceptText() const { return FOleAcceptText; }
    void SetOleAcceptText(bool v) { FOleAcceptText = v; }
    bool OleAcceptURLs() const { return FOleAcceptURLs; }
    void SetOleAcceptURLs(bool v) { FOleAcceptURLs = v; }
    bool OleCopyAlways() const { return FOleCopyAlways; }
    void SetOleCopyAlways(bool v) { FOleCopyAlways = v; }
    bool OleEntireRows() const { return FOleEntireRows; }
    void SetOleEntireRows(bool v) { FOleEntireRows = v; }
    bool OleInsertRows() const { return FOleInsertRows; }
    void SetOleInsertRows(bool v) { FOleInsertRows = v; }
    bool OleRemoveRows() const { return FOleRemoveRows; }
    void SetOleRemoveRows(bool v) { FOleRemoveRows = v; }
    bool OleColumnDragDrop() const { return FOleColumnDragDrop; }
    void SetOleColumnDragDrop(bool v) { FOleColumnDragDrop = v; }
    bool ShowCells() const { return FShowCells; }
    void SetShowCells(bool v) { FShowCells = v; }

private:
    // Set once by the constructor; used by the out-of-line setters that act on the grid.
    TExStringGrid* FGrid;
    // Starts false. Because Assign copies it as a plain field, after an Assign this flag can read
    // true while no drop target has been registered.
    bool FOleDropTarget = false;
    bool FOleDropRTF = false;
    bool FOleDropSource = false;
    bool FOleAcceptFiles = true;
    bool FOleAcceptText = true;
    bool FOleAcceptURLs = true;
    bool FOleCopyAlways = false;
    bool FOleEntireRows = false;
    bool FOleInsertRows = false;
    bool FOleRemoveRows = false;
    bool FOleColumnDragDrop = false;
    bool FShowCells = true;
};

// Mixes two notification styles: Enable fires on every write, while the colours, delays and
// Transparency fire only on a real change.
class TBalloonSettings : public rtl::TPersistent {
    RTL_CLASS(TBalloonSettings, rtl::TPersistent)
public:
    TBalloonSettings() = default;
    // Colours, delays and Enable (without OnEnableChange), then OnChange
    // once; not Transparency.
    void Assign(const rtl::TPersistent* source) override;
    bool Enable() const { return FEnable; }
    // There is no equality check, so writing false when Enable is already false still fires
    // OnEnableChange and then OnChange, in that order.
    void SetEnable(bool v)
    {
        FEnable = v;
        if (const auto handler = OnEnableChange) handler(this);
        Changed();
    }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor v) { if (v == FTextColor) return; FTextColor = v; Changed(); }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor v) { if (v == FBackgroundColor) return; FBackgroundColor = v; Changed(); }
    int InitialDelay() const { return FInitialDelay; }
    void SetInitialDelay(int v) { if (v == FInitialDelay) return; FInitialDelay = v; Changed(); }
    int ReshowDelay() const { return FReshowDelay; }
    void SetReshowDelay(int v) { if (v == FReshowDelay) return; FReshowDelay = v; Changed(); }
    int AutoHideDelay() const { return FAutoHideDelay; }
    void SetAutoHideDelay(int v) { if (v == FAutoHideDelay) return; FAutoHideDelay = v; Changed(); }
    // A single byte, so the range is 0 to 255. Assign does not copy it.
    uint8_t Transparency() const { return FTransparency; }
    void SetTransparency(uint8_t v) { if (v == FTransparency) return; FTransparency = v; Changed(); }
    // Fires before OnChange on each SetEnable call; Assign sets Enable without it.
    rtl::TNotifyEvent OnEnableChange;
    // Every write of Enable and every change of another value.
    rtl::TNotifyEvent OnChange;

private:
    // Same local-copy call as the progress settings, so reassigning OnChange inside the handler
    // does not affect the call in progress.
    void Changed()
    {
        if (const auto handler = OnChange) handler(this);
    }
    bool FEnable = false;
    TColor FTextColor = gui::clNone;
    TColor FBackgroundColor = gui::clNone;
    // The three delays start at -1 and are stored as given, with no range check.
    int FInitialDelay = -1;
    int FReshowDelay = -1;
    int FAutoHideDelay = -1;
    uint8_t FTransparency = 0;
};

// SetEnabled stores silently, while SetColor fires OnChange on every write, including a write of
// the colour already stored.
class TShowModified : public rtl::TPersistent {
    RTL_CLASS(TShowModified, rtl::TPersistent)
public:
    TShowModified() = default;
    void Assign(const rtl::TPersistent* source) override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    TColor Color() const { return FColor; }
    void SetColor(TColor v)
    {
        // Stored before the handler runs, so the handler reads the new colour through Color().
        FColor = v;
        if (const auto handler = OnChange) handler(this);
    }
    rtl::TNotifyEvent OnChange;

private:
    TColor FColor = gui::clYellow;
    bool FEnabled = false;
};

// Directions of a drag scroll.
enum class TDragScrollDirections { dsdUp, dsdDown, dsdLeft, dsdRight };
using TDragScrollDirection = rtl::Set<TDragScrollDirections, 8>;

// Two plain integers with no events and no checks. The defaults are 1000 and 250 milliseconds.
class TDragScrollDelays : public rtl::TPersistent {
    RTL_CLASS(TDragScrollDelays, rtl::TPersistent)
public:
    TDragScrollDelays() = default;
    void Assign(const rtl::TPersistent* source) override;
    // Milliseconds before the first and between further drag-scroll steps (store only).
    int InitialDelay() const { return FInitialDelay; }
    void SetInitialDelay(int v) { FInitialDelay = v; }
    int RepeatDelay() const { return FRepeatDelay; }
    void SetRepeatDelay(int v) { FRepeatDelay = v; }

private:
    int FInitialDelay = 1000;
    int FRepeatDelay = 250;
};

// Four plain integers, 50 pixels each by default, stored without checks or events.
class TDragScrollMargins : public rtl::TPersistent {
    RTL_CLASS(TDragScrollMargins, rtl::TPersistent)
public:
    TDragScrollMargins() = default;
    void Assign(const rtl::TPersistent* source) override;
    // Pixels from each edge within which a drag scrolls the grid (store only).
    int TopMargin() const { return FTopMargin; }
    void SetTopMargin(int v) { FTopMargin = v; }
    int BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(int v) { FBottomMargin = v; }
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int v) { FLeftMargin = v; }
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int v) { FRightMargin = v; }

private:
    int FTopMargin = 50;
    int FBottomMargin = 50;
    int FLeftMargin = 50;
    int FRightMargin = 50;
};

// Owns one delays object and one margins object, both created with it. The unique_ptr members
// delete the implicit copy, so the options are copied only through Assign.
class TDragScrollOptions : public rtl::TPersistent {
    RTL_CLASS(TDragScrollOptions, rtl::TPersistent)
public:
    TDragScrollOptions() = default;
    void Assign(const rtl::TPersistent* source) override;
    // Drags near the edges scroll the grid (store only).
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    // The pointer is owned by this object and stays valid only while it lives. Although the method
    // is const, it hands out a non-const pointer, so a const options object's delays can still be
    // changed through it.
    TDragScrollDelays* Delays() const { return FDelays.get(); }
    TDragScrollMargins* Margins() const { return FMargins.get(); }

private:
    bool FActive = false;
    std::unique_ptr<TDragScrollDelays> FDelays = std::make_unique<TDragScrollDelays>();
    std::unique_ptr<TDragScrollMargins> FMargins = std::make_unique<TDragScrollMargins>();
};


} // namespace grid
