// TDBExGrid: the column items (a column's field, header, editor, look and
// check-box, picture and progress settings) and the column collection that
// keeps them in step with the grid's columns.
#include <cstdint>
#include <memory>
#include <string>

#include "grid/ExEditLink.h"
#include "gridio/DBExGrid.h"
#include "gridio/DBExGridShared.h"
#include "platform/db/DataSetScopes.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

namespace {

using dbexgrid::Upper;

} // namespace

// ------------------------------------------------------------- column item

TDBGridColumnItem::TDBGridColumnItem(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection),
      FFont(std::make_unique<gui::TFont>()),
      FComboItems(std::make_unique<rtl::TStringList>()),
      FPrintFont(std::make_unique<gui::TFont>()),
      FBorderPen(std::make_unique<gui::TPen>()),
      FPrintBorderPen(std::make_unique<gui::TPen>()),
      FFilter(std::make_unique<rtl::TStringList>()),
      FHeaderFont(std::make_unique<gui::TFont>())
{
    FBorderPen->SetWidth(1);
    FBorderPen->SetColor(0xC0C0C0);
    FPrintBorderPen->SetWidth(1);
    FPrintBorderPen->SetColor(gui::clBlack);
    FPrintBorders = grid::TCellBorders{grid::TCellBorder::cbTop, grid::TCellBorder::cbLeft,
                                       grid::TCellBorder::cbRight, grid::TCellBorder::cbBottom};
    // The grid's look is copied only for an item made inside a collection.
    if (TDBExGrid* g = Grid()) {
        FFont->Assign(g->Font());
        FHeaderFont->Assign(g->Font());
        FPrintFont->Assign(g->Font());
        FColor = g->Color();
    }
    // The look of the column changes with its fonts and border pen; the
    // filter entries are shown by the header's drop-down button.
    const auto changed = [this](rtl::TObject*) { Changed(false); };
    FFont->OnChange = changed;
    FHeaderFont->OnChange = changed;
    FBorderPen->OnChange = changed;
    FFilter->OnChange = [this](rtl::TObject*) {
        if (TDBExGrid* g = Grid()) g->Invalidate();
    };
}

TDBGridColumnItem::~TDBGridColumnItem()
{
    // The owned objects tell nobody while they go.
    FFont->OnChange = nullptr;
    FHeaderFont->OnChange = nullptr;
    FBorderPen->OnChange = nullptr;
    FFilter->OnChange = nullptr;
}

TDBExGrid* TDBGridColumnItem::Grid() const
{
    auto* c = dynamic_cast<TDBGridColumnCollection*>(Collection());
    return c ? c->Grid() : nullptr;
}

std::string TDBGridColumnItem::DisplayName() const
{
    return FFieldName.empty() ? "Column " + std::to_string(Index()) : FFieldName;
}

void TDBGridColumnItem::SetFieldName(const std::string& value)
{
    db::TField* found = nullptr;
    TDBExGrid* g = Grid();
    // While a form stream is read the data set's fields are not known yet.
    if (g && g->LinkedDataSet() && !value.empty() &&
        !g->ComponentState().Contains(rtl::TComponentStateItem::csLoading))
        found = g->LinkedDataSet()->FindField(value);
    FFieldName = value;
    FField = found;
    Retargeted();
    Changed(false);
}

void TDBGridColumnItem::SetHTMLTemplate(const std::string& v)
{
    FHTMLTemplate = v;
    Retargeted();
    Changed(false);
}

void TDBGridColumnItem::Retargeted()
{
    if (TDBExGrid* g = Grid()) ++g->FColumnTargets;
}

db::TField* TDBGridColumnItem::Field()
{
    if (!FField && !FFieldName.empty()) {
        TDBExGrid* g = Grid();
        db::TDataSet* ds = g ? g->LinkedDataSet() : nullptr;
        if (ds && (ds->Active() || !ds->DefaultFields())) FField = ds->FindField(FFieldName);
    }
    return FField;
}

void TDBGridColumnItem::SetField(db::TField* value)
{
    if (value == FField) return;
    FField = value;
    if (value) FFieldName = value->FullName();
    Changed(false);
}

int TDBGridColumnItem::Width() const
{
    TDBExGrid* g = Grid();
    return g && !FWidthPending ? g->GetAllColWidths(Index()) : FWidth;
}

