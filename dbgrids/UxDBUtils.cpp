#include "dbgrids/UxDBUtils.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "dbgrids/UxAppStorage.h"
#include "dbgrids/UxUtils.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"

namespace dbgrids {

void TUxDataLink::FocusControl(db::TField** field)
{
    FocusField(field ? *field : nullptr);
}

// --- TUxLocateObject ----------------------------------------------------------

void TUxLocateObject::SetDataSet(db::TDataSet* value)
{
    DataSetChanging();
    FDataSet = value;
}

bool TUxLocateObject::MatchesLookup(db::TField* field) const
{
    std::string text = field->AsString();
    if (!FLookupExact) {
        // A prefix ends on a whole character of the text.
        if (!db::CharacterEndsAt(text, FLookupValue.size())) return false;
        text = text.substr(0, FLookupValue.size());
    }
    return FCaseSensitive ? text == FLookupValue : rtl::AnsiSameText(text, FLookupValue);
}

bool TUxLocateObject::FilterApplicable()
{
    return FLookupField->FieldKind() == db::TFieldKind::fkData ||
           FLookupField->FieldKind() == db::TFieldKind::fkInternalCalc;
}

bool TUxLocateObject::LocateFilter()
{
    gui::TCursor saved = gui::Screen ? gui::Screen->Cursor() : gui::crDefault;
    if (gui::Screen) gui::Screen->SetCursor(gui::crHourGlass);
    db::TLocateOptions options;
    if (!FCaseSensitive) options.Include(db::TLocateOption::loCaseInsensitive);
    if (!FLookupExact) options.Include(db::TLocateOption::loPartialKey);
    bool found = false;
    try {
        db::TFieldValue key = FLookupValue.empty() ? db::TFieldValue{} : db::TFieldValue{FLookupValue};
        found = FDataSet->Locate(FLookupField->FieldName(), key, options);
    } catch (...) {
        if (gui::Screen) gui::Screen->SetCursor(saved);
        throw;
    }
    if (gui::Screen) gui::Screen->SetCursor(saved);
    return found;
}

bool TUxLocateObject::LocateFull()
{
    FDataSet->First();
    while (!FDataSet->Eof()) {
        if (MatchesLookup(FLookupField)) return true;
        FDataSet->Next();
        if (FDataSet->Eof()) break;
    }
    return false;
}

bool TUxLocateObject::Locate(const std::string& keyField, const std::string& keyValue, bool exact,
                             bool caseSensitive, bool disableControls, bool rightTrimmedLookup)
{
    if (!FDataSet) return false;
    FDataSet->CheckBrowseMode();
    FLookupField = FDataSet->FieldByName(keyField);
    FDataSet->CursorPosChanged();
    FLookupValue = rightTrimmedLookup ? rtl::TrimRight(keyValue) : keyValue;
    FLookupExact = exact;
    FCaseSensitive = caseSensitive;
    const db::TFieldType type = FLookupField->DataType();
    if (type != db::TFieldType::ftString && type != db::TFieldType::ftWideString) {
        FCaseSensitive = true;
        try {
            CheckFieldType(FLookupField);
        } catch (...) {
            FLookupField = nullptr;
            FLookupValue.clear();
            return false;
        }
    }
    if (disableControls) FDataSet->DisableControls();
    bool found = false;
    try {
        FBookmark = FDataSet->GetBookmark();
        found = FDataSet->RecordCount() > 0 && MatchesLookup(FLookupField);
        if (!found) {
            if (UseKey()) found = FindByKey();
            else if (FilterApplicable()) found = LocateFilter();
            else found = LocateFull();
            if (!found) TryGotoBookmark(FDataSet, FBookmark);
        }
    } catch (...) {
        // A step that raised after it moved the cursor (a subclass's search,
        // a scroll handler): the search ends where it started.
        TryGotoBookmark(FDataSet, FBookmark);
        FLookupValue.clear();
        FLookupField = nullptr;
        FBookmark.clear();
        if (disableControls) FDataSet->EnableControls();
        throw;
    }
    FLookupValue.clear();
    FLookupField = nullptr;
    FBookmark.clear();
    if (disableControls) FDataSet->EnableControls();
    return found;
}

std::function<std::unique_ptr<TUxLocateObject>()> CreateLocateObjectRoutine;

std::unique_ptr<TUxLocateObject> CreateLocate(db::TDataSet* dataSet)
{
    std::unique_ptr<TUxLocateObject> result =
        CreateLocateObjectRoutine ? CreateLocateObjectRoutine() : std::make_unique<TUxLocateObject>();
    if (result && dataSet) result->SetDataSet(dataSet);
    return result;
}

// --- helpers ------------------------------------------------------------------

bool TryGotoBookmark(db::TDataSet* dataSet, const db::TBookmark& bookmark)
{
    if (!dataSet || !dataSet->Active() || bookmark.empty() || (dataSet->Bof() && dataSet->Eof()) ||
        !dataSet->BookmarkValid(bookmark))
        return false;
    try {
        dataSet->GotoBookmark(bookmark);
        return true;
    } catch (...) {
        return false;
    }
}

bool IsDataSetEmpty(db::TDataSet* dataSet)
{
    return !dataSet || !dataSet->Active() || (dataSet->Bof() && dataSet->Eof());
}

void RaiseDatabaseError(const std::string& message) { throw db::EDatabaseError(message); }

std::string DataSetSection(db::TDataSet* dataSet)
{
    if (!dataSet) return {};
    if (auto* form = dynamic_cast<gui::TCustomForm*>(dataSet->Owner())) return ComponentStorageName(form);
    return dataSet->Name();
}

std::string EscapedKeyName(const std::string& name)
{
    // A name of dots alone would be read as a step up the folders.
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos) {
        std::string out;
        for (std::size_t i = 0; i < name.size(); ++i) out += "%2E";
        return out;
    }
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '%': out += "%25"; break;
        case '#': out += "%23"; break;
        case '\\': out += "%5C"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

bool InsideSection(const std::string& path, const std::string& section)
{
    if (section.empty()) return !path.empty();
    return path.size() > section.size() + 1 && path.compare(0, section.size(), section) == 0 &&
           path[section.size()] == '\\';
}

} // namespace

