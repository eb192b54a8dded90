// Curvetta, which replaces each triangle by a curved patch of smaller ones: its settings and its tables.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

// The level is the number of vertices that are put into each edge.
inline constexpr int32_t CURVETTA_MAX_LEVEL = 7;
inline constexpr int32_t kCurvettaLevels = CURVETTA_MAX_LEVEL + 1;
inline constexpr int32_t CURVETTA_OUTPUT_CAPACITY = 48;

constexpr int32_t CurvettaVertexCount(int32_t level) { return (level + 2) * (level + 3) / 2; }
constexpr int32_t CurvettaTriangleCount(int32_t level) { return (level + 1) * (level + 1); }

struct CurvettaSettings {
  GLenum pointMode = GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV;
  GLenum normalMode = GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV;
  float level = 1.0f;
};

// The sum of the two mode values numbers the four combinations.
inline constexpr int32_t kCurvettaCubicPoints = 1;
inline constexpr int32_t kCurvettaQuadraticNormals = 2;
inline constexpr int32_t kCurvettaModeCombinations = 4;

// One patch of the staging path.
struct CurvettaOutputArea {
  static constexpr size_t kStreams = 15;

  std::array<std::array<Vec4, CURVETTA_OUTPUT_CAPACITY>, kStreams> vectors{};
  std::array<float, CURVETTA_OUTPUT_CAPACITY> fogCoords{};
};

// What the tessellators of the staging path work from; kept by SwSetupCurvetta.
struct CurvettaState {
  int32_t level = 0;
  int32_t segments = 1;
  int32_t pointModeValue = kCurvettaCubicPoints;
  int32_t normalModeValue = kCurvettaQuadraticNormals;
  int32_t vertexCount = 3;
  int32_t triangleCount = 1;
  int32_t indexCount = 3;
  int32_t weightSlot = 0;

  // A table is built when it is first needed. The current ones are null when that has failed.
  std::array<int32_t*, kCurvettaLevels> indexLists{};
  const int32_t* indexList = nullptr;
  std::array<float*, kCurvettaLevels * kCurvettaModeCombinations> weightTables{};
  const float* weightTable = nullptr;

  CurvettaOutputArea output;
};

}  // namespace zrv::gl