void TDBGridColumnItem::SetWidth(int value)
{
    FWidth = value;
    TDBExGrid* g = Grid();
    // An item ahead of the grid's columns (a stream reads the items after
    // the count of shown columns) keeps its width until its column exists.
    FWidthPending = g && Index() >= g->StoreColCount();
    if (g && !FWidthPending) g->SetAllColWidths(Index(), value);
}

void TDBGridColumnItem::SetHeader(const std::string& value)
{
    FHeader = value;
    TDBExGrid* g = Grid();
    if (!g) return;
    if (g->PageMode())
        g->Invalidate();
    else if (Index() < g->ColCount() + g->NumHiddenColumns())
        g->SetCells(Index(), 0, value);
}

void TDBGridColumnItem::SetEditor(grid::TEditorType v)
{
    if (v == FEditor) return;
    const bool repaint = v == grid::TEditorType::edDataCheckBox || FEditor == grid::TEditorType::edDataCheckBox;
    FEditor = v;
    if (repaint && Grid()) Grid()->Invalidate();
}

void TDBGridColumnItem::SetBorderPen(const gui::TPen* v)
{
    if (v) FBorderPen->Assign(v);
}

void TDBGridColumnItem::SetPrintBorderPen(const gui::TPen* v)
{
    if (v) FPrintBorderPen->Assign(v);
}

void TDBGridColumnItem::SetComboItems(const rtl::TStringList* v)
{
    if (v) FComboItems->Assign(v);
    else FComboItems->Clear();
}

void TDBGridColumnItem::SetFilter(const rtl::TStringList* v)
{
    if (v) FFilter->Assign(v);
    else FFilter->Clear();
}

void TDBGridColumnItem::SetEditLink(grid::TEditLink* v)
{
    if (v == FEditLink) return;
    TDBExGrid* g = Grid();
    if (FEditLink && g) FEditLink->RemoveFreeNotification(g);
    FEditLink = v;
    // The grid hears when the link goes, and clears it from its columns.
    if (v && g) v->FreeNotification(g);
}

void TDBGridColumnItem::SetColumnPopup(gui::TPopupMenu* v)
{
    FColumnPopup = v;
    // The grid hears when the menu goes, and clears it from its columns.
    if (v && Grid()) v->FreeNotification(Grid());
}

void TDBGridColumnItem::SetFloatFormat(const std::string& v)
{
    FFloatFormat = v;
    if (Grid()) Grid()->Invalidate();
}

void TDBGridColumnItem::SetPictureField(bool v)
{
    if (v && (FCheckBoxField || FProgressField))
        throw rtl::Exception("Can not assign true when CheckBoxField or ProgressField is also true.");
    FPictureField = v;
    Changed(false);
}

void TDBGridColumnItem::SetCheckBoxField(bool v)
{
    if (v && (FPictureField || FProgressField))
        throw rtl::Exception("Can not assign true when PictureField or ProgressField is also true.");
    // Copied cells of a full load become check boxes (or plain texts again).
    TDBExGrid* g = Grid();
    TCellWalk walk = TCellWalk::cwDone;
    if (v != FCheckBoxField && g && !g->PageMode() && g->IsDataSetActive()) walk = SetLoadedCheckBoxes(g, v);
    if (walk == TCellWalk::cwGone) return;
    FCheckBoxField = v;
    Changed(false);
    // A handler reshaped the data set under the walk and the grid loaded it
    // again without this setting: the load shows the records it now holds.
    if (walk == TCellWalk::cwReshaped && g->IsDataSetActive()) g->Reload();
}

