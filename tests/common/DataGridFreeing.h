// The freeing mode of the data-aware grids' tests: every event of a grid
// and of its data set wrapped by a probe, the grid's key and mouse
// operations run once to see which events they fire, then again for every
// event a caller answers by closing the window, the handler freeing the
// grid on its first, second and last call.  The grid must touch nothing of
// itself afterwards (run under the sanitizers), nothing may raise, and the
// form paints and goes cleanly.  The data set mode frees the data set
// instead (a caller dropping its table): the grid must touch nothing of the
// data set afterwards and go on standing.
//
//   struct Rig {                                  // what RunGridFreeing needs
//       TGridProbes<TMyGrid> probes{MyGridEvents()};   // before the form
//       gui::TForm form{nullptr};
//       db::TMemDataSet* data;
//       TMyGrid* grid;                            // null once a handler freed it
//   };
//   RunGridFreeing<Rig>("TMyGrid", operations, IsFreeingEvent);
//   RunGridFreeing<Rig>("TMyGrid", operations, IsFreeingEvent, TFreed::DataSet);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/FaultProbes.h"

namespace tectest {

// Every Before/After event of a data set and OnNewRecord.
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

// The probes of a grid's events (its table) and of its data set's.
template <class G>
struct TGridProbes {
    const std::vector<TEventRow<G>>& GridTable;
    TProbeSet<G> Grid;
    TProbeSet<db::TDataSet> Data{DataSetEvents()};
    explicit TGridProbes(const std::vector<TEventRow<G>>& table) : GridTable(table), Grid(table) {}
    void Wrap(G& grid, db::TDataSet& data)
    {
        Grid.Wrap(grid, GridTable);
        Data.Wrap(data, DataSetEvents());
    }
    std::map<std::string, int> Calls() const
    {
        auto calls = Grid.Calls();
        for (const auto& e : Data.Calls()) calls.insert(e);
        return calls;
    }
    TFaultProbe& Probe(const std::string& event)
    {
        for (auto* set : {&Grid.Probes, &Data.Probes})
            for (auto& p : *set)
                if (p.Name == event) return p;
        throw std::logic_error("no probe for " + event);
    }
};

// A key down and up to the grid, or to its editor while one is open; each
// step only while the grid (a rig's pointer, null once freed) is there.
template <class G>
void KeyWhileThere(G* const& grid, uint16_t vk, gui::TShiftState shift = {})
{
    auto target = [&grid]() -> gui::TWinControl* {
        if (grid->EditorMode() && grid->InplaceEditor()) return grid->InplaceEditor();
        return grid;
    };
    if (grid) gui::sim::KeyDown(vk, shift, target());
    if (grid) gui::sim::KeyUp(vk, shift, target());
}

// A press and release in the middle of a cell, the release only while the
// grid is there.
template <class G>
void ClickCellWhileThere(G* const& grid, int col, int row)
{
    if (!grid) return;
    const gui::TRect r = grid->CellRect(col, row);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    gui::sim::MouseDown(grid, gui::TMouseButton::mbLeft, x, y);
    if (grid) gui::sim::MouseUp(grid, gui::TMouseButton::mbLeft, x, y);
}

template <class Rig>
struct TGridOperation {
    const char* Name;
    std::function<void(Rig&)> Setup, Act;
};

// What a freeing handler frees.
enum class TFreed { Grid, DataSet };

// Runs the freeing mode over the operations (see the top of this file).
template <class Rig>
void RunGridFreeing(const std::string& cls, const std::vector<TGridOperation<Rig>>& ops,
                    const std::function<bool(const std::string&)>& freeing, TFreed freed = TFreed::Grid)
{
    const char* victim = freed == TFreed::Grid ? "the grid" : "the data set";
    auto wrapped = [](Rig& r, const TGridOperation<Rig>& op) {
        op.Setup(r);
        gui::Application->ProcessMessages();
        r.probes.Wrap(*r.grid, *r.data);
    };
    for (const auto& op : ops) {
        std::map<std::string, int> fired;
        {
            Rig r;
            wrapped(r, op);
            op.Act(r);
            fired = r.probes.Calls();
        }
        std::cout << "freeing: " << cls << " | " << op.Name << " | " << victim << " |";
        for (const auto& [event, calls] : fired)
            if (freeing(event)) std::cout << " " << event;
        std::cout << std::endl;
        for (const auto& [event, calls] : fired)
            for (int at : freeing(event) ? RaisePoints(calls) : std::vector<int>{}) {
                SCOPED_TRACE(std::string(op.Name) + ": " + event + " freeing " + victim + " on call " +
                             std::to_string(at));
                Rig r;
                wrapped(r, op);
                TFaultProbe& probe = r.probes.Probe(event);
                probe.FreeAt = at;
                Rig* rig = &r;
                if (freed == TFreed::Grid) probe.Free = [rig] { delete std::exchange(rig->grid, nullptr); };
                else probe.Free = [rig] { delete std::exchange(rig->data, nullptr); };
                EXPECT_NO_THROW(op.Act(r));
                gui::Application->ProcessMessages();
                if (freed == TFreed::Grid) {
                    EXPECT_EQ(r.grid, nullptr) << "the event was not called again";
                } else {
                    EXPECT_EQ(r.data, nullptr) << "the event was not called again";
                }
                r.form.GetFormImage();
            }
    }
}

} // namespace tectest
