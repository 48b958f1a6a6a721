// The events of a data set as probe rows (tests/common/FaultProbes.h), for
// the failure tests of the data-aware grids: every Before/After event and
// OnNewRecord, so that a freeing or raising run reaches each one an
// operation fires.
//
//   tectest::TProbeSet<db::TDataSet> probes{tectest::DataSetEvents()};
//   probes.Wrap(*data, tectest::DataSetEvents());
#pragma once

#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "tests/common/FaultProbes.h"

namespace tectest {

inline const std::vector<TEventRow<db::TDataSet>>& DataSetEvents()
{
#define TEC_DATA_EVENT(name) TEC_EVENT(db::TDataSet, name)
    static const std::vector<TEventRow<db::TDataSet>> table = {
        TEC_DATA_EVENT(BeforeScroll), TEC_DATA_EVENT(AfterScroll),  TEC_DATA_EVENT(BeforeEdit),
        TEC_DATA_EVENT(AfterEdit),    TEC_DATA_EVENT(BeforeInsert), TEC_DATA_EVENT(AfterInsert),
        TEC_DATA_EVENT(BeforePost),   TEC_DATA_EVENT(AfterPost),    TEC_DATA_EVENT(BeforeCancel),
        TEC_DATA_EVENT(AfterCancel),  TEC_DATA_EVENT(BeforeDelete), TEC_DATA_EVENT(AfterDelete),
        TEC_DATA_EVENT(OnNewRecord),
    };
#undef TEC_DATA_EVENT
    return table;
}

// A caller answers a data set's notice that a change is done (a move, an
// edit, a post, an insert, a cancel, a deletion) by closing its window, not
// the questions asked before one.
inline bool DataSetFreeingEvent(const std::string& event) { return event.rfind("After", 0) == 0; }

} // namespace tectest
