// Choosing the buffers to draw to, and finding the surfaces behind them.
#pragma once

#include <GL/gl.h>

#include <optional>

#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {

struct GlContext;

// What a draw-buffer enumerant means on the context's pixel format; nothing when the format has no such buffer.
std::optional<GLenum> CoreResolveDrawBuffer(const GlContext& ctx, GLenum mode);

// The back buffer when there is one.
void CoreInitDrawBuffers(GlContext& ctx);

// Asks for the same buffers again. A context whose pixel format lacks one of them keeps those that it has.
void CoreRestoreDrawBuffers(GlContext& ctx, const DrawBufferState& saved);

// The colour buffers, as SW_ACCESS_* bits, that a resolved draw buffer stands for.
uint32_t CoreBuffersOf(const GlContext& ctx, GLenum resolved);

// The record of one such bit.
SwColorBufferRecord& CoreColorRecordOf(GlContext& ctx, uint32_t buffer);
const SwColorBufferRecord& CoreColorRecordOf(const GlContext& ctx, uint32_t buffer);

// The SelectDrawBuffers slot: fills SurfaceSelection and installs the buffer-access procedures.
void CoreSelectDrawBuffers(GlContext& ctx);

}  // namespace zrv::gl
