// Runs a compiled shader's engine instructions on the processor, one vertex at a time, for shaders that the engine
// cannot take and for every shader while the vertices are transformed on the processor.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/common/engine_operations.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

struct SwVertex;

// The registers of one run.
struct G2VsRegisterFiles {
  std::span<const VsVector> inputs;
  std::span<VsVector> temporaries;
  std::span<const std::array<float, 4>> constants;
  VsVector address{};

  // The lanes of an output that a program leaves unwritten read as the engine leaves them: w 1.0 but in the
  // secondary colours, the rest 0.0.
  VsVector position{0.0f, 0.0f, 0.0f, 1.0f};
  std::array<VsVector, 4> colours{{
      {0.0f, 0.0f, 0.0f, 1.0f},  // front primary
      {},                        // front secondary
      {0.0f, 0.0f, 0.0f, 1.0f},  // back primary
      {},                        // back secondary
  }};
  std::array<VsVector, 6> texCoords = [] {
    std::array<VsVector, 6> coordinates{};
    for (VsVector& each : coordinates) each[3] = 1.0f;
    return coordinates;
  }();
  float fog = 0.0f;
  float pointSize = 0.0f;
};

// One operand, as a source word reads it. A relative read outside the constants reads zeros.
VsVector G2VsFetchOperand(const G2VsRegisterFiles& files, uint32_t word);

// Runs the program over the register files.
void G2VsRunProgram(std::span<const VertexEngineInstruction> program, G2VsRegisterFiles& files);

// The VsShadeVertex slot: loads the inputs of the vertex, runs the current shader and stores what it wrote.
void G2VsShadeVertex(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
