// Helpers the source files of TDBExGrid share (not part of its interface).
#pragma once

#include <cctype>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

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
// delete, insert or filter records, change its fields): the fields and the
// counts the walk found before are stale then, and the walk must stop.
class TDataSetWalkScope {
public:
    explicit TDataSetWalkScope(db::TDataSet* ds)
        : FAlive(ds), FBookmark(ds->GetBookmark()), FStamp(ds->ShapeStamp())
    {
        ds->DisableControls();
    }
    TDataSetWalkScope(const TDataSetWalkScope&) = delete;
    TDataSetWalkScope& operator=(const TDataSetWalkScope&) = delete;
    ~TDataSetWalkScope() noexcept(false)
    {
        FGate.Run([this] {
            std::exception_ptr raised;
            try {
                GoBack();
            } catch (...) {
                raised = std::current_exception();
            }
            if (db::TDataSet* ds = DataSet()) ds->EnableControls();
            if (raised) std::rethrow_exception(raised);
        });
    }
    // The walked data set; nullptr once a handler freed it.
    db::TDataSet* DataSet() const
    {
        return FAlive.Gone() ? nullptr : static_cast<db::TDataSet*>(FAlive.Watched());
    }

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
    void GoBack()
    {
        db::TDataSet* ds = DataSet();
        if (ds && !FBookmark.empty() && ds->Active() && ds->BookmarkValid(FBookmark)) ds->GotoBookmark(FBookmark);
    }
    rtl::TFreeWatch FAlive;
    db::TBookmark FBookmark;
    uint64_t FStamp;
    rtl::TCallOutGate FGate;
};

// A walk that a handler reshapes is begun again, this many times in all.
constexpr int kWalkPasses = 4;

// A data set reshaped during every pass of a walk.
[[noreturn]] inline void RaiseReshapedEveryPass()
{
    throw rtl::Exception("The data set changed while the grid went through its records");
}

// The data set's controls disabled while a handler runs, enabled again
// however it ends, unless the handler freed the data set.
class TDataSetQuietScope {
public:
    explicit TDataSetQuietScope(db::TDataSet* ds) : FAlive(ds) { ds->DisableControls(); }
    TDataSetQuietScope(const TDataSetQuietScope&) = delete;
    TDataSetQuietScope& operator=(const TDataSetQuietScope&) = delete;
    ~TDataSetQuietScope() noexcept(false)
    {
        FGate.Run([this] {
            if (!FAlive.Gone()) static_cast<db::TDataSet*>(FAlive.Watched())->EnableControls();
        });
    }

private:
    rtl::TFreeWatch FAlive;
    rtl::TCallOutGate FGate;
};

} // namespace gridio::dbexgrid
