// glMaterial on the path where the engine lights: the values are stored and their registers written into the stream,
// or, after a draw from vertex streams, the whole block is sent by the next validation.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void G3InstallMaterialEntries(DispatchTable& table);

// The material group's hook: both faces' colours and shininess.
void G3UpdateMaterialState(GlContext& ctx);

}  // namespace zrv::gl
