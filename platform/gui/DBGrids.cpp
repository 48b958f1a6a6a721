// The data-aware grid: columns, the data link, layout and the data set's
// cursor, keys and mouse, painting of titles, indicator and data cells.
#include "platform/gui/DBGrids.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/gui/ControlsTypInfo.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

using db::TField;

namespace {

constexpr int IndicatorWidth = 14;

// Text sizes of a font, measured on a small bitmap (the grid's own canvas
// only draws while painting).
struct TFontMeasure {
    TBitmap Bitmap{1, 1};
    explicit TFontMeasure(const TFont* font) { Bitmap.Canvas()->SetFont(font); }
    int Width(const std::string& s) { return Bitmap.Canvas()->TextWidth(s); }
    int Height(const std::string& s) { return Bitmap.Canvas()->TextHeight(s); }
};

TAlignment ToGui(db::TAlignment a)
{
    switch (a) {
    case db::TAlignment::taRightJustify: return TAlignment::taRightJustify;
    case db::TAlignment::taCenter: return TAlignment::taCenter;
    default: return TAlignment::taLeftJustify;
    }
}

// Writes text into rect with the alignment, clipped, 2 pixels in from the
// top and the near side: where the data-aware grids write their own texts, so
// that text and number columns of one row share their baseline.
void DrawAligned(TCanvas* c, const TRect& rect, const std::string& text, TAlignment alignment)
{
    if (text.empty()) return;
    const int tw = c->TextWidth(text);
    int x = rect.Left + 2;
    if (alignment == TAlignment::taRightJustify) x = rect.Right - tw - 3;
    else if (alignment == TAlignment::taCenter) x = rect.Left + (rect.Width() - tw) / 2;
    c->TextRect(rect, x, rect.Top + 2, text);
}

} // namespace

// The settings form streams and the storage keep; one taken from the field
// or the grid (alignment, caption, colour) is stored only when set. The
// fonts are not published: their getters hand out the grid's font when the
// column has none, which a reader would change in place.
RTL_PUBLISHED(TColumnTitle)
{
    DescribeGuiClasses();
    c.Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored);
    c.Property("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment)
        .Default(TAlignment::taLeftJustify);
    c.Property("Color", &TColumnTitle::Color, &TColumnTitle::SetColor)
        .As(rtl::TypeInfoInteger())
        .Stored(&TColumnTitle::IsColorStored);
}

