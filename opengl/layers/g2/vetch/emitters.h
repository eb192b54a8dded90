// The recorder's array emitters, one for each layout of the arrays and each half of the recorder: the compare half
// reduces the command to its compare word and checks it, the record half writes the layer's packets into the
// recording. Entry k of a table serves layout k in replay, entry kVetchRecordHalf + k the same layout in recording.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/layers/g2/draw/fast_path.h"

namespace zrv::gl {

struct GlContext;

inline constexpr uint32_t kVetchRecordHalf = kFastPathFormats;

// Compare members: 0 when the command is complete (matched, or found again), else the caller runs it through the
// layer. Record members of elements: non-zero when recorded; of draws: 0 when recorded, 2 when there was no room.
// Either way a matched or recorded element leaves the current attributes that the layer's entry would.
using G2VetchElementEmitter = uint32_t (*)(GlContext& ctx, GLint index);
using G2VetchDrawArraysEmitter = uint32_t (*)(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
using G2VetchDrawElementsEmitter = uint32_t (*)(GlContext& ctx, GLenum mode, GLsizei count, GLenum type,
                                                const void* indices);

inline constexpr uint32_t kVetchDrawRecorded = 0;
inline constexpr uint32_t kVetchDrawNoRoom = 2;

// Inside glBegin and glEnd, with the layout's arrays readable.
extern const std::array<G2VetchElementEmitter, 2 * kFastPathFormats> G2ArrayElementVetchEmitters;
// The count is whole primitives of a checked mode. Positions alone and positions with normals go as vertex runs.
extern const std::array<G2VetchDrawArraysEmitter, 2 * kFastPathFormats> G2DrawArraysVetchEmitters;
extern const std::array<G2VetchDrawElementsEmitter, 2 * kFastPathFormats> G2DrawElementsVetchEmitters;

}  // namespace zrv::gl
