/*
 * Checks that the ring limits the sum of the message bytes and hands messages out oldest first.
 */
#include "kernel/miniport/core/message_ring.h"

#include <gmock/gmock.h>

#include <vector>

namespace zrv::mini {
namespace {

TEST(MessageRing, MessagesShareItsBytesAndFreeThemInOrder) {
  const std::vector<uint8_t> first(250, 1), second(6, 2), third(7, 3);
  UserMessageRing ring;
  ASSERT_TRUE(ring.Push({1, first}));
  // 250 + 7 bytes are refused where 250 + 6 still fit. The huge length would wrap a 32-bit sum to
  // 10 and seem to fit.
  EXPECT_FALSE(ring.Push({3, third}));
  EXPECT_FALSE(ring.Push({4, {third.data(), 0xFFFFFF10}}));
  ASSERT_TRUE(ring.Push({2, second}));

  ring.DropOldest();
  ASSERT_TRUE(ring.Push({3, third}));
  EXPECT_THAT(ring.Oldest().bytes, ::testing::ElementsAreArray(second));
  ring.DropOldest();
  EXPECT_EQ(ring.Oldest().code, 3u);
  EXPECT_THAT(ring.Oldest().bytes, ::testing::ElementsAreArray(third));
}

}  // namespace
}  // namespace zrv::mini
