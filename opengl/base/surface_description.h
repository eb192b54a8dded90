// How a buffer or an off-screen surface is described to a layer's copy procedures.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

namespace zrv::gl {

// The right and bottom edges are outside.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  constexpr Rect Moved(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  constexpr Rect Intersection(const Rect& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The engine's pixel formats.
enum SurfaceFormat : uint32_t {
  kSurfaceUnknown = 0,
  kSurfaceArgb1555 = 3,
  kSurfaceRgb565 = 4,
  kSurfaceArgb8888 = 6,
  kSurfaceRgb332 = 7,
  kSurfaceLuminance8 = 8,
  kSurfaceIndex8 = 9,
  kSurfaceArgb4444 = 15,
  kSurfaceArgb16 = 17,
  kSurfaceArgb16Float = 21,
  kSurfaceArgb32Float = 22,
};

inline constexpr uint32_t kMacroTiled = 0x1;
inline constexpr uint32_t kMicroTiled = 0x2;

struct SurfaceDescription {
  uint32_t address = 0;  // As the card sees it.
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitchBytes = 0;
  int32_t pitchPixels = 0;
  SurfaceFormat format = kSurfaceUnknown;
  uint32_t tiling = 0;
  Rect rect;  // The part to copy; the caller's to set.
  uint32_t writeMask = 0;
  bool hasWriteMask = false;
  bool screenAddressed = false;  // A screen-sized surface, in which the drawable starts at the window's origin.
  bool frontBuffer = false;
  bool depthBuffer = false;
  bool multisampled = false;
  GLenum glFormat = 0;
  GLenum glType = 0;
};

// Bits of SurfaceCopyRequest::flags.
inline constexpr uint32_t kCopyResolve = 0x1;  // The source is supersampled.
inline constexpr uint32_t kCopyAtRetrace = 0x2;
inline constexpr uint32_t kCopyRestoreState = 0x4;  // Put back the 3D state that a copy within the stream disturbs.
inline constexpr uint32_t kCopySourceHasAlpha = 0x8;
inline constexpr uint32_t kCopyFlipRows = 0x10;
inline constexpr uint32_t kCopyExpand = 0x40;  // The destination is supersampled.

struct SurfaceCopyRequest {
  SurfaceDescription source;
  SurfaceDescription destination;
  uint32_t flags = 0;
  uint64_t* timestamp = nullptr;  // Receives the timestamp of a one-shot submission, when given.
};

}  // namespace zrv::gl
