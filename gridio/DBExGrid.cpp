// TDBExGrid: the data link, the published settings of the grid and its
// columns, activation, record counting, cell texts and graphics from the
// records, full load, and the hooks answered by column (the column items
// and their collection are in DBExGridColumns.cpp).
#include "gridio/DBExGrid.h"
#include "gridio/DBExGridShared.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <cmath>
#include <limits>
#include <optional>

#include "grid/ExEditLink.h"
#include "gridbase/ExUtil.h"
#include "platform/db/DataSetScopes.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace gui {
RTL_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
} // namespace gui

namespace grid {
RTL_ENUM(TSortStyle, "ssAutomatic", "ssAlphabetic", "ssNumeric", "ssDate", "ssAlphaNoCase", "ssAlphaCase",
         "ssShortDateEU", "ssShortDateUS", "ssCustom", "ssFinancial", "ssAnsiAlphaCase", "ssAnsiAlphaNoCase", "ssRaw",
         "ssHTML", "ssImages", "ssCheckBox", "ssDateTime", "ssTime", "ssAlphaNumeric", "ssAlphaNumericNoCase")
RTL_ENUM(TCellBorder, "cbTop", "cbLeft", "cbRight", "cbBottom")
RTL_SET(TCellBorders, TCellBorder)
RTL_ENUM(TStretchMode, "noStretch", "Stretch", "StretchWithAspectRatio", "Shrink", "ShrinkWithAspectRatio")
} // namespace grid