RTL_PUBLISHED(TColumn)
{
    DescribeGuiClasses();
    c.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
    c.Property("Width", &TColumn::Width, &TColumn::SetWidth);
    c.Property("Visible", &TColumn::Visible, &TColumn::SetVisible);
    c.Property("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored);
    c.Property("Color", &TColumn::Color, &TColumn::SetColor).As(rtl::TypeInfoInteger()).Default(clWindow);
    c.Property("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(false);
    c.Property("Title", &TColumn::Title);
    c.Property("PickList", &TColumn::PickList);
    c.Property("DropDownRows", &TColumn::DropDownRows, &TColumn::SetDropDownRows).Default(7);
}
RTL_PUBLISHED(TDBGridColumns) {}

// ------------------------------------------------------------ TColumnTitle

std::string TColumnTitle::Caption() const
{
    if (!FCaption.empty()) return FCaption;
    if (TField* f = FColumn->Field()) return f->DisplayLabel();
    return FColumn->FieldName();
}

void TColumnTitle::SetCaption(const std::string& value)
{
    FCaption = value;
    FColumn->ChangedLayout();
}

void TColumnTitle::SetAlignment(TAlignment value)
{
    FAlignment = value;
    FColumn->ChangedLayout();
}

TColor TColumnTitle::Color() const
{
    if (FColorSet) return FColor;
    TCustomDBGrid* g = FColumn->Grid();
    return g ? g->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor value)
{
    FColor = value;
    FColorSet = true;
    FColumn->ChangedLayout();
}

TFont* TColumnTitle::Font() const
{
    if (FFont) return FFont.get();
    TCustomDBGrid* grid = FColumn->Grid();
    return grid ? grid->TitleFont() : nullptr;
}

void TColumnTitle::SetFont(const TFont* value)
{
    if (!FFont) FFont = std::make_unique<TFont>();
    FFont->Assign(value);
    FColumn->ChangedLayout();
}

// ----------------------------------------------------------------- TColumn

TColumn::TColumn(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection), FTitle(std::make_unique<TColumnTitle>(this))
{
}

TColumn::~TColumn() = default;

TCustomDBGrid* TColumn::Grid() const
{
    auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
    return cols ? cols->Grid() : nullptr;
}

void TColumn::ChangedLayout() { Changed(false); }

void TColumn::SetFieldName(const std::string& value)
{
    if (value == FFieldName) return;
    FFieldName = value;
    ChangedLayout();
}

TField* TColumn::Field() const
{
    TCustomDBGrid* g = Grid();
    if (!g || FFieldName.empty() || !g->DataLink()->Active()) return nullptr;
    return g->DataLink()->DataSet()->FindField(FFieldName);
}

int TColumn::Width() const
{
    if (FWidth >= 0) return FWidth;
    TCustomDBGrid* g = Grid();
    return g ? g->DefaultColumnWidth(Field()) : 64;
}

void TColumn::SetWidth(int value)
{
    if (value < 0 || value > MaxWidth) value = -1;
    if (value == FWidth) return;
    FWidth = value;
    ChangedLayout();
}

void TColumn::SetVisible(bool value)
{
    if (value == FVisible) return;
    FVisible = value;
    ChangedLayout();
}

TAlignment TColumn::Alignment() const
{
    if (FAlignmentSet) return FAlignment;
    TField* f = Field();
    return f ? ToGui(f->Alignment()) : TAlignment::taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value)
{
    FAlignment = value;
    FAlignmentSet = true;
    ChangedLayout();
}

void TColumn::SetColor(TColor value)
{
    FColor = value;
    ChangedLayout();
}

TFont* TColumn::Font() const
{
    if (FFont) return FFont.get();
    TCustomDBGrid* grid = Grid();
    return grid ? grid->Font() : nullptr;
}

void TColumn::SetFont(const TFont* value)
{
    if (!FFont) FFont = std::make_unique<TFont>();
    FFont->Assign(value);
    ChangedLayout();
}

std::string TColumn::DisplayName() const
{
    return FFieldName.empty() ? ClassName() : FFieldName;
}

void TColumn::Assign(const rtl::TPersistent* source)
{
    auto* c = dynamic_cast<const TColumn*>(source);
    if (!c) {
        rtl::TCollectionItem::Assign(source);
        return;
    }
    FFieldName = c->FFieldName;
    FWidth = c->FWidth;
    FVisible = c->FVisible;
    FAlignmentSet = c->FAlignmentSet;
    FAlignment = c->FAlignment;
    FColor = c->FColor;
    FReadOnly = c->FReadOnly;
    FPickList->Assign(c->FPickList.get());
    FDropDownRows = c->FDropDownRows;
    FTitle->FCaption = c->FTitle->FCaption;
    FTitle->FAlignment = c->FTitle->FAlignment;
    FTitle->FColor = c->FTitle->FColor;
    FTitle->FColorSet = c->FTitle->FColorSet;
    FFont.reset(c->FFont ? new TFont : nullptr);
    if (FFont) FFont->Assign(c->FFont.get());
    FTitle->FFont.reset(c->FTitle->FFont ? new TFont : nullptr);
    if (FTitle->FFont) FTitle->FFont->Assign(c->FTitle->FFont.get());
    ChangedLayout();
}

// ---------------------------------------------------------- TDBGridColumns

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid)
    : rtl::TCollection(TColumn::StaticClassInfo()), FGrid(grid)
{
}

rtl::TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

TColumn* TDBGridColumns::Add()
{
    // The program's first own column replaces the default ones.
    if (!FRebuilding && FState == TDBGridColumnsState::csDefault) {
        {
            rtl::TRestoreOnExit rebuilding(FRebuilding, true);
            Clear();
        }
        FState = TDBGridColumnsState::csCustomized;
    }
    // The collection reports the new item while it is still being made:
    // lay the grid out once it is complete.
    BeginUpdate();
    TColumn* column;
    try {
        column = static_cast<TColumn*>(TCollection::Add());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return column;
}

TColumn* TDBGridColumns::Insert(int index)
{
    BeginUpdate();
    TColumn* column;
    try {
        column = Add();
        column->SetIndex(index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return column;
}

void TDBGridColumns::SetState(TDBGridColumnsState value)
{
    if (value == FState) return;
    FState = value;
    if (value == TDBGridColumnsState::csDefault) {
        RebuildColumns();
        if (FGrid) FGrid->InternalLayout();
    }
}

void TDBGridColumns::RebuildColumns()
{
    if (FState != TDBGridColumnsState::csDefault) return;
    // The expansions the user chose outlive the columns (a closed data set
    // has none to show them).
    if (Count() > 0) {
        FExpandedFields.clear();
        for (int i = 0; i < Count(); ++i)
            if (Items(i)->FExpanded) FExpandedFields.push_back(Items(i)->FFieldName);
    }
    Rebuild([this] {
        Clear();
        if (FGrid && FGrid->DataLink()->Active()) {
            db::TDataSet* ds = FGrid->DataLink()->DataSet();
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i)->Visible()) AddFieldColumns(ds->Fields(i), ds->ObjectView());
            // Children's columns come right after their parent and are
            // visited in turn, so nested expansions come back too.
            for (int i = 0; i < Count(); ++i) {
                TColumn* c = Items(i);
                if (std::find(FExpandedFields.begin(), FExpandedFields.end(), c->FFieldName) == FExpandedFields.end() ||
                    !c->Expandable())
                    continue;
                if (!c->HasChildColumns()) AddChildColumns(c);
                c->FExpanded = true;
            }
        }
    });
}

void TDBGridColumns::Rebuild(const std::function<void()>& change)
{
    // Rebuilds nest (children's columns made during a rebuild).
    const bool was = FRebuilding;
    FRebuilding = true;
    BeginUpdate();
    try {
        change();
    } catch (...) {
        EndUpdate();
        FRebuilding = was;
        throw;
    }
    EndUpdate();
    FRebuilding = was;
}

int TDBGridColumns::BlockSize(int index) const
{
    const TColumn* head = Items(index);
    int n = 1;
    for (int i = index + 1; i < Count(); ++i) {
        const TColumn* p = Items(i)->FParentColumn;
        while (p && p != head) p = p->FParentColumn;
        if (!p) break;
        ++n;
    }
    return n;
}

bool TDBGridColumns::MoveBlock(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return false;
    TColumn* moving = Items(from);
    const int size = BlockSize(from);
    if (to >= from && to < from + size) return false;
    // The siblings' range: the parent's children, or every column.
    TColumn* parent = moving->FParentColumn;
    int first = 0, last = Count() - 1;
    if (parent) {
        first = parent->Index() + 1;
        last = parent->Index() + BlockSize(parent->Index()) - 1;
    }
    to = std::clamp(to, first, last);
    // The sibling whose columns hold the target.
    int sibling = first;
    for (int i = first; i <= last; i += BlockSize(i))
        if (to < i + BlockSize(i)) {
            sibling = i;
            break;
        }
    if (sibling == from) return false;
    std::vector<TColumn*> block;
    for (int i = 0; i < size; ++i) block.push_back(Items(from + i));
    // Before the sibling when moving left, after its columns when moving right.
    const int dest = sibling < from ? sibling : sibling + BlockSize(sibling) - size;
    for (int i = 0; i < size; ++i) block[static_cast<size_t>(i)]->SetIndex(dest + i);
    return true;
}

void TDBGridColumns::Update(rtl::TCollectionItem* item)
{
    TCollection::Update(item);
    if (FGrid && !FRebuilding) {
        FGrid->InternalLayout();
        if (FGrid->FLayoutLock == 0) FGrid->ColumnsLaidOut();
    }
}

// ----------------------------------------------------------- TGridDataLink

TGridDataLink::TGridDataLink(TCustomDBGrid* grid) : FGrid(grid) { SetVisualControl(true); }

void TGridDataLink::ActiveChanged() { FGrid->LinkActive(Active()); }
void TGridDataLink::DataSetChanged() { FGrid->DataChanged(); }
void TGridDataLink::DataSetScrolled(int distance) { FGrid->Scroll(distance); }
void TGridDataLink::LayoutChanged() { FGrid->LinkLayoutChanged(); }
void TGridDataLink::RecordChanged(TField* field) { FGrid->RecordChanged(field); }
void TGridDataLink::EditingChanged() { FGrid->InvalidateCol(0); }

// ----------------------------------------------------------- TBookmarkList

std::size_t TBookmarkList::THash::operator()(const db::TBookmark& b) const noexcept
{
    std::size_t h = 14695981039346656037ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

namespace {

// Room between neighbouring ranks: a walk in either direction takes ranks
// past the ends, one inserted between two neighbours halves the room.
constexpr int64_t kRankGap = int64_t(1) << 20;

} // namespace

void TBookmarkList::ClearList()
{
    FList.clear();
    FSet.clear();
}

const db::TBookmark& TBookmarkList::Items(int index) const
{
    if (index < 0 || index >= Count()) throw std::out_of_range("TBookmarkList::Items: index out of range");
    return FList.find_by_order(static_cast<std::size_t>(index))->second;
}

void TBookmarkList::Rebuild(std::vector<db::TBookmark> marks)
{
    ClearList();
    int64_t rank = 0;
    for (db::TBookmark& b : marks) {
        rank += kRankGap;
        FSet.emplace(b, rank);
        FList.insert({rank, std::move(b)});
    }
}

int64_t TBookmarkList::RankAt(int at)
{
    const int n = Count();
    const bool hasBefore = at > 0, hasAfter = at < n;
    const int64_t before = hasBefore ? FList.find_by_order(static_cast<std::size_t>(at - 1))->first : 0;
    const int64_t after = hasAfter ? FList.find_by_order(static_cast<std::size_t>(at))->first : 0;
    constexpr int64_t kLimit = INT64_MAX / 4;
    if (!hasBefore && !hasAfter) return 0;
    if (!hasAfter && before < kLimit) return before + kRankGap;
    if (!hasBefore && after > -kLimit) return after - kRankGap;
    if (hasBefore && hasAfter && after - before > 1) return before + (after - before) / 2;
    // No room left there: every rank anew, the gaps full again.
    std::vector<db::TBookmark> marks;
    marks.reserve(static_cast<std::size_t>(n));
    for (auto& node : FList) marks.push_back(node.second);
    Rebuild(std::move(marks));
    return RankAt(at);
}

void TBookmarkList::Clear()
{
    if (FList.empty()) return;
    ClearList();
    FGrid->Invalidate();
}

int TBookmarkList::IndexOf(const db::TBookmark& item) const
{
    auto it = FSet.find(item);
    return it == FSet.end() ? -1 : static_cast<int>(FList.order_of_key(it->second));
}

bool TBookmarkList::Find(const db::TBookmark& item, int& index) const
{
    index = IndexOf(item);
    if (index >= 0) return true;
    index = Count();
    return false;
}

bool TBookmarkList::CurrentRowSelected() const
{
    if (!FGrid->DataLink()->Active()) return false;
    db::TBookmark b = FGrid->DataLink()->DataSet()->GetBookmark();
    return !b.empty() && FSet.count(b) > 0;
}

void TBookmarkList::SetCurrentRowSelected(bool value)
{
    if (!FGrid->DataLink()->Active()) return;
    db::TBookmark b = FGrid->DataLink()->DataSet()->GetBookmark();
    if (b.empty()) return;
    auto present = FSet.find(b);
    if (value && present == FSet.end()) {
        // Kept in the data set's present order: after the last selected
        // (a walk forward), before the first (a walk backwards), else where
        // a binary search puts it.
        db::TDataSet* ds = FGrid->DataLink()->DataSet();
        auto before = [ds](const db::TBookmark& x, const db::TBookmark& y) { return ds->CompareBookmarks(x, y) < 0; };
        int lo = 0, hi = Count();
        if (hi > 0 && before(FList.rbegin()->second, b)) lo = hi;
        else if (hi > 0 && before(b, FList.begin()->second)) hi = 0;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(b, Items(mid))) hi = mid;
            else lo = mid + 1;
        }
        const int64_t rank = RankAt(lo);
        FSet.emplace(b, rank);
        FList.insert({rank, std::move(b)});
    } else if (!value && present != FSet.end()) {
        FList.erase(present->second);
        FSet.erase(present);
    } else {
        return;
    }
    FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::SelectBookmarks(std::vector<db::TBookmark> marks)
{
    if (!FGrid->DataLink()->Active()) return;
    db::TDataSet* ds = FGrid->DataLink()->DataSet();
    // Checked before any is taken: a bookmark of another data set or of a
    // record gone would be found by no later walk of the selection.
    for (const db::TBookmark& b : marks)
        if (!b.empty() && !ds->BookmarkValid(b))
            throw db::EDatabaseError(ds->DisplayName() + ": Cannot select a bookmark of no record of this dataset");
    std::vector<db::TBookmark> fresh;
    fresh.reserve(marks.size());
    for (db::TBookmark& b : marks)
        if (!b.empty() && FSet.emplace(b, 0).second) fresh.push_back(std::move(b));  // ranked by Rebuild
    if (fresh.empty()) return;
    auto before = [ds](const db::TBookmark& x, const db::TBookmark& y) { return ds->CompareBookmarks(x, y) < 0; };
    std::sort(fresh.begin(), fresh.end(), before);
    std::vector<db::TBookmark> held;
    held.reserve(FList.size());
    for (auto& node : FList) held.push_back(node.second);
    std::vector<db::TBookmark> merged;
    merged.reserve(held.size() + fresh.size());
    std::merge(std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(merged), before);
    Rebuild(std::move(merged));
    FGrid->Invalidate();
}

bool TBookmarkList::Refresh()
{
    db::TDataSet* ds = FGrid->DataLink()->Active() ? FGrid->DataLink()->DataSet() : nullptr;
    std::vector<int64_t> gone;
    for (const auto& node : FList)
        if (!ds || !ds->BookmarkValid(node.second)) gone.push_back(node.first);
    for (int64_t rank : gone) {
        FSet.erase(FList.find(rank)->second);
        FList.erase(rank);
    }
    if (!gone.empty()) FGrid->Invalidate();
    return !gone.empty();
}

// ----------------------------------------------------------- TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(rtl::TComponent* owner)
    : TCustomGrid(owner), FDataLink(std::make_unique<TGridDataLink>(this)),
      FColumns(std::make_unique<TDBGridColumns>(this)),
      FBookmarks(std::make_unique<TBookmarkList>(this)), FTitleFont(std::make_unique<TFont>())
{
    FTitleFont->Assign(Font());
    TFontMeasure m(Font());
    FDefaultRowHeight = m.Height("Wg") + 8;
    SetDefaultRowHeight(FDefaultRowHeight);
    SetColCount(2);
    SetRowCount(2);
    SetOptions({TDBGridOption::dgEditing, TDBGridOption::dgTitles, TDBGridOption::dgIndicator,
                TDBGridOption::dgColumnResize, TDBGridOption::dgColLines,
                TDBGridOption::dgRowLines, TDBGridOption::dgTabs,
                TDBGridOption::dgConfirmDelete, TDBGridOption::dgCancelOnExit});
}

TCustomDBGrid::~TCustomDBGrid()
{
    // Leave the data source before the columns go.
    FDataLink.reset();
}

void TCustomDBGrid::SetDataSource(db::TDataSource* value)
{
    if (value == DataSource()) return;
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    FBookmarks->ClearList();
    FDataLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
    // A source without an open data set still clears the grid.
    if (!FDataLink->Active()) LinkActive(false);
}

void TCustomDBGrid::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TCustomGrid::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && FDataLink && component == DataSource())
        FDataLink->SetDataSource(nullptr);
}

