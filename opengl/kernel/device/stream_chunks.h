// Granting, retiring and freeing the space of vertices that are used once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opengl/state/stream_chunks.h"

namespace zrv::gl {

// The space is good until the next flush.
StreamGrant KifAllocStreamElements(GlContext& ctx, uint32_t elementSize, uint32_t wanted);
void KifRetireStreamChunks(GlContext& ctx, Timestamp lastSubmitted, Timestamp lastCompleted);
void KifFreeStreamChunks(GlContext& ctx);

}  // namespace zrv::gl
