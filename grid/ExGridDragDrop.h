// ExGridDragDrop: the string grid in drag and drop.  TGridDropTarget turns
// what is dropped on the grid into cells (text blocks, rich text, URLs, one
// CSV or sheet file) or hands a dragged column to OnOleDropCol, with the
// arrows showing where it lands; TGridDropSource follows a drag the grid
// started.  The grid registers its target while
// DragDropSettings.OleDropTarget is on.
//
// The rule a caller must know: dropped text is measured and pasted, and a
// dropped .CSV or .XLS file loaded, through the data-exchange hooks
// (TGridIOHooks, registered by gridio/).  Without hooks a text goes as it
// is into the non-fixed cells, and a file is asked about (OnOleDropFile,
// OnOleDrop) but not loaded.
//
//   grid->DragDropSettings()->SetOleDropTarget(true);
//   grid->OnOleDrop = [](rtl::TObject*, int r, int c, const std::string& s, bool& allow) { allow = r > 0; };
#pragma once

#include <string>

#include "grid/TextCells.h"
#include "gridbase/grddd.h"

namespace grid {

class TExStringGrid;

class TGridDropTarget : public gridbase::TGRDDropTarget {
public:
    explicit TGridDropTarget(TExStringGrid* grid);

    // Takes the accept flags from the grid's drag-and-drop settings first.
    int DragEnter(const gui::TDataObject& data, gui::TShiftState shift, gui::TPoint pt, int allowed) override;
    // Each answers whether it wrote (or loaded, or handed on) the data.
    bool DropText(gui::TPoint pt, const std::string& s) override;
    bool DropCol(gui::TPoint pt, int col) override;
    bool DropRTF(gui::TPoint pt, const std::string& s) override;
    bool DropFiles(gui::TPoint pt, rtl::TStringList* files) override;
    bool DropURL(gui::TPoint pt, const std::string& s) override;
    void DragMouseMove(gui::TPoint pt, bool& allow, gridbase::TDropFormats dropFormats) override;
    void DragMouseLeave() override;

private:
    void DragScroll(gui::TPoint pt);
    // Scrolls a row and a column towards a drag near the edges; false when
    // a scroll's handler freed the grid.
    bool ScrollTowardsDrag(int aCol, int aRow, gui::TPoint pt);
    // Asks a drop's handler (ask, given the row and column) about the drop
    // at (aCol, aRow), then finds that cell again after the handler (raises
    // when the handler took it away; a handler that freed the grid leaves
    // the caller to stop).  byColumn: false for a column the drop sets
    // itself (a row selection's).
    template <class Ask>
    void AskAndFind(int& aCol, int& aRow, bool byColumn, bool& allow, Ask ask);
    // Rich text or a URL into the one cell under pt, asked about first;
    // true when it was written.
    template <class Ask>
    bool DropIntoCell(gui::TPoint pt, const std::string& s, Ask ask);
    // A dropped .CSV or .XLS file, asked about and loaded; true when loaded.
    bool LoadDroppedFile(gui::TPoint pt, const std::string& name);
    // The drop's rows and text without the data-exchange hooks; written
    // gets the cells the paste wrote.
    void InsertRowsAndPaste(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text,
                            TTextCells& written);
    // Tells the grid that drags the text (in this program) which of its
    // cells the drop wrote, and where.
    void NoteLanded(TTextCells written);
    // Runs OnOleDropped; its raise waits until the dragging grid of this
    // program took out what landed.
    void FireDropped(const gui::TGridRect& dropped);
    // The left and down arrows that showed where the drop lands.
    void HideArrows();
    TExStringGrid* FGrid;
};

class TGridDropSource : public gridbase::TGRDDropSource {
public:
    explicit TGridDropSource(TExStringGrid* grid) : FGrid(grid) {}
    void DragEnded() override;
    void CurrentEffect(int effect) override;
    void QueryDrag() override;
    rtl::TComponent* SourceControl() const override;
    // DROPEFFECT_COPY or DROPEFFECT_MOVE as last reported (0 before).
    int LastEffect() const { return FLastEffect; }

private:
    TExStringGrid* FGrid;
    int FLastEffect = 0;
};

} // namespace grid
