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
#pragma once

#include "platform/db/DataSet.h"
#include "platform/rtl/ScopeGuard.h"

namespace db {

class TControlsDisabledScope {
public:
    explicit TControlsDisabledScope(TDataSet* dataSet) : FDataSet(dataSet) { FDataSet->DisableControls(); }
    TControlsDisabledScope(const TControlsDisabledScope&) = delete;
    TControlsDisabledScope& operator=(const TControlsDisabledScope&) = delete;
    ~TControlsDisabledScope() noexcept(false)
    {
        FGate.Run([this] { FDataSet->EnableControls(); });
    }

private:
    TDataSet* FDataSet;
    rtl::TCallOutGate FGate;
};

class TRecordReturnScope {
public:
    explicit TRecordReturnScope(TDataSet* dataSet) : FDataSet(dataSet), FBookmark(dataSet->GetBookmark()) {}
    TRecordReturnScope(const TRecordReturnScope&) = delete;
    TRecordReturnScope& operator=(const TRecordReturnScope&) = delete;
    // A record that was deleted meanwhile leaves the data set where it is.
    ~TRecordReturnScope() noexcept(false)
    {
        if (FKeep || FBookmark.empty()) return;
        FGate.Run([this] {
            if (FDataSet->Active() && FDataSet->BookmarkValid(FBookmark)) FDataSet->GotoBookmark(FBookmark);
        });
    }
    // The walk's end is where the data set stays (a search that found).
    void Dismiss() { FKeep = true; }
    const TBookmark& Bookmark() const { return FBookmark; }

private:
    TDataSet* FDataSet;
    TBookmark FBookmark;
    rtl::TCallOutGate FGate;
    bool FKeep = false;
};

} // namespace db
