// The third generation copies every rectangle with its 3D engine: the source is texture 0, the destination the colour
// or depth buffer, and two triangles cover the destination rectangle. These write such a copy at a position of the
// caller's, who has made the room, and answer the position after the last word.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/surface_description.h"

namespace zrv::gl {

struct Drawable;
struct GlContext;

namespace g3 {

// Bits of BlitRequest::flags.
namespace blit_flags {
inline constexpr uint32_t kDepthDestination = 0x1;
inline constexpr uint32_t kDepthSource = 0x2;
inline constexpr uint32_t kSameRowOrder = 0x4;  // Without it, the source's rows are turned upside down.
inline constexpr uint32_t kShortDepth = 0x8;    // A 16-bit depth buffer, written as a colour buffer.
inline constexpr uint32_t kNoClipRects = 0x10;
inline constexpr uint32_t kOutputBase4100 = 0x20;
inline constexpr uint32_t kBilinear = 0x40;
inline constexpr uint32_t kOutputBase4E00 = 0x80;
inline constexpr uint32_t kOutputBit16 = 0x100;
inline constexpr uint32_t kSourceFormatBits = 0x200;
inline constexpr uint32_t kOwnPixelShader = 0x400;
inline constexpr uint32_t kDestinationCoordinates = 0x800;
inline constexpr uint32_t kAllDrawBuffers = 0x1000;
inline constexpr uint32_t kStencil = 0x2000;
inline constexpr uint32_t kUnclipped = 0x8000;
inline constexpr uint32_t kPaletteLookup = 0x10000;
}  // namespace blit_flags

// The largest side of a texture, and so of a source that one rectangle can draw.
inline constexpr int32_t kBlitMaxExtent = 2048;
// Positions of points and sizes in the point-size register count in these.
inline constexpr float kSubPixelScale = 12.0f;

// The most words that one rectangle takes, for room checks.
inline constexpr uint32_t kMaxBlitWords = 245;

// Tiling bit of a SurfaceDescription beside kMacroTiled and kMicroTiled.
inline constexpr uint32_t kSquareMicro = 0x4;

struct BlitRequest {
  SurfaceDescription source;
  SurfaceDescription destination;
  uint32_t flags = 0;
  uint32_t drawBufferMask = 1;  // Bit n: colour output n is written.
};

// What a copy needs of the drawable that it draws for.
struct BlitTarget {
  bool antialiased = false;  // Multisampled in the samples-side-by-side modes.
  int32_t samples = 0;
  bool resolveMode = false;
  uint32_t resolveKind = 0;  // How the drawable resolves its samples.
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  float subPixelScale = kSubPixelScale;
  uint32_t boardWord = 0;      // What the board-configuration register holds.
  uint32_t lookupAddress = 0;  // The colour-lookup surface of 8-bit sources.
  int32_t lookupWidth = 0;
  int32_t screenWidth = 0;  // Of the desktop: the widest a copy into a screen-sized surface reaches.
};

BlitTarget G3DescribeBlitTarget(const Drawable& drawable, uint32_t boardWord);

// The state of a point that fills its rectangle of `destination`: its streams and vertex program, which bring the
// colour after the position, and colour output 0. The caller activates the shader that colours it, and writes the
// write mask, the depth state and the point.
uint32_t* G3EmitFillPointState(const BlitTarget& target, uint32_t* position, const SurfaceDescription& destination);
inline constexpr uint32_t kMaxFillStateWords = 192;

// The vertex program of every rectangle: the position from input 0, and inputs 6 and 7 (coordinates or a colour), pass
// through unchanged. What the engine ran last may be a draw's program.
uint32_t* G3EmitRectangleProgram(uint32_t* position);
inline constexpr uint32_t kRectangleProgramWords = 24;

// With nothing written when the destination rectangle lies wholly outside the destination.
uint32_t* G3EmitBlit(const BlitTarget& target, uint32_t* position, const BlitRequest& request);
// For sources wider or taller than kBlitMaxExtent, drawn 1:1 in sections at the destination rectangle's corner.
uint32_t* G3EmitBlitSplit(const BlitTarget& target, uint32_t* position, const BlitRequest& request);

// The four words of texture unit 0 for a source, swizzled to what the destination takes.
uint32_t* G3EmitBlitSourceTexture(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels,
                                  uint32_t flags, GLenum format, GLenum type, GLenum destinationFormat);
uint32_t* G3EmitTextureUnitWords(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels, uint32_t flags,
                                 GLenum format, GLenum type, uint32_t unit);
uint32_t* G3EmitSurfaceTextureUnit(uint32_t* position, const SurfaceDescription& surface, uint32_t flags,
                                   uint32_t unit);

// The corners' texture coordinates: s at the left and right, t at the top and bottom, and the second set.
struct QuadCoordinates {
  float sLeft = 0, tTop = 0, sRight = 1, tBottom = 1;
  float uLeft = 0, vTop = 0, uRight = 1, vBottom = 1;
};
uint32_t* G3EmitBlitQuad(uint32_t* position, uint32_t flags, const Rect& rect, const QuadCoordinates& coordinates);

uint32_t* G3EmitPaletteLookupShader(const BlitTarget& target, uint32_t* position);

// A surface's address as a texture offset word, with its tiling.
uint32_t G3TextureOffsetWord(uint32_t address, uint32_t tiling);
// A destination's pitch word with its tiling and colour-buffer format.
uint32_t G3ColorPitchWord(const SurfaceDescription& surface);
// The depth buffer's pitch word, with its tiling.
uint32_t G3DepthPitchWord(int32_t pitchPixels, uint32_t tiling);
// Whether the engine reads a source, and writes a destination, at the surface's own pitch: it counts a texture's rows
// in 16-byte units and a tiled colour buffer's in whole tiles, so narrower rows would be read or written elsewhere.
bool G3SamplesAtPitch(const SurfaceDescription& surface);
bool G3WritesAtPitch(const SurfaceDescription& surface);
// The colour-buffer format field of a surface format code, 0xF for those without one.
uint32_t G3ColorBufferFormat(uint32_t surfaceFormat);
// The GL format that a surface is sampled as.
GLenum G3SampledFormat(GLenum format, uint32_t surfaceFormat);
// The tile that a section of a large source starts at, in pixels across and rows down.
struct TileShape {
  int32_t width;
  int32_t height;
};
TileShape G3SourceTile(uint32_t bytesPerPixel, uint32_t tiling);

// The bit length of a mask: the index of its highest bit plus one.
uint32_t G3OutputCount(uint32_t mask);

}  // namespace g3
}  // namespace zrv::gl