void TCustomDBGrid::SetOptions(TDBGridOptions value)
{
    if (value.Contains(TDBGridOption::dgRowSelect)) {
        value.Exclude(TDBGridOption::dgEditing);
        value.Exclude(TDBGridOption::dgAlwaysShowEditor);
    }
    // Switching multi-selection off drops the selection; other changes keep it.
    if (FDBOptions.Contains(TDBGridOption::dgMultiSelect) && !value.Contains(TDBGridOption::dgMultiSelect))
        FBookmarks->Clear();
    FDBOptions = value;
    TGridOptions go;
    if (value.Contains(TDBGridOption::dgColLines))
        go += TGridOptions{TGridOption::goFixedVertLine, TGridOption::goVertLine};
    if (value.Contains(TDBGridOption::dgRowLines))
        go += TGridOptions{TGridOption::goFixedHorzLine, TGridOption::goHorzLine};
    if (value.Contains(TDBGridOption::dgColumnResize))
        go += TGridOptions{TGridOption::goColSizing, TGridOption::goColMoving};
    if (value.Contains(TDBGridOption::dgTabs)) go += TGridOption::goTabs;
    if (value.Contains(TDBGridOption::dgRowSelect)) go += TGridOption::goRowSelect;
    if (value.Contains(TDBGridOption::dgEditing)) go += TGridOption::goEditing;
    if (value.Contains(TDBGridOption::dgAlwaysShowEditor)) go += TGridOption::goAlwaysShowEditor;
    TCustomGrid::SetOptions(go);
    InternalLayout();
}

