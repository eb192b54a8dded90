// The engine's copy of a texture level from video memory into its image in the application's memory: the level is
// texture 0, sampled as raw words of its element size, and each row of the image a colour buffer of one row into
// which a strip draws the level's row unchanged.
#pragma once

#include <cstdint>

namespace zrv::gl {

class PacketWriter;
struct GlContext;
struct TextureObject;

namespace g3 {

// The fixed engine state of a copy drawn row by row, the read-back's and the pixel read's: no tests, blending, fog,
// culling or scissor, and the streams of a strip whose vertices bring x, y, z and then s, t.
uint32_t* G3EmitRowStripState(uint32_t* position);

// One row as a strip one pixel high: x from `left` to `right`, s and t from the source's corners.
struct RowStrip {
  float left = 0;
  float right = 0;
  float sLeft = 0;
  float sRight = 0;
  float tTop = 0;
  float tBottom = 0;
};
void G3WriteRowStrip(PacketWriter& out, const RowStrip& strip);

// The words that the state, the shader and the source take, for room checks.
inline constexpr uint32_t kTextureReadbackStateWords = 160;

}  // namespace g3

// False, having written nothing into the image, when the engine cannot copy the level: an element of other than 1, 2
// or 4 bytes, a level in memory that the engine reads only through the processor, a row wider than a texture, a
// compressed level in tiles, or an image that cannot be pinned.
bool G3ReadBackLevelThroughEngine(GlContext& ctx, TextureObject& texture, int level);

}  // namespace zrv::gl