// The cells' handlers may free the grid, and this column with it (cwGone).
// A handler that frees, closes, reopens, filters or otherwise reshapes the
// data set reloads the grid: the cells walked are stale and the walk stops
// (cwReshaped while this column stands, cwGone otherwise).
TDBGridColumnItem::TCellWalk TDBGridColumnItem::SetLoadedCheckBoxes(TDBExGrid* g, bool v)
{
    const rtl::TFreeWatch alive(g);
    const db::TDataSetWatch data(g->LinkedDataSet());
    const uint64_t stamp = data.DataSet()->ShapeStamp();
    const int col = Index();
    const auto held = [&] {
        return !alive.Gone() && col < g->Columns()->Count() && g->Columns()->Items(col) == this && col < g->ColCount();
    };
    const auto reshaped = [&] {
        return !data.DataSet() || data.DataSet() != g->LinkedDataSet() || data.DataSet()->ShapeStamp() != stamp;
    };
    const std::string checkTrue = FCheckTrue, checkFalse = FCheckFalse;
    for (int r = g->FixedRows(); held() && !reshaped() && r < g->RowCount() - g->FixedFooters(); ++r) {
        if (!v) {
            g->RemoveCheckBox(col, r);
            continue;
        }
        const bool state = Upper(g->Cells(col, r)) == Upper(checkTrue);
        if (!held() || reshaped()) break;
        try {
            g->AddCheckBox(col, r, state, true);
        } catch (const std::exception&) {
            // The reload a handler caused took the cell away.
            if (!held() || !reshaped()) throw;
            break;
        }
        if (held() && !reshaped()) g->SetCells(col, r, state ? checkTrue : checkFalse);
    }
    if (!held()) return TCellWalk::cwGone;
    return reshaped() ? TCellWalk::cwReshaped : TCellWalk::cwDone;
}

void TDBGridColumnItem::SetProgressField(bool v)
{
    if (v && (FCheckBoxField || FPictureField))
        throw rtl::Exception("Can not assign true when CheckBoxField or PictureField is also true.");
    FProgressField = v;
    Changed(false);
}

void TDBGridColumnItem::AssignVisuals(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TDBGridColumnItem*>(source);
    if (!s) return;
    FAlignment = s->FAlignment;
    FBorderPen->Assign(s->FBorderPen.get());
    FBorders = s->FBorders;
    FCheckFalse = s->FCheckFalse;
    FCheckTrue = s->FCheckTrue;
    FComboItems->Assign(s->FComboItems.get());
    FEditLength = s->FEditLength;
    FEditMask = s->FEditMask;
    FEditor = s->FEditor;
    FFixed = s->FFixed;
    FHeaderFont->Assign(s->FHeaderFont.get());
    FHeaderAlignment = s->FHeaderAlignment;
    FPassword = s->FPassword;
    FPrintBorderPen->Assign(s->FPrintBorderPen.get());
    FPrintBorders = s->FPrintBorders;
    FPrintColor = s->FPrintColor;
    FPrintFont->Assign(s->FPrintFont.get());
    FReadOnly = s->FReadOnly;
    FSortStyle = s->FSortStyle;
    FSortPrefix = s->FSortPrefix;
    FSortSuffix = s->FSortSuffix;
    FSpinMax = s->FSpinMax;
    FSpinMin = s->FSpinMin;
    FSpinStep = s->FSpinStep;
    FShowBands = s->FShowBands;
    FMinSize = s->FMinSize;
    FMaxSize = s->FMaxSize;
    FAutoMinSize = s->FAutoMinSize;
    FAutoMaxSize = s->FAutoMaxSize;
    FFilter->Assign(s->FFilter.get());
    FFilterCaseSensitive = s->FFilterCaseSensitive;
    FDefIdx = s->FDefIdx;
    FFloatFormat = s->FFloatFormat;
    FHTMLTemplate = s->FHTMLTemplate;
    FColumnPopup = s->FColumnPopup;
    SetEditLink(s->FEditLink);
    FWidth = s->Width();
    if (TDBExGrid* g = Grid()) {
        FColor = g->Color();
        FFont->Assign(g->Font());
    }
}

void TDBGridColumnItem::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TDBGridColumnItem*>(source);
    if (!s) return;
    AssignVisuals(source);
    SetFieldName(s->FFieldName);
    FHeader = s->FHeader;
    FColor = s->FColor;
    FFont->Assign(s->FFont.get());
    FTag = s->FTag;
    FName = s->FName;
    FPictureField = s->FPictureField;
    FCheckBoxField = s->FCheckBoxField;
    FProgressField = s->FProgressField;
    FDataImageField = s->FDataImageField;
    FProgressColor = s->FProgressColor;
    FProgressBKColor = s->FProgressBKColor;
    FProgressTextColor = s->FProgressTextColor;
    FProgressTextBKColor = s->FProgressTextBKColor;
    FShowUnicode = s->FShowUnicode;
    FPictureStretch = s->FPictureStretch;
}

