// Copying texture images into a third-generation texture's video memory: through the blit engine as host data, so
// that the copy keeps its place among the drawing, or by the processor with the chip's tiling applied in software.
#pragma once

#include "opengl/state/layer_texture_slots.h"

namespace zrv::gl {

struct GlContext;
struct TextureLevel;
struct TextureObject;

// The LoadTextureImage slot: a rectangle of one level (a compressed level goes whole).
void G3LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int levelIndex, int x, int y,
                        int width, int height);
// Places and copies every level of a volume, slice by slice, and of a cube map, face by face.
void G3UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);
void G3UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);
// Points the base level at the start of the texture's memory.
void G3FinishTextureLevels(GlContext& ctx, TextureObject& texture);

}  // namespace zrv::gl
