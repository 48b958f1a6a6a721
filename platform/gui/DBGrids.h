// The data-aware grid: TCustomDBGrid / TDBGrid shows the records of a data
// set (through a TDataSource) one per row, one column per TColumn, with a
// title row, an indicator column marking the current record, and a
// bookmark list of selected records for multi-selection.
//
// The grid holds no data: its rows are the data link's window of records
// (as many as fit), and painting a row makes that record the link's active
// record for a moment.  Moving in the grid moves the data set's cursor;
// moving the data set moves the grid's current row (the link reports how
// far its window slid).  The vertical scroll bar shows the position of the
// current record in the whole data set.
#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/gui/Grids.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Lists.h"

namespace gui {

enum class TDBGridOption {
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
    dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
    dgMultiSelect, dgTitleClick, dgTitleHotTrack,
};
using TDBGridOptions = rtl::Set<TDBGridOption, 32>;

class TCustomDBGrid;
class TDBGridColumns;

// The caption of a column's title cell.
class TColumnTitle : public rtl::TPersistent {
    RTL_CLASS(TColumnTitle, TPersistent)
public:
    explicit TColumnTitle(class TColumn* column) : FColumn(column) {}
    // The set caption, else the field's DisplayLabel, else the field name.
    std::string Caption() const;
    void SetCaption(const std::string& value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The set colour, else the grid's FixedColor.
    TColor Color() const;
    void SetColor(TColor value);
    // The set font, else the grid's TitleFont.
    TFont* Font() const;
    void SetFont(const TFont* value);
    // Whether a setting is the title's own (stored) or taken from the
    // field or the grid.
    bool IsCaptionStored() const { return !FCaption.empty(); }
    bool IsColorStored() const { return FColorSet; }

private:
    friend class TColumn;
    TColumn* FColumn;
    std::unique_ptr<TFont> FFont;
    std::string FCaption;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    TColor FColor = clBtnFace;
    bool FColorSet = false;
};

// One column of the grid: the field it shows (by name) and how.
class TColumn : public rtl::TCollectionItem {
    RTL_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(rtl::TCollection* collection);
    ~TColumn() override;

    TCustomDBGrid* Grid() const;
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& value);
    // The data set's field of that name while the data set is open, else nullptr.
    db::TField* Field() const;
    // The widest a column is: no screen shows a wider one, a cell billions
    // of pixels wide takes minutes to paint, and the grid's sums of widths
    // would overflow.
    static constexpr int MaxWidth = 32767;
    // The set width, else one wide enough for the field's DisplayWidth (at
    // most MaxWidth).
    int Width() const;
    // A width above MaxWidth, or below 0, sets none: the column shows its
    // default width, as for a damaged stored width.
    void SetWidth(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // The set alignment, else the field's.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // The set font of the column's data cells, else the grid's Font.
    TFont* Font() const;
    void SetFont(const TFont* value);
    TColumnTitle* Title() const { return FTitle.get(); }
    // Whether a setting is the column's own (stored) or taken from the
    // field or the grid.
    bool IsAlignmentStored() const { return FAlignmentSet; }
    // Values offered for the column's cells (the in-place editor completes
    // typed text from them), and how many rows their drop-down shows.
    rtl::TStringList* PickList() const { return FPickList.get(); }
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int value) { FDropDownRows = value; }
    std::string DisplayName() const override;
    void Assign(const rtl::TPersistent* source) override;

    // --- nested columns of object fields ----------------------------------
    // In an object view the column of an object field stands for its
    // children: expanding it puts their columns (made on first use) after
    // it and shows them instead of it; collapsing hides them again.  The
    // children's titles sit below the object field's title, one title row
    // per level.
    // The column of the object field this column's field belongs to.
    TColumn* ParentColumn() const { return FParentColumn; }
    // 0 for a top-level column, one more per parent column.
    int Depth() const;
    // Whether the column shows an object field with children in an object
    // view of an open data set.
    bool Expandable() const;
    bool Expanded() const { return FExpanded; }
    // Ignored for a column that is not expandable.
    void SetExpanded(bool value);
    // Whether the grid lays the column out: visible, under expanded
    // parents, and not expanded itself.
    bool Showing() const;

private:
    friend class TCustomDBGrid;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    void ChangedLayout();
    bool HasChildColumns() const;

