#include "dbgrids/UxDBUtils.h"

#include "platform/db/DataSetScopes.h"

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
    // The scroll handlers may free the data set: the walk stops there.
    const db::TDataSetWatch alive(FDataSet);
    FDataSet->First();
    while (!alive.Gone() && !FDataSet->Eof()) {
        if (MatchesLookup(FLookupField)) return true;
        FDataSet->Next();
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
    // The search's handlers may free the data set: nothing is given back to
    // it then, and the search has found nothing.
    const db::TDataSetWatch alive(FDataSet);
    auto finish = [&] {
        FLookupValue.clear();
        FLookupField = nullptr;
        FBookmark.clear();
        if (alive.Gone()) FDataSet = nullptr;
        else if (disableControls) FDataSet->EnableControls();
    };
    if (disableControls) FDataSet->DisableControls();
    bool found = false;
    try {
        FBookmark = FDataSet->GetBookmark();
        found = FDataSet->RecordCount() > 0 && MatchesLookup(FLookupField);
        if (!found) {
            if (UseKey()) found = FindByKey();
            else if (FilterApplicable()) found = LocateFilter();
            else found = LocateFull();
            found = found && !alive.Gone();
            if (!found && !alive.Gone()) TryGotoBookmark(FDataSet, FBookmark);
        }
    } catch (...) {
        // A step that raised after it moved the cursor (a subclass's search,
        // a scroll handler): the search ends where it started.
        if (!alive.Gone()) TryGotoBookmark(FDataSet, FBookmark);
        finish();
        throw;
    }
    finish();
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

namespace {

void AppendPercentEscaped(std::string& out, std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char b : bytes) {
        out += '%';
        out += hex[b >> 4];
        out += hex[b & 15];
    }
}

// Whether a character stands for itself in a key: it has no case, or it is
// a small letter that upper- and lower-casing bring back to itself.  The
// storage compares names regardless of case, so a capital kept as it is
// would meet its small letter ("CatNo" and "catno" one entry); a letter
// folding onto another (the long s onto s) would meet that one.
bool StandsForItselfInKey(std::string_view ch)
{
    const std::string lower = rtl::AnsiLowerCase(ch);
    return lower == ch && rtl::AnsiLowerCase(rtl::AnsiUpperCase(ch)) == lower;
}

std::string EscapedName(const std::string& name, bool escapeCapitals)
{
    // A name of dots alone would be read as a step up the folders.
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos) {
        std::string out;
        for (std::size_t i = 0; i < name.size(); ++i) out += "%2E";
        return out;
    }
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t at = i;
        rtl::NextUTF8(name, i);
        const std::string_view ch = std::string_view(name).substr(at, i - at);
        if (ch == "%" || ch == "#" || ch == "\\" || (escapeCapitals && !StandsForItselfInKey(ch)))
            AppendPercentEscaped(out, ch);
        else
            out += ch;
    }
    return out;
}

} // namespace

// What is left of a key after the storage folds its case gives the name
// back: every character kept is its own small letter or has no case, and
// every escape is "%" and two hexadecimal digits.
std::string EscapedKeyName(const std::string& name) { return EscapedName(name, true); }

std::string EscapedKeyNameKeepingCase(const std::string& name) { return EscapedName(name, false); }

namespace {

bool InsideSection(const std::string& path, const std::string& section)
{
    if (section.empty()) return !path.empty();
    return path.size() > section.size() + 1 && path.compare(0, section.size(), section) == 0 &&
           path[section.size()] == '\\';
}

// The owners claiming each path, each by its newest name there (0 for an
// entry's own name, 1 for its first older one, ...).  The storage compares
// names regardless of case: a path is known by its upper case.
class TLayoutPathClaims {
public:
    void Claim(const std::string& path, int generation, const std::string& owner)
    {
        const auto [at, fresh] = FClaims[rtl::AnsiUpperCase(path)].try_emplace(owner, generation);
        if (!fresh) at->second = std::min(at->second, generation);
    }
    // No other owner claims the path by a name as new as this one or newer.
    bool Unambiguous(const std::string& path, int generation, const std::string& owner) const
    {
        for (const auto& [other, newest] : FClaims.at(rtl::AnsiUpperCase(path)))
            if (other != owner && newest <= generation) return false;
        return true;
    }

private:
    std::map<std::string, std::map<std::string, int>> FClaims;
};

} // namespace

