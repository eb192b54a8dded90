// glLight and glLightModel.
#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// Upper limits for glLight. StoreLightScalar accepts kNoSpotCutoff as a cutoff besides the range
// up to 90.
constexpr float kMaxSpotExponent = 128.0f;
constexpr float kMaxSpotCutoff = 90.0f;

// The type of the values picks the overload of CoreReadColor: integers are normalized, floats are
// taken as they are. The temporary colour lives until the call is over, so handing out its data is
// sound.
template <typename T>
Color ScaledColor(const GlContext& ctx, const T* values) {
  Color color;
  CoreScaleColor(ctx, color, CoreReadColor(values).data());
  return color;
}

// The components that were not given are zero.
template <typename T>
Vec4 ReadVector(const T* values, size_t count) {
  // Integers are converted by value and not normalized, unlike colours: a coordinate of 5 becomes
  // 5.0.
  Vec4 vector{};
  std::transform(values, values + count, vector.begin(), [](T value) { return static_cast<float>(value); });
  return vector;
}

// The direction is carried to eye space as the normal of a plane through the light.
void CoreUpdateSpotDirection(GlContext& ctx, uint32_t index, Vec4 plane) {
  LightRecord& light = ctx.lightSources->lights[index];
  // Chooses w so that the light lies on the plane: a direction of (0, 0, -1) and a light at (0, 0,
  // 5, 1) give w = 5, and -5 + 5 = 0. For a light at infinity, w stays at the 0 that ReadVector
  // left.
  if (light.position[kW] != 0.0f) plane[kW] = -Dot3(plane, light.position) / light.position[kW];
  light.spotDirection = CorePlaneToEyeSpace(ctx, plane);
  // Keeps the normalized copy in the derived record in step with the new direction at once, in the
  // same way as DeriveSpot does at validation.
  ctx.vertexProcs->NormalizeVector3(ctx.derivedLighting->lights[index].spotDirection.data(),
                                    light.spotDirection.data());
}

GLenum StoreLightScalar(GlContext& ctx, uint32_t index, GLenum name, float value) {
  LightRecord& light = ctx.lightSources->lights[index];
  // Checks before it writes, so a refused value changes neither the field nor the dirty parts.
  const auto storeSpot = [&](float& field, SpotPart part, bool valid) -> GLenum {
    if (!valid) return GL_INVALID_VALUE;
    field = value;
    ctx.dirty->DirtySpotParts[index] |= part;
    return GL_NO_ERROR;
  };
  const auto storeAttenuation = [&](float& field) -> GLenum {
    // The negated comparison refuses NaN along with negative values.
    if (!(value >= 0.0f)) return GL_INVALID_VALUE;
    field = value;
    ctx.dirty->DirtyLightParts[index] |= LightPart::kAttenuation;
    return GL_NO_ERROR;
  };

  switch (name) {
    case GL_SPOT_EXPONENT:
      return storeSpot(light.spotExponent, SpotPart::kExponent, value >= 0.0f && value <= kMaxSpotExponent);
    case GL_SPOT_CUTOFF:
      return storeSpot(light.spotCutoff, SpotPart::kCutoff,
                       value == kNoSpotCutoff || (value >= 0.0f && value <= kMaxSpotCutoff));
    case GL_CONSTANT_ATTENUATION: return storeAttenuation(light.constantAttenuation);
    case GL_LINEAR_ATTENUATION: return storeAttenuation(light.linearAttenuation);
    case GL_QUADRATIC_ATTENUATION: return storeAttenuation(light.quadraticAttenuation);
    default: return GL_INVALID_ENUM;
  }
}

template <typename T>
GLenum StoreLightParameter(GlContext& ctx, uint32_t index, GLenum name, const T* values) {
  LightRecord& light = ctx.lightSources->lights[index];
  // The dirty parts are kept per light, so a change to one light does not mark the others.
  Flags<LightPart>& changed = ctx.dirty->DirtyLightParts[index];
  switch (name) {
    case GL_AMBIENT:
      light.ambient = ScaledColor(ctx, values);
      changed |= LightPart::kAmbient;
      return GL_NO_ERROR;
    case GL_DIFFUSE:
      light.diffuse = ScaledColor(ctx, values);
      changed |= LightPart::kDiffuse;
      return GL_NO_ERROR;
    case GL_SPECULAR:
      light.specular = ScaledColor(ctx, values);
      changed |= LightPart::kSpecular;
      return GL_NO_ERROR;
    case GL_POSITION:
      light.position = ReadVector(values, 4);
      // The position is taken to eye space when the command arrives, so a later change of the
      // modelview does not move the light.
      light.eyePosition = CorePointToEyeSpace(ctx, light.position);
      changed |= LightPart::kPosition;
      return GL_NO_ERROR;
    case GL_SPOT_DIRECTION:
      // Three components are read, and w starts at 0 for CoreUpdateSpotDirection to fill in.
      CoreUpdateSpotDirection(ctx, index, ReadVector(values, 3));
      changed |= LightPart::kSpotDirection;
      return GL_NO_ERROR;
    // The remaining names take a single value, so only the first one is read. Unknown names end up
    // here too and come back as GL_INVALID_ENUM.
    default: return StoreLightScalar(ctx, index, name, static_cast<float>(*values));
  }
}