    std::string FFieldName;
    int FWidth = -1;
    bool FVisible = true;
    bool FAlignmentSet = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    TColor FColor = clWindow;
    bool FReadOnly = false;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TColumnTitle> FTitle;
    std::unique_ptr<rtl::TStringList> FPickList = std::make_unique<rtl::TStringList>();
    int FDropDownRows = 7;
    TColumn* FParentColumn = nullptr;
    bool FExpanded = false;
};

// Default columns follow the data set's visible fields and are rebuilt
// when the fields change; once a column is added by the program the
// columns are customized and stay as they are.
enum class TDBGridColumnsState { csDefault, csCustomized };

class TDBGridColumns : public rtl::TCollection {
    RTL_CLASS(TDBGridColumns, TCollection)
public:
    explicit TDBGridColumns(TCustomDBGrid* grid);

    TCustomDBGrid* Grid() const { return FGrid; }
    TColumn* Add();
    TColumn* Insert(int index);
    TColumn* operator[](int index) const { return Items(index); }
    TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
    TDBGridColumnsState State() const { return FState; }
    void SetState(TDBGridColumnsState value);
    // Rebuilds the default columns from the data set's visible fields.
    void RebuildColumns();
    TPersistent* GetOwner() const override;

protected:
    void Update(rtl::TCollectionItem* item) override;
    // A deleted parent column leaves its children at the top level.
    void Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action) override;

private:
    friend class TCustomDBGrid;
    friend class TColumn;
    // Appends the default column of a field; outside an object view an
    // object field gets the columns of its visible children instead, flat.
    void AddFieldColumns(db::TField* field, bool objectView);
    // Inserts a column for each child of the parent column's field, right
    // after it, without customizing default columns.
    void AddChildColumns(TColumn* parent);
    // Runs a change of the column list as one update, marked as the
    // columns' own (no customizing, no layout per column).
    void Rebuild(const std::function<void()>& change);
    // The number of columns from index on that belong to the column there:
    // itself and its children's columns (which follow it).
    int BlockSize(int index) const;
    // Moves the column at from, with its children's columns, to the place of
    // the column at to among its own siblings: a child column stays under
    // its parent, and no column lands inside another one's children.
    // Returns whether the order changed.
    bool MoveBlock(int from, int to);
    TCustomDBGrid* FGrid;
    TDBGridColumnsState FState = TDBGridColumnsState::csDefault;
    bool FRebuilding = false;
    // The object fields (by full name) whose columns were expanded: a
    // rebuild of the default columns (a reopened data set, a new field
    // layout) expands them again.
    std::vector<std::string> FExpandedFields;
};

// The grid's data link: it hands the data set's notifications to the grid.
class TGridDataLink : public db::TDataLink {
public:
    explicit TGridDataLink(TCustomDBGrid* grid);
    TCustomDBGrid* Grid() const { return FGrid; }
    std::string ClassName() const override { return "TGridDataLink"; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void LayoutChanged() override;
    void RecordChanged(db::TField* field) override;
    void EditingChanged() override;

private:
    TCustomDBGrid* FGrid;
};

// The selected records of a multi-select grid, kept in the data set's order.
class TBookmarkList {
public:
    explicit TBookmarkList(TCustomDBGrid* grid) : FGrid(grid) {}

    int Count() const { return static_cast<int>(FList.size()); }
    // Raises std::out_of_range for an index outside 0..Count()-1.
    const db::TBookmark& Items(int index) const;
    void Clear();
    // Whether the current record is selected; setting it adds or removes it.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // The position of a bookmark in the list (or where it would go).
    bool Find(const db::TBookmark& item, int& index) const;
    int IndexOf(const db::TBookmark& item) const;
    bool Contains(const db::TBookmark& item) const { return FSet.count(item) > 0; }
    // Drops the bookmarks whose records are gone; true when any was.  The
    // others keep their places: a caller walking the list by index while it
    // changes the records' order visits each once.
    bool Refresh();
    // Selects many records at once (in any order; those already selected
    // and empty bookmarks are skipped): one sort and one merge instead of
    // one insertion each.  A bookmark of no present record of the grid's
    // data set raises EDatabaseError and selects none of them.
    void SelectBookmarks(std::vector<db::TBookmark> marks);

private:
    friend class TCustomDBGrid;
    struct THash {
        std::size_t operator()(const db::TBookmark& b) const noexcept;
    };
    // Each bookmark has a rank; the ranks' order is the list's order, and
    // the tree counts its nodes, so that adding, removing, counting and
    // reading by index each take O(log n) however the caller walks.
    using TRanks = __gnu_pbds::tree<int64_t, db::TBookmark, std::less<int64_t>, __gnu_pbds::rb_tree_tag,
                                    __gnu_pbds::tree_order_statistics_node_update>;
    void ClearList();
    // A rank between those of the positions before and after at (0..Count),
    // numbering every rank anew when none is free there.
    int64_t RankAt(int at);
    // Ranks every bookmark of marks anew in that order.
    void Rebuild(std::vector<db::TBookmark> marks);
    TCustomDBGrid* FGrid;
    // The bookmarks in the data set's order (by rank), and each bookmark's
    // rank, so that asking whether a record is selected does not walk the
    // list (selecting every record of a large table stays linear).
    TRanks FList;
    std::unordered_map<db::TBookmark, int64_t, THash> FSet;
};

using TDrawColumnCellEvent = std::function<void(rtl::TObject* sender, const TRect& rect,
                                                int dataCol, TColumn* column, TGridDrawState state)>;
using TDBGridClickEvent = std::function<void(TColumn* column)>;
using TDrawDataCellEvent =
    std::function<void(rtl::TObject* sender, const TRect& rect, db::TField* field, TGridDrawState state)>;

class TCustomDBGrid : public TCustomGrid {
public:
    explicit TCustomDBGrid(rtl::TComponent* owner);
    ~TCustomDBGrid() override;

