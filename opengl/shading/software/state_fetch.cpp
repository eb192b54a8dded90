/*
 * Reads current GL state out of the context and hands it to vertex shaders as floats, along two
 * paths. ProgFetchStateBinding decodes a packed binding word and returns one Vec4, deriving
 * products, half vectors and matrix rows through values.h. BuiltinValue takes a GL enum and an
 * index instead, and returns a view of the stored floats: one, a vector or a whole matrix.
 * ProgRefreshBoundValues picks the path for each symbol and copies the result into the symbol's
 * storage. Nothing is cached here, so a state change reaches a symbol only with the next refresh.
 */
#include "opengl/shading/software/state_fetch.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/shading/state/values.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/point_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using namespace parameter_word;

// The planes of the four coordinates have consecutive keys from each base, so key minus base is
// the index into texGen.
constexpr uint32_t kTexGenCoords = 4;

// Takes a reference because the span points at the caller's own float. It must be given a stored
// field, since a span over a temporary would dangle.
std::span<const float> One(const float& value) { return {&value, 1}; }

// Gives the fields as they are stored: the cutoff stays in degrees and each attenuation factor
// stands alone, whereas LightState packs them into vectors. The default stands for
// GL_QUADRATIC_ATTENUATION, which holds because BuiltinValue has already limited the key to the
// light range.
std::span<const float> LightValue(const LightRecord& light, GLenum property) {
  switch (property) {
    case GL_AMBIENT: return light.ambient;
    case GL_DIFFUSE: return light.diffuse;
    case GL_SPECULAR: return light.specular;
    case GL_POSITION: return light.eyePosition;
    case GL_SPOT_DIRECTION: return light.spotDirection;
    case GL_SPOT_EXPONENT: return One(light.spotExponent);
    case GL_SPOT_CUTOFF: return One(light.spotCutoff);
    case GL_CONSTANT_ATTENUATION: return One(light.constantAttenuation);
    case GL_LINEAR_ATTENUATION: return One(light.linearAttenuation);
    default: return One(light.quadraticAttenuation);
  }
}

// The binding commands have checked the index.
std::span<const float> BuiltinValue(const GlContext& ctx, uint32_t key, uint32_t index) {
  if (key >= GL_AMBIENT && key <= GL_QUADRATIC_ATTENUATION) return LightValue(ctx.lightSources->lights[index], key);
  // Unsigned subtraction tests both ends at once: a key below the base wraps to a huge number and
  // fails the comparison. The two texgen tests below work the same way.
  if (key - GL_CLIP_PLANE0 < kMaxClipPlanes) return ctx.transform->EyeClipPlanes[index];
  const auto& texGen = ctx.textureUnits->units[index].texGen;
  if (const uint32_t coord = key - VS_BIND_EYE_PLANE; coord < kTexGenCoords) return texGen[coord].eyePlane;
  if (const uint32_t coord = key - VS_BIND_OBJECT_PLANE; coord < kTexGenCoords) return texGen[coord].objectPlane;
  switch (key) {
    case GL_LIGHT_MODEL_AMBIENT: return ctx.lighting->LightModelAmbient;
    case GL_FOG_DENSITY: return One(ctx.fog->density);
    case GL_FOG_START: return One(ctx.fog->start);
    case GL_FOG_END: return One(ctx.fog->end);
    case GL_FOG_COLOR: return ctx.fog->color;
    // Matrices are handed out whole, in their stored order, while MatrixRow gives single rows.
    case GL_MODELVIEW_MATRIX: return ctx.transform->Modelview().matrix.m;
    case GL_PROJECTION_MATRIX: return ctx.transform->Projection().matrix.m;
    case GL_MVP_MATRIX_EXT: return ctx.transform->Modelview().combined.m;
    case GL_TEXTURE_MATRIX: return ctx.transform->TextureMatrix(index).matrix.m;
    // An empty span makes the copy in ProgRefreshBoundValues write nothing, so an unlisted key
    // leaves the symbol's value as it was.
    default: return {};
  }
}

Vec4 LightState(const LightRecord& light, LightProperty property) {
  switch (property) {
    case LightProperty::kAmbient: return light.ambient;
    case LightProperty::kDiffuse: return light.diffuse;
    case LightProperty::kSpecular: return light.specular;
    case LightProperty::kPosition: return light.eyePosition;
    // From here on the vectors are not stored in this form but computed from the record on each
    // call.
    case LightProperty::kSpotDirection: return ProgLightSpotDirection(light);
    case LightProperty::kAttenuation: return ProgLightAttenuation(light);
    default: return ProgLightHalfVector(light);
  }
}

Vec4 MaterialState(const LightingState& lighting, const FaceMaterials& faceMaterials, bool back,
                   MaterialProperty property) {
  const Face face = back ? kBackFace : kFrontFace;
  const MaterialRecord& material = faceMaterials.materials[face];
  switch (property) {
    case MaterialProperty::kAmbient: return material.ambient;
    case MaterialProperty::kDiffuse: return material.diffuse;
    case MaterialProperty::kSpecular: return material.specular;
    case MaterialProperty::kEmission: return material.emission;
    // The scalar is widened to a vector: a shininess of 32 reads as (32, 0, 0, 1).
    case MaterialProperty::kShininess: return {material.shininess, 0.0f, 0.0f, 1.0f};
    default: return ProgSceneColor(lighting, material);
  }
}