namespace gridio {

using db::TDataSetState;
using db::TFieldType;
using grid::TCellGraphic;
using grid::TCellType;

namespace {

constexpr int kVersionNr = 33622531;

using dbexgrid::Upper;

bool IsGraphicField(const db::TField* f) { return f && f->DataType() == TFieldType::ftGraphic; }
bool IsBooleanField(const db::TField* f) { return f && f->DataType() == TFieldType::ftBoolean; }

grid::TCellHAlign HAlignOf(grid::TAlignment a)
{
    switch (a) {
    case grid::TAlignment::taRightJustify: return grid::TCellHAlign::haRight;
    case grid::TAlignment::taCenter: return grid::TCellHAlign::haCenter;
    default: return grid::TCellHAlign::haLeft;
    }
}

// The shared page-mode graphic starts each cell blank.
void ResetGraphic(TCellGraphic* g)
{
    static const TCellGraphic blank;
    g->Assign(&blank);
    g->SetCellBitmap(nullptr);
    g->SetCellIcon(nullptr);
}

grid::TCellVAlign VAlignOf(grid::TVAlignment a)
{
    switch (a) {
    case grid::TVAlignment::vtaCenter: return grid::TCellVAlign::vaCenter;
    case grid::TVAlignment::vtaBottom: return grid::TCellVAlign::vaBottom;
    default: return grid::TCellVAlign::vaTop;
    }
}

} // namespace

// ---------------------------------------------------------------- data link

TExGridDataLink::TExGridDataLink(TDBExGrid* grid) : FGrid(grid) { SetVisualControl(true); }

bool TExGridDataLink::DefaultFields() const
{
    return DataSet() ? DataSet()->DefaultFields() : true;
}

void TExGridDataLink::Reset()
{
    if (FModified)
        RecordChanged(nullptr);
    else if (DataSet() && (DataSet()->State() == TDataSetState::dsEdit ||
                           DataSet()->State() == TDataSetState::dsInsert))
        DataSet()->Cancel();
}

// The grid, told of a change, may reach a caller's handler that frees it,
// and this link with it: the link's own marks are then left alone.
template <class F>
void TExGridDataLink::TellGrid(F notice)
{
    const rtl::TFreeWatch alive(FGrid);
    notice();
    if (!alive.Gone()) FModified = false;
}

void TExGridDataLink::ActiveChanged()
{
    if (Active() && DataSet() && DataSet()->IsUniDirectional())
        throw rtl::Exception("UniDirectional DataSet");
    TellGrid([this] { FGrid->LinkActiveChanged(Active()); });
}

void TExGridDataLink::DataSetChanged()
{
    TellGrid([this] { FGrid->LinkDataSetChanged(); });
}

void TExGridDataLink::DataSetScrolled(int distance) { FGrid->LinkScrolled(distance); }
void TExGridDataLink::EditingChanged() { FGrid->LinkEditingChanged(); }

void TExGridDataLink::RecordChanged(db::TField* field)
{
    TellGrid([this, field] { FGrid->LinkRecordChanged(field); });
}

void TExGridDataLink::UpdateData()
{
    const rtl::TFreeWatch alive(FGrid);
    rtl::TRestoreWhileThere inUpdate(alive, FInUpdateData, true);
    if (FModified) FGrid->LinkUpdateData();
    if (!alive.Gone()) FModified = false;
}

// ------------------------------------------------------------- column item

// The column settings read from and written to form streams.
RTL_PUBLISHED(TDBGridColumnItem)
{
    gui::DescribeGuiClasses();  // the fonts and pens are written by their own published properties
    using I = TDBGridColumnItem;
    c.Property("Alignment", &I::Alignment, &I::SetAlignment).Default(grid::TAlignment::taLeftJustify);
    c.Property("HeaderAlignment", &I::HeaderAlignment, &I::SetHeaderAlignment).Default(grid::TAlignment::taLeftJustify);
    c.Property("SortStyle", &I::SortStyle, &I::SetSortStyle).Default(grid::TSortStyle::ssAutomatic);
    c.Property("Borders", &I::Borders, &I::SetBorders).Default(grid::TCellBorders{});
    // Always stored: a fresh column prints all four borders.
    c.Property("PrintBorders", &I::PrintBorders, &I::SetPrintBorders);
    c.Property("PictureStretch", &I::PictureStretch, &I::SetPictureStretch)
        .Default(grid::TStretchMode::StretchWithAspectRatio);
    c.Property("FieldName", &TDBGridColumnItem::FieldName, &TDBGridColumnItem::SetFieldName);
    c.Property("Font", &TDBGridColumnItem::Font, &TDBGridColumnItem::SetFont);
    c.Property("Color", &TDBGridColumnItem::Color, &TDBGridColumnItem::SetColor);
    c.Property("Editor", &TDBGridColumnItem::Editor, &TDBGridColumnItem::SetEditor)
        .Default(grid::TEditorType::edNormal);
    c.Property("ComboItems", &TDBGridColumnItem::ComboItems, &TDBGridColumnItem::SetComboItems);
    c.Property("PrintFont", &TDBGridColumnItem::PrintFont, &TDBGridColumnItem::SetPrintFont);
    c.Property("PrintColor", &TDBGridColumnItem::PrintColor, &TDBGridColumnItem::SetPrintColor).Default(0xFFFFFF);
    c.Property("BorderPen", &TDBGridColumnItem::BorderPen, &TDBGridColumnItem::SetBorderPen);
    c.Property("PrintBorderPen", &TDBGridColumnItem::PrintBorderPen, &TDBGridColumnItem::SetPrintBorderPen);
    c.Property("Filter", &TDBGridColumnItem::Filter, &TDBGridColumnItem::SetFilter);
    c.Property("ColumnPopupType", &TDBGridColumnItem::ColumnPopupType, &TDBGridColumnItem::SetColumnPopupType)
        .Default(TColumnPopupType::cpFixedCellsRClick);
    c.Property("ColumnPopup", &TDBGridColumnItem::ColumnPopup, &TDBGridColumnItem::SetColumnPopup);
    c.Property("EditLink", &TDBGridColumnItem::EditLink, &TDBGridColumnItem::SetEditLink);
    c.Property("ProgressColor", &TDBGridColumnItem::ProgressColor, &TDBGridColumnItem::SetProgressColor)
        .Default(0x0000FF);
    c.Property("ProgressBKColor", &TDBGridColumnItem::ProgressBKColor, &TDBGridColumnItem::SetProgressBKColor)
        .Default(0xFFFFFF);
    c.Property("ProgressTextColor", &TDBGridColumnItem::ProgressTextColor,
               &TDBGridColumnItem::SetProgressTextColor)
        .Default(0xFFFFFF);
    c.Property("ProgressTextBKColor", &TDBGridColumnItem::ProgressTextBKColor,
               &TDBGridColumnItem::SetProgressTextBKColor)
        .Default(0x0000FF);
    c.Property("HeaderFont", &TDBGridColumnItem::HeaderFont, &TDBGridColumnItem::SetHeaderFont);
    c.Property("Header", &TDBGridColumnItem::Header, &TDBGridColumnItem::SetHeader);
    // Kept unless at their start values, emptied ones too.
    c.Property("CheckTrue", &TDBGridColumnItem::CheckTrue, &TDBGridColumnItem::SetCheckTrue)
        .Stored([](TDBGridColumnItem& i) { return i.CheckTrue() != "Y"; });
    c.Property("CheckFalse", &TDBGridColumnItem::CheckFalse, &TDBGridColumnItem::SetCheckFalse)
        .Stored([](TDBGridColumnItem& i) { return i.CheckFalse() != "N"; });
    c.Property("HTMLTemplate", &TDBGridColumnItem::HTMLTemplate, &TDBGridColumnItem::SetHTMLTemplate);
    c.Property("ReadOnly", &TDBGridColumnItem::ReadOnly, &TDBGridColumnItem::SetReadOnly).Default(false);
    c.Property("Tag", &TDBGridColumnItem::Tag, &TDBGridColumnItem::SetTag).Default(0);
    c.Property("Name", &TDBGridColumnItem::Name, &TDBGridColumnItem::SetName);
    // Always stored: a fresh column is as wide as the grid's default column width.
    c.Property("Width", &TDBGridColumnItem::Width, &TDBGridColumnItem::SetWidth);
    c.Property("EditMask", &TDBGridColumnItem::EditMask, &TDBGridColumnItem::SetEditMask);
    c.Property("EditLength", &TDBGridColumnItem::EditLength, &TDBGridColumnItem::SetEditLength).Default(0);
    c.Property("Fixed", &TDBGridColumnItem::Fixed, &TDBGridColumnItem::SetFixed).Default(false);
    c.Property("Password", &TDBGridColumnItem::Password, &TDBGridColumnItem::SetPassword).Default(false);
    c.Property("SpinMin", &TDBGridColumnItem::SpinMin, &TDBGridColumnItem::SetSpinMin).Default(0);
    c.Property("SpinMax", &TDBGridColumnItem::SpinMax, &TDBGridColumnItem::SetSpinMax).Default(0);
    c.Property("SpinStep", &TDBGridColumnItem::SpinStep, &TDBGridColumnItem::SetSpinStep).Default(1);
    c.Property("SortPrefix", &TDBGridColumnItem::SortPrefix, &TDBGridColumnItem::SetSortPrefix);
    c.Property("SortSuffix", &TDBGridColumnItem::SortSuffix, &TDBGridColumnItem::SetSortSuffix);
    c.Property("ShowBands", &TDBGridColumnItem::ShowBands, &TDBGridColumnItem::SetShowBands).Default(false);
    c.Property("MinSize", &TDBGridColumnItem::MinSize, &TDBGridColumnItem::SetMinSize).Default(0);
    c.Property("MaxSize", &TDBGridColumnItem::MaxSize, &TDBGridColumnItem::SetMaxSize).Default(0);
    c.Property("AutoMinSize", &TDBGridColumnItem::AutoMinSize, &TDBGridColumnItem::SetAutoMinSize).Default(0);
    c.Property("AutoMaxSize", &TDBGridColumnItem::AutoMaxSize, &TDBGridColumnItem::SetAutoMaxSize).Default(0);
    c.Property("FilterCaseSensitive", &TDBGridColumnItem::FilterCaseSensitive,
               &TDBGridColumnItem::SetFilterCaseSensitive).Default(false);
    c.Property("FloatFormat", &TDBGridColumnItem::FloatFormat, &TDBGridColumnItem::SetFloatFormat);
    c.Property("PictureField", &TDBGridColumnItem::PictureField, &TDBGridColumnItem::SetPictureField).Default(false);
    c.Property("CheckBoxField", &TDBGridColumnItem::CheckBoxField, &TDBGridColumnItem::SetCheckBoxField).Default(false);
    c.Property("ProgressField", &TDBGridColumnItem::ProgressField, &TDBGridColumnItem::SetProgressField).Default(false);
    c.Property("DataImageField", &TDBGridColumnItem::DataImageField, &TDBGridColumnItem::SetDataImageField).Default(false);
    c.Property("ShowUnicode", &TDBGridColumnItem::ShowUnicode, &TDBGridColumnItem::SetShowUnicode).Default(false);
    c.Property("UseLookupEditor", &TDBGridColumnItem::UseLookupEditor, &TDBGridColumnItem::SetUseLookupEditor).Default(true);
}

RTL_PUBLISHED(TDBGridColumnCollection) {}

RTL_ENUM(TDataSetType, "dtSequenced", "dtNonSequenced")
RTL_ENUM(TEditPostMode, "epCell", "epRow")

// The page-mode data grid's settings; the column count before the columns,
// so that reading a stream lays the grid out first and fills its items after.
RTL_PUBLISHED(TDBExGrid)
{
    using G = TDBExGrid;
    // Always stored: both start True.
    c.Property("AutoCreateColumns", &G::AutoCreateColumns, &G::SetAutoCreateColumns);
    c.Property("AutoRemoveColumns", &G::AutoRemoveColumns, &G::SetAutoRemoveColumns);
    c.Property("ColCount", [](G& g) { return g.ColCount(); }, [](G& g, int v) { g.SetColCount(v); });
    c.Property("Columns", &G::Columns, &G::SetColumns);
    c.Property("DataSource", &G::DataSource, &G::SetDataSource);
    c.Property("DatasetTypeAuto", &G::DatasetTypeAuto, &G::SetDatasetTypeAuto).Default(true);
    c.Property("DataSetType", &G::DataSetType, &G::SetDataSetType).Default(TDataSetType::dtSequenced);
    c.Property("EditPostMode", &G::EditPostMode, &G::SetEditPostMode).Default(TEditPostMode::epCell);
    c.Property("FixedRows", [](G& g) { return g.FixedRows(); }, [](G& g, int v) { g.SetFixedRows(v); });
    c.Property("PageMode", &G::PageMode, &G::SetPageMode).Default(true);
    c.Property("InvalidPicture", &G::InvalidPicture);
    c.Property("RefreshOnDelete", &G::RefreshOnDelete, &G::SetRefreshOnDelete).Default(false);
    c.Property("RefreshOnInsert", &G::RefreshOnInsert, &G::SetRefreshOnInsert).Default(false);
    c.Property("ShowDBIndicator", &G::ShowDBIndicator, &G::SetShowDBIndicator).Default(true);
    c.Property("ShowMemoFields", &G::ShowMemoFields, &G::SetShowMemoFields).Default(false);
    c.Property("ShowBooleanFields", &G::ShowBooleanFields, &G::SetShowBooleanFields).Default(false);
    c.Property("ShowPictureFields", &G::ShowPictureFields, &G::SetShowPictureFields).Default(false);
    c.Property("ShowUnicode", &G::ShowUnicode, &G::SetShowUnicode);
    c.Event("OnRowChanging", &G::OnRowChangingDB);
    c.Event("OnRowUpdate", &G::OnRowUpdate);
    c.Event("OnCanSort", &G::OnCanSortDB);
    c.Event("OnColumnPopup", &G::OnColumnPopup);
    c.Event("OnSetQueryOrder", &G::OnSetQueryOrder);
    c.Event("OnGetEditText", &G::OnGetEditText);
    c.Event("OnGetRecordCount", &G::OnGetRecordCount);
    c.Event("OnGetHTMLTemplateData", &G::OnGetHTMLTemplateData);
    c.Event("OnInvalidPicture", &G::OnInvalidPicture);
    c.Event("OnFieldToStream", &G::OnFieldToStream);
}

namespace {
// The column classes can be read from component streams by name.
const bool kColumnClassesRegistered = [] {
    rtl::RegisterClasses({&TDBGridColumnItem::StaticClassInfo(), &TDBGridColumnCollection::StaticClassInfo(),
                          &TDBExGrid::StaticClassInfo()});
    return true;
}();
} // namespace

// --------------------------------------------------------------- the grid

uint32_t TDBExGrid::GetVersionNr() const { return kVersionNr; }

std::string TDBExGrid::GetVersionString() const
{
    const unsigned v = GetVersionNr();
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

TDBExGrid::TDBExGrid(rtl::TComponent* owner)
    : TExStringGrid(owner),
      FColumnCollection(std::make_unique<TDBGridColumnCollection>(this)),
      FDataLink(std::make_unique<TExGridDataLink>(this)),
      FCellGraphic(std::make_unique<TCellGraphic>()),
      FPicture(std::make_unique<gui::TPicture>()),
      FInvalidPicture(std::make_unique<gui::TPicture>())
{
    SetAlwaysValidate(true);
    // A header click re-sorts a query data set by its ORDER BY clause
    // instead of sorting the (page-mode) cells.
    OnCanSort = [this](rtl::TObject*, int aCol, bool& doSort) {
        if (doSort) doSort = SortByQueryOrder(aCol);
        // Page-mode cells hold no records: sorting them would only shuffle
        // the rows' heights and marks by the few texts of the buffered rows.
        if (doSort && FPageMode && IsDataSetActive()) doSort = false;
    };
    OnCellValidate = [this](rtl::TObject*, int aCol, int aRow, std::string& value, bool& valid) {
        ValidateEditedCell(aCol, aRow, value, valid);
    };
    TExStringGrid::SetColCount(2);
    TExStringGrid::SetRowCount(2);
    SetDefaultRowHeight(22);
    SetFixedColWidth(20);
    SetDoubleBuffered(true);
    FColumnCollection->SetOrganization();
    // A small red cross stands for a picture that cannot be read.
    gui::TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas()->Brush()->SetColor(gui::clWhite);
    bmp.Canvas()->FillRect(gui::TRect{0, 0, 16, 16});
    bmp.Canvas()->Pen()->SetColor(gui::clRed);
    bmp.Canvas()->Pen()->SetWidth(2);
    bmp.Canvas()->MoveTo(2, 2);
    bmp.Canvas()->LineTo(14, 14);
    bmp.Canvas()->MoveTo(14, 2);
    bmp.Canvas()->LineTo(2, 14);
    FInvalidPicture->Assign(&bmp);
}

TDBExGrid::~TDBExGrid()
{
    FDestroying = true;
    // Freed by a handler while a row's record was read: the data set shows
    // its own current record again.
    if (FRecordScopes > 0) FDataLink->SetActiveRecord(FRecordBeforeScopes);
    FDataLink->SetDataSource(nullptr);
    if (FExporting) GiveBackFreedExport();
}

// Freed by a handler during an export run: the run's data set, unlinked from
// the grid by now, is given back its record and its controls.  Its handlers
// may raise or free it; nothing reaches the destruction.
void TDBExGrid::GiveBackFreedExport() noexcept
{
    const auto left = [this] {
        db::TDataSet* ds = ExportDataSetLeft();
        return ds && ds->Active() ? ds : nullptr;
    };
    try {
        if (db::TDataSet* ds = left(); ds && !FOldPosition.empty() && ds->BookmarkValid(FOldPosition))
            ds->GotoBookmark(FOldPosition);
    } catch (...) {
    }
    for (db::TDataSet* ds = left(); ds && FMustEnableControls > 0 && ds->ControlsDisabled(); ds = left()) {
        --FMustEnableControls;
        try {
            ds->EnableControls();
        } catch (...) {
        }
    }
}

db::TDataSource* TDBExGrid::DataSource() const { return FDataLink->DataSource(); }

void TDBExGrid::SetDataSource(db::TDataSource* value)
{
    if (value == FDataLink->DataSource()) return;
    if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(value);
    if (!value) {
        TExStringGrid::SetRowCount(FixedRows() + 1);
        if (FAutoRemoveColumns) {
            SetColCount(2);
            for (int i = 0; i < std::min(2, FColumnCollection->Count()); ++i)
                FColumnCollection->Items(i)->FFieldName.clear();
        }
        ClearRows(RowCount() - 1, 1);
    } else {
        value->FreeNotification(this);
    }
}

void TDBExGrid::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TExStringGrid::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    if (FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
    // A removed pop-up menu or edit link leaves every column.
    if (FColumnCollection)
        for (int i = 0; i < FColumnCollection->Count(); ++i) {
            TDBGridColumnItem* item = FColumnCollection->Items(i);
            if (item->ColumnPopup() == component) item->SetColumnPopup(nullptr);
            if (static_cast<rtl::TComponent*>(item->FEditLink) == component) item->FEditLink = nullptr;
        }
}

void TDBExGrid::SetColumns(const TDBGridColumnCollection* value)
{
    if (value && value != FColumnCollection.get()) FColumnCollection->Assign(value);
}

void TDBExGrid::SetShowDBIndicator(bool value)
{
    FShowDBIndicator = value;
    Invalidate();
}

void TDBExGrid::Loaded()
{
    TExStringGrid::Loaded();
    FColumnCollection->FItemsRead = -1;
    SetScrollSynch(false);
    FColumnCollection->SetOrganization();
}

void TDBExGrid::NavigationChanged()
{
    TExStringGrid::NavigationChanged();
    if (Navigation()->AdvanceInsert()) Navigation()->SetAdvanceDirection(grid::TAdvanceDirection::adLeftRight);
}

void TDBExGrid::PrepareCornerSelectAll(gui::TGridRect& rect)
{
    if (FloatingFooter()->Visible() && FDataSetType == TDataSetType::dtSequenced && rect.Bottom > rect.Top)
        --rect.Bottom;
}

void TDBExGrid::FilterDropListSelect(int itemIndex)
{
    const int col = FilterColumn();
    if (TDBGridColumnItem* item = col >= 0 && col < ColCount() ? ItemAt(RealColIndex(col)) : nullptr)
        Filter()->FindOrAddColumn(col)->SetCaseSensitive(item->FilterCaseSensitive());
    TExStringGrid::FilterDropListSelect(itemIndex);
}

void TDBExGrid::SetColCount(int value)
{
    if (const int read = FColumnCollection->ItemsRead(); read >= 0) value = std::max(value, read - NumHiddenColumns());
    else FColumnCollection->FItemsRead = -1;  // a read that ended
    TExStringGrid::SetColCount(value);
    FColumnCollection->SetOrganization();
}

void TDBExGrid::SetFixedRows(int value)
{
    // In the designer, without records, the rows grow to keep a data row.
    if (Designing() && !IsDataSetActive() && value >= RowCount()) TExStringGrid::SetRowCount(value + 1);
    if (value > 0) TExStringGrid::SetFixedRows(value);
    if (IsDataSetActive()) LinkActiveChanged(true);
}

TDBGridColumnItem* TDBExGrid::ItemAt(int realCol) const
{
    if (realCol < 0 || realCol >= FColumnCollection->Count()) return nullptr;
    return FColumnCollection->Items(realCol);
}

bool TDBExGrid::IsDataSetActive() const
{
    return FDataLink->Active() && LinkedDataSet() && LinkedDataSet()->Active();
}

int TDBExGrid::VisibleFieldCount() const
{
    db::TDataSet* ds = LinkedDataSet();
    if (!ds) return 0;
    int n = 0;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->Visible()) ++n;
    return n;
}

db::TField* TDBExGrid::VisibleField(int k) const
{
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || k < 0) return nullptr;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        if (!ds->Fields(i)->Visible()) continue;
        if (k-- == 0) return ds->Fields(i);
    }
    return nullptr;
}

