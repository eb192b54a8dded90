// Whole batches of vertices that the software pipeline finished, sent for the engine to rasterise in draw packets
// that are each a complete primitive.
#pragma once

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// The rows of sequential and indexed batches, by mode.
SwRenderTables G3SoftwareBatchRows();

// The most vertices of one packet; fewer where the layout's vertices would not fit a packet or a fresh buffer.
inline constexpr uint32_t kG3MaxPacketVertices = 576;

}  // namespace zrv::gl
