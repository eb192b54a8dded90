// What the second generation's vertex-buffer path keeps of a batch beside the shared staging arrays: the edge flags
// and the values that a running program's inputs take at each staged vertex. Its state holds it in place.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/staging_layout.h"

namespace zrv::gl::g2 {

// The vertices that the vertex-buffer path stages before it draws a batch, all that the shared arrays hold.
inline constexpr uint32_t G2_VERTEX_BUFFER_CAPACITY = kStagingCapacity;

// One register of a running program's inputs that a variant feeds: a value given inside glBegin/glEnd belongs to
// the vertices that follow it, so each staged vertex keeps the value in force when it was given.
struct StagedInput {
  uint32_t header = 0;         // the register write that carries the value
  uint32_t lanes = 4;          // 1 for a scalar
  const float* key = nullptr;  // the variant's value array, only to know it by
  uint32_t row = 0;            // of a matrix
  Vec4 current{};              // the value in force
  std::array<Vec4, kStagingSlots> values{};
};
inline constexpr uint32_t kMostStagedInputs = 16;

// What the vertex-buffer path keeps beside the shared staging arrays.
struct StagedBatch {
  uint32_t capacity = G2_VERTEX_BUFFER_CAPACITY;  // Fewer vertices a batch while polygons are outlined.
  CopyVertexProc stageAttributes = nullptr;       // What the copy procedure runs before it keeps the edge flag.
  bool fogFactors = false;                        // Each vertex has its fog factor staged.
  bool continuesPrimitive = false;                // The batch goes on with a primitive that an earlier one began.
  bool endsPrimitive = false;
  std::array<bool, kStagingSlots> edgeFlags{};
  std::array<StagedInput, kMostStagedInputs> inputs{};
  uint32_t inputCount = 0;  // set at glBegin while the engine runs a program
};

}  // namespace zrv::gl::g2