db::TField* TDBExGrid::ColumnField(int aCol)
{
    if (!IsDataSetActive()) return nullptr;
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || !item->HTMLTemplate().empty()) return nullptr;
    if (!item->FieldName().empty()) return LinkedDataSet()->FindField(item->FieldName());
    if (FShowDefinedFields || IsIndicatorCol(aCol)) return nullptr;
    return VisibleField(aCol - IndicatorOffset());
}

int TDBExGrid::ColumnFieldIndex(int aCol)
{
    db::TField* f = ColumnField(aCol);
    return f ? f->Index() : -1;
}

bool TDBExGrid::ShowsGraphic(int realCol)
{
    TDBGridColumnItem* item = ItemAt(realCol);
    if (!item) return false;
    if (item->PictureField() || item->CheckBoxField()) return true;
    db::TField* f = ColumnField(realCol);
    return (FShowBooleanFields && IsBooleanField(f)) || (FShowPictureFields && IsGraphicField(f));
}

// ------------------------------------------------------------- activation

// Each column except the indicator finds its field (by name, or without
// defined fields the k-th visible one), takes the field's name when it has
// none yet (with AutoCreateColumns), and its alignment, edit mask and edit
// length (the size of a string field, else 0).
void TDBExGrid::TakeFieldSettings()
{
    db::TDataSet* ds = LinkedDataSet();
    for (int c = IndicatorOffset(); c < FColumnCollection->Count(); ++c) {
        TDBGridColumnItem* item = FColumnCollection->Items(c);
        db::TField* f = !item->FieldName().empty() ? ds->FindField(item->FieldName())
                        : FShowDefinedFields      ? nullptr
                                                  : VisibleField(c - IndicatorOffset());
        if (!f) continue;
        if (item->FieldName().empty() && FAutoCreateColumns) item->FFieldName = f->FieldName();
        item->FAlignment = static_cast<grid::TAlignment>(f->Alignment());
        item->FEditMask = f->EditMask();
        item->FEditLength =
            f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftWideString ? f->Size() : 0;
    }
}

