// Loading the first generation's lighting engine.
#include <algorithm>
#include <cfloat>
#include <utility>

#include "opengl/context/part_marks.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/layers/g1/state/tcl_memory_writes.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using namespace g1;

// The material colours that follow the vertex colour. The driver multiplies the others into the lights' colours.
struct TrackedColors {
  // Every flag stays false when colour material is off or follows the back face alone, because the
  // engine is loaded from the front material. GL_AMBIENT_AND_DIFFUSE is the one mode that sets two
  // flags.
  explicit TrackedColors(const GlContext& ctx) {
    if (!ctx.colorEnables->Has(ColorEnable::kColorMaterial) || ctx.faceMaterials->ColorMaterialFace == GL_BACK) return;
    const GLenum mode = ctx.faceMaterials->ColorMaterialMode;
    emission = mode == GL_EMISSION;
    ambient = mode == GL_AMBIENT || mode == GL_AMBIENT_AND_DIFFUSE;
    diffuse = mode == GL_DIFFUSE || mode == GL_AMBIENT_AND_DIFFUSE;
    specular = mode == GL_SPECULAR;
  }

  bool emission = false;
  bool ambient = false;
  bool diffuse = false;
  bool specular = false;
};

const MaterialRecord& FrontMaterial(const GlContext& ctx) { return ctx.faceMaterials->materials[kFrontFace]; }

bool IsBlack(const Color& color) { return color[kRed] == 0 && color[kGreen] == 0 && color[kBlue] == 0; }

Color Product(const Color& a, const Color& b) {
  return {a[kRed] * b[kRed], a[kGreen] * b[kGreen], a[kBlue] * b[kBlue], a[kAlpha] * b[kAlpha]};
}

LightProducts ColorsOf(const GlContext& ctx, const LightRecord& light) {
  const TrackedColors tracked(ctx);
  const MaterialRecord& material = FrontMaterial(ctx);
  return {tracked.ambient ? light.ambient : Product(light.ambient, material.ambient),
          tracked.diffuse ? light.diffuse : Product(light.diffuse, material.diffuse),
          tracked.specular ? light.specular : Product(light.specular, material.specular)};
}

// Normalizing gives unit length whatever the scale, so rescaling is dropped when both are enabled.
bool RescalesNormals(const GlContext& ctx) {
  return ctx.transformEnables->Has(TransformEnable::kRescaleNormal) &&
         !ctx.transformEnables->Has(TransformEnable::kNormalize);
}

// The rescale factor travels as the fourth component of the viewer vector, so unlit drawing needs
// this upload too when normals are rescaled. The inverse is brought up to date before the factor
// is read.
void UploadViewer(GlContext& ctx) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  if (RescalesNormals(ctx)) CoreUpdateMatrixInverse(ctx, modelview);
  G1WriteTclVectors(ctx, tcl_memory::kViewerVector, Vec4{0.0f, 0.0f, 1.0f, modelview.rescaleFactor});
}

// What a vertex has before any light shines on it, as far as that does not depend on its own colour.
void UploadSceneColor(GlContext& ctx) {
  const TrackedColors tracked(ctx);
  const MaterialRecord& material = FrontMaterial(ctx);
  // Three cases follow. Normally this is the scene's ambient times the material's, plus emission:
  // 0.2 * 0.5 + 0.1 gives 0.2. With emission tracked, the emission is left out, as it comes from
  // the vertex. With ambient tracked, the scene's ambient goes up unmultiplied, and emission comes
  // from its own register.
  Color color = ctx.lighting->LightModelAmbient;
  if (!tracked.ambient) color = Product(color, material.ambient);
  if (!tracked.ambient && !tracked.emission) {
    // Alpha is left out, since emission adds light and not opacity.
    for (size_t channel : {kRed, kGreen, kBlue}) color[channel] += material.emission[channel];
  }
  G1WriteTclVectors(ctx, tcl_memory::kSceneColorVector, color);
}

void UploadMaterial(GlContext& ctx) {
  const MaterialRecord& colors = FrontMaterial(ctx);
  // The emission register matters only when ambient is tracked, which is when LitControl selects
  // it as the source. The run then starts at emission and goes on through ambient and diffuse.
  // This condition and the one in LitControl must stay in step.
  if (TrackedColors(ctx).ambient) {
    WriteRegisters(ctx, material::kEmission, colors.emission, colors.ambient, colors.diffuse);
  } else {
    WriteRegisters(ctx, material::kAmbient, colors.ambient, colors.diffuse);
  }
}

