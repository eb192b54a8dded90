// Sorting the state into the cases that generated programs tell apart, and writing those into the key.
#include <algorithm>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using Key = FixedFunctionBit;

namespace light_descriptor {
using Enabled = Bit<0>;
using Ambient = BitField<2, 1, ColorClass>;
using Diffuse = BitField<4, 3, ColorClass>;
using Specular = BitField<6, 5, ColorClass>;
using Positional = Bit<7>;
using Spot = Bit<8>;
using SpotExponent = Bit<9>;
using Attenuation = BitField<11, 10, AttenuationClass>;
}  // namespace light_descriptor

// Indexed by vertex unit, so ProgBuildVertexBlendKey needs an entry here for each of its
// kVertexUnitSlots.
constexpr std::array kSecondStreamBits{Key::kUnit0SecondStream, Key::kUnit1SecondStream, Key::kUnit2SecondStream,
                                       Key::kUnit3SecondStream};

// Shifts the value up to the field's lowest bit and masks it, so an oversized value cannot spill
// into its neighbours. With a field of 0b1100, the value 3 gives 0b1100, and 5 gives 0b10100, of
// which 0b0100 remains. The field must be one unbroken run of bits.
void SetField(Flags<Key>& bits, Key field, uint32_t value) {
  bits.Clear(field);
  bits |= Flags<Key>::FromWord(value << std::countr_zero(ToUnderlying(field))) & field;
}

// The comparison is exact and leaves alpha out. White with an alpha of 0.2 is kOne, while a grey
// of 0.5 is kGeneral like any other colour.
ColorClass ClassifyColor(const Color& color) {
  const auto isGrey = [&](float level) {
    return color[kRed] == level && color[kGreen] == level && color[kBlue] == level;
  };
  return isGrey(0.0f) ? ColorClass::kZero : isGrey(1.0f) ? ColorClass::kOne : ColorClass::kGeneral;
}

// A linear or quadratic term makes the attenuation vary with distance, whatever the constant is.
// Without them, a constant of 2 is kConstant, while 1 changes nothing and 0 is treated in the same
// way.
AttenuationClass ClassifyAttenuation(const LightRecord& light) {
  if (light.linearAttenuation != 0.0f || light.quadraticAttenuation != 0.0f) return AttenuationClass::kDistance;
  const bool trivial = light.constantAttenuation == 0.0f || light.constantAttenuation == 1.0f;
  return trivial ? AttenuationClass::kNone : AttenuationClass::kConstant;
}

// Works out only the classes whose part is marked, and keeps the rest from earlier calls. This is
// why whoever resets the classes must mark the parts again, as ProgInitFixedFunctionState does.
void Reclassify(const LightRecord& light, Flags<LightPart>& changed, ClassifiedLight& classes) {
  if (changed.Has(LightPart::kAmbient)) classes.ambient = ClassifyColor(light.ambient);
  if (changed.Has(LightPart::kDiffuse)) classes.diffuse = ClassifyColor(light.diffuse);
  if (changed.Has(LightPart::kSpecular)) classes.specular = ClassifyColor(light.specular);
  if (changed.Has(LightPart::kAttenuation)) classes.attenuation = ClassifyAttenuation(light);
  // The marks belong to the context's dirty state, so clearing them records that the work is done.
  // Marks for other parts of the light stay for their own consumers.
  changed.Clear({LightPart::kColors, LightPart::kAttenuation});
}

// The two fields change meaning with the kind of light: eye position and reversed spot direction
// for a positional one, direction and half vector for a directional one. Object space matters only
// to the latter, since CanLightInObjectSpace refuses when an enabled light is positional.
void CopyVectors(const LightDerivedRecord& derived, bool positional, bool objectSpace, ClassifiedLight& light) {
  if (positional) {
    light.place = derived.eyePosition;
    std::ranges::transform(derived.spotDirection, light.axis.begin(), std::negate{});
  } else {
    light.place = objectSpace ? derived.directionObject : derived.direction;
    light.axis = objectSpace ? derived.halfVectorObject : derived.halfVector;
  }
}

