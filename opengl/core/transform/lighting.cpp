/*
 * Turns the stored lights, materials and matrices into the derived records that lighting a vertex
 * reads. CoreValidateLighting runs the steps in a fixed order: it links the enabled lights into a
 * list, picks the procedures by what is in that list, takes the light vectors to object space and
 * refreshes the material products. If the lighting bit is not dirty, it only picks the procedures
 * again. The derived records also hold power tables, which CoreFreeLighting gives back before the
 * cache goes.
 */
#include "opengl/core/transform/lighting.h"

#include <cmath>
#include <utility>

#include "opengl/base/limits.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/power_table.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// The weights add up to 1, so white keeps its value; (1, 0.5, 0) gives 0.595.
float Luminance(const Color& color) { return 0.30f * color[kRed] + 0.59f * color[kGreen] + 0.11f * color[kBlue]; }

void DeriveSpot(GlContext& ctx, const LightRecord& light, LightDerivedRecord& derived) {
  derived.isSpot = light.IsSpot();
  // The other spot fields keep their old contents here, so readers must test isSpot first.
  if (!derived.isSpot) return;
  derived.spotCosine = std::cos(light.spotCutoff * kRadiansPerDegree);
  ctx.vertexProcs->NormalizeVector3(derived.spotDirection.data(), light.spotDirection.data());
  CoreHoldPowerTable(ctx, derived.spotTable, light.spotExponent);
}

void DeriveDirections(GlContext& ctx, const LightRecord& light, LightDerivedRecord& derived) {
  // With any of these the vectors or the intensity differ from vertex to vertex, and constant
  // vectors will not do.
  derived.general = ctx.lighting->LocalViewer || light.IsSpot() || light.IsPositional();
  // A positional light has no single direction. It is marked general, so its direction and half
  // vector are worked out per vertex.
  if (light.IsPositional()) return;
  ctx.vertexProcs->NormalizeVector3(derived.direction.data(), light.eyePosition.data());

  // For a viewer at infinity along z.
  derived.halfVector = derived.direction;
  // Adds the unit vector towards the viewer: a direction of (1, 0, 0) becomes (1, 0, 1), and about
  // (0.707, 0, 0.707) once normalized.
  derived.halfVector[kZ] += 1.0f;
  ctx.vertexProcs->NormalizeVector3(derived.halfVector.data(), derived.halfVector.data());
}

void DeriveLight(GlContext& ctx, const LightRecord& light, LightDerivedRecord& derived) {
  // Points at the stored light instead of copying it.
  derived.light = &light;
  derived.eyePosition = light.eyePosition;
  derived.attenuation = {light.constantAttenuation, light.linearAttenuation, light.quadraticAttenuation};
  if (light.constantAttenuation != 0.0f) derived.inverseConstant = 1.0f / light.constantAttenuation;
  // Only the colour-index procedure reads the luminances.
  if (ctx.colorModeFormat->colorIndex) {
    derived.specularLuminance = Luminance(light.specular);
    derived.diffuseLuminance = Luminance(light.diffuse);
  }
  DeriveSpot(ctx, light, derived);
  DeriveDirections(ctx, light, derived);
}

void BuildActiveLightList(GlContext& ctx) {
  // The link is always the place where the next light's address belongs: first the list head, then
  // the next field of the last light added. With lights 0 and 3 enabled the list runs 0, 3, null;
  // with none enabled the head itself becomes null.
  LightDerivedRecord** link = &ctx.derivedLighting->ActiveLightList;
  for (uint32_t index = 0; index < kMaxLights; ++index) {
    if (!HasBit(ctx.lightingEnables->LightEnables, index)) continue;
    LightDerivedRecord& derived = ctx.derivedLighting->lights[index];
    DeriveLight(ctx, ctx.lightSources->lights[index], derived);
    *link = &derived;
    link = &derived.next;
  }
  *link = nullptr;
}

Vec3 Row3(const MatrixRecord& matrix, size_t row) {
  return {matrix.At(row, kX), matrix.At(row, kY), matrix.At(row, kZ)};
}

