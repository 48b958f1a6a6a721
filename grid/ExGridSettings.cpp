// ExGrid: the settings objects of the grid, the hidden-row record and the
// printing options the grid paints with.
#include <algorithm>

#include "grid/ExGrid.h"
#include "platform/rtl/Format.h"

namespace grid {

RTL_PUBLISHED(TNavigation) {}
RTL_PUBLISHED(TMouseActions) {}
RTL_PUBLISHED(TColumnSize) {}
RTL_PUBLISHED(TSizeWhileTyping) {}
RTL_PUBLISHED(TCellNode) {}
RTL_PUBLISHED(THTMLSettings) {}
RTL_PUBLISHED(TBackGround) {}
RTL_PUBLISHED(TBands) {}
RTL_PUBLISHED(TControlLook) {}
RTL_PUBLISHED(TGrouping) {}
RTL_PUBLISHED(TFloatingFooter) {}
RTL_PUBLISHED(TPrintSettings) {}
RTL_PUBLISHED(TGridItem) {}
RTL_PUBLISHED(TGridItems) {}

namespace {

// A copy of a bitmap's picture (an empty bitmap for none).
void CopyBitmap(gui::TBitmap& dest, const gui::TBitmap* src)
{
    // A null source empties the destination instead of leaving the old picture, so every glyph
    // setter and Assign below clears a picture when given nullptr.
    if (src) dest.Assign(src);
    else dest.SetSize(0, 0);
}

} // namespace

// ------------------------------------------------------------ TNavigation

void TNavigation::Changed()
{
    // Reads the handler into a local and calls it only when one is set, passing this object as the
    // sender; without a handler a change is stored silently.
    if (const auto handler = OnChange) handler(this);
}

void TNavigation::SetAdvanceInsert(bool v)
{
    // The equality test is what limits OnChange to real changes: setting the current value again
    // returns before Changed.
    if (FAdvanceInsert == v) return;
    FAdvanceInsert = v;
    Changed();
}

void TNavigation::SetAdvanceDirection(TAdvanceDirection v)
{
    if (FAdvanceDirection == v) return;
    FAdvanceDirection = v;
    Changed();
}

void TNavigation::Assign(const rtl::TPersistent* source)
{
    // The cast accepts only a TNavigation or a descendant; any other source, or nullptr, returns
    // with every field as it was. The fields are written directly, not through the setters, so an
    // Assign never raises OnChange even when AdvanceInsert or AdvanceDirection differ.
    const auto* s = dynamic_cast<const TNavigation*>(source);
    if (!s) return;
    FAllowInsertRow = s->FAllowInsertRow;
    FAllowDeleteRow = s->FAllowDeleteRow;
    FAdvanceOnEnter = s->FAdvanceOnEnter;
    FAdvanceInsert = s->FAdvanceInsert;
    FAutoGotoWhenSorted = s->FAutoGotoWhenSorted;
    FAutoGotoIncremental = s->FAutoGotoIncremental;
    FAutoComboDropSize = s->FAutoComboDropSize;
    FAllowClipboardShortCuts = s->FAllowClipboardShortCuts;
    FAllowRTFClipboard = s->FAllowRTFClipboard;
    FAllowSmartClipboard = s->FAllowSmartClipboard;
    FAllowClipboardAlways = s->FAllowClipboardAlways;
    FAllowClipboardColGrow = s->FAllowClipboardColGrow;
    FAllowClipboardRowGrow = s->FAllowClipboardRowGrow;
    FClipboardPasteAction = s->FClipboardPasteAction;
    FCopyHTMLTagsToClipboard = s->FCopyHTMLTagsToClipboard;
    FAdvanceDirection = s->FAdvanceDirection;
    FAdvanceAuto = s->FAdvanceAuto;
    FAdvanceAutoEdit = s->FAdvanceAutoEdit;
    FCursorWalkEditor = s->FCursorWalkEditor;
    FCursorWalkAlwaysEdit = s->FCursorWalkAlwaysEdit;
    FMoveRowOnSort = s->FMoveRowOnSort;
    FImproveMaskSel = s->FImproveMaskSel;
    FAlwaysEdit = s->FAlwaysEdit;
    FInsertPosition = s->FInsertPosition;
    FLineFeedOnEnter = s->FLineFeedOnEnter;
    FHomeEndKey = s->FHomeEndKey;
    FKeepHorizScroll = s->FKeepHorizScroll;
    FAllowFmtClipboard = s->FAllowFmtClipboard;
    FTabToNextAtEnd = s->FTabToNextAtEnd;
    FEditSelectAll = s->FEditSelectAll;
    FTabAdvanceDirection = s->FTabAdvanceDirection;
    FSkipFixedCells = s->FSkipFixedCells;
    FAllowCtrlEnter = s->FAllowCtrlEnter;
    FAppendOnArrowDown = s->FAppendOnArrowDown;
    FLeftRightRowSelect = s->FLeftRightRowSelect;
    FMoveScrollOnly = s->FMoveScrollOnly;
}

// ---------------------------------------------------------- TMouseActions

void TMouseActions::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

bool TMouseActions::Designing() const
{
    // Without a grid this is false, so the disjunct setters then never clear each other.
    return FGrid && FGrid->ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
}

void TMouseActions::SetDisjunctRowSelect(bool v)
{
    FDisjunctRowSelect = v;
    // Only switching an option on while designing clears the other two; at run time any mix may be
    // set, and switching one off leaves the others. Example at design time: DisjunctRowSelect on,
    // then SetDisjunctColSelect(true) leaves only DisjunctColSelect on.
    if (v && Designing()) FDisjunctColSelect = FDisjunctCellSelect = false;
}

void TMouseActions::SetDisjunctColSelect(bool v)
{
    FDisjunctColSelect = v;
    if (v && Designing()) FDisjunctRowSelect = FDisjunctCellSelect = false;
}

void TMouseActions::SetDisjunctCellSelect(bool v)
{
    FDisjunctCellSelect = v;
    if (v && Designing()) FDisjunctRowSelect = FDisjunctColSelect = false;
}

void TMouseActions::SetHotmailRowSelect(bool v)
{
    FHotmailRowSelect = v;
    // Repaints on every call, even when the value did not change.
    if (FGrid) FGrid->Invalidate();
}

void TMouseActions::SetWheelAction(TWheelAction v)
{
    if (FWheelAction == v) return;
    FWheelAction = v;
    Changed();
}

void TMouseActions::SetEditOnDblClickOnly(bool v)
{
    // Only true takes goEditing away; storing false does not give it back to the grid's options.
    FEditOnDblClickOnly = v;
    // The grid then starts editing itself on a double click.
    if (v && FGrid) FGrid->SetOptions(FGrid->Options() - gui::TGridOptions{gui::TGridOption::goEditing});
}

void TMouseActions::Assign(const rtl::TPersistent* source)
{
    // Written as fields: the design-time exclusion, the goEditing removal and OnChange are all
    // skipped, so three disjunct flags copied on stay on together.
    const auto* s = dynamic_cast<const TMouseActions*>(source);
    if (!s) return;
    FAllColumnSize = s->FAllColumnSize;
    FAllRowSize = s->FAllRowSize;
    FAllSelect = s->FAllSelect;
    FAutoSizeColOnDblClick = s->FAutoSizeColOnDblClick;
    FCaretPositioning = s->FCaretPositioning;
    FCheckAllCheck = s->FCheckAllCheck;
    FColSelect = s->FColSelect;
    FDirectComboClose = s->FDirectComboClose;
    FDirectComboDrop = s->FDirectComboDrop;
    FDirectDateClose = s->FDirectDateClose;
    FDirectDateDrop = s->FDirectDateDrop;
    FDirectEdit = s->FDirectEdit;
    FDisjunctRowSelect = s->FDisjunctRowSelect;
    FDisjunctColSelect = s->FDisjunctColSelect;
    FDisjunctCellSelect = s->FDisjunctCellSelect;
    FFixedRowsEdit = s->FFixedRowsEdit;
    FFixedColsEdit = s->FFixedColsEdit;
    FMoveRowOnNodeClick = s->FMoveRowOnNodeClick;
    FNoAutoRangeScroll = s->FNoAutoRangeScroll;
    FNodeAllExpandContract = s->FNodeAllExpandContract;
    FNoScrollOnPartialRow = s->FNoScrollOnPartialRow;
    FPreciseCheckBoxCheck = s->FPreciseCheckBoxCheck;
    FRangeSelectAndEdit = s->FRangeSelectAndEdit;
    FRowSelect = s->FRowSelect;
    FRowSelectPersistent = s->FRowSelectPersistent;
    FSelectOnRightClick = s->FSelectOnRightClick;
    FSizeFixedCol = s->FSizeFixedCol;
    FWheelIncrement = s->FWheelIncrement;
    FWheelAction = s->FWheelAction;
}

// ------------------------------------------------------------ TColumnSize

void TColumnSize::SetStretch(bool v)
{
    FStretch = v;
    // A grid on a form stretches its stretch column at once (one beyond the
    // column count is left for the next count change).
    auto* g = dynamic_cast<TExStringGrid*>(FOwner);
    // The owner must be a TExStringGrid with a parent, else the value is only stored. The default
    // StretchColumn of -1 is always below ColCount and reaches StretchColumn as -1; an index at or
    // beyond ColCount skips the call. Storing false stretches nothing.
    if (v && g && g->Parent() && FStretchColumn < g->ColCount()) g->StretchColumn(FStretchColumn);
}

void TColumnSize::Assign(const rtl::TPersistent* source)
{
    // Plain stores: Assign does not call StretchColumn even when Stretch is copied as true.
    const auto* s = dynamic_cast<const TColumnSize*>(source);
    if (!s) return;
    FSave = s->FSave;
    FKey = s->FKey;
    FSection = s->FSection;
    FLocation = s->FLocation;
    FStretch = s->FStretch;
    FStretchColumn = s->FStretchColumn;
    FSynchWithGrid = s->FSynchWithGrid;
    FSynchNormalCellsOnly = s->FSynchNormalCellsOnly;
}

void TSizeWhileTyping::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TSizeWhileTyping*>(source);
    if (!s) return;
    FHeight = s->FHeight;
    FWidth = s->FWidth;
}

