// TUxDBGrid: the column layout kept in an application storage, and the
// property engine for a grid's Columns collection.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "dbgrids/UxAppStoragePropertyEngineDB.h"
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBUtils.h"
#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxUtils.h"
#include "gridio/DBExGrid.h"
#include "platform/rtl/Strings.h"

namespace dbgrids {

using namespace gui;

// --- the Columns engine ------------------------------------------------------

bool TUxAppStoragePropertyDBGridColumnsEngine::Supports(rtl::TObject* object, rtl::TObject* property)
{
    (void)object;
    return dynamic_cast<TDBGridColumns*>(property) != nullptr;
}

namespace {

// The most columns a stored collection may give a grid: each costs a read of
// every property and a place in the layout, and no form shows thousands.
constexpr int kMaxStoredColumns = 1000;

// Refuses a collection of more columns than a grid takes, reading or
// writing: what is written can always be read back.
void CheckStoredColumnCount(int count, const std::string& path)
{
    if (count > kMaxStoredColumns)
        throw EUXLAppStorageError("Too many columns (" + std::to_string(count) + ") at '" + path + "': at most " +
                                  std::to_string(kMaxStoredColumns));
}

} // namespace

// A stored width beyond the widest column is refused by the column itself
// (TColumn::SetWidth), which then shows its default width.
void TUxAppStoragePropertyDBGridColumnsEngine::ReadProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                            rtl::TObject* object, rtl::TObject* property,
                                                            bool recursive, bool clearFirst)
{
    (void)recursive;
    auto* grid = dynamic_cast<TCustomDBGrid*>(object);
    auto* columns = dynamic_cast<TDBGridColumns*>(property);
    if (columns && storage->ListStored(path, "Item")) CheckStoredColumnCount(storage->ReadItemCount(path, "Item"), path);
    if (grid) grid->BeginLayout();
    try {
        if (columns) storage->ReadCollection(path, columns, clearFirst, "Item");
    } catch (...) {
        if (grid) grid->EndLayout();
        throw;
    }
    if (grid) grid->EndLayout();
}

void TUxAppStoragePropertyDBGridColumnsEngine::CheckWrite(const std::string& path, rtl::TObject* object, rtl::TObject* property)
{
    (void)object;
    if (auto* columns = dynamic_cast<TDBGridColumns*>(property)) CheckStoredColumnCount(columns->Count(), path);
}

void TUxAppStoragePropertyDBGridColumnsEngine::WriteProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                             rtl::TObject* object, rtl::TObject* property,
                                                             bool recursive)
{
    (void)object;
    (void)recursive;
    if (auto* columns = dynamic_cast<TDBGridColumns*>(property)) {
        CheckStoredColumnCount(columns->Count(), path);
        storage->WriteCollection(path, columns, "Item");
    }
}

// --- the page-mode grid's Columns engine -------------------------------------

bool TUxAppStoragePropertyDBExGridColumnsEngine::Supports(rtl::TObject* object, rtl::TObject* property)
{
    (void)object;
    return dynamic_cast<gridio::TDBGridColumnCollection*>(property) != nullptr;
}

void TUxAppStoragePropertyDBExGridColumnsEngine::ReadProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                              rtl::TObject* object, rtl::TObject* property,
                                                              bool recursive, bool clearFirst)
{
    (void)object;
    (void)recursive;
    auto* columns = dynamic_cast<gridio::TDBGridColumnCollection*>(property);
    if (!columns) return;
    if (storage->ListStored(path, "Item")) CheckStoredColumnCount(storage->ReadItemCount(path, "Item"), path);
    auto begin = [columns](int count) {
        columns->BeginInPlaceRead();
        while (columns->Count() < count) columns->rtl::TCollection::Add();
    };
    auto finish = [columns](int count) { columns->EndInPlaceRead(count); };
    storage->ReadCollectionInPlace(path, columns, clearFirst, begin, finish, "Item");
}

void TUxAppStoragePropertyDBExGridColumnsEngine::CheckWrite(const std::string& path, rtl::TObject* object, rtl::TObject* property)
{
    (void)object;
    if (auto* columns = dynamic_cast<gridio::TDBGridColumnCollection*>(property)) CheckStoredColumnCount(columns->Count(), path);
}

void TUxAppStoragePropertyDBExGridColumnsEngine::WriteProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                               rtl::TObject* object, rtl::TObject* property,
                                                               bool recursive)
{
    (void)object;
    (void)recursive;
    if (auto* columns = dynamic_cast<gridio::TDBGridColumnCollection*>(property)) {
        CheckStoredColumnCount(columns->Count(), path);
        storage->WriteCollection(path, columns, "Item");
    }
}

void RegisterDBGridColumnsEngine()
{
    static const bool registered = [] {
        RegisterPropertyEngine<TUxAppStoragePropertyDBExGridColumnsEngine>();
        RegisterPropertyEngine<TUxAppStoragePropertyDBGridColumnsEngine>();
        return true;
    }();
    (void)registered;
}

// --- column layout -------------------------------------------------------------