template <typename T>
void CoreLightWorker(GLenum light, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The subtraction is unsigned, so a name below GL_LIGHT0 wraps to a huge index and the one
  // comparison below catches both ends.
  const uint32_t index = light - GL_LIGHT0;
  if (index >= kMaxLights) return IcdSetGlError(GL_INVALID_ENUM);
  // GL_NO_ERROR is 0, so the branch is taken for real errors alone. It returns before anything is
  // marked for validation.
  if (const GLenum error = StoreLightParameter(ctx, index, name, values)) return IcdSetGlError(error);

  CoreMarkDirty(ctx, DirtyBitA::kLighting);
  CoreMarkFragmentProgramParameters(ctx);
}

template <typename T>
void CoreLight(GLenum light, GLenum name, T value) {
  // Behind the pointer passed on there is just one value. The five scalar names are consecutive,
  // from GL_SPOT_EXPONENT to GL_QUADRATIC_ATTENUATION, so the range test keeps out colours,
  // position and direction, for which the worker would read past it.
  if (name < GL_SPOT_EXPONENT || name > GL_QUADRATIC_ATTENUATION) return IcdSetGlError(GL_INVALID_ENUM);
  CoreLightWorker(light, name, &value);
}

template <typename T>
void CoreLightModelWorker(GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  LightingState& model = *ctx.lighting;

  switch (name) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
      // Setting the value that is already there returns without marking anything, which spares a
      // validation.
      if (!StoreIfChanged(model.LocalViewer, *values != 0)) return;
      break;
    case GL_LIGHT_MODEL_TWO_SIDE:
      if (!StoreIfChanged(model.TwoSidedLighting, *values != 0)) return;
      ctx.dirty->DirtyLightingParts |= LightingPart::kModel;
      CoreUpdateRasterFeatures(ctx);
      CoreUpdateMaterialShortcut(ctx);
      break;
    case GL_LIGHT_MODEL_AMBIENT:
      // The comparison is between scaled colours, as the stored one is scaled.
      if (!StoreIfChanged(model.LightModelAmbient, ScaledColor(ctx, values))) return;
      ctx.dirty->DirtyLightingParts |= LightingPart::kSceneColor;
      CoreMarkFragmentProgramParameters(ctx);
      break;
    case GL_LIGHT_MODEL_COLOR_CONTROL:
      if (!StoreIfChanged(model.SeparateSpecular, *values != GL_SINGLE_COLOR)) return;
      CoreUpdateRasterFeatures(ctx);
      break;
    default: return IcdSetGlError(GL_INVALID_ENUM);
  }
  // Reached only after a real change; errors and repeated values have returned above.
  CoreMarkDirty(ctx, DirtyBitA::kLighting);
}

template <typename T>
void CoreLightModel(GLenum name, T value) {
  // The ambient colour needs four values and this form has one. The other names read only the
  // first value.
  if (name == GL_LIGHT_MODEL_AMBIENT) return IcdSetGlError(GL_INVALID_ENUM);
  CoreLightModelWorker(name, &value);
}

}  // namespace

// The scalar forms check the name before they reach the worker, while the vector forms are the
// workers themselves.
void InstallLightEntries(DispatchTable& table) {
  table.glLightf = CoreLight<GLfloat>;
  table.glLighti = CoreLight<GLint>;
  table.glLightfv = CoreLightWorker<GLfloat>;
  table.glLightiv = CoreLightWorker<GLint>;
  table.glLightModelf = CoreLightModel<GLfloat>;
  table.glLightModeli = CoreLightModel<GLint>;
  table.glLightModelfv = CoreLightModelWorker<GLfloat>;
  table.glLightModeliv = CoreLightModelWorker<GLint>;
}

}  // namespace zrv::gl
