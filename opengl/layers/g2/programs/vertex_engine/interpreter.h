// Runs a compiled shader's engine instructions on the processor, one vertex at a time, for shaders that the engine
// cannot take and for every shader while the vertices are transformed on the processor.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

struct SwVertex;

using G2VsVector = std::array<float, 4>;

// The registers of one run.
struct G2VsRegisterFiles {
  std::span<const G2VsVector> inputs;
  std::span<G2VsVector> temporaries;
  std::span<const std::array<float, 4>> constants;
  G2VsVector address{};

  // The lanes of an output that a program leaves unwritten read as the engine leaves them: w 1.0 but in the
  // secondary colours, the rest 0.0.
  G2VsVector position{0.0f, 0.0f, 0.0f, 1.0f};
  std::array<G2VsVector, 4> colours{{
      {0.0f, 0.0f, 0.0f, 1.0f},  // front primary
      {},                        // front secondary
      {0.0f, 0.0f, 0.0f, 1.0f},  // back primary
      {},                        // back secondary
  }};
  std::array<G2VsVector, 6> texCoords = [] {
    std::array<G2VsVector, 6> coordinates{};
    for (G2VsVector& each : coordinates) each[3] = 1.0f;
    return coordinates;
  }();
  float fog = 0.0f;
  float pointSize = 0.0f;
};

// One operand, as a source word reads it. A relative read outside the constants reads zeros.
G2VsVector G2VsFetchOperand(const G2VsRegisterFiles& files, uint32_t word);

// The operations, each from the three operands that an instruction's source words name into all four lanes of the
// result. The third generation's interpreter shares them.
using G2VsOperation = void (*)(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpDotProduct(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMultiply(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMultiplyAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpDistance(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpFraction(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMaximum(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMin(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpSetGreaterEqual(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpSetLessThan(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpDoubleMulAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMultiplyClamp(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpFloor(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpRound(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpExpPartial(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpLogParts(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpExp(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpLighting(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpPower(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpRecipW(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpRecipX(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpRecipSqrtW(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpRecipSqrtX(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpMulXY(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpExp2W(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpLog2(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);
void G2VsOpNone(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c);

// By opcode; null where the engine has no such operation.
inline constexpr uint32_t kG2VsOpcodes = MACRO_2CLK_MADD + 1;
extern const std::array<G2VsOperation, kG2VsOpcodes> kG2VsOperations;

// Runs the program over the register files.
void G2VsRunProgram(std::span<const VertexEngineInstruction> program, G2VsRegisterFiles& files);

// The VsShadeVertex slot: loads the inputs of the vertex, runs the current shader and stores what it wrote.
void G2VsShadeVertex(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
