// The attribute slots that the staging path's entries write, by which a batch's sources are described.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum SourceSlot : uint32_t {
  kPositionSource = 0,
  kWeightSource = 1,
  kNormalSource = 5,
  kColorSource = 10,
  kSecondaryColorSource = 11,
  kTexCoordSource = 18,  // + unit
  kStreamPositionSource = 26,
  kStreamNormalSource = 27,
  kSourceSlots = 28,
};

}  // namespace zrv::gl
