// The cross-tab view: its templates, levels, switches, matrix phases,
// styles, events and report-run steps, and the registration of the classes.
#include <algorithm>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassProps.h"
#include "report/qlrDMPClass.h"
#include "report/qlrDsgnIntf.h"
#include "report/qlrRes.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"
#include "reportout/qlrCross.h"
#include "reportout/qlrCrossRTTI.h"
#include "script/qs_iinterpreter.h"

namespace qlr {

namespace {

enum MemoKind { mkCellHeader, mkCell, mkHeader, mkTotal, mkCorner };

const TqlrFrameTypes kAllSides{TqlrFrameType::ftLeft, TqlrFrameType::ftRight, TqlrFrameType::ftTop,
                              TqlrFrameType::ftBottom};

} // namespace

// Builds the fixed templates and starts at one level each for cells, columns and rows. DotMatrix
// is decided before any NewMemo call, so every template is created as the matching memo type. The
// setters are called by their qualified names; each one adds the templates its level needs, and
// the corner list grows from the three made here to four.
TqlrCustomCrossView::TqlrCustomCrossView(rtl::TComponent* owner)
    : TqlrView(owner), FCellFields(std::make_unique<rtl::TStringList>()),
      FColumnFields(std::make_unique<rtl::TStringList>()), FRowFields(std::make_unique<rtl::TStringList>())
{
    FBaseName = "Cross";
    FComponentStyle.Exclude(TqlrComponentStyleItem::csPreviewVisible);
    FComponentStyle.Include(TqlrComponentStyleItem::csContainer);
    Frame()->SetTyp(kAllSides);
    SetColor(gui::clWhite);
    FCellFunctions.fill(TqlrCrossFunction::cfSum);
    FColumnSort.fill(TqlrCrossSortOrder::soAscending);
    FRowSort.fill(TqlrCrossSortOrder::soAscending);
    if (dynamic_cast<TqlrDMPPage*>(Page())) {
        DotMatrix = true;
        GapX = GapY = 0;
    }
    // Corner templates 0 to 2 always exist: 0 gives the corner's caption, 1 the column header's
    // caption, and 2 the corner entry for cell headers on rows. Entries from 3 on, one per row
    // level, are added by SetRowLevels.
    for (int i = 0; i < 3; ++i) FCornerMemos.push_back(NewMemo(mkCorner, i));
    TqlrCustomCrossView::SetCellLevels(1);
    TqlrCustomCrossView::SetColumnLevels(1);
    TqlrCustomCrossView::SetRowLevels(1);
}

// The trees and collections are released first because the trees keep raw pointers to the
// templates (FMemo, and the FMemos and FTotalMemos copies). Only then are the templates deleted,
// since the view owns them.
TqlrCustomCrossView::~TqlrCustomCrossView()
{
    FRows.reset();
    FColumns.reset();
    FRowHeader.reset();
    FColumnHeader.reset();
    FCorner.reset();
    for (auto* list : {&FCellMemos, &FCellHeaderMemos, &FColumnMemos, &FColumnTotalMemos, &FCornerMemos, &FRowMemos,
                       &FRowTotalMemos})
        for (TqlrCustomMemoView* m : *list) delete m;
}

// Returns a template with no owner, which the caller's list must delete. Every template gets
// rfDontDelete; header templates also get rfDontEdit. Total templates get bold text, "Grand Total"
// at index 0 and "Total" elsewhere, and are the only ones made with expressions on.
TqlrCustomMemoView* TqlrCustomCrossView::NewMemo(int kind, int index)
{
    TqlrCustomMemoView* m = DotMatrix ? static_cast<TqlrCustomMemoView*>(new TqlrDMPMemoView(nullptr))
                                      : static_cast<TqlrCustomMemoView*>(new TqlrMemoView(nullptr));
    m->Frame()->SetTyp(kAllSides);
    m->SetVAlign(TqlrVAlign::vaCenter);
    m->SetAllowExpressions(false);
    TqlrRestrictions r{TqlrRestriction::rfDontDelete};
    switch (kind) {
    case mkCellHeader: break;
    case mkCell: m->SetHAlign(TqlrHAlign::haRight); break;
    case mkHeader:
        m->SetHAlign(TqlrHAlign::haCenter);
        r.Include(TqlrRestriction::rfDontEdit);
        break;
    case mkTotal:
        m->SetHAlign(TqlrHAlign::haCenter);
        m->SetAllowExpressions(true);
        m->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
        m->SetText(index == 0 ? "Grand Total" : "Total");
        break;
    case mkCorner: m->SetHAlign(TqlrHAlign::haCenter); break;
    }
    m->SetRestrictions(r);
    return m;
}

// --------------------------------------------------------------------- levels

namespace {

// Gives one cell template per cell level for every pairing of a row level or the row total with a
// column level or the column total. For example, 2 cells, 1 column and 1 row give 2*2*2 = 8.
std::size_t CellMemosAt(int cellLevels, int columnLevels, int rowLevels)
{
    return static_cast<std::size_t>(cellLevels) * static_cast<std::size_t>(rowLevels + 1) *
           static_cast<std::size_t>(columnLevels + 1);
}

// Gives one cell header per cell level for each level of the deeper header plus its total. For
// example, 2 cells, 3 rows and 1 column give (3+1)*2 = 8.
std::size_t CellHeaderMemosAt(int cellLevels, int columnLevels, int rowLevels)
{
    return static_cast<std::size_t>(std::max(rowLevels, columnLevels) + 1) * static_cast<std::size_t>(cellLevels);
}

// Deletes the templates past count.
void CutTo(std::vector<TqlrCustomMemoView*>& memos, std::size_t count)
{
    // The vector holds raw pointers, so the surplus templates are deleted before the vector is
    // shrunk. A count at or above the current size changes nothing.
    for (std::size_t i = count; i < memos.size(); ++i) delete memos[i];
    if (memos.size() > count) memos.resize(count);
}

// Defined in the persistence section below, where the XML writing it uses is set up.
std::size_t WrittenSize(TqlrCustomMemoView* m);

} // namespace

// Grows the cell and cell-header lists to the sizes the current levels need. It shrinks them only
// outside a print or build, so during a run the lists can hold more templates than the levels call
// for.
void TqlrCustomCrossView::FitCellMemos()
{
    const std::size_t cells = CellMemosAt(FCellLevels, FColumnLevels, FRowLevels);
    const std::size_t headers = CellHeaderMemosAt(FCellLevels, FColumnLevels, FRowLevels);
    // A run (and the script it fills) holds the templates it uses: they stay
    // until the levels are set again outside it.
    if (!FPrinting && !FBuilding) {
        CutTo(FCellMemos, cells);
        CutTo(FCellHeaderMemos, headers);
        FAllMemos.clear();  // the templates drawn last; the next drawing lists them again
    }
    while (FCellMemos.size() < cells) FCellMemos.push_back(NewMemo(mkCell, static_cast<int>(FCellMemos.size())));
    while (FCellHeaderMemos.size() < headers)
        FCellHeaderMemos.push_back(NewMemo(mkCellHeader, static_cast<int>(FCellHeaderMemos.size())));
}

// Called by each level setter before it stores the new value, so when this throws the levels and
// templates stay as they were. For levels 1,1,1 with four corner templates, the count is 4 + 2 + 2
// + 2 + 4 = 14 templates.
void TqlrCustomCrossView::CheckTemplatesFit(int cellLevels, int columnLevels, int rowLevels)
{
    // Every template is written with all its values, as hex text in the
    // view's tag (WriteMemosTo): each takes at least what a fresh one takes,
    // and its name (given at a run) up to the view's name and a list's name
    // and number.
    const std::size_t count = CellMemosAt(cellLevels, columnLevels, rowLevels) +
                              CellHeaderMemosAt(cellLevels, columnLevels, rowLevels) +
                              2 * static_cast<std::size_t>(std::max(columnLevels, 1)) +
                              2 * static_cast<std::size_t>(std::max(rowLevels, 1)) +
                              std::max(FCornerMemos.size(), static_cast<std::size_t>(rowLevels) + 3);
    // A fresh total template is used as the measure; the unique_ptr deletes it when the check
    // ends.
    const std::unique_ptr<TqlrCustomMemoView> fresh(NewMemo(mkTotal, 0));
    const std::size_t each = WrittenSize(fresh.get()) + Name().size() + 32;
    // Room for the view's other values in the same tag.
    constexpr std::size_t kOtherValues = std::size_t{1} << 20;
    // The factor 2 covers the hex text, which takes two characters per byte. For 14 templates of
    // 3000 bytes each, 2*14*3000 = 84000 must stay under the tag limit less the 1 MiB kept for the
    // other values.
    if (2 * count * each > kXMLMaxTagSize - kOtherValues)
        throw rtl::Exception(XMLTagTooLargeMessage(ClassName() + " \"" + Name() + "\""));
}

// Values outside 0..kCrossMaxLevels are ignored without notice; kCrossMaxLevels itself is
// accepted.
void TqlrCustomCrossView::SetCellLevels(int value)
{
    if (value < 0 || value > kCrossMaxLevels) return;
    CheckTemplatesFit(value, FColumnLevels, FRowLevels);
    FCellLevels = value;
    FitCellMemos();
}

void TqlrCustomCrossView::SetColumnLevels(int value)
{
    if (value < 0 || value > kCrossMaxLevels) return;
    CheckTemplatesFit(FCellLevels, value, FRowLevels);
    FColumnLevels = value;
    // At least one header and one total template exist even at zero levels. These lists only ever
    // grow; lowering the levels keeps the extra templates.
    const std::size_t n = static_cast<std::size_t>(std::max(value, 1));
    while (FColumnMemos.size() < n) FColumnMemos.push_back(NewMemo(mkHeader, static_cast<int>(FColumnMemos.size())));
    while (FColumnTotalMemos.size() < n)
        FColumnTotalMemos.push_back(NewMemo(mkTotal, static_cast<int>(FColumnTotalMemos.size())));
    FitCellMemos();
}

void TqlrCustomCrossView::SetRowLevels(int value)
{
    if (value < 0 || value > kCrossMaxLevels) return;
    CheckTemplatesFit(FCellLevels, FColumnLevels, value);
    FRowLevels = value;
    const std::size_t n = static_cast<std::size_t>(std::max(value, 1));
    while (FRowMemos.size() < n) FRowMemos.push_back(NewMemo(mkHeader, static_cast<int>(FRowMemos.size())));
    while (FRowTotalMemos.size() < n) FRowTotalMemos.push_back(NewMemo(mkTotal, static_cast<int>(FRowTotalMemos.size())));
    // Row level r uses corner template 3+r (see FinishMatrix), so the corner list needs value+3
    // entries.
    while (FCornerMemos.size() < static_cast<std::size_t>(value) + 3)
        FCornerMemos.push_back(NewMemo(mkCorner, static_cast<int>(FCornerMemos.size())));
    FitCellMemos();
}

namespace {

// A single level gives the bare stem ("Cell"); three levels give "Cell1", "Cell2", "Cell3"; zero
// leaves the list empty.
void NameList(rtl::TStringList* list, const std::string& stem, int n)
{
    list->Clear();
    if (n == 1) {
        list->Add(stem);
        return;
    }
    for (int i = 1; i <= n; ++i) list->Add(stem + std::to_string(i));
}

// Valid indexes into the per-level arrays are 0..kCrossMaxLevels-1.
bool InRange(int i) { return i >= 0 && i < kCrossMaxLevels; }

} // namespace

// An out-of-range index reads as cfNone and the sort getters read as soAscending. The setters
// ignore such an index.
TqlrCrossFunction TqlrCustomCrossView::CellFunctions(int i) const
{
    return InRange(i) ? FCellFunctions[static_cast<std::size_t>(i)] : TqlrCrossFunction::cfNone;
}
void TqlrCustomCrossView::SetCellFunctions(int i, TqlrCrossFunction v)
{
    if (InRange(i)) FCellFunctions[static_cast<std::size_t>(i)] = v;
}
TqlrCrossSortOrder TqlrCustomCrossView::ColumnSort(int i) const
{
    return InRange(i) ? FColumnSort[static_cast<std::size_t>(i)] : TqlrCrossSortOrder::soAscending;
}
void TqlrCustomCrossView::SetColumnSort(int i, TqlrCrossSortOrder v)
{
    if (InRange(i)) FColumnSort[static_cast<std::size_t>(i)] = v;
}
TqlrCrossSortOrder TqlrCustomCrossView::RowSort(int i) const
{
    return InRange(i) ? FRowSort[static_cast<std::size_t>(i)] : TqlrCrossSortOrder::soAscending;
}
void TqlrCustomCrossView::SetRowSort(int i, TqlrCrossSortOrder v)
{
    if (InRange(i)) FRowSort[static_cast<std::size_t>(i)] = v;
}

// A view cannot chain to itself. Moving the free notification from the old target to the new one
// lets Notification clear FNextCross when the target is freed.
void TqlrCustomCrossView::SetNextCross(TqlrCustomCrossView* v)
{
    if (v == this) return;
    if (FNextCross) FNextCross->RemoveFreeNotification(this);
    FNextCross = v;
    if (v) v->FreeNotification(this);
}

void TqlrCustomCrossView::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrView::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FNextCross) FNextCross = nullptr;
}