// -------------------------------------------------------- column collection

TDBGridColumnCollection::TDBGridColumnCollection(TDBExGrid* owner)
    : rtl::TCollection(TDBGridColumnItem::StaticClassInfo()), FOwner(owner)
{
}

rtl::TPersistent* TDBGridColumnCollection::GetOwner() const { return FOwner; }

TDBGridColumnItem* TDBGridColumnCollection::Add()
{
    auto* item = static_cast<TDBGridColumnItem*>(TCollection::Add());
    if (Count() > 1) item->AssignVisuals(Items(Count() - 2));
    return item;
}

TDBGridColumnItem* TDBGridColumnCollection::Insert(int index)
{
    return static_cast<TDBGridColumnItem*>(TCollection::Insert(index));
}

bool TDBGridColumnCollection::HasFieldsDefined() const
{
    for (int i = 0; i < Count(); ++i)
        if (!Items(i)->FieldName().empty()) return true;
    return false;
}

void TDBGridColumnCollection::Update(rtl::TCollectionItem* item)
{
    TCollection::Update(item);
    if (FNoRecursiveUpdate || !FOwner || FInPlaceReads > 0) return;
    // The whole list read from a form stream.
    if (!item && FOwner->ComponentState().Contains(rtl::TComponentStateItem::csLoading)) FItemsRead = Count();
    const int n = Count() - FOwner->NumHiddenColumns();
    if (FOwner->ColCount() != n && n > FOwner->FixedCols()) FOwner->TExStringGrid::SetColCount(n);
    ApplyPendingWidths();
    FOwner->Invalidate();
}

void TDBGridColumnCollection::ApplyPendingWidths()
{
    for (int i = 0; i < Count() && i < FOwner->StoreColCount(); ++i) {
        // An item announces itself from its base's constructor: while it is
        // still being made it is no column item yet, and has no width kept.
        auto* item = dynamic_cast<TDBGridColumnItem*>(TCollection::Items(i));
        if (!item || !item->FWidthPending) continue;
        item->FWidthPending = false;
        FOwner->SetAllColWidths(i, item->FWidth);
    }
}

void TDBGridColumnCollection::SetOrganization()
{
    if (!FOwner) return;
    rtl::TRestoreOnExit noRecursion(FNoRecursiveUpdate, true);
    const int want = FOwner->ColCount() + FOwner->NumHiddenColumns();
    while (Count() < want) TCollection::Add();
    while (Count() > want && Count() > 0 && FInPlaceReads == 0) Delete(Count() - 1);
    for (int i = 0; i < Count(); ++i) Items(i)->FDefIdx = i;
    ApplyPendingWidths();
}

void TDBGridColumnCollection::EndInPlaceRead(int count)
{
    if (count >= 0 && FOwner && FInPlaceReads > 0) {
        const int n = count - FOwner->NumHiddenColumns();
        if (n > FOwner->FixedCols() && FOwner->ColCount() < n) FOwner->TExStringGrid::SetColCount(n);
    }
    if (FInPlaceReads > 0) --FInPlaceReads;
    if (count >= 0) {
        BeginUpdate();
        auto updated = rtl::OnScopeExitCallingOut([this] { EndUpdate(); });
        while (Count() > count) Delete(Count() - 1);
        while (Count() < count) TCollection::Add();
        FItemsRead = count;
    }
    SetOrganization();  // a count the grid cannot take (below its fixed columns) is made whole again
}

int TDBGridColumnCollection::ItemsRead() const
{
    if (!FOwner) return -1;
    const rtl::TComponentState state = FOwner->ComponentState();
    const bool reading = state.Contains(rtl::TComponentStateItem::csReading) ||
                         state.Contains(rtl::TComponentStateItem::csLoading);
    return reading ? FItemsRead : -1;
}

void TDBGridColumnCollection::ResetOrganization()
{
    if (!FOwner) return;
    bool moved = true;
    int guard = Count() * Count() + 1;
    while (moved && guard-- > 0) {
        moved = false;
        for (int i = 0; i < Count(); ++i) {
            if (Items(i)->DefIdx() < i) {
                FOwner->MoveColumn(i, Items(i)->DefIdx());
                moved = true;
                break;
            }
        }
    }
}

} // namespace gridio
