// Capture mode's rows of the staging path: a batch of staged vertices is first measured, attribute by attribute as
// the capture stages list them, and then drawn from a vertex stream of its own by one draw packet, in place of a
// register packet for each attribute of each vertex.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/mode_procs.h"

namespace zrv::gl {

struct GlContext;

// Row 0 of the staging rows: notes the staged vertex count and, for each capture stage, how many elements it sends
// (one for a stage that every vertex reads) and the stream words that they take. It writes no packets.
void G3MeasureCapturedPrimitive(GlContext& ctx);

// The capture row's procedure: draws the measured batch from a vertex stream. Where the stream cannot hold it, the
// register row of the state draws it instead.
void G3EmitCapturedPrimitive(GlContext& ctx);

extern const ModeProcs kG3CaptureDrawRow;

// While capture is on, notes `words` command words from `position` in the context's command record, as long as it has
// room; nothing otherwise.
void G3RecordCapturedRange(GlContext& ctx, const uint32_t* position, uint32_t words, g3::CommandRecordKind kind);

}  // namespace zrv::gl