std::vector<TLayoutEntryPaths> StoredLayoutPaths(const std::string& section,
                                                 const std::vector<TLayoutEntryNames>& entries)
{
    const std::string root = TUxCustomAppStorage::ConcatPaths({section});
    std::vector<TLayoutEntryPaths> paths;
    std::map<std::string, std::set<std::string>> owners;
    for (const TLayoutEntryNames& e : entries) {
        TLayoutEntryPaths p{TUxCustomAppStorage::ConcatPaths({root, e.Name}), {}};
        owners[p.Path].insert(e.Owner);
        for (const std::string& older : e.Older) {
            std::string path = TUxCustomAppStorage::ConcatPaths({root, older});
            if (path == p.Path || !InsideSection(path, root)) continue;
            owners[path].insert(e.Owner);
            p.Older.push_back(std::move(path));
        }
        paths.push_back(std::move(p));
    }
    for (TLayoutEntryPaths& p : paths)
        p.Older.erase(std::remove_if(p.Older.begin(), p.Older.end(),
                                     [&](const std::string& path) { return owners[path].size() > 1; }),
                      p.Older.end());
    return paths;
}

std::string ReadStoredLayoutEntry(TUxCustomAppStorage* storage, const TLayoutEntryPaths& entry)
{
    std::string s = storage->ReadString(entry.Path, "");
    for (std::size_t i = 0; s.empty() && i < entry.Older.size(); ++i) s = storage->ReadString(entry.Older[i], "");
    return s;
}

namespace {

// Each field's value path under the section: the data set's name and the
// escaped field name; the field name as it is where layouts stored before
// had it and it is unambiguous.
std::vector<TLayoutEntryPaths> FieldLayoutPaths(db::TDataSet* dataSet, const std::string& path)
{
    const std::string section = path.empty() ? DataSetSection(dataSet) : path;
    std::vector<TLayoutEntryNames> names;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const std::string& field = dataSet->Fields(i)->FieldName();
        names.push_back({dataSet->Name() + EscapedKeyName(field), {dataSet->Name() + field}, field});
    }
    return StoredLayoutPaths(section, names);
}

int WordAsInt(const std::string& text, int n, int def)
{
    int64_t v;
    std::string word = NthWord(n, text, ", ");
    return rtl::TryStrToInt64(word, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : def;
}

// A display width counts characters: a stored one that is negative or
// wider than any column shows is damaged, and the field keeps its own.
constexpr int kMaxDisplayWidth = 4096;

int StoredDisplayWidth(const std::string& text, int current)
{
    const int w = WordAsInt(text, 2, current);
    return w >= 0 && w <= kMaxDisplayWidth ? w : current;
}

} // namespace

// Every field's entry or none: a raising translation or encryption leaves
// the layout stored before.
void SaveFieldsLayout(db::TDataSet* dataSet, TUxCustomAppStorage* storage, const std::string& path)
{
    const std::vector<TLayoutEntryPaths> paths = FieldLayoutPaths(dataSet, path);
    TUxCustomAppStorage::InWriteTransaction([&] {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            db::TField* f = dataSet->Fields(i);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d,%d,%d", f->Index(), f->DisplayWidth(), f->Visible() ? 1 : 0);
            storage->WriteString(paths[static_cast<std::size_t>(i)].Path, buf);
        }
    });
}

void RestoreFieldsLayout(db::TDataSet* dataSet, TUxCustomAppStorage* storage, const std::string& path,
                         bool restoreVisible)
{
    struct Item {
        db::TField* Field;
        int Target;
    };
    std::vector<Item> items;
    const std::vector<TLayoutEntryPaths> paths = FieldLayoutPaths(dataSet, path);
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        db::TField* f = dataSet->Fields(i);
        const std::string s = ReadStoredLayoutEntry(storage, paths[static_cast<std::size_t>(i)]);
        Item item{f, f->Index()};
        if (!s.empty()) {
            item.Target = WordAsInt(s, 1, f->Index());
            f->SetDisplayWidth(StoredDisplayWidth(s, f->DisplayWidth()));
            if (restoreVisible) f->SetVisible(WordAsInt(s, 3, f->Visible() ? 1 : 0) != 0);
        }
        items.push_back(item);
    }
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        for (const Item& item : items)
            if (item.Target == i) {
                item.Field->SetIndex(i);
                break;
            }
}

} // namespace dbgrids
