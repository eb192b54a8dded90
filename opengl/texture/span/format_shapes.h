// How the components of each format stand to red, green, blue and alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "opengl/base/vector.h"
#include "opengl/texture/span/pixel_types.h"

namespace zrv::gl {

// A colour channel that a format lacks is 0, a missing alpha 1.
inline constexpr size_t kAbsent = 4;

struct FormatShape {
  // On the way out, a component that feeds several channels is taken from the first.
  constexpr size_t ChannelOf(size_t component) const {
    return static_cast<size_t>(std::ranges::find(componentOf, component) - componentOf.begin());
  }

  GLenum format;
  size_t components;
  std::array<size_t, 4> componentOf;  // by channel
};

inline constexpr auto kFormatShapes = std::to_array<FormatShape>({
    {GL_RED, 1, {0, kAbsent, kAbsent, kAbsent}},
    {GL_GREEN, 1, {kAbsent, 0, kAbsent, kAbsent}},
    {GL_BLUE, 1, {kAbsent, kAbsent, 0, kAbsent}},
    {GL_ALPHA, 1, {kAbsent, kAbsent, kAbsent, 0}},
    {GL_RGB, 3, {0, 1, 2, kAbsent}},
    {GL_BGR, 3, {2, 1, 0, kAbsent}},
    {GL_RGBA, 4, {0, 1, 2, 3}},
    {GL_BGRA, 4, {2, 1, 0, 3}},
    {GL_ABGR_EXT, 4, {3, 2, 1, 0}},
    {GL_LUMINANCE, 1, {0, 0, 0, kAbsent}},
    {GL_LUMINANCE_ALPHA, 2, {0, 0, 0, 1}},
    {GL_INTENSITY, 1, {0, 0, 0, 0}},
    {kFormatRedAlpha, 2, {0, kAbsent, kAbsent, 1}},
    // These are no colours, and pass through RGBA only on the way to or from a format that is.
    {GL_DUDV_ZRV, 2, {0, 1, kAbsent, kAbsent}},
    {GL_DU8DV8_ZRV, 2, {0, 1, kAbsent, kAbsent}},
    {GL_DEPTH_COMPONENT, 1, {0, 0, 0, kAbsent}},
});

// The row of a format; any other has a single component, which travels as red. A switch, since every layout of every
// transfer asks.
constexpr size_t ShapeIndexOf(GLenum format) {
  switch (format) {
    case GL_GREEN: return 1;
    case GL_BLUE: return 2;
    case GL_ALPHA: return 3;
    case GL_RGB: return 4;
    case GL_BGR: return 5;
    case GL_RGBA: return 6;
    case GL_BGRA: return 7;
    case GL_ABGR_EXT: return 8;
    case GL_LUMINANCE: return 9;
    case GL_LUMINANCE_ALPHA: return 10;
    case GL_INTENSITY: return 11;
    case kFormatRedAlpha: return 12;
    case GL_DUDV_ZRV: return 13;
    case GL_DU8DV8_ZRV: return 14;
    case GL_DEPTH_COMPONENT: return 15;
    default: return 0;
  }
}

static_assert([] {
  for (size_t row = 0; row < kFormatShapes.size(); ++row) {
    if (ShapeIndexOf(kFormatShapes[row].format) != row) return false;
  }
  return kFormatShapes.size() == 16;
}());

constexpr const FormatShape& ShapeOf(GLenum format) { return kFormatShapes[ShapeIndexOf(format)]; }

using ColorBytes = std::array<uint8_t, 4>;  // by channel

// One pixel of unsigned bytes.
template <GLenum kFormat>
ColorBytes LoadColorBytes(const void* pixel) {
  constexpr FormatShape kShape = kFormatShapes[ShapeIndexOf(kFormat)];
  const auto channel = [&](size_t component, uint8_t missing) {
    return component != kAbsent ? static_cast<const uint8_t*>(pixel)[component] : missing;
  };
  return {channel(kShape.componentOf[kRed], 0), channel(kShape.componentOf[kGreen], 0),
          channel(kShape.componentOf[kBlue], 0), channel(kShape.componentOf[kAlpha], UINT8_MAX)};
}

}  // namespace zrv::gl
