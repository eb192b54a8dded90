// Evaluator maps and grids.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

// The maps of each dimension, in the order of their targets from GL_MAP1_COLOR_4 and GL_MAP2_COLOR_4.
inline constexpr uint32_t kEvalMapCount = 9;

// A one-dimensional map has no extent in v: its vorder is 1.
struct EvalMapRecord {
  int32_t components = 0;
  int32_t uorder = 1;
  int32_t vorder = 1;
  float uStart = 0.0f;
  float uEnd = 1.0f;
  float vStart = 0.0f;
  float vEnd = 1.0f;
  float* points = nullptr;  // point (i, j) begins at (i * vorder + j) * components
};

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
  std::array<EvalMapRecord, kEvalMapCount> map1{};
  std::array<EvalMapRecord, kEvalMapCount> map2{};
  EvalGridState grid;
};

}  // namespace zrv::gl
