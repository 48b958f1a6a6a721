// BaseGrid: the undo/redo history of cell texts.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "gridbase/BaseGrid.h"

namespace gridbase {

RTL_PUBLISHED(TUndoRedoItem)
{
    c.Property("Row", &TUndoRedoItem::Row, &TUndoRedoItem::SetRow);
    c.Property("Col", &TUndoRedoItem::Col, &TUndoRedoItem::SetCol);
    c.Property("Value", &TUndoRedoItem::Value, &TUndoRedoItem::SetValue);
    c.Property("OrigValue", &TUndoRedoItem::OrigValue, &TUndoRedoItem::SetOrigValue);
    c.Property("SequenceStart", &TUndoRedoItem::SequenceStart, &TUndoRedoItem::SetSequenceStart);
    c.Property("SequenceStop", &TUndoRedoItem::SequenceStop, &TUndoRedoItem::SetSequenceStop);
}

void TUndoRedoItem::Assign(const rtl::TPersistent* source)
{
    const auto* src = dynamic_cast<const TUndoRedoItem*>(source);
    if (!src) {
        rtl::TCollectionItem::Assign(source);
        return;
    }
    FRow = src->FRow;
    FCol = src->FCol;
    FValue = src->FValue;
    FOrigValue = src->FOrigValue;
    FSequenceStart = src->FSequenceStart;
    FSequenceStop = src->FSequenceStop;
    FRowName = src->FRowName;
    FGone = src->FGone;
    FAside = src->FAside;
    FCheckBox = src->FCheckBox;
    FOwnText = src->FOwnText;
    FRestore = src->FRestore;
}

RTL_PUBLISHED(TUndoRedoCollection) {}

RTL_PUBLISHED(ZAdiZaviDuraRavi)
{
    c.Property("MaxLevel", &ZAdiZaviDuraRavi::MaxLevel, &ZAdiZaviDuraRavi::SetMaxLevel);
    c.Event("OnUndo", &ZAdiZaviDuraRavi::OnUndo);
    c.Event("OnRedo", &ZAdiZaviDuraRavi::OnRedo);
}

ZAdiZaviDuraRavi::ZAdiZaviDuraRavi(rtl::TComponent* owner)
    : rtl::TComponent(owner), FItems(new TUndoRedoCollection())
{
}

ZAdiZaviDuraRavi::~ZAdiZaviDuraRavi()
{
    if (FGrid && FGrid->UndoRedo() == this) FGrid->SetUndoRedo(nullptr);
    delete FItems;
}

void ZAdiZaviDuraRavi::SetGrid(TBaseGrid* grid)
{
    if (FGrid == grid) return;
    TBaseGrid* old = FGrid;
    ForgetRowNames(old);
    FGrid = grid;
    // The grid left behind lets go of this component too: with the pair's
    // notices ended it would not hear of this component's end.
    if (old) {
        old->RemoveFreeNotification(this);
        if (old->UndoRedo() == this) old->SetUndoRedo(nullptr);
    }
    if (grid) grid->FreeNotification(this);
}

void ZAdiZaviDuraRavi::ForgetRowNames(TBaseGrid* grid)
{
    // The names are the old grid's: another grid would read them as its own
    // rows.  The items keep the places their rows have now.
    KeepEarlierForMark();
    for (int i = 0; i < FItems->Count(); ++i) {
        TUndoRedoItem& item = *FItems->Items(i);
        if (item.RowName() == 0) continue;
        int row = -1;
        if (grid) Locate(item, row);
        item.SetRowName(0);
    }
}

void ZAdiZaviDuraRavi::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    if (operation == rtl::TOperation::opRemove && component == FGrid) {
        FGrid = nullptr;
        ForgetRowNames(nullptr);
    }
    rtl::TComponent::Notification(component, operation);
}

void ZAdiZaviDuraRavi::Append(int aCol, int aRow, const std::string& oldValue, const std::string& newValue,
                              bool start, bool stop)
{
    TUndoRedoItem* item = FItems->Add();
    item->SetCol(aCol);
    item->SetRow(aRow);
    item->SetValue(newValue);
    item->SetOrigValue(oldValue);
    item->SetSequenceStart(start);
    item->SetSequenceStop(stop);
    // The row is named by what travels with it, so that the item follows
    // its cell when rows are sorted, moved, hidden, inserted or removed.
    if (!start && !stop && FGrid) item->SetRowName(FGrid->UndoRowName(aRow));
    int baseCol = 0, baseRow = 0;
    if (!start && !stop && FGrid && aCol >= 0) item->SetOwnText(FGrid->ResolveBaseCell(aCol, aRow, baseCol, baseRow));
    FLevel = FItems->Count();
}

