// How a buffer or an off-screen surface is described to a layer's copy procedures.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/rect.h"
#include "opengl/base/surface_format.h"

namespace zrv::gl {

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
// The copy must reach the engine: one that was dropped or refused answers false.
inline constexpr uint32_t kCopyMustRun = 0x80;

struct SurfaceCopyRequest {
  SurfaceDescription source;
  SurfaceDescription destination;
  uint32_t flags = 0;
  uint64_t* timestamp = nullptr;  // Receives the timestamp of a one-shot submission, when given.
};

}  // namespace zrv::gl
