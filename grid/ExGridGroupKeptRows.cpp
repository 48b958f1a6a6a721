// ExGridGroupKeptRows: the rows a grouping keeps by key.
#include "grid/ExGridGroupKeptRows.h"

namespace grid {

void TGroupKeptRows::Start(unsigned lastKey)
{
    FGroupRowKeys = lastKey;
    FGroupJoinedKeys.clear();
    FOwnGroupValues.clear();
}

void TGroupKeptRows::ForgetRows()
{
    FGroupRowKeys = 0;
    FGroupJoinedKeys.clear();
}

bool TGroupKeptRows::Grouped(unsigned key) const
{
    // Key 0 never counts; keys up to the last one given at Start count, and any later key counts
    // only once joined.
    return key != 0 && (key <= FGroupRowKeys || FGroupJoinedKeys.count(key) != 0);
}

void TGroupKeptRows::Join(unsigned key)
{
    FGroupJoinedKeys.insert(key);
    // A joined row takes its group's value, so an own value kept for it is dropped.
    FOwnGroupValues.erase(key);
}

} // namespace grid
