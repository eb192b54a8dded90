/*
 * Decides which constant registers a generated program needs and later fills them from the
 * context's state. Assignment goes through transforms, texture units, lights, materials, fog,
 * points and normal rescaling in that order, gives each needed constant the next free register,
 * and notes it in a map by slot and in a list. Loading follows the list of a cache entry, finds
 * each register through the map in that entry's program, and writes four rows for a matrix or one
 * vector for anything else. A new kind therefore needs a slot, a condition for adding it and a
 * source for its value.
 */
#include "opengl/shading/fixed/constants.h"

#include <cmath>

#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/shading/state/values.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/point_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using enum ConstantKind;

constexpr uint32_t kMatrixRows = 4;
constexpr uint32_t kSlotsPerLight = 12;
constexpr uint32_t kSlotsPerFace = 5;
constexpr float kSpecularThresholdValue = 0.0f;

// Where a kind's slots begin and how far apart those of neighbouring indices lie. The kinds of one
// light are interleaved, so light 1 begins 12 slots after light 0.
struct SlotRun {
  uint32_t first;
  uint32_t stride = 1;
};

// By ConstantKind.
constexpr SlotRun kSlots[] = {
    {0},
    {4},
    {8},
    {12},
    {13},
    {22, kSlotsPerLight},
    {23, kSlotsPerLight},
    {24, kSlotsPerLight},
    {26, kSlotsPerLight},
    {27, kSlotsPerLight},
    {28, kSlotsPerLight},
    {29, kSlotsPerLight},
    {30, kSlotsPerLight},
    {31, kSlotsPerLight},
    {32, kSlotsPerLight},
    {117, kSlotsPerFace},
    {118, kSlotsPerFace},
    {119, kSlotsPerFace},
    {120, kSlotsPerFace},
    {121, kSlotsPerFace},
    {127},
    {129},
    {130},
    {131},
    {132},
    {134},
    {135},
    {136},
};
// The table is read by the kind's number, so a kind put in before kTexGenPlane without a row here
// stops the build.
static_assert(std::size(kSlots) == ToUnderlying(kTexGenPlane) + 1);

bool IsMatrix(ConstantKind kind) { return kind <= kTextureMatrix; }

struct Assignment {
  // The order of the calls is the order of the registers. If composite, modelview and normal
  // matrix of unit 0 come first, they take registers 0, 4 and 8, and a vector added next takes 12.
  // Adding the same constant twice would take new registers and move the map to them.
  void Add(ConstantKind kind, uint32_t index = 0) {
    map[ProgConstantSlot({kind, index})] = static_cast<int32_t>(registers);
    list.Append({kind, index});
    registers += IsMatrix(kind) ? kMatrixRows : 1;
  }

  ConstantMap& map;
  ConstantList& list;
  uint32_t registers = 0;
};

void AssignTransforms(const GlContext& ctx, Assignment& constants) {
  const VertexBlend blend = ProgCurrentVertexBlend(ctx);
  // Without blending the loop runs once, for unit 0. With it the projection follows once, after
  // the matrices of all units.
  for (uint32_t unit = 0; unit < (blend.IsActive() ? blend.UnitCount() : 1); ++unit) {
    // A blend has no short form for the identity.
    if (blend.IsActive() || !ProgCompositeIsIdentity(ctx)) constants.Add(kComposite, unit);
    if (!ctx.fixedFunction->eyeSpace) continue;
    constants.Add(kModelview, unit);
    constants.Add(kNormalMatrix, unit);
  }
  if (blend.IsActive()) constants.Add(kProjection);
}

void AssignTextureUnit(const GlContext& ctx, Assignment& constants, uint32_t unit) {
  for (uint32_t coordinate = 0; coordinate < kTexCoordComponents; ++coordinate) {
    const TexGenCode code = TexGenCodeOf(ctx.fixedFunctionKey->TexCoordCodeWord[unit], coordinate);
    // The two linear modes take a plane; a coordinate with another code gets no register here.
    if (code == TexGenCode::kEyeLinear || code == TexGenCode::kObjectLinear) {
      constants.Add(kTexGenPlane, TexGenPlaneIndex(unit, coordinate));
    }
  }
  if (ctx.texCoordSources->transformed[unit]) constants.Add(kTextureMatrix, unit);
}

