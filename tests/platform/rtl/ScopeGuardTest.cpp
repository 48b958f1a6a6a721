// The scope guards put state back on every way out of a scope.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/ScopeGuard.h"

namespace {

void RaiseInside(bool& flag, int& count, int& exits) {
  rtl::TRestoreOnExit busy(flag, true);
  rtl::TCountOnExit nested(count);
  auto leave = rtl::OnScopeExit([&] { ++exits; });
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, 1);
  throw std::runtime_error("handler failed");
}

} // namespace

TEST(ScopeGuard, StateIsBackAfterAnExceptionAndAfterAReturn) {
  bool flag = false;
  int count = 0;
  int exits = 0;
  EXPECT_THROW(RaiseInside(flag, count, exits), std::runtime_error);
  EXPECT_FALSE(flag);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(exits, 1);
  {
    rtl::TRestoreOnExit busy(flag, true);
    auto leave = rtl::OnScopeExit([&] { ++exits; });
    leave.Dismiss();
  }
  EXPECT_FALSE(flag);
  EXPECT_EQ(exits, 1);
}

TEST(ScopeGuard, RestoreKeepsTheValueOfTheScopesStart) {
  int level = 3;
  {
    rtl::TRestoreOnExit keep(level);
    level = 7;
    level = 9;
  }
  EXPECT_EQ(level, 3);
}
