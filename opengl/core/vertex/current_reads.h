// The current attributes where a command takes them once rather than for each vertex. They are out of line, beside
// the entries that store the values, so that the commands' code need not see the record. Each reads the values as they
// stand: a caller whose layer may keep some in the card syncs them first.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// glRasterPos: the stream position and the weights that the vertex is transformed with.
void CoreTakeCurrentPosition(const GlContext& ctx, SwVertex& vertex);
// glRasterPos: the normals, the colours as vertex processing takes them, the coordinates and the fog coordinate.
void CoreTakeCurrentAttributes(const GlContext& ctx, SwVertex& vertex);
// glWindowPos: the normal, the colour as the window position clamps it, the coordinates and the fog coordinate.
void CoreTakeWindowPosAttributes(const GlContext& ctx, SwVertex& raster);
// A new context's raster position: its colour and coordinates. In colour-index mode the current index is the colour
// that vertex processing takes.
void CoreTakeInitialRasterAttributes(GlContext& ctx, SwVertex& raster);
// The values that evaluation writes and puts back when it ends.
void CoreReadEvaluatedAttributes(const GlContext& ctx, Color& color, Vec3& normal, Vec4& texCoord);

}  // namespace zrv::gl
