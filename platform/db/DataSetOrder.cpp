// The memory data set's order and filter: the sort, the index name, and
// the filter judging each record where it is stored.
#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace db {

using namespace values;

// The order changes run as phases: the filter handler they call may free
// the data set, and then nothing of it is touched.
void TCustomMemDataSet::SetSort(const std::string& sort)
{
    RunPhase([&] {
        ChangeOrder(sort);
        FIndexName.clear();
    });
}

void TCustomMemDataSet::SetIndexName(const std::string& value)
{
    if (rtl::Trim(value).empty()) {
        SetSort("");
        return;
    }
    TIndexDef* def = FIndexDefs->Find(value);
    if (!def && !Active()) {
        // The definitions of a database data set are read when it opens.
        FIndexName = value;
        return;
    }
    if (!def) throw EDatabaseError(DisplayName() + ": Index '" + value + "' not found");
    const std::string name = def->Name();
    RunPhase([&] {
        ChangeOrder(def->SortText());
        FIndexName = name;
    });
}

void TCustomMemDataSet::ResolveIndexName()
{
    if (FIndexName.empty()) return;
    TIndexDef* def = FIndexDefs->Find(FIndexName);
    if (!def) throw EDatabaseError(DisplayName() + ": Index '" + FIndexName + "' not found");
    FSort = def->SortText();
}

void TCustomMemDataSet::Resort()
{
    RunPhase([this] { ChangeOrder(FSort); });
}

void TCustomMemDataSet::Reorder() { ApplySort(); }

namespace {

std::size_t HashRow(const std::vector<TFieldValue>& row)
{
    std::size_t h = row.size();
    for (const TFieldValue& v : row) h ^= std::hash<TFieldValue>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

} // namespace

bool TCustomMemDataSet::OrderFromRows(const std::vector<std::vector<TFieldValue>>& rows)
{
    // The stored records grouped by their values through a hash, without
    // copying them: a table of 100,000 rows is matched in one pass each way.
    struct TGroup {
        int First;             // a record with the group's values
        std::vector<int> Records;  // the equal records in stored order
        std::size_t Next = 0;  // the next one to give out
    };
    std::unordered_map<std::size_t, std::vector<TGroup>> groups;
    groups.reserve(FRecords.size());
    auto findGroup = [&](std::vector<TGroup>& bucket, const std::vector<TFieldValue>& row) {
        return std::find_if(bucket.begin(), bucket.end(), [&](const TGroup& g) { return FRecords[g.First] == row; });
    };
    std::size_t live = 0;
    for (std::size_t r = 0; r < FRecords.size(); ++r) {
        if (FDeleted[r]) continue;
        ++live;
        std::vector<TGroup>& bucket = groups[HashRow(FRecords[r])];
        auto group = findGroup(bucket, FRecords[r]);
        if (group == bucket.end()) bucket.push_back({static_cast<int>(r), {static_cast<int>(r)}});
        else group->Records.push_back(static_cast<int>(r));
    }
    if (live != rows.size()) return false;
    std::vector<int> order;
    order.reserve(rows.size());
    for (const auto& row : rows) {
        auto bucket = groups.find(HashRow(row));
        if (bucket == groups.end()) return false;
        auto group = findGroup(bucket->second, row);
        if (group == bucket->second.end() || group->Next == group->Records.size()) return false;
        order.push_back(group->Records[group->Next++]);  // equal rows keep their stored order
    }
    FOrder = std::move(order);
    FOrderMatches = true;
    FPositionsStale = true;
    return true;
}

void TCustomMemDataSet::KeepOrderOnRaise(std::vector<int> previous, bool matched, uint64_t stamp)
{
    // A sort or filter that raised left the order half built: the records
    // shown go back to those of before, matching as they did (a step nested
    // in another's judging finds the outer order still unmade).  A handler
    // that reshaped the data set or changed a record meanwhile (the stamp
    // moved) made its change stand instead.
    if (RecordsStamp() != stamp) return;
    FOrder = std::move(previous);
    FOrderMatches = matched;
    FPositionsStale = true;
}

void TCustomMemDataSet::ChangeOrder(const std::string& sort)
{
    if (Active()) CheckBrowseMode();
    std::string old = FSort;
    FSort = sort;
    if (!Active()) return;
    const bool matched = std::exchange(FOrderMatches, false);
    // The cursor stays on its record: found by its place in the store, or
    // (when the rows were read anew) by its values.
    int stored = CurrentIndex() >= 0 ? FOrder[CurrentIndex()] : -1;
    std::vector<TFieldValue> values = stored >= 0 ? FRecords[stored] : std::vector<TFieldValue>{};
    std::vector<int> previous = FOrder;
    const uint64_t stamp = RecordsStamp();
    const std::size_t storedCount = FRecords.size();
    // A raise puts the old sort back, unless a handler reshaped the data set
    // or changed a record first: its order stands, with the sort it was made
    // under.
    UndoOnRaise([this] { Reorder(); },
                [&] {
                    if (RecordsStamp() == stamp) FSort = old;
                    KeepOrderOnRaise(std::move(previous), matched, stamp);
                });
    // A filter handler closed the data set: nothing is left to show.
    if (!Active()) return;
    int pos = 0;
    if (stored >= 0) {
        int target = -1;
        if (FRecords.size() == storedCount && FRecords[stored] == values) {
            target = stored;
        } else {
            for (int r : FOrder)
                if (FRecords[r] == values) {
                    target = r;
                    break;
                }
        }
        auto it = std::find(FOrder.begin(), FOrder.end(), target);
        pos = it == FOrder.end() ? 0 : static_cast<int>(it - FOrder.begin());
    }
    DataChanged(pos);
}

std::vector<TCustomMemDataSet::TSortKey> TCustomMemDataSet::ParseSort(const std::string& sort)
{
    std::vector<TSortKey> keys;
    if (rtl::Trim(sort).empty()) return keys;
    for (const std::string& part : SplitNames(sort, ",;")) {
        if (part.empty()) continue;
        std::string name = part;
        bool desc = false;
        std::size_t blank = part.find_last_of(" \t");
        if (blank != std::string::npos) {
            std::string word = rtl::Trim(part.substr(blank + 1));
            if (rtl::SameText(word, "DESC") || rtl::SameText(word, "ASC")) {
                desc = rtl::SameText(word, "DESC");
                name = rtl::Trim(part.substr(0, blank));
            }
        }
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = rtl::Trim(name.substr(1, name.size() - 2));
        keys.push_back({name, desc});
    }
    return keys;
}

std::vector<int> TCustomMemDataSet::SortedRecords() const
{
    struct Key {
        int Field;
        bool Descending;
    };
    std::vector<Key> keys;
    for (const TSortKey& key : ParseSort(FSort)) {
        int index = -1;
        for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
            if (rtl::SameText(FFieldDefs[i].Name, key.Name)) index = static_cast<int>(i);
        if (index < 0)
            throw EDatabaseError(DisplayName() + ": Field '" + key.Name + "' not found");
        keys.push_back({index, key.Descending});
    }
    std::vector<int> order = FNatural;
    order.erase(std::remove_if(order.begin(), order.end(), [this](int r) { return FDeleted[r]; }), order.end());
    if (!keys.empty() && !SortsOnServer())
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (const Key& k : keys) {
                int c = CompareValues(FRecords[a][k.Field], FRecords[b][k.Field]);
                if (c != 0) return k.Descending ? c > 0 : c < 0;
            }
            return false;
        });
    return order;
}

