// The cross-tab: a report object that gathers (row key, column key, cells)
// records into a matrix, adds subtotals and grand totals, lays its headers
// out and prints itself as bands of its own, cut into pieces that fit the
// pages.
//
// The rule a caller must know: records go in between BeginMatrix and
// EndMatrix (a report run calls both: BeginMatrix before print, EndMatrix in
// GetData, so a report's before-print handler only calls AddValue); keys and
// values are Variants, at most 32 levels in each direction.
//
// Example:
//   auto* cross = new qlr::TqlrCrossView(band);
//   cross->BeginMatrix();
//   cross->AddValue({rtl::Variant(1)}, {rtl::Variant("Time")}, {rtl::Variant("12:00")});
//   cross->EndMatrix();
//   cross->GetValue(0, 0, 0);      // "12:00"
//
// Units: qlrCross.cpp (key collections, matrix, totals), qlrCrossLayout.cpp
// (header trees, measuring, layout), qlrCrossView.cpp (the view),
// qlrCrossOutput.cpp (output to bands and pages).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/Variant.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"

namespace gui {
class TControl;
}

namespace qlr {

enum class TqlrCrossSortOrder { soAscending, soDescending, soNone, soGrouping };
enum class TqlrCrossFunction { cfNone, cfSum, cfMin, cfMax, cfAvg, cfCount };
RTL_ENUM(TqlrCrossFunction, "cfNone", "cfSum", "cfMin", "cfMax", "cfAvg", "cfCount")

constexpr int kCrossMaxLevels = 32;
using TqlrVariantArray = std::vector<rtl::Variant>;
using TqlrSortArray = std::array<TqlrCrossSortOrder, kCrossMaxLevels>;

// The lines of a cell's joined texts (lines parted by CR LF), for the test
// whether a text is there already as whole lines of its own: CR LF + text +
// CR LF within CR LF + joined + CR LF.  Each line gets a number, and the
// runs of numbers the cell holds are indexed so that a test costs the
// text's own lines, not the cell's, and the index grows with the cell's
// lines alone.  Kept with the length of the text it was read from, and read
// again when the text changed behind it.
class TqlrCrossTextLines {
public:
    TqlrCrossTextLines();
    TqlrCrossTextLines(const TqlrCrossTextLines& o);
    TqlrCrossTextLines(TqlrCrossTextLines&&) noexcept;
    TqlrCrossTextLines& operator=(const TqlrCrossTextLines& o);
    TqlrCrossTextLines& operator=(TqlrCrossTextLines&&) noexcept;
    ~TqlrCrossTextLines();

