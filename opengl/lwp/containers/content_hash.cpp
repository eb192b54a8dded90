/*
 * Folds a dword sequence into a, b and c, three dwords at a time, and scrambles them with Mix
 * after each fold; c alone is the result.
 */
#include "opengl/lwp/containers/content_hash.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kGoldenRatio = 0x9E3779B9;

void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b, a -= c, a ^= c >> 13;
  b -= c, b -= a, b ^= a << 8;
  c -= a, c -= b, c ^= b >> 13;
  a -= b, a -= c, a ^= c >> 12;
  b -= c, b -= a, b ^= a << 16;
  c -= a, c -= b, c ^= b >> 5;
  a -= b, a -= c, a ^= c >> 3;
  b -= c, b -= a, b ^= a << 10;
  c -= a, c -= b, c ^= b >> 15;
}

}  // namespace

uint32_t LwpContentHash(std::span<const uint32_t> data, uint32_t initial) {
  uint32_t a = kGoldenRatio;
  uint32_t b = kGoldenRatio;
  uint32_t c = initial;
  std::span<const uint32_t> rest = data;
  for (; rest.size() >= 3; rest = rest.subspan(3)) {
    a += rest[0], b += rest[1], c += rest[2];
    Mix(a, b, c);
  }
  // The byte length keeps {1} and {1, 0} apart: a and b come out alike, but c grows by 4 for one
  // and by 8 for the other.
  c += static_cast<uint32_t>(data.size() * 4);
  if (rest.size() == 2) b += rest[1];
  if (!rest.empty()) a += rest[0];
  Mix(a, b, c);
  return c;
}

}  // namespace zrv::gl
