// The alignment rules of third-generation texture and surface memory, which sizing, level stepping, slice addressing
// and row pitches must all follow, or the sampler reads texels that were never written.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct TextureLevel;
struct TextureObject;

// A texture's block alignment in texels. The tiling is the base level's; a mode that the chip lacks leaves both alone.
void G3GetTextureLayout(GlContext& ctx, const TextureObject& texture, const TextureLevel& level, int& widthAlignment,
                        int& heightAlignment);

// The bytes of video memory that a texture needs: the upload's steps, and no less than each level takes when written at
// the pitch and in the tiles of its own offset word.
uint32_t G3ComputeTextureSize(GlContext& ctx, TextureObject& texture);

// The bytes of one row of a level as the chip addresses it: `elements` of `elementBytes` (blocks for compressed codes).
uint32_t G3ComputeTexturePitch(uint32_t elements, uint32_t elementBytes, uint32_t texelCode, uint32_t offsetWord);

// The bytes from one slice of a level, or one face of a cube level, to the next, and from the last of them to the next
// level: the level's size padded to the texture's block alignment. The upload steps by it and the sampler reads the
// levels so placed.
uint32_t G3LevelStepBytes(const TextureLevel& level, int widthAlignment, int heightAlignment);

// The video offset of one slice of a volume level: the upload's steps from the level's start.
uint32_t G3ComputeSliceOffset(GlContext& ctx, const TextureObject& texture, int levelIndex, int slice);

// How a drawable buffer that backs a texture is made.
struct G3SurfaceShape {
  uint32_t bytesPerPixel = 4;
  uint32_t tiling = 0;  // kG3MacroTiled, kG3MicroTiled, kG3SquareTiled
  bool mipmapped = false;
  bool cubeMap = false;
};

// Where level `levelsBefore` of a drawable-backed texture starts and how it is tiled.
struct G3SurfaceLevel {
  uint32_t width = 0;  // aligned to the tiles
  uint32_t height = 0;
  uint32_t offset = 0;  // from the buffer's start
  uint32_t flags = 0;   // the tiling that survives at this level
  uint32_t faceBytes = 0;
  std::array<uint32_t, 6> faceOffsets{};  // of a cube level
};

// The core rule: macro tiling survives only while the level and every level before it exceed one macro tile.
G3SurfaceLevel G3ComputeSurfaceLayout(const G3SurfaceShape& shape, uint32_t width, uint32_t height,
                                      uint32_t levelsBefore);
// All the levels of a drawable buffer of that size.
uint32_t G3ComputeSurfaceSize(const G3SurfaceShape& shape, uint32_t width, uint32_t height);
// Places every level of a texture that lives in a drawable buffer at `bufferOffset`.
bool G3LayoutTextureLevels(const G3SurfaceShape& shape, TextureObject& texture, uint32_t bufferOffset);

}  // namespace zrv::gl
