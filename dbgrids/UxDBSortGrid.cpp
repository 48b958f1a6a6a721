// TUxDBSortGrid: multi-column sort through the data set, markers, saved
// position and search.
#include "dbgrids/UxDBSortGrid.h"

#include "dbgrids/ucl/UclStrings.h"
#include "platform/db/DataSetScopes.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"

namespace dbgrids {

using namespace gui;

namespace {

// The hourglass and disabled controls for the length of a sort or search.
// A handler on the way may free the data set: its controls are then given
// back to nobody.
class TBusy {
public:
    explicit TBusy(db::TDataSet* ds) : FQuiet(ds)
    {
        if (Screen) Screen->SetCursor(crHourGlass);
    }
    ~TBusy() noexcept(false)
    {
        if (Screen) Screen->SetCursor(crDefault);
    }
    // The data set; nullptr once a handler freed it.
    db::TDataSet* DataSet() const { return FQuiet.DataSet(); }

private:
    // Enabling the controls tells the linked grids, whose handlers may
    // raise: that reaches the caller unless another raise is on its way.
    db::TControlsDisabledScope FQuiet;
};

std::string PropText(rtl::TObject* obj, const char* name, bool preferStrings = false)
{
    const rtl::TPropInfo* p = rtl::GetPropInfo(obj, name);
    return p ? rtl::VarToStr(rtl::GetPropValue(obj, name, preferStrings)) : std::string();
}

} // namespace

TUxDBSortGrid::TUxDBSortGrid(rtl::TComponent* owner) : TUxDBGrid(owner), FValueToSearch(rtl::Variant::Null()) {}

void TUxDBSortGrid::GetSortFieldName(std::string& fieldName)
{
    if (const auto handler = OnGetSortFieldName) handler(this, fieldName);
}

void TUxDBSortGrid::SetMultiColSort(bool value)
{
    if (value == FMultiColSort) return;
    FMultiColSort = value;
    if (!value && !FSortedFields.empty()) Sort({FSortedFields.front()});
}

void TUxDBSortGrid::DoTitleClick(int aCol, db::TField* field)
{
    FSortOK = false;
    // The sort's handlers may free the grid, or free the field with its data
    // set or with a close: the click's report names the field of that name
    // as the data set holds it then (none once it has no such field).
    const rtl::TFreeWatch self(this);
    const db::TFieldWatch clicked(field);
    auto report = [&] {
        if (!self.Gone()) {
            if (const auto handler = OnTitleBtnClick) handler(this, aCol, clicked.Field());
        }
    };
    try {
        if (field) {
            std::string name = field->FieldName();
            GetSortFieldName(name);
            if (self.Gone()) return;  // the handler freed the grid: no sort, no report
            TSortFields list;
            size_t count = 1;
            bool found = false;
            if (!FSortedFields.empty()) {
                bool extend = FMultiColSort &&
                              (ExtendKeyHeld ? std::function(ExtendKeyHeld)()
                                             : ((GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000)));
                list = FSortedFields;
                for (auto& entry : list) {
                    if (!rtl::AnsiSameText(entry.Name, name)) continue;
                    found = true;
                    if (!extend) {
                        list = {TSortField{name, !entry.Order}};
                        break;
                    }
                    entry.Order = !entry.Order;
                }
                if (!found && extend) count = FSortedFields.size() + 1;
            }
            if (!found) {
                list.resize(count);
                list.back() = TSortField{name, true};
            }
            Sort(list);
        }
    } catch (...) {
        report();
        throw;
    }
    report();
}

bool TUxDBSortGrid::FindSortIndex(TSortFields& fields, const std::string& sortString, const std::string& descFields)
{
    db::TDataSet* ds = DataSource()->DataSet();
    const rtl::TPropInfo* defsProp = rtl::GetPropInfo(ds, "IndexDefs");
    auto* defs = defsProp ? dynamic_cast<rtl::TCollection*>(defsProp->GetObject(ds)) : nullptr;
    if (!defs) return false;
    // An index made since the data set opened counts too.
    if (auto* indexDefs = dynamic_cast<db::TIndexDefs*>(defs)) indexDefs->Update();
    for (int i = 0; i < defs->Count(); ++i) {
        rtl::TCollectionItem* def = defs->Items(i);
        if (!rtl::AnsiSameText(PropText(def, "Fields"), sortString)) continue;
        std::string defDesc = PropText(def, "DescFields");
        bool ixDescending = PropText(def, "Options", true).find("ixDescending") != std::string::npos;
        bool fits = false;
        if (!descFields.empty()) {
            if (rtl::AnsiSameText(defDesc, descFields)) {
                fits = true;
            } else if (defDesc.empty() && ixDescending) {
                for (auto& f : fields) f.Order = false;
                fits = true;
            }
        } else {
            fits = defDesc.empty() && !ixDescending;
        }
        if (!fits) continue;
        // Switching the index moves the data set, whose handlers may free
        // the grid.
        const rtl::TFreeWatch self(this);
        rtl::SetPropValue(ds, "IndexName", rtl::Variant(PropText(def, "Name")));
        if (self.Gone()) return true;
        FSortedFields = fields;
        FSortOK = true;
        return true;
    }
    return false;
}

void TUxDBSortGrid::Sort(TSortFields fieldsToSort)
{
    FSortOK = false;
    if (!DataLink()->Active() || fieldsToSort.empty()) return;
    db::TDataSet* ds = DataSource()->DataSet();
    // The sort's handlers (the post of a pending edit's included) may free
    // the grid or the data set: the sort stops there, and the busy marker
    // gives back only what still stands.
    const rtl::TFreeWatch self(this);
    const db::TDataSetWatch data(ds);
    // A sort whose handler freed the data set did not sort what the grid
    // shows: it is not OK, and nothing hears of it after.
    auto stop = [&] {
        if (!self.Gone()) FSortOK = false;
    };
    ds->CheckBrowseMode();
    if (self.Gone() || data.Gone()) return stop();
    CheckSortMeans(ds);
    TBusy busy(ds);
    auto standing = [&] { return !self.Gone() && busy.DataSet(); };
    std::string sortString, descFields;
    for (size_t i = 0; i < fieldsToSort.size(); ++i) {
        TSortField& entry = fieldsToSort[i];
        entry.Name = rtl::Trim(entry.Name);
        if (FSortWith != TSortWith::swWhere) {
            const bool valid = IsValidSortField(ds->FieldByName(entry.Name));
            if (!standing()) return stop();
            if (!valid) {
                if (!BeepOnError()) throw EUXLDbGridException("Cannot sort a binary or special field");
                MessageBeep(0);
                // The entry leaves the request, so that the sort in force
                // never lists it; a refused last entry sorts nothing.
                const bool last = i + 1 == fieldsToSort.size();
                fieldsToSort.erase(fieldsToSort.begin() + static_cast<std::ptrdiff_t>(i));
                if (last) break;
                --i;
                continue;
            }
        }
        if (FSortWith == TSortWith::swIndex) {
            sortString += (sortString.empty() ? "" : ";") + entry.Name;
            if (!entry.Order) descFields += (descFields.empty() ? "" : ";") + entry.Name;
        } else {
            if (!sortString.empty()) sortString += ",";
            sortString += FSortWith == TSortWith::swWhere ? entry.Name : "[" + entry.Name + "]";
            sortString += entry.Order ? " ASC" : " DESC";
        }
        if (i + 1 != fieldsToSort.size()) continue;
        ApplySort(ds, fieldsToSort, sortString, descFields);
        if (!standing()) return stop();
    }
    Invalidate();
    if (FSortOK) {
        if (const auto handler = OnAfterSort) handler(this);
    }
}

void TUxDBSortGrid::CheckSortMeans(db::TDataSet* ds)
{
    if (OnUserSort) FSortWith = TSortWith::swUserFunc;
    if (FSortWith == TSortWith::swUserFunc && !OnUserSort) throw EUXLDbGridException("Cannot sort. OnUserSort is not assigned");
    if (FSortWith == TSortWith::swIndex && (!rtl::GetPropInfo(ds, "IndexDefs") || !rtl::GetPropInfo(ds, "IndexName")))
        throw EUXLDbGridException("Cannot sort. An index property is missing");
    if (FSortWith == TSortWith::swFields && !rtl::GetPropInfo(ds, "IndexFieldNames"))
        throw EUXLDbGridException("Cannot sort. An index property is missing");
}

bool TUxDBSortGrid::IsValidSortField(db::TField* f)
{
    if (OnCheckIfValidSortField) return std::function(OnCheckIfValidSortField)(this, f);
    return !f->IsBlob() &&
           (f->FieldKind() == db::TFieldKind::fkData || f->FieldKind() == db::TFieldKind::fkInternalCalc);
}

// The sort itself, through the index, the user's function or the index
// fields; each may call out (a handler may free the grid or the data set:
// the caller looks before it goes on).
void TUxDBSortGrid::ApplySort(db::TDataSet* ds, TSortFields& fields, const std::string& sortString,
                              const std::string& descFields)
{
    const rtl::TFreeWatch self(this);
    const db::TDataSetWatch data(ds);
    switch (FSortWith) {
    case TSortWith::swIndex: {
        if (FindSortIndex(fields, sortString, descFields) || self.Gone()) return;
        if (!OnIndexNotFound) throw EUXLDbGridException("Cannot sort. The corresponding index is missing");
        bool retry = false;
        if (const auto handler = OnIndexNotFound) handler(this, fields, sortString, descFields, retry);
        if (self.Gone() || data.Gone()) return;
        if (retry && !FindSortIndex(fields, sortString, descFields) && !self.Gone())
            throw EUXLDbGridException("Cannot sort. The corresponding index is missing");
        return;
    }
    case TSortWith::swUserFunc: {
        bool ok = false;
        if (const auto handler = OnUserSort) handler(this, fields, sortString, ok);
        if (self.Gone()) return;
        FSortOK = ok;
        if (FSortOK) FSortedFields = fields;
        return;
    }
    case TSortWith::swFields:
    case TSortWith::swWhere:
        rtl::SetPropValue(ds, "IndexFieldNames", rtl::Variant(sortString));
        if (self.Gone()) return;
        FSortedFields = fields;
        FSortOK = true;
        return;
    }
}

bool TUxDBSortGrid::IsSortedField(const std::string& fieldName) const
{
    if (FSortedFields.empty()) return false;
    std::string name = fieldName;
    const_cast<TUxDBSortGrid*>(this)->GetSortFieldName(name);
    for (const TSortField& f : FSortedFields)
        if (rtl::AnsiSameText(f.Name, name)) {
            const_cast<TUxDBSortGrid*>(this)->SetSortMarkerQuiet(f.Order ? TSortMarker::smUp : TSortMarker::smDown);
            return true;
        }
    return false;
}

// ----------------------------------------------------------- position, search

void TUxDBSortGrid::SaveGridPosition()
{
    if (!DataLink()->Active()) return;
    FSavedBookmark = DataSource()->DataSet()->GetBookmark();
    FSavedRowPos = DataLink()->ActiveRecord();
}

void TUxDBSortGrid::RestoreGridPosition()
{
    if (!DataLink()->Active()) return;
    db::TDataSet* ds = DataSource()->DataSet();
    if (!OnRestoreGridPosition) {
        GoToSavedBookmark(ds);
        return;
    }
    DataLink()->SetActiveRecord(FSavedRowPos);
    // A handler that raises has not put the cursor back: the grid does, so
    // that a failed search does not leave it where the scan stopped.
    try {
        if (const auto handler = OnRestoreGridPosition) handler(this, FSavedBookmark, FSavedRowPos);
    } catch (...) {
        GoToSavedBookmark(ds);
        throw;
    }
}

void TUxDBSortGrid::GoToSavedBookmark(db::TDataSet* ds)
{
    if (!FSavedBookmark.empty() && ds->BookmarkValid(FSavedBookmark)) ds->GotoBookmark(FSavedBookmark);
}

bool TUxDBSortGrid::FindValue(int& resultCol, db::TField*& resultField, bool caseSensitive, bool wholeFieldOnly,
                              bool fromCurrent)
{
    if (!DataLink()->Active()) return false;
    db::TDataSet* ds = DataSource()->DataSet();
    // The walk's handlers (the scrolls, the fields' texts) may free the grid
    // or the data set: the search stops there, having found nothing.
    const rtl::TFreeWatch self(this);
    TBusy busy(ds);
    auto standing = [&] { return !self.Gone() && busy.DataSet(); };
    SaveGridPosition();
    int startCol = 0;
    if (fromCurrent) startCol = SelectedIndex() + 1;
    else ds->First();
    const std::string text = rtl::VarToStr(FValueToSearch);
    while (standing() && !ds->Eof()) {
        for (int c = startCol; c < Columns()->Count(); ++c) {
            db::TField* f = Columns()->Items(c)->Field();
            if (!f || !IsSearchField(f)) continue;
            const bool match = CellMatches(f, text, caseSensitive, wholeFieldOnly);
            if (!standing()) return false;
            if (match) {
                resultCol = c + (Options().Contains(TDBGridOption::dgIndicator) ? 1 : 0);
                resultField = f;
                return true;
            }
        }
        startCol = 0;
        ds->Next();
    }
    return false;
}

bool TUxDBSortGrid::IsSearchField(db::TField* f)
{
    for (int s = 0; s < FSearchFields.Count(); ++s)
        if (rtl::AnsiSameText(FSearchFields[s], f->FieldName())) return true;
    return false;
}

// Whether the field's text (as shown, where a handler gives it) holds the
// searched text, or is it.
bool TUxDBSortGrid::CellMatches(db::TField* f, const std::string& text, bool caseSensitive, bool wholeFieldOnly)
{
    const std::string cell = f->OnGetText ? f->DisplayText() : f->AsString();
    if (cell.empty()) return false;
    if (caseSensitive && wholeFieldOnly) return cell == text;
    if (wholeFieldOnly) return rtl::AnsiSameText(cell, text);
    const std::u16string wtext = rtl::UTF8ToUTF16(text), wcell = rtl::UTF8ToUTF16(cell);
    if (caseSensitive) return ucl::TextFindFrom(wtext, wcell, 1) > 0;
    return ucl::TextSearchNoCase(wtext, wcell, 1) > 0;
}

bool TUxDBSortGrid::Search(rtl::Variant& valueToSearch, int& resultCol, db::TField*& resultField, bool caseSensitive,
                           bool wholeFieldOnly, bool focus)
{
    if (FSearchFields.Count() == 0 || valueToSearch.IsNull() || rtl::VarToStr(valueToSearch).empty()) return false;
    FValueToSearch = valueToSearch;
    // The search runs first: FinishSearch needs the column it found, and the
    // order in which call arguments are evaluated is unspecified.  Its
    // handlers may free the grid.
    const rtl::TFreeWatch self(this);
    const bool found = FindValue(resultCol, resultField, caseSensitive, wholeFieldOnly, false);
    if (self.Gone()) return false;
    return FinishSearch(found, resultCol, focus);
}

bool TUxDBSortGrid::SearchNext(int& resultCol, db::TField*& resultField, bool caseSensitive, bool wholeFieldOnly,
                               bool focus)
{
    if (FSearchFields.Count() == 0 || FValueToSearch.IsNull() || rtl::VarToStr(FValueToSearch).empty()) return false;
    const rtl::TFreeWatch self(this);   // the search's handlers may free the grid
    const bool found = FindValue(resultCol, resultField, caseSensitive, wholeFieldOnly, true);
    if (self.Gone()) return false;
    return FinishSearch(found, resultCol, focus);
}

bool TUxDBSortGrid::FinishSearch(bool found, int resultCol, bool focus)
{
    // A match is shown only with focus; otherwise the grid goes back to
    // where the search started.
    if (found && focus) {
        SetCol(resultCol);
        if (Visible() && CanFocus()) SetFocus();
    } else {
        RestoreGridPosition();
    }
    return found;
}

} // namespace dbgrids