void ZAdiZaviDuraRavi::RegisterChange(int aCol, int aRow, const std::string& oldValue,
                                      const std::string& newValue)
{
    OpenPendingSequence();
    DropUndone();
    if (FMaxLevel > 0 && FItems->Count() >= FMaxLevel) {
        KeepEarlierForMark();
        FItems->Delete(0);
    }
    Append(aCol, aRow, oldValue, newValue, false, false);
}

void ZAdiZaviDuraRavi::RegisterOwnTextChange(int aCol, int aRow, const std::string& oldValue,
                                             const std::string& newValue)
{
    RegisterChange(aCol, aRow, oldValue, newValue);
    if (FItems->Count() > 0) FItems->Items(FItems->Count() - 1)->SetOwnText(true);
}

void ZAdiZaviDuraRavi::RegisterCheckChange(int aCol, int aRow, const std::string& oldValue,
                                           const std::string& newValue)
{
    RegisterChange(aCol, aRow, oldValue, newValue);
    if (FItems->Count() > 0) FItems->Items(FItems->Count() - 1)->SetCheckBox(true);
}

void ZAdiZaviDuraRavi::RegisterRestore(std::shared_ptr<TUndoRestore> restore)
{
    RegisterChange(-1, -1, "", "");
    TUndoRedoItem* item = FItems->Items(FItems->Count() - 1);
    item->SetRowName(0);
    item->SetRestore(std::move(restore));
}

void ZAdiZaviDuraRavi::StartSequence()
{
    DropUndone();
    Append(-1, -1, "", "", true, false);
}

void ZAdiZaviDuraRavi::StopSequence()
{
    DropUndone();
    Append(-1, -1, "", "", false, true);
}

void ZAdiZaviDuraRavi::OpenSequence()
{
    // The opening marker waits for the sequence's first change: a sequence
    // that registers nothing (a paste whose every cell was refused) must
    // leave the history as it was, the undone steps still there for Redo.
    ++FOpenSequences;
}

void ZAdiZaviDuraRavi::OpenPendingSequence()
{
    if (FOpenSequences == 0 || FSequenceOpened) return;
    FSequenceOpened = true;
    StartSequence();
}

void ZAdiZaviDuraRavi::CloseSequence()
{
    if (FOpenSequences == 0 || --FOpenSequences > 0) return;
    if (!std::exchange(FSequenceOpened, false)) return;  // nothing registered
    StopSequence();
}

void ZAdiZaviDuraRavi::DropUndone()
{
    // What was undone is replaced by the new registration: a later Redo must
    // not bring it back.  Marked items still in place are set aside for
    // the mark instead (from the end: each move is one step).
    while (FItems->Count() > std::max(FLevel, 0)) {
        const int last = FItems->Count() - 1;
        if (FMark && !FMark->Earlier && last < FMark->Remaining) {
            FItems->Items(last)->SetCollection(FMark->Dropped.get());
            --FMark->Remaining;
        } else {
            FItems->Delete(last);
        }
    }
}

// ------------------------------------------------ columns changing places

void ZAdiZaviDuraRavi::RenumberColumns(const std::function<int(int)>& newCol)
{
    KeepEarlierForMark();
    for (int i = 0; i < FItems->Count(); ++i) {
        TUndoRedoItem& item = *FItems->Items(i);
        // A restore has no column of its own: it follows its cells itself.
        if (item.IsMarker() || item.Restore() || item.Gone()) continue;
        const int c = newCol(item.Col());
        if (c < 0) item.SetGone(true);
        else item.SetCol(c);
    }
}

void ZAdiZaviDuraRavi::ColumnsInserted(int at, int count)
{
    if (count <= 0 || at < 0) return;
    RenumberColumns([=](int c) { return c < at ? c : static_cast<int>(std::min<int64_t>(int64_t{c} + count, INT_MAX)); });
}

void ZAdiZaviDuraRavi::ColumnsRemoved(int at, int count)
{
    if (count <= 0 || at < 0) return;
    RenumberColumns([=](int c) { return c < at ? c : c < at + count ? -1 : c - count; });
}