    // Whether joined holds text as whole lines of its own.
    bool Holds(const std::string& joined, const std::string& text);
    // text was appended to the joined texts after a CR LF; joinedLength is
    // their length now.
    void Appended(const std::string& text, std::size_t joinedLength);
    // Lines read and index steps taken so far: what the tests cost.
    std::uint64_t Work() const { return FWork; }

private:
    struct TIndex;
    void Read(const std::string& joined);
    void AddLine(const std::string& line);
    std::unique_ptr<TIndex> FIndex;
    std::size_t FLength = 0;
    std::uint64_t FWork = 0;
};

struct TqlrCrossCell {
    // What the records gave: an Avg cell keeps the sum of its values (the
    // view's GetValue divides), so that a kept matrix can take more records
    // and be finished again.
    rtl::Variant Value = rtl::Variant::Null();
    // The number of values an Avg cell holds the sum of (1 elsewhere); the
    // totals write the summed counts of their group.
    int Count = 1;
    TqlrCrossTextLines TextLines;
};
// One value per cell level; the chain of a (row, column) pair, a view of
// the row's cells valid until the row grows.
using TqlrCellChain = std::span<TqlrCrossCell>;

// ------------------------------------------------------------ key collections

class TqlrIndexItem {
public:
    virtual ~TqlrIndexItem() = default;
    TqlrVariantArray FIndexes;
    // A total item. Its key holds the total mark "@@@" at the total's level
    // (what scripts read through the row and column indexes), but a data key
    // may hold the same text: only this flag tells a total.
    bool FIsTotal = false;
};

// The one order of key values of every kind, used by the comparison of the
// sorted collections, by the hash index of the others and by the header
// trees: by kind first -- Null, Booleans (False, True), numbers of every kind
// by value (NaN behind every other number), texts character for character
// (Empty is the empty text, "10" before "9"), then any other value by its
// text. Only values of one kind are ever equal: 1 and "1" are two keys.
// -1, 0 or 1.
int CompareCrossKeyValues(const rtl::Variant& a, const rtl::Variant& b);
// A text that two values share exactly when CompareCrossKeyValues calls them
// equal.
std::string CrossKeyText(const rtl::Variant& v);
// A value as a text object of the cross-tab shows it, in the object's
// format (or the one given); a value the format cannot show (a date-time sum
// past the last day a date can have) is shown as its number.
std::string CrossText(const TqlrCustomMemoView* memo, const rtl::Variant& value, const TqlrFormat* format = nullptr);

class TqlrKeyIndex;
struct TqlrIndexKey;

class TqlrIndexCollection {
public:
    TqlrIndexCollection(int indexesCount, const TqlrSortArray& sort);
    virtual ~TqlrIndexCollection();
    int Count() const { return static_cast<int>(FItems.size()); }
    TqlrIndexItem* Items(int i) const
    {
        if (FOrderStale) return ItemInOrder(i);
        return FItems[static_cast<std::size_t>(i)].get();
    }
    // True and the item's index for an equal key, else False and the
    // position the key belongs at.
    bool Find(const TqlrVariantArray& indexes, int& index) const;
    // Inserts at index (appends past the end), keeping FIndexesCount values.
    virtual TqlrIndexItem* InsertItem(int index, const TqlrVariantArray& indexes);
    // The level-by-level comparison of a stored key a with a searched key k.
    int Compare(const TqlrVariantArray& a, const TqlrVariantArray& k) const;
    // Moves the items appended behind the first `kept` to their places in
    // one pass: appended item k goes before kept item before[k] (behind the
    // last for `kept`); before is ascending.
    void PlaceAppended(int kept, const std::vector<int>& before);
    // Puts the items in their order and lets the key index go; from then on
    // Find searches the list.
    void SettleOrder();
    // Takes out the items drop names (the rest keep their order).
    void RemoveItems(const std::function<bool(const TqlrIndexItem&)>& drop);