// The table is in the order of the colour numbers. GL_AMBIENT_AND_DIFFUSE is not in it, as it
// matches two colours.
bool TracksColor(GLenum mode, uint32_t color) {
  constexpr std::array<GLenum, kMaterialColors> kModes{GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
  return mode == kModes[color] ||
         (mode == GL_AMBIENT_AND_DIFFUSE && (color == kMaterialAmbient || color == kMaterialDiffuse));
}

// The colours that track the current colour come from colour input 0.
uint32_t ChooseMaterialSourceMap(const GlContext& ctx) {
  // Zero here means that the vertices supply no materials, not that each colour comes from source
  // 0.
  const uint32_t fromVertices = ctx.fixedFunction->vertexMaterialMap;
  uint32_t map = fromVertices != 0 ? fromVertices : kConstantMaterialsMap;
  if (!ctx.colorEnables->Has(ColorEnable::kColorMaterial)) return map;
  for (Face face : FacesOf(ctx.faceMaterials->ColorMaterialFace)) {
    for (uint32_t color = 0; color < kMaterialColors; ++color) {
      if (!TracksColor(ctx.faceMaterials->ColorMaterialMode, color)) continue;
      // Leaves 0, the number of colour input 0, in the field that UnpackMaterialSources later
      // reads. With four colours to a face, colour 2 of face 1 is field 6.
      map &= ~(LowBits(kMaterialSourceBits) << kMaterialSourceBits * (kMaterialColors * face + color));
    }
  }
  return map;
}

// Holds only when nothing calls for eye space. A directional light has the same direction for
// every vertex, so its vectors can be taken to object space once, whereas a positional light needs
// each vertex's eye position. The answer depends on a bit of the key, kGenerationNeedsNormals,
// which must be current before the lights are classified.
bool CanLightInObjectSpace(const GlContext& ctx) {
  const auto positional = [&](uint32_t i) { return ctx.lightSources->lights[i].IsPositional(); };
  return !ctx.lighting->LocalViewer &&
         !ctx.transformEnables->flags.Any({TransformEnable::kNormalize, TransformEnable::kRescaleNormal}) &&
         !ctx.fixedFunctionKey->state.Has(Key::kGenerationNeedsNormals) && !ProgCurrentVertexBlend(ctx).IsActive() &&
         std::ranges::none_of(ProgEnabledLights(ctx), positional);
}

// Records which cases apply, not the values themselves, so lights that differ only in brightness
// or place can share a program. A positional spotlight with a nonzero exponent sets bits 0, 7, 8
// and 9, or 0x381, besides its class fields. The highest field ends at bit 11, so the cast loses
// nothing.
uint16_t DescribeLight(const LightRecord& light, const ClassifiedLight& classes) {
  using namespace light_descriptor;
  return static_cast<uint16_t>(
      Enabled::Encode(true) | Ambient::Encode(classes.ambient) | Diffuse::Encode(classes.diffuse) |
      Specular::Encode(classes.specular) | Positional::Encode(light.IsPositional()) | Spot::Encode(light.IsSpot()) |
      SpotExponent::Encode(light.spotExponent != 0.0f) | Attenuation::Encode(classes.attenuation));
}

// Code 0 covers both an unrecognised mode and, in ProgBuildFogKey, fog that is off.
uint32_t FogModeCode(GLenum mode) { return mode == GL_EXP ? 1 : mode == GL_EXP2 ? 2 : mode == GL_LINEAR ? 3 : 0; }

}  // namespace

std::span<const Face> ProgLitFaces(const GlContext& ctx) {
  // Does not look at whether lighting is enabled; the answer means something only when it is.
  return FacesOf(ctx.lighting->TwoSidedLighting ? GL_FRONT_AND_BACK : GL_FRONT);
}

BoundedList<uint32_t, kMaxLights> ProgEnabledLights(const GlContext& ctx) {
  BoundedList<uint32_t, kMaxLights> lights;
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return lights;
  // Ascending order, so the generator emits the lights by number.
  for (uint32_t light = 0; light < kMaxLights; ++light) {
    if (HasBit(ctx.lightingEnables->LightEnables, light)) lights.Append(light);
  }
  return lights;
}

std::span<const uint8_t> ProgActiveCoordinateSets(const GlContext& ctx) {
  // A view into the context's own array, not a copy, so it follows later changes to the sets.
  return std::span(ctx.texCoordSources->activeUnits).first(ctx.texCoordSources->activeUnitCount);
}

bool ProgCompositeIsIdentity(const GlContext& ctx) {
  // Trusts the recorded matrix type and compares no elements. An identity matrix recorded as
  // another type just takes the general path.
  return ctx.transform->Modelview().combined.type == MATRIX_TYPE_IDENTITY;
}

bool ProgPassesSecondaryColor(const GlContext& ctx) {
  // A fragment shader counts as soon as it is in force, whether or not it reads the secondary
  // colour.
  return ctx.colorEnables->Has(ColorEnable::kColorSum) ||
         ctx.fragmentInputEnables->flags.Any(
             {FragmentInputEnable::kCombinerSecondaryColor, FragmentInputEnable::kFragmentShaderInForce});
}

// Read from the state as it stands, not kept by ProgClassifyLights: unlit, it follows the generation of coordinates,
// which changes without the lights being classified again.
bool ProgRescalesNormals(const GlContext& ctx) {
  if (!ctx.transformEnables->Has(TransformEnable::kRescaleNormal)) return false;
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    return ctx.fixedFunctionKey->state.Has(Key::kGenerationNeedsNormals);
  }
  // Normalising brings the normal to unit length whatever its scale was, so rescaling first would
  // be wasted.
  return !ctx.transformEnables->Has(TransformEnable::kNormalize);
}