void TDBExGrid::UnbindColumnFields()
{
    for (int i = 0; i < FColumnCollection->Count(); ++i) FColumnCollection->Items(i)->FField = nullptr;
}

// Each step's notices and handlers may free the grid: the change stops there.
void TDBExGrid::LinkActiveChanged(bool active)
{
    db::TDataSet* ds = LinkedDataSet();
    UnbindColumnFields();
    const rtl::TFreeWatch alive(this);
    if (active && ds && ds->Active()) {
        // Columns naming fields the data set lacks go.
        FShowDefinedFields = FColumnCollection->HasFieldsDefined();
        if (FShowDefinedFields) {
            for (int i = FColumnCollection->Count() - 1; i >= 0; --i) {
                TDBGridColumnItem* item = FColumnCollection->Items(i);
                if (!item->FieldName().empty() && !ds->FindField(item->FieldName())) {
                    item->FFieldName.clear();
                    item->FHeader.clear();
                    if (ColCount() > FixedCols() + 1) {
                        {
                            rtl::TRestoreWhileThere noRecursion(alive, FColumnCollection->FNoRecursiveUpdate, true);
                            FColumnCollection->Delete(i);
                            RemoveCols(i, 1);
                        }
                        if (alive.Gone()) return;
                        FColumnCollection->SetOrganization();
                    }
                }
            }
        }
        if (!FShowDefinedFields && FAutoCreateColumns) {
            const int n = VisibleFieldCount() - NumHiddenColumns() + IndicatorOffset();
            if (n >= 0) SetColCount(std::max(n, FixedCols() + 1));
            if (alive.Gone()) return;
        }
        TakeFieldSettings();
        if (alive.Gone()) return;
        FVisibleFieldCount = VisibleFieldCount();
        FDataLink->SetBufferCount(VisibleRows() + 1);
        if (alive.Gone()) return;
        RecountForLoad(alive);
        if (alive.Gone()) return;
        if (!FPageMode) {
            LoadAllRecords();
            if (alive.Gone()) return;
        }
        // The count's and the load's handlers may have freed or closed the
        // data set (its closing reaches the grid as a change of its own).
        ds = LinkedDataSet();
        if (!ds || !ds->Active()) return;
        if (FDatasetTypeAuto && FDataSetType == TDataSetType::dtSequenced &&
            (!ds->IsSequenced() || ds->RecNo() < 0))
            FDataSetType = TDataSetType::dtNonSequenced;
        FFilteredDataSet = ds->Filtered();
        FOldState = ds->State();
        SyncRowWithRecord();
        if (!alive.Gone()) Invalidate();
    } else {
        // Groups of copied records are taken apart before the rows go.
        if (GroupColumn() > 0) UnGroup();
        if (alive.Gone()) return;
        TExStringGrid::SetRowCount(FixedRows() + 1);
        if (alive.Gone()) return;
        if (FAutoRemoveColumns && !FColumnCollection->HasFieldsDefined()) SetColCount(2);
        for (int r = 0; !alive.Gone() && r < RowCount(); ++r) ClearRows(r, 1);
        if (!alive.Gone()) Invalidate();
    }
}

void TDBExGrid::UpdateActive() { LinkActiveChanged(IsDataSetActive()); }

void TDBExGrid::Recount()
{
    // The count's handlers may free the grid.
    const rtl::TFreeWatch alive(this);
    const int records = CountRecords();
    if (alive.Gone()) return;
    int rows = records + FixedRows();
    const bool empty = rows < FixedRows() + 1;
    if (empty) rows = FixedRows() + 1;
    // The new count's notice (OnCellsChanged) may free the grid.
    rtl::TRestoreWhileThere internal(alive, FInternalCall, true);
    TExStringGrid::SetRowCount(rows);
    if (empty && !alive.Gone()) ClearRows(FixedRows(), 1);
}

int TDBExGrid::CountRecords()
{
    if (!IsDataSetActive()) return 0;
    db::TDataSet* ds = LinkedDataSet();
    int count = 0;
    // OnGetRecordCount and the walk's scroll handlers may free the grid:
    // the count is 0 then, and the caller stops.
    const rtl::TFreeWatch alive(this);
    {
        // The walk tells the data sources that the data changed; not news here.
        TScopedMark noUpdate(*this, FDoNotUpdateMe, true);
        TScopedMark suspended(*this, FEditUpdating, true);
        if (OnGetRecordCount) {
            // The handler may raise or free the data set.
            db::TControlsDisabledScope quiet(ds);
            if (const auto handler = OnGetRecordCount) handler(this, count);
        } else if (ds->IsSequenced() || IsEditingState(ds->State())) {
            // The data set knows its count.  A walk would also end a pending
            // edit or insert (moving the cursor posts or drops it); the count
            // then includes the record being inserted.
            count = ds->RecordCount();
        } else {
            // A data set without record numbers is walked (in the designer no
            // more than 100 records).
            count = WalkRecordCount(ds);
        }
    }
    if (alive.Gone()) return 0;
    FFooterRowCounted = FPageMode && FooterTakesRow();
    if (FFooterRowCounted) ++count;
    return count;
}

// The records counted by a walk from the first, the cursor back where it
// was.  A scroll handler that frees the data set leaves 0; one that reshapes
// it has the records counted again.
int TDBExGrid::WalkRecordCount(db::TDataSet* ds)
{
    const rtl::TFreeWatch alive(this), dsAlive(ds);
    for (int pass = 1; pass <= dbexgrid::kWalkPasses; ++pass) {
        if (ds->Eof() && ds->Bof()) return 0;
        const std::optional<int> count = CountingWalk(ds);
        if (alive.Gone() || dsAlive.Gone()) return 0;
        if (count) return *count;
    }
    dbexgrid::RaiseReshapedEveryPass();
}

// One counting walk; nothing when a handler freed or reshaped the data set.
std::optional<int> TDBExGrid::CountingWalk(db::TDataSet* ds)
{
    const bool atEnd = ds->Eof(), atStart = ds->Bof();
    // Taken before the walk: its handlers may free the grid.
    const int most = Designing() ? 100 : std::numeric_limits<int>::max() / 2;
    std::optional<int> count;
    const db::TDataSetWatch data(ds);
    const uint64_t stamp = ds->ShapeStamp();
    // The way back to the record calls out as well: a handler there may
    // free or reshape the data set after the count was taken.
    const auto stale = [&] { return !data.DataSet() || ds->ShapeStamp() != stamp || !ds->Active(); };
    {
        // A scroll handler raising on the way leaves the cursor where it was.
        dbexgrid::TDataSetWalkScope walk(ds);
        ds->First();
        if (walk.Going()) count = ds->MoveBy(most) + 1;
        if (!walk.Going()) return std::nullopt;
    }
    if (stale()) return std::nullopt;
    if (atEnd) ds->Next();
    if (atStart && !stale()) ds->Prior();
    if (stale()) return std::nullopt;
    return count;
}

// ------------------------------------------------------------- cell texts

TDBExGrid::TRowRecordScope::TRowRecordScope(TDBExGrid& grid, int aRow) : FGrid(grid), FAlive(&grid)
{
    FSeated = FGrid.SeekRowRecord(aRow, FOld);
    if (FGrid.FRecordScopes++ == 0) FGrid.FRecordBeforeScopes = FOld;
}