// -------------------------------------------------------------- TCellNode

TCellNode::TCellNode(TExStringGrid* grid)
    : FGrid(grid), FExpandGlyph(std::make_unique<gui::TBitmap>()),
      FContractGlyph(std::make_unique<gui::TBitmap>())
{
}

// The two glyphs are owned through unique_ptr and freed with the node settings; pointers from
// ExpandGlyph or ContractGlyph must not be kept past that.
TCellNode::~TCellNode() = default;

void TCellNode::Repaint()
{
    if (FGrid) FGrid->Invalidate();
}

void TCellNode::SetNodeType(TNodeType v)
{
    // Repaints only on a real change; the same guard is in each of the five repainting setters
    // below.
    if (FNodeType == v) return;
    FNodeType = v;
    Repaint();
}

void TCellNode::SetNodeIndent(int v)
{
    if (FNodeIndent == v) return;
    FNodeIndent = v;
    Repaint();
}

void TCellNode::SetShowTree(bool v)
{
    if (FShowTree == v) return;
    FShowTree = v;
    Repaint();
}

void TCellNode::SetShowTreeFull(bool v)
{
    if (FShowTreeFull == v) return;
    FShowTreeFull = v;
    Repaint();
}

void TCellNode::SetTreeColor(TColor v)
{
    if (FTreeColor == v) return;
    FTreeColor = v;
    Repaint();
}