void ZAdiZaviDuraRavi::ColumnMoved(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0) return;
    RenumberColumns([=](int c) {
        if (c == fromIndex) return toIndex;
        if (fromIndex < toIndex && c > fromIndex && c <= toIndex) return c - 1;
        if (toIndex < fromIndex && c >= toIndex && c < fromIndex) return c + 1;
        return c;
    });
}

void ZAdiZaviDuraRavi::ColumnsExchanged(int col1, int col2)
{
    if (col1 == col2 || col1 < 0 || col2 < 0) return;
    RenumberColumns([=](int c) { return c == col1 ? col2 : c == col2 ? col1 : c; });
}

void ZAdiZaviDuraRavi::ColumnSetAside(int col)
{
    KeepEarlierForMark();
    for (int i = 0; i < FItems->Count(); ++i) {
        TUndoRedoItem& item = *FItems->Items(i);
        if (item.IsMarker() || item.Gone() || item.Col() != col) continue;
        item.SetGone(true);
        item.SetAside(true);
    }
}

void ZAdiZaviDuraRavi::ColumnBack(int col)
{
    KeepEarlierForMark();
    for (int i = 0; i < FItems->Count(); ++i) {
        TUndoRedoItem& item = *FItems->Items(i);
        if (!item.Aside()) continue;
        item.SetAside(false);
        item.SetGone(false);
        item.SetCol(col);
    }
}

namespace {

// A sequence's opening (start) or closing marker at the end of items.
void AddMarker(TUndoRedoCollection& items, bool start)
{
    TUndoRedoItem* marker = items.Add();
    marker->SetCol(-1);
    marker->SetRow(-1);
    if (start) marker->SetSequenceStart(true);
    else marker->SetSequenceStop(true);
}

} // namespace

void ZAdiZaviDuraRavi::SpreadRowChanges(const std::vector<TRowSpread>& spreads)
{
    if (!FGrid || spreads.empty() || FItems->Count() == 0) return;
    std::unordered_map<unsigned, const TRowSpread*> byName;
    for (const TRowSpread& s : spreads)
        if (s.RowName != 0) byName.emplace(s.RowName, &s);
    const auto spreadOf = [&](const TUndoRedoItem& item) -> const TRowSpread* {
        if (item.IsMarker() || item.Gone() || item.CheckBox() || item.RowName() == 0) return nullptr;
        const auto at = byName.find(item.RowName());
        return at != byName.end() && at->second->Col == item.Col() ? at->second : nullptr;
    };
    bool any = false;
    for (int i = 0; i < FItems->Count() && !any; ++i) any = spreadOf(*FItems->Items(i)) != nullptr;
    if (!any) return;
    KeepEarlierForMark();
    TUndoRedoCollection items;
    std::unordered_map<const TRowSpread*, std::vector<unsigned>> names;
    std::unordered_map<const TRowSpread*, std::string> held;  // the rows' text before the next change
    int level = -1;
    bool inSequence = false;
    for (int i = 0; i < FItems->Count(); ++i) {
        if (i == FLevel) level = items.Count();
        const TUndoRedoItem& item = *FItems->Items(i);
        if (item.SequenceStart()) inSequence = true;
        if (item.SequenceStop()) inSequence = false;
        const TRowSpread* s = spreadOf(item);
        if (!s) {
            items.Add()->Assign(&item);
            continue;
        }
        const auto at = held.try_emplace(s, item.OrigValue()).first;
        const std::string from = item.OrigValue().empty() ? at->second : item.OrigValue();
        const std::string to = item.Value().empty() ? from : item.Value();
        at->second = to;
        if (from == to || s->Rows.empty()) continue;
        auto [rowNames, unnamed] = names.try_emplace(s);
        if (unnamed)
            for (int r : s->Rows) rowNames->second.push_back(FGrid->UndoRowName(r));
        // A single change becomes a sequence of the rows' changes.
        if (!inSequence) AddMarker(items, true);
        for (std::size_t k = 0; k < s->Rows.size(); ++k) {
            TUndoRedoItem* change = items.Add();
            change->SetCol(s->ToCol);
            change->SetRow(s->Rows[k]);
            change->SetRowName(rowNames->second[k]);
            change->SetOrigValue(from);
            change->SetValue(to);
        }
        if (!inSequence) AddMarker(items, false);
    }
    FItems->Assign(&items);
    FLevel = level >= 0 ? level : FItems->Count();
}

