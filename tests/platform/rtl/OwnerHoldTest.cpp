// A component held through its owner (one of its long operations runs) is
// let go by the owner's destruction instead of freed: the operation sees
// the owner gone, and the outermost hold frees the component at its end.
#include <gtest/gtest.h>

#include "platform/rtl/OwnerHold.h"

TEST(OwnerHold, TheOwnersDestructionLetsAHeldComponentGoAndTheOutermostHoldFreesIt) {
  auto* owner = new rtl::TComponent(nullptr);
  auto* held = new rtl::TComponent(owner);
  auto* sibling = new rtl::TComponent(owner);
  auto* child = new rtl::TComponent(held);
  rtl::TFreeWatch heldGone(held), siblingGone(sibling), childGone(child);
  {
    rtl::TOwnerHold outer(held);
    {
      rtl::TOwnerHold inner(held);
      EXPECT_FALSE(inner.OwnerGone());
      delete owner;
      EXPECT_TRUE(inner.OwnerGone());
      EXPECT_TRUE(siblingGone.Gone());
      // Let go whole: not on its way out, its own components kept.
      EXPECT_FALSE(heldGone.Gone());
      EXPECT_FALSE(childGone.Gone());
      EXPECT_EQ(held->Owner(), nullptr);
      EXPECT_TRUE(rtl::IsLetGoByOwner(held));
    }
    EXPECT_FALSE(heldGone.Gone());   // the inner hold ended: still running
  }
  EXPECT_TRUE(heldGone.Gone());
  EXPECT_TRUE(childGone.Gone());
}

TEST(OwnerHold, AHoldWhoseOwnerStaysFreesNothing) {
  rtl::TComponent owner(nullptr);
  auto* held = new rtl::TComponent(&owner);
  rtl::TFreeWatch heldGone(held);
  {
    rtl::TOwnerHold hold(held);
    EXPECT_FALSE(hold.OwnerGone());
  }
  EXPECT_FALSE(heldGone.Gone());
  EXPECT_FALSE(rtl::IsHeldThroughOwner(held));
  EXPECT_EQ(held->Owner(), &owner);
}
