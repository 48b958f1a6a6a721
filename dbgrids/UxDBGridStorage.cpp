// TUxDBGrid: the column layout kept in an application storage, and the
// property engine for a grid's Columns collection.
#include <cstdio>
#include <map>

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

// The storage names of the columns in their order: the grid's name and the
// column's field name; columns sharing a field name (or having none) get
// "#2", "#3", ... after the first, so each keeps its own entry while the
// first keeps the name layouts were always stored under.
std::vector<std::string> ColumnLayoutNames(const std::string& grid, TDBGridColumns* columns)
{
    std::map<std::string, int> seen;
    std::vector<std::string> names;
    for (int i = 0; i < columns->Count(); ++i) {
        const std::string field = columns->Items(i)->FieldName();
        const int occurrence = ++seen[field];
        names.push_back(grid + "." + field + (occurrence > 1 ? "#" + std::to_string(occurrence) : ""));
    }
    return names;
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
        const std::vector<std::string> names = ColumnLayoutNames(Name(), Columns());
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumn* column = Columns()->Items(i);
            char value[48];
            std::snprintf(value, sizeof value, "%d,%d", column->Index(), column->Visible() ? column->Width() : -1);
            storage->WriteString(TUxCustomAppStorage::ConcatPaths({section, names[static_cast<std::size_t>(i)]}), value);
        }
    });
}

void TUxDBGrid::LoadColumnsLayout(TUxCustomAppStorage* storage, const std::string& path)
{
    if (!storage) return;
    std::string section = path.empty() ? ComponentStorageName(this) : path;
    struct Item {
        TColumn* Column;
        int Target;
    };
    std::vector<Item> items;
    const std::vector<std::string> names = ColumnLayoutNames(Name(), Columns());
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumn* column = Columns()->Items(i);
        std::string s = storage->ReadString(
            TUxCustomAppStorage::ConcatPaths({section, names[static_cast<std::size_t>(i)]}), "");
        // A layout stored before repeats had their own entries holds one
        // entry for all columns of the name: they read it, as they did.
        if (s.empty())
            s = storage->ReadString(TUxCustomAppStorage::ConcatPaths({section, Name() + "." + column->FieldName()}), "");
        Item item{column, column->Index()};
        if (!s.empty()) {
            item.Target = WordAsInt(s, 1, column->Index());
            const int width = WordAsInt(s, 2, column->Width());
            // A hidden column was stored with -1: it keeps its width.
            if (width >= 0 && width <= TColumn::MaxWidth) column->SetWidth(width);
            column->SetVisible(NthWord(2, s, ", ") != "-1");
        }
        items.push_back(item);
    }
    for (int p = 0; p < static_cast<int>(items.size()); ++p)
        for (const Item& item : items)
            if (item.Target == p) {
                item.Column->SetIndex(p);
                break;
            }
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