void UploadShininess(GlContext& ctx) { WriteRegisters(ctx, material::kShininess, FrontMaterial(ctx).shininess); }

void UploadLightVectors(GlContext& ctx, uint32_t index) {
  const LightRecord& light = ctx.lightSources->lights[index];
  const LightDerivedRecord& derived = ctx.derivedLighting->lights[index];
  // The start is shifted by the light's index and the step is common to the lights, so the same
  // item of neighbouring lights lies side by side. The order of the values is the layout of the
  // engine's memory.
  G1WriteTclMemory(ctx, tcl_memory::kVectorIndex, tcl_memory::kLightVectors + index, tcl_memory::kLightStep,
                   ColorsOf(ctx, light), light.eyePosition, derived.spotDirection, light.quadraticAttenuation,
                   light.linearAttenuation, light.constantAttenuation);
}

void UploadLightScalars(GlContext& ctx, uint32_t index) {
  constexpr float kSpecularThreshold = 0.0f;
  constexpr float kRange = FLT_MAX;  // GL's lights reach everywhere.
  const LightRecord& light = ctx.lightSources->lights[index];
  // A light that is not a spot gets the cosine of 180 degrees, a cone that leaves nothing out.
  const float cosine = light.IsSpot() ? ctx.derivedLighting->lights[index].spotCosine : -1.0f;
  G1WriteTclMemory(ctx, tcl_memory::kScalarIndex, tcl_memory::kLightScalars + index, tcl_memory::kLightStep, cosine,
                   light.spotExponent, light.spotCutoff, kSpecularThreshold, kRange);
}

uint16_t FlagsOf(const GlContext& ctx, const LightRecord& light) {
  using namespace light_flags;
  // Tests the products and not the light's own colours, so a black material also saves the engine
  // the term. An ambient of 1 on a material ambient of 0 leaves kAmbient clear.
  const LightProducts colors = ColorsOf(ctx, light);
  uint16_t flags = kOn;
  SetBits(flags, kAmbient, !IsBlack(colors.ambient));
  SetBits(flags, kSpecular, !IsBlack(colors.specular));
  SetBits(flags, kPositional, light.IsPositional());
  SetBits(flags, kSpot, light.IsSpot());
  SetBits(flags, kRangeAttenuation, light.linearAttenuation != 0 || light.quadraticAttenuation != 0);
  // A constant of 1 divides by one and needs no work; 0 leaves the flag clear as well.
  SetBits(flags, kConstantAttenuation, light.constantAttenuation != 0 && light.constantAttenuation != 1);
  return flags;
}

uint32_t NormalControl(const GlContext& ctx) {
  using namespace light_control;
  return Normalize::Encode(ctx.transformEnables->Has(TransformEnable::kNormalize)) |
         RescaleNormals::Encode(RescalesNormals(ctx));
}

uint32_t LitControl(const GlContext& ctx, uint16_t flagsOfAnyLight) {
  using namespace light_control;
  using enum MaterialSource;
  const TrackedColors tracked(ctx);
  // What does not follow the vertex is already inside the uploaded products, so the engine must
  // not multiply by the material again.
  const auto source = [](bool fromVertex) { return fromVertex ? kVertexColor : kPremultiplied; };
  return Lighting::kMask | NormalControl(ctx) | LocalViewer::Encode(ctx.lighting->LocalViewer) |
         AllDirectional::Encode(!(flagsOfAnyLight & light_flags::kPositional)) |
         Specular::Encode(flagsOfAnyLight & light_flags::kSpecular) |
         SingleSided::Encode(!ctx.lighting->TwoSidedLighting) |
         EmissionSource::Encode(tracked.ambient ? kRegister : source(tracked.emission)) |
         AmbientSource::Encode(source(tracked.ambient)) | DiffuseSource::Encode(source(tracked.diffuse)) |
         SpecularSource::Encode(source(tracked.specular));
}