    int FIndexesCount;
    TqlrSortArray FSortOrder;

protected:
    // The item of the key, created where Find places a new key when absent.
    TqlrIndexItem* ItemOf(const TqlrVariantArray& indexes);
    virtual std::unique_ptr<TqlrIndexItem> NewItem() { return std::make_unique<TqlrIndexItem>(); }
    // In arrival order while FOrderStale (keys added by ItemOf out of
    // place); Items then reads the index's order.
    mutable std::vector<std::unique_ptr<TqlrIndexItem>> FItems;

private:
    // Every order finds keys through an index while records are added: a
    // hash index in arrival and grouping order, an ordered tree in sorted
    // order; new items are appended and put in their order once when next
    // read as a whole; until then Items and Find ask the index for
    // positions, so that adding or finding a key costs O(log n), never a
    // move of the list.
    TqlrKeyIndex* KeyIndex() const;
    TqlrIndexItem* ItemInOrder(int i) const;
    void DropKeyIndex() const;
    void PutInOrder() const;
    mutable std::unique_ptr<TqlrKeyIndex> FKeyIndex;
    mutable bool FOrderStale = false;
    const TqlrIndexKey* FAddingKey = nullptr;  // set while ItemOf adds
};

class TqlrCrossColumn : public TqlrIndexItem {
public:
    int FCellIndex = 0;
};

class TqlrCrossColumns : public TqlrIndexCollection {
public:
    using TqlrIndexCollection::TqlrIndexCollection;
    TqlrCrossColumn* Column(const TqlrVariantArray& indexes);
    TqlrCrossColumn* Items(int i) const { return static_cast<TqlrCrossColumn*>(TqlrIndexCollection::Items(i)); }
    TqlrIndexItem* InsertItem(int index, const TqlrVariantArray& indexes) override;

protected:
    std::unique_ptr<TqlrIndexItem> NewItem() override { return std::make_unique<TqlrCrossColumn>(); }

private:
    // Each new column takes the next cell slot, never one a removed column
    // had (its cells are still in the rows' blocks).
    int FNextCellIndex = 0;
};

class TqlrCrossRow : public TqlrIndexItem {
public:
    // cells: the memory of the cell block (the collection's, let go with it).
    explicit TqlrCrossRow(std::pmr::memory_resource* cells = std::pmr::get_default_resource()) : FCells(cells) {}
    int FCellLevels = 1;
    // The cells of every column in one block: the column whose cell index
    // is k holds entries [k * levels, (k + 1) * levels).
    std::pmr::vector<TqlrCrossCell> FCells;
    // The chain of the column of cell index `index`, the block grown as
    // needed; empty for a negative index.
    TqlrCellChain GetCell(int index);
    // The stored value (an Avg cell's sum: the view's GetValue divides).
    rtl::Variant GetCellValue(int index1, int index2) const;
    // The cell of level index2 in the column of cell index index1; null
    // when the block holds none.
    const TqlrCrossCell* CellAt(int index1, int index2) const;
    void SetCellValue(int index1, int index2, const rtl::Variant& value);
};

class TqlrCrossRows : public TqlrIndexCollection {
public:
    TqlrCrossRows(int indexesCount, const TqlrSortArray& sort, int cellLevels)
        : TqlrIndexCollection(indexesCount, sort), FCellLevels(cellLevels)
    {
    }
    // The rows go before the memory their cells lie in.
    ~TqlrCrossRows() override { FItems.clear(); }
    TqlrCrossRow* Row(const TqlrVariantArray& indexes);
    TqlrCrossRow* Items(int i) const { return static_cast<TqlrCrossRow*>(TqlrIndexCollection::Items(i)); }
    TqlrIndexItem* InsertItem(int index, const TqlrVariantArray& indexes) override;
    int FCellLevels;

protected:
    std::unique_ptr<TqlrIndexItem> NewItem() override { return std::make_unique<TqlrCrossRow>(&FCellMemory); }

private:
    // The cell blocks of every row, taken in large pieces and let go at once
    // (a block that grows leaves its old piece behind until then).
    std::pmr::monotonic_buffer_resource FCellMemory;
};

// ---------------------------------------------------------------- header trees

struct TqlrCrossRect {
    long double Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TqlrCrossSize {
    long double X = 0, Y = 0;
};

class TqlrCustomCrossView;

// A node of a header tree (columns, rows or the corner captions).
class TqlrCrossHeader {
public:
    explicit TqlrCrossHeader(int cellLevels);
    virtual ~TqlrCrossHeader();

    virtual void CalcBounds() = 0;
    virtual void CalcSizes(int maxWidth, int minWidth, bool autoSize) = 0;

    // Nodes with a template, pre-order (the row tree's root is not among them).
    std::vector<TqlrCrossHeader*> AllItems();
    std::vector<TqlrCrossHeader*> TerminalItems();
    std::vector<TqlrCrossHeader*> IndexItems();
    rtl::Variant GetIndexes() const;
    rtl::Variant GetValues() const;
    // First child whose caption text equals value's text; -1 when none.
    // The children are indexed by their texts when first searched.
    int Find(const rtl::Variant& value) const;
    // The nodes of a data key, one per level, made where missing.
    void AddValues(const TqlrVariantArray& values, bool unsorted);
    // A total node captioned `caption` under the nodes of the first `level`
    // values (a group's data key), flagged, never told by its text.
    void AddTotal(const TqlrVariantArray& values, int level, const std::string& caption);
    TqlrCrossHeader* AddCellHeader(const std::vector<TqlrCustomMemoView*>& memos, int index, int cellIndex);
    TqlrCrossHeader* AddCornerItem(TqlrCustomMemoView* memo);
    TqlrCrossHeader* Root();
    int Depth() const;
    bool HasChildren() const { return !FItems.empty(); }