// ------------------------------------------------------- undo and redo

namespace {

// Whether a sequence holds a change of a column set aside, walking from
// item i by step (-1: back to its start, 1: on to its stop).  The sequence
// waits for the column as a single change does: taken back or put again
// whole, never half.
bool SequenceWaitsForAColumn(TUndoRedoCollection& items, int i, int step)
{
    for (; i >= 0 && i < items.Count(); i += step) {
        const TUndoRedoItem& item = *items.Items(i);
        if (step < 0 ? item.SequenceStart() : item.SequenceStop()) break;
        if (item.Aside()) return true;
    }
    return false;
}

} // namespace

// The current cell's handlers may free the grid (FGrid is then cleared).
void ZAdiZaviDuraRavi::MoveTo(int col, int row)
{
    if (FGrid && col >= 0 && col < FGrid->ColCount()) FGrid->SetCol(col);
    if (FGrid && row >= 0 && row < FGrid->RowCount()) FGrid->SetRow(row);
}

bool ZAdiZaviDuraRavi::Locate(TUndoRedoItem& item, int& row)
{
    if (item.Gone()) return false;
    row = item.Row();
    if (item.RowName() == 0) return true;
    row = FGrid->UndoRowOf(item.RowName());
    if (row == -1) {
        item.SetGone(true);  // a row that went does not come back
        return false;
    }
    if (row >= 0) item.SetRow(row);  // the item names the row's place now
    return true;
}

bool ZAdiZaviDuraRavi::Write(TUndoRedoItem& item, const std::string& text, const ZAdiZaviDuraRaviEvent& event,
                             int& row)
{
    if (!FGrid || item.IsMarker() || !Locate(item, row)) return false;
    // A hidden row has no display row to report: the text waits with the row.
    if (row != TBaseGrid::kUndoRowHidden && event) {
        Tell(item, text, event, row);
        // The handlers may have hidden, shown or removed rows: the cell is
        // found again, by its row's name, where it is now.
        if (!FGrid || !Locate(item, row)) return false;
    }
    Put(item, text, row);
    return true;
}

void ZAdiZaviDuraRavi::Tell(TUndoRedoItem& item, const std::string& text, const ZAdiZaviDuraRaviEvent& event, int row)
{
    // A check box's event is told the check texts of its states.
    const std::string shown = item.CheckBox() ? (text == item.OrigValue() ? item.Value() : item.OrigValue())
                                              : FGrid->GetCellText(item.Col(), row);
    // The display text's handler may have moved the row too.
    if (FGrid && Locate(item, row) && row != TBaseGrid::kUndoRowHidden)
        event(this, FGrid, item.Col(), row, shown, text);
}

void ZAdiZaviDuraRavi::Put(const TUndoRedoItem& item, const std::string& text, int row)
{
    if (row == TBaseGrid::kUndoRowHidden && !item.CheckBox())
        FGrid->SetHiddenUndoText(item.RowName(), item.Col(), text);
    else if (item.CheckBox())
        FGrid->SetUndoCheckState(item.RowName(), item.Col(), row, text);
    else if (int baseCol = 0, baseRow = 0; item.OwnText() && !FGrid->ResolveBaseCell(item.Col(), row, baseCol, baseRow))
        FGrid->SetRawCellText(item.Col(), row, text);
    else
        FGrid->SetUndoText(item.Col(), row, text);
}

bool ZAdiZaviDuraRavi::Apply(TUndoRedoItem& item, bool undoing, int& row)
{
    if (!item.Restore())
        return undoing ? Write(item, item.OrigValue(), OnUndo, row) : Write(item, item.Value(), OnRedo, row);
    if (!FGrid || item.Gone()) return false;
    // Held by the call: a restore run from the history may drop it.
    const std::shared_ptr<TUndoRestore> restore = item.Restore();
    if (undoing) restore->Undo(*FGrid);
    else restore->Redo(*FGrid);
    row = -1;
    return true;
}

bool ZAdiZaviDuraRavi::EditEnded()
{
    if (!FGrid) return true;
    const rtl::TFreeWatch grid(FGrid);
    return FGrid->EndOpenEdit() && !grid.Gone();
}

