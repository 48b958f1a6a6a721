// The data-aware grid's nested columns: the columns of an object field's
// children in an object view, expanding and collapsing them, the title rows
// they need, the titles that span the columns of one parent, and the expand
// button at the right of an expandable column's title.
#include "platform/gui/DBGrids.h"

#include <algorithm>

namespace gui {

using db::TField;

namespace {

bool IsObjectField(const TField* field)
{
    return field && field->DataType() == db::TFieldType::ftADT && field->FieldCount() > 0;
}

} // namespace

// ----------------------------------------------------------------- TColumn

int TColumn::Depth() const
{
    int depth = 0;
    for (TColumn* p = FParentColumn; p; p = p->FParentColumn) ++depth;
    return depth;
}

bool TColumn::Expandable() const
{
    TCustomDBGrid* g = Grid();
    return g && g->DataLink()->Active() && g->DataLink()->DataSet()->ObjectView() && IsObjectField(Field());
}

bool TColumn::HasChildColumns() const
{
    auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
    if (!cols) return false;
    for (int i = 0; i < cols->Count(); ++i)
        if (cols->Items(i)->FParentColumn == this) return true;
    return false;
}

void TColumn::SetExpanded(bool value)
{
    if (value == FExpanded || !Expandable()) return;
    if (value && !HasChildColumns()) static_cast<TDBGridColumns*>(Collection())->AddChildColumns(this);
    FExpanded = value;
    ChangedLayout();
}

bool TColumn::Showing() const
{
    if (!FVisible || (FExpanded && Expandable())) return false;
    for (TColumn* p = FParentColumn; p; p = p->FParentColumn)
        if (!p->FVisible || !p->FExpanded || !p->Expandable()) return false;
    return true;
}

// ---------------------------------------------------------- TDBGridColumns

void TDBGridColumns::AddFieldColumns(TField* field, bool objectView)
{
    if (!objectView && IsObjectField(field)) {
        for (int i = 0; i < field->FieldCount(); ++i)
            if (field->Fields(i)->Visible()) AddFieldColumns(field->Fields(i), false);
        return;
    }
    auto* c = static_cast<TColumn*>(TCollection::Add());
    c->FFieldName = field->FullName();
}

void TDBGridColumns::AddChildColumns(TColumn* parent)
{
    TField* field = parent->Field();
    if (!IsObjectField(field)) return;
    // Laid out once, by the change of the parent that follows.
    Rebuild([&] {
        int at = parent->Index() + 1;
        for (int i = 0; i < field->FieldCount(); ++i) {
            auto* c = static_cast<TColumn*>(TCollection::Insert(at++));
            c->FFieldName = field->Fields(i)->FullName();
            c->FVisible = field->Fields(i)->Visible();
            c->FParentColumn = parent;
        }
    });
}

void TDBGridColumns::Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action)
{
    TCollection::Notify(item, action);
    if (action == rtl::TCollectionNotification::cnAdded) return;
    // The item itself is skipped by address, never cast: when a column is
    // destroyed directly, its own destructor takes it out of the list, and
    // by then only its base part is left.
    for (int i = 0; i < Count(); ++i) {
        rtl::TCollectionItem* other = TCollection::Items(i);
        if (other == item) continue;
        auto* column = static_cast<TColumn*>(other);
        if (column->FParentColumn == item) column->FParentColumn = nullptr;
    }
}

// ----------------------------------------------------------- TCustomDBGrid

int TCustomDBGrid::TitleRowCount() const
{
    if (!FDBOptions.Contains(TDBGridOption::dgTitles)) return 0;
    if (!FDataLink->Active() || !FDataLink->DataSet()->ObjectView()) return 1;
    int depth = 0;
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Showing()) depth = std::max(depth, FColumns->Items(i)->Depth());
    return 1 + depth;
}

TColumn* TCustomDBGrid::TitleColumn(int aCol, int aRow) const
{
    const int dataCol = RawToDataColumn(aCol);
    if (aCol < FIndicatorOffset || dataCol >= FColumns->Count() || aRow < 0 || aRow >= FTitleOffset)
        return nullptr;
    TColumn* column = FColumns->Items(dataCol);
    for (int d = column->Depth(); d > aRow; --d) column = column->ParentColumn();
    return column;
}

TRect TCustomDBGrid::TitleRect(int aCol, int aRow) const
{
    TRect rect = CellRect(aCol, aRow);
    TColumn* title = TitleColumn(aCol, aRow);
    if (!title) return rect;
    // Across the neighbours under the same title (those out of view add
    // nothing).
    auto join = [&](int col) {
        const TRect r = CellRect(col, aRow);
        if (r.IsEmpty()) return;
        if (rect.IsEmpty()) rect = r;
        else UnionRect(rect, rect, r);
    };
    for (int c = aCol - 1; c >= FIndicatorOffset && TitleColumn(c, aRow) == title; --c) join(c);
    for (int c = aCol + 1; c < FColCount && TitleColumn(c, aRow) == title; ++c) join(c);
    // A column's own title fills the rows below it down to the data.
    if (title == FColumns->Items(RawToDataColumn(aCol)) && !rect.IsEmpty()) {
        const TRect top = CellRect(aCol, title->Depth());
        const TRect bottom = CellRect(aCol, FTitleOffset - 1);
        if (!top.IsEmpty()) rect.Top = top.Top;
        if (!bottom.IsEmpty()) rect.Bottom = bottom.Bottom;
    }
    rect.Right = std::min(rect.Right, ClientWidth());
    return rect;
}

TRect TCustomDBGrid::ExpandButtonRect(const TRect& textRect)
{
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    if (textRect.Width() <= arrow) return {};
    return {textRect.Right - arrow, textRect.Top, textRect.Right, textRect.Bottom};
}

void TCustomDBGrid::DrawExpandButton(TCanvas* canvas, const TRect& buttonRect, bool expanded, bool rightToLeft)
{
    if (buttonRect.IsEmpty()) return;
    const bool pointsLeft = expanded != rightToLeft;
    TRect r = buttonRect;
    canvas->DrawFrameControl(r, DFC_SCROLL, (pointsLeft ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) | DFCS_FLAT);
}

bool TCustomDBGrid::PressExpandButton(int x, int y)
{
    const TGridCoord cell = MouseCoord(x, y);
    TColumn* title = TitleColumn(cell.X, cell.Y);
    if (!title || !title->Expandable()) return false;
    const TRect button = ExpandButtonRect(TitleRect(cell.X, cell.Y));
    if (!PtInRect(button, {x, y})) return false;
    title->SetExpanded(!title->Expanded());
    return true;
}

} // namespace gui
