// Runs a compiled shader's engine instructions on the processor, one vertex at a time, for shaders that the engine
// cannot take and for every shader while the vertices are transformed on the processor.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/g2/vertex_engine/compiled.h"

namespace zrv::gl {

using G2VsVector = std::array<float, 4>;

// The registers of one run.
struct G2VsRegisterFiles {
  std::span<const G2VsVector> inputs;
  std::span<G2VsVector> temporaries;
  std::span<const std::array<float, 4>> constants;
  G2VsVector address{};

  G2VsVector position{};
  std::array<G2VsVector, 4> colours{};  // front primary, front secondary, back primary, back secondary
  std::array<G2VsVector, 6> texCoords{};
  float fog = 0.0f;
  float pointSize = 0.0f;
};

// One operand, as a source word reads it. A relative read outside the constants reads zeros.
G2VsVector G2VsFetchOperand(const G2VsRegisterFiles& files, uint32_t word);

// What one operation makes of its three operands; `previous` is what the last instruction left. False for an opcode
// that the engine does not have.
bool G2VsComputeOperation(VeOpcode opcode, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c,
                          G2VsVector& result);

// Runs the program over the register files.
void G2VsRunProgram(std::span<const VertexEngineInstruction> program, G2VsRegisterFiles& files);

// The VsShadeVertex slot: loads the inputs of the vertex, runs the current shader and stores what it wrote.
void G2VsShadeVertex(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
