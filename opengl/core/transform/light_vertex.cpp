// Lighting one face of one vertex in software.
#include <algorithm>
#include <cmath>

#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_size_bits.h"

namespace zrv::gl {
namespace {

// Where the highlight goes: into the primary colour, or into the secondary colour of its own. It
// is a template argument, so the choice costs nothing per light.
enum class Specular { kAdded, kSeparate };

// How a light reaches a vertex: unit vectors in the space of the vertex's normal, and what is left of its intensity.
struct Incidence {
  Vec4 direction;
  Vec4 halfVector;
  // Stays 1 for the two cheap ways below, which fill in the vectors alone.
  float attenuation = 1.0f;
};

// The factors of a light's ambient, diffuse and specular products.
struct Shares {
  // The zeros serve a light behind the surface, for which SharesOf gives the ambient share alone.
  float ambient = 0.0f;
  float diffuse = 0.0f;
  float specular = 0.0f;
};

float LookUpPower(const PowerTable* table, float x) {
  // Written as a negated comparison so that NaN gives 0 as well.
  if (!table || !(x >= table->start)) return 0.0f;
  // A normal that is not of unit length can take x far beyond 1.
  const float sample = (x - table->start) * table->scale + 0.5f;
  // The added half rounds to the nearest sample: with a start of 0.5 and a scale of 100, x = 0.75
  // gives 25.5 and so sample 25. The bound is tested on the float, before the cast, because a
  // value too large for size_t must not be converted.
  return sample < PowerTable::kSamples ? table->samples[static_cast<size_t>(sample)] : 1.0f;
}

// The vector from one homogeneous point to another, either of which may be at infinity.
Vec4 CoreLightDirection(const Vec4& from, const Vec4& to) {
  // Two finite points are each divided by their w. If just one is at infinity, it gets weight 1
  // and the finite one weight 0, so its direction alone remains. From (1, 0, 0, 1) to (4, 0, 0, 2)
  // the vector is (1, 0, 0); to (4, 0, 0, 0) it is (4, 0, 0).
  const auto weight = [](const Vec4& point, const Vec4& other) {
    if (point[kW] == 0.0f) return 1.0f;
    return other[kW] == 0.0f ? 0.0f : 1.0f / point[kW];
  };
  const float fromWeight = weight(from, to), toWeight = weight(to, from);
  Vec4 vector{};
  for (size_t axis : {kX, kY, kZ}) vector[axis] = to[axis] * toWeight - from[axis] * fromWeight;
  return vector;
}

// Takes a copy, so the caller keeps the vector at its full length. AtEyePosition relies on this:
// it still needs the distance after it has the direction.
Vec4 CoreNormalizeFast(Vec4 vector) {
  CoreNormalizeFpu(vector.data(), vector.data());
  return vector;
}

float DistanceAttenuation(const LightDerivedRecord& light, const Vec4& toLight) {
  // A light at infinity has no distance to weaken it.
  if (light.eyePosition[kW] == 0.0f) return 1.0f;
  const auto [constant, linear, quadratic] = light.attenuation;
  // Without a term that depends on distance, the reciprocal from DeriveLight saves the square root
  // and the division.
  if (linear == 0.0f && quadratic == 0.0f) return light.inverseConstant;

  const float distanceSquared = Dot3(toLight, toLight);
  const float divisor = constant + linear * std::sqrt(distanceSquared) + quadratic * distanceSquared;
  // Constant 1, linear 0 and quadratic 0.25 at distance 2 give a divisor of 2 and so 0.5. All
  // factors may be zero, or the distance may be, hence the test for a zero divisor.
  return divisor == 0.0f ? 0.0f : 1.0f / divisor;
}

float SpotAttenuation(const LightDerivedRecord& light, const Vec4& direction) {
  // The direction runs from the vertex to the light and the spot direction away from the light, so
  // the sign is turned to get a positive cosine inside the cone.
  const float cosine = -Dot3(direction, light.spotDirection);
  // The smaller the angle, the larger the cosine, so inside the cone means at or above spotCosine.
  // With a cutoff of 60 degrees that is 0.5: a cosine of 0.7 is lit and 0.3 is not.
  return cosine > 0.0f && cosine >= light.spotCosine ? LookUpPower(light.spotTable, cosine) : 0.0f;
}

// Three ways to find a light's incidence, from the cheapest to the most general.
Incidence InObjectSpace(const GlContext&, const LightDerivedRecord& light, const SwVertex&) {
  // CoreUpdateLightVectors prepares both vectors for the current modelview; they fit a normal
  // still in object space.
  return {light.directionObject, light.halfVectorObject};
}

Incidence InEyeSpace(const GlContext&, const LightDerivedRecord& light, const SwVertex&) {
  return {light.direction, light.halfVector};
}

Incidence AtEyePosition(const GlContext& ctx, const LightDerivedRecord& light, const SwVertex& vertex) {
  // A light that is not general has the same vectors at every finite vertex. A vertex at infinity
  // has to take the long way, because its own direction enters CoreLightDirection.
  if (!light.general && vertex.eye[kW] != 0.0f) return InEyeSpace(ctx, light, vertex);

  const Vec4 toLight = CoreLightDirection(vertex.eye, light.eyePosition);
  const Vec4 direction = CoreNormalizeFast(toLight);

  constexpr Vec4 kFromInfiniteViewer{0.0f, 0.0f, -1.0f, 0.0f};
  const Vec4 fromViewer = ctx.lighting->LocalViewer ? CoreNormalizeFast(vertex.eye) : kFromInfiniteViewer;
  Vec4 half{};
  // Subtracting the ray from the viewer adds the vector towards the viewer. For the infinite
  // viewer this adds 1 to z, just as DeriveDirections does for its constant half vector.
  for (size_t axis : {kX, kY, kZ}) half[axis] = direction[axis] - fromViewer[axis];

  const float spot = light.isSpot ? SpotAttenuation(light, direction) : 1.0f;
  // The distance comes from toLight, as the normalized direction has lost it.
  return {direction, CoreNormalizeFast(half), spot * DistanceAttenuation(light, toLight)};
}

Shares SharesOf(const Incidence& incidence, const Vec4& normal, const MaterialDerivedRecord& material) {
  const float facing = Dot3(normal, incidence.direction);
  // A surface turned away from the light gets neither diffuse light nor a highlight, but keeps the
  // attenuated ambient share. The negation sends NaN the same way.
  if (!(facing > 0.0f) || incidence.attenuation == 0.0f) return {.ambient = incidence.attenuation};
  const float highlight = LookUpPower(material.specularTable, Dot3(normal, incidence.halfVector));
  // An attenuation of 0.5, a facing of 0.8 and a highlight of 0.25 give shares of 0.5, 0.4 and
  // 0.125.
  return {incidence.attenuation, incidence.attenuation * facing, incidence.attenuation * highlight};
}

// The back face is lit with the normal reversed. The result is a copy, so lighting one face leaves
// the vertex's normal intact for the other.
Vec4 FaceNormal(const SwVertex& vertex, Face face) {
  Vec4 normal{};
  CoreScaleVector3(normal.data(), vertex.normal.data(), face == kFrontFace ? 1.0f : -1.0f);
  return normal;
}

// Leaves alpha alone, which lights do not affect.
void AddShare(Color& sum, const Color& product, float share) {
  for (Channel channel : {kRed, kGreen, kBlue}) sum[channel] += share * product[channel];
}

// kIncidence must deliver vectors in the space that the vertex's normal is in at the time of the
// call, because SharesOf takes their dot products directly.
template <auto kIncidence, Specular kSpecular>
void LightRgba(GlContext& ctx, Face face, SwVertex& vertex) {
  const MaterialDerivedRecord& material = ctx.derivedLighting->materials[face];
  const Vec4 normal = FaceNormal(vertex, face);
  Color primary = material.sceneColor;
  Color secondary{};

  for (const LightDerivedRecord* light = ctx.derivedLighting->ActiveLightList; light; light = light->next) {
    const Shares shares = SharesOf(kIncidence(ctx, *light, vertex), normal, material);
    const LightProducts& products = light->products[face];
    AddShare(primary, products.ambient, shares.ambient);
    AddShare(kSpecular == Specular::kSeparate ? secondary : primary, products.specular, shares.specular);
    AddShare(primary, products.diffuse, shares.diffuse);
  }

  // Alpha comes from the material alone, and has to be in place before the clamp that writes the
  // vertex.
  primary[kAlpha] = material.diffuseAlpha;
  CoreClampToColorScale(ctx, vertex.Primary(face), primary.data());
  vertex.Secondary(face) = secondary;  // the colour sum adds it even when the highlight is not kept apart
  if constexpr (kSpecular == Specular::kSeparate) CoreClampToColorScale(ctx, vertex.Secondary(face), secondary.data());
}

// Computes what the vertex still lacks, and skips the call if its flags already show everything
// needed. It can change vertex.normal, so callers run it before FaceNormal.
void Require(GlContext& ctx, SwVertex& vertex, uint32_t needs) {
  if (!HasAllBits(vertex.flags, needs))
    ctx.vertexProcs->FinishVertexProcs[VertexSizeClass(vertex.flags)](ctx, vertex, needs);
}

// Object-space vectors hold for one affine modelview, and only for a normal that nobody has taken to eye space yet.
bool CanLightInObjectSpace(GlContext& ctx, const SwVertex& vertex) {
  if ((vertex.flags & SW_VTX_EYE_NORMAL) || ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) return false;
  MatrixRecord& modelview = ctx.transform->Modelview().matrix;
  // The result of the row test is written back to the matrix, so later vertices find the type
  // settled and skip the test.
  if (modelview.type == MATRIX_TYPE_GENERAL && modelview.HasAffineLastRow()) modelview.type = MATRIX_TYPE_AFFINE;
  return modelview.type != MATRIX_TYPE_GENERAL;
}

template <Specular kSpecular>
void LightInObjectSpace(GlContext& ctx, Face face, SwVertex& vertex) {
  if (CanLightInObjectSpace(ctx, vertex)) return LightRgba<InObjectSpace, kSpecular>(ctx, face, vertex);
  // The fallback uses the lights' eye-space vectors, so the normal must be brought to eye space
  // first.
  Require(ctx, vertex, SW_VTX_EYE_NORMAL);
  LightRgba<InEyeSpace, kSpecular>(ctx, face, vertex);
}

// The index moves along the material's ramp: towards the diffuse index, and from there towards the specular one.
void CoreLightColorIndex(GlContext& ctx, Face face, SwVertex& vertex) {
  // AtEyePosition reads the eye position too, so the normal alone is not enough here.
  Require(ctx, vertex, SW_VTX_EYE_NORMAL | SW_VTX_EYE);
  const MaterialDerivedRecord& derived = ctx.derivedLighting->materials[face];
  const Vec4 normal = FaceNormal(vertex, face);

  float diffuse = 0.0f, specular = 0.0f;
  for (const LightDerivedRecord* light = ctx.derivedLighting->ActiveLightList; light; light = light->next) {
    const Shares shares = SharesOf(AtEyePosition(ctx, *light, vertex), normal, derived);
    diffuse += shares.diffuse * light->diffuseLuminance;
    specular += shares.specular * light->specularLuminance;
  }
  // Must come before the blend, where a sum above 1 would make 1 - specular negative.
  specular = std::min(specular, 1.0f);

  const MaterialRecord& material = ctx.faceMaterials->materials[face];
  // Diffuse 0.5 and specular 0.2 with ranges of 10 and 30 give 0.5 * 0.8 * 10 + 0.2 * 30 = 10
  // steps above the ambient index.
  const float offset = diffuse * (1.0f - specular) * derived.diffuseIndexRange + specular * derived.specularIndexRange;
  // In colour-index mode the red channel carries the index, which never passes the specular one.
  vertex.Primary(face)[kRed] = std::min(material.ambientIndex + offset, material.specularIndex);
}

constexpr LightVertexProc CoreLightGeneral = LightRgba<AtEyePosition, Specular::kAdded>;
constexpr LightVertexProc CoreLightSimpleEye = LightRgba<InEyeSpace, Specular::kAdded>;
constexpr LightVertexProc CoreLightSimpleObject = LightInObjectSpace<Specular::kAdded>;
constexpr LightVertexProc CoreLightSeparateGeneral = LightRgba<AtEyePosition, Specular::kSeparate>;
constexpr LightVertexProc CoreLightSeparateSimpleEye = LightRgba<InEyeSpace, Specular::kSeparate>;
constexpr LightVertexProc CoreLightSeparateSimpleObject = LightInObjectSpace<Specular::kSeparate>;

// Walks the active list, which therefore has to be built before a procedure is picked.
bool HasGeneralLight(const DerivedLighting& derived) {
  for (const LightDerivedRecord* light = derived.ActiveLightList; light; light = light->next) {
    if (light->general) return true;
  }
  return false;
}

// The tests go from the strongest condition to the weakest: one general light is enough to send
// all lights through the general procedure.
LightVertexProc ChooseLightingProc(const GlContext& ctx) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return CoreEmptyProc<GlContext&, Face, SwVertex&>;
  if (ctx.colorModeFormat->colorIndex && ctx.IndexAsColor < 1) return CoreLightColorIndex;

  const bool separate = ctx.lighting->SeparateSpecular;
  if (HasGeneralLight(*ctx.derivedLighting)) return separate ? CoreLightSeparateGeneral : CoreLightGeneral;
  // Normalizing and rescaling apply to the normal in eye space. The object-space way takes the
  // normal as it was given and would leave them out.
  if (ctx.transformEnables->flags.Any({TransformEnable::kNormalize, TransformEnable::kRescaleNormal})) {
    return separate ? CoreLightSeparateSimpleEye : CoreLightSimpleEye;
  }
  return separate ? CoreLightSeparateSimpleObject : CoreLightSimpleObject;
}

}  // namespace

void CorePickLightingProcs(GlContext& ctx) {
  ctx.vertexProcs->LightingProc = ctx.vertexProcs->RasterLightingProc = ChooseLightingProc(ctx);
}

}  // namespace zrv::gl