Color LightProduct(const LightingState& lighting, const FaceMaterials& faceMaterials, const LightRecord& light,
                   ParameterBindingWord word) {
  // The three colours have the same numbers as properties of a light and of a material.
  const MaterialProperty color = ProductPropertyField::Get(word);
  // The light goes first and the material second, because ProgLightProduct takes alpha from its
  // second argument.
  return ProgLightProduct(LightState(light, static_cast<LightProperty>(color)),
                          MaterialState(lighting, faceMaterials, ProductBackField::Get(word), color));
}

// Null for an index past the end and for a stack without a current entry; MatrixRow turns that
// into zeros.
const MatrixRecord* TopOf(std::span<const MatrixStack> stacks, uint32_t index) {
  return index < stacks.size() && stacks[index].current ? &stacks[index].current->matrix : nullptr;
}

// The index matters only for the kinds that have several stacks. The pointer leads into the
// transform state itself; the elements are copied only when ProgFetchMatrixRow takes them by
// value.
const MatrixRecord* FindMatrix(const TransformState& transform, MatrixKind kind, uint32_t index) {
  switch (kind) {
    case MatrixKind::kProjection: return &transform.Projection().matrix;
    case MatrixKind::kModelviewProjection: return &transform.Modelview().combined;
    case MatrixKind::kModelview: return TopOf(transform.ModelviewStacks, index);
    case MatrixKind::kTexture: return TopOf(transform.TextureStacks, index);
    case MatrixKind::kProgram: return TopOf(transform.ProgramMatrixStacks, index);
    default: return nullptr;
  }
}

Vec4 MatrixRow(const TransformState& transform, ParameterBindingWord word) {
  const MatrixRecord* matrix = FindMatrix(transform, MatrixKindField::Get(word), IndexField::Get(word));
  if (!matrix) return {};
  return ProgFetchMatrixRow(matrix->m, MatrixRowField::Get(word), MatrixInverseField::Get(word),
                            MatrixTransposeField::Get(word));
}

// Any source other than kTexGenEye reads the object plane, so only texgen words may come here.
Vec4 TexGenPlane(const TextureUnits& texture, ParameterBindingWord word) {
  const uint32_t unit = IndexField::Get(word);
  if (unit >= texture.units.size()) return {};
  const TexGenCoord& coord = texture.units[unit].texGen[TexGenCoordField::Get(word)];
  return SourceField::Get(word) == Source::kTexGenEye ? coord.eyePlane : coord.objectPlane;
}

}  // namespace

Vec4 ProgFetchStateBinding(const GlContext& ctx, ParameterBindingWord word) {
  const uint32_t index = IndexField::Get(word);
  const LightingState& lighting = *ctx.lighting;
  const LightSources& lightSources = *ctx.lightSources;
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  const PointState& point = *ctx.point;
  const Vec3& attenuation = point.distanceAttenuation;
  switch (SourceField::Get(word)) {
    case Source::kLight:
      // The index comes straight from the word, so it is checked here; one out of range gives
      // zeros instead of a read past the array.
      return index < kMaxLights ? LightState(lightSources.lights[index], LightPropertyField::Get(word)) : Vec4{};
    case Source::kLightProduct:
      return index < kMaxLights ? LightProduct(lighting, faceMaterials, lightSources.lights[index], word) : Vec4{};
    case Source::kMaterial:
      return MaterialState(lighting, faceMaterials, MaterialBackField::Get(word), MaterialPropertyField::Get(word));
    case Source::kLightModelAmbient: return lighting.LightModelAmbient;
    case Source::kTexGenEye:
    case Source::kTexGenObject: return TexGenPlane(*ctx.textureUnits, word);
    case Source::kClipPlane: return index < kMaxClipPlanes ? ctx.transform->EyeClipPlanes[index] : Vec4{};
    case Source::kFogColor: return ctx.fog->color;
    case Source::kFogParams: return ProgFogParameters(*ctx.fog);
    case Source::kPointSize:
      return {point.requestedSize, point.minimum.value, point.maximum.value, point.fadeThresholdSize};
    case Source::kPointAttenuation: return {attenuation[0], attenuation[1], attenuation[2], 1.0f};
    case Source::kMatrix: return MatrixRow(*ctx.transform, word);
    default: return {};
  }
}

void ProgRefreshBoundValues(const GlContext& ctx, const VertexShaderRecord& record) {
  for (const VsSymbol& symbol : record.symbols.All()) {
    // Symbols that the compiled form does not read keep whatever value they had.
    if (!symbol.usedByCompiled || symbol.storage != GL_INVARIANT_EXT) continue;
    // A nonzero state word wins over the built-in key, so zero has to mean that there is no such
    // word.
    if (symbol.stateBindingWord != 0) {
      std::ranges::copy(ProgFetchStateBinding(ctx, symbol.stateBindingWord), symbol.value);
    } else if (symbol.valueLocked) {
      std::ranges::copy(BuiltinValue(ctx, symbol.bindingKey, symbol.bindingIndex), symbol.value);
    }
  }
}

}  // namespace zrv::gl