TDBExGrid::TRowRecordScope::~TRowRecordScope()
{
    if (FAlive.Gone()) return;
    --FGrid.FRecordScopes;
    FGrid.FDataLink->SetActiveRecord(FOld);
}

bool TDBExGrid::SeekRowRecord(int aRow, int& oldActive)
{
    oldActive = FDataLink->ActiveRecord();
    // An export run puts the record of the row it writes under the cursor
    // (with the controls disabled, so the link's window stays behind).
    if (FExporting && FExportRow >= 0) {
        FDataLink->SetActiveRecord(oldActive);
        return aRow == FExportRow;
    }
    int rec;
    if (FDataSetType == TDataSetType::dtNonSequenced)
        rec = FExportRow >= 0 ? oldActive : aRow - FixedRows();
    else
        rec = aRow - Row() + oldActive;
    const int limit = FDataLink->RecordCount();
    if (rec < 0 || rec >= limit) return false;
    FDataLink->SetActiveRecord(rec);
    return true;
}

std::string TDBExGrid::ReadableText(const db::TField* field)
{
    // A damaged value (a text in a number or Boolean field, a failing
    // OnGetText) would otherwise raise out of every paint of the row.
    try {
        return field->DisplayText();
    } catch (const std::exception&) {
    }
    try {
        return field->AsString();
    } catch (const std::exception&) {
        return {};
    }
}

std::string TDBExGrid::FieldCellText(TDBGridColumnItem* item, db::TField* field, int aCol)
{
    (void)aCol;
    if (!field) return {};
    if (field->IsBlob()) {
        if (IsGraphicField(field) || item->PictureField()) return "(GRAPHIC)";
        return FShowMemoFields ? field->AsString() : "(MEMO)";
    }
    // A wide-string field shown as Unicode goes in the grid's prefixed coding.
    const bool unicode = item->FieldName().empty() ? FShowUnicode : item->ShowUnicode();
    if (unicode && field->DataType() == TFieldType::ftWideString)
        return gridbase::EncodePrefixedWideText(ReadableText(field));
    return ReadableText(field);
}

// The template is taken by value: a handler freeing the grid frees the
// column that holds it, and the text stops there.
std::string TDBExGrid::ApplyHTMLTemplate(std::string tmpl, int aRow, int aCol)
{
    std::string out;
    size_t pos = 0;
    const bool active = IsDataSetActive();
    const rtl::TFreeWatch alive(this);
    while (!alive.Gone()) {
        const size_t open = tmpl.find("<#", pos);
        if (open == std::string::npos) break;
        const size_t close = tmpl.find('>', open + 2);
        if (close == std::string::npos) break;
        out += tmpl.substr(pos, open - pos);
        const std::string name = tmpl.substr(open + 2, close - open - 2);
        std::string value;
        if (active) {
            // A tag's handler may have freed or closed the data set: the
            // text stops there.
            db::TDataSet* ds = LinkedDataSet();
            if (!ds || !ds->Active()) break;
            db::TField* f = ds->FindField(name);
            value = f ? ReadableText(f) : std::string();
            if (alive.Gone()) break;
            if (const auto handler = OnGetHTMLTemplateData) handler(this, aCol, aRow, name, value);
        } else {
            value = "(" + name + ")";
        }
        out += value;
        pos = close + 1;
    }
    return out + tmpl.substr(pos);
}

void TDBExGrid::DoGetDisplText(int aCol, int aRow, std::string& value)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!FPageMode || !LinkedDataSet() || !item) {
        TExStringGrid::DoGetDisplText(aCol, aRow, value);
        return;
    }
    if (!IsDataSetActive()) {
        if (aRow == FixedRows() - 1 && !IsIndicatorCol(aCol))
            value = item->Header().empty() ? item->FieldName() : item->Header();
        TExStringGrid::DoGetDisplText(aCol, aRow, value);
        return;
    }
    const bool footerRow = FooterTakesRow() && aRow == RowCount() - 1;
    if (aRow >= FixedRows() && !IsIndicatorCol(aCol) && !footerRow && !ShowsGraphic(aCol)) {
        bool seated = false;
        {
            TRowRecordScope record(*this, aRow);
            seated = record.Seated();
            if (seated && !item->HTMLTemplate().empty())
                value = ApplyHTMLTemplate(item->HTMLTemplate(), aRow, aCol);
            else if (seated && (!item->FieldName().empty() || !FShowDefinedFields))
                value = FieldCellText(item, ColumnField(aCol), aCol);
            if (record.GridGone()) return;  // a field's handler freed the grid
        }
        if (seated) return TExStringGrid::DoGetDisplText(aCol, aRow, value);
        if (FDataSetType == TDataSetType::dtNonSequenced) value.clear();
        return;
    }
    if (aRow == FixedRows() - 1 && !IsIndicatorCol(aCol)) {
        if (!item->Header().empty()) {
            value = item->Header();
        } else if (!value.empty()) {
        } else if (!item->FieldName().empty()) {
            db::TField* f = LinkedDataSet()->FindField(item->FieldName());
            value = f && !f->DisplayLabel().empty() ? f->DisplayLabel() : item->FieldName();
        } else if (!FShowDefinedFields) {
            if (db::TField* f = VisibleField(aCol - IndicatorOffset())) value = f->DisplayName();
        }
        TExStringGrid::DoGetDisplText(aCol, aRow, value);
    }
}

// ----------------------------------------------------------- cell graphics

TCellGraphic* TDBExGrid::GetCellGraphic(int aCol, int aRow)
{
    const rtl::TFreeWatch self(this);  // the graphic's handler may free the grid
    TCellGraphic* found = TExStringGrid::GetCellGraphic(aCol, aRow);
    if (self.Gone()) return nullptr;
    if (FDestroying || FCellsAsStored || !FPageMode || !IsDataSetActive()) return found;
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item) return found;
    const bool footerRow = FloatingFooter()->Visible() && aRow == RowCount() - 1;
    const bool dataCell = aRow >= FixedRows() && aCol >= IndicatorOffset() && !footerRow;
    TCellGraphic* g = FCellGraphic.get();
    db::TField* f = dataCell ? ColumnField(aCol) : nullptr;
    const bool flat = ControlLook()->ControlStyle() == grid::TControlStyle::csFlat;
    auto checkBox = [&](bool state) {
        ResetGraphic(g);
        g->SetCellType(TCellType::ctCheckBox);
        g->SetCellBoolean(state);
        g->SetCellTransparent(flat);
        g->SetCellVAlign(VAlignOf(VAlignment()));
        g->SetCellHAlign(HAlignOf(item->Alignment()));
        return g;
    };
    // A Boolean field's check box replaces whatever the cell holds.
    if (dataCell && FShowBooleanFields && IsBooleanField(f)) {
        bool v = false, readable = true;
        {
            TRowRecordScope record(*this, aRow);
            if (!record.Seated()) return nullptr;
            try {
                v = f->AsBoolean();
            } catch (const std::exception&) {
                // A value that is no Boolean gets no box rather than a wrong one.
                readable = false;
            }
            if (record.GridGone()) return nullptr;
        }
        return readable ? checkBox(v) : nullptr;
    }
    if (found) return found;
    if (dataCell) {
        const rtl::TFreeWatch alive(this);  // a field's handler may free the grid
        if (TCellGraphic* fromField = FieldGraphic(item, f, aCol, aRow)) return fromField;
        if (alive.Gone()) return nullptr;
    }
    // A column edited as a data check box shows one in every data cell,
    // checked when the cell's text is the column's CheckTrue.
    if (item->Editor() == grid::TEditorType::edDataCheckBox && InDataArea(aCol, aRow)) {
        ResetGraphic(g);
        g->SetCellType(TCellType::ctVirtCheckBox);
        g->SetCellTransparent(flat);
        return g;
    }
    return nullptr;
}