// Unlike the other repainting setters, the glyph setters copy the picture without invalidating the
// grid.
void TCellNode::SetExpandGlyph(const gui::TBitmap* v) { CopyBitmap(*FExpandGlyph, v); }
void TCellNode::SetContractGlyph(const gui::TBitmap* v) { CopyBitmap(*FContractGlyph, v); }

void TCellNode::Assign(const rtl::TPersistent* source)
{
    // Fields and pictures are copied without Repaint; the bitmaps are copied into this object's
    // own ones, so the source may be freed afterwards.
    const auto* s = dynamic_cast<const TCellNode*>(source);
    if (!s) return;
    FColor = s->FColor;
    FNodeType = s->FNodeType;
    FNodeColor = s->FNodeColor;
    FExpandOne = s->FExpandOne;
    FNodeIndent = s->FNodeIndent;
    CopyBitmap(*FExpandGlyph, s->FExpandGlyph.get());
    CopyBitmap(*FContractGlyph, s->FContractGlyph.get());
    FShowTree = s->FShowTree;
    FShowTreeFull = s->FShowTreeFull;
    FTreeColor = s->FTreeColor;
}

// ---------------------------------------------------------- THTMLSettings

void THTMLSettings::Assign(const rtl::TPersistent* source)
{
    // ExportImages and ColWidths are not part of the copy; the strings are copied by value.
    const auto* s = dynamic_cast<const THTMLSettings*>(source);
    if (!s) return;
    FAutoPreview = s->FAutoPreview;
    FConvertSpecialChars = s->FConvertSpecialChars;
    FNonBreakingText = s->FNonBreakingText;
    FSaveColor = s->FSaveColor;
    FSaveFonts = s->FSaveFonts;
    FFooterFile = s->FFooterFile;
    FHeaderFile = s->FHeaderFile;
    FBorderSize = s->FBorderSize;
    FCellSpacing = s->FCellSpacing;
    FCellPadding = s->FCellPadding;
    FTableStyle = s->FTableStyle;
    FPrefixTag = s->FPrefixTag;
    FSuffixTag = s->FSuffixTag;
    FSummary = s->FSummary;
    FWidth = s->FWidth;
    FXHTML = s->FXHTML;
}

