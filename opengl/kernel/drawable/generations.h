// What the drawable code has to know of the chip generations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/numeric.h"
#include "opengl/kernel/drawable/drawable.h"

namespace zrv::gl {

// The largest width or height that an engine copy handles in one view, and the width of the view for what lies beyond.
inline constexpr int32_t KIF_MAX_BLIT_EXTENT = 2656;
inline constexpr int32_t KIF_WIDE_VIEW = 4096;
inline constexpr int32_t KIF_WIDE_VIEW_BASE = KIF_WIDE_VIEW + KIF_MAX_BLIT_EXTENT;
inline constexpr int32_t KIF_BLIT_STRIP = 2048;

// It alone has surfaces up to 4096 wide, an accumulation buffer in video memory and multisampled buffers.
inline bool IsThirdGeneration(const Drawable& drawable) { return drawable.generation == 3; }

// Its engine steps the depth surface's rows by the colour surface's pitch: it has no depth pitch of its own.
inline bool HasDepthAtColourPitch(const Drawable& drawable) { return drawable.generation == 4; }

inline int32_t LargestSurfaceExtent(const Drawable& drawable) {
  return IsThirdGeneration(drawable) ? KIF_WIDE_VIEW : KIF_BLIT_STRIP;
}

inline bool HasSamplesSideBySide(const Drawable& drawable, const DrawableBuffer& buffer) {
  return buffer.supersampled && IsThirdGeneration(drawable);
}

inline int32_t HorizontalSamples(const Drawable& drawable) {
  return std::max(SaturatingCast<int32_t>(drawable.supersample.scale.x), 1);
}

// How many elements of a row the engine counts as one pixel.
inline int32_t SamplesPerColumn(const Drawable& drawable, const DrawableBuffer& buffer) {
  return HasSamplesSideBySide(drawable, buffer) ? HorizontalSamples(drawable) : 1;
}

}  // namespace zrv::gl
