/*
 * Draws from a Mersenne Twister seeded by the caller and keeps the low byte of each draw.
 */
#include "tests/support/random_bytes.h"

#include <algorithm>
#include <random>

namespace zrv::test {

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  std::ranges::generate(bytes, [engine = std::mt19937(seed)]() mutable { return static_cast<uint8_t>(engine()); });
  return bytes;
}

}  // namespace zrv::test