// ------------------------------------------------------------ TBackGround

TBackGround::TBackGround(TExStringGrid* grid) : FGrid(grid), FBitmap(std::make_unique<gui::TBitmap>()) {}
TBackGround::~TBackGround() = default;

void TBackGround::Repaint()
{
    // Each TBackGround setter calls this with no equality test, so storing an unchanged value
    // still invalidates the grid.
    if (FGrid) FGrid->Invalidate();
}

void TBackGround::SetTop(int v)
{
    FTop = v;
    Repaint();
}

void TBackGround::SetLeft(int v)
{
    FLeft = v;
    Repaint();
}

void TBackGround::SetDisplay(TBackGroundDisplay v)
{
    FDisplay = v;
    Repaint();
}

void TBackGround::SetBitmap(const gui::TBitmap* v)
{
    // nullptr empties the picture and still repaints.
    CopyBitmap(*FBitmap, v);
    Repaint();
}

void TBackGround::SetCells(TBackGroundCells v)
{
    FCells = v;
    Repaint();
}

void TBackGround::SetColor(TColor v)
{
    FColor = v;
    Repaint();
}

void TBackGround::SetColorTo(TColor v)
{
    FColorTo = v;
    Repaint();
}

void TBackGround::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TBackGround*>(source);
    if (!s) return;
    FTop = s->FTop;
    FLeft = s->FLeft;
    FDisplay = s->FDisplay;
    CopyBitmap(*FBitmap, s->FBitmap.get());
    FCells = s->FCells;
    FColor = s->FColor;
    FColorTo = s->FColorTo;
    // One invalidate for the whole copy instead of one per field.
    Repaint();
}

// ----------------------------------------------------------------- TBands

void TBands::RepaintIfActive()
{
    // Colours and lengths changed while the bands are off only store, since nothing band-coloured
    // is painted then.
    if (FActive && FGrid) FGrid->Invalidate();
}

void TBands::SetActive(bool v)
{
    // Repaints both ways: switching on or off changes every band row.
    FActive = v;
    if (FGrid) FGrid->Invalidate();
}

void TBands::SetPrimaryColor(TColor v)
{
    FPrimaryColor = v;
    RepaintIfActive();
}

void TBands::SetSecondaryColor(TColor v)
{
    FSecondaryColor = v;
    RepaintIfActive();
}

void TBands::SetPrimaryLength(int v)
{
    FPrimaryLength = v;
    // TotalLength is kept as the sum by both length setters and by Assign; example:
    // SetPrimaryLength(3) with SecondaryLength 1 gives a period of 4 rows.
    FTotalLength = FPrimaryLength + FSecondaryLength;
    RepaintIfActive();
}

void TBands::SetSecondaryLength(int v)
{
    FSecondaryLength = v;
    FTotalLength = FPrimaryLength + FSecondaryLength;
    RepaintIfActive();
}

