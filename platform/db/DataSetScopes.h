// Scopes a walk through a data set's records takes: the data set's controls
// disabled, and the record the walk started on.  Both are given back however
// the walk ends; a data set or field handler may raise at any record.
//
//   db::TControlsDisabledScope quiet(ds);   // DisableControls
//   db::TRecordReturnScope back(ds);        // the current record's bookmark
//   for (ds->First(); !ds->Eof(); ds->Next()) ...
//                                           // back on the record, then
//                                           // EnableControls
//
// Giving them back moves the data set and tells its linked controls, whose
// handlers may raise too: such an exception reaches the caller when the
// scope ends normally and is dropped when another one is already on its way.
//
// A handler on the walk may free the data set: each scope watches it, gives
// back nothing once it is gone, and tells the walk so (DataSet() is then
// nullptr), so that the walk stops there.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace db {

// The data set a scope was taken on while it stands; nullptr once a handler
// freed it (or its destruction began).
class TDataSetWatch {
public:
    explicit TDataSetWatch(TDataSet* dataSet) : FAlive(dataSet) {}
    TDataSet* DataSet() const { return FAlive.Gone() ? nullptr : static_cast<TDataSet*>(FAlive.Watched()); }
    bool Gone() const { return FAlive.Gone(); }

private:
    rtl::TFreeWatch FAlive;
};

// A field held across a call out.  Closing or reopening its data set frees
// the fields it made, so the field is taken again by its name once the data
// set was reshaped: nullptr once the data set is gone or has no such field.
class TFieldWatch {
public:
    explicit TFieldWatch(TField* field)
        : FField(field), FName(field ? field->FieldName() : std::string()),
          FData(field ? field->DataSet() : nullptr), FStamp(field && field->DataSet() ? field->DataSet()->ShapeStamp() : 0)
    {
    }
    TField* Field() const
    {
        TDataSet* ds = FData.DataSet();
        if (!FField || !ds) return nullptr;
        return ds->ShapeStamp() == FStamp ? FField : ds->FindField(FName);
    }

private:
    TField* FField;
    std::string FName;
    TDataSetWatch FData;
    uint64_t FStamp;
};

class TControlsDisabledScope {
public:
    explicit TControlsDisabledScope(TDataSet* dataSet) : FWatch(dataSet) { dataSet->DisableControls(); }
    TControlsDisabledScope(const TControlsDisabledScope&) = delete;
    TControlsDisabledScope& operator=(const TControlsDisabledScope&) = delete;
    ~TControlsDisabledScope() noexcept(false)
    {
        FGate.Run([this] {
            if (TDataSet* ds = FWatch.DataSet()) ds->EnableControls();
        });
    }
    // The data set; nullptr once a handler freed it.
    TDataSet* DataSet() const { return FWatch.DataSet(); }

private:
    TDataSetWatch FWatch;
    rtl::TCallOutGate FGate;
};

class TRecordReturnScope {
public:
    explicit TRecordReturnScope(TDataSet* dataSet) : FWatch(dataSet), FBookmark(dataSet->GetBookmark()) {}
    TRecordReturnScope(const TRecordReturnScope&) = delete;
    TRecordReturnScope& operator=(const TRecordReturnScope&) = delete;
    // A record that was deleted meanwhile leaves the data set where it is.
    ~TRecordReturnScope() noexcept(false)
    {
        if (FKeep || FBookmark.empty()) return;
        FGate.Run([this] {
            TDataSet* ds = FWatch.DataSet();
            if (ds && ds->Active() && ds->BookmarkValid(FBookmark)) ds->GotoBookmark(FBookmark);
        });
    }
    // The walk's end is where the data set stays (a search that found).
    void Dismiss() { FKeep = true; }
    const TBookmark& Bookmark() const { return FBookmark; }
    // The data set; nullptr once a handler freed it.
    TDataSet* DataSet() const { return FWatch.DataSet(); }

private:
    TDataSetWatch FWatch;
    TBookmark FBookmark;
    rtl::TCallOutGate FGate;
    bool FKeep = false;
};

} // namespace db