// A light that is off keeps its marks until it is switched on.
void UploadChangedLights(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  const bool productsChanged =
      dirty.DirtyMaterialParts.Any({MaterialPart::kAmbient, MaterialPart::kDiffuse, MaterialPart::kSpecular});
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    // The products contain the material, so a change of its ambient, diffuse or specular marks the
    // colours of every light, even those that are off. Emission is not among them, because no
    // light's product contains it.
    dirty.DirtyLightParts[index].Set(LightPart::kColors,
                                     productsChanged || dirty.DirtyLightParts[index].Any(LightPart::kColors));
    if (!HasBit(ctx.lightingEnables->LightEnables, index)) continue;
    // The exchange takes the marks and clears them in one step, so the light is not sent again
    // until something marks it anew.
    if (!std::exchange(dirty.DirtyLightParts[index], {}).Empty()) UploadLightVectors(ctx, index);
    if (!std::exchange(dirty.DirtySpotParts[index], {}).Empty()) UploadLightScalars(ctx, index);
  }
}

void UpdateLit(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  UploadViewer(ctx);
  if (dirty.DirtyLightingParts.Has(LightingPart::kSceneColor) || !dirty.DirtyMaterialParts.Empty()) {
    UploadSceneColor(ctx);
  }
  UploadMaterial(ctx);
  if (dirty.DirtyMaterialParts.Has(MaterialPart::kShininess)) UploadShininess(ctx);
  UploadChangedLights(ctx);
  // The marks may be cleared only now: the scene colour, the shininess and the lights above all
  // decide by them.
  dirty.DirtyLightingParts = {};
  dirty.DirtyMaterialParts = {};

  TclWords& tcl = G1(ctx).shadow.tcl;
  uint16_t flagsOfAnyLight = 0;
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    // A light that is off gets flags of 0, without kOn, and adds nothing to the joined flags.
    tcl.lightFlags[index] =
        HasBit(ctx.lightingEnables->LightEnables, index) ? FlagsOf(ctx, ctx.lightSources->lights[index]) : 0;
    flagsOfAnyLight |= tcl.lightFlags[index];
  }
  tcl.lightControl = LitControl(ctx, flagsOfAnyLight);
  // The control word and the flags go out as one run. Eight 16-bit flag sets are packed as four
  // words, two lights to each.
  WriteRegisters(ctx, light_control::kRegister, tcl.lightControl,
                 std::bit_cast<std::array<uint32_t, 4>>(tcl.lightFlags));
}

// Coordinate generation may still want normals.
void UpdateUnlit(GlContext& ctx) {
  // The lighting marks are left alone here, so changes made while unlit are still sent by
  // UpdateLit once lighting is on.
  uint32_t& control = G1(ctx).shadow.tcl.lightControl;
  const bool normals = G1(ctx).derived.texGen.eyeNormalNeeded;
  control = normals ? light_control::kUnlitWithNormals | NormalControl(ctx) : light_control::kUnlit;
  if (light_control::RescaleNormals::Get(control)) UploadViewer(ctx);
  WriteRegisters(ctx, light_control::kRegister, control);
}

}  // namespace

void G1UpdateLightingStateTcl(GlContext& ctx) {
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  lit ? UpdateLit(ctx) : UpdateUnlit(ctx);
  tcl_control::LocalViewer::Set(G1(ctx).shadow.tcl.control, lit && ctx.lighting->LocalViewer);
  // The light control register has been written above, but the general control word is only marked
  // and goes out later.
  G1(ctx).dirty |= RegisterGroup::kTclControl;
  G1UpdateLightingState(ctx);
}

// What is not in use is not sent, but marked: another client may have overwritten it by the time it is needed.
void G1UploadTclLighting(GlContext& ctx) {
  // Sends what is in use without looking at the marks, for when the engine's memory can no longer
  // be relied on. The light control register and the flags are not part of it.
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  if (lit || light_control::RescaleNormals::Get(G1(ctx).shadow.tcl.lightControl)) UploadViewer(ctx);
  if (!lit) return CoreMarkAllLightingParts(ctx);

  UploadSceneColor(ctx);
  UploadMaterial(ctx);
  UploadShininess(ctx);
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    if (HasBit(ctx.lightingEnables->LightEnables, index)) {
      UploadLightVectors(ctx, index);
      UploadLightScalars(ctx, index);
    } else {
      // An unused light is marked in full, so UploadChangedLights sends all of it when it is
      // enabled.
      ctx.dirty->DirtyLightParts[index] = LightPart::kAll;
      ctx.dirty->DirtySpotParts[index] = SpotPart::kAll;
    }
  }
}

}  // namespace zrv::gl