// ------------------------------------------------------------------ the phases

void TqlrCustomCrossView::BeginMatrix()
{
    // Refused while printing or building, because the phases walk FRows and FColumns, which this
    // replaces.
    if (FPrinting) throw rtl::Exception("The cross-tab " + Name() + " cannot start its matrix anew while it prints");
    if (FBuilding) throw rtl::Exception("The cross-tab " + Name() + " cannot start its matrix anew while it builds it");
    FRows.reset();
    FColumns.reset();
    // Zero levels still get one level in the collections and trees. FNoRows and FNoColumns record
    // that the level is only there to hold the data.
    FNoRows = FRowLevels == 0;
    FNoColumns = FColumnLevels == 0;
    const int cells = std::clamp(FCellLevels, 0, kCrossMaxLevels);
    // Only the row collection takes the cell count and the row sort; columns take only their own
    // sort.
    FRows = std::make_unique<TqlrCrossRows>(std::max(FRowLevels, 1), FRowSort, cells);
    FColumns = std::make_unique<TqlrCrossColumns>(std::max(FColumnLevels, 1), FColumnSort);
    MakeTrees();
}

// Rebuilds the corner and the two header trees from the current templates and switches. The new
// trees hold no totals, so FFinished goes back to false.
void TqlrCustomCrossView::MakeTrees()
{
    FRowHeader.reset();
    FColumnHeader.reset();
    FCorner.reset();
    FFinished = false;
    const int cells = std::clamp(FCellLevels, 0, kCrossMaxLevels);
    FCorner = std::make_unique<TqlrCrossCorner>(1);
    FCorner->FView = this;
    FCorner->FMemo = FCornerMemos[0];
    FCorner->FValue = rtl::Variant(FCornerMemos[0]->Text());

    FColumnHeader = std::make_unique<TqlrCrossColumnHeader>(cells);
    FColumnHeader->FView = this;
    // The header trees get copies of the template vectors, which hold the same pointers the view
    // owns and later deletes.
    FColumnHeader->FMemos = FColumnMemos;
    FColumnHeader->FTotalMemos = FColumnTotalMemos;
    FColumnHeader->FMemo = FCornerMemos[1];
    FColumnHeader->FValue = rtl::Variant(FCornerMemos[1]->Text());
    FColumnHeader->FLevelsCount = std::max(FColumnLevels, 1);
    FColumnHeader->FHasCellHeaders = cells >= 2 && PlainCells;
    FColumnHeader->FNoLevels = FNoColumns;
    FColumnHeader->FCorner = FCorner.get();

    FRowHeader = std::make_unique<TqlrCrossRowHeader>(cells);
    FRowHeader->FView = this;
    FRowHeader->FMemos = FRowMemos;
    FRowHeader->FTotalMemos = FRowTotalMemos;
    FRowHeader->FLevelsCount = std::max(FRowLevels, 1);
    FRowHeader->FHasCellHeaders = cells >= 2 && !PlainCells;
    FRowHeader->FNoLevels = FNoRows;
    FRowHeader->FCorner = FCorner.get();
    ApplyVisibility();
}

