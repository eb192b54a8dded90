// Testing a value against the range that an object reports for an adjustment, and bringing it inside.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kernel/miniport/jqh/display_types.h"

namespace zrv::mini {

// A step of 0 allows every value of the range.
constexpr bool VoxValueInRange(const AdjustmentRange& range, int32_t value) {
  return range.Contains(value) && (range.step == 0 || int64_t{value} % range.step == 0);
}

// Rounds towards zero.
constexpr int32_t VoxLimitToRange(const AdjustmentRange& range, int32_t value) {
  value = std::max(std::min(value, range.maximum), range.minimum);
  return range.step != 0 ? static_cast<int32_t>(value - int64_t{value} % range.step) : value;
}

}  // namespace zrv::mini
