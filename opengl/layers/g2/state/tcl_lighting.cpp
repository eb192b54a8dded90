// The vertex engine's lighting: the control word and light-slot map, the per-light flag words, and the constants of
// the light model and of each light.
#include "opengl/layers/g2/state/tcl_lighting.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Alpha is left out, so a colour of (0, 0, 0, 1) is black. The comparison is exact, and a negative
// component counts as colour.
bool IsBlack(const Color& color) { return color[kRed] == 0 && color[kGreen] == 0 && color[kBlue] == 0; }

// Full normalization makes rescaling needless, so the rescale factor matters only when
// GL_NORMALIZE is off.
bool RescalesOnly(const GlContext& ctx) {
  return ctx.transformEnables->Has(TransformEnable::kRescaleNormal) &&
         !ctx.transformEnables->Has(TransformEnable::kNormalize);
}
bool FogActive(const GlContext& ctx) { return ctx.fogEnables->Has(FogEnable::kFixedFog); }

// What the enabled coordinate generators of the textured units read. A generator left on for a unit whose texturing
// is off makes nothing, so it asks the engine for no eye vector: with that vector the engine lights as for a local
// viewer.
struct TexGenReads {
  explicit TexGenReads(const GlContext& ctx) {
    // The order is that of the texGen array, so that coord indexes both.
    constexpr UnitEnable kGenBits[] = {UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
      const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
      if (!enables.Any(UnitEnable::kAnyTarget)) continue;
      for (uint32_t coord = 0; coord < 4; ++coord) {
        if (!enables.Has(kGenBits[coord])) continue;
        const GLenum mode = ctx.textureUnits->units[unit].texGen[coord].genMode;
        // A reflection map reads the normal and the eye vector, eye-linear generation only the eye
        // side, and object-linear generation sets none of the three.
        const bool normal = mode == GL_NORMAL_MAP || mode == GL_REFLECTION_MAP;
        const bool sphere = mode == GL_SPHERE_MAP;
        normals |= normal;
        sphereMap |= sphere;
        eye |= normal || sphere || mode == GL_EYE_LINEAR;
      }
    }
  }
  bool EyeNormal() const { return normals || sphereMap; }

  bool normals = false;    // N
  bool sphereMap = false;  // S
  bool eye = false;        // E
};

// This only looks at the marks and does not clear them.
bool MatricesChanged(const GlContext& ctx) {
  return ctx.dirty->DirtyC.Any({DirtyBitC::kModelview, DirtyBitC::kProjection});
}

// Lights that are off are marked too; UpdateLight leaves their marks standing, so their vectors
// are chosen afresh when they are switched on.
void MarkAllPositionsChanged(GlContext& ctx) {
  for (Flags<LightPart>& parts : ctx.dirty->DirtyLightParts) parts |= LightPart::kPosition;
}

bool AnyLocalLight(const GlContext& ctx) {
  for (uint32_t k = 0; k < kMaxLights; ++k) {
    if (HasBit(ctx.lightingEnables->LightEnables, k) && ctx.lightSources->lights[k].IsPositional()) return true;
  }
  return false;
}

// The factor is brought up to date only when normals are just rescaled; in other cases the stored
// one goes out as it is.
void SendEyeVector(GlContext& ctx) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  // Unlit, a generation from the normals reads the factor too, which lighting keeps only while it is on.
  if (RescalesOnly(ctx)) {
    // GL defines the rescale factor from the inverse of the modelview, so the inverse must be
    // current first.
    CoreUpdateMatrixInverse(ctx, modelview);
    CoreUpdateRescaleFactor(ctx, modelview);
  }
  const auto [x, y, z] = kEyeDirection;
  WriteVectorConstant(ctx, tcl_slot::kEyeVector, std::array{x, y, z, modelview.rescaleFactor});
}