void TqlrCustomCrossView::ApplyVisibility()
{
    // The corner shows only when both headers are shown, the corner is switched on and the matrix
    // has row levels. Template 0 also needs column levels and ShowTitle.
    const bool corner = ShowCorner && ShowColumnHeader && ShowRowHeader && !FNoRows;
    FCorner->FVisible = corner;
    FCornerMemos[0]->SetVisible(corner && !FNoColumns && ShowTitle);
    // Corner template 2 is the caption over row-side cell headers, so it follows the same rule as
    // FHasCellHeaders on the row tree.
    FCornerMemos[2]->SetVisible(corner && FCellLevels >= 2 && !PlainCells);
    FColumnHeader->FVisible = ShowColumnHeader;
    FColumnTotalMemos[0]->SetVisible(ShowColumnTotal && !FNoColumns);
    FCornerMemos[1]->SetVisible(ShowTitle && FColumnHeader->FVisible);
    FColumnMemos[0]->SetVisible(FColumnHeader->FVisible && !FNoColumns);
    FRowHeader->FVisible = !FNoRows && ShowRowHeader;
    FRowTotalMemos[0]->SetVisible(ShowRowTotal && !FNoRows);
}

void TqlrCustomCrossView::EndMatrix()
{
    // The same RunPhase wrapper GetData uses for its steps.
    RunPhase([this] { FinishMatrix(); });
}