void TCustomDBGrid::SetSelectedIndex(int value)
{
    int raw = DataToRawColumn(value);
    if (raw >= FFixedCols && raw < FColCount) SetCol(raw);
}

TField* TCustomDBGrid::SelectedField() const
{
    int i = SelectedIndex();
    return i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
}

TField* TCustomDBGrid::Fields(int index) const
{
    return index >= 0 && index < FColumns->Count() ? FColumns->Items(index)->Field() : nullptr;
}

int TCustomDBGrid::DefaultColumnWidth(TField* field) const
{
    if (!field) return std::clamp(FDefaultColWidth, 0, TColumn::MaxWidth);
    TFontMeasure m(Font());
    // In 64 bits and bounded: a field's display width may be any number.
    const int64_t digits = std::clamp<int64_t>(int64_t(field->DisplayWidth()) * m.Width("0") + 8, 0, TColumn::MaxWidth);
    TFontMeasure t(FTitleFont.get());
    return std::min(std::max(static_cast<int>(digits), t.Width(field->DisplayLabel()) + 8), TColumn::MaxWidth);
}

bool TCustomDBGrid::CanEditShow() const
{
    // The data sets here cannot be modified: the editor never opens on them.
    return !FReadOnly && FDataLink->Active() && FDataLink->DataSet()->CanModify() &&
           TCustomGrid::CanEditShow();
}

std::string TCustomDBGrid::GetEditText(int aCol, int aRow)
{
    (void)aRow;
    int i = RawToDataColumn(aCol);
    TField* f = FDataLink->Active() && i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
    return f ? f->Text() : std::string();
}

void TCustomDBGrid::SetEditText(int aCol, int aRow, const std::string& value)
{
    (void)aRow;
    int i = RawToDataColumn(aCol);
    TField* f = FDataLink->Active() && i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
    // Only stored fields take text from the editor; an unchanged text
    // leaves the record alone.
    if (!f || f->FieldKind() != db::TFieldKind::fkData || f->Text() == value) return;
    FWritingEditText = true;
    try {
        if (FDataLink->Edit()) f->SetAsString(value);
    } catch (...) {
        FWritingEditText = false;
        throw;
    }
    FWritingEditText = false;
}

bool TCustomDBGrid::CanEditModify()
{
    const int i = RawToDataColumn(FCurrent.X);
    TField* f = FDataLink->Active() && i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
    FTypingStart = {};
    if (f) {
        db::TDataSet* ds = FDataLink->DataSet();
        FTypingStart.Field = f;
        FTypingStart.Value = f->Value();
        FTypingStart.Record = ds->GetBookmark();
        FTypingStart.Browsing = !FDataLink->Editing();
        FTypingStart.Modified = ds->Modified();
    }
    return TCustomGrid::CanEditModify();
}

void TCustomDBGrid::EditorEscape(bool typed)
{
    const TTypingStart start = std::exchange(FTypingStart, {});
    // The data set's handlers of the cancel may free the grid.
    const rtl::TFreeWatch self(this);
    if (!typed || !FDataLink->Active()) {
        CancelRecordEdit();
    } else if (start.Field && FDataLink->Editing()) {
        db::TDataSet* ds = FDataLink->DataSet();
        // A record the typing put into editing simply leaves it; otherwise
        // the field gets its value back and the record its state.
        if (start.Browsing) {
            ds->Cancel();
        } else {
            start.Field->SetValue(start.Value);
            ds->SetModified(start.Modified);
        }
    }
    if (self.Gone()) return;
    if (FOptions.Contains(TGridOption::goAlwaysShowEditor)) ReloadEditor();
    else HideEditor();
}

void TCustomDBGrid::CancelRecordEdit()
{
    if (FDataLink->Active() && FDataLink->Editing()) FDataLink->DataSet()->Cancel();
}

void TCustomDBGrid::EditorTextStored()
{
    FTypingStart = {};
    ReloadEditor();
}

