// The simple array layouts that the hardware transform path copies straight into the stream, one register packet per
// attribute and vertex, and the per-layout tables of the array draws that do so.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

// A layout is the sum of these bits; G2_FAST_PATH_NONE sends the arrays through the generic paths.
using G2FastPathFormat = uint32_t;
inline constexpr G2FastPathFormat G2_FAST_PATH_POSITION_DOUBLE = 1;  // Else three floats; always three components.
inline constexpr G2FastPathFormat G2_FAST_PATH_COLOR_MASK = 6;
inline constexpr G2FastPathFormat G2_FAST_PATH_COLOR_UBYTE4 = 2;
inline constexpr G2FastPathFormat G2_FAST_PATH_COLOR_FLOAT3 = 4;
inline constexpr G2FastPathFormat G2_FAST_PATH_COLOR_FLOAT4 = 6;
inline constexpr G2FastPathFormat G2_FAST_PATH_NORMAL = 8;      // Three floats.
inline constexpr G2FastPathFormat G2_FAST_PATH_TEXCOORD0 = 16;  // Two floats of the first unit.
inline constexpr G2FastPathFormat G2_FAST_PATH_NONE = 32;
inline constexpr uint32_t kFastPathFormats = G2_FAST_PATH_NONE;

// The words of one vertex, headers included: the position packet, and the packet of each attribute the layout has.
constexpr uint32_t G2FastPathVertexWords(G2FastPathFormat format) {
  constexpr std::array<uint32_t, 4> kColorWords = {0, 2, 4, 5};
  return 4 + kColorWords[(format & G2_FAST_PATH_COLOR_MASK) / G2_FAST_PATH_COLOR_UBYTE4] +
         ((format & G2_FAST_PATH_NORMAL) != 0 ? 4 : 0) + ((format & G2_FAST_PATH_TEXCOORD0) != 0 ? 3 : 0);
}

// The arguments are the GL command's, already checked.
using G2ArrayElementEmitter = void (*)(GlContext& ctx, GLint index);
using G2DrawArraysEmitter = void (*)(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
using G2DrawElementsEmitter = void (*)(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices);
using G2MultiDrawArraysEmitter = void (*)(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                          GLsizei primitives);
using G2MultiDrawElementsEmitter = void (*)(GlContext& ctx, GLenum mode, const GLsizei* counts, GLenum type,
                                            const void* const* indices, GLsizei primitives);

// Inside glBegin and glEnd: texture coordinate, colour, normal, position. Each attribute packet becomes the one that
// SyncCurrentAttributes reads back. The last entry sends the element through the generic entries.
extern const std::array<G2ArrayElementEmitter, kFastPathFormats + 1> G2ArrayElementEmitters;
// A whole primitive each, after one test for its room: normal, colour, texture coordinate, position. A primitive that
// does not fit into an empty stream goes through the immediate entries instead.
extern const std::array<G2DrawArraysEmitter, kFastPathFormats> G2DrawArraysEmitters;
extern const std::array<G2DrawElementsEmitter, kFastPathFormats> G2DrawElementsEmitters;
// Each listed draw is its own primitive; the counts are taken as they stand, and one of zero or less draws nothing.
extern const std::array<G2MultiDrawArraysEmitter, kFastPathFormats> G2MultiDrawArraysEmitters;
extern const std::array<G2MultiDrawElementsEmitter, kFastPathFormats> G2MultiDrawElementsEmitters;

}  // namespace zrv::gl
