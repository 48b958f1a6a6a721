// GridBinary: the string grid's binary cell stream.  A rectangle of cells
// is written as a sequence of component-stream records: one TGridPropIO
// header, then per cell a TGridCellIO and, for a cell with properties, a
// TGridCellPropIO.  The grid's private clipboard format carries the same
// stream.
//
// The rule a caller must know: cell coordinates are 16-bit; saving a
// rectangle that reaches column or row 65536 raises ZEziDoroZezuz before
// anything is written, and loading skips cells that land outside the grid.
// A read keeps the limits of the grid's files (GridFiles.h): a whole grid of
// at most kMaxGridFileCells cells, a cell text of at most
// kMaxGridTextLineBytes, a cell file of at most kMaxGridTextFileBytes;
// beyond them it raises ZEziDoroZezuz before the grid changes.
//
//   rtl::TMemoryStream s;
//   gridio::SaveRectToBinStream(*grid, gui::TRect{1, 1, 3, 4}, s);
//   s.SetPosition(0);
//   gridio::LoadAtPointFromBinStream(*other, gui::TPoint{5, 5}, s);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "grid/ExGrid.h"
#include "gridio/GridFiles.h"
#include "platform/rtl/Streams.h"

namespace gui {
class TIcon;
}

namespace gridio {

// The header record: the rectangle's size, widths and heights.
class TGridPropIO : public rtl::TComponent {
    RTL_CLASS(TGridPropIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridPropIO"; }
    int32_t ColCount = 0, RowCount = 0;
    std::string ColWidths, RowHeights;
    bool FullGrid = false;
    int32_t ID = 0;
};

// One cell: absolute coordinates, merge-aware text, whether properties follow.
class TGridCellIO : public rtl::TComponent {
    RTL_CLASS(TGridCellIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridCellIO"; }
    uint16_t Col = 0, Row = 0;
    std::string Cell;
    bool HasProp = false;
};

// The properties of the cell before it.  The record belongs to no grid: it
// only carries values between a grid's cell and the stream, and a handler
// run while it is held may free the grid.
class TGridCellPropIO : public rtl::TComponent {
    RTL_CLASS(TGridCellPropIO, rtl::TComponent)
public:
    explicit TGridCellPropIO(rtl::TComponent* owner)
        : rtl::TComponent(owner), FProps(std::make_unique<gridbase::TCellProperties>(nullptr, 0, 0))
    {
    }
    std::string ClassName() const override { return "TGridCellPropIO"; }
    gridbase::TCellProperties* CellProperties() const { return FProps.get(); }
    void SetCellProperties(gridbase::TCellProperties* p) { FProps->Assign(p); }
    bool HasGraphic = false;

private:
    std::unique_ptr<gridbase::TCellProperties> FProps;
};

// The published values of the cell's graphic (after its properties).
class TGridGraphicIO : public rtl::TComponent {
    RTL_CLASS(TGridGraphicIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridGraphicIO"; }
    grid::TCellGraphic* CellGraphic() const { return FGraphic.get(); }
    void SetCellGraphic(grid::TCellGraphic* g) { FGraphic->Assign(g); }

private:
    std::unique_ptr<grid::TCellGraphic> FGraphic = std::make_unique<grid::TCellGraphic>();
};

// A bitmap as the stream carries it: "Data" holds a 32-bit size and the
// bytes of the bitmap file.
class TStreamedBitmap : public rtl::TPersistent {
    RTL_CLASS(TStreamedBitmap, rtl::TPersistent)
public:
    TStreamedBitmap() = default;
    gui::TBitmap& Bitmap() { return FBitmap; }
    void Assign(const rtl::TPersistent* source) override;
    void DefineProperties(rtl::TFiler& filer) override;

private:
    gui::TBitmap FBitmap;
};

// The bitmap payload of a ctBitmap or ctBitButton graphic.
class TGridBMPIO : public rtl::TComponent {
    RTL_CLASS(TGridBMPIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridBMPIO"; }
    TStreamedBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TStreamedBitmap* b) { FBitmap->Assign(b); }

private:
    std::unique_ptr<TStreamedBitmap> FBitmap = std::make_unique<TStreamedBitmap>();
};

// An icon as the stream carries it: "Data" holds a 32-bit size and the
// bytes of the icon file.
class TStreamedIcon : public rtl::TPersistent {
    RTL_CLASS(TStreamedIcon, rtl::TPersistent)
public:
    TStreamedIcon();
    ~TStreamedIcon() override;
    gui::TIcon& Icon() { return *FIcon; }
    // Back to an empty icon (records that carry no data keep it so).
    void Reset();
    void Assign(const rtl::TPersistent* source) override;
    void DefineProperties(rtl::TFiler& filer) override;

private:
    std::unique_ptr<gui::TIcon> FIcon;
};

// A picture as the stream carries it: "Data" holds a 32-bit size, then the
// class name of its graphic (a short string) and the graphic's own bytes.
class TStreamedPicture : public rtl::TPersistent {
    RTL_CLASS(TStreamedPicture, rtl::TPersistent)
public:
    TStreamedPicture() = default;
    gui::TPicture& Picture() { return FPicture; }
    void Reset() { FPicture.SetGraphic(nullptr); }
    void Assign(const rtl::TPersistent* source) override;
    void DefineProperties(rtl::TFiler& filer) override;

private:
    gui::TPicture FPicture;
};

// A file picture as the stream carries it: only its Filename (the size is
// read from the file when the picture is attached to a cell).
class TStreamedFilePicture : public rtl::TPersistent {
    RTL_CLASS(TStreamedFilePicture, rtl::TPersistent)
public:
    TStreamedFilePicture() = default;
    const std::string& Filename() const { return FFilename; }
    void SetFilename(const std::string& v) { FFilename = v; }
    void Assign(const rtl::TPersistent* source) override;

private:
    std::string FFilename;
};

// The icon payload of a ctIcon graphic.
class TGridIconIO : public rtl::TComponent {
    RTL_CLASS(TGridIconIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridIconIO"; }
    TStreamedIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TStreamedIcon* v) { FIcon->Assign(v); }

private:
    std::unique_ptr<TStreamedIcon> FIcon = std::make_unique<TStreamedIcon>();
};

// The picture payload of a ctPicture graphic.
class TGridPicIO : public rtl::TComponent {
    RTL_CLASS(TGridPicIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridPicIO"; }
    TStreamedPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TStreamedPicture* v) { FPicture->Assign(v); }

private:
    std::unique_ptr<TStreamedPicture> FPicture = std::make_unique<TStreamedPicture>();
};

// The file picture payload of a ctFilePicture graphic.
class TGridFilePicIO : public rtl::TComponent {
    RTL_CLASS(TGridFilePicIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridFilePicIO"; }
    TStreamedFilePicture* Picture() const { return FPicture.get(); }
    void SetPicture(TStreamedFilePicture* v) { FPicture->Assign(v); }

private:
    std::unique_ptr<TStreamedFilePicture> FPicture = std::make_unique<TStreamedFilePicture>();
};

// A list payload: the captions of a ctRadio graphic, or the image indexes
// of a ctImages graphic (one decimal number per string).
class TGridSLIO : public rtl::TComponent {
    RTL_CLASS(TGridSLIO, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    std::string ClassName() const override { return "TGridSLIO"; }
    rtl::TStringList* Strings() const { return FStrings.get(); }
    void SetStrings(rtl::TStringList* v) { FStrings->Assign(v); }

private:
    std::unique_ptr<rtl::TStringList> FStrings = std::make_unique<rtl::TStringList>();
};

// The largest column or row index a cell stream holds.
constexpr int kMaxCellStreamCoord = 65535;
// The largest image a cell stream carries, as its binary value (a 4096 x
// 4096 bitmap of 32 bits and its headers fit): the writer refuses a larger
// one and the reader refuses a larger claim before taking its room, both
// with "Binary data too long".
constexpr int64_t kMaxCellStreamImageBytes = (int64_t{64} << 20) + 4096;

// Raises grid::ZEziDoroZezuz "The cell rectangle L,T,R,B is not within the
// grid's C columns and R rows" for a rectangle (shown columns) that reaches
// outside the grid or is reversed by more than one (Left = Right + 1 or
// Top = Bottom + 1 is the empty rectangle and passes).
void CheckRectWithinGrid(const grid::TExStringGrid& grid, const gui::TRect& rect);

// Raises grid::ZEziDoroZezuz for a rectangle beyond kMaxCellStreamCoord (a
// block: one of more than kMaxCellStreamCoord + 1 columns or rows, its
// cells saved from (0, 0)), or
// one CheckRectWithinGrid refuses.
// Reports the rows written through the grid's OnFileProgress.  rect is in
// shown columns.  A block (the clipboard's) is never marked as the full
// grid, even when it covers it: a paste places it at its point instead of
// replacing the receiving grid.  The records reach stream in one write
// once all are made: a raise or a freed grid leaves stream as it was.
void SaveRectToBinStream(grid::TExStringGrid& grid, const gui::TRect& rect, rtl::TStream& stream, bool block = false);
// The whole saveable grid (fixed cells with SaveFixedCells; footers and
// fixed right columns included, hidden columns not).
void SaveToBinStream(grid::TExStringGrid& grid, rtl::TStream& stream);
void SaveToBinFile(grid::TExStringGrid& grid, const std::string& fileName);
// Every stream is placed with its first cell at point, as a rectangle: one
// marked as the full grid too (LoadFromBinStream is what replaces a grid).
// A block reaching past the data rows or columns grows the grid as a paste
// does (Navigation's AllowClipboardRowGrow / AllowClipboardColGrow), the
// footer rows and fixed right columns staying last; cells that still land
// outside the grid are skipped.  A stream that does not read to its end
// raises and leaves the grid unchanged.
// beforeLoad, when given, runs once the stream has been read through and
// found sound, before the first cell is placed (a paste grows the grid
// then, in place of the growth above).
// clip, when given, holds the displayed columns and rows that may take a
// cell: the stream's other cells are read and left out (a smart fill tiles
// a block over a selection without writing past it).
// gate, when given, is asked before each placed cell is written (its shown
// column, its row and the text it is to take, which the gate may change):
// a cell it refuses keeps its text, look and graphic.
using TCellGate = std::function<bool(int shownCol, int row, std::string& text)>;
void LoadAtPointFromBinStream(grid::TExStringGrid& grid, gui::TPoint point, rtl::TStream& stream,
                              const std::function<void()>& beforeLoad = {}, const gui::TRect* clip = nullptr,
                              const TCellGate& gate = {});
// A full-grid stream clears the grid and restores its size, widths and
// heights, its cells at their saved places; any other is placed at (0, 0).
void LoadFromBinStream(grid::TExStringGrid& grid, rtl::TStream& stream);
// Reads the header record at the stream's position (the paste sizes the
// grid from it before loading).
void ReadBinStreamHeader(rtl::TStream& stream, TGridPropIO* header);
void LoadFromBinFile(grid::TExStringGrid& grid, const std::string& fileName);

} // namespace gridio
