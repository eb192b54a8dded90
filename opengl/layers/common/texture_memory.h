// A texture's copy in video memory, for the first two generations: its layout, and the ways in and out.
#pragma once

#include <cstdint>

#include "opengl/state/layer_texture_slots.h"

namespace zrv::gl {

struct GlContext;
struct TextureLevel;
struct TextureObject;

// A level takes the room of one that is at least this large.
void G1GetTextureLayout(GlContext& ctx, const TextureObject& texture, const TextureLevel& level, int& minWidth,
                        int& minHeight);
uint32_t G1ComputeTextureSize(GlContext& ctx, TextureObject& texture);
void G1FinishTextureLevels(GlContext& ctx, TextureObject& texture);

// A rectangle of one level, by the engine where it can. A compressed level is loaded whole.
void G1LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int index, int x, int y, int width,
                        int height);
void G1CopyTextureLevelByCpu(GlContext& ctx, TextureObject& texture, TextureLevel& level, int index, int x, int y,
                             int width, int height);

// The changed parts of a 3D texture and of a cube map. The engine samples only the base level of either.
void G1UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);
void G1UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);

// Of a resident texture, counted from its base level.
int LevelsInVideoMemory(const TextureObject& texture);

// The ReadBackTextureImage slot: copies what the engine has drawn into the texture back to its level images.
void G1MakeTextureResident(GlContext& ctx, TextureObject& texture);

}  // namespace zrv::gl
