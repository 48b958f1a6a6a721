// Helpers the source files of TDBExGrid share (not part of its interface).
#pragma once

#include <cctype>
#include <exception>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/rtl/Destruction.h"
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
class TDataSetWalkScope {
public:
    explicit TDataSetWalkScope(db::TDataSet* ds) : FAlive(ds), FBookmark(ds->GetBookmark()) { ds->DisableControls(); }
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

private:
    void GoBack()
    {
        db::TDataSet* ds = DataSet();
        if (ds && !FBookmark.empty() && ds->Active() && ds->BookmarkValid(FBookmark)) ds->GotoBookmark(FBookmark);
    }
    rtl::TFreeWatch FAlive;
    db::TBookmark FBookmark;
    rtl::TCallOutGate FGate;
};

} // namespace gridio::dbexgrid
