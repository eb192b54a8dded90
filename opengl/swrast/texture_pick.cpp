// For each texture unit: how a vertex gets its coordinates, and how a fragment gets its texel.
#include <algorithm>
#include <bit>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/programs/fragment_program.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/object/texgen.h"
#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {
namespace {

// In the order of texGen's entries, since Describes uses one index for both; a row's count then
// stands for a prefix of S, T, R, Q.
constexpr std::array kGenEnables{UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};

// The first `coordinates` are generated, all in one mode.
struct TexGenRow {
  size_t coordinates;
  GLenum mode;
  VertexProc procedure;
};

// A mixture that has no row, such as S, T and R all in GL_EYE_LINEAR, falls to TexGenGeneral.
constexpr std::array<TexGenRow, 7> kTexGenRows{{{2, GL_EYE_LINEAR, TexGenEyeLinearST},
                                                {2, GL_OBJECT_LINEAR, TexGenObjectLinearST},
                                                {2, GL_SPHERE_MAP, TexGenSphereMapST},
                                                {3, GL_NORMAL_MAP, TexGenNormalMapSTR},
                                                {3, GL_REFLECTION_MAP, TexGenReflectionMapSTR},
                                                {4, GL_EYE_LINEAR, TexGenEyeLinearSTRQ},
                                                {4, GL_OBJECT_LINEAR, TexGenObjectLinearSTRQ}}};

// The enables must match exactly, not merely include the row's. With S, T and R on, a
// two-coordinate row fails at i = 2, where an enable is set that the row does not generate, and a
// four-coordinate row fails at i = 3. The mode of a coordinate that is off is not looked at.
bool Describes(const TexGenRow& row, Flags<UnitEnable> enables, const TexGenState& state) {
  for (size_t i = 0; i < kGenEnables.size(); ++i) {
    const bool generated = i < row.coordinates;
    if (enables.Has(kGenEnables[i]) != generated || (generated && state.texGen[i].genMode != row.mode)) return false;
  }
  return true;
}

VertexProc ChooseTexGen(Flags<UnitEnable> enables, const TexGenState& state) {
  // Null tells SwPickTexGenProcs that the unit generates nothing.
  if (!enables.Has(UnitEnable::kAnyGen)) return nullptr;
  const auto row =
      std::ranges::find_if(kTexGenRows, [&](const TexGenRow& each) { return Describes(each, enables, state); });
  return row == kTexGenRows.end() ? TexGenGeneral : row->procedure;
}

}  // namespace

void SwPickTexGenProcs(GlContext& ctx) {
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
    const VertexProc generate = ctx.swTexture->TexGenProcs[unit] = ChooseTexGen(enables, ctx.textureUnits->units[unit]);
    // A rectangle unit that normalizes gets TexCoordRectangle even if it generates coordinates;
    // its generator is still kept in TexGenProcs.
    const bool normalizes = enables.Has(UnitEnable::kTextureRectangle) && ctx.limits->normalizesRectangleCoords;
    ctx.vertexProcs->TexCoordProcs[unit] = normalizes ? TexCoordRectangle : generate ? TexCoordWithGen : TexCoordNoGen;
  }
}

void SwPickTextureProcs(GlContext& ctx) {
  // Bits are only added in the loop, so those of units that have lost their sampler must go first.
  ctx.pipeline->texturedUnits = 0;
  for (uint32_t unit = 0; unit < std::min(ctx.coordUnitCounts->MaxTextureCoordUnits, kTextureCoordSlots); ++unit) {
    TexPickSampler(ctx, unit);
    // TexPickSampler has to run before this test: a null TexApplyProc is what marks a unit as
    // untextured.
    if (ctx.swTexture->samplers[unit].TexApplyProc) ctx.pipeline->texturedUnits |= 1u << unit;
  }
  // A program's coordinates are interpolated in perspective whether or not a texture is sampled with them.
  ctx.pipeline->programCoordSets = SwFragmentProgramCoordSets(ctx) & ~ctx.pipeline->texturedUnits;
  // Each turn clears the lowest set bit: 0b0101 marks set 0, becomes 0b0100, marks set 2 and ends
  // at zero.
  for (uint32_t sets = ctx.pipeline->programCoordSets; sets != 0; sets &= sets - 1) {
    ctx.pipeline->RasterFlags[std::countr_zero(sets)] |= RASTER_PERSPECTIVE;
  }
  // Without this hook BoundTexturesValid keeps its earlier value.
  if (ctx.layerValidation->ValidateBoundTextures)
    ctx.path->BoundTexturesValid = ctx.layerValidation->ValidateBoundTextures(ctx);
}

}  // namespace zrv::gl