namespace {

int WordAsInt(const std::string& text, int n, int def)
{
    int64_t v;
    return rtl::TryStrToInt64(NthWord(n, text, ", "), v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v)
                                                                                             : def;
}

// The rank of each column among the columns showing its field (1 for the
// first), by creation: the collection item's ID, which a move keeps.
std::vector<int> CreationRanks(TDBGridColumns* columns)
{
    std::vector<int> order(static_cast<std::size_t>(columns->Count()));
    std::iota(order.begin(), order.end(), 0);
    const auto key = [columns](int i) { return std::pair(columns->Items(i)->FieldName(), columns->Items(i)->ID()); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<int> ranks(order.size(), 1);
    for (std::size_t k = 1; k < order.size(); ++k)
        if (columns->Items(order[k])->FieldName() == columns->Items(order[k - 1])->FieldName())
            ranks[static_cast<std::size_t>(order[k])] = ranks[static_cast<std::size_t>(order[k - 1])] + 1;
    return ranks;
}

// The storage paths of the columns in their order: "<grid>.<escaped field>"
// for the first column of a field, "#2", "#3", ... after it for the others
// in the order they were created, so that each keeps its own entry however
// the user moves them.  Layouts stored before held the field name with its
// letter case, escaped or as it is, and before that one entry for every
// column of the field: those are read where unambiguous.
std::vector<TLayoutEntryPaths> ColumnLayoutPaths(const std::string& section, const std::string& grid,
                                                 TDBGridColumns* columns)
{
    const std::vector<int> ranks = CreationRanks(columns);
    std::vector<TLayoutEntryNames> names;
    for (int i = 0; i < columns->Count(); ++i) {
        const std::string field = columns->Items(i)->FieldName();
        const int rank = ranks[static_cast<std::size_t>(i)];
        const std::string repeat = rank > 1 ? "#" + std::to_string(rank) : "";
        const std::string plain = grid + "." + field;
        const std::string keepingCase = grid + "." + EscapedKeyNameKeepingCase(field) + repeat;
        names.push_back({grid + "." + EscapedKeyName(field) + repeat, {keepingCase, plain + repeat, plain}, field});
    }
    return StoredLayoutPaths(section, names);
}

} // namespace

// The section is replaced whole or not at all: a caller's name translation
// or encryption raising half-way leaves the layout stored before.
void TUxDBGrid::SaveColumnsLayout(TUxCustomAppStorage* storage, const std::string& path)
{
    if (!storage) return;
    std::string section = path.empty() ? ComponentStorageName(this) : path;
    TUxCustomAppStorage::InWriteTransaction([&] {
        storage->DeleteSubTree(section);
        const std::vector<TLayoutEntryPaths> paths = ColumnLayoutPaths(section, Name(), Columns());
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumn* column = Columns()->Items(i);
            char value[48];
            std::snprintf(value, sizeof value, "%d,%d", column->Index(), column->Visible() ? column->Width() : -1);
            storage->WriteString(paths[static_cast<std::size_t>(i)].Path, value);
        }
    });
}

// The stored values are all read before the first is applied: a read that
// raises leaves every column as it was.
void TUxDBGrid::LoadColumnsLayout(TUxCustomAppStorage* storage, const std::string& path)
{
    if (!storage) return;
    std::string section = path.empty() ? ComponentStorageName(this) : path;
    const std::vector<std::string> stored =
        ReadStoredLayoutEntries(storage, ColumnLayoutPaths(section, Name(), Columns()));
    std::vector<std::pair<TColumn*, int>> places;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumn* column = Columns()->Items(i);
        const std::string& s = stored[static_cast<std::size_t>(i)];
        places.emplace_back(column, s.empty() ? column->Index() : WordAsInt(s, 1, column->Index()));
        if (s.empty()) continue;
        const int width = WordAsInt(s, 2, column->Width());
        // A hidden column was stored with -1: it keeps its width.
        if (width >= 0 && width <= TColumn::MaxWidth) column->SetWidth(width);
        column->SetVisible(NthWord(2, s, ", ") != "-1");
    }
    MoveToStoredPlaces(places);
}

void TUxDBGrid::SaveToAppStore(TUxCustomAppStorage* storage, const std::string& path)
{
    db::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds) return;
    if (Columns()->State() == TDBGridColumnsState::csCustomized) SaveColumnsLayout(storage, path);
    else if (storage) SaveFieldsLayout(ds, storage, path);
}

void TUxDBGrid::LoadFromAppStore(TUxCustomAppStorage* storage, const std::string& path)
{
    db::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds) return;
    BeginLayout();
    try {
        if (Columns()->State() == TDBGridColumnsState::csCustomized) LoadColumnsLayout(storage, path);
        else if (storage) RestoreFieldsLayout(ds, storage, path, false);
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

TUxFormPlacement* TUxDBGrid::IniStorage() const { return FIniLink->Storage(); }

void TUxDBGrid::SetIniStorage(TUxFormPlacement* value) { FIniLink->SetStorage(value); }

std::string TUxDBGrid::IniStoragePath()
{
    std::string section;
    db::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (Columns()->State() == TDBGridColumnsState::csCustomized) section = ComponentStorageName(this);
    else if (ds) section = DataSetSection(ds);
    else return {};
    return TUxCustomAppStorage::ConcatPaths({IniStorage()->AppStoragePath(), section});
}

void TUxDBGrid::Save()
{
    if (Name().empty() || !IniStorage()) return;
    SaveToAppStore(IniStorage()->AppStorage(), IniStoragePath());
}

void TUxDBGrid::Load()
{
    if (Name().empty() || !IniStorage()) return;
    LoadFromAppStore(IniStorage()->AppStorage(), IniStoragePath());
}

} // namespace dbgrids