void ProgClassifyLights(GlContext& ctx) {
  FixedFunctionState& state = *ctx.fixedFunction;
  // Unlit, the results of the last lit call stay as they were. ProgBuildLightingKey therefore
  // combines specularSum with the lighting enable before using it.
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return;

  state.materialSourceMap = ChooseMaterialSourceMap(ctx);
  // Outside the mapped layout the map has no effect on the program, so it is kept out of the key;
  // otherwise equal programs would be generated once for each map.
  ctx.fixedFunctionKey->materialSources = state.materialLayout == MaterialLayout::kMapped ? state.materialSourceMap : 0;
  // A change of space makes the light vectors already in use wrong for every light, so all parts
  // are marked, ahead of the loop that refreshes classes and vectors.
  if (StoreIfChanged(state.objectSpaceLighting, CanLightInObjectSpace(ctx))) CoreMarkAllLightingParts(ctx);

  state.specularSum = ctx.lighting->SeparateSpecular;
  // Disabled lights are passed over with their marks intact, and are classified once they are
  // enabled.
  for (uint32_t i : ProgEnabledLights(ctx)) {
    const LightRecord& light = ctx.lightSources->lights[i];
    Reclassify(light, ctx.dirty->DirtyLightParts[i], state.lights[i]);
    CopyVectors(ctx.derivedLighting->lights[i], light.IsPositional(), state.objectSpaceLighting, state.lights[i]);
    // Has to follow Reclassify, whose new specular class it reads. One light with a specular part
    // is enough.
    state.specularSum |= state.lights[i].HasSpecular();
  }
}

// Settings that matter only to lighting are entered only while it is on, so that unlit states
// differing in them share a program. The local viewer, rescaling and normalising are entered
// regardless, because coordinate generation from normals uses them unlit as well.
void ProgBuildLightingKey(GlContext& ctx) {
  FixedFunctionStateKey& key = *ctx.fixedFunctionKey;
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  key.state.Set(Key::kLocalViewer, ctx.lighting->LocalViewer);
  key.state.Set(Key::kRescaleNormal, ctx.transformEnables->Has(TransformEnable::kRescaleNormal));
  key.state.Set(Key::kNormalize, ctx.transformEnables->Has(TransformEnable::kNormalize));
  key.state.Set(Key::kLighting, lit);
  key.state.Set(Key::kSeparateSpecular, lit && ctx.lighting->SeparateSpecular);
  key.state.Set(Key::kTwoSided, lit && ctx.lighting->TwoSidedLighting);
  key.state.Set(Key::kSpecularSum, lit && ctx.fixedFunction->specularSum);
  key.state.Set(Key::kSecondaryColorCopy, !lit && ProgPassesSecondaryColor(ctx));

  // A light that has been disabled must not leave its old descriptor behind. Zero cannot be
  // mistaken for a light, since DescribeLight always sets bit 0.
  key.lights = {};
  for (uint32_t i : ProgEnabledLights(ctx)) {
    key.lights[i] = DescribeLight(ctx.lightSources->lights[i], ctx.fixedFunction->lights[i]);
  }
}

void ProgBuildFogKey(GlContext& ctx) {
  Flags<Key>& bits = ctx.fixedFunctionKey->state;
  const bool fogged = ctx.fogEnables->Has(FogEnable::kFixedFog);
  SetField(bits, Key::kFogMode, fogged ? FogModeCode(ctx.fog->mode) : 0);
  // The source also decides what a fragment program is given.
  const bool sourceMatters = fogged || ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog);
  // With fog off and no fragment program reading it, a change of source leaves the key alone and
  // costs no new program.
  bits.Set(Key::kFogCoordinate, sourceMatters && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT);
}

// These bits are cleared while blending is inactive, so leftover blend settings do not split the
// cache.
void ProgBuildVertexBlendKey(GlContext& ctx) {
  Flags<Key>& bits = ctx.fixedFunctionKey->state;
  const VertexBlend blend = ProgCurrentVertexBlend(ctx);
  const bool active = blend.IsActive();
  bits.Set(Key::kVertexBlend, active);
  bits.Set(Key::kWeightSumUnity, active && blend.sumsToOne);
  bits.Set(Key::kBlendEyeSpace, active && ctx.fixedFunction->eyeSpace);
  bits.Set(Key::kTwoVertexUnits, active && blend.UnitCount() == 2);
  SetField(bits, Key::kWeightCount, blend.weightCount);
  for (size_t unit = 0; unit < kVertexUnitSlots; ++unit) {
    bits.Set(kSecondStreamBits[unit], active && blend.streams[unit] != 0);
  }
}

void ProgBuildTransformKey(GlContext& ctx) {
  ctx.fixedFunctionKey->state.Set(Key::kIdentityComposite, ProgCompositeIsIdentity(ctx));
}

// The four parts write separate bits, so their order is free. None of them writes
// kGenerationNeedsNormals or the material sources; the latter come from ProgClassifyLights.
void ProgBuildFixedFunctionKey(GlContext& ctx) {
  ProgBuildLightingKey(ctx);
  ProgBuildFogKey(ctx);
  ProgBuildVertexBlendKey(ctx);
  ProgBuildTransformKey(ctx);
}

}  // namespace zrv::gl