void TqlrCustomCrossView::FinishMatrix()
{
    if (FPrinting) throw rtl::Exception("The cross-tab " + Name() + " cannot finish its matrix anew while it prints");
    if (FBuilding) throw rtl::Exception("The cross-tab " + Name() + " cannot finish its matrix while it builds it");
    // A matrix that was never begun is begun here, so EndMatrix with no data still gives trees and
    // a layout.
    if (!FRows) BeginMatrix();
    const TFlagWhile building(FBuilding, FAlive);
    // A second finish on kept data first drops the totals the first one added. Without this the
    // totals would be inserted twice.
    if (FFinished) DropTotals();
    // From here the collections may hold totals: a later EndMatrix drops
    // them first, also after a raise midway.
    FFinished = true;
    // Totals are inserted before the corner items are added and before ComputeTotals, which
    // computes values for them. ComputeLayout runs last, once the totals and corner items exist.
    InsertTotals(FColumnHeader.get(), FColumns.get(), !FNoColumns, FColumnTotalMemos);
    InsertTotals(FRowHeader.get(), FRows.get(), !FNoRows, FRowTotalMemos);
    // One corner entry per row level, taken from corner templates 3 onward, then template 2 when
    // the row side carries the cell headers.
    for (int r = 0; r < FRowLevels; ++r) FCorner->AddCornerItem(FCornerMemos[static_cast<std::size_t>(3 + r)]);
    if (FRowHeader->FHasCellHeaders) FCorner->AddCornerItem(FCornerMemos[2]);
    ComputeTotals(FColumnHeader.get(), true);
    ComputeTotals(FRowHeader.get(), false);
    ComputeLayout();
}

// A finished matrix kept for more records (ClearBeforePrint off, or records
// added after EndMatrix): its totals are derived from the data items, so they
// go, with the trees and corner captions, and EndMatrix makes them anew.
void TqlrCustomCrossView::DropTotals()
{
    // Only items marked FIsTotal are removed; the data items stay, so adding records and finishing
    // again keeps the earlier data.
    const auto isTotal = [](const TqlrIndexItem& item) { return item.FIsTotal; };
    FRows->RemoveItems(isTotal);
    FColumns->RemoveItems(isTotal);
    MakeTrees();
}

// --------------------------------------------------------------------- styles

namespace {

void ApplyItem(TqlrStyles* style, const char* name, TqlrCustomMemoView* m)
{
    // A null template is skipped; the style item found for the name is applied as it is.
    if (m) m->ApplyStyle(style->Find(name));
}

// Creates the named style item when it is missing, then copies only the colour, font and frame
// from the template.
void WriteItem(TqlrStyles* style, const char* name, TqlrCustomMemoView* m)
{
    if (!m) return;
    TqlrStyleItem* item = style->Find(name);
    if (!item) {
        item = style->Add();
        item->SetName(name);
    }
    item->SetColor(m->Color());
    item->SetFont(m->Font());
    item->SetFrame(m->Frame());
}

} // namespace

void TqlrCustomCrossView::ApplyStyle(TqlrStyles* style)
{
    if (!style) return;
    // Every template in a list gets the same style item, except the total lists: index 0 takes the
    // grand-total style and the rest take the total style.
    for (TqlrCustomMemoView* m : FCellHeaderMemos) ApplyItem(style, "cellheader", m);
    for (TqlrCustomMemoView* m : FCellMemos) ApplyItem(style, "cell", m);
    for (TqlrCustomMemoView* m : FColumnMemos) ApplyItem(style, "column", m);
    for (std::size_t i = 0; i < FColumnTotalMemos.size(); ++i)
        ApplyItem(style, i == 0 ? "colgrand" : "coltotal", FColumnTotalMemos[i]);
    for (TqlrCustomMemoView* m : FRowMemos) ApplyItem(style, "row", m);
    for (std::size_t i = 0; i < FRowTotalMemos.size(); ++i)
        ApplyItem(style, i == 0 ? "rowgrand" : "rowtotal", FRowTotalMemos[i]);
    for (TqlrCustomMemoView* m : FCornerMemos) ApplyItem(style, "corner", m);
}

void TqlrCustomCrossView::GetStyle(TqlrStyles* style)
{
    if (!style) return;
    // Reads the look back from the first template of each list, and from the second total template
    // for the "coltotal" and "rowtotal" items. WriteItem skips any template that comes back null.
    WriteItem(style, "cellheader", CellHeaderMemos(0));
    WriteItem(style, "cell", CellMemos(0));
    WriteItem(style, "column", ColumnMemos(0));
    WriteItem(style, "colgrand", ColumnTotalMemos(0));
    WriteItem(style, "coltotal", ColumnTotalMemos(1));
    WriteItem(style, "row", RowMemos(0));
    WriteItem(style, "rowgrand", RowTotalMemos(0));
    WriteItem(style, "rowtotal", RowTotalMemos(1));
    WriteItem(style, "corner", CornerMemos(0));
}

// --------------------------------------------------------------------- events

// Each handler runs as a call-out of the phase: one that frees the view
// stops it (the handler's own copy of the event keeps the closure alive).

void TqlrCustomCrossView::DoCalcHeight(int rowIndex, long double& height)
{
    if (!OnBeforeCalcHeight) return;
    // The keys are worked out before the call-out so the handler gets them ready made. Height is
    // passed by reference, so the handler can change the height the caller uses.
    const TqlrOnCalcHeightEvent handler = OnBeforeCalcHeight;
    const rtl::Variant keys = GetRowIndexes(rowIndex);
    CallOut([&] { handler(rowIndex, keys, height); });
}

void TqlrCustomCrossView::DoCalcWidth(int columnIndex, long double& width)
{
    if (!OnBeforeCalcWidth) return;
    const TqlrOnCalcWidthEvent handler = OnBeforeCalcWidth;
    const rtl::Variant keys = GetColumnIndexes(columnIndex);
    CallOut([&] { handler(columnIndex, keys, width); });
}

