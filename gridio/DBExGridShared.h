// Helpers the source files of TDBExGrid share (not part of its interface).
#pragma once

#include <cctype>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/db/DataSetScopes.h"
#include "platform/rtl/Exceptions.h"

namespace gridio::dbexgrid {

// ASCII upper case, as check-box texts and SQL keywords are compared.
inline std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A walk through a data set's records from inside the grid: the data set's
// controls disabled and its record kept, both given back when the walk ends
// (however it ends, also once a handler freed the grid), unless a handler
// freed the data set meanwhile.  A raise of the giving back reaches the
// caller unless another one is on its way.
// The scope also sees a handler reshape the data set (close or reopen it,
// delete, insert, filter or reorder records, change its fields): the fields
// and the counts the walk found before are stale then, and the walk must
// stop.  A value posted in place is no reshape: the walk reads the values.
class TDataSetWalkScope {
public:
    explicit TDataSetWalkScope(db::TDataSet* ds) : FQuiet(ds), FBack(ds), FStamp(ds->ShapeStamp()) {}
    TDataSetWalkScope(const TDataSetWalkScope&) = delete;
    TDataSetWalkScope& operator=(const TDataSetWalkScope&) = delete;
    // The walked data set; nullptr once a handler freed it.
    db::TDataSet* DataSet() const { return FBack.DataSet(); }

    // The walk's state after a call out: whether it may go on.
    enum class TState { wsGoing, wsFreed, wsReshaped };
    TState State() const
    {
        const db::TDataSet* ds = DataSet();
        if (!ds) return TState::wsFreed;
        return ds->ShapeStamp() == FStamp && ds->Active() ? TState::wsGoing : TState::wsReshaped;
    }
    bool Going() const { return State() == TState::wsGoing; }

private:
    // Ended in reverse order: back on the record first, then the controls
    // enabled (also when going back raises).
    db::TControlsDisabledScope FQuiet;
    db::TRecordReturnScope FBack;
    uint64_t FStamp;
};

// A walk that a handler reshapes is begun again, this many times in all.
constexpr int kWalkPasses = 4;

// What a walk that cannot go on over reshaped records raises.
inline constexpr const char* kReshapedRun = "The data set changed while the grid went through its records";

// A data set reshaped during every pass of a walk.
[[noreturn]] inline void RaiseReshapedEveryPass() { throw rtl::Exception(kReshapedRun); }

} // namespace gridio::dbexgrid