    db::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(db::TDataSource* value);
    TGridDataLink* DataLink() const { return FDataLink.get(); }
    TDBGridColumns* Columns() const { return FColumns.get(); }
    TDBGridOptions Options() const { return FDBOptions; }
    void SetOptions(TDBGridOptions value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TFont* TitleFont() const { return FTitleFont.get(); }
    TBookmarkList* SelectedRows() const { return FBookmarks.get(); }
    // The column (0-based among the columns) of the current cell.
    int SelectedIndex() const { return RawToDataColumn(Col()); }
    void SetSelectedIndex(int value);
    db::TField* SelectedField() const;
    int FieldCount() const { return FColumns->Count(); }
    db::TField* Fields(int index) const;
    int IndicatorOffset() const { return FIndicatorOffset; }
    // Title rows: none without dgTitles; one unless the open data set is an
    // object view; then one more per level of the deepest showing column.
    int TitleOffset() const { return FTitleOffset; }
    // The column whose title a title cell (raw column, title row) shows: a
    // nested column shows its parents' titles in the rows above its own
    // depth.  nullptr outside the title cells of the columns.
    TColumn* TitleColumn(int aCol, int aRow) const;
    // The rectangle of that title: across the neighbouring columns with the
    // same title in that row, limited to the client width; a column's own
    // title reaches down to the last title row.
    TRect TitleRect(int aCol, int aRow) const;
    // Where an expandable column's expand button lies in its title's text
    // rectangle: at the right end, as wide as a scroll-bar arrow; empty
    // when the rectangle is not wider than that.
    static TRect ExpandButtonRect(const TRect& textRect);
    // The arrow of the expand button: right while collapsed, left while
    // expanded (mirrored for right-to-left).
    static void DrawExpandButton(TCanvas* canvas, const TRect& buttonRect, bool expanded, bool rightToLeft);
    int RawToDataColumn(int aCol) const { return aCol - FIndicatorOffset; }
    int DataToRawColumn(int aCol) const { return aCol + FIndicatorOffset; }

    // Layout changes between these are applied once, by the last EndLayout:
    // the data set's layout changes too (a stored layout moves every field
    // in turn; default columns are made again once).
    void BeginLayout();
    void EndLayout();

    // Draws the cell as the grid does by itself: the field's display text
    // with the column's alignment.
    void DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state);
    void DefaultDrawDataCell(const TRect& rect, db::TField* field, TGridDrawState state);

    TDrawColumnCellEvent OnDrawColumnCell;
    // The older per-field drawing event, fired by DrawDataCell.
    TDrawDataCellEvent OnDrawDataCell;
    TDBGridClickEvent OnTitleClick;
    TDBGridClickEvent OnCellClick;

    std::string ClassName() const override { return "TCustomDBGrid"; }

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;

protected:
    friend class TGridDataLink;
    friend class TDBGridColumns;
    friend class TColumn;