    TqlrCrossRect FBounds;
    std::vector<TqlrCustomMemoView*> FMemos, FTotalMemos;
    int FCellIndex = 0;
    int FCellLevels;
    bool FHasCellHeaders = false;
    int FIndex = 0;
    bool FIsCellHeader = false, FIsIndex = false, FIsTotal = false;
    std::vector<TqlrCrossHeader*> FItems;  // owned (in the root's node memory)
    int FLevelsCount = 1;
    TqlrCustomMemoView* FMemo = nullptr;
    bool FNoLevels = false;
    TqlrCrossHeader* FParent = nullptr;
    TqlrCrossSize FSize;
    int FTotalIndex = 0;
    rtl::Variant FValue = rtl::Variant::Null();
    bool FVisible = true;
    TqlrCrossHeader* FCorner = nullptr;  // not owned
    TqlrCustomCrossView* FView = nullptr;

protected:
    virtual TqlrCrossHeader* NewChild() = 0;
    TqlrCrossHeader* Append(TqlrCrossHeader* child);
    // The data node of the first `count` values, made where missing.
    TqlrCrossHeader* DataNode(const TqlrVariantArray& values, std::size_t count, bool unsorted);
    // A node for this tree, made in the root's node memory.
    template <class T>
    TqlrCrossHeader* MakeNode()
    {
        void* at = NodeMemory().allocate(sizeof(T), alignof(T));
        return new (at) T(FCellLevels);
    }

private:
    std::pmr::memory_resource& NodeMemory();
    // The root's: the memory of every node below it, taken in large pieces
    // and let go at once when the root goes (the nodes are ended first).
    std::unique_ptr<std::pmr::monotonic_buffer_resource> FNodeMemory;
    void CollectAll(std::vector<TqlrCrossHeader*>& list);
    mutable std::unordered_map<std::string, int> FChildByText;
    mutable std::size_t FIndexedChildren = 0;  // the first children in FChildByText
};

class TqlrCrossColumnHeader : public TqlrCrossHeader {
public:
    using TqlrCrossHeader::TqlrCrossHeader;
    void CalcBounds() override;
    void CalcSizes(int maxWidth, int minWidth, bool autoSize) override;

protected:
    TqlrCrossHeader* NewChild() override;
};

class TqlrCrossRowHeader : public TqlrCrossHeader {
public:
    using TqlrCrossHeader::TqlrCrossHeader;
    void CalcBounds() override;
    void CalcSizes(int maxWidth, int minWidth, bool autoSize) override;

protected:
    TqlrCrossHeader* NewChild() override;
};

class TqlrCrossCorner : public TqlrCrossColumnHeader {
public:
    using TqlrCrossColumnHeader::TqlrCrossColumnHeader;

protected:
    TqlrCrossHeader* NewChild() override;
};

// ------------------------------------------------------------- design-view grid

// Right or bottom edges of the templates drawn by the design view; edges
// closer than 1 unit share a line.
struct TqlrGridLineItem {
    long double Coord = 0;
    std::vector<TqlrComponent*> Objects;
};

class TqlrGridLines {
public:
    void Add(TqlrComponent* obj, long double coord);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TqlrGridLineItem& Items(int i) { return FItems[static_cast<std::size_t>(i)]; }

private:
    std::vector<TqlrGridLineItem> FItems;
};

// --------------------------------------------------------------------- the view

using TqlrOnCalcHeightEvent = std::function<void(int rowIndex, const rtl::Variant& rowValues, long double& height)>;
using TqlrOnCalcWidthEvent = std::function<void(int columnIndex, const rtl::Variant& columnValues, long double& width)>;
using TqlrOnPrintCellEvent =
    std::function<void(TqlrCustomMemoView* memo, int rowIndex, int columnIndex, int cellIndex,
                       const rtl::Variant& rowValues, const rtl::Variant& columnValues, const rtl::Variant& value)>;
using TqlrOnPrintHeaderEvent = std::function<void(TqlrCustomMemoView* memo, const rtl::Variant& headerIndexes,
                                                  const rtl::Variant& headerValues, const rtl::Variant& value)>;

class TqlrCustomCrossView : public TqlrView {
    RTL_CLASS(TqlrCustomCrossView, TqlrView)
public:
    explicit TqlrCustomCrossView(rtl::TComponent* owner);
    ~TqlrCustomCrossView() override;

