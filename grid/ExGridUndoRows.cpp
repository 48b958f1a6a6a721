// ExGrid: the undo history's names of rows.  A change is recorded with the
// key of its row, which travels with the row through every sort, move,
// exchange and hide and goes when the row goes; Undo and Redo ask where the
// keyed row is now, so that they write into the cell the change was made
// in, never into whatever row took its place.
#include "grid/ExGrid.h"

namespace grid {

unsigned TExGridState::RowKey(int aRow)
{
    TRowState& state = RowStateOf(aRow);
    if (state.Key == 0) state.Key = ++FNextRowKey;
    return state.Key;
}

unsigned TExGridState::UndoRowName(int aRow)
{
    if (aRow < 0 || aRow >= RowCount()) return 0;  // no row there: named by place
    const unsigned key = RowKey(aRow);
    FRealRowOfKey[key] = FGridItems->Count() > 0 ? FGridItems->DisplayToReal(aRow) : aRow;
    return key;
}

unsigned TExGridState::UndoRealRowName(int realRow)
{
    if (realRow < 0) return 0;
    TGridItem* item = FGridItems->ItemOfRow(realRow);
    if (!item) {
        const int shown = FGridItems->Count() > 0 ? realRow - FGridItems->Locate(realRow) : realRow;
        return shown < RowCount() ? UndoRowName(shown) : 0;
    }
    if (item->RowState().Key == 0) item->RowState().Key = ++FNextRowKey;
    FRealRowOfKey[item->RowState().Key] = realRow;
    return item->RowState().Key;
}

bool TExGridState::KeyedRowAt(unsigned key, int real, int& display) const
{
    if (real < 0) return false;
    int d = real;
    if (FGridItems->Count() > 0) {
        TGridItem* item = nullptr;
        d = real - FGridItems->Locate(real, &item);
        if (item) {
            if (item->RowState().Key != key) return false;
            display = kUndoRowHidden;
            return true;
        }
    }
    if (d >= RowCount()) return false;
    const TRowState* s = FindRowState(d);
    if (!s || s->Key != key) return false;
    display = d;
    return true;
}

void TExGridState::RebuildRowKeys()
{
    FRealRowOfKey.clear();
    ForEachRowState([this](TRowState& s, int, int real) {
        if (s.Key != 0) FRealRowOfKey[s.Key] = real;
    });
    FRowKeysOrder = RowOrderStamp();
    FRowKeysShape[0] = RowCount();
    FRowKeysShape[1] = FGridItems->Count();
}

int TExGridState::UndoRowOf(unsigned name)
{
    int display = -1;
    auto at = FRealRowOfKey.find(name);
    if (at != FRealRowOfKey.end() && KeyedRowAt(name, at->second, display)) return display;
    // Not where it was last seen: the rows moved since.  A key missing from
    // a pass made over the rows as they stand now is a row that went (so a
    // history of many such items costs one pass, not one each).
    const bool current = FRowKeysOrder == RowOrderStamp() && FRowKeysShape[0] == RowCount() &&
                         FRowKeysShape[1] == FGridItems->Count();
    if (at == FRealRowOfKey.end() && current) return -1;
    RebuildRowKeys();
    at = FRealRowOfKey.find(name);
    return at != FRealRowOfKey.end() && KeyedRowAt(name, at->second, display) ? display : -1;
}

int TExGridState::UndoRealRowOf(unsigned name)
{
    if (UndoRowOf(name) == -1) return -1;  // checks, or makes, the key's real row
    const auto at = FRealRowOfKey.find(name);
    return at != FRealRowOfKey.end() ? at->second : -1;
}

void TExGridState::SetHiddenUndoText(unsigned name, int aCol, const std::string& value)
{
    if (aCol < 0 || UndoRowOf(name) != kUndoRowHidden) return;
    TGridItem* item = FGridItems->ItemOfRow(FRealRowOfKey[name]);
    if (!item) return;
    rtl::TStringList* cells = item->Items();
    while (cells->Count() <= aCol) cells->Add("");
    cells->SetStrings(aCol, value);
}

} // namespace grid
