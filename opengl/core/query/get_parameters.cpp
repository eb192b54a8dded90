// The queries of lights, materials, clip planes, evaluator and pixel maps.
#include <algorithm>
#include <span>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/query/eval_maps.h"
#include "opengl/core/query/query_entry.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

Answer FindClipPlane(GlContext& ctx, GLenum plane) {
  // Unsigned, so a name below GL_CLIP_PLANE0 wraps to a large index and fails the same test as one
  // that is too high.
  const uint32_t index = plane - GL_CLIP_PLANE0;
  return index < kMaxClipPlanes ? Value(ctx.transform->EyeClipPlanes[index]) : Refusal(GL_INVALID_ENUM);
}

Answer FindLightParameter(GlContext& ctx, GLenum which, GLenum name) {
  // The same unsigned test as for clip planes. It must come before the record is taken from the
  // array.
  if (which - GL_LIGHT0 >= kMaxLights) return Refusal(GL_INVALID_ENUM);
  const LightRecord& light = ctx.lightSources->lights[which - GL_LIGHT0];
  switch (name) {
    case GL_AMBIENT: return Unscaled(ctx, light.ambient);
    case GL_DIFFUSE: return Unscaled(ctx, light.diffuse);
    case GL_SPECULAR: return Unscaled(ctx, light.specular);
    // Answered in eye coordinates, not as the application passed it to glLight.
    case GL_POSITION: return Value(light.eyePosition);
    // Takes the components before w, so x, y and z are answered.
    case GL_SPOT_DIRECTION: return Value(std::span(light.spotDirection).first(kW));
    case GL_SPOT_EXPONENT: return Value(light.spotExponent);
    case GL_SPOT_CUTOFF: return Value(light.spotCutoff);
    case GL_CONSTANT_ATTENUATION: return Value(light.constantAttenuation);
    case GL_LINEAR_ATTENUATION: return Value(light.linearAttenuation);
    case GL_QUADRATIC_ATTENUATION: return Value(light.quadraticAttenuation);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

Answer FindMaterialParameter(GlContext& ctx, GLenum face, GLenum name) {
  // GL_FRONT_AND_BACK is refused too, since the answer comes from the record of one face.
  if (face != GL_FRONT && face != GL_BACK) return Refusal(GL_INVALID_ENUM);
  // Has to run before the record is read, so that a material which follows the current colour is
  // answered up to date.
  CoreSettleTrackedMaterial(ctx);
  const MaterialRecord& material = ctx.faceMaterials->materials[face == GL_FRONT ? kFrontFace : kBackFace];
  switch (name) {
    case GL_AMBIENT: return Normalized(material.ambient);
    case GL_DIFFUSE: return Normalized(material.diffuse);
    case GL_SPECULAR: return Normalized(material.specular);
    case GL_EMISSION: return Unscaled(ctx, material.emission);
    case GL_SHININESS: return Value(material.shininess);
    // One name answers three indexes, so the caller's array needs room for three.
    case GL_COLOR_INDEXES: return Value(material.ambientIndex, material.diffuseIndex, material.specularIndex);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

template <typename Result>
void CoreGetMap(GLenum target, GLenum query, Result* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The targets of surfaces and curves do not overlap, so at most one lookup succeeds. surface
  // stays null for a curve and later decides how many values are written.
  const EvalMapRecord* surface = CoreFindMap2(ctx, target);
  const EvalMapRecord* map = surface ? surface : CoreFindMap1(ctx, target);
  if (!map) return IcdSetGlError(GL_INVALID_ENUM);

  switch (query) {
    // Writes every coefficient, with no limit given by the caller: a 4 x 4 map of three components
    // fills 48 values.
    case GL_COEFF: return CoreConvertQueryValues(ValueClass::kRounded, map->Points(), values);
    case GL_ORDER: return (surface ? Value(map->uorder, map->vorder) : Value(map->uorder)).WriteTo(values);
    case GL_DOMAIN: {
      // A surface answers all four ends, a curve only the first two, those of u.
      const Vec4 domain{map->uStart, map->uEnd, map->vStart, map->vEnd};
      return Value(std::span(domain).first(surface ? 4 : 2)).WriteTo(values);
    }
    default: return IcdSetGlError(GL_INVALID_ENUM);
  }
}

// Undoes the conversion by which glPixelMap takes an integer.
template <typename Result>
Result FromMapComponent(float value) {
  if constexpr (std::floating_point<Result>) {
    return value;
  } else {
    // The added half makes a cast that drops the fraction round to the nearest: 127.6 becomes
    // 128.1 and then 128.
    return SaturatingCast<Result>(value / kNormalizeStep<Result> + 0.5);
  }
}

template <typename Result>
void CoreGetPixelMap(GLenum name, Result* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (name - GL_PIXEL_MAP_I_TO_I >= kPixelMapCount) return IcdSetGlError(GL_INVALID_ENUM);

  const PixelMap& map = ctx.pixel->Map(name);
  // These two maps hold integer indices, which are converted as they are. The others hold colour
  // components and go through FromMapComponent.
  if (name == GL_PIXEL_MAP_I_TO_I || name == GL_PIXEL_MAP_S_TO_S) {
    std::transform(map.indices, map.indices + map.size, values,
                   [](int32_t index) { return static_cast<Result>(index); });
  } else {
    std::transform(map.values, map.values + map.size, values, FromMapComponent<Result>);
  }
}

}  // namespace

void InstallParameterQueries(DispatchTable& table) {
  InstallQuery<FindClipPlane>(table.glGetClipPlane);
  InstallQuery<FindLightParameter>(table.glGetLightfv, table.glGetLightiv);
  InstallQuery<FindMaterialParameter>(table.glGetMaterialfv, table.glGetMaterialiv);
  // The type of the slot picks the instance. These functions write into the caller's array
  // themselves, so they also make the primitive check that QueryEntry makes for the queries above.
  table.glGetMapfv = CoreGetMap;
  table.glGetMapdv = CoreGetMap;
  table.glGetMapiv = CoreGetMap;
  table.glGetPixelMapfv = CoreGetPixelMap;
  table.glGetPixelMapuiv = CoreGetPixelMap;
  table.glGetPixelMapusv = CoreGetPixelMap;
}

}  // namespace zrv::gl
