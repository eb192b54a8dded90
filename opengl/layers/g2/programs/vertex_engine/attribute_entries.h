// The texture-coordinate and secondary-colour entries while the engine runs a shader. The engine's inputs are also
// the registers of these attributes, so an entry leaves a register alone while an unbound variant of the shader
// holds it, and writes whole vectors otherwise, as the program reads them.
#pragma once

#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

// After the shader's routing has been written. On the vertex-buffer path nothing changes.
void G2InstallVertexShaderAttributeEntries(GlContext& ctx, const G2CompiledVertexShader& compiled);

// The unit that a glMultiTexCoord target names: a plain unit number, or one of the three enumerations of units.
uint32_t G2TextureUnitOfTarget(GLenum target);

}  // namespace zrv::gl