    // --- levels (refused above 32 or below 0: the old value stays)
    int CellLevels() const { return FCellLevels; }
    int ColumnLevels() const { return FColumnLevels; }
    int RowLevels() const { return FRowLevels; }
    virtual void SetCellLevels(int value);
    virtual void SetColumnLevels(int value);
    virtual void SetRowLevels(int value);

    // Out-of-range indexes read cfNone / soAscending and write nothing.
    TqlrCrossFunction CellFunctions(int i) const;
    void SetCellFunctions(int i, TqlrCrossFunction v);
    TqlrCrossSortOrder ColumnSort(int i) const;
    void SetColumnSort(int i, TqlrCrossSortOrder v);
    TqlrCrossSortOrder RowSort(int i) const;
    void SetRowSort(int i, TqlrCrossSortOrder v);

    TqlrCustomMemoView* CellMemos(int i) const { return At(FCellMemos, i); }
    TqlrCustomMemoView* CellHeaderMemos(int i) const { return At(FCellHeaderMemos, i); }
    TqlrCustomMemoView* ColumnMemos(int i) const { return At(FColumnMemos, i); }
    TqlrCustomMemoView* ColumnTotalMemos(int i) const { return At(FColumnTotalMemos, i); }
    TqlrCustomMemoView* CornerMemos(int i) const { return At(FCornerMemos, i); }
    TqlrCustomMemoView* RowMemos(int i) const { return At(FRowMemos, i); }
    TqlrCustomMemoView* RowTotalMemos(int i) const { return At(FRowTotalMemos, i); }
    int CellMemoCount() const { return static_cast<int>(FCellMemos.size()); }
    int CellHeaderMemoCount() const { return static_cast<int>(FCellHeaderMemos.size()); }
    int CornerMemoCount() const { return static_cast<int>(FCornerMemos.size()); }

    // --- the matrix
    void BeginMatrix();
    // Missing values count as Null; extra values are ignored.  Raises
    // "Cross-tab is not valid" on an invalid view; ignored before BeginMatrix.
    void AddValue(const TqlrVariantArray& rows, const TqlrVariantArray& columns, const TqlrVariantArray& cells);
    void EndMatrix();
    virtual void FillMatrix() {}
    virtual bool IsCrossValid() { return true; }
    rtl::Variant GetValue(int aRow, int aColumn, int aCell);
    int RowCount() const;
    int ColCount() const;
    rtl::Variant GetRowIndexes(int aRow) const;
    rtl::Variant GetColumnIndexes(int aColumn) const;
    bool IsTotalRow(int index) const;
    bool IsTotalColumn(int index) const;
    bool IsGrandTotalRow(int index) const;
    bool IsGrandTotalColumn(int index) const;
    long double ColumnHeaderHeight() const;
    long double RowHeaderWidth() const;
    // Header objects and tree nodes the output looked at while cutting the
    // headers into pieces and placing them on pages (its work beyond the
    // cells themselves), summed over the view's prints.
    std::uint64_t OutputWork() const { return FOutputWork; }
    // Texts the view's own measurer measured in the last layout (a text
    // many headers or cells show, or numbers of one shape, are measured once).
    std::uint64_t MeasuredTexts() const { return FMeasuredTexts; }

    void ApplyStyle(TqlrStyles* style);
    void GetStyle(TqlrStyles* style);

    // --- report run
    void BeforeStartReport() override;
    void BeforePrint() override;
    void GetData() override;
    // Prints the finished matrix through the report's engine.
    void RenderMatrix();

    // --- design view (qlrCrossDesign.cpp)
    // Draws a sample matrix (one row, one column) at the offset in report
    // units (canvas nullptr: measures only); the extent drawn.
    TqlrCrossSize DrawCross(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                            long double offsetY);
    void Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
              long double offsetY) override;
    const std::vector<TqlrComponent*>& ContainerObjects() override { return FAllMemos; }
    // Moves a dropped object into the template under its top-left point.
    bool ContainerAdd(TqlrComponent* obj) override;
    // Mouse at device position (x, y) of the last drawing's scale.
    bool ContainerMouseDown(gui::TControl* sender, int x, int y);
    void ContainerMouseMove(gui::TControl* sender, int x, int y);
    void ContainerMouseUp(gui::TControl* sender, int x, int y);
    TqlrGridLines& GridX() { return FGridX; }
    TqlrGridLines& GridY() { return FGridY; }
    // Names the templates after the view and gives them the gaps.
    void UpdateMemoNames();

