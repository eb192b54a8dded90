/*
 * Looks up the present value of a piece of GL state that a fragment program names as a parameter.
 * The binding's item selects the source, and its index and modifier are read according to that
 * item, as a light, a face, a unit or matrix flags. Items without a case of their own are tried as
 * matrix rows, and one that matches nothing leaves the caller's value as it was.
 */
#include "opengl/shading/fragment/parameters.h"

#include <optional>

#include "opengl/context/context.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/state/values.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

constexpr int32_t kMatrixRows = 4;

// Takes the item of a matrix's first row, which MatrixRow has already worked out. The index picks
// a modelview, texture or program matrix and is ignored for the projection and the combined
// matrix.
const MatrixRecord* MatrixOf(const TransformState& transform, int32_t firstRowItem, int32_t index) {
  switch (firstRowItem) {
    case FP_ITEM_MODELVIEW_ROW0: return &transform.Modelview(index).matrix;
    case FP_ITEM_PROJECTION_ROW0: return &transform.Projection().matrix;
    case FP_ITEM_MVP_ROW0: return &transform.Modelview().combined;
    case FP_ITEM_TEXTURE_ROW0: return &transform.TextureMatrix(index).matrix;
    case FP_ITEM_PROGRAM_ROW0: return &transform.ProgramMatrixStacks[index].current->matrix;
    default: return nullptr;
  }
}

std::optional<Vec4> MatrixRow(const TransformState& transform, const FragmentProgramBinding& binding) {
  // Items below the first matrix row are turned away before the remainder is taken, which would
  // otherwise be negative.
  if (binding.item < FP_ITEM_MODELVIEW_ROW0) return std::nullopt;
  // Each matrix takes four items in a row. One that lies 6 past the first is row 2 of the matrix
  // that starts at 4, so the groups must stay adjacent and in whole fours.
  const int32_t row = (binding.item - FP_ITEM_MODELVIEW_ROW0) % kMatrixRows;
  const MatrixRecord* matrix = MatrixOf(transform, binding.item - row, binding.index);
  if (!matrix) return std::nullopt;
  return ProgFetchMatrixRow(matrix->m, row, binding.modifier & kFpMatrixInverse, binding.modifier & kFpMatrixTranspose);
}

// The third component is the extent, far minus near, subtracted before the conversion to float: a
// range of 0.25 to 0.75 gives 0.25, 0.75, 0.5, 1.
Vec4 DepthRange(const ViewportState& viewport) {
  return {static_cast<float>(viewport.DepthRangeNear), static_cast<float>(viewport.DepthRangeFar),
          static_cast<float>(viewport.DepthRangeFar - viewport.DepthRangeNear), 1.0f};
}

Vec4 EnvironmentColor(const GlContext& ctx, int32_t unit) {
  Color color = ctx.textureUnits->units[unit].env.envColor;
  for (size_t i = 0; i < color.size(); ++i) {
    // Both inverse scales are applied to each component, so the program gets the color without the
    // scaling that these two undo.
    color[i] *= ctx.scaling->inverseBufferScale[i] * ctx.scaling->InverseColorScale[i];
  }
  return color;
}

std::optional<Vec4> CurrentValue(const GlContext& ctx, const FragmentProgramBinding& binding) {
  const LightingState& lighting = *ctx.lighting;
  const LightSources& lightSources = *ctx.lightSources;
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  // These are lambdas so that the index is applied only in a case where it has that meaning; a
  // texture unit or parameter number must not be used to index the lights or materials.
  const auto material = [&]() -> auto& { return faceMaterials.materials[binding.index]; };
  const auto light = [&]() -> auto& { return lightSources.lights[binding.index]; };
  // A light product needs two selections, so the light comes from the index and the face from the
  // modifier.
  const auto litMaterial = [&]() -> auto& { return faceMaterials.materials[binding.modifier]; };

  switch (binding.item) {
    case FP_ITEM_MATERIAL_AMBIENT: return material().ambient;
    case FP_ITEM_MATERIAL_DIFFUSE: return material().diffuse;
    case FP_ITEM_MATERIAL_SPECULAR: return material().specular;
    case FP_ITEM_MATERIAL_EMISSION: return material().emission;
    case FP_ITEM_MATERIAL_SHININESS: return Vec4{material().shininess, 0.0f, 0.0f, 1.0f};
    case FP_ITEM_LIGHT_AMBIENT: return light().ambient;
    case FP_ITEM_LIGHT_DIFFUSE: return light().diffuse;
    case FP_ITEM_LIGHT_SPECULAR: return light().specular;
    case FP_ITEM_LIGHT_POSITION: return light().eyePosition;
    case FP_ITEM_LIGHT_ATTENUATION: return ProgLightAttenuation(light());
    case FP_ITEM_LIGHT_SPOT_DIRECTION: return ProgLightSpotDirection(light());
    case FP_ITEM_LIGHT_HALF: return ProgLightHalfVector(light());
    case FP_ITEM_LIGHTMODEL_AMBIENT: return lighting.LightModelAmbient;
    case FP_ITEM_LIGHTMODEL_SCENECOLOR: return ProgSceneColor(lighting, material());
    case FP_ITEM_LIGHTPROD_AMBIENT: return ProgLightProduct(light().ambient, litMaterial().ambient);
    case FP_ITEM_LIGHTPROD_DIFFUSE: return ProgLightProduct(light().diffuse, litMaterial().diffuse);
    case FP_ITEM_LIGHTPROD_SPECULAR: return ProgLightProduct(light().specular, litMaterial().specular);
    case FP_ITEM_FOG_COLOR: return ctx.fog->color;
    case FP_ITEM_FOG_PARAMS: return ProgFogParameters(*ctx.fog);
    case FP_ITEM_DEPTH_RANGE: return DepthRange(*ctx.viewport);
    case FP_ITEM_TEXENV_COLOR: return EnvironmentColor(ctx, binding.index);
    case FP_ITEM_ENV: return ctx.fragmentProgram->envParameters[binding.index];
    // Local parameters belong to the bound program, so the same binding gives another value after
    // a different program is bound; environment parameters are shared by all programs.
    case FP_ITEM_LOCAL: return ProgBoundFragmentProgram(ctx).localParameters[binding.index];
    default: return MatrixRow(*ctx.transform, binding);
  }
}

}  // namespace

void ProgFetchStateParameter(const GlContext& ctx, const FragmentProgramBinding& binding, Vec4& value) {
  // The old value is the fallback, so an item without a source changes nothing.
  value = CurrentValue(ctx, binding).value_or(value);
}

}  // namespace zrv::gl
