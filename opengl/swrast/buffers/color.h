// The colour buffers' records.
#pragma once

#include "opengl/state/color_buffer_record.h"

namespace zrv::gl {

void SwInitColorBuffer(SwColorBufferRecord& record, GlContext& ctx);

// Derives the write masks, and chooses the procedures for the buffer's pixels and the raster flags.
void SwValidateColorBuffer(GlContext& ctx, SwColorBufferRecord& record);

// Whether the record's span writer overwrites whole pixels of blue, green, red and alpha bytes, undithered and
// unblended as far as the record goes.
bool SwWritesPlainBytes(const SwColorBufferRecord& record);

// Brings the front buffer up to date, and has it shown later, if it is among those being drawn to.
void SwSyncFrontIfDrawn(GlContext& ctx);

}  // namespace zrv::gl