    // The layout's measuring of texts in the templates (qlrCrossLayout.cpp).
    class TLayoutMeasures;

    // Measures a text object (width, height); tests may replace it.
    std::function<TqlrCrossSize(TqlrCustomMemoView*)> OnMeasureMemo;
    TqlrCrossSize MeasureMemo(TqlrCustomMemoView* memo);
    void DoCalcHeight(int rowIndex, long double& height);
    void DoCalcWidth(int columnIndex, long double& width);
    void DoPrintCell(TqlrCustomMemoView* memo, int rowIndex, int columnIndex, int cellIndex, const rtl::Variant& value);
    void DoPrintColumnHeader(TqlrCustomMemoView* memo, TqlrCrossHeader* node);
    void DoPrintRowHeader(TqlrCustomMemoView* memo, TqlrCrossHeader* node);

    // --- published switches
    long double AddHeight = 0, AddWidth = 0;
    bool AllowDuplicates = true, AutoSize = true, Border = true;
    int DefHeight = 0;
    bool DownThenAcross = false;
    int GapX = 3, GapY = 3;
    bool JoinEqualCells = false, KeepTogether = false;
    int MaxWidth = 200, MinWidth = 0;
    long double NextCrossGap = 0;
    bool PlainCells = false, RepeatHeaders = true;
    bool ShowColumnHeader = true, ShowColumnTotal = true, ShowCorner = true, ShowRowHeader = true,
         ShowRowTotal = true, ShowTitle = true, SuppressNullRecords = true;
    bool ClearBeforePrint = true;
    bool DotMatrix = false;
    // Names of script handlers, kept for the stored template only: the
    // report's hook for events with parameters runs no script, so the
    // method events OnBefore... below are the working hooks.
    std::string OnCalcHeight, OnCalcWidth, OnPrintCell, OnPrintColumnHeader, OnPrintRowHeader;
    TqlrCustomCrossView* NextCross() const { return FNextCross; }
    void SetNextCross(TqlrCustomCrossView* v);

    TqlrOnCalcHeightEvent OnBeforeCalcHeight;
    TqlrOnCalcWidthEvent OnBeforeCalcWidth;
    TqlrOnPrintCellEvent OnBeforePrintCell;
    TqlrOnPrintHeaderEvent OnBeforePrintColumnHeader, OnBeforePrintRowHeader;

    rtl::TStringList* CellFields() const { return FCellFields.get(); }
    rtl::TStringList* ColumnFields() const { return FColumnFields.get(); }
    rtl::TStringList* RowFields() const { return FRowFields.get(); }

    // The matrix and its trees (nullptr before BeginMatrix).
    TqlrCrossRows* Rows() const { return FRows.get(); }
    TqlrCrossColumns* Columns() const { return FColumns.get(); }
    TqlrCrossHeader* RowHeader() const { return FRowHeader.get(); }
    TqlrCrossHeader* ColumnHeader() const { return FColumnHeader.get(); }
    TqlrCrossHeader* Corner() const { return FCorner.get(); }
    bool NoRows() const { return FNoRows; }
    bool NoColumns() const { return FNoColumns; }

    // The template of cell level `level` for a row and a column of these
    // total indexes.
    TqlrCustomMemoView* CellTemplate(int rowTotalIndex, int columnTotalIndex, int level) const;

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
    // The templates, functions and sort orders, stored as the property "Memos".
    void DefineProperties(rtl::TFiler& filer) override;
    // Sizes the cell and cell-header template lists to the levels: grown,
    // and cut back to what the levels use when no run holds them.
    void FitCellMemos();
    // Raises the writer's message, before anything changes, when the
    // templates of these levels would not fit in the view's saved tag.
    void CheckTemplatesFit(int cellLevels, int columnLevels, int rowLevels);
    TqlrCustomMemoView* NewMemo(int kind, int index);

