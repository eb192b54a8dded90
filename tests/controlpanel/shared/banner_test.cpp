/*
 * Checks that a tint is grey times face divided by 192, rounded down and capped at 255: 96 with
 * 233 gives 116.5, so 116.
 */
#include "controlpanel/shared/banner.h"

#include <gmock/gmock.h>

namespace zrv::page {
namespace {

TEST(BannerTint, ScalesGreysByTheButtonFaceAndHoldsAtWhite) {
  struct Case {
    uint8_t grey, face, tinted;
  };
  const Case cases[] = {{192, 192, 192}, {96, 192, 96},   {96, 236, 118},  {96, 233, 116},
                        {96, 216, 108},  {255, 255, 255}, {255, 193, 255}, {0, 255, 0}};
  for (const Case& each : cases) {
    EXPECT_EQ(PageTintChannel(each.grey, each.face), each.tinted) << int(each.grey) << " " << int(each.face);
  }
}

}  // namespace
}  // namespace zrv::page
