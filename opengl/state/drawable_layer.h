// What a hardware layer gives a drawable when the drawable is created: its 2D procedures and its limits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/state/supersample_scale.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;
struct SurfaceCopyRequest;
struct TextureObject;

// Runs in a command buffer of its own, and answers whether the copy was queued.
using OneShotCopyProc = bool (*)(Drawable&, const SurfaceCopyRequest&);

// Where one level of one face lies in the block of a pbuffer's buffer.
struct LevelLayout {
  uint32_t offset = 0;
  int32_t pitchPixels = 0;
  uint32_t tiling = 0;
};

inline constexpr int kMaxSampleMode = 6;

// A slot that the layer has no use for is null. A OneShot procedure writes and submits a command buffer of its own,
// outside any context's stream; false when it could not.
struct DrawableLayer {
  OneShotCopyProc BlitRectOneShot = nullptr;     // Between surfaces of one format.
  OneShotCopyProc CopySurfaceOneShot = nullptr;  // Converts, filters and stretches.
  OneShotCopyProc BlitSurfaceOneShot = nullptr;  // For the overlay plane only.
  void (*BlitSurfaceInStream)(GlContext&, const SurfaceCopyRequest&) = nullptr;
  OneShotCopyProc CopyTiledSurface = nullptr;
  bool (*ClearDepthRegionOneShot)(Drawable&, const Rect&) = nullptr;
  bool (*SetColorOffsetOneShot)(Drawable&, const DrawableBuffer&) = nullptr;
  bool (*FlushDestCacheOneShot)(Drawable&) = nullptr;
  bool (*FlushDepthCacheOneShot)(Drawable&, const DrawableBuffer& depth) = nullptr;
  // Sets up the tile flags of a depth buffer that was just given them; answers 0 or the kernel's error.
  uint32_t (*InitDepthTileFlags)(Drawable&, const DrawableBuffer& depth) = nullptr;
  void (*Release)(Drawable&) = nullptr;  // When the drawable goes: gives back what InitDrawable took.
  std::byte* (*SurfaceDepthAddress)(Drawable&, const DrawableBuffer&, int x, int y) = nullptr;
  uint32_t* (*WriteFlipPackets)(Drawable&, uint32_t* position) = nullptr;  // Answers the position after them.

  // For a layer with its own layout of a texture pbuffer, which then keeps all levels and cube faces in one block.
  uint32_t (*ComputeSurfaceSize)(const Drawable&, const DrawableBuffer&, int width, int height) = nullptr;
  LevelLayout (*ComputeLevelLayout)(const Drawable&, const DrawableBuffer&, int face, int level) = nullptr;
  void (*LayoutTextureLevels)(Drawable&, TextureObject&, const DrawableBuffer&) = nullptr;

  uint32_t cacheControlRegister = 0;
  uint32_t boardRegister = 0;  // The layer's copy of the card's configuration register, as the drawable was made.
  float coordinateLimit = 2047.625f;
  float sizeLimit = 2048.0f;
  std::array<SupersampleScale, kMaxSampleMode + 1> supersampleScales;  // By the number of samples asked for.
};

}  // namespace zrv::gl