// The graphics a data cell takes from its column's field, in order: a
// progress bar, a check box from the field's text, a picture, a data image.
TCellGraphic* TDBExGrid::FieldGraphic(TDBGridColumnItem* item, db::TField* f, int aCol, int aRow)
{
    TCellGraphic* g = FCellGraphic.get();
    if (item->ProgressField()) {
        ResetGraphic(g);
        g->SetCellType(TCellType::ctProgress);
        g->SetCellBitmapColor(item->ProgressColor());
        g->SetCellIconColor(item->ProgressBKColor());
        g->SetCellIndex(static_cast<int>(item->ProgressTextColor()));
        g->SetCellAngle(static_cast<int>(item->ProgressTextBKColor()));
        g->SetCellErrFrom(0);
        g->SetCellErrLen(100);
        g->SetCellBoolean(true);
        return g;
    }
    if (!f) return nullptr;
    if (item->CheckBoxField()) {
        std::string text;
        {
            TRowRecordScope record(*this, aRow);
            if (!record.Seated()) return nullptr;
            text = ReadableText(f);
            if (record.GridGone()) return nullptr;
        }
        const rtl::TFreeWatch self(this);  // the display text's handler may free the grid
        TExStringGrid::DoGetDisplText(aCol, aRow, text);
        if (self.Gone()) return nullptr;
        ResetGraphic(g);
        g->SetCellType(TCellType::ctCheckBox);
        g->SetCellBoolean(Upper(text) == Upper(item->CheckTrue()));
        g->SetCellTransparent(ControlLook()->ControlStyle() == grid::TControlStyle::csFlat);
        g->SetCellVAlign(VAlignOf(VAlignment()));
        g->SetCellHAlign(HAlignOf(item->Alignment()));
        return g;
    }
    if ((FShowPictureFields && IsGraphicField(f)) || item->PictureField()) {
        {
            TRowRecordScope record(*this, aRow);
            if (!record.Seated()) return nullptr;
            FPicture->Assign(nullptr);
            gui::TPoint size{0, 0};
            LoadBlobPicture(f, size, aRow, aCol);
            if (record.GridGone()) return nullptr;
        }
        ResetGraphic(g);
        g->SetPicture(FPicture.get(), true, item->PictureStretch(), 2, grid::TCellHAlign::haCenter,
                      grid::TCellVAlign::vaCenter);
        return g;
    }
    if (item->DataImageField() && (f->DataType() == TFieldType::ftSmallint ||
                                   f->DataType() == TFieldType::ftInteger || f->DataType() == TFieldType::ftWord)) {
        ResetGraphic(g);
        g->SetCellType(TCellType::ctDataImage);
        g->SetCellHAlign(grid::TCellHAlign::haCenter);
        g->SetCellVAlign(grid::TCellVAlign::vaCenter);
        g->SetCellTransparent(true);
        g->SetCellAngle(2);
        g->SetCellIndex(0);
        return g;
    }
    return nullptr;
}

bool TDBExGrid::InDataArea(int aCol, int aRow) const
{
    return aCol >= FixedCols() && aRow >= FixedRows() && aCol < ColCount() + NumHiddenColumns() - FixedRightCols() &&
           aRow < RowCount() - FixedFooters();
}

TCellType TDBExGrid::GetCellType(int aCol, int aRow)
{
    const rtl::TFreeWatch self(this);  // the type's handler may free the grid
    TCellType t = TExStringGrid::GetCellType(aCol, aRow);
    if (self.Gone()) return t;
    if (FCellsAsStored || !FPageMode || !IsDataSetActive() || aCol < FixedCols() || aRow < FixedRows()) return t;
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item) return t;
    db::TField* f = ColumnField(aCol);
    if ((FShowBooleanFields && IsBooleanField(f)) || item->CheckBoxField()) return TCellType::ctCheckBox;
    if (t == TCellType::ctEmpty && item->DataImageField() && f &&
        (f->DataType() == TFieldType::ftSmallint || f->DataType() == TFieldType::ftInteger))
        return TCellType::ctDataImage;
    if (t == TCellType::ctEmpty && item->Editor() == grid::TEditorType::edDataCheckBox && InDataArea(aCol, aRow))
        return TCellType::ctDataCheckBox;
    return t;
}

// --------------------------------------------------------------- full load

void TDBExGrid::RemoveLoadedGraphics()
{
    // The full load's pictures belong to FPictureList; no cell may keep
    // one once the list lets them go.  The cells are seen as stored, not
    // as page mode shows them.
    TScopedMark asStored(*this, FCellsAsStored, true);
    const rtl::TFreeWatch alive(this);  // a cell's notice may free the grid
    const int cols = ColCount() + NumHiddenColumns();
    for (int r = FixedRows(); !alive.Gone() && r < RowCount(); ++r)
        for (int c = 0; !alive.Gone() && c < cols; ++c) {
            if (!HasCellProperties(c, r)) continue;
            switch (TExStringGrid::GetCellType(c, r)) {
            case TCellType::ctCheckBox:
            case TCellType::ctDataCheckBox:
            case TCellType::ctProgress:
            case TCellType::ctDataImage:
            case TCellType::ctPicture: RemoveCellGraphic(c, r); break;
            default: break;
            }
        }
    if (!alive.Gone()) FPictureList.clear();
}

// A caller's handler raising for one record (an invalid picture) stops
// nothing: every record is loaded, then the raise goes on to the caller.
// A handler freeing the grid stops the load there; the data set is given back.
void TDBExGrid::LoadAllRecords()
{
    std::exception_ptr held;
    {
        const rtl::TFreeWatch alive(this);
        rtl::TRestoreWhileThere hold(alive, FHeldRaise, &held);
        LoadRecordsIntoCells(alive);
    }
    if (held) std::rethrow_exception(held);
}

// A handler that reshapes the data set or the columns during the load
// (closes or reopens the data set, deletes or filters records, adds columns)
// leaves the fields and the row count the load took before stale: the rows
// are counted and loaded again.  A data set freed meanwhile stops the load.
void TDBExGrid::LoadRecordsIntoCells(const rtl::TFreeWatch& alive)
{
    for (int pass = 1; pass <= dbexgrid::kWalkPasses; ++pass) {
        if (LoadPass(alive) != TLoadOutcome::loReshaped) return;
        RecountForLoad(alive);
        if (alive.Gone()) return;
    }
    dbexgrid::RaiseReshapedEveryPass();
}

// The rows of the records and, in the full load, the floating footer's row.
void TDBExGrid::RecountForLoad(const rtl::TFreeWatch& alive)
{
    Recount();
    if (alive.Gone() || FPageMode || !FloatingFooter()->Visible()) return;
    TExStringGrid::SetRowCount(RowCount() + 1);
}

// The columns' items and targets, to see whether a handler changed them.
TDBExGrid::TLoadColumns TDBExGrid::LoadColumns() const
{
    TLoadColumns columns;
    for (int c = 0; c < FColumnCollection->Count(); ++c) columns.Items.push_back(FColumnCollection->Items(c));
    columns.Targets = FColumnTargets;
    return columns;
}

// The fields of the columns, found once a pass, not once per record.
std::vector<db::TField*> TDBExGrid::ColumnFields()
{
    std::vector<db::TField*> fields;
    for (int c = 0; c < FColumnCollection->Count(); ++c)
        fields.push_back(c >= IndicatorOffset() ? ColumnField(c) : nullptr);
    return fields;
}

// Where the load stands after a call out: the grid or the data set freed,
// the data set or the columns reshaped, or going on.
TDBExGrid::TLoadOutcome TDBExGrid::LoadState(const rtl::TFreeWatch& alive, const dbexgrid::TDataSetWalkScope& walk,
                                             const TLoadColumns& columns) const
{
    if (alive.Gone()) return TLoadOutcome::loStopped;
    switch (walk.State()) {
    case dbexgrid::TDataSetWalkScope::TState::wsFreed: return TLoadOutcome::loStopped;
    case dbexgrid::TDataSetWalkScope::TState::wsReshaped: return TLoadOutcome::loReshaped;
    case dbexgrid::TDataSetWalkScope::TState::wsGoing: break;
    }
    return ColumnsKept(columns) ? TLoadOutcome::loGoing : TLoadOutcome::loReshaped;
}

// Whether the columns are those a pass took, showing what they showed then.
bool TDBExGrid::ColumnsKept(const TLoadColumns& columns) const
{
    if (FColumnTargets != columns.Targets) return false;
    if (static_cast<size_t>(FColumnCollection->Count()) != columns.Items.size()) return false;
    for (size_t c = 0; c < columns.Items.size(); ++c)
        if (FColumnCollection->Items(static_cast<int>(c)) != columns.Items[c]) return false;
    return true;
}

