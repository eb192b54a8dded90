// The chip's 16-bit floats, which have neither denormals nor infinities: every word but 0 is an ordinary number.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace zrv::gl {

namespace half {
constexpr uint32_t kSign = 0x8000;
constexpr uint32_t kMagnitude = 0x7FFF;
constexpr uint32_t kSmallestNormal = 0x0400;
constexpr int kSignShift = 16;
constexpr int kDroppedBits = 13;
constexpr uint32_t kRebias = 112 << 10;  // between the two exponents, in a half's position
constexpr uint32_t kFloatMagnitude = 0x7FFFFFFF;
}  // namespace half

inline float HalfToFloat(uint16_t word) {
  if (word == 0) return 0.0f;
  const uint32_t magnitude = (word & half::kMagnitude) + half::kRebias;
  return std::bit_cast<float>((word & half::kSign) << half::kSignShift | magnitude << half::kDroppedBits);
}

inline uint16_t FloatToHalf(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const uint32_t magnitude = (bits & half::kFloatMagnitude) >> half::kDroppedBits;
  if (magnitude < half::kRebias + half::kSmallestNormal) return 0;
  const uint32_t sign = bits >> half::kSignShift & half::kSign;
  return static_cast<uint16_t>(sign | std::min(magnitude - half::kRebias, half::kMagnitude));
}

}  // namespace zrv::gl