// ------------------------------------------------------------------ layout

void TCustomDBGrid::BeginLayout()
{
    BeginUpdate();
    ++FLayoutLock;
    ++FBegunLayouts;
}

void TCustomDBGrid::EndLayout()
{
    if (FBegunLayouts == 0) return;
    // The data set's layout changes noted since the first BeginLayout:
    // default columns are made again once.
    if (--FBegunLayouts == 0 && std::exchange(FLinkLayoutChanged, false) &&
        FColumns->State() == TDBGridColumnsState::csDefault)
        FColumns->RebuildColumns();
    const bool last = --FLayoutLock == 0;
    if (last) InternalLayout();
    EndUpdate();
    if (last) ColumnsLaidOut();
}

void TCustomDBGrid::InternalLayout()
{
    if (FLayoutLock > 0) return;
    ++FLayoutLock;
    try {
        FIndicatorOffset = FDBOptions.Contains(TDBGridOption::dgIndicator) ? 1 : 0;
        FTitleOffset = TitleRowCount();
        const int cols = FIndicatorOffset + std::max(1, FColumns->Count());
        if (FFixedCols >= cols) FFixedCols = 0;
        SetColCount(cols);
        const int fixed = std::clamp(LayoutFixedCols(), FIndicatorOffset, cols - 1);
        if (FFixedCols != fixed) SetFixedCols(fixed);
        if (FIndicatorOffset) SetColWidths(0, IndicatorWidth);
        for (int i = 0; i < FColumns->Count(); ++i) {
            TColumn* c = FColumns->Items(i);
            SetColWidths(DataToRawColumn(i), c->Showing() ? c->Width() : -1);
        }
        if (FColumns->Count() == 0) SetColWidths(FIndicatorOffset, FDefaultColWidth);
        UpdateRowCount();
    } catch (...) {
        --FLayoutLock;
        throw;
    }
    --FLayoutLock;
    Invalidate();
}

void TCustomDBGrid::UpdateRowCount()
{
    const int title = FTitleOffset;
    if (FRowCount <= title) SetRowCount(title + 1);
    if (FFixedRows != title) SetFixedRows(title);
    if (!FDataLink->Active() || FDataLink->DataSet()->IsEmpty()) {
        SetRowCount(title + 1);
    } else {
        // As many records as whole rows fit below the titles.
        UpdateScrollRange();
        const int lw = FOptions.Contains(TGridOption::goHorzLine) ? FGridLineWidth : 0;
        int avail = ClientHeight();
        for (int r = 0; r < title; ++r) avail -= RowHeights(r) + lw;
        const int rows = std::max(1, avail / std::max(1, FDefaultRowHeight + lw));
        FDataLink->SetBufferCount(rows);
        SetRowCount(title + std::max(1, FDataLink->RecordCount()));
    }
    // The scroll's and the row move's handlers may free the grid (inside a
    // data set's notice too): nothing of it is touched after.
    const rtl::TFreeWatch self(this);
    MoveTopLeft(FTopLeft.X, title);
    if (!self.Gone()) UpdateActive();
    if (!self.Gone()) UpdateScrollRange();
}

void TCustomDBGrid::UpdateActive()
{
    if (!FDataLink->Active()) return;
    const int row = FTitleOffset + FDataLink->ActiveRecord();
    if (row != FCurrent.Y && row < FRowCount) {
        InvalidateCell(0, FCurrent.Y);
        const rtl::TFreeWatch self(this);   // the move's handlers may free the grid
        {
            rtl::TRestoreWhileThere internal(self, FInternalMove, true);
            MoveColRow(std::max(FCurrent.X, FFixedCols), row, true, false);
        }
        if (!self.Gone()) InvalidateCell(0, row);
    }
}

void TCustomDBGrid::Resize()
{
    const rtl::TFreeWatch self(this);   // OnResize may free the control
    TCustomGrid::Resize();
    if (self.Gone()) return;
    if (FLayoutLock == 0) UpdateRowCount();
}

void TCustomDBGrid::UpdateScrollRange()
{
    TCustomGrid::UpdateScrollRange();
    const bool wantV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const bool oldV = FVertBar;
    FVertPos = 0;
    FVertBar = false;
    if (wantV && FDataLink && FDataLink->Active()) {
        db::TDataSet* ds = FDataLink->DataSet();
        const int n = ds->RecordCount();
        FVertBar = n > FDataLink->BufferCount();
        if (n > 1 && ds->IsSequenced())
            FVertPos = static_cast<int>((static_cast<long long>(ds->RecNo() - 1) * GridScrollBarMax +
                                         (n - 1) / 2) / (n - 1));
    }
    if (oldV != FVertBar) {
        // The bar takes or gives back room: the rows that fit change.
        Invalidate();
        if (FLayoutLock == 0) {
            // The recount's row move may reach a handler freeing the grid.
            const rtl::TFreeWatch self(this);
            ++FLayoutLock;
            auto unlock = rtl::OnScopeExit([this, &self] {
                if (!self.Gone()) --FLayoutLock;
            });
            UpdateRowCount();
        }
    }
}

void TCustomDBGrid::ScrollBarExtent(int bar, int& visible, int& total) const
{
    if (bar == SB_VERT && FDataLink->Active()) {
        visible = FDataLink->BufferCount();
        total = FDataLink->DataSet()->RecordCount();
        return;
    }
    TCustomGrid::ScrollBarExtent(bar, visible, total);
}

