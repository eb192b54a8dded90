// glMaterial on the path where the engine lights: the values are stored and their registers written into the stream,
// or, after a draw from vertex streams, the whole block is sent by the next validation.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void G3InstallMaterialEntries(DispatchTable& table);

// Whether the card lights by a fixed-function program, which reads the material from its constants: a material
// written as registers does not reach such a program.
bool G3MaterialReadFromConstants(const GlContext& ctx);

// After a primitive inside which a material changed: the programs light from the material's constants again.
void G3EndVertexMaterials(GlContext& ctx);

// The material group's hook: both faces' colours and shininess.
void G3UpdateMaterialState(GlContext& ctx);

}  // namespace zrv::gl