// Lights at infinity go to the engine in object space when nothing needs eye-space normals; any change of that
// choice, or of the matrices it depends on, makes every light's vectors stale.
void ChooseLightingSpace(GlContext& ctx, const TexGenReads& texGen) {
  G2State& state = G2(ctx);
  const bool previous = state.infiniteLighting;
  bool infinite = false;
  // With rescaling alone this branch is taken even for a local viewer, because the rescale factor
  // travels in the eye vector.
  if (!ctx.lighting->LocalViewer || RescalesOnly(ctx)) {
    const bool eyeNormals = ctx.transformEnables->Has(TransformEnable::kNormalize) || RescalesOnly(ctx) || texGen.eye ||
                            ctx.patchEnables->Has(PatchEnable::kPnTriangles) ||
                            ctx.vertexEnables->Has(VertexEnable::kVertexBlend) || FogActive(ctx);
    if (eyeNormals) {
      if (texGen.EyeNormal() && MatricesChanged(ctx)) MarkAllPositionsChanged(ctx);
    } else {
      // One enabled local light keeps all lights in eye space.
      infinite = !AnyLocalLight(ctx);
      // Object-space directions are made through the matrices, so they go stale whenever these
      // change.
      if (infinite && MatricesChanged(ctx)) MarkAllPositionsChanged(ctx);
    }
    SendEyeVector(ctx);
  } else if (ctx.dirty->DirtyC.Has(DirtyBitC::kModelview)) {
    MarkAllPositionsChanged(ctx);
  }
  // A switch in either direction counts. If a lone directional light is joined by a positional
  // one, infinite goes from true to false, and the first light's object-space vectors must be
  // replaced by eye-space ones.
  if (infinite != previous) MarkAllPositionsChanged(ctx);
  // Stored before UpdateLit walks the lights, since ChooseVectors reads it.
  state.infiniteLighting = infinite;
}

// Two lights share a pair: light 5 is half 1 of pair 2. The reference lets callers change the
// shadow in place.
uint16_t& FlagWord(G2State& state, uint32_t k) { return state.shadow.tcl.halfPairs[k / 2][k % 2]; }

// The on and spot bits are left to UpdateLight, and a diffuse colour has no bit here; it is kept
// in tclLights instead.
uint16_t FlagsOf(const LightRecord& light) {
  using namespace light_flags;
  uint16_t flags = 0;
  if (!IsBlack(light.ambient)) flags |= kAmbient;
  if (!IsBlack(light.specular)) flags |= kSpecular;
  if (light.IsPositional()) flags |= kLocal;
  if (light.linearAttenuation != 0 || light.quadraticAttenuation != 0) flags |= kRangeAttenuation;
  // A constant factor of 1 changes nothing, so it needs no flag; 0 sets none either.
  if (light.constantAttenuation != 0 && light.constantAttenuation != 1) flags |= kConstantAttenuation;
  return flags;
}

Vec4 Negated(const Vec4& v) { return {-v[kX], -v[kY], -v[kZ], -v[kW]}; }

// The chosen pair is kept in tclLights, from which SendLightVectors reads it, also when a new
// stream needs the constants again.
void ChooseVectors(GlContext& ctx, uint32_t k) {
  G2State& state = G2(ctx);
  const LightRecord& light = ctx.lightSources->lights[k];
  const LightDerivedRecord& derived = ctx.derivedLighting->lights[k];
  std::array<Vec4, 2>& vectors = state.tclLights[k].vectors;
  if (light.IsPositional()) {
    vectors = {light.eyePosition, Negated(derived.spotDirection)};
  } else if (state.infiniteLighting) {
    vectors = {derived.directionObject, derived.halfVectorObject};
  } else {
    vectors = {derived.direction, derived.halfVector};
  }
}