void ZAdiZaviDuraRavi::Undo()
{
    if (!EditEnded()) return;
    // Undo and Redo rewrite the items they locate.
    KeepEarlierForMark();
    // A single change whose cell went is stepped over: the same Undo takes
    // back the change before it.
    while (FGrid && FLevel > 0 && FItems->Count() >= FLevel) {
        TUndoRedoItem& top = *FItems->Items(FLevel - 1);
        // A change of a column set aside waits for the column: Undo takes
        // nothing back until it is back (stepping over it would lose it).
        if (top.Aside()) return;
        if (top.SequenceStop()) {
            if (!SequenceWaitsForAColumn(*FItems, FLevel - 2, -1)) UndoSequence();
            return;
        }
        if (top.SequenceStart()) {
            --FLevel;  // an empty opening: nothing to take back
            return;
        }
        int row = -1;
        const bool written = Apply(top, true, row);
        // The change is taken back once its cell holds the old text: the
        // level follows before the move to it tells the grid's handlers.
        --FLevel;
        if (row >= 0 && written && FGrid) {
            MoveTo(FGrid->DisplColIndex(top.Col()), row);
            if (FGrid) FGrid->RepaintCell(FGrid->Col(), row);
        }
        if (written) return;
    }
}

void ZAdiZaviDuraRavi::UndoSequence()
{
    // Back to the start marker; a sequence whose start was trimmed away ends
    // at the oldest item.
    int i = FLevel - 2;
    TSequenceWrites writes(*this, true);
    for (; i >= 0 && !FItems->Items(i)->SequenceStart(); --i) writes.Apply(*FItems->Items(i));
    writes.Whole();
    FLevel = i >= 0 ? i : 0;
    writes.ShowLast();
}

void ZAdiZaviDuraRavi::Redo()
{
    if (!EditEnded()) return;
    KeepEarlierForMark();
    // As Undo: a single change whose cell went is stepped over.
    while (FGrid && FLevel >= 0 && FItems->Count() > FLevel) {
        TUndoRedoItem& next = *FItems->Items(FLevel);
        if (next.Aside()) return;  // as Undo: it waits for its column
        if (next.SequenceStart()) {
            if (!SequenceWaitsForAColumn(*FItems, FLevel + 1, 1)) RedoSequence();
            return;
        }
        if (next.IsMarker()) {
            ++FLevel;  // a lone stop marker is stepped over
            return;
        }
        int row = -1;
        const bool written = Apply(next, false, row);
        ++FLevel;
        if (row >= 0 && written && FGrid) MoveTo(FGrid->DisplColIndex(next.Col()), row);
        if (written) return;
    }
}

void ZAdiZaviDuraRavi::RedoSequence()
{
    int i = FLevel + 1;
    TSequenceWrites writes(*this, false);
    for (; i < FItems->Count() && !FItems->Items(i)->SequenceStop(); ++i) writes.Apply(*FItems->Items(i));
    writes.Whole();
    FLevel = i < FItems->Count() ? i + 1 : i;  // behind the stop marker
    writes.ShowLast();
}

// Each item is noted before it is applied: a handler may raise half-way
// through a cell's write or a restore's.  Once a handler freed the grid
// the rest of the sequence is stepped over.
void ZAdiZaviDuraRavi::TSequenceWrites::Apply(TUndoRedoItem& item)
{
    if (!FOwner.FGrid) return;
    FApplied.push_back(&item);
    int at = -1;
    if (FOwner.Apply(item, FUndoing, at) && at >= 0 && FOwner.FGrid) {
        FCol = FOwner.FGrid->DisplColIndex(item.Col());
        FRow = at;
    }
}

// The current cell ends on the last item applied in a shown row, moved
// there once.
void ZAdiZaviDuraRavi::TSequenceWrites::ShowLast()
{
    if (FRow >= 0 && FOwner.FGrid) FOwner.MoveTo(FCol, FRow);
    if (FOwner.FGrid) FOwner.FGrid->Invalidate();
}

// A sequence is taken back (or redone) whole or not at all: when a handler
// raises half-way, what was applied is undone the other way, the last
// first and with no event (the handlers were told of a change that is now
// not made): the cells get their texts and check states back, and each
// restore (looks, merges, check boxes) is put the other way.
ZAdiZaviDuraRavi::TSequenceWrites::~TSequenceWrites()
{
    if (FWhole) return;
    try {
        for (auto it = FApplied.rbegin(); it != FApplied.rend() && FOwner.FGrid; ++it) TakeBack(**it);
    } catch (...) {
        // The handler's exception is on its way; a second one is not told.
    }
}

