// ExGridCellObjects: TExGridCellObjects, the string grid's objects attached
// to cells and its access to cell graphics: bitmaps, pictures, icons and
// image indexes, progress bars and pies, range indicators, comments,
// balloons, cell scroll bars, markers, buttons, rotated texts and
// interfaced objects, one per cell, with the graphic's creation, removal
// and measured size.  TExStringGrid (grid/ExGrid.h) derives from it; the
// bodies live in ExGridObjects.cpp and ExGridGraphics.cpp and reach the
// whole grid through Self() where they need more than this layer.
//
//   grid->AddProgress(2, 3, gui::clGreen, gui::clWhite);   // a bar by the cell's value
//   grid->AddComment(1, 1, "checked by hand");
//   std::string note;
//   if (grid->IsComment(1, 1, note)) ...                     // note = "checked by hand"
//   grid->RemoveProgress(2, 3);
#pragma once

#include <cstdint>
#include <string>

#include "grid/ExCellGraphic.h"
#include "grid/ExGridFindFilter.h"

namespace grid {

class TExGridCellObjects : public TExGridFindFilter {
public:
    explicit TExGridCellObjects(rtl::TComponent* owner) : TExGridFindFilter(owner) {}

    // --- cell graphic access and measurement (ExGridGraphics.cpp) ---------------
    // None of the queries creates cell properties.  Column 0 answers with
    // the shared row check box while MouseActions.HotmailRowSelect is on.
    // Frees the cell's graphic and attaches a new empty one (ctNone);
    // nullptr once a handler told of the cell freed the grid.
    TCellGraphic* CreateCellGraphic(int aCol, int aRow);
    // Detaches and frees the graphic (shared ones are only detached).
    bool RemoveCellGraphic(int aCol, int aRow);
    bool RemoveCellGraphicOfType(int aCol, int aRow, TCellType type);
    gridbase::TIntList* GetMultiImageList(int aCol, int aRow);
    // Orders image cells when sorting by images; -1 for other cells.
    intptr_t GetCellImageKey(int aCol, int aRow);
    // The room the graphic takes beside the cell's text on screen / on paper.
    virtual gui::TPoint GetCellGraphicSize(int aCol, int aRow);
    virtual gui::TPoint GetPrintGraphicSize(int aCol, int aRow, int availWidth, int availHeight, double scale);
    // Detaches and frees the graphic the cell's own record holds (never the
    // shared row check box); clearing calls it before freeing the record.
    void FreeOwnCellGraphic(int aCol, int aRow);
    // The cell's own graphic and properties freed for the grid's structural
    // work (rows and columns that go, or come back empty), never refused:
    // callers are the grid's row and column code, like SetRawObject's.
    void DropCellStore(int aCol, int aRow);