void TCustomMemDataSet::ApplySort()
{
    // The filter handler may reshape the data set while it judges.  The
    // records are judged outside the order, so that a step of the handler
    // (a post, a delete) finds the order and the cursor as they were.  A
    // whole step of its own (one that sorts anew: an append, a clear,
    // another sort or filter) stands; after any other change (a delete, a
    // refresh, a post whose order stayed unmade) the records are sorted and
    // judged again.
    const uint64_t entryStamp = RecordsStamp();
    for (int pass = 0;; ++pass) {
        std::vector<int> order = SortedRecords();
        if (!(Filtered() && OnFilterRecord && Active())) {
            FOrder = std::move(order);
            FOrderMatches = true;
            FPositionsStale = true;
            return;
        }
        if (JudgeInOrder(order, pass, entryStamp)) return;
    }
}

bool TCustomMemDataSet::JudgeInOrder(const std::vector<int>& candidates, int pass, uint64_t entryStamp)
{
    // A change of the records or of their values (a handler's post) makes
    // the verdicts so far stale: the handler's own order stands when it
    // matches the sort and the filter, else the records are judged again.
    const uint64_t stamp = RecordsStamp();
    std::vector<int> kept;
    try {
        for (int stored : candidates) {
            const bool accepted = Judged(stored);
            if (RecordsStamp() != stamp) {
                if (FOrderMatches) return true;
                if (pass + 1 >= kMaxJudgingPasses)
                    throw EDatabaseError(DisplayName() + ": The filter changed the records on every pass");
                return false;
            }
            if (accepted) kept.push_back(stored);
        }
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        // Untouched, the order is that of before (the caller puts its sort
        // or filter back); a handler's reshape whose order matches the sort
        // and the filter stands; otherwise every record is shown.
        if (RecordsStamp() != entryStamp && !FOrderMatches) ShowEveryRecord();
        throw;
    }
    FOrder = std::move(kept);
    FOrderMatches = true;
    FPositionsStale = true;
    return true;
}

bool TCustomMemDataSet::Judged(int stored)
{
    // The fields read the stored record at the judged position; a nested
    // judging (a handler's own re-sort) puts the outer record back.
    const int saved = std::exchange(FJudgedStored, stored);
    bool accepted = false;
    try {
        accepted = StoredRecordAccepted(kJudgedRecord);
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        FJudgedStored = saved;
        throw;
    }
    FJudgedStored = saved;
    return accepted;
}

void TCustomMemDataSet::ShowEveryRecord()
{
    // The cursor stays on its record, now among all of them.
    const int at = CurrentIndex();
    const int stored = at >= 0 && at < static_cast<int>(FOrder.size()) ? FOrder[static_cast<std::size_t>(at)] : -1;
    DropFilter();
    FOrder = SortedRecords();
    FOrderMatches = true;
    FPositionsStale = true;
    const auto found = std::find(FOrder.begin(), FOrder.end(), stored);
    if (found != FOrder.end()) SetCurrentIndex(static_cast<int>(found - FOrder.begin()));
}

} // namespace db