void TBands::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TBands*>(source);
    if (!s) return;
    FActive = s->FActive;
    FPrimaryColor = s->FPrimaryColor;
    FPrimaryLength = s->FPrimaryLength;
    FSecondaryColor = s->FSecondaryColor;
    FSecondaryLength = s->FSecondaryLength;
    FPrint = s->FPrint;
    // The period is recomputed from the copied lengths, not taken from the source; Assign does not
    // repaint.
    FTotalLength = FPrimaryLength + FSecondaryLength;
}

// ---------------------------------------------------- smaller companions

void TControlLook::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TControlLook*>(source);
    if (!s) return;
    FDropDownAlwaysVisible = s->FDropDownAlwaysVisible;
    FSpinButtonsAlwaysVisible = s->FSpinButtonsAlwaysVisible;
    FControlStyle = s->FControlStyle;
    FCheckSize = s->FCheckSize;
    FRadioSize = s->FRadioSize;
    FCheckAlwaysActive = s->FCheckAlwaysActive;
    FRadioAlwaysActive = s->FRadioAlwaysActive;
    FColor = s->FColor;
    FCommentColor = s->FCommentColor;
    FProgressBorderColor = s->FProgressBorderColor;
    FProgressMarginX = s->FProgressMarginX;
    FProgressMarginY = s->FProgressMarginY;
    // Source glyphs are read through Glyph, which creates an empty bitmap in the source for any
    // slot not yet used, and are copied with repaint off. The scalar options are stored as fields,
    // so Assign never repaints.
    for (int i = 0; i < 4; ++i) SetGlyph(i, s->Glyph(i), false);
    // As fields: the grid's own look colours do not follow.
    for (int i = 0; i < 14; ++i) FFixed[i] = s->FFixed[i];
}

gui::TBitmap* TControlLook::Glyph(int i) const
{
    // Slots are made lazily, so the glyph getters never return nullptr; mutable lets the const
    // getters create them. i must lie in 0..3, the array's size.
    if (!FGlyphs[i]) FGlyphs[i] = std::make_unique<gui::TBitmap>();
    return FGlyphs[i].get();
}

void TControlLook::SetGlyph(int i, const gui::TBitmap* v, bool repaint)
{
    // Passing a slot's own bitmap back returns early, without copying it onto itself or
    // repainting.
    if (v == Glyph(i)) return;
    if (v) Glyph(i)->Assign(v);
    else Glyph(i)->SetSize(0, 0);
    if (repaint) Repaint();
}

void TControlLook::Repaint()
{
    if (FGrid) FGrid->Invalidate();
}

void TGrouping::SetGroupCountFormat(const std::string& v)
{
    // Checked once here, so that no paint of a header meets the error.
    if (!v.empty()) rtl::Format(v, 0);
    // Reached only when the trial format above did not throw, so a rejected format leaves the
    // previous one; an empty string skips the trial and is stored as it is.
    FGroupCountFormat = v;
}

void TGrouping::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TGrouping*>(source);
    if (!s) return;
    // Summary, the line colours and widths and AutoSelectGroup stay.
    FHeaderUnderline = s->FHeaderUnderline;
    FSummaryLine = s->FSummaryLine;
    FGroupCountFormat = s->FGroupCountFormat;
    FHeaderColor = s->FHeaderColor;
    FHeaderColorTo = s->FHeaderColorTo;
    FHeaderTextColor = s->FHeaderTextColor;
    FMergeHeader = s->FMergeHeader;
    FMergeSummary = s->FMergeSummary;
    FShowGroupCount = s->FShowGroupCount;
    FSummaryColor = s->FSummaryColor;
    FSummaryColorTo = s->FSummaryColorTo;
    FSummaryTextColor = s->FSummaryTextColor;
}

RTL_PUBLISHED(TSortSettings) {}