void ZAdiZaviDuraRavi::TSequenceWrites::TakeBack(TUndoRedoItem& item)
{
    if (const std::shared_ptr<TUndoRestore> restore = item.Restore()) {
        if (item.Gone()) return;  // never applied
        if (FUndoing) restore->Redo(*FOwner.FGrid);
        else restore->Undo(*FOwner.FGrid);
        return;
    }
    int row = -1;
    if (item.IsMarker() || !FOwner.Locate(item, row)) return;
    FOwner.Put(item, FUndoing ? item.Value() : item.OrigValue(), row);
}

namespace {

// Copies of items first .. last - 1 of from appended to into.
void AppendCopies(TUndoRedoCollection& into, const TUndoRedoCollection& from, int first, int last)
{
    for (int i = first; i < last; ++i) into.Add()->Assign(from.Items(i));
}

} // namespace

void ZAdiZaviDuraRavi::MarkHistory(THistory& history)
{
    if (FMark) return;
    history.Active = true;
    history.Level = FLevel;
    history.Remaining = FItems->Count();
    history.Dropped = std::make_unique<TUndoRedoCollection>();
    history.SequenceOpened = FSequenceOpened;
    if (FGrid && FItems->Count() > 0) {
        history.RowNames.reserve(static_cast<std::size_t>(FGrid->RowCount()));
        for (int r = 0; r < FGrid->RowCount(); ++r) history.RowNames.push_back(FGrid->UndoRowName(r));
    }
    FMark = &history;
}

void ZAdiZaviDuraRavi::KeepEarlierForMark()
{
    if (!FMark || FMark->Earlier) return;
    FMark->Earlier = std::make_unique<TUndoRedoCollection>();
    AppendCopies(*FMark->Earlier, *FItems, 0, std::min(FMark->Remaining, FItems->Count()));
}

void ZAdiZaviDuraRavi::ReleaseHistory(THistory& history)
{
    if (!history.Active) return;
    history.Active = false;
    if (FMark == &history) FMark = nullptr;
    if (history.Dropped) history.Dropped->Clear();
}

void ZAdiZaviDuraRavi::RestoreHistory(THistory& history)
{
    if (!history.Active) return;
    history.Active = false;
    if (FMark == &history) FMark = nullptr;
    if (history.Earlier) {
        FItems->Assign(history.Earlier.get());
    } else {
        while (FItems->Count() > history.Remaining) FItems->Delete(FItems->Count() - 1);
    }
    // The items set aside come back in their order.
    TUndoRedoCollection& dropped = *history.Dropped;
    while (dropped.Count() > 0) dropped.Items(dropped.Count() - 1)->SetCollection(FItems);
    FLevel = history.Level;
    // An open sequence whose opening came after the mark lost it: its next
    // change opens it again.
    if (FOpenSequences > 0) FSequenceOpened = history.SequenceOpened;
    RenameRowsAfterRestore(history.RowNames);
}

void ZAdiZaviDuraRavi::RenameRowsAfterRestore(const std::vector<unsigned>& names)
{
    if (!FGrid || names.empty()) return;
    // A take-back puts cells back by place: rows an operation inserted or
    // removed leave other rows (names) at those places.
    bool same = static_cast<std::size_t>(FGrid->RowCount()) == names.size();
    for (int r = 0; same && r < FGrid->RowCount(); ++r) same = FGrid->UndoRowName(r) == names[static_cast<std::size_t>(r)];
    if (same) return;
    std::unordered_map<unsigned, int> placeOf;
    for (std::size_t r = 0; r < names.size(); ++r) placeOf.emplace(names[r], static_cast<int>(r));
    for (int i = 0; i < FItems->Count(); ++i) {
        TUndoRedoItem& item = *FItems->Items(i);
        if (item.RowName() == 0) continue;
        const auto place = placeOf.find(item.RowName());
        if (place != placeOf.end() && place->second < FGrid->RowCount()) item.SetRowName(FGrid->UndoRowName(place->second));
    }
}

void ZAdiZaviDuraRavi::Reset()
{
    KeepEarlierForMark();
    // One pass from the end (deleting the first item each time moved all
    // the others).  The level stays, as callers of Reset rely on.
    FItems->Clear();
}

} // namespace gridbase