void AssignLight(const GlContext& ctx, Assignment& constants, uint32_t index) {
  const ClassifiedLight& classes = ctx.fixedFunction->lights[index];
  if (!classes.Contributes()) return;
  if (classes.ambient == ColorClass::kGeneral) constants.Add(kLightAmbient, index);
  if (classes.diffuse == ColorClass::kGeneral) constants.Add(kLightDiffuse, index);
  if (classes.specular == ColorClass::kGeneral) constants.Add(kLightSpecular, index);
  constants.Add(kLightPlace, index);
  constants.Add(kLightAxis, index);
  if (classes.HasSpecular()) constants.Add(kSpecularThreshold, index);

  const LightRecord& light = ctx.lightSources->lights[index];
  // A light at infinity gets no attenuation, and its spot exponent is already worked into the
  // value loaded for kSpotCutoff, so a spot needs just that one register more.
  if (!light.IsPositional()) {
    if (light.IsSpot()) constants.Add(kSpotCutoff, index);
    return;
  }
  if (classes.attenuation == AttenuationClass::kDistance) constants.Add(kDistanceAttenuation, index);
  if (classes.attenuation == AttenuationClass::kConstant) constants.Add(kConstantAttenuation, index);
  if (light.IsSpot()) constants.Add(kSpotCutoff, index);
  if (light.IsSpot() && light.spotExponent != 0.0f) constants.Add(kSpotExponent, index);
}

void AssignMaterial(const MaterialSources& sources, Assignment& constants, Face face) {
  const auto isConstant = [&](MaterialColor color) { return sources.colors[color] >= kVpColorInputs; };
  for (MaterialColor color : {kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, kMaterialSpecular}) {
    if (isConstant(color)) constants.Add(MaterialConstant(color), face);
  }
  // The scene color sums emission and the ambient product, so it is added as soon as either
  // material color is constant.
  if (isConstant(kMaterialEmission) || isConstant(kMaterialAmbient)) constants.Add(kSceneColor, face);
  if (sources.shininess >= kFirstShininessConstant) constants.Add(kShininess, face);
}

const MatrixRecord& NormalMatrix(GlContext& ctx, uint32_t unit) {
  MatrixStackEntry& modelview = ctx.transform->Modelview(unit);
  // The inverse is brought up to date on demand, which is one reason why loading takes a context
  // that it can change.
  CoreUpdateMatrixInverse(ctx, modelview);
  return modelview.inverse;
}

const MatrixRecord& MatrixOf(GlContext& ctx, ConstantId id) {
  switch (id.kind) {
    case kComposite: return ctx.transform->Modelview(id.index).combined;
    case kModelview: return ctx.transform->Modelview(id.index).matrix;
    case kNormalMatrix: return NormalMatrix(ctx, id.index);
    case kProjection: return ctx.transform->Projection().matrix;
    default: return ctx.transform->TextureMatrix(id.index).matrix;
  }
}

Vec4 Replicated(float value) { return {value, value, value, value}; }

// The core keeps its factor up to date only while lighting is on, and coordinate generation needs it too.
float RescaleFactor(GlContext& ctx) {
  const Vec4 zAxis = ProgFetchMatrixRow(NormalMatrix(ctx, 0).m, kZ);
  // A modelview that scales by 2 has an inverse whose z row has length 0.5, which gives a factor
  // of 2 and brings a halved normal back to its length. A row of zeros would divide by zero, so it
  // gives 1.
  const float length = std::sqrt(Dot3(zAxis, zAxis));
  return length == 0.0f ? 1.0f : 1.0f / length;
}

Vec4 SceneColor(const LightingState& lighting, const MaterialRecord& material) {
  Vec4 color = material.emission;
  for (size_t i = 0; i < color.size(); ++i) color[i] += lighting.LightModelAmbient[i] * material.ambient[i];
  return color;
}

// The program takes the coefficients from the highest power down.
Vec4 Coefficients(const Vec3& attenuation) { return {attenuation[2], attenuation[1], attenuation[0], 0.0f}; }

// Undoes TexGenPlaneIndex: index 6 is coordinate 2 of unit 1. Any mode but object linear yields
// the eye plane, which relies on planes being assigned for the two linear modes only.
Vec4 TexGenPlane(const GlContext& ctx, uint32_t index) {
  const TexGenCoord& coordinate =
      ctx.textureUnits->units[index / kTexCoordComponents].texGen[index % kTexCoordComponents];
  return coordinate.genMode == GL_OBJECT_LINEAR ? coordinate.objectPlane : coordinate.eyePlane;
}

// A spot light at infinity shines on every vertex from the same direction, so its spot factor is one number.
float SpotAtInfinity(const LightRecord& light, const LightDerivedRecord& derived) {
  // The two vectors oppose each other for a vertex on the axis of the cone, hence the minus sign.
  const float cosine = -Dot3(derived.direction, derived.spotDirection);
  // Written as a negation so that a cosine that is not a number gives 0 as well.
  if (!(cosine > 0.0f) || cosine < derived.spotCosine) return 0.0f;
  // With an exponent of 2, a cosine of 0.5 inside the cutoff gives 0.25.
  return light.spotExponent == 0.0f ? 1.0f : std::pow(cosine, light.spotExponent);
}

