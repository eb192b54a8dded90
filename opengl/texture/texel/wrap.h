// From a coordinate in texels to the texels that it reads, under each wrap mode.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "opengl/state/texel_format.h"

namespace zrv::gl {

// Second names of GL_MIRROR_CLAMP_ZRV and GL_MIRROR_CLAMP_TO_EDGE_ZRV, which applications also use.
inline constexpr GLenum kOldMirrorClamp = 0x6080;
inline constexpr GLenum kOldMirrorClampToEdge = 0x6081;

// Brings any float, NaN included, to where it converts to an int.
inline float Bounded(float u) {
  constexpr float kLimit = 1 << 30;
  return u > -kLimit ? (u < kLimit ? u : kLimit) : -kLimit;
}

inline int32_t FloorToInt(float bounded) {
  const auto truncated = static_cast<int32_t>(bounded);
  return truncated - (bounded < static_cast<float>(truncated));
}

inline LinearTaps TapsAround(float u) {
  const float fromCentre = Bounded(u - 0.5f);
  const int32_t first = FloorToInt(fromCentre);
  return {first, first + 1, fromCentre - static_cast<float>(first)};
}

// Repeating textures have sizes that are powers of two.
inline LinearTaps RepeatingTaps(float u, int32_t size) {
  const LinearTaps taps = TapsAround(u);
  return {taps.first & (size - 1), taps.second & (size - 1), taps.weight};
}

inline float Mirrored(GLenum wrap, float u, int32_t size) {
  switch (wrap) {
    case GL_MIRRORED_REPEAT: {
      const float repeats = u / size;
      const int32_t whole = FloorToInt(repeats);
      return size * (whole % 2 == 0 ? repeats - whole : 1.0f - (repeats - whole));
    }
    case GL_MIRROR_CLAMP_ZRV:
    case GL_MIRROR_CLAMP_TO_EDGE_ZRV:
    case kOldMirrorClamp:
    case kOldMirrorClampToEdge: return std::abs(u);
    default: return u;
  }
}

// Indices never go beyond the border's, -1 and `size`.
inline int32_t NearestTap(GLenum wrap, float u, int32_t size) {
  const int32_t index = FloorToInt(Mirrored(wrap, Bounded(u), size));
  if (wrap == GL_REPEAT) return index & (size - 1);
  return wrap == GL_CLAMP_TO_BORDER ? std::clamp(index, -1, size) : std::clamp(index, 0, size - 1);
}

inline LinearTaps WrappedTaps(GLenum wrap, float u, int32_t size) {
  if (wrap == GL_REPEAT) return RepeatingTaps(u, size);
  u = Mirrored(wrap, Bounded(u), size);
  const LinearTaps taps = TapsAround(wrap == GL_CLAMP_TO_BORDER ? u : std::clamp(u, 0.0f, static_cast<float>(size)));

  const bool nearBorder = wrap == GL_CLAMP || wrap == GL_CLAMP_TO_BORDER;
  const bool farBorder = nearBorder || wrap == GL_MIRROR_CLAMP_ZRV || wrap == kOldMirrorClamp;
  const int32_t lowest = nearBorder ? -1 : 0;
  const int32_t highest = farBorder ? size : size - 1;
  return {std::clamp(taps.first, lowest, highest), std::clamp(taps.second, lowest, highest), taps.weight};
}

}  // namespace zrv::gl
