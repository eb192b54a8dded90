// The bump unit: a texture of signed offsets, turned by a 2 x 2 matrix, moves the coordinates of a later unit.
#pragma once

#include <array>
#include <cstdint>

namespace sim::texture {

// Two numbers that share an exponent: bits 31-27 the exponent, then the sign and ten bits of each.
std::array<float, 2> UnpackBumpPair(uint32_t word);

// The rows of the matrix, as the two bump words hold them.
struct BumpMatrix {
  std::array<float, 2> first{};
  std::array<float, 2> second{};

  static BumpMatrix FromWords(uint32_t first, uint32_t second);
  // The change of (s, t) for the offsets (du, dv) that the bump map holds.
  std::array<float, 2> Turn(float du, float dv) const;
};

}  // namespace sim::texture
