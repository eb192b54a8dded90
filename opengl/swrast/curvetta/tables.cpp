// The index lists and weight tables from which the staging path evaluates a patch. The grid of a patch is numbered row
// by row: the first row runs from corner 0 to corner 1, and the last is corner 2.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/curvetta_weights.h"
#include "opengl/state/dirty_state.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/curvetta/vector3.h"

namespace zrv::gl {
namespace {

constexpr int32_t kTriangleCorners = 3;

int32_t* BuildIndexList(const CurvettaState& state) {
  auto* const list = static_cast<int32_t*>(IcdCalloc(state.indexCount, sizeof(int32_t)));
  if (!list) return nullptr;

  int32_t* next = list;
  const auto emit = [&](int32_t i, int32_t j, int32_t k) { next = std::ranges::copy(std::array{i, j, k}, next).out; };
  for (int32_t width = state.segments, start = 0; width > 0; start += width + 1, --width) {
    for (int32_t point = start; point < start + width; ++point) {
      const int32_t above = point + width + 1;
      if (point > start) emit(point, above, above - 1);
      emit(point, point + 1, above);
    }
  }
  return list;
}

// The weights of a point that is `steps0` steps towards corner 0, and so on. On an edge the smaller share is the one
// computed and the larger its complement, so the patches on both sides agree whichever way they run along it.
Barycentric GridWeights(int32_t steps0, int32_t steps1, int32_t steps2) {
  const int32_t segments = steps0 + steps1 + steps2;
  const float step = 1.0f / static_cast<float>(segments);
  const auto share = [step](int32_t steps) { return static_cast<float>(steps) * step; };
  if (steps0 > 0 && steps1 > 0 && steps2 > 0)
    return {share(steps0), share(steps1), 1.0f - share(steps0) - share(steps1)};

  const auto edgeShare = [&](int32_t steps) {
    if (2 * steps == segments) return 0.5f;
    return 2 * steps < segments ? share(steps) : 1.0f - share(segments - steps);
  };
  return {edgeShare(steps0), edgeShare(steps1), edgeShare(steps2)};
}

float* BuildWeightTable(const CurvettaState& state) {
  const CurvettaRowKind& kind = kCurvettaRowKinds[state.pointModeValue + state.normalModeValue];
  auto* const table = static_cast<float*>(IcdCalloc(state.vertexCount, kind.floats * sizeof(float)));
  if (!table) return nullptr;

  size_t vertex = 0;
  for (int32_t row = 0; row <= state.segments; ++row) {
    for (int32_t place = 0; place <= state.segments - row; ++place) {
      const Barycentric at = GridWeights(state.segments - row - place, place, row);
      kind.write(table, vertex++, at.w0, at.w1, at.w2);
    }
  }
  return table;
}

void TakeSettings(CurvettaState& state, const CurvettaSettings& settings) {
  state.level = static_cast<int32_t>(settings.level);
  state.segments = state.level + 1;
  state.vertexCount = CurvettaVertexCount(state.level);
  state.triangleCount = CurvettaTriangleCount(state.level);
  state.indexCount = kTriangleCorners * state.triangleCount;
  state.pointModeValue = settings.pointMode == GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV ? kCurvettaCubicPoints : 0;
  state.normalModeValue =
      settings.normalMode == GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV ? kCurvettaQuadraticNormals : 0;
  state.weightSlot = state.level * kCurvettaModeCombinations + state.pointModeValue + state.normalModeValue;
}

}  // namespace

void SwSetupCurvetta(GlContext& ctx) {
  CurvettaState& state = *ctx.curvetta;
  if (ctx.dirty->DirtyCurvettaParts.Empty() && state.indexList && state.weightTable) return;
  TakeSettings(state, *ctx.pnTriangles);

  int32_t*& indexList = state.indexLists[state.level];
  float*& weightTable = state.weightTables[state.weightSlot];
  if (!indexList) indexList = BuildIndexList(state);
  if (!weightTable) weightTable = BuildWeightTable(state);
  state.indexList = indexList;
  state.weightTable = weightTable;
  if (!indexList || !weightTable) IcdSetGlError(GL_OUT_OF_MEMORY);
}

void SwFreeCurvettaBuffers(GlContext& ctx) {
  CurvettaState& state = *ctx.curvetta;
  for (int32_t*& list : state.indexLists) IcdFree(std::exchange(list, nullptr));
  for (float*& table : state.weightTables) IcdFree(std::exchange(table, nullptr));
  state.indexList = nullptr;
  state.weightTable = nullptr;
}

}  // namespace zrv::gl
