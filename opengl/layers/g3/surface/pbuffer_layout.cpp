/*
 * Tells the drawable layer how large a block a render-texture surface needs and where its levels
 * and faces lie, and gives a texture the addresses of those same levels. The three procedures
 * describe the surface through one shape and leave the arithmetic to the texture unit's layout
 * functions, so that drawing and sampling agree on each place. Sizing tries the possible tilings,
 * while the other two read the tiling saved in the buffer, which must be settled before they are
 * called.
 */
#include "opengl/layers/g3/surface/pbuffer_layout.h"

#include <algorithm>
#include <cstdint>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {
namespace {

using namespace g3;

G3SurfaceShape ShapeOf(const Drawable& drawable, const DrawableBuffer& buffer, uint32_t tiling) {
  return {.bytesPerPixel = static_cast<uint32_t>(buffer.bytesPerPixel),
          .tiling = tiling,
          .mipmapped = drawable.mipmapped,
          .cubeMap = drawable.cubeMap};
}

// The block is sized before its tiling is chosen, so it has room for the levels under any tiling that it may get.
uint32_t ComputeSurfaceSize(const Drawable& drawable, const DrawableBuffer& buffer, int width, int height) {
  uint32_t bytes = 0;
  for (const uint32_t tiling : {0u, kG3MicroTiled, kG3SquareTiled}) {
    bytes = std::max(bytes, G3ComputeSurfaceSize(ShapeOf(drawable, buffer, tiling), static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height)));
  }
  return bytes;
}

LevelLayout ComputeLevelLayout(const Drawable& drawable, const DrawableBuffer& buffer, int face, int level) {
  // The layout starts from the size in the pbuffer's record; the drawable's own size serves when
  // there is no record.
  const PbufferRecord* record = drawable.pbuffer;
  const auto width = static_cast<uint32_t>(record != nullptr ? record->width : drawable.width);
  const auto height = static_cast<uint32_t>(record != nullptr ? record->height : drawable.height);
  const G3SurfaceLevel layout = G3ComputeSurfaceLayout(ShapeOf(drawable, buffer, buffer.savedTiling), width, height,
                                                       static_cast<uint32_t>(level));
  const uint32_t offset = drawable.cubeMap ? layout.faceOffsets.at(static_cast<size_t>(face)) : layout.offset;
  return {offset, static_cast<int32_t>(layout.width), layout.flags};
}

void LayoutTextureLevels(Drawable& drawable, TextureObject& texture, const DrawableBuffer& buffer) {
  // The buffer's addresses may lie blockOffset bytes into the block, so both the engine's and the
  // processor's view go back to its start.
  const uint32_t blockAddress = buffer.gpuAddress - buffer.blockOffset;
  G3LayoutTextureLevels(ShapeOf(drawable, buffer, buffer.savedTiling), texture, blockAddress);
  std::byte* const block = buffer.base - buffer.blockOffset;
  for (int32_t i = 0; i < std::min(texture.levelCount, kTextureLevels); ++i) {
    // videoOffset counts from the same origin as blockAddress: with the block at 0x100000 and a
    // level at 0x104000, the processor's pointer is block + 0x4000.
    if (TextureLevel* level = texture.levels[i]) level->videoAddress = block + (level->videoOffset - blockAddress);
  }
}

}  // namespace

void G3InstallPbufferLayout(DrawableLayer& layer) {
  layer.ComputeSurfaceSize = ComputeSurfaceSize;
  layer.ComputeLevelLayout = ComputeLevelLayout;
  layer.LayoutTextureLevels = LayoutTextureLevels;
}

}  // namespace zrv::gl
