// The sort settings' text form (direction and column, or the index list)
// and the setters that repaint the sort row.
#include <cerrno>
#include <climits>
#include <string>

#include "grid/ExGrid.h"
#include "platform/rtl/Strings.h"

namespace grid {

// --- the text form of the sort settings -------------------------------------------------

std::string TSortSettings::SaveToString() const
{
    // The index form is "i;" followed by the index list's own text ("i;" alone without an owner
    // grid); otherwise one letter, "d" for descending or "u" for ascending, then the column, e.g.
    // "d3".
    if (IndexShow()) return "i;" + (FOwnerGrid ? FOwnerGrid->SortIndexes()->SaveToString() : std::string());
    return (Direction() == TSortDirection::sdDescending ? "d" : "u") + std::to_string(Column());
}

void TSortSettings::LoadFromString(const std::string& value)
{
    // An empty value changes nothing; any other value turns Show on first, even one that then
    // raises for being shorter than two characters.
    if (value.empty()) return;
    SetShow(true);
    if (value.size() < 2) throw rtl::Exception("Invalid sort settings specifier");
    // "i;" anywhere in the value selects the index form; everything after the first two characters
    // goes to the index list, and the rows are then sorted by it.
    if (value.find("i;") != std::string::npos) {
        SetIndexShow(true);
        if (FOwnerGrid) {
            FOwnerGrid->SortIndexes()->LoadFromString(value.substr(2));
            FOwnerGrid->QSortIndexed();
        }
        return;
    }
    SetIndexShow(false);
    // A 'u' anywhere gives ascending and anything else descending; the column is read from the
    // second character on, so "u12" sets ascending and column 12, then sorts.
    SetDirection(value.find('u') != std::string::npos ? TSortDirection::sdAscending : TSortDirection::sdDescending);
    const std::string rest = value.substr(1);
    char* end = nullptr;
    errno = 0;
    const long col = std::strtol(rest.c_str(), &end, 10);
    // A column number past int is no column (it set 1215752191 for "u99999999999").
    if (rest.empty() || *end != '\0' || errno == ERANGE || col < -1 || col > INT_MAX) return;
    SetColumn(static_cast<int>(col));
    if (FOwnerGrid) FOwnerGrid->QSort();
}

void TSortSettings::SetShow(bool v)
{
    if (FShow == v) return;
    FShow = v;
    if (FOwnerGrid) FOwnerGrid->Invalidate();
}

void TSortSettings::RepaintHeader()
{
    // Only the last fixed row is repainted, and nothing happens without fixed rows.
    if (FOwnerGrid && FOwnerGrid->FixedRows() > 0) FOwnerGrid->RepaintRow(FOwnerGrid->FixedRows() - 1);
}

void TSortSettings::SetHeaderColor(TColor v)
{
    if (FHeaderColor == v) return;
    FHeaderColor = v;
    RepaintHeader();
}

void TSortSettings::SetHeaderColorTo(TColor v)
{
    if (FHeaderColorTo == v) return;
    FHeaderColorTo = v;
    RepaintHeader();
}

void TSortSettings::SetHeaderMirrorColor(TColor v)
{
    if (FHeaderMirrorColor == v) return;
    FHeaderMirrorColor = v;
    RepaintHeader();
}

void TSortSettings::SetHeaderMirrorColorTo(TColor v)
{
    if (FHeaderMirrorColorTo == v) return;
    FHeaderMirrorColorTo = v;
    RepaintHeader();
}

void TSortSettings::Remove()
{
    SetColumn(-1);
    if (!FOwnerGrid) return;
    FOwnerGrid->SortIndexes()->Clear();
    if (FOwnerGrid->FixedRows() > 0) FOwnerGrid->RepaintRow(FOwnerGrid->FixedRows() - 1);
}

void TSortSettings::SetRow(int v)
{
    // A row equal to FixedRows is still accepted; only a larger one raises.
    if (FOwnerGrid && v > FOwnerGrid->FixedRows())
        throw rtl::Exception("Sort row should be smaller than number of fixed rows");
    FRow = v;
}

} // namespace grid