// One walk through the records into the rows.
TDBExGrid::TLoadOutcome TDBExGrid::LoadPass(const rtl::TFreeWatch& alive)
{
    db::TDataSet* ds = LinkedDataSet();
    if (!IsDataSetActive() || FColumnCollection->Count() == 0) return TLoadOutcome::loDone;
    // The grid paints again however the load ends (a cell's handler may raise).
    grid::TGridUpdateScope lock(*this);
    RemoveLoadedGraphics();
    if (alive.Gone() || !LoadHeaders(alive)) return TLoadOutcome::loStopped;
    ds = LinkedDataSet();  // the headers' notices may have freed or closed it
    if (!ds || !ds->Active()) return TLoadOutcome::loReshaped;
    const TLoadColumns columns = LoadColumns();
    const std::vector<db::TField*> fields = ColumnFields();
    const rtl::TFreeWatch dsAlive(ds);
    const uint64_t stamp = ds->ShapeStamp();
    TLoadOutcome outcome;
    {
        // However the walk ends, the data set is back on its record with its
        // controls enabled.
        dbexgrid::TDataSetWalkScope walk(ds);
        // Nothing of a freed grid is read, not even to ask it.
        const auto state = [&] { return alive.Gone() ? TLoadOutcome::loStopped : LoadState(alive, walk, columns); };
        const int firstRow = FixedRows();  // the first move's handlers may free the grid
        ds->First();
        for (int row = firstRow; state() == TLoadOutcome::loGoing && !ds->Eof(); ++row) {
            LoadRecord(state, fields, row);
            if (state() == TLoadOutcome::loGoing) ds->Next();
        }
        outcome = state();
    }
    if (outcome != TLoadOutcome::loGoing) return outcome;
    // The way back to the record calls out as well.
    if (alive.Gone() || dsAlive.Gone()) return TLoadOutcome::loStopped;
    const bool kept = ds->ShapeStamp() == stamp && ds->Active() && ColumnsKept(columns);
    return kept ? TLoadOutcome::loDone : TLoadOutcome::loReshaped;
}

// The header row's texts; false once a handler freed the grid.
bool TDBExGrid::LoadHeaders(const rtl::TFreeWatch& alive)
{
    const int hdr = FixedRows() - 1;
    for (int c = IndicatorOffset(); hdr >= 0 && !alive.Gone() && c < FColumnCollection->Count(); ++c) {
        TDBGridColumnItem* item = FColumnCollection->Items(c);
        db::TField* f = ColumnField(c);
        SetCells(c, hdr, !item->Header().empty() ? item->Header() : f ? f->DisplayName() : std::string());
    }
    return !alive.Gone();
}

// The current record's cells in row, while the load goes on.
void TDBExGrid::LoadRecord(const std::function<TLoadOutcome()>& state, const std::vector<db::TField*>& fields,
                           int row)
{
    if (row >= RowCount()) TExStringGrid::SetRowCount(row + 1);
    const auto going = [&] { return state() == TLoadOutcome::loGoing; };
    for (int c = IndicatorOffset(); going() && c < FColumnCollection->Count(); ++c) {
        // The text is written also when reading the value fails.
        std::string text;
        try {
            text = LoadedCellText(FColumnCollection->Items(c), fields[c], c, row);
        } catch (const std::exception&) {
        }
        if (going()) SetCells(c, row, text);
    }
}

// The text a full load writes into a cell of the current record; a check
// box, progress bar, data image or picture goes with it into the cell.
// Each call out may free the grid: nothing of it is touched after one.
std::string TDBExGrid::LoadedCellText(TDBGridColumnItem* item, db::TField* f, int c, int row)
{
    if (!item->HTMLTemplate().empty()) return ApplyHTMLTemplate(item->HTMLTemplate(), row, c);
    if (!f) return {};
    if (f->IsBlob()) {
        if (IsGraphicField(f) || item->PictureField()) return LoadedPicture(f, c, row);
        return FShowMemoFields ? f->AsString() : "(MEMO)";
    }
    if (FShowBooleanFields && IsBooleanField(f)) {
        AddCheckBox(c, row, Upper(f->AsString()) == "TRUE" || f->AsBoolean(), false);
        return {};
    }
    if (item->CheckBoxField()) {
        const std::string checkTrue = item->CheckTrue(), checkFalse = item->CheckFalse();
        const bool state = Upper(f->AsString()) == Upper(checkTrue);
        AddCheckBox(c, row, state, true);
        return state ? checkTrue : checkFalse;
    }
    // The text is read before the graphic goes in: the graphic's notice may
    // reshape the data set and free the field.
    // The text's handler may free the grid (and the column).
    if (item->ProgressField()) {
        const auto color = item->ProgressColor(), textColor = item->ProgressTextColor(),
                   bkColor = item->ProgressBKColor(), textBKColor = item->ProgressTextBKColor();
        const rtl::TFreeWatch alive(this);
        std::string text = ReadableText(f);
        if (!alive.Gone()) AddProgressEx(c, row, color, textColor, bkColor, textBKColor);
        return text;
    }
    if (item->DataImageField()) {
        const rtl::TFreeWatch alive(this);
        std::string text = ReadableText(f);
        if (!alive.Gone()) AddDataImage(c, row, 0, grid::TCellHAlign::haBeforeText, grid::TCellVAlign::vaTop);
        return text;
    }
    return FieldCellText(item, f, c);
}

// A picture field's cell: its picture (kept in FPictureList) or "(GRAPHIC)".
std::string TDBExGrid::LoadedPicture(db::TField* f, int c, int row)
{
    if (!FShowPictureFields) return "(GRAPHIC)";
    const rtl::TFreeWatch alive(this);
    gui::TPoint size{0, 0};
    LoadBlobPicture(f, size, row, c);
    if (alive.Gone()) return {};
    auto pic = std::make_unique<gui::TPicture>();
    pic->Assign(FPicture.get());
    AddPicture(c, row, pic.get(), true, grid::TStretchMode::StretchWithAspectRatio, 4, grid::TCellHAlign::haCenter,
               grid::TCellVAlign::vaCenter);
    // A grid freed meanwhile took its cells with it: the picture goes too.
    if (!alive.Gone()) FPictureList.push_back(std::move(pic));
    return {};
}

void TDBExGrid::Reload()
{
    if (!FPageMode) LoadAllRecords();
}

void TDBExGrid::SetPageMode(bool value)
{
    if (value == FPageMode) return;
    FPageMode = value;
    // Neither mode keeps what the other put into the data cells: the copied
    // records and their graphics, or the texts of page mode.  The cells',
    // the load's and the footer's handlers may free the grid.
    const rtl::TFreeWatch alive(this);
    RemoveLoadedGraphics();
    if (alive.Gone()) return;
    for (int r = FixedRows(); !alive.Gone() && r < RowCount(); ++r)
        for (int c = 0; !alive.Gone() && c < ColCount(); ++c) SetCells(c, r, "");
    if (alive.Gone()) return;
    if (IsDataSetActive()) LinkActiveChanged(true);
    if (alive.Gone()) return;
    // The footer sums what the cells now hold.
    if (FloatingFooter()->Visible() && !Designing() &&
        !ComponentState().Contains(rtl::TComponentStateItem::csLoading))
        for (int c = FixedCols(); !alive.Gone() && c < ColCount(); ++c) CalcFooter(c);
}

void TDBExGrid::SetShowMemoFields(bool value)
{
    FShowMemoFields = value;
    const rtl::TFreeWatch alive(this);  // the load's handlers may free the grid
    if (!FPageMode && IsDataSetActive()) LoadAllRecords();
    if (!alive.Gone()) Invalidate();
}

void TDBExGrid::SetShowBooleanFields(bool value)
{
    if (value == FShowBooleanFields) return;
    FShowBooleanFields = value;
    // The load's and the cells' handlers may free the grid.
    const rtl::TFreeWatch alive(this);
    if (!FPageMode && IsDataSetActive()) {
        if (value) {
            LoadAllRecords();
        } else {
            // The check boxes of Boolean fields become their texts.
            for (int r = FixedRows(); !alive.Gone() && r < RowCount(); ++r)
                for (int c = 0; !alive.Gone() && c < ColCount(); ++c) {
                    bool state = false;
                    if (TExStringGrid::GetCellType(c, r) == TCellType::ctCheckBox && GetCheckBoxState(c, r, state)) {
                        RemoveCheckBox(c, r);
                        if (!alive.Gone()) SetCells(c, r, state ? "True" : "False");
                    }
                }
        }
    }
    if (!alive.Gone()) Invalidate();
}

