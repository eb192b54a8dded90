/*
 * Sends statuses through the port status and back, and checks that no two known ones share a port
 * status, since the way back could then not tell them apart. Port statuses that belong to none
 * must come back as a plain failure.
 */
#include "common/vox_status.h"

#include <gtest/gtest.h>

#include <set>

#include "common/flags.h"

namespace zrv {
namespace {

// Every status, and the unused value between them, against what the caller must see after the round trip.
TEST(VoxStatusCodes, EveryStatusComesBackAsItWasGiven) {
  std::set<uint32_t> portStatuses;
  for (uint32_t value = 0; value <= ToUnderlying(VoxStatus::kValidAfterChange); ++value) {
    const auto status = static_cast<VoxStatus>(value);
    const bool known = std::ranges::find(kVoxStatusCodes, status, &VoxStatusCode::status) != std::end(kVoxStatusCodes);
    const VoxStatus expected = known ? status : VoxStatus::kNotSupported;
    EXPECT_EQ(VoxStatusOf(PortStatusOf(status)), expected) << value;
    if (known) {
      EXPECT_TRUE(portStatuses.insert(PortStatusOf(status)).second) << value << " shares its port status";
    }
  }
  // Fails when the table names a status twice or holds one beyond the loop's last value, neither
  // of which the checks inside the loop would notice.
  EXPECT_EQ(portStatuses.size(), std::size(kVoxStatusCodes));
}

TEST(VoxStatusCodes, APortStatusOfNoFunctionIsAFailure) {
  EXPECT_EQ(VoxStatusOf(ERROR_NOT_ENOUGH_MEMORY), VoxStatus::kFailed);
  EXPECT_EQ(VoxStatusOf(ERROR_GEN_FAILURE), VoxStatus::kFailed);
  EXPECT_EQ(PortStatusOf(VoxStatus::kDone), static_cast<uint32_t>(NO_ERROR));
}

}  // namespace
}  // namespace zrv