constexpr size_t kLightVectorWords = 5 * VectorConstantWords<4>() + VectorConstantWords<3>();
constexpr size_t kLightScalarWords = 5 * kScalarConstantWords;
// A slot write takes 2 words of index and then a header with its data: 7 words for four floats and
// 6 for three, so 5 * 7 + 6 = 41. A scalar takes 4, so five take 20. A constant added to either
// sender must be added to these sums.
static_assert(kLightVectorWords == 41 && kLightScalarWords == 20);

// ChooseVectors must have run for this light, because place and axis come from the kept pair while
// the colours come straight from the GL state.
void SendLightVectors(GlContext& ctx, uint32_t k) {
  PacketWriter out = ReservePackets(ctx, kLightVectorWords);
  const LightRecord& light = ctx.lightSources->lights[k];
  const TclLight& kept = G2(ctx).tclLights[k];
  PutVectorConstant(out, tcl_slot::kLightAmbient + k, light.ambient);
  PutVectorConstant(out, tcl_slot::kLightDiffuse + k, light.diffuse);
  PutVectorConstant(out, tcl_slot::kLightSpecular + k, light.specular);
  PutVectorConstant(out, tcl_slot::kLightPlace + k, kept.vectors[0]);
  PutVectorConstant(out, tcl_slot::kLightAxis + k, kept.vectors[1]);
  PutVectorConstant(out, tcl_slot::kLightAttenuation + k,
                    std::array{light.quadraticAttenuation, light.linearAttenuation, light.constantAttenuation});
}

// A light that is no spot has a cosine that every direction passes.
void SendLightScalars(GlContext& ctx, uint32_t k) {
  PacketWriter out = ReservePackets(ctx, kLightScalarWords);
  const LightRecord& light = ctx.lightSources->lights[k];
  const float cosine = light.IsSpot() ? ctx.derivedLighting->lights[k].spotCosine : -1.0f;
  PutScalarConstant(out, tcl_slot::kSpotCosine + k, cosine);
  PutScalarConstant(out, tcl_slot::kSpotExponent + k, light.spotExponent);
  // Each light's slot receives the same value, the front material's shininess.
  PutScalarConstant(out, tcl_slot::kShininess + k, ctx.faceMaterials->materials[kFrontFace].shininess);
  // The largest float as range means that distance alone cuts no light off.
  PutScalarConstant(out, tcl_slot::kRange + k, FLT_MAX);
  PutScalarConstant(out, tcl_slot::kSpotCutoff + k, light.spotCutoff);
}

// Answers whether the light has a specular colour. A light that is off keeps its marks until it is switched on.
bool UpdateLight(GlContext& ctx, uint32_t k) {
  G2State& state = G2(ctx);
  DirtyState& dirty = *ctx.dirty;
  uint16_t& flags = FlagWord(state, k);
  // Returning before the exchanges below is what preserves the marks of a light that is off.
  if (!HasBit(ctx.lightingEnables->LightEnables, k)) {
    flags &= ~light_flags::kOn;
    return false;
  }
  const LightRecord& light = ctx.lightSources->lights[k];
  if (!std::exchange(dirty.DirtyLightParts[k], {}).Empty()) {
    // The spot bit survives because it follows DirtySpotParts, handled further down; the on bit is
    // dropped here and decided again just below.
    flags = (flags & light_flags::kSpot) | FlagsOf(light);
    state.tclLights[k].diffuse = !IsBlack(light.diffuse);
    ChooseVectors(ctx, k);
    SendLightVectors(ctx, k);
  }
  // An enabled light whose ambient, diffuse and specular colours are all black adds nothing, so
  // the engine has it switched off.
  if (flags & (light_flags::kAmbient | light_flags::kSpecular) || state.tclLights[k].diffuse) {
    flags |= light_flags::kOn;
  } else {
    flags &= ~light_flags::kOn;
  }
  if (!std::exchange(dirty.DirtySpotParts[k], {}).Empty()) {
    SendLightScalars(ctx, k);
    flags = light.IsSpot() ? flags | light_flags::kSpot : flags & ~light_flags::kSpot;
  }
  // When nothing was marked, this answer comes from the flags kept since an earlier update.
  return (flags & light_flags::kSpecular) != 0;
}