Vec4 VectorOf(GlContext& ctx, ConstantId id) {
  const FixedFunctionState& state = *ctx.fixedFunction;
  // These index their arrays only when called. The meaning of id.index changes with the kind, so a
  // reference taken up front could lie outside the array.
  const auto light = [&]() -> auto& { return ctx.lightSources->lights[id.index]; };
  const auto derived = [&]() -> auto& { return ctx.derivedLighting->lights[id.index]; };
  const auto material = [&]() -> auto& { return ctx.faceMaterials->materials[id.index]; };

  switch (id.kind) {
    case kLightAmbient: return light().ambient;
    case kLightDiffuse: return light().diffuse;
    case kLightSpecular: return light().specular;
    case kLightPlace: return state.lights[id.index].place;
    case kLightAxis: return state.lights[id.index].axis;
    case kDistanceAttenuation: return Coefficients(derived().attenuation);
    case kSpotCutoff:
      // One register with two meanings: the cutoff cosine for a light with a position, the
      // finished spot factor for one at infinity.
      return Replicated(light().IsPositional() ? derived().spotCosine : SpotAtInfinity(light(), derived()));
    case kSpecularThreshold: return Replicated(kSpecularThresholdValue);
    case kConstantAttenuation: return Replicated(derived().inverseConstant);
    case kSpotExponent: return Replicated(light().spotExponent);
    case kEmission: return material().emission;
    case kAmbient: return material().ambient;
    case kDiffuse: return material().diffuse;
    case kSpecular: return material().specular;
    case kSceneColor: return SceneColor(*ctx.lighting, material());
    case kShininess: return Replicated(material().shininess);
    case kLightModelAmbient: return ctx.lighting->LightModelAmbient;
    case kFog: return {0.0f, state.fogScale, state.fogFactor, 0.0f};
    case kPointSize:
      return {state.pointValues[0], state.pointValues[1], ctx.point->requestedSize, state.pointValues[2]};
    case kPointAttenuation: return Coefficients(ctx.point->distanceAttenuation);
    // The bounds that the processor holds an attenuated size to: each rounded to whole pixels.
    case kPointSizeRange: return {ctx.point->minimum.rounded, ctx.point->maximum.rounded, 0.0f, 0.0f};
    case kRescaleFactor: return Replicated(RescaleFactor(ctx));
    default: return TexGenPlane(ctx, id.index);
  }
}

}  // namespace

// Slots number the entries of the map, not the registers. The cutoff of light 2 is slot 29 + 12 *
// 2 = 53, and a matrix has one slot though it fills four registers.
uint32_t ProgConstantSlot(ConstantId id) {
  const SlotRun& run = kSlots[ToUnderlying(id.kind)];
  return run.first + run.stride * id.index;
}

uint32_t ProgAssignFixedFunctionConstants(const GlContext& ctx, ConstantMap& map, ConstantList& list) {
  const FixedFunctionState& state = *ctx.fixedFunction;
  // Both are cleared first, so a slot that stays kVpAbsent marks a constant that this state does
  // without.
  map.fill(kVpAbsent);
  list.Truncate(0);
  Assignment constants{map, list};

  AssignTransforms(ctx, constants);
  for (uint32_t unit : ProgActiveCoordinateSets(ctx)) AssignTextureUnit(ctx, constants, unit);
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    for (uint32_t light : ProgEnabledLights(ctx)) AssignLight(ctx, constants, light);
    for (Face face : ProgLitFaces(ctx)) AssignMaterial(state.needs.materials[face], constants, face);
    constants.Add(kLightModelAmbient);
  }
  if (ctx.fogEnables->Has(FogEnable::kFixedFog)) constants.Add(kFog);
  if (state.emulation == PrimitiveEmulation::kPoint) {
    for (ConstantKind kind : {kPointSize, kPointAttenuation, kPointSizeRange}) constants.Add(kind);
  }
  if (ProgRescalesNormals(ctx)) constants.Add(kRescaleFactor);
  return constants.registers;
}

void ProgLoadFixedFunctionConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  if (entry.constantValues.empty()) return;
  for (const ConstantId id : *entry.constantList) {
    // The map is the one stored with the program, so the values land in the registers assigned for
    // its code, whichever context they are read from.
    Vec4* const values = &entry.constantValues[entry.program->constants[ProgConstantSlot(id)]];
    if (!IsMatrix(id.kind)) {
      *values = VectorOf(ctx, id);
      continue;
    }
    // The rows of the column-major matrix, read in place: every buffer loads these again.
    const MatrixElements& m = MatrixOf(ctx, id).m;
    for (uint32_t row = 0; row < kMatrixRows; ++row) {
      // Row 1 takes elements 1, 5, 9 and 13.
      for (uint32_t column = 0; column < kMatrixRows; ++column) values[row][column] = m[kMatrixRows * column + row];
    }
  }
}

}  // namespace zrv::gl
