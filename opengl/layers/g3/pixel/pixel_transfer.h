// The fixed state and pixel shaders of a third-generation image draw: the image is texture 0, and a shader applies
// the pixel-transfer operations (index lookups through the pixel maps, scale and bias, the colour matrix). Each writes
// at a position of the caller's, who has made the room, and answers the position after its words.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;

namespace g3 {

// Bits of the flags of G3EmitPixelTransferShader.
inline constexpr uint32_t kTransferWritesDepth = 0x1;
inline constexpr uint32_t kTransferWideOutputs = 0x4000;  // Outputs of the 0x3900 base, for reads into memory.

// The words that a pixel-transfer shader block may take, for room checks.
constexpr uint32_t G3GetPixelTransferShaderSize() { return 196; }

// The pixel maps that fit the rows of the pixel-map surface; a lookup through a larger one cannot be drawn.
inline constexpr int32_t kPixelMapRowEntries = 256;

uint32_t* G3EmitPixelDrawState(GlContext& ctx, uint32_t* position, bool depth);
uint32_t* G3EmitPixelTransferShader(GlContext& ctx, uint32_t* position, GLenum format, GLenum type, uint32_t flags);
uint32_t* G3EmitIndexLookupShader(GlContext& ctx, uint32_t* position, GLenum type);
uint32_t* G3EmitColorTransferShader(GlContext& ctx, uint32_t* position, uint32_t flags, GLenum format, GLenum type);

// The output-format code of a surface format code, from the table that the driver options choose.
uint32_t G3OutputFormatCode(uint32_t surfaceFormat);

}  // namespace g3
}  // namespace zrv::gl