void TSortSettings::Assign(const rtl::TPersistent* source)
{
    // Stored as fields: a copied Show does not repaint, Row is not checked against FixedRows, and
    // the owner grid stays this object's own. The four glyphs are copied into the owned bitmaps.
    const auto* s = dynamic_cast<const TSortSettings*>(source);
    if (!s) return;
    FShow = s->FShow;
    FColumn = s->FColumn;
    FRow = s->FRow;
    FFixedCols = s->FFixedCols;
    FDirection = s->FDirection;
    FIndexShow = s->FIndexShow;
    FHeaderColor = s->FHeaderColor;
    FHeaderColorTo = s->FHeaderColorTo;
    FHeaderMirrorColor = s->FHeaderMirrorColor;
    FHeaderMirrorColorTo = s->FHeaderMirrorColorTo;
    // Every sort option but SortOnVirtualCells and IgnoreCase.
    FIndexColor = s->FIndexColor;
    FFull = s->FFull;
    FSingleColumn = s->FSingleColumn;
    FIgnoreBlanks = s->FIgnoreBlanks;
    FBlankPos = s->FBlankPos;
    FAutoFormat = s->FAutoFormat;
    FNormalCellsOnly = s->FNormalCellsOnly;
    FAutoColumnMerge = s->FAutoColumnMerge;
    FInitSortDirection = s->FInitSortDirection;
    FUndoSort = s->FUndoSort;
    FAutoSortForGrouping = s->FAutoSortForGrouping;
    CopyBitmap(*FUpGlyph, s->FUpGlyph.get());
    CopyBitmap(*FDownGlyph, s->FDownGlyph.get());
    CopyBitmap(*FIndexUpGlyph, s->FIndexUpGlyph.get());
    CopyBitmap(*FIndexDownGlyph, s->FIndexDownGlyph.get());
}

// The glyph setters copy without repainting; nullptr empties the glyph.
void TSortSettings::SetUpGlyph(const gui::TBitmap* v) { CopyBitmap(*FUpGlyph, v); }
void TSortSettings::SetDownGlyph(const gui::TBitmap* v) { CopyBitmap(*FDownGlyph, v); }
void TSortSettings::SetIndexUpGlyph(const gui::TBitmap* v) { CopyBitmap(*FIndexUpGlyph, v); }
void TSortSettings::SetIndexDownGlyph(const gui::TBitmap* v) { CopyBitmap(*FIndexDownGlyph, v); }

TPrintSettings::TPrintSettings(TExStringGrid* grid)
    : FGrid(grid), FFont(std::make_unique<gui::TFont>()), FFixedFont(std::make_unique<gui::TFont>()),
      FHeaderFont(std::make_unique<gui::TFont>()), FFooterFont(std::make_unique<gui::TFont>())
{
}

TPrintSettings::~TPrintSettings() = default;

void TPrintSettings::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TPrintSettings*>(source);
    if (!s) return;
    // Each font is copied into this object's own font; the grid pointer is not copied.
    FFont->Assign(s->FFont.get());
    FFixedFont->Assign(s->FFixedFont.get());
    FHeaderFont->Assign(s->FHeaderFont.get());
    FFooterFont->Assign(s->FFooterFont.get());
    FUseDisplayFont = s->FUseDisplayFont;
}

// -------------------------------------------------------------- TGridItem

TGridItem::TGridItem(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection), FOwner(dynamic_cast<TGridItems*>(collection)), FItems(new rtl::TStringList)
{
}

// FItems is owned: SetItems frees the list it replaces and the destructor frees the last one.
TGridItem::~TGridItem() { delete FItems; }

int TGridItem::Idx() const
{
    // Pending shifts from ShiftFrom are written into every item first, so the value read includes
    // rows inserted or removed above it since.
    if (FOwner && !FOwner->FShift.empty()) FOwner->Settle();
    return FIdx;
}