void TCustomDBGrid::ModifyScrollBar(int bar, int code, int pos)
{
    if (bar != SB_VERT) {
        TCustomGrid::ModifyScrollBar(bar, code, pos);
        return;
    }
    if (!FDataLink->Active()) return;
    db::TDataSet* ds = FDataLink->DataSet();
    switch (code) {
    case SB_LINEUP: MoveDataSet(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: MoveDataSet(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: MoveDataSet(-std::max(1, VisibleRowCount())); break;
    case SB_PAGEDOWN: MoveDataSet(std::max(1, VisibleRowCount())); break;
    case SB_THUMBTRACK:
        if (!FOptions.Contains(TGridOption::goThumbTracking)) break;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        if (ds->IsSequenced() && ds->RecordCount() > 0) {
            int n = ds->RecordCount();
            int rec = 1 + static_cast<int>((static_cast<long long>(std::clamp(pos, 0, GridScrollBarMax)) *
                                                (n - 1) + GridScrollBarMax / 2) / GridScrollBarMax);
            ds->SetRecNo(rec);
        }
        break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
    }
}

// ----------------------------------------------------------- link events

void TCustomDBGrid::LinkActive(bool value)
{
    // The data is gone: no selection, and nothing typed to take back.
    if (!value) {
        FBookmarks->ClearList();
        FTypingStart = {};
    }
    if (FColumns->State() == TDBGridColumnsState::csDefault) FColumns->RebuildColumns();
    InternalLayout();
}

void TCustomDBGrid::DataChanged()
{
    // Posted, cancelled, or another record (a new one, or the rows read
    // anew): what the editor held is settled.  Not while the editor's own
    // first change puts the data set into editing.
    if (!FWritingEditText && (!FDataLink->Editing() || !FTypingStart.Field ||
                              FTypingStart.Record != FDataLink->DataSet()->GetBookmark()))
        EditorTextStored();
    FBookmarks->Refresh();
    const rtl::TFreeWatch self(this);   // the recount's row move may reach a handler freeing the grid
    UpdateRowCount();
    if (!self.Gone()) Invalidate();
}

void TCustomDBGrid::Scroll(int distance)
{
    // Another record: the editor's text must not go into it, and the
    // editor closes unless it is always shown.
    EditorTextStored();
    // Closing the editor and the recount's row move may reach a handler
    // freeing the grid.
    const rtl::TFreeWatch self(this);
    if (!FOptions.Contains(TGridOption::goAlwaysShowEditor)) HideEditor();
    if (!self.Gone()) UpdateRowCount();
    // The rows show other records (or the marks moved): repaint them.
    if (!self.Gone()) Invalidate();
}

void TCustomDBGrid::LinkLayoutChanged()
{
    if (FBegunLayouts > 0) {
        FLinkLayoutChanged = true;
        return;
    }
    LayoutChanged();
}

void TCustomDBGrid::LayoutChanged()
{
    if (FColumns->State() == TDBGridColumnsState::csDefault) FColumns->RebuildColumns();
    InternalLayout();
}

void TCustomDBGrid::RecordChanged(TField*) { InvalidateRow(FCurrent.Y); }

void TCustomDBGrid::ColWidthsChanged()
{
    TCustomGrid::ColWidthsChanged();
    if (FLayoutLock > 0) return;
    // A width set by the user (mouse or code) stays with its column.
    for (int i = 0; i < FColumns->Count(); ++i) {
        int w = ColWidths(DataToRawColumn(i));
        if (w >= 0) FColumns->Items(i)->FWidth = w <= TColumn::MaxWidth ? w : -1;
    }
}

bool TCustomDBGrid::BeginColumnDrag(int& origin, int& destination, const TPoint& mousePt)
{
    return origin >= FIndicatorOffset;
}

void TCustomDBGrid::ColumnMoved(int fromIndex, int toIndex)
{
    FColumnMoved = true;
    int from = RawToDataColumn(fromIndex), to = RawToDataColumn(toIndex);
    if (from >= 0 && to >= 0 && from < FColumns->Count() && to < FColumns->Count()) {
        rtl::TCountOnExit<int> layoutLock(FLayoutLock);
        TColumn* moving = FColumns->Items(from);
        TField* f = moving->Field();
        TField* target = FColumns->Items(to)->Field();
        // A column moves with its children's columns and stays among its
        // siblings.
        const bool nested = moving->FParentColumn || FColumns->BlockSize(from) > 1 ||
                            FColumns->Items(to)->FParentColumn;
        if (nested) {
            // A top-level column's field moves as well, beside the field of
            // the top-level column the drop landed in.
            TColumn* top = FColumns->Items(to);
            while (top->FParentColumn) top = top->FParentColumn;
            TField* topField = top->Field();
            TColumn* parent = moving->FParentColumn;
            const bool moved = FColumns->MoveBlock(from, to);
            if (moved && FColumns->State() == TDBGridColumnsState::csDefault) {
                if (parent) {
                    // Default columns are made again from the fields (a field
                    // shown or hidden, the data set reopened): the children's
                    // fields take the order of their columns, so that it lasts.
                    std::vector<TField*> children;
                    const int first = parent->Index() + 1, end = parent->Index() + FColumns->BlockSize(parent->Index());
                    for (int i = first; i < end; ++i)
                        if (FColumns->Items(i)->FParentColumn == parent && FColumns->Items(i)->Field())
                            children.push_back(FColumns->Items(i)->Field());
                    // Each move may make the columns again: only fields from here on.
                    for (std::size_t k = 0; k < children.size(); ++k) children[k]->SetIndex(static_cast<int>(k));
                } else if (top != moving && f && topField) {
                    f->SetIndex(topField->Index());
                }
            }
        } else {
            moving->SetIndex(to);
            // Default columns follow the fields: move the field.
            if (FColumns->State() == TDBGridColumnsState::csDefault && f && target) f->SetIndex(target->Index());
        }
    }
    TCustomGrid::ColumnMoved(fromIndex, toIndex);
    InternalLayout();
}

// -------------------------------------------------------------- the user

void TCustomDBGrid::MoveDataSet(int distance)
{
    if (distance != 0 && FDataLink->Active()) FDataLink->MoveBy(distance);
}

void TCustomDBGrid::MoveToRow(int aRow)
{
    if (!FDataLink->Active() || aRow == FCurrent.Y) return;
    db::TDataSet* ds = FDataLink->DataSet();
    const int current = FDataLink->ActiveRecord();
    const int shown = aRow - FTitleOffset;
    if (shown < 0 || shown >= FDataLink->RecordCount()) return;
    FDataLink->SetActiveRecord(shown);
    const db::TBookmark target = ds->GetBookmark();
    FDataLink->SetActiveRecord(current);
    ds->CheckBrowseMode();
    if (ds->BookmarkValid(target)) ds->GotoBookmark(target);
}

bool TCustomDBGrid::SelectCell(int aCol, int aRow)
{
    if (FInternalMove) return TCustomGrid::SelectCell(aCol, aRow);
    if (FDataLink->Active() && aRow != FCurrent.Y && aRow >= FTitleOffset) {
        // The grid's rows follow the data set: move it, and the row follows.
        // The data set's and the move's handlers may free the grid.
        const rtl::TFreeWatch self(this);
        MoveDataSet(aRow - FCurrent.Y);
        if (!self.Gone() && aCol != FCurrent.X && aCol >= FFixedCols) {
            rtl::TRestoreWhileThere internalMove(self, FInternalMove, true);
            // can-edit: the flag's guard tests the watch; nothing else follows
            MoveColRow(aCol, FCurrent.Y, true, true);
        }
        return false;
    }
    return TCustomGrid::SelectCell(aCol, aRow);
}

void TCustomDBGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    if (!FDataLink->Active()) {
        TCustomGrid::KeyDown(key, shift);
        return;
    }
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    const bool extend = shift.Contains(TShiftStateItem::ssShift) &&
                        FDBOptions.Contains(TDBGridOption::dgMultiSelect);
    const bool rowSelect = FDBOptions.Contains(TDBGridOption::dgRowSelect);
    db::TDataSet* ds = FDataLink->DataSet();
    const int page = std::max(1, VisibleRowCount());
    auto move = [&](auto action) {
        if (const auto handler = OnKeyDown) {
            handler(this, key, shift);
            if (key == 0) return;
        }
        if (extend) FBookmarks->SetCurrentRowSelected(true);
        else if (FDBOptions.Contains(TDBGridOption::dgMultiSelect) && !ctrl) FBookmarks->Clear();
        action();
        if (extend) FBookmarks->SetCurrentRowSelected(true);
        key = 0;
    };
    switch (key) {
    case VK_ESCAPE:
        // Only a pending edit or insert takes the key; otherwise it goes on
        // (to a dialog's Cancel button, say).
        if (!FDataLink->Editing()) break;
        if (const auto handler = OnKeyDown) {
            handler(this, key, shift);
            if (key == 0) return;
        }
        CancelRecordEdit();
        key = 0;
        return;
    case VK_INSERT:
        if (shift.Empty() && !FReadOnly && ds->CanModify() && FDBOptions.Contains(TDBGridOption::dgEditing)) {
            if (const auto handler = OnKeyDown) {
                handler(this, key, shift);
                if (key == 0) return;
            }
            ds->Insert();
            key = 0;
            return;
        }
        break;
    case VK_UP: move([&] { MoveDataSet(-1); }); return;
    case VK_DOWN: move([&] { MoveDataSet(1); }); return;
    case VK_PRIOR:
        move([&] { MoveDataSet(ctrl ? -FDataLink->ActiveRecord() : -page); });
        return;
    case VK_NEXT:
        move([&] { MoveDataSet(ctrl ? FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord() : page); });
        return;
    case VK_HOME:
        if (ctrl || rowSelect) { move([&] { ds->First(); }); return; }
        break;
    case VK_END:
        if (ctrl || rowSelect) { move([&] { ds->Last(); }); return; }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!ctrl && !rowSelect && NextColumnHidden(key == VK_RIGHT ? 1 : -1)) {
            if (const auto handler = OnKeyDown) {
                handler(this, key, shift);
                if (key == 0) return;
            }
            StepOverHiddenColumns(key == VK_RIGHT ? 1 : -1);
            key = 0;
            return;
        }
        break;
    default:
        break;
    }
    TCustomGrid::KeyDown(key, shift);
}