void TqlrCustomCrossView::DoPrintCell(TqlrCustomMemoView* memo, int rowIndex, int columnIndex, int cellIndex,
                                      const rtl::Variant& value)
{
    if (!OnBeforePrintCell) return;
    const TqlrOnPrintCellEvent handler = OnBeforePrintCell;
    // Row and column keys are both worked out before the call-out; the handler receives the memo
    // it may restyle.
    const rtl::Variant rows = GetRowIndexes(rowIndex), columns = GetColumnIndexes(columnIndex);
    CallOut([&] { handler(memo, rowIndex, columnIndex, cellIndex, rows, columns, value); });
}

void TqlrCustomCrossView::DoPrintColumnHeader(TqlrCustomMemoView* memo, TqlrCrossHeader* node)
{
    if (!OnBeforePrintColumnHeader) return;
    const TqlrOnPrintHeaderEvent handler = OnBeforePrintColumnHeader;
    // The node's values are copied into locals before the call-out, so the handler does not read
    // them through the node.
    const rtl::Variant indexes = node->GetIndexes(), values = node->GetValues(), value = node->FValue;
    CallOut([&] { handler(memo, indexes, values, value); });
}

void TqlrCustomCrossView::DoPrintRowHeader(TqlrCustomMemoView* memo, TqlrCrossHeader* node)
{
    if (!OnBeforePrintRowHeader) return;
    const TqlrOnPrintHeaderEvent handler = OnBeforePrintRowHeader;
    const rtl::Variant indexes = node->GetIndexes(), values = node->GetValues(), value = node->FValue;
    CallOut([&] { handler(memo, indexes, values, value); });
}

// ----------------------------------------------------------------- report run

void TqlrCustomCrossView::UpdateMemoNames()
{
    // Names each template from the view's name, the list's stem and its position; for example, a
    // view named "Cross1" gets "Cross1Cell0". An object inside a template gets "Cross1Object"
    // followed by its Tag.
    const std::string base = Name();
    auto name = [&](std::vector<TqlrCustomMemoView*>& list, const char* stem, int visibleFrom) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            TqlrCustomMemoView* m = list[i];
            m->SetGapX(GapX);
            m->SetGapY(GapY);
            m->SetName(base + stem + std::to_string(i));
            // -1 leaves visibility alone. Corner templates are made visible from index 3, leaving
            // 0 to 2 to ApplyVisibility, and header and cell-header templates are all made
            // visible.
            if (visibleFrom >= 0 && static_cast<int>(i) >= visibleFrom) m->SetVisible(true);
            for (TqlrComponent* child : m->Objects()) child->SetName(base + "Object" + std::to_string(child->Tag()));
        }
    };
    name(FCellHeaderMemos, "CellHeader", 0);
    name(FCellMemos, "Cell", -1);
    name(FColumnMemos, "Column", 0);
    name(FColumnTotalMemos, "ColumnTotal", -1);
    name(FRowMemos, "Row", 0);
    name(FRowTotalMemos, "RowTotal", -1);
    name(FCornerMemos, "Corner", 3);
    // Expressions are switched off on the total templates for the run; NewMemo had switched them
    // on.
    for (auto* list : {&FColumnTotalMemos, &FRowTotalMemos})
        for (TqlrCustomMemoView* m : *list) m->SetAllowExpressions(false);
}

void TqlrCustomCrossView::BeforeStartReport()
{
    TqlrView::BeforeStartReport();
    // The names must be set first: the script registers each template under its name just below.
    UpdateMemoNames();
    // The templates lie outside the report's tree of objects, so the report
    // does not make them known to its script: they and the objects inside
    // them are added here, under the names just given.
    TqlrReport* report = Report();
    qs::TqsScript* script = report ? report->Script() : nullptr;
    if (!script) return;
    for (auto* list : {&FCellHeaderMemos, &FCellMemos, &FColumnMemos, &FColumnTotalMemos, &FRowMemos,
                       &FRowTotalMemos, &FCornerMemos})
        for (TqlrCustomMemoView* m : *list) {
            script->AddObject(m->Name(), m);
            for (TqlrComponent* child : m->Objects()) script->AddObject(child->Name(), child);
        }
}

void TqlrCustomCrossView::BeforePrint()
{
    TqlrView::BeforePrint();
    // Without ClearBeforePrint the matrix keeps its earlier records, and FinishMatrix drops the
    // old totals before it makes new ones.
    if (ClearBeforePrint) BeginMatrix();
}

void TqlrCustomCrossView::GetData()
{
    TqlrView::GetData();
    // The progress messages and FillMatrix are call-outs, since they run a caller's code.
    // FinishMatrix runs even when the cross is not valid and no data was filled, so an empty
    // matrix still gets its trees and layout before PrintMatrix.
    RunPhase([this] {
        TqlrReport* report = Report();
        if (report) CallOut([&] { report->SetProgressMessage(GetResources().Get("crFillMx")); });
        if (IsCrossValid()) CallOut([this] { FillMatrix(); });
        if (report) CallOut([&] { report->SetProgressMessage(GetResources().Get("crBuildMx")); });
        FinishMatrix();
        PrintMatrix();
    });
}

// ---------------------------------------------------------------- persistence