void TGridItem::SetIdx(int v)
{
    TGridItems* o = FOwner;
    // Settling first matters: the shift tree is sized to the current index, and inserting an entry
    // below would leave the pending shifts on the wrong places.
    if (o) o->Settle();
    // The record added last, to an index that was current before it came:
    // it goes into the index in place (one move of the entries after it),
    // so that hiding rows one at a time does not rebuild the index each time.
    if (o && o->FBuiltStamp + 1 == o->FStamp && o->FBuiltCount + 1 == o->Count() && o->Items(o->Count() - 1) == this) {
        // The test matches the state right after one Add: Notify bumped the stamp once and the
        // count grew by one since the last build. Example: index {2,5,9}, SetIdx(6) on the new
        // item: upper_bound gives place 2, one entry moves, and the index becomes {2,5,6,9}.
        // upper_bound puts it after equal rows, where the stable sort in Rebuild would put the
        // newest item too.
        FIdx = v;
        const auto at = std::upper_bound(o->FSorted.begin(), o->FSorted.end(), v) - o->FSorted.begin();
        o->FIndexEntriesMoved += o->FSorted.size() - static_cast<std::size_t>(at);
        o->FSorted.insert(o->FSorted.begin() + at, v);
        o->FSortedItems.insert(o->FSortedItems.begin() + at, this);
        // Marking the index built at the current stamp and count keeps the next Rebuild from
        // redoing the work.
        o->FBuiltStamp = o->FStamp;
        o->FBuiltCount = o->Count();
        return;
    }
    // Outside that case an unchanged row does nothing; a changed one bumps the stamp through
    // IdxChanged, so the next read rebuilds the index.
    if (v == FIdx) return;
    FIdx = v;
    if (o) o->IdxChanged();
}

// ------------------------------------------------------------- TGridItems

void TGridItems::Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action)
{
    // The shifts go into the items while the index still names them all.
    Settle();
    rtl::TCollection::Notify(item, action);
    // Any add or removal bumps the stamp, marking the index stale.
    ++FStamp;
}

// Lists the items, orders them by FIdx and copies their rows into FSorted, then records the stamp
// and count it was built at. FHint is not reset: Locate clamps it to the new size.
void TGridItems::Rebuild() const
{
    // Deletion is announced before the item leaves: the count tells.
    if (FBuiltStamp == FStamp && FBuiltCount == Count()) return;
    // (Every change of the set settles first: no shift is pending here.)
    FSortedItems.clear();
    for (int i = 0; i < Count(); ++i) FSortedItems.push_back(Items(i));
    // The items are mostly in order already (SortByIdx keeps them so).
    auto less = [](const TGridItem* a, const TGridItem* b) { return a->FIdx < b->FIdx; };
    // Rows hidden in order leave the items sorted and skip the sort; stable_sort keeps collection
    // order among equal rows.
    if (!std::is_sorted(FSortedItems.begin(), FSortedItems.end(), less))
        std::stable_sort(FSortedItems.begin(), FSortedItems.end(), less);
    FSorted.clear();
    for (const TGridItem* it : FSortedItems) FSorted.push_back(it->FIdx);
    FBuiltStamp = FStamp;
    FBuiltCount = Count();
}

// A Fenwick prefix sum: the loop adds FShift over the tree nodes covering places 0..p, each step
// dropping i's lowest set bit, in O(log n). Example p = 5: i = 6 reads FShift[5] (places 4-5),
// then i = 4 reads FShift[3] (places 0-3). A delta recorded at place q thus counts for every p >=
// q.
int TGridItems::ValueAt(std::size_t p) const
{
    int v = FSorted[p];
    if (!FShift.empty())
        for (std::size_t i = p + 1; i > 0; i &= i - 1) v += FShift[i - 1];
    return v;
}

void TGridItems::ShiftFrom(int realRow, int delta)
{
    // A zero shift or no hidden rows records nothing, and the tree is not allocated.
    if (delta == 0 || Count() == 0) return;
    Rebuild();
    const std::size_t n = FSorted.size();
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        // Finds the first place whose shifted row is at or after realRow; the search relies on the
        // shifted rows staying ascending.
        if (ValueAt(mid) < realRow) lo = mid + 1;
        else hi = mid;
    }
    // Every hidden row is below realRow: nothing moves.
    if (lo == n) return;
    // The tree is made on the first shift after a settle, sized to the index; the stamp is
    // untouched because the order of the items does not change.
    if (FShift.empty()) FShift.assign(n, 0);
    // Point update: adds delta at place lo and climbs by the lowest set bit. Example n = 8, lo =
    // 2: i = 3, 4, 8 update FShift[2], FShift[3], FShift[7], the nodes whose ranges hold place 2.
    for (std::size_t i = lo + 1; i <= n; i += i & (~i + 1)) FShift[i - 1] += delta;
}

