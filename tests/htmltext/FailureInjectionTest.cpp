// The markup controls' event table for the failure-injection test, checked
// against the headers: a new event fails this test until the table drives
// it or gives the reason it is not driven.

#include <gtest/gtest.h>

#include <string>

#include "tests/common/FailureInjection.h"

TEST(MarkupFailureInjection, EventTableMatchesTheHeaders)
{
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/htmltext", src + "/tests/htmltext/failure_events.txt", {}))
        ADD_FAILURE() << p;
}
