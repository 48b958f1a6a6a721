// TextCells: a set of a text block's cells by line and field.
#include "grid/TextCells.h"

#include <algorithm>
#include <utility>

namespace grid {

// Each line's runs stay sorted, disjoint and non-adjacent. For example, with runs {0,2},{4,5},
// adding 3 finds next at {4,5} (joinsNext), and the run before ends at 2; that run becomes {0,5}
// and {4,5} is erased.
void TTextCells::Add(std::size_t line, int field)
{
    // A field already present returns before FCount grows, so FCount counts distinct fields.
    if (InRuns(line, field)) return;
    if (line >= FLines.size()) FLines.resize(line + 1);
    std::vector<TRun>& runs = FLines[line];
    ++FCount;
    // The run that ends just before the field, if any, grows; the one
    // that starts just after it joins it.
    auto next = std::upper_bound(runs.begin(), runs.end(), field,
                                 [](int f, const TRun& run) { return f < run.first; });
    // next is the first run starting after field (upper_bound on run starts).
    const bool joinsNext = next != runs.end() && next->first == field + 1;
    if (next != runs.begin() && std::prev(next)->second == field - 1) {
        auto before = std::prev(next);
        before->second = joinsNext ? next->second : field;
        if (joinsNext) runs.erase(next);
        return;
    }
    if (joinsNext) {
        next->first = field;
        return;
    }
    runs.insert(next, {field, field});
}

void TTextCells::Add(std::size_t line, int field, TNamedCell at, std::string was)
{
    Add(line, field);
    // A zero row name or negative column records only the field; try_emplace keeps the first field
    // named for a cell.
    if (at.Row == 0 || at.RealCol < 0) return;  // no cell to name
    FCells.try_emplace(Key(at), TOverwritten{line, field, std::move(was)});
    FRows.insert(at.Row);
}

const TOverwritten* TTextCells::At(TNamedCell at) const
{
    const auto it = FCells.find(Key(at));
    return it == FCells.end() ? nullptr : &it->second;
}

void TTextCells::Withdraw(std::size_t line, int field)
{
    // Only a field present is recorded; the key puts the line in the high 32 bits, as Key does for
    // cells.
    if (Has(line, field)) FWithdrawn.insert((std::uint64_t{line} << 32) | static_cast<std::uint32_t>(field));
}

bool TTextCells::Has(std::size_t line, int field) const
{
    // Checking empty first skips the hash lookup when nothing was withdrawn.
    return InRuns(line, field) &&
           (FWithdrawn.empty() || !FWithdrawn.count((std::uint64_t{line} << 32) | static_cast<std::uint32_t>(field)));
}

bool TTextCells::InRuns(std::size_t line, int field) const
{
    if (line >= FLines.size()) return false;
    const std::vector<TRun>& runs = FLines[line];
    auto next = std::upper_bound(runs.begin(), runs.end(), field,
                                 [](int f, const TRun& run) { return f < run.first; });
    // The run before next starts at or before field, so field lies in it exactly when that run's
    // last field reaches it.
    return next != runs.begin() && std::prev(next)->second >= field;
}

} // namespace grid
