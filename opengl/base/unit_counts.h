// How many texture units, vertex units and streams, draw buffers and generic attributes a context has, gathered whole
// for the program parsers, which check every kind of index. The context keeps each part as a topic of its own, which
// the loops over units read.
#pragma once

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/draw_buffer_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"

namespace zrv::gl {

struct UnitCounts : CoordUnitCounts, TextureUnitCounts, VertexUnitCounts, DrawBufferCounts {};

}  // namespace zrv::gl
