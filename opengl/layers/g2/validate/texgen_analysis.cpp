/*
 * Works out, from the bound textures, the generation enables and the texture matrices, whether the
 * processor must make texture coordinates.
 */
#include "opengl/layers/g2/validate/texgen_analysis.h"

#include "opengl/context/context.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

void G2AnalyzeTexGen(GlContext& ctx) {
  bool& software = G2(ctx).softwareTexGen;
  // Cleared before the early return, so a shader never inherits an earlier answer.
  software = false;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    const bool generated = ctx.textureEnables->TexCoordUnitEnables[unit].Any(UnitEnable::kAnyGen);
    // A matrix on unit 0 alone leaves the flag false; the same matrix on unit 1 sets it.
    const bool transformed = unit != 0 && ctx.transform->TextureMatrix(unit).matrix.type != MATRIX_TYPE_IDENTITY;
    software |= generated || transformed;
  }
}

}  // namespace zrv::gl