    // --- what the link tells ---------------------------------------------
    virtual void LinkActive(bool value);
    virtual void DataChanged();
    virtual void Scroll(int distance);
    virtual void LayoutChanged();
    // What the link reports as a layout change: LayoutChanged, or, between
    // BeginLayout and EndLayout, noted for the last EndLayout.
    void LinkLayoutChanged();
    // The columns were laid out again after a change of a column or the
    // last EndLayout (a descendant re-applies what depends on them).
    virtual void ColumnsLaidOut() {}
    virtual void RecordChanged(db::TField* field);
    // A title was clicked (dgTitleClick): fires OnTitleClick.
    virtual void TitleClick(TColumn* column);
    virtual void CellClick(TColumn* column);
    virtual void DrawColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state);
    // Fires OnDrawDataCell.
    virtual void DrawDataCell(const TRect& rect, db::TField* field, TGridDrawState state);

    void DrawCell(int aCol, int aRow, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int aCol, int aRow) override;
    bool CanEditShow() const override;
    // The in-place editor reads a cell's field Text and writes a changed
    // text back into the field (putting the data set into editing).
    std::string GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const std::string& value) override;
    // Before the editor's first change: remembers the field's value and
    // the record's state, so that Escape can take the typing back.
    bool CanEditModify() override;
    // Escape in the editor takes back what was typed since it opened (the
    // field's value and the record's state as they were); with nothing
    // typed it ends the record's edit as Escape in the grid does.
    void EditorEscape(bool typed) override;
    void ColWidthsChanged() override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    bool BeginColumnDrag(int& origin, int& destination, const TPoint& mousePt) override;
    void Resize() override;
    void ModifyScrollBar(int bar, int code, int pos) override;
    void UpdateScrollRange() override;
    void ScrollBarExtent(int bar, int& visible, int& total) const override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

    // Lays the grid out for the columns and the data: counts, widths,
    // fixed parts, the link's window and the current row.
    void InternalLayout();
    int TitleRowCount() const;
    void UpdateRowCount();
    // The fixed columns a layout keeps: the indicator here; a descendant with
    // fixed data columns counts them too, so that a layout neither drops
    // them nor moves the current column.
    virtual int LayoutFixedCols() const { return FIndicatorOffset; }
    // Whether a data cell is drawn highlighted: the current record as the
    // selection options say, and every multi-selected record.
    virtual bool HighlightCell(int aCol, int aRow, bool currentRecord, TGridDrawState state);
    // Whether the record shown in a grid row is in the bookmark list.
    bool RecordSelected(int aRow);
    void UpdateActive();
    // The column width wanted for a field's DisplayWidth.
    int DefaultColumnWidth(db::TField* field) const;
    // A title's caption in the title font, aligned as the title says, over
    // whatever background the cell already has.
    void DrawTitleText(const TRect& rect, TColumn* column);

private:
    void DrawIndicator(const TRect& rect, int aRow);
    void DrawTitle(int aCol, int aRow, const TRect& cell);
    // A left press on the expand button of a title: toggles the column.
    bool PressExpandButton(int x, int y);
    void MoveDataSet(int distance);
    // A press on a data row makes the record shown there current, whatever
    // ending the pending edit does to the rows (a new record left untouched
    // goes, a posted one may move in a sorted data set).
    void MoveToRow(int aRow);
    // Escape: a pending edit or insert of the record is cancelled.
    void CancelRecordEdit();
    // The record moved or its edit ended: the editor's text was stored in
    // the record it was typed for; a still shown editor reads its cell anew.
    void EditorTextStored();
    // Left and right arrows pass over columns that take no room.
    bool NextColumnHidden(int step) const;
    void StepOverHiddenColumns(int step);

    std::unique_ptr<TGridDataLink> FDataLink;
    std::unique_ptr<TDBGridColumns> FColumns;
    std::unique_ptr<TBookmarkList> FBookmarks;
    std::unique_ptr<TFont> FTitleFont;
    TDBGridOptions FDBOptions;
    bool FReadOnly = false;
    int FIndicatorOffset = 1;
    int FTitleOffset = 1;
    int FLayoutLock = 0;
    int FBegunLayouts = 0;
    bool FLinkLayoutChanged = false;
    bool FInternalMove = false;
    TColumn* FPressedTitle = nullptr;
    bool FPressedData = false;
    bool FColumnMoved = false;
    // The field being typed into and what Escape gives back to it.
    struct TTypingStart {
        db::TField* Field = nullptr;
        db::TFieldValue Value;
        db::TBookmark Record;
        bool Browsing = true;
        bool Modified = false;
    } FTypingStart;
    // The editor's text is being written into its field.
    bool FWritingEditText = false;
};

class TDBGrid : public TCustomDBGrid {
public:
    explicit TDBGrid(rtl::TComponent* owner) : TCustomDBGrid(owner) {}
    std::string ClassName() const override { return "TDBGrid"; }
};

} // namespace gui