namespace {

// A template read from a stored element starts from a plain look.
void ResetLook(TqlrCustomMemoView* m)
{
    // Values the stored element does not carry stay at this plain look, rather than the all-sides
    // frame and centred text NewMemo gave.
    m->SetColor(gui::clNone);
    m->Frame()->SetColor(gui::clBlack);
    m->Frame()->SetWidth(1);
    m->Frame()->SetTyp(TqlrFrameTypes());
    m->Font()->SetStyle(gui::TFontStyles());
    m->SetHAlign(TqlrHAlign::haLeft);
    m->SetVAlign(TqlrVAlign::vaTop);
}

void WriteMemo(TqlrXMLItem* list, TqlrCustomMemoView* m)
{
    // Every value is written, defaults too, so that reading it back over a
    // changed template (Cancel in the editor) restores it completely.
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetSerializeDefaultValues(true);
    // Each template becomes a new child element of the list.
    serializer.WriteRootComponent(m, true, list->Add());
}

// The bytes a template takes in a document of its own.
std::size_t WrittenSize(TqlrCustomMemoView* m)
{
    // Measures one template as a whole document under a "cross" root, which is the size
    // CheckTemplatesFit multiplies.
    TqlrXMLDocument doc;
    doc.Root()->SetName("cross");
    WriteMemo(doc.Root(), m);
    rtl::TMemoryStream ms;
    doc.SaveToStream(ms);
    return static_cast<std::size_t>(ms.Size());
}

void WriteOrdinal(TqlrXMLItem* list, int value)
{
    // Stores the enum's numeric value as the "Value" attribute of an "item" element.
    TqlrXMLItem* item = list->Add();
    item->SetName("item");
    item->SetProp("Value", std::to_string(value));
}

// Values of a template that cannot be read are added to errors.
void ReadMemos(TqlrXMLItem* root, const char* name, const std::vector<TqlrCustomMemoView*>& memos,
               std::vector<std::string>& errors)
{
    const int at = root->Find(name);
    // A list missing from the document leaves its templates as they are. Stored entries beyond the
    // template count are ignored, and templates beyond the stored count are not touched.
    if (at < 0) return;
    TqlrXMLItem* list = root->Items(at);
    for (int i = 0; i < list->Count() && i < static_cast<int>(memos.size()); ++i) {
        TqlrCustomMemoView* m = memos[static_cast<std::size_t>(i)];
        ResetLook(m);
        TqlrXMLSerializer serializer(nullptr);
        serializer.ReadRootComponent(m, list->Items(i));
        // Read errors from each template are collected instead of stopping, so the later templates
        // are still read.
        for (int e = 0; e < serializer.Errors().Count(); ++e) errors.push_back(serializer.Errors()[e]);
    }
}

template <typename E, std::size_t N>
void ReadOrdinals(TqlrXMLItem* root, const char* name, std::array<E, N>& values, int maxValue)
{
    const int at = root->Find(name);
    if (at < 0) return;
    TqlrXMLItem* list = root->Items(at);
    // Entries beyond the array size N are ignored.
    for (int i = 0; i < list->Count() && i < static_cast<int>(N); ++i) {
        int v = 0;
        try {
            // A missing or non-numeric value reads as 0.
            v = std::stoi(list->Items(i)->Prop("Value"));
        } catch (const std::exception&) {
        }
        // Values are clamped into 0..maxValue, so "9" with a maximum of 3 is stored as 3.
        values[static_cast<std::size_t>(i)] = static_cast<E>(std::clamp(v, 0, maxValue));
    }
}

} // namespace

void TqlrCustomCrossView::DefineProperties(rtl::TFiler& filer)
{
    TqlrView::DefineProperties(filer);
    // The templates, cell functions and sort orders travel as one binary "Memos" property, written
    // and read by the two methods below.
    filer.DefineBinaryProperty(
        "Memos", [this](rtl::TStream& s) { ReadMemosFrom(s); }, [this](rtl::TStream& s) { WriteMemosTo(s); }, true);
}

void TqlrCustomCrossView::WriteMemosTo(rtl::TStream& stream)
{
    TqlrXMLDocument doc;
    TqlrXMLItem* root = doc.Root();
    root->SetName("cross");
    // The list indexes follow the order of names: 0 holds cell templates, 7 cell functions, 8
    // column sorts and 9 row sorts.
    std::array<TqlrXMLItem*, 10> lists{};
    const char* names[] = {"cellmemos", "cellheadermemos", "columnmemos", "columntotalmemos", "cornermemos",
                           "rowmemos", "rowtotalmemos", "cellfunctions", "columnsort", "rowsort"};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        lists[i] = root->Add();
        lists[i]->SetName(names[i]);
    }
    // Only the cell functions of the current cell levels are written.
    for (int i = 0; i < FCellLevels; ++i) WriteOrdinal(lists[7], static_cast<int>(FCellFunctions[static_cast<std::size_t>(i)]));
    for (TqlrCustomMemoView* m : FCellHeaderMemos) WriteMemo(lists[1], m);
    // Every cell template in the list is written, including any surplus one kept during a run.
    for (TqlrCustomMemoView* m : FCellMemos) WriteMemo(lists[0], m);
    // At zero levels, the one header template, its total and its sort are still written, matching
    // the at-least-one rule of the setters.
    for (int i = 0; i < std::max(FColumnLevels, 1); ++i) {
        WriteMemo(lists[2], FColumnMemos[static_cast<std::size_t>(i)]);
        WriteMemo(lists[3], FColumnTotalMemos[static_cast<std::size_t>(i)]);
        WriteOrdinal(lists[8], static_cast<int>(FColumnSort[static_cast<std::size_t>(i)]));
    }
    for (int i = 0; i < std::max(FRowLevels, 1); ++i) {
        WriteMemo(lists[5], FRowMemos[static_cast<std::size_t>(i)]);
        WriteMemo(lists[6], FRowTotalMemos[static_cast<std::size_t>(i)]);
        WriteOrdinal(lists[9], static_cast<int>(FRowSort[static_cast<std::size_t>(i)]));
    }
    for (TqlrCustomMemoView* m : FCornerMemos) WriteMemo(lists[4], m);
    doc.SaveToStream(stream);
}