bool TCustomDBGrid::NextColumnHidden(int step) const
{
    const int c = FCurrent.X + step;
    return c >= FFixedCols && c < FColCount && ColWidths(c) < 0;
}

void TCustomDBGrid::StepOverHiddenColumns(int step)
{
    // Hidden columns (and the expanded column of an object field) take no
    // room: the cursor goes on to the next column shown, if any.
    int c = FCurrent.X + step;
    while (c >= FFixedCols && c < FColCount && ColWidths(c) < 0) c += step;
    if (c < FFixedCols || c >= FColCount) return;
    // The move's handlers may free the grid: the flag is left alone then.
    const rtl::TFreeWatch self(this);
    FInternalMove = true;
    const auto done = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FInternalMove = false;
    });
    MoveColRow(c, FCurrent.Y, true, true);
}

bool TCustomDBGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    if (TCustomControl::DoMouseWheelDown(shift, mousePos) || self.Gone()) return true;
    MoveDataSet(1);
    return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    if (TCustomControl::DoMouseWheelUp(shift, mousePos) || self.Gone()) return true;
    MoveDataSet(-1);
    return true;
}

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FPressedTitle = nullptr;
    FPressedData = false;
    FColumnMoved = false;
    if (button == TMouseButton::mbLeft && PressExpandButton(x, y)) {
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    TGridCoord cell = MouseCoord(x, y);
    if (button == TMouseButton::mbLeft && FDataLink->Active() && cell.X >= 0 &&
        cell.Y >= FTitleOffset && !shift.Contains(TShiftStateItem::ssDouble)) {
        // A click on a record moves the data set there.
        if (AcquireFocus() && CanFocus() && !Focused()) SetFocus();
        const bool multi = FDBOptions.Contains(TDBGridOption::dgMultiSelect);
        if (multi && !shift.Contains(TShiftStateItem::ssCtrl) &&
            !shift.Contains(TShiftStateItem::ssShift))
            FBookmarks->Clear();
        // The data set's handlers of the move may free the grid.
        const rtl::TFreeWatch self(this);
        MoveToRow(cell.Y);
        if (self.Gone()) return;
        if (cell.X >= FFixedCols && cell.X != FCurrent.X) {
            rtl::TRestoreWhileThere internalMove(self, FInternalMove, true);
            MoveColRow(cell.X, FCurrent.Y, true, true);
        }
        if (self.Gone()) return;
        if (multi && shift.Contains(TShiftStateItem::ssCtrl))
            FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
        else if (multi && shift.Contains(TShiftStateItem::ssShift))
            FBookmarks->SetCurrentRowSelected(true);
        FPressedData = true;
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    if (button == TMouseButton::mbLeft && cell.Y >= 0 && cell.Y < FTitleOffset &&
        cell.X >= FIndicatorOffset && RawToDataColumn(cell.X) < FColumns->Count()) {
        TGridState state;
        int index, pos, ofs;
        CalcSizingState(x, y, state, index, pos, ofs);
        if (state == TGridState::gsNormal) FPressedTitle = TitleColumn(cell.X, cell.Y);
    }
    TCustomGrid::MouseDown(button, shift, x, y);
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TColumn* title = FPressedTitle;
    const bool data = FPressedData;
    FPressedTitle = nullptr;
    FPressedData = false;
    // The release's and the click's handlers may free the grid.
    const rtl::TFreeWatch self(this);
    TCustomGrid::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    TGridCoord cell = MouseCoord(x, y);
    if (title && !FColumnMoved && FDBOptions.Contains(TDBGridOption::dgTitleClick) &&
        TitleColumn(cell.X, cell.Y) == title)
        TitleClick(title);
    else if (data && cell.X >= FIndicatorOffset && RawToDataColumn(cell.X) < FColumns->Count() &&
             cell.Y >= FTitleOffset)
        CellClick(FColumns->Items(RawToDataColumn(cell.X)));
    if (!self.Gone()) FColumnMoved = false;
}

void TCustomDBGrid::TitleClick(TColumn* column)
{
    if (const auto handler = OnTitleClick) handler(column);
}

void TCustomDBGrid::CellClick(TColumn* column)
{
    if (const auto handler = OnCellClick) handler(column);
}

// ---------------------------------------------------------------- painting

bool TCustomDBGrid::HighlightCell(int, int aRow, bool currentRecord, TGridDrawState state)
{
    if (currentRecord) {
        const bool rowSelect = FDBOptions.Contains(TDBGridOption::dgRowSelect);
        const bool always = FDBOptions.Contains(TDBGridOption::dgAlwaysShowSelection);
        if (rowSelect) {
            if (Focused() || always) return true;
        } else if (state.Contains(TGridDrawStateItem::gdSelected) &&
                   (state.Contains(TGridDrawStateItem::gdFocused) || always)) {
            return true;
        }
    }
    return FDBOptions.Contains(TDBGridOption::dgMultiSelect) && RecordSelected(aRow);
}

bool TCustomDBGrid::RecordSelected(int aRow)
{
    if (FBookmarks->Count() == 0) return false;
    const int saved = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(aRow - FTitleOffset);
    const bool selected = FBookmarks->Contains(FDataLink->DataSet()->GetBookmark());
    FDataLink->SetActiveRecord(saved);
    return selected;
}

void TCustomDBGrid::DrawIndicator(const TRect& rect, int aRow)
{
    if (!FDataLink->Active()) return;
    const int record = aRow - FTitleOffset;
    if (record < 0 || record >= FDataLink->RecordCount()) return;
    TCanvas* c = Canvas();
    const int cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
    const bool selected = FDBOptions.Contains(TDBGridOption::dgMultiSelect) && RecordSelected(aRow);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clWindowText);
    c->Pen()->SetColor(clWindowText);
    if (record == FDataLink->ActiveRecord()) {
        c->Polygon({{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}});
    } else if (selected) {
        c->Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
    }
}