    int FCellLevels = 0, FColumnLevels = 0, FRowLevels = 0;
    std::array<TqlrCrossFunction, kCrossMaxLevels> FCellFunctions;
    TqlrSortArray FColumnSort, FRowSort;
    std::vector<TqlrCustomMemoView*> FCellMemos, FCellHeaderMemos, FColumnMemos, FColumnTotalMemos, FCornerMemos,
        FRowMemos, FRowTotalMemos;
    std::unique_ptr<rtl::TStringList> FCellFields, FColumnFields, FRowFields;

private:
    static TqlrCustomMemoView* At(const std::vector<TqlrCustomMemoView*>& list, int i)
    {
        return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : nullptr;
    }
    std::vector<TqlrCrossFunction> Functions() const;
    void AccumulateCell(TqlrCrossCell& cell, TqlrCrossFunction function, rtl::Variant value) const;
    void InsertTotals(TqlrCrossHeader* tree, TqlrIndexCollection* items, bool showGrand,
                      const std::vector<TqlrCustomMemoView*>& totalMemos);
    void ComputeTotals(TqlrCrossHeader* tree, bool columnPass);
    void ComputeLayout();
    void ApplyVisibility();
    // The trees and corner of a new matrix (the collections stay).
    void MakeTrees();
    // EndMatrix's steps; a matrix finished before first loses its totals,
    // trees and layout, which are made anew from the data items.
    void FinishMatrix();
    void DropTotals();
    // RenderMatrix's steps.
    void PrintMatrix();

protected:
    // A handler may free the view.  Each phase that calls out (EndMatrix,
    // the output, GetData) watches the view; every call-out is followed by
    // a look at the watch, and a freed view stops the phase with TFreedStop,
    // which only the outermost phase catches: nothing of the view is touched
    // on the way out.
    struct TFreedStop {};
    class TPhase {
    public:
        explicit TPhase(TqlrCustomCrossView& view) : FWatch(&view), FView(view), FOuter(view.FAlive)
        {
            view.FAlive = &FWatch;
        }
        TPhase(const TPhase&) = delete;
        TPhase& operator=(const TPhase&) = delete;
        ~TPhase()
        {
            if (!FWatch.Gone()) FView.FAlive = FOuter;
        }
        bool Outermost() const { return !FOuter; }

    private:
        rtl::TFreeWatch FWatch;
        TqlrCustomCrossView& FView;
        const rtl::TFreeWatch* FOuter;
    };
    template <class F>
    void RunPhase(F&& steps)
    {
        TPhase phase(*this);
        try {
            steps();
        } catch (const TFreedStop&) {
            if (!phase.Outermost()) throw;
        }
    }
    // Runs a call that may reach a caller's handler; stops the phase when
    // the view is gone after it.
    template <class F>
    void CallOut(F&& call)
    {
        const rtl::TFreeWatch* alive = FAlive;  // read now: the call may free the view
        call();
        if (alive && alive->Gone()) throw TFreedStop();
    }
    // Sets a flag of the view for a phase and puts it back at the phase's
    // end, unless the view was freed meanwhile.
    class TFlagWhile {
    public:
        TFlagWhile(bool& flag, const rtl::TFreeWatch* alive) : FFlag(flag), FSaved(flag), FWatch(alive) { flag = true; }
        TFlagWhile(const TFlagWhile&) = delete;
        TFlagWhile& operator=(const TFlagWhile&) = delete;
        ~TFlagWhile()
        {
            if (!FWatch || !FWatch->Gone()) FFlag = FSaved;
        }

    private:
        bool& FFlag;
        bool FSaved;
        const rtl::TFreeWatch* FWatch;
    };
    const rtl::TFreeWatch* FAlive = nullptr;

private:
    // The measuring of the layout running (ComputeLayout), null outside it.
    TLayoutMeasures* FMeasures = nullptr;
    void ReadMemosFrom(rtl::TStream& stream);
    void WriteMemosTo(rtl::TStream& stream);