// Bits 15 and 16, which a setting keeps clear.
uint32_t PlainBits(const GlContext& ctx) {
  // The plain form needs user clipping, vertex blending, vertex programs and two-sided lighting
  // all to be off.
  const bool plain =
      ctx.transformEnables->ClipPlaneEnables == 0 && !ctx.vertexEnables->Has(VertexEnable::kVertexBlend) &&
      !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram) && !ctx.lighting->TwoSidedLighting;
  return !ctx.engineSettings->fixedLightingControl && plain ? light_control::kPlainBoth : 0;
}

// The engine culls only while the plain form is off; a change of that form restarts the engine's mode.
void FollowPlainForm(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  // The form is read from the shadow, so callers store the new control word before calling.
  const bool suppressed = light_control::PlainRest::Get(tcl.lightControl[0]);
  // Leaving early when the form is unchanged limits the mode restart below to real changes.
  if (suppressed == state.tclCullingSuppressed) return;
  state.tclCullingSuppressed = suppressed;
  WriteRegisters(ctx, kTclSelect, 0u);
  // Only the suppressing direction touches the culling field; G2UpdateCullStateTcl fills it, and
  // it reads the flag just stored.
  if (suppressed && tcl_control_b::Culling::Get(tcl.controlB) != 0) {
    tcl_control_b::Culling::Set(tcl.controlB, 0);
    WriteRegisters(ctx, tcl_control_b::kRegister, tcl.controlB);
  }
}

void UpdateLit(GlContext& ctx) {
  using namespace light_control;
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  const TexGenReads texGen(ctx);
  state.tclLighting = ColorMaterialSourceTable[G2ColorMaterialIndex(ctx)].map;
  // Bits outside the shortcut field carry over from the previous word, and the fields set below
  // replace their own.
  uint32_t control = (tcl.lightControl[0] & ~Shortcut::kMask) | Fixed::kMask;
  tcl.lightControl[1] = light_slots::kInOrder;

  // This must come before the loop over the lights: it picks their space and marks the vectors
  // that the loop then sends.
  ChooseLightingSpace(ctx, texGen);
  if (ctx.dirty->DirtyLightingParts.Has(LightingPart::kSceneColor)) {
    WriteVectorConstant(ctx, tcl_slot::kLightModelAmbient, ctx.lighting->LightModelAmbient);
    ctx.dirty->DirtyLightingParts.Clear(LightingPart::kSceneColor);
  }
  bool specular = false;
  // The compound assignment calls UpdateLight for each light. A short-circuiting || would skip the
  // updates of the lights after the first specular one.
  for (uint32_t k = 0; k < kMaxLights; ++k) specular |= UpdateLight(ctx, k);

  Lighting::Set(control, true);
  Infinite::Set(control, state.infiniteLighting);
  EyeNormals::Set(control, ctx.lighting->LocalViewer || texGen.EyeNormal());
  // Curvetta asks for normalization even when GL_NORMALIZE is off.
  Normalize::Set(control, ctx.transformEnables->Has(TransformEnable::kNormalize) ||
                              ctx.patchEnables->Has(PatchEnable::kPnTriangles));
  RescaleNormals::Set(control, RescalesOnly(ctx));
  Specular::Set(control, specular);
  SingleColor::Set(control, !ctx.lighting->SeparateSpecular);
  TwoSided::Set(control, ctx.lighting->TwoSidedLighting);
  // Under the setting the field keeps what the word already held; PlainBits would give 0 and clear
  // it.
  if (!ctx.engineSettings->fixedLightingControl) Plain::Set(control, PlainBits(ctx));
  tcl.lightControl[0] = control;
  FollowPlainForm(ctx);

  PacketWriter out = ReservePackets(ctx, PacketWords(2) + PacketWords(4));
  out.Write(light_control::kRegister, tcl.lightControl);
  // The cast lays two 16-bit flag words into each register word, the same packing that
  // HalfPairWords does by shifts on a little-endian processor.
  out.Write(kTclLightFlags, std::bit_cast<std::array<uint32_t, 4>>(tcl.halfPairs));
}

