// Where red, green, blue and alpha lie in a pixel of a colour surface or a texel, by the card's format codes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace sim {

// A channel of no bits reads as 1. Signed channels hold -1 to 1 in two's complement, their largest value standing
// for 1; a value is stored cut towards zero.
// Each value of an eight-bit channel on the unit scale, as the division gives it.
inline const std::array<float, 256> kByteSteps = [] {
  std::array<float, 256> steps{};
  for (uint32_t value = 0; value < steps.size(); ++value) steps[value] = static_cast<float>(value) / 255.0f;
  return steps;
}();

struct PixelLayout {
  static constexpr double kGuard = 1.0 / 256;

  uint32_t bytes;
  std::array<uint8_t, 4> bits;
  std::array<uint8_t, 4> shift;
  bool isSigned = false;

  std::array<float, 4> Unpack(uint64_t pixel) const {
    std::array<float, 4> colour;
    for (int i = 0; i < 4; ++i) {
      const uint64_t raw = pixel >> shift[i] & Max(i);
      if (bits[i] == 0) {
        colour[i] = 1;
      } else if (isSigned) {
        const int64_t value = static_cast<int64_t>(raw << (64 - bits[i])) >> (64 - bits[i]);
        colour[i] = std::fmax(static_cast<float>(value) / static_cast<float>(Max(i) >> 1), -1.0f);
      } else if (bits[i] == 8) {
        colour[i] = kByteSteps[raw];
      } else {
        colour[i] = static_cast<float>(static_cast<int64_t>(raw)) / static_cast<float>(static_cast<int64_t>(Max(i)));
      }
    }
    return colour;
  }
  uint64_t Pack(const std::array<float, 4>& colour) const {
    uint64_t pixel = 0;
    for (int i = 0; i < 4; ++i) {
      if (isSigned) {
        const double top = static_cast<double>(Max(i) >> 1);
        const double scaled = std::fmin(std::fmax(colour[i], -1.0), 1.0) * top;
        // The datapath's guard bits: a value that lies within them of a whole step is that step.
        const double nearest = std::round(scaled);
        const auto value = static_cast<int64_t>(std::fabs(scaled - nearest) < kGuard ? nearest : std::trunc(scaled));
        pixel |= (static_cast<uint64_t>(value) & Max(i)) << shift[i];
      } else {
        pixel |= Rounded(UnitClamped(colour[i]) * Largest(i)) << shift[i];
      }
    }
    return pixel;
  }
  uint64_t Max(int channel) const { return (uint64_t{1} << bits[channel]) - 1; }
  // The nearest whole number, a half rounding up, of a value from 0 to a channel's largest. A float's value times
  // that largest is exact in a double, so the sum with a half rounds as the whole value would.
  static uint64_t Rounded(double value) { return static_cast<uint64_t>(static_cast<int64_t>(value + 0.5)); }
  // Max as a double; a channel has at most 32 bits.
  double Largest(int channel) const { return static_cast<double>(static_cast<int64_t>(Max(channel))); }
  // Held to [0, 1]; not a number is 0.
  static double UnitClamped(float value) {
    const double above = value > 0 ? double{value} : 0.0;
    return above < 1 ? above : 1.0;
  }
  bool HasAlpha() const { return bits[3] != 0; }
  // The least value a channel holds.
  float Floor() const { return isSigned ? -1.0f : 0.0f; }
};

inline constexpr PixelLayout kGrey8 = {1, {8, 8, 8, 8}, {}};
inline constexpr PixelLayout kRed8 = {1, {8, 0, 0, 0}, {}};
inline constexpr PixelLayout kGreyAlpha88 = {2, {8, 8, 8, 8}, {0, 0, 0, 8}};
inline constexpr PixelLayout kRgb332 = {1, {3, 3, 2, 0}, {5, 2, 0, 0}};
inline constexpr PixelLayout kArgb1555 = {2, {5, 5, 5, 1}, {10, 5, 0, 15}};
inline constexpr PixelLayout kRgb565 = {2, {5, 6, 5, 0}, {11, 5, 0, 0}};
inline constexpr PixelLayout kArgb4444 = {2, {4, 4, 4, 4}, {8, 4, 0, 12}};
inline constexpr PixelLayout kArgb8888 = {4, {8, 8, 8, 8}, {16, 8, 0, 24}};
inline constexpr PixelLayout kAbgr8888 = {4, {8, 8, 8, 8}, {0, 8, 16, 24}};  // Red in the lowest byte.
// Four signed 16-bit channels, red in the lowest.
inline constexpr PixelLayout kSignedRgba16 = {8, {16, 16, 16, 16}, {0, 16, 32, 48}, true};

// The colour formats that the 3D engine draws into, by the code of its colour control register.
inline const PixelLayout* TargetLayout(uint32_t code) {
  switch (code) {
    case 3: return &kArgb1555;
    case 4: return &kRgb565;
    case 6: return &kArgb8888;
    case 7: return &kRgb332;
    case 9: return &kRed8;
    case 15: return &kArgb4444;
    default: return nullptr;
  }
}

}  // namespace sim
