// What has to be computed for a vertex in the current state, and the pickers that depend on it.
#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// A local viewer, a positional light or a spotlight makes lighting depend on where the vertex is,
// so its eye position is needed. Lights that are switched off do not count.
bool LightsInEyeSpace(const GlContext& ctx) {
  if (ctx.lighting->LocalViewer) return true;
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    const LightRecord& light = ctx.lightSources->lights[index];
    if (HasBit(ctx.lightingEnables->LightEnables, index) && (light.IsPositional() || light.IsSpot())) return true;
  }
  return false;
}

// One-sided lighting is done for the whole batch; two-sided lighting waits until the face is known.
uint32_t DeriveLightingNeeds(GlContext& ctx) {
  SwVertexNeeds& derived = *ctx.needs;
  // Reset before the early return, so that switching lighting off leaves no needs from an earlier
  // state.
  derived.LightingNeeds = 0;
  derived.faceLitBit = {};
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return 0;

  uint32_t needs = 0;
  if (ctx.transformEnables->flags.Any({TransformEnable::kNormalize, TransformEnable::kRescaleNormal}))
    needs |= SW_VTX_EYE_NORMAL;
  if (LightsInEyeSpace(ctx)) needs |= SW_VTX_EYE_NORMAL | SW_VTX_EYE;

  // The returned lit bit ends up in VertexNeeds, which is what makes the front colour part of the
  // work done for all vertices.
  if (!ctx.lighting->TwoSidedLighting) return derived.LightingNeeds = needs | SW_VTX_FRONT_LIT;
  derived.faceLitBit = {SW_VTX_FRONT_LIT, SW_VTX_BACK_LIT};
  derived.LightingNeeds = needs | SW_VTX_FRONT_LIT | SW_VTX_BACK_LIT;
  // The lit bits are held back from the return value and appear in LightingNeeds alone. With a
  // local viewer, VertexNeeds gets the eye normal and eye position, while LightingNeeds has these
  // and both lit bits.
  return needs;
}

uint32_t TextureNeeds(const GlContext& ctx, uint32_t unit) {
  const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
  // Generated coordinates have to be computed in any case, so the texture matrix is not looked at
  // here. The normal and the eye position are added just when an enabled coordinate uses a mode
  // that reads them.
  if (enables.Has(UnitEnable::kAnyGen)) {
    const TexGenState& generation = ctx.textureUnits->units[unit];
    return SW_VTX_TEXCOORDS | (enables.Any(generation.texGenNeedsNormal) ? SW_VTX_EYE_NORMAL : 0) |
           (enables.Any(generation.texGenNeedsEyePosition) ? SW_VTX_EYE : 0);
  }
  // Without generation, coordinates need work if the matrix changes them or a rectangle texture
  // needs them normalised. Otherwise the unit adds nothing and they can be used as supplied.
  const bool transformed = ctx.transform->TextureMatrix(unit).matrix.type != MATRIX_TYPE_IDENTITY;
  const bool normalized = enables.Has(UnitEnable::kTextureRectangle) && ctx.limits->normalizesRectangleCoords;
  return transformed || normalized ? SW_VTX_TEXCOORDS : 0;
}

uint32_t FogNeeds(const GlContext& ctx) {
  if (!ctx.fogEnables->Has(FogEnable::kFixedFog) &&
      !ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog))
    return 0;
  // A fog coordinate supplied by the application replaces the distance, so the eye position is
  // needed just for the other source.
  return ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT ? SW_VTX_FOG : SW_VTX_FOG | SW_VTX_EYE;
}

void PickColorProcs(GlContext& ctx) {
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  lit ? CoreValidateLighting(ctx) : CorePickLightingProcs(ctx);
  // Colour material matters even without lighting here. With both off, the colour is copied
  // unchanged.
  if (lit || ctx.colorEnables->Has(ColorEnable::kColorMaterial)) {
    CorePickColorMaterialProc(ctx);
  } else {
    ctx.vertexProcs->ColorProc = CoreCopyColor;
  }
  ctx.vertexProcs->SecondaryColorProc = CoreCopySecondaryColor;
}

void RunPrimitivePickers(GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  // General and lighting changes run all the pickers below. Depth alone reaches the vertex,
  // triangle and line pickers but not those for points, and a lone kPoint mark runs the point
  // picker and no other.
  const bool all = dirty.DirtyA.Any({DirtyBitA::kGeneral, DirtyBitA::kLighting});
  const bool depth = dirty.DirtyB.Has(DirtyBitB::kDepth);
  const bool colorMatrix = dirty.DirtyC.Has(DirtyBitC::kColorOrProgramMatrix);

  if (all || depth || dirty.DirtyA.Has(DirtyBitA::kPolygon)) {
    ctx.pickers->PickVertexProcs(ctx);
    ctx.pickers->PickTriangleProcs(ctx);
  }
  if (all || dirty.DirtyA.Has(DirtyBitA::kPoint)) ctx.pickers->PickPointProcs(ctx);
  if (all || depth || dirty.DirtyA.Has(DirtyBitA::kLine)) ctx.pickers->PickLineProcs(ctx);
  if (all || colorMatrix || dirty.DirtyA.Has(DirtyBitA::kPixel)) ctx.pickers->PickRasterProcs(ctx);
  if (all) ctx.pickers->PickArrayProcs(ctx);
}

}  // namespace

void CoreDeriveVertexNeeds(GlContext& ctx) {
  uint32_t needs = DeriveLightingNeeds(ctx) | FogNeeds(ctx);
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    // Units without a texture add nothing, even if generation is enabled on them.
    if (ctx.unitTextures->unitTexture[unit]) needs |= TextureNeeds(ctx, unit);
  }
  // Feedback reports the first unit's coordinates. Without a texture, a change of its matrix would not come here.
  if (ctx.feedback->RenderMode == GL_FEEDBACK) needs |= SW_VTX_TEXCOORDS | TextureNeeds(ctx, 0);
  // User clip planes are tested in eye space, so one enabled plane is enough to need the position
  // there.
  if (ctx.transformEnables->ClipPlaneEnables) needs |= SW_VTX_EYE;
  ctx.needs->VertexNeeds = needs;
}

void CoreValidateVertexPath(GlContext& ctx) {
  // Other changes, such as line width or depth, cannot alter what a vertex needs, so they skip the
  // block. Inside it the needs are derived first, for the pickers that depend on them.
  if (ctx.dirty->DirtyA.Any({DirtyBitA::kGeneral, DirtyBitA::kLighting, DirtyBitA::kTexGen})) {
    CoreDeriveVertexNeeds(ctx);
    PickColorProcs(ctx);
    ctx.pickers->PickTexGenProcs(ctx);
    ctx.pickers->PickFogProcs(ctx);
    ctx.pickers->ChooseClipInterpolators(ctx);
    ctx.pickers->PickClipProcs(ctx);
    ctx.procs->UpdateWindowClip(ctx);
  }
  // Runs on every call, even when the block above was skipped, and before the pickers, so that
  // they follow the layer's choice of paths.
  CallIfSet(ctx.layerValidation->SelectPrimitivePaths, ctx);
  RunPrimitivePickers(ctx);
}

}  // namespace zrv::gl