void TCustomDBGrid::DrawTitle(int aCol, int aRow, const TRect& cell)
{
    TCanvas* c = Canvas();
    TColumn* column = TitleColumn(aCol, aRow);
    const TRect rect = TitleRect(aCol, aRow);
    // A title wider or taller than its cell is drawn whole over its cells.
    if ((FDefaultDrawing && column->Title()->Color() != FFixedColor) || rect != cell) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(column->Title()->Color());
        c->FillRect(rect);
    }
    TRect text = rect;
    if (column->Expandable()) {
        const TRect button = ExpandButtonRect(rect);
        if (!button.IsEmpty()) {
            DrawExpandButton(c, button, column->Expanded(), false);
            text.Right = button.Left;
        }
    }
    DrawTitleText(text, column);
}

void TCustomDBGrid::DrawTitleText(const TRect& rect, TColumn* column)
{
    TCanvas* c = Canvas();
    c->SetFont(column->Title()->Font());
    c->SetBkMode(TRANSPARENT);
    DrawAligned(c, rect, column->Title()->Caption(), column->Title()->Alignment());
}

void TCustomDBGrid::DrawCell(int aCol, int aRow, const TRect& rect, TGridDrawState state)
{
    if (aCol < FIndicatorOffset) {
        if (aRow >= FTitleOffset) DrawIndicator(rect, aRow);
        return;
    }
    const int dataCol = RawToDataColumn(aCol);
    if (dataCol >= FColumns->Count()) return;
    TColumn* column = FColumns->Items(dataCol);
    if (aRow < FTitleOffset) {
        DrawTitle(aCol, aRow, rect);
        return;
    }
    const int record = aRow - FTitleOffset;
    if (!FDataLink->Active() || record >= FDataLink->RecordCount()) {
        // A row without a record (the one row an empty data set keeps) shows
        // the grid's ground, not what the window held there before.
        Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(rect);
        return;
    }
    const int saved = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(record);
    // The drawing handlers (and a field's text handler) may free the grid:
    // the cell then stops, its data link gone with it.
    const rtl::TFreeWatch self(this);
    try {
        TCanvas* c = Canvas();
        const bool highlight = HighlightCell(aCol, aRow, record == saved, state);
        FDataLink->SetActiveRecord(record);
        if (highlight) state += TGridDrawStateItem::gdSelected;
        else state -= TGridDrawStateItem::gdSelected;
        c->SetFont(column->Font());
        if (FDefaultDrawing) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            if (highlight) {
                c->Brush()->SetColor(clHighlight);
                c->Font()->SetColor(clHighlightText);
            } else {
                c->Brush()->SetColor(column->Color());
            }
            c->FillRect(rect);
            DefaultDrawColumnCell(rect, dataCol, column, state);
            if (self.Gone()) return;
        }
        DrawColumnCell(rect, dataCol, column, state);
    } catch (...) {
        if (!self.Gone()) FDataLink->SetActiveRecord(saved);
        throw;
    }
    if (!self.Gone()) FDataLink->SetActiveRecord(saved);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumn* column,
                                          TGridDrawState state)
{
    TField* f = column->Field();
    if (!f) return;
    TCanvas* c = Canvas();
    c->SetBkMode(TRANSPARENT);
    DrawAligned(c, rect, f->DisplayText(), column->Alignment());
}

void TCustomDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state)
{
    if (!field) return;
    TCanvas* c = Canvas();
    c->SetBkMode(TRANSPARENT);
    DrawAligned(c, rect, field->DisplayText(), ToGui(field->Alignment()));
}

void TCustomDBGrid::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state)
{
    // Run from a copy: a handler freeing the grid frees its own closure.
    if (auto handler = OnDrawDataCell) handler(this, rect, field, state);
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, int dataCol, TColumn* column,
                                   TGridDrawState state)
{
    if (auto handler = OnDrawColumnCell) handler(this, rect, dataCol, column, state);
}

} // namespace gui