    // Output (qlrCrossOutput.cpp).
    struct CutBand {
        std::unique_ptr<TqlrBand> Band;
        int FromIndex = 0, ToIndex = -1;
    };
    TqlrCustomMemoView* HeaderObject(TqlrCrossHeader* node, TqlrBand* band, bool column);
    void BuildColumnBands();
    void BuildRowBands();
    std::unique_ptr<TqlrBand> BuildCellRow(int rowLeaf, const CutBand& piece, long double rowHeaderOffset);
    void OutputPiece(int rowPiece, int columnPiece, long double y);
    void OutputCorner(long double x, long double y);
    void RunBeforePrint(TqlrReportComponent* obj);
    std::vector<CutBand> FColumnBands, FRowBands;
    // Design view.
    void DrawTemplate(TqlrComponent* obj, bool nested);
    void DrawTree(TqlrCrossHeader* tree, long double x, long double y);
    void DrawCells(long double x, long double y);
    void Grow(TqlrComponent* obj);
    TqlrCrossSize MeasureSample();
    TqlrGridLines FGridX, FGridY;
    TqlrGridLines* FGridUsed = nullptr;
    int FMovingObjects = -1;
    bool FMouseDown = false;
    gui::TPoint FFirstMousePos, FLastMousePos;
    std::vector<TqlrComponent*> FAllMemos;
    gui::TCanvas* FDrawCanvas = nullptr;
    long double FDrawScaleX = 1, FDrawScaleY = 1, FDeviceX = 0, FDeviceY = 0, FExtentX = 0, FExtentY = 0;
    std::vector<TqlrCrossHeader*> FColumnLeaves, FRowLeaves;
    long double FRightEdge = 0;

    std::unique_ptr<TqlrCrossRows> FRows;
    std::unique_ptr<TqlrCrossColumns> FColumns;
    std::unique_ptr<TqlrCrossHeader> FRowHeader, FColumnHeader, FCorner;
    bool FNoRows = false, FNoColumns = false;
    // Set while RenderMatrix prints and while EndMatrix builds: both walk
    // the header and cell nodes, so starting or finishing the matrix anew
    // from a handler is refused.
    bool FPrinting = false;
    bool FBuilding = false;
    // EndMatrix ran since BeginMatrix: the collections hold totals.
    bool FFinished = false;
    std::uint64_t FMeasuredTexts = 0;
    mutable std::uint64_t FOutputWork = 0;  // counted by the const header extents too
    TqlrCustomCrossView* FNextCross = nullptr;
    friend class TqlrCrossHeader;
    friend class TqlrCrossColumnHeader;
    friend class TqlrCrossRowHeader;
};

// Filled by calls to AddValue.
class TqlrCrossView : public TqlrCustomCrossView {
    RTL_CLASS(TqlrCrossView, TqlrCustomCrossView)
public:
    explicit TqlrCrossView(rtl::TComponent* owner);
    void SetCellLevels(int value) override;
    void SetColumnLevels(int value) override;
    void SetRowLevels(int value) override;
    bool IsCrossValid() override;
    std::string GetDescription() const override;
};

// Filled from a report data set: each level's name is a field of the data
// set or an expression.
class TqlrDBCrossView : public TqlrCustomCrossView {
    RTL_CLASS(TqlrDBCrossView, TqlrCustomCrossView)
public:
    explicit TqlrDBCrossView(rtl::TComponent* owner);
    void FillMatrix() override;
    bool IsCrossValid() override;
    std::string GetDescription() const override;
};

// A plain component with no behaviour of its own: the program's report
// forms carry one beside their report, so their streams name it.
class TqlrCrossObject : public rtl::TComponent {
    RTL_CLASS(TqlrCrossObject, rtl::TComponent)
public:
    explicit TqlrCrossObject(rtl::TComponent* owner) : rtl::TComponent(owner) {}
};

// Makes the cross-tab known (run at start-up, once): the classes, the
// object registry entry, the component editor, the script bindings and the
// event parameter texts.
void RegisterCrossTab();
// Lists the cross-tab editor in the component-editor registry.
void RegisterCrossEditor();

} // namespace qlr
