// The depth test of one pixel, which the span stages and the single fragments share.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <type_traits>

#include "common/numeric.h"
#include "opengl/base/vector.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/swrast/buffers/compare.h"

namespace zrv::gl {

// The index of a depth test is its function, counted from GL_NEVER, plus these.
inline constexpr int32_t kDepthFunctionBits = 7;
inline constexpr int32_t kDepthWithoutWrite = 8;
inline constexpr int32_t kDepthWideWords = 16;
inline constexpr int32_t kDepthTestCount = 32;

// Where the depth lies in a pixel; the other bits are the stencil value's.
struct DepthField {
  explicit DepthField(const SwDepthBufferRecord& record)
      : dropped(record.shift), position(record.fieldShift), mask(LowBits(record.bits) << position) {}

  uint32_t Place(uint32_t z) const { return z >> dropped << position; }

  uint32_t dropped;
  uint32_t position;
  uint32_t mask;
};

// `value` is in its place in the pixel. True when the fragment passes; its depth is then stored, if writes are on.
template <int32_t kIndex>
bool TestAndStoreDepth(std::byte* pixel, uint32_t value, uint32_t mask) {
  using Word = std::conditional_t<(kIndex & kDepthWideWords) != 0, uint32_t, uint16_t>;
  const uint32_t stored = LoadUnaligned<Word>(pixel);
  if (!SwCompare(GL_NEVER + (kIndex & kDepthFunctionBits), value, stored & mask)) return false;
  if constexpr ((kIndex & kDepthWithoutWrite) == 0) StoreUnaligned(pixel, static_cast<Word>((stored & ~mask) | value));
  return true;
}

}  // namespace zrv::gl