// Without lighting, normals matter only to texture generation, so the eye-normal, rescale and
// normalize bits are set only if a generator reads normals.
void UpdateUnlit(GlContext& ctx) {
  using namespace light_control;
  TclShadow& tcl = G2(ctx).shadow.tcl;
  const TexGenReads texGen(ctx);
  uint32_t control = kUnlitFixed;
  if (!ctx.engineSettings->fixedLightingControl) control = (kUnlit & ~Plain::kMask) | Plain::Encode(PlainBits(ctx));
  const bool foggedSecondary = FogActive(ctx) && G2SecondaryColorReachesFragments(ctx);
  // Stored early because FollowPlainForm reads it; the normal bits are added to the local copy
  // afterwards, which is why the word is stored a second time below.
  tcl.lightControl = {control, foggedSecondary ? light_slots::kFoggedSecondary : light_slots::kInOrder};
  FollowPlainForm(ctx);
  if (texGen.EyeNormal()) {
    if (RescalesOnly(ctx)) {
      SendEyeVector(ctx);
      RescaleNormals::Set(control, true);
    }
    EyeNormals::Set(control, true);
    Normalize::Set(control, ctx.transformEnables->Has(TransformEnable::kNormalize));
  }
  tcl.lightControl[0] = control;
  WriteRegisters(ctx, light_control::kRegister, tcl.lightControl);
}

}  // namespace

void G2UpdateTclLighting(GlContext& ctx) {
  // With a vertex program the colour sources and the fixed-function control words are left alone,
  // and only the closing hook runs.
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram)) {
    G2UpdateColorSourceSelect(ctx);
    ctx.lightingEnables->Has(LightingEnable::kLighting) ? UpdateLit(ctx) : UpdateUnlit(ctx);
  }
  G2UpdateLightingState(ctx);
}

void G2EmitLightVectors(GlContext& ctx) {
  G2State& state = G2(ctx);
  // The test is wider than RescalesOnly: the vector is also sent when normalization is on along
  // with rescaling.
  if (!ctx.lighting->LocalViewer || ctx.transformEnables->Has(TransformEnable::kRescaleNormal)) SendEyeVector(ctx);
  // Outside object space no light vectors are sent here.
  if (!state.infiniteLighting) return;
  for (uint32_t k = 0; k < kMaxLights; ++k) {
    // The local flag is the one from the light's last update, so lights must have been through
    // UpdateLight before this is called.
    if (!HasBit(ctx.lightingEnables->LightEnables, k) || (FlagWord(state, k) & light_flags::kLocal)) continue;
    ChooseVectors(ctx, k);
    PacketWriter out = ReservePackets(ctx, 2 * VectorConstantWords<4>());
    PutVectorConstant(out, tcl_slot::kLightPlace + k, state.tclLights[k].vectors[0]);
    PutVectorConstant(out, tcl_slot::kLightAxis + k, state.tclLights[k].vectors[1]);
  }
}

// Sends without looking at the dirty marks and without clearing them, because a new stream needs
// the constants even when no GL state has changed. Place and axis are the kept ones.
void G2EmitLightingConstants(GlContext& ctx) {
  SendEyeVector(ctx);
  WriteVectorConstant(ctx, tcl_slot::kLightModelAmbient, ctx.lighting->LightModelAmbient);
  for (uint32_t k = 0; k < kMaxLights; ++k) {
    if (!HasBit(ctx.lightingEnables->LightEnables, k)) continue;
    SendLightVectors(ctx, k);
    SendLightScalars(ctx, k);
  }
}

}  // namespace zrv::gl
