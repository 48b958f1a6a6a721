#include "platform/db/DataSet.h"

#include <algorithm>
#include <cstdint>

#include "platform/rtl/ScopeGuard.h"

// The data link: a control's window of records over its data source's data
// set, following the data set's events.

namespace db {

// --- TDataLink ----------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    // Quietly: the control that owns the link is going.
    if (FDataSource) {
        auto& links = FDataSource->FDataLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == FDataSource) return;
    if (FDataSource) {
        auto& links = FDataSource->FDataLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        // The old data is lost before the new is found.
        FDataSource = nullptr;
        UpdateState();
    }
    FDataSource = source;
    if (FDataSource) FDataSource->FDataLinks.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

bool TDataLink::Editing() const
{
    TDataSet* ds = DataSet();
    return FActive && ds &&
           (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

void TDataLink::SlideWindow()
{
    TDataSet* ds = DataSet();
    int n = ds ? ds->RecordCount() : 0;
    int cur = ds ? ds->FCurrent : -1;
    if (n == 0 || cur < 0) {
        FFirstRecord = 0;
        return;
    }
    // In 64 bits: a window of up to INT_MAX records does not wrap round.
    const int64_t count = FBufferCount;
    int64_t first = FFirstRecord;
    if (cur < first) first = cur;
    else if (cur >= first + count) first = cur - count + 1;
    // Near the end the window stays full, as far as there are records.
    if (first + count > n) first = std::max<int64_t>(0, n - count);
    FFirstRecord = static_cast<int>(std::min<int64_t>(first, cur));
}

void TDataLink::SetBufferCount(int value)
{
    FBufferCount = std::max(1, value);
    if (FActive) SlideWindow();
}

int TDataLink::ActiveRecord() const
{
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    int record = ds->FActiveOverride >= 0 ? ds->FActiveOverride : ds->FCurrent;
    return record < 0 ? 0 : record - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return;
    // A row may lie before or past the window (a grid's whole-set run reads
    // its records so), but a row before the first record or past the last
    // names no record: the fields read null there (a grid paints its empty
    // rows so).  Counted in 64 bits, so that no row wraps round onto a record.
    const int beyond = ds->RecordCount();
    const int64_t wanted = int64_t(FFirstRecord) + value;
    const int at = wanted < 0 || wanted >= beyond ? beyond : static_cast<int>(wanted);
    ds->FActiveOverride = at == ds->FCurrent ? -1 : at;
}

int TDataLink::RecordCount() const
{
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    return std::clamp(ds->RecordCount() - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Eof() const
{
    TDataSet* ds = DataSet();
    return !FActive || !ds || ds->Eof();
}

bool TDataLink::Bof() const
{
    TDataSet* ds = DataSet();
    return !FActive || !ds || ds->Bof();
}

int TDataLink::MoveBy(int distance)
{
    return FActive ? DataSet()->MoveBy(distance) : 0;
}

bool TDataLink::Edit()
{
    TDataSet* ds = DataSet();
    if (FReadOnly || !FActive || !ds || !ds->CanModify()) return false;
    if (!Editing()) ds->Edit();
    return Editing();
}

void TDataLink::UpdateRecord()
{
    rtl::TRestoreOnExit updating(FUpdating, true);
    UpdateData();
}

void TDataLink::DataSetChanged() { RecordChanged(nullptr); }

void TDataLink::DataSetScrolled(int distance)
{
    (void)distance;
    DataSetChanged();
}

void TDataLink::LayoutChanged() { DataSetChanged(); }

void TDataLink::UpdateState()
{
    TDataSet* ds = DataSet();
    bool active = FDataSource && FDataSource->Enabled() && ds && ds->Active();
    if (active != FActive) {
        FActive = active;
        FEditing = Editing();
        if (FActive) {
            FFirstRecord = ds->FCurrent < 0 ? 0 : ds->FCurrent;
            SlideWindow();
        } else {
            FFirstRecord = 0;
        }
        ActiveChanged();
        return;
    }
    bool editing = Editing();
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField* field)
{
    if (event == TDataEvent::deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive) return;
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        if (!FUpdating) RecordChanged(field);
        break;
    case TDataEvent::deDataSetScroll: {
        int old = FFirstRecord;
        SlideWindow();
        DataSetScrolled(FFirstRecord - old);
        break;
    }
    case TDataEvent::deDataSetChange:
        SlideWindow();
        DataSetChanged();
        break;
    case TDataEvent::deLayoutChange:
        SlideWindow();
        LayoutChanged();
        break;
    default:
        break;
    }
}

} // namespace db