void TGridItems::Settle() const
{
    // With no pending shift there is nothing to write.
    if (FShift.empty()) return;
    std::vector<int> now(FSorted.size());
    for (std::size_t p = 0; p < now.size(); ++p) now[p] = ValueAt(p);
    FShift.clear();
    FSorted.swap(now);
    // FSortedItems is in FSorted's order (built together), so each item gets its own shifted row;
    // the stamp stays because the order is unchanged.
    for (std::size_t p = 0; p < FSorted.size(); ++p) FSortedItems[p]->FIdx = FSorted[p];
}

void TGridItems::SortByIdx()
{
    std::vector<TGridItem*> items;
    items.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) items.push_back(Items(i));
    // Idx settles pending shifts, so items compare by their current rows.
    auto less = [](const TGridItem* a, const TGridItem* b) { return a->Idx() < b->Idx(); };
    // Example rows [1,4,8,2,3]: the ordered run ends before 2 and the tail [2,3] is ascending, so
    // one merge gives [1,2,3,4,8]; both paths keep equal rows in their order.
    const auto unsorted = std::is_sorted_until(items.begin(), items.end(), less);
    if (unsorted == items.end()) return;
    // Items added in order after ordered ones (hiding a range) merge in one
    // pass; anything else is sorted.
    if (std::is_sorted(unsorted, items.end(), less)) std::inplace_merge(items.begin(), unsorted, items.end(), less);
    else std::stable_sort(items.begin(), items.end(), less);
    ReorderItems(std::vector<rtl::TCollectionItem*>(items.begin(), items.end()));
    // The stamp bump makes the next Rebuild list the items again, now already sorted.
    ++FStamp;
}

const std::vector<int>& TGridItems::SortedIdx() const
{
    // Settle first so FSorted holds current rows, then Rebuild; the reference is to the live
    // index, which later changes rewrite.
    Settle();
    Rebuild();
    return FSorted;
}

TGridItem* TGridItems::ItemOfRow(int realRow) const
{
    TGridItem* item = nullptr;
    // Locate's place is discarded; only the item is wanted.
    Locate(realRow, &item);
    return item;
}

int TGridItems::Locate(int realRow, TGridItem** item) const
{
    // Locate does not settle: ValueAt reads pending shifts, so answers hold between ShiftFrom
    // calls.
    Rebuild();
    const std::size_t n = FSorted.size();
    // p is the answer when every hidden row before it is below realRow and
    // the one at it is not.
    auto fits = [&](std::size_t p) { return (p == 0 || ValueAt(p - 1) < realRow) && (p == n || ValueAt(p) >= realRow); };
    // Walking rows upward finds the answer at the last place or the next; otherwise a binary
    // search gives the lower bound. Example index {3,5,9}: Locate(5) gives 1 and row 5's item;
    // Locate(6) gives 2 and nullptr; Locate(7) then fits the hint 2 without a search.
    std::size_t p = std::min(FHint, n);
    if (!fits(p)) {
        if (p < n && fits(p + 1)) {
            ++p;
        } else {
            std::size_t lo = 0, hi = n;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (ValueAt(mid) < realRow) lo = mid + 1;
                else hi = mid;
            }
            p = lo;
        }
    }
    // FHint is mutable, so a const lookup still records the place.
    FHint = p;
    // The item is given only when the row at the place equals realRow, that is when the row itself
    // is hidden.
    if (item) *item = p < n && ValueAt(p) == realRow ? FSortedItems[p] : nullptr;
    return static_cast<int>(p);
}

int TGridItems::DisplayToReal(int aRow) const
{
    // Rebuild without a settle, as in Locate: ValueAt applies the pending shifts.
    Rebuild();
    // With the rows ascending, row(i) - i (the shown rows before the i-th
    // hidden one) never decreases: the hidden rows at or before the answer
    // are those with row(i) - i <= aRow.
    std::size_t lo = 0, hi = FSorted.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        // Example hidden rows {2,3,7}: row(i) - i is {2,2,5}; aRow 2 counts two entries and gives
        // real row 4, aRow 5 counts all three and gives 8, matching shown rows 0,1,4,5,6,8.
        if (ValueAt(mid) - static_cast<int>(mid) <= aRow) lo = mid + 1;
        else hi = mid;
    }
    return aRow + static_cast<int>(lo);
}

} // namespace grid