std::vector<TLayoutEntryPaths> StoredLayoutPaths(const std::string& section,
                                                 const std::vector<TLayoutEntryNames>& entries)
{
    const std::string root = TUxCustomAppStorage::ConcatPaths({section});
    TLayoutPathClaims claims;
    std::vector<TLayoutEntryPaths> paths;
    std::vector<std::vector<int>> generations;  // of each entry's older paths
    for (const TLayoutEntryNames& e : entries) {
        TLayoutEntryPaths p{TUxCustomAppStorage::ConcatPaths({root, e.Name}), {}};
        claims.Claim(p.Path, 0, e.Owner);
        generations.emplace_back();
        std::set<std::string> seen{rtl::AnsiUpperCase(p.Path)};
        for (std::size_t k = 0; k < e.Older.size(); ++k) {
            std::string path = TUxCustomAppStorage::ConcatPaths({root, e.Older[k]});
            if (!InsideSection(path, root) || !seen.insert(rtl::AnsiUpperCase(path)).second) continue;
            claims.Claim(path, static_cast<int>(k) + 1, e.Owner);
            p.Older.push_back(std::move(path));
            generations.back().push_back(static_cast<int>(k) + 1);
        }
        paths.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::vector<std::string> kept;
        for (std::size_t k = 0; k < paths[i].Older.size(); ++k)
            if (claims.Unambiguous(paths[i].Older[k], generations[i][k], entries[i].Owner))
                kept.push_back(paths[i].Older[k]);
        paths[i].Older = std::move(kept);
    }
    return paths;
}

std::string ReadStoredLayoutEntry(TUxCustomAppStorage* storage, const TLayoutEntryPaths& entry)
{
    std::string s = storage->ReadString(entry.Path, "");
    for (std::size_t i = 0; s.empty() && i < entry.Older.size(); ++i) s = storage->ReadString(entry.Older[i], "");
    return s;
}

std::vector<std::string> ReadStoredLayoutEntries(TUxCustomAppStorage* storage,
                                                 const std::vector<TLayoutEntryPaths>& entries)
{
    std::vector<std::string> values;
    values.reserve(entries.size());
    for (const TLayoutEntryPaths& entry : entries) values.push_back(ReadStoredLayoutEntry(storage, entry));
    return values;
}

namespace {

// Each field's value path under the section: the data set's name and the
// escaped field name.  Layouts stored before held the name with its letter
// case, escaped or as it is: those are read where unambiguous.
std::vector<TLayoutEntryPaths> FieldLayoutPaths(db::TDataSet* dataSet, const std::string& path)
{
    const std::string section = path.empty() ? DataSetSection(dataSet) : path;
    std::vector<TLayoutEntryNames> names;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const std::string& field = dataSet->Fields(i)->FieldName();
        const std::string& prefix = dataSet->Name();
        names.push_back(
            {prefix + EscapedKeyName(field), {prefix + EscapedKeyNameKeepingCase(field), prefix + field}, field});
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

// The stored values are all read before the first is applied: a read that
// raises leaves every field as it was.
void RestoreFieldsLayout(db::TDataSet* dataSet, TUxCustomAppStorage* storage, const std::string& path,
                         bool restoreVisible)
{
    const std::vector<std::string> stored = ReadStoredLayoutEntries(storage, FieldLayoutPaths(dataSet, path));
    std::vector<std::pair<db::TField*, int>> places;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        db::TField* f = dataSet->Fields(i);
        const std::string& s = stored[static_cast<std::size_t>(i)];
        places.emplace_back(f, s.empty() ? f->Index() : WordAsInt(s, 1, f->Index()));
        if (s.empty()) continue;
        f->SetDisplayWidth(StoredDisplayWidth(s, f->DisplayWidth()));
        if (restoreVisible) f->SetVisible(WordAsInt(s, 3, f->Visible() ? 1 : 0) != 0);
    }
    MoveToStoredPlaces(places);
}

} // namespace dbgrids
