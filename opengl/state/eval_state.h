// Evaluator maps and grids.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// The maps of each dimension, in the order of their targets from GL_MAP1_COLOR_4 and GL_MAP2_COLOR_4.
enum EvalMap : uint32_t {
  kColorMap,
  kIndexMap,
  kNormalMap,
  kTexCoord1Map,
  kTexCoord2Map,
  kTexCoord3Map,
  kTexCoord4Map,
  kVertex3Map,
  kVertex4Map
};
inline constexpr uint32_t kEvalMapCount = 9;
inline constexpr std::array<int32_t, kEvalMapCount> kEvalMapComponents{4, 1, 3, 1, 2, 3, 4, 3, 4};

// A one-dimensional map has no extent in v: its vorder is 1.
struct EvalMapRecord {
  // Point (i, j) begins at (i * vorder + j) * components.
  std::span<const float> Points() const {
    return points.empty() ? std::span<const float>(initialPoint).first(components) : points.Span();
  }

  int32_t components = 0;
  Vec4 initialPoint{0.0f, 0.0f, 0.0f, 1.0f};  // a map that has never been defined needs no memory
  int32_t uorder = 1;
  int32_t vorder = 1;
  float uStart = 0.0f;
  float uEnd = 1.0f;
  float vStart = 0.0f;
  float vEnd = 1.0f;
  OwnedArray<float> points{};
};

using EvalMaps = std::array<EvalMapRecord, kEvalMapCount>;

inline EvalMaps InitialEvalMaps() {
  EvalMaps maps;
  for (uint32_t i = 0; i < kEvalMapCount; ++i) maps[i].components = kEvalMapComponents[i];
  maps[kColorMap].initialPoint = maps[kIndexMap].initialPoint = {1.0f, 1.0f, 1.0f, 1.0f};
  maps[kNormalMap].initialPoint = {0.0f, 0.0f, 1.0f};
  return maps;
}

// The GL_EVAL_BIT attribute group.
struct EvalGridState {
  int32_t grid1Steps = 1;
  float grid1Start = 0.0f;
  float grid1End = 1.0f;

  int32_t grid2USteps = 1;
  float grid2UStart = 0.0f;
  float grid2UEnd = 1.0f;
  int32_t grid2VSteps = 1;
  float grid2VStart = 0.0f;
  float grid2VEnd = 1.0f;
};

struct EvaluatorState {
  EvalMaps map1 = InitialEvalMaps();
  EvalMaps map2 = InitialEvalMaps();
  EvalGridState grid;
};

}  // namespace zrv::gl
