// The growth check every growth test goes through: quadratic work fails it
// in every round, linear work passes, and readings thrown over the bound by
// a busy machine are let go when a later round reads under it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "GrowthFactor.h"

namespace growth_check {

// n * n cheap steps (n for Linear), kept by the optimizer.
void Steps(long long count)
{
    volatile unsigned sink = 0;
    for (long long k = 0; k < count; ++k) sink = sink + static_cast<unsigned>(k);
}

double QuadraticSeconds(int n)
{
    return tectest::CpuSeconds([n] { Steps(static_cast<long long>(n) * n); });
}

double LinearSeconds(int n)
{
    return tectest::CpuSeconds([n] { Steps(static_cast<long long>(n) * 300); });
}

} // namespace growth_check

using namespace growth_check;

TEST(GrowthCheck, QuadraticWorkFailsInEveryRoundAndLinearWorkPasses)
{
    int calls = 0;
    const auto quadratic = tectest::GrowthUnder([&](int n) { ++calls; return QuadraticSeconds(n); }, 600, 50);
    EXPECT_FALSE(quadratic);
    EXPECT_EQ(calls, tectest::kGrowthRounds * (3 + 2)) << "every round measured before it fails";
    EXPECT_THAT(quadratic.message(), testing::HasSubstr("over 50 in every one of"));

    const auto perCall = tectest::GrowthPerCallUnder(300, [](std::size_t n) { Steps(static_cast<long long>(n * n)); }, 50);
    EXPECT_FALSE(perCall);

    EXPECT_TRUE(tectest::GrowthUnder(LinearSeconds, 3000, 50));
}

TEST(GrowthCheck, OneReadingUnderTheBoundIsEnough)
{
    struct Case {
        std::vector<double> readings;
        bool passes;
        int taken;
        const char* message;
    };
    static_assert(tectest::kGrowthRounds == 4, "the cases below give four readings");
    const Case cases[] = {
        {{12, 99, 99, 99}, true, 1, "growth 12 (under 50)"},
        {{80, 54.5, 12, 99}, true, 3, "growth 80, 54.5, 12 (under 50)"},
        {{80, 95, 90, 50}, false, 4, "growth 80, 95, 90, 50: over 50 in every one of 4 rounds"},
    };
    for (const Case& c : cases) {
        int taken = 0;
        const auto result = tectest::SomeReadingUnder([&] { return c.readings[taken++]; }, 50);
        EXPECT_EQ(static_cast<bool>(result), c.passes) << c.message;
        EXPECT_EQ(taken, c.taken) << c.message;
        EXPECT_EQ(std::string(result.message()), c.message);
    }
}