    // --- cell-attached objects (ExGridObjects.cpp) ------------------------------
    // One object per cell: every Add / Create replaces what the cell held.
    // Add keeps the caller's object the caller's; Create makes one that the
    // cell owns and frees.  Remove only removes its own family.  A handler
    // told of the new graphic may free the grid: the call then stops there
    // (Create answers nullptr), touching nothing of it.
    void AddBitmap(int aCol, int aRow, gui::TBitmap* bmp, bool transparent, TCellHAlign hal, TCellVAlign val);
    gui::TBitmap* CreateBitmap(int aCol, int aRow, bool transparent, TCellHAlign hal, TCellVAlign val);
    gui::TBitmap* GetBitmap(int aCol, int aRow);
    void RemoveBitmap(int aCol, int aRow);
    void AddPicture(int aCol, int aRow, gui::TPicture* picture, bool transparent, TStretchMode mode, int padding,
                    TCellHAlign hal, TCellVAlign val);
    gui::TPicture* CreatePicture(int aCol, int aRow, bool transparent, TStretchMode mode, int padding,
                                 TCellHAlign hal, TCellVAlign val);
    gui::TPicture* GetPicture(int aCol, int aRow);
    void RemovePicture(int aCol, int aRow);
    void AddFilePicture(int aCol, int aRow, gridbase::TFilePicture* picture, bool transparent, TStretchMode mode,
                        int padding, TCellHAlign hal, TCellVAlign val);
    gridbase::TFilePicture* CreateFilePicture(int aCol, int aRow, bool transparent, TStretchMode mode, int padding,
                                              TCellHAlign hal, TCellVAlign val);
    gridbase::TFilePicture* GetFilePicture(int aCol, int aRow);
    void RemoveFilePicture(int aCol, int aRow);
    void AddIcon(int aCol, int aRow, gui::TIcon* icon, TCellHAlign hal, TCellVAlign val);
    gui::TIcon* CreateIcon(int aCol, int aRow, TCellHAlign hal, TCellVAlign val);
    void RemoveIcon(int aCol, int aRow);
    void AddImageIdx(int aCol, int aRow, int idx, TCellHAlign hal, TCellVAlign val);
    bool GetImageIdx(int aCol, int aRow, int& idx);
    void RemoveImageIdx(int aCol, int aRow);
    void AddDataImage(int aCol, int aRow, int idx, TCellHAlign hal, TCellVAlign val);
    bool HasDataImage(int aCol, int aRow);
    void RemoveDataImage(int aCol, int aRow);
    void AddMultiImage(int aCol, int aRow, int dir, TCellHAlign hal, TCellVAlign val);
    void RemoveMultiImage(int aCol, int aRow);
    void AddProgress(int aCol, int aRow, TColor fgColor, TColor bkColor);
    void AddProgressEx(int aCol, int aRow, TColor fgColor, TColor fgTextColor, TColor bkColor, TColor bkTextColor);
    void AddProgressFormatted(int aCol, int aRow, TColor fgColor, TColor fgTextColor, TColor bkColor,
                              TColor bkTextColor, const std::string& fmt, int min, int max);
    void RemoveProgress(int aCol, int aRow);
    void AddExProgress(int aCol, int aRow, int min, int max);
    void RemoveExProgress(int aCol, int aRow);
    void AddProgressPie(int aCol, int aRow, TColor color, int value);
    void SetProgressPie(int aCol, int aRow, int value);
    void RemoveProgressPie(int aCol, int aRow);
    void AddRangeIndicator(int aCol, int aRow, int range, TColor negColor, TColor posColor, bool showValue);
    void RemoveRangeIndicator(int aCol, int aRow);
    void AddComment(int aCol, int aRow, const std::string& comment);
    void AddColorComment(int aCol, int aRow, const std::string& comment, TColor color);
    bool IsComment(int aCol, int aRow, std::string& comment);
    void RemoveComment(int aCol, int aRow);
    void RemoveAllComments();
    void AddBalloon(int aCol, int aRow, const std::string& title, const std::string& text, TBalloonIcon icon);
    bool HasBalloon(int aCol, int aRow);
    bool IsBalloon(int aCol, int aRow, std::string& title, std::string& text, TBalloonIcon& icon);
    void RemoveBalloon(int aCol, int aRow);
    void AddScrollBar(int aCol, int aRow, bool autoRange);
    bool HasScrollBar(int aCol, int aRow);
    bool HasAutoRangeScrollBar(int aCol, int aRow);
    void SetScrollPosition(int aCol, int aRow, int pos);
    // -1 without a scroll bar.
    int GetScrollPosition(int aCol, int aRow);
    void SetScrollProp(int aCol, int aRow, TScrollProp prop);
    // {-1, -1} without a scroll bar.
    TScrollProp GetScrollProp(int aCol, int aRow);
    void RemoveScrollBar(int aCol, int aRow);
    // A marked stretch of the cell's text; kept in any graphic.
    void AddMarker(int aCol, int aRow, int errPos, int errLen);
    void RemoveMarker(int aCol, int aRow);
    void RemoveAllMarkers();
    void GetMarker(int aCol, int aRow, int& errPos, int& errLen);
    void AddButton(int aCol, int aRow, int bw, int bh, const std::string& caption, TCellHAlign hal,
                   TCellVAlign val);
    void AddBitButton(int aCol, int aRow, int bw, int bh, const std::string& caption, gui::TBitmap* glyph,
                      TCellHAlign hal, TCellVAlign val);
    gui::TBitmap* CreateBitButton(int aCol, int aRow, int bw, int bh, const std::string& caption, TCellHAlign hal,
                                  TCellVAlign val);
    // The next three and GetCellControlRect take a displayed column.
    void SetButtonText(int aCol, int aRow, const std::string& caption);
    std::string GetButtonText(int aCol, int aRow);
    void PushButton(int aCol, int aRow, bool push);
    bool HasButton(int aCol, int aRow);
    void RemoveButton(int aCol, int aRow);
    void GetCellControlRect(int aCol, int aRow, gui::TRect& rect);
    void AddRotated(int aCol, int aRow, int16_t angle, const std::string& s);
    void SetRotated(int aCol, int aRow, int16_t angle);
    void RemoveRotated(int aCol, int aRow);
    void AddInterfacedCell(int aCol, int aRow, rtl::TObject* object);
    rtl::TObject* GetInterfacedCell(int aCol, int aRow);
    void RemoveInterfacedCell(int aCol, int aRow);
    bool IsTextReplacedByGraphic(int aCol, int aRow);
    bool HasClickControl(int aCol, int aRow);
};

} // namespace grid
