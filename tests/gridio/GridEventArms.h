// Every event of the string grid as a table of rows that put a step in
// front of its handler: the sweeps drive a run with a handler of each.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"

namespace GridStoppedLoadTest {

// Puts step in front of whatever handler the slot holds; a handler that
// answers gets its default answer.
template <class R, class... Args>
void WrapWithStep(std::function<R(Args...)>& slot, std::function<void()> step)
{
    slot = [step = std::move(step)](Args...) -> R {
        step();
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

struct TArmRow {
    const char* Name;
    void (*Arm)(grid::TExStringGrid&, std::function<void()>);
};

// Every event of the string grid, its bases included (checked against the
// headers by the stopped sweep).
const std::vector<TArmRow>& EveryGridEvent();

} // namespace GridStoppedLoadTest