void TqlrCustomCrossView::ReadMemosFrom(rtl::TStream& stream)
{
    // The report's loader passes over a stored block that fails without a
    // word, so what cannot be read is reported here, in the report's errors
    // that the loader shows.  A block that is not a whole document is not
    // read at all: the templates keep what they hold.
    std::vector<std::string> errors;
    // Adds each collected message, prefixed with the view's name and ".Memos", to the report's
    // errors. Without a report the messages are dropped.
    auto report = [&] {
        if (TqlrReport* r = Report())
            for (const std::string& e : errors) r->Errors()->Add(Name() + ".Memos: " + e);
    };
    TqlrXMLDocument doc;
    try {
        // A stream that does not load as a document is reported and nothing is read; the templates
        // and per-level arrays keep their current values.
        doc.LoadFromStream(stream);
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        report();
        return;
    }
    TqlrXMLItem* root = doc.Root();
    // Reading follows the names, not the write order, so each list is found by its element name.
    ReadOrdinals(root, "cellfunctions", FCellFunctions, static_cast<int>(TqlrCrossFunction::cfCount));
    ReadMemos(root, "cellmemos", FCellMemos, errors);
    ReadMemos(root, "cellheadermemos", FCellHeaderMemos, errors);
    ReadMemos(root, "columnmemos", FColumnMemos, errors);
    ReadMemos(root, "columntotalmemos", FColumnTotalMemos, errors);
    ReadMemos(root, "cornermemos", FCornerMemos, errors);
    ReadMemos(root, "rowmemos", FRowMemos, errors);
    ReadMemos(root, "rowtotalmemos", FRowTotalMemos, errors);
    ReadOrdinals(root, "columnsort", FColumnSort, static_cast<int>(TqlrCrossSortOrder::soGrouping));
    ReadOrdinals(root, "rowsort", FRowSort, static_cast<int>(TqlrCrossSortOrder::soGrouping));
    report();
}

// --------------------------------------------------------------- descendants

TqlrCrossView::TqlrCrossView(rtl::TComponent* owner) : TqlrCustomCrossView(owner)
{
    // The base constructor's calls go to the base setters, so the field-name lists are still
    // empty. Calling the overrides here with the current levels fills them with "Cell", "Column"
    // and "Row".
    TqlrCrossView::SetCellLevels(CellLevels());
    TqlrCrossView::SetColumnLevels(ColumnLevels());
    TqlrCrossView::SetRowLevels(RowLevels());
}

void TqlrCrossView::SetCellLevels(int value)
{
    TqlrCustomCrossView::SetCellLevels(value);
    // The names are rebuilt from FCellLevels after the base call, so a rejected value leaves names
    // that match the unchanged level.
    NameList(FCellFields.get(), "Cell", FCellLevels);
}

void TqlrCrossView::SetColumnLevels(int value)
{
    TqlrCustomCrossView::SetColumnLevels(value);
    NameList(FColumnFields.get(), "Column", FColumnLevels);
}

void TqlrCrossView::SetRowLevels(int value)
{
    TqlrCustomCrossView::SetRowLevels(value);
    NameList(FRowFields.get(), "Row", FRowLevels);
}

bool TqlrCrossView::IsCrossValid() { return FCellLevels > 0 && FRowLevels >= 0 && FColumnLevels >= 0; }

std::string TqlrCrossView::GetDescription() const { return GetResources().Get("obCross"); }

TqlrDBCrossView::TqlrDBCrossView(rtl::TComponent* owner) : TqlrCustomCrossView(owner) {}

bool TqlrDBCrossView::IsCrossValid()
{
    // Each field list must hold exactly one name per level. For example, RowLevels 2 with a single
    // entry in RowFields fails the check, and GetData then skips FillMatrix.
    return DataSet() && FCellLevels > 0 && FRowFields->Count() == FRowLevels &&
           FColumnFields->Count() == FColumnLevels && FCellFields->Count() == FCellLevels;
}

std::string TqlrDBCrossView::GetDescription() const { return GetResources().Get("obDBCross"); }

// Reads every record of the data set and adds its row, column and cell values to the matrix,
// stopping at the end of the data or when the report is terminated.
void TqlrDBCrossView::FillMatrix()
{
    TqlrDataSet* ds = DataSet();
    TqlrReport* report = Report();
    if (!ds || !report) return;
    // The data set's events and the expressions run a caller's code: each is
    // a call-out (the view may be gone after it).
    CallOut([ds] { ds->Open(); });
    rtl::TStringList fields;
    // The field list is fetched once, before the loop, and used for every record.
    ds->GetFieldList(fields);
    auto valueOf = [&](const std::string& name) {
        rtl::Variant value;
        CallOut([&] {
            // A name that matches a field, ignoring case, reads that field. Any other name is
            // evaluated by the report's Calc.
            for (int i = 0; i < fields.Count(); ++i)
                if (rtl::SameText(fields[i], name)) {
                    value = ds->Value(fields[i]);
                    return;
                }
            value = report->Calc(name);
        });
        return value;
    };
    auto collect = [&](rtl::TStringList* names) {
        TqlrVariantArray v;
        for (int i = 0; i < names->Count(); ++i) v.push_back(valueOf((*names)[i]));
        return v;
    };
    CallOut([ds] { ds->First(); });
    while (!ds->Eof() && !report->Terminated()) {
        // All three value sets are collected before AddValue is called, in the order rows,
        // columns, cells.
        TqlrVariantArray rows = collect(FRowFields.get()), columns = collect(FColumnFields.get()),
                         cells = collect(FCellFields.get());
        AddValue(rows, columns, cells);
        CallOut([ds] { ds->Next(); });
    }
}

// ------------------------------------------------------------------ published