// In the transposed inverse, row z is the eye's z axis in object space and row w is the eye's position.
void UpdateModelviewVectors(GlContext& ctx, MatrixStackEntry& entry) {
  // Has to come first, as the rows below are read from the inverse.
  CoreUpdateMatrixInverse(ctx, entry);
  const Vec3 zAxis = Row3(entry.inverse, kZ);
  CoreUpdateRescaleFactor(ctx, entry);
  if (ctx.vertexPathSettings->FastTclEnabled) {
    entry.viewer = Row3(entry.inverse, kW);
    // An affine projection leaves the viewer at row w. Otherwise row z is added: (0, 0, 5) with an
    // axis of (0, 0, 1) becomes (0, 0, 6).
    if (ctx.transform->Projection().matrix.HasAffineLastRow()) return;
    for (size_t axis : {kX, kY, kZ}) entry.viewer[axis] += zAxis[axis];
  }
}

}  // namespace

void CoreInitLighting(GlContext& ctx) {
  LightingState& lighting = *ctx.lighting = {};
  LightSources& lightSources = *ctx.lightSources = {};
  FaceMaterials& faceMaterials = *ctx.faceMaterials = {};
  lightSources.lights[0].diffuse = lightSources.lights[0].specular = {1.0f, 1.0f, 1.0f, 1.0f};

  // Scales in place, so each colour must pass through it exactly once. Colours set later by
  // glLight are stored scaled too.
  const auto scale = [&](Color& color) { CoreScaleColor(ctx, color, color.data()); };
  scale(lighting.LightModelAmbient);
  for (MaterialRecord& material : faceMaterials.materials) scale(material.emission);
  for (LightRecord& light : lightSources.lights) {
    for (Color* color : {&light.ambient, &light.diffuse, &light.specular}) scale(*color);
  }
}

void CoreFreeLighting(GlContext& ctx) {
  DerivedLighting& derived = *ctx.derivedLighting;
  // The exchange clears each pointer as its table is released, so no record is left pointing at a
  // table it gave up.
  for (auto& material : derived.materials) CoreReleasePowerTable(ctx, std::exchange(material.specularTable, nullptr));
  for (auto& light : derived.lights) CoreReleasePowerTable(ctx, std::exchange(light.spotTable, nullptr));
  CoreFreePowerTableCache(ctx);
}

void CoreValidateLighting(GlContext& ctx) {
  // The choice also depends on state outside the lights, such as the normalize enables, so it is
  // made even when the lighting is unchanged.
  if (!ctx.dirty->DirtyA.Has(DirtyBitA::kLighting)) return CorePickLightingProcs(ctx);
  BuildActiveLightList(ctx);
  CorePickLightingProcs(ctx);
  CoreUpdateLightVectors(ctx);
  CoreUpdateMaterialProducts(ctx, MaterialChange::kAll, MaterialChange::kAll);
}

void CoreUpdateLightVectors(GlContext& ctx) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return;
  for (uint32_t unit = 0; unit < ctx.vertexUnitCounts->MaxVertexUnits; ++unit) {
    UpdateModelviewVectors(ctx, ctx.transform->Modelview(unit));
  }
  // Blending uses several modelviews, so there is no one object space to take the lights to.
  // CanLightInObjectSpace refuses this case as well.
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) return;

  // Taking the few light vectors to object space spares taking every normal to eye space.
  const MatrixRecord& inverse = ctx.transform->Modelview().inverse;
  for (LightDerivedRecord* light = ctx.derivedLighting->ActiveLightList; light; light = light->next) {
    // The inverse was refreshed in the loop above. The dot product with an object-space normal
    // then equals the one in eye space: under a scale of 2, the light vector (0, 0, 1) becomes (0,
    // 0, 0.5), and its product with the normal (0, 0, 1) is 0.5 in both spaces.
    CoreTransformTransposed4(light->directionObject, light->direction, inverse);
    CoreTransformTransposed4(light->halfVectorObject, light->halfVector, inverse);
  }
}

}  // namespace zrv::gl
