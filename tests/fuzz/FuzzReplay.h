// The fuzz targets a replay executable holds.  Each target's source is
// compiled with its two entries renamed after the target (tec_fuzz_target),
// so that the targets of one test folder link into one replay executable;
// the build generates the table below for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "common/NamedPrograms.h"

namespace tecfuzz {

struct ReplayEntries {
    int (*testOneInput)(const uint8_t* data, size_t size);
    void (*seeds)(const SeedSink& add);
};

using ReplayTarget = tectest::NamedProgram<ReplayEntries>;

extern const ReplayTarget kReplayTargets[];
extern const std::size_t kReplayTargetCount;

} // namespace tecfuzz