RTL_PUBLISHED(TqlrCustomCrossView)
{
    using V = TqlrCustomCrossView;
    QLR_FIELD(V, AddHeight).Default(0.0L);
    QLR_FIELD(V, AddWidth).Default(0.0L);
    QLR_FIELD(V, AllowDuplicates).Default(true);
    QLR_FIELD(V, AutoSize).Default(true);
    QLR_FIELD(V, Border).Default(true);
    // The level properties go through the setters, so a loaded value is range-checked,
    // size-checked and gets its templates.
    c.Property("CellLevels", &V::CellLevels, [](V& v, int n) { v.SetCellLevels(n); }).Default(1);
    c.Property("ColumnLevels", &V::ColumnLevels, [](V& v, int n) { v.SetColumnLevels(n); }).Default(1);
    QLR_FIELD(V, DefHeight).Default(0);
    QLR_FIELD(V, DownThenAcross);
    QLR_FIELD(V, GapX).Default(3);
    QLR_FIELD(V, GapY).Default(3);
    QLR_FIELD(V, JoinEqualCells).Default(false);
    QLR_FIELD(V, KeepTogether).Default(false);
    QLR_FIELD(V, MaxWidth).Default(200);
    QLR_FIELD(V, MinWidth).Default(0);
    // NextCross goes through SetNextCross so the free notification follows the reference.
    c.Property("NextCross", &V::NextCross, &V::SetNextCross);
    QLR_FIELD(V, NextCrossGap).Default(0.0L);
    QLR_FIELD(V, PlainCells).Default(false);
    QLR_FIELD(V, RepeatHeaders).Default(true);
    c.Property("RowLevels", &V::RowLevels, [](V& v, int n) { v.SetRowLevels(n); }).Default(1);
    QLR_FIELD(V, ShowColumnHeader).Default(true);
    QLR_FIELD(V, ShowColumnTotal).Default(true);
    QLR_FIELD(V, ShowCorner).Default(true);
    QLR_FIELD(V, ShowRowHeader).Default(true);
    QLR_FIELD(V, ShowRowTotal).Default(true);
    QLR_FIELD(V, ShowTitle).Default(true);
    QLR_FIELD(V, SuppressNullRecords).Default(true);
    QLR_FIELD(V, OnCalcHeight);
    QLR_FIELD(V, OnCalcWidth);
    QLR_FIELD(V, OnPrintCell);
    QLR_FIELD(V, OnPrintColumnHeader);
    QLR_FIELD(V, OnPrintRowHeader);
}

RTL_PUBLISHED(TqlrCrossView) {}

RTL_PUBLISHED(TqlrCrossObject) {}

RTL_PUBLISHED(TqlrDBCrossView)
{
    using V = TqlrDBCrossView;
    // The field lists are copied into the view's own lists with Assign; the view keeps its own
    // list objects.
    c.Property("CellFields", &V::CellFields, [](V& v, rtl::TStringList* l) { v.CellFields()->Assign(l); });
    c.Property("ColumnFields", &V::ColumnFields, [](V& v, rtl::TStringList* l) { v.ColumnFields()->Assign(l); });
    // The name is kept beside the reference, as on views.
    c.Property("DataSet", &V::DataSet, &V::SetDataSet);
    c.Property("DataSetName", &V::DataSetName, &V::SetDataSetName)
        .Stored([](V& v) { return !DataSetFoundByReference(v.DataSet(), v.Report()); });
    c.Property("RowFields", &V::RowFields, [](V& v, rtl::TStringList* l) { v.RowFields()->Assign(l); });
}

void RegisterCrossTab()
{
    // Later calls return at once, so the classes and resources are registered one time only.
    static bool done = false;
    if (done) return;
    done = true;
    rtl::RegisterClasses({&TqlrCustomCrossView::StaticClassInfo(), &TqlrCrossView::StaticClassInfo(),
                          &TqlrDBCrossView::StaticClassInfo(), &TqlrCrossObject::StaticClassInfo()});
    // Descriptions returned by GetDescription for the two view classes.
    GetResources().Add("obCross", "Cross-tab object");
    GetResources().Add("obDBCross", "DB Cross-tab object");
    GetResources().Add("crResize", "The cross-tab sizes its columns and rows to their contents while AutoSize is "
                                   "on; switch AutoSize off to keep the sizes set by dragging.");
    GetObjectCollection().RegisterObject(&TqlrCrossView::StaticClassInfo(), nullptr, "");
    RegisterCrossEditor();
    RegisterCrossScriptModule();
    // Parameter lists a script editor offers for the handlers of the events.
    GetResources().Add("TqlrPrintCellEvent",
                       "PascalScript=(Memo: TqlrMemoView; RowIndex, ColumnIndex, CellIndex: Integer; RowValues, "
                       "ColumnValues, Value: Variant);\r\n"
                       "C++Script=(TqlrMemoView Memo, int RowIndex, int ColumnIndex, int CellIndex, variant "
                       "RowValues, variant ColumnValues, variant Value)\r\n"
                       "BasicScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)\r\n"
                       "JScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)");
    // Parameters of the column and row header print events.
    GetResources().Add("TqlrPrintHeaderEvent",
                       "PascalScript=(Memo: TqlrMemoView; HeaderIndexes, HeaderValues, Value: Variant);\r\n"
                       "C++Script=(TqlrMemoView Memo, variant HeaderIndexes, variant HeaderValues, variant Value)\r\n"
                       "BasicScript=(Memo, HeaderIndexes, HeaderValues, Value)\r\n"
                       "JScript=(Memo, HeaderIndexes, HeaderValues, Value)");
    // Width is passed by reference in every language, matching the long double& that DoCalcWidth
    // hands on.
    GetResources().Add("TqlrCalcWidthEvent",
                       "PascalScript=(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);\r\n"
                       "C++Script=(int ColumnIndex, variant ColumnValues, float &Width)\r\n"
                       "BasicScript=(ColumnIndex, ColumnValues, byref Width)\r\n"
                       "JScript=(ColumnIndex, ColumnValues, &Width)");
    // Height is passed by reference, as in DoCalcHeight.
    GetResources().Add("TqlrCalcHeightEvent",
                       "PascalScript=(RowIndex: Integer; RowValues: Variant; var Height: Extended);\r\n"
                       "C++Script=(int RowIndex, variant RowValues, float &Height)\r\n"
                       "BasicScript=(RowIndex, RowValues, byref Height)\r\n"
                       "JScript=(RowIndex, RowValues, &Height)");
}

} // namespace qlr

namespace qlr {
namespace {
// The classes are known as soon as the program links the cross-tab.
const bool gCrossRegistered = (RegisterCrossTab(), true);
} // namespace
} // namespace qlr
