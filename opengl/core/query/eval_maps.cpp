/*
 * Turns the arguments of glMap1, glMap2 and glMapGrid, in float or double, into evaluator state. A
 * map command finds its record by target, lets Reshape check and size it, and then copies the
 * control points in as packed floats. CoreStoreMap1 and CoreStoreMap2 take points that are already
 * packed and go through the same checks. The target lookup may give null, which is passed on so
 * that Reshape alone settles the order in which errors are tested.
 */
#include "opengl/core/query/eval_maps.h"

#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/entries.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/eval_state.h"

namespace zrv::gl {
namespace {

EvalMapRecord* MapAt(EvalMaps& maps, uint32_t index) { return index < maps.size() ? &maps[index] : nullptr; }

// The ends must differ because the evaluator divides by end - start. A stride below the component
// count would make neighbouring points overlap.
bool IsValid(const MapAxis& axis, int32_t components) {
  return axis.start != axis.end && axis.order >= 1 && axis.order <= kMaxEvalOrder && axis.stride >= components;
}

// Gives the map its new shape and room for its points. False, with the error recorded, leaves it as it was.
bool Reshape(GlContext& ctx, EvalMapRecord* map, const MapAxis& u, const MapAxis& v) {
  const auto refuse = [](GLenum error) {
    IcdSetGlError(error);
    return false;
  };
  if (RefusedInsidePrimitive(ctx)) return false;
  if (ctx.activeTexture->ActiveTextureUnit != 0) return refuse(GL_INVALID_OPERATION);
  if (!map) return refuse(GL_INVALID_ENUM);
  if (!IsValid(u, map->components) || !IsValid(v, map->components)) return refuse(GL_INVALID_VALUE);
  // A bicubic surface of three components needs 4 * 4 * 3 = 48 floats.
  const size_t values = u.order * v.order * map->components;
  // An equal count keeps the storage: going from orders 4 x 2 to 2 x 4 changes the shape but not
  // the size.
  if (values != map->points.size() && !map->points.Resize(values)) return refuse(GL_OUT_OF_MEMORY);

  // The shape is written only after the last refusal, so it and the number of points always change
  // together.
  map->uorder = u.order;
  map->uStart = u.start;
  map->uEnd = u.end;
  map->vorder = v.order;
  map->vStart = v.start;
  map->vEnd = v.end;
  return true;
}

template <typename T>
void DefineMap(GlContext& ctx, EvalMapRecord* map, const MapAxis& u, const MapAxis& v, const T* points) {
  if (Reshape(ctx, map, u, v)) CoreCopyMapPoints(map->components, u, v, points, map->points.data());
}

void DefinePackedMap(GlContext& ctx, EvalMapRecord* map, const MapAxis& u, const MapAxis& v, const float* packed) {
  if (Reshape(ctx, map, u, v)) std::copy_n(packed, map->points.size(), map->points.data());
}

// The doubles are narrowed before IsValid compares them, so 1.0 and 1.0 + 1e-12 become the same
// float and are refused as an empty domain.
template <typename T>
MapAxis AxisOf(T start, T end, GLint stride, GLint order) {
  return {static_cast<float>(start), static_cast<float>(end), stride, order};
}

template <typename T>
void CoreMap1(GLenum target, T start, T end, GLint stride, GLint order, const T* points) {
  GlContext& ctx = CurrentContext();
  DefineMap(ctx, CoreFindMap1(ctx, target), AxisOf(start, end, stride, order), kNoMapAxis, points);
}

template <typename T>
void CoreMap2(GLenum target, T uStart, T uEnd, GLint ustride, GLint uorder, T vStart, T vEnd, GLint vstride,
              GLint vorder, const T* points) {
  GlContext& ctx = CurrentContext();
  DefineMap(ctx, CoreFindMap2(ctx, target), AxisOf(uStart, uEnd, ustride, uorder),
            AxisOf(vStart, vEnd, vstride, vorder), points);
}

template <typename T>
void CoreMapGrid1(GLint steps, T start, T end) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (steps < 1) return IcdSetGlError(GL_INVALID_VALUE);
  EvalGridState& grid = ctx.eval->grid;
  grid.grid1Steps = steps;
  grid.grid1Start = static_cast<float>(start);
  grid.grid1End = static_cast<float>(end);
}

template <typename T>
void CoreMapGrid2(GLint uSteps, T uStart, T uEnd, GLint vSteps, T vStart, T vEnd) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Both counts are tested before the first write, so a bad vSteps leaves the u half alone too.
  if (uSteps < 1 || vSteps < 1) return IcdSetGlError(GL_INVALID_VALUE);
  EvalGridState& grid = ctx.eval->grid;
  grid.grid2USteps = uSteps;
  grid.grid2UStart = static_cast<float>(uStart);
  grid.grid2UEnd = static_cast<float>(uEnd);
  grid.grid2VSteps = vSteps;
  grid.grid2VStart = static_cast<float>(vStart);
  grid.grid2VEnd = static_cast<float>(vEnd);
}

}  // namespace

// The subtraction is unsigned: a target below the first one wraps to a huge index, and the single
// bound in MapAt rejects it.
EvalMapRecord* CoreFindMap1(GlContext& ctx, GLenum target) { return MapAt(ctx.eval->map1, target - GL_MAP1_COLOR_4); }
EvalMapRecord* CoreFindMap2(GlContext& ctx, GLenum target) { return MapAt(ctx.eval->map2, target - GL_MAP2_COLOR_4); }

void CoreStoreMap1(GlContext& ctx, GLenum target, const MapAxis& u, const float* packed) {
  DefinePackedMap(ctx, CoreFindMap1(ctx, target), u, kNoMapAxis, packed);
}

void CoreStoreMap2(GlContext& ctx, GLenum target, const MapAxis& u, const MapAxis& v, const float* packed) {
  DefinePackedMap(ctx, CoreFindMap2(ctx, target), u, v, packed);
}

void InstallMapEntries(DispatchTable& table) {
  // The type of each slot picks the float or double instance of the template.
  table.glMap1f = CoreMap1;
  table.glMap1d = CoreMap1;
  table.glMap2f = CoreMap2;
  table.glMap2d = CoreMap2;
  table.glMapGrid1f = CoreMapGrid1;
  table.glMapGrid1d = CoreMapGrid1;
  table.glMapGrid2f = CoreMapGrid2;
  table.glMapGrid2d = CoreMapGrid2;
}

}  // namespace zrv::gl
