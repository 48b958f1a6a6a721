// What every fuzz target defines.
//
// LLVMFuzzerTestOneInput runs one input through a reader the way a user's
// file reaches it.  It returns 0 and lets only the reader's own, expected
// errors end quietly (caught inside): a crash, undefined behaviour, an
// exception that escapes, a hang or an exhaustion of memory is a finding.
//
// TecFuzzSeeds hands over the target's structure-aware seeds, the inputs
// mutation seldom reaches by itself (extreme nesting, item counts, token
// sizes, numbers).  The replay driver runs them after the kept corpus and
// writes them out as files for a fuzzing campaign.
//
// The same source is linked with the replay driver in the ordinary build (the
// test suite) and with libFuzzer in a campaign (scripts/fuzz-campaign.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>

namespace tecfuzz {

// Receives one seed: a short file name (letters, digits, '-', '.') and its bytes.
using SeedSink = std::function<void(const std::string& name, const std::string& bytes)>;

// Called first in a target's handler of the reader's expected errors: running
// out of memory is a finding, never an expected error, so it goes on.
inline void RethrowExhaustion(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) throw;
}

// Runs one step of a target: an error the step raises ends it quietly, but
// running out of memory goes on as a finding.
template <class Body>
void Guarded(Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        RethrowExhaustion(e);
    }
}

} // namespace tecfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

void TecFuzzSeeds(const tecfuzz::SeedSink& add);