void TDBExGrid::SetShowPictureFields(bool value)
{
    if (value == FShowPictureFields) return;
    FShowPictureFields = value;
    // On: the pictures are loaded; off: they give way to "(GRAPHIC)".
    const rtl::TFreeWatch alive(this);  // the load's handlers may free the grid
    if (!FPageMode && IsDataSetActive()) LoadAllRecords();
    if (!alive.Gone()) Invalidate();
}

void TDBExGrid::SetDataSetType(TDataSetType value)
{
    if (value == FDataSetType) return;
    FDataSetType = value;
    db::TDataSet* ds = LinkedDataSet();
    if (ds && ds->Active()) {
        ds->Close();
        ds->Open();
    }
}

// ------------------------------------------------------- hooks by column

void TDBExGrid::GetCellColor(int aCol, int aRow, grid::TGridDrawState state, gui::TBrush* brush, gui::TFont* font)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aCol >= FixedCols() && aCol < ColCount() + NumHiddenColumns() - FixedRightCols() &&
        aRow < RowCount() - FixedFooters()) {
        if (item->Fixed())
            brush->SetColor(FixedColor());
        else if (aRow >= FixedRows() && !(item->ShowBands() && Bands()->Active()))
            brush->SetColor(item->Color());
        font->Assign(aRow < FixedRows() ? item->HeaderFont() : item->Font());
    }
    TExStringGrid::GetCellColor(aCol, aRow, state, brush, font);
}

// On paper a column's data cells take its print colour and print font; the
// other cells of the column the print settings' fixed font.  A cell with
// properties of its own keeps them.
void TDBExGrid::GetCellPrintColor(int aCol, int aRow, grid::TGridDrawState state, gui::TBrush* brush,
                                  gui::TFont* font)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && !HasCellProperties(aCol, aRow)) {
        const bool data = aCol >= FixedCols() && aCol < ColCount() - FixedRightCols() && aRow >= FixedRows() &&
                          aRow < RowCount() - FixedFooters();
        if (data) {
            if (item->Fixed()) brush->SetColor(FixedColor());
            else if (!(item->ShowBands() && Bands()->Active() && Bands()->Print())) brush->SetColor(item->PrintColor());
            font->Assign(item->PrintFont());
        } else {
            font->Assign(PrintSettings()->FixedFont());
        }
    }
    TExStringGrid::GetCellPrintColor(aCol, aRow, state, brush, font);
}

void TDBExGrid::QueryCellAlignment(int aCol, int aRow, grid::TAlignment& hAlign, grid::TVAlignment& vAlign)
{
    if (TDBGridColumnItem* item = ItemAt(aCol))
        hAlign = aRow < FixedRows() ? item->HeaderAlignment() : item->Alignment();
    TExStringGrid::QueryCellAlignment(aCol, aRow, hAlign, vAlign);
}

bool TDBExGrid::SortsByStoredText(int aCol)
{
    if (FPageMode && LinkedDataSet()) return false;
    const TDBGridColumnItem* item = ItemAt(aCol);
    if (!item) return true;
    return SortSettings()->AutoFormat() && item->SortStyle() == grid::TSortStyle::ssAutomatic &&
           item->SortPrefix().empty() && item->SortSuffix().empty();
}

void TDBExGrid::GetColumnFormat(int aCol, grid::TSortStyle& style, std::string& prefix, std::string& suffix)
{
    if (TDBGridColumnItem* item = ItemAt(aCol)) {
        style = item->SortStyle();
        prefix = item->SortPrefix();
        suffix = item->SortSuffix();
    }
    TExStringGrid::GetColumnFormat(aCol, style, prefix, suffix);
}

void TDBExGrid::GetCellEditorType(int aCol, int aRow, grid::TEditorType& editor)
{
    if (TDBGridColumnItem* item = ItemAt(aCol)) editor = item->Editor();
    TExStringGrid::GetCellEditorType(aCol, aRow, editor);
}

void TDBExGrid::IsFixedCell(int aCol, int aRow, bool& isFixed)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aCol >= FixedCols() && aRow >= FixedRows()) isFixed = item->Fixed();
    TExStringGrid::IsFixedCell(aCol, aRow, isFixed);
}

void TDBExGrid::IsPasswordCell(int aCol, int aRow, bool& isPassword)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aRow >= FixedRows()) isPassword = item->Password();
    TExStringGrid::IsPasswordCell(aCol, aRow, isPassword);
}

void TDBExGrid::CanEditCell(int aCol, int aRow, bool& canEdit)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && item->ReadOnly()) canEdit = false;
    TExStringGrid::CanEditCell(aCol, aRow, canEdit);
}

// The string grid's answer is its own CheckTrue (then the event); in a
// column's data cells the column's CheckTrue takes its place.
void TDBExGrid::GetCheckTrue(int aCol, int aRow, std::string& value)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || aRow < FixedRows() || aCol < FixedCols()) {
        TExStringGrid::GetCheckTrue(aCol, aRow, value);
        return;
    }
    value = item->CheckTrue();
    if (const auto handler = OnGetCheckTrue) handler(this, aCol, aRow, value);
}

void TDBExGrid::GetCheckFalse(int aCol, int aRow, std::string& value)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || aRow < FixedRows() || aCol < FixedCols()) {
        TExStringGrid::GetCheckFalse(aCol, aRow, value);
        return;
    }
    value = item->CheckFalse();
    if (const auto handler = OnGetCheckFalse) handler(this, aCol, aRow, value);
}

void TDBExGrid::GetCellBorder(int aCol, int aRow, gui::TPen* pen, grid::TCellBorders& borders)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aCol >= FixedCols() && aRow >= FixedRows()) {
        borders = item->Borders();
        pen->Assign(item->BorderPen());
    }
    TExStringGrid::GetCellBorder(aCol, aRow, pen, borders);
}

void TDBExGrid::GetCellPrintBorder(int aCol, int aRow, gui::TPen* pen, grid::TCellBorders& borders)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aCol >= FixedCols() && aRow >= FixedRows()) {
        borders = item->PrintBorders();
        pen->Assign(item->PrintBorderPen());
    }
    TExStringGrid::GetCellPrintBorder(aCol, aRow, pen, borders);
}

bool TDBExGrid::HasCombo(int aCol, int aRow)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (item && aCol >= FixedCols() && aRow >= FixedRows() &&
        (item->Editor() == grid::TEditorType::edComboEdit || item->Editor() == grid::TEditorType::edComboList))
        return true;
    return TExStringGrid::HasCombo(aCol, aRow);
}

void TDBExGrid::GetFormattedCellText(int aCol, int aRow, std::string& text)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || item->FloatFormat().empty()) {
        TExStringGrid::GetFormattedCellText(aCol, aRow, text);
        return;
    }
    text = GetShownCellText(aCol, aRow);
    const std::string trimmed = rtl::Trim(text);
    const int kind = gridbase::ClassifyNumberText(trimmed);
    if (kind != gridbase::ntInteger && kind != gridbase::ntDecimal) return;
    bool isFloat = true;
    std::string fmt = item->FloatFormat();
    if (const auto handler = OnGetFloatFormat) handler(this, aCol, aRow, isFloat, fmt);
    if (!isFloat) return;
    try {
        const long double value = rtl::StrToFloat(gridbase::ExtractNumberText(trimmed));
        if (fmt.find('d') != std::string::npos) text = rtl::Format(fmt, static_cast<long long>(std::llround(value)));
        else text = rtl::Format(fmt, value);
    } catch (...) {
        // A format that does not fit the value leaves the text as it is.
    }
}

void TDBExGrid::ColumnHeadersChanged()
{
    rtl::TStringList* headers = ColumnHeaders();
    for (int i = 0; i < headers->Count() && i < FColumnCollection->Count(); ++i)
        FColumnCollection->Items(i)->FHeader = (*headers)[i];
    TExStringGrid::ColumnHeadersChanged();
}

std::string TDBExGrid::GetEditMask(int aCol, int aRow)
{
    const rtl::TFreeWatch self(this);  // the mask's handler may free the grid
    const std::string own = TExStringGrid::GetEditMask(aCol, aRow);
    if (self.Gone()) return own;
    TDBGridColumnItem* item = ItemAt(aCol);
    return own.empty() && item ? item->EditMask() : own;
}

} // namespace gridio
