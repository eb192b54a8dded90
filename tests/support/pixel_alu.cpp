/*
 * Interprets pixel shader instructions on one pixel, using a register file that persists from slot
 * to slot and from node to node. RunShader goes through the shader's nodes in order, performs a
 * node's texture instructions and then passes its arithmetic range to Run. Each arithmetic slot
 * has an RGB half and an alpha half, which Run decodes from four words, evaluates from the same
 * old register values and writes back together. Colour and depth results stay in the object for
 * the caller, and undefined encodings fail the test without stopping it.
 */
#include "tests/support/pixel_alu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zrv::test {

namespace {

using Vector = PixelAlu::Vector;
using Vec3 = std::array<float, 3>;

// Takes the lowest bit and a width, not a high and a low bit; the width must stay below 32 for the
// shift to be defined.
uint32_t Bits(uint32_t word, unsigned low, unsigned count) { return (word >> low) & ((1u << count) - 1); }

struct Operand {
  Vector value;  // x, y, z from the RGB register, w from the alpha register
};

float Modify(float value, uint32_t modifier) {
  switch (modifier) {
    case 1: return -value;
    case 2: return std::fabs(value);
    case 3: return -std::fabs(value);
    default: return value;
  }
}

// The order matters for operation 1, which subtracts the first operand from the second. With a =
// 0.25 and b = 0.75, operations 0 to 3 give 0.5, 0.5, 1 and 0.75.
float Presub(uint32_t op, float a, float b) {
  switch (op) {
    case 0: return 1.0f - 2.0f * a;
    case 1: return b - a;
    case 2: return b + a;
    default: return 1.0f - a;
  }
}

// Selects 0-11 hold four patterns for each operand: 6 is operand 1 (6 / 4) with pattern 2 (6 % 4),
// its y in all three components. The five-bit select has a meaning for each of its 32 values, so
// there is no failure path here.
Vec3 RgbArgument(uint32_t select, const std::array<Operand, 3>& operands, const Vector& presub) {
  if (select <= 11) {
    const Vector& v = operands[select / 4].value;
    switch (select % 4) {
      case 0: return {v[0], v[1], v[2]};
      case 1: return {v[0], v[0], v[0]};
      case 2: return {v[1], v[1], v[1]};
      default: return {v[2], v[2], v[2]};
    }
  }
  if (select <= 14) {
    const float w = operands[select - 12].value[3];
    return {w, w, w};
  }
  switch (select) {
    case 15: return {presub[0], presub[1], presub[2]};
    case 16: return {presub[0], presub[0], presub[0]};
    case 17: return {presub[1], presub[1], presub[1]};
    case 18: return {presub[2], presub[2], presub[2]};
    case 19: return {presub[3], presub[3], presub[3]};
    case 20: return {0, 0, 0};
    case 21: return {1, 1, 1};
    case 22: return {0.5f, 0.5f, 0.5f};
    default: break;
  }
  // Only 23-31 get this far: three swizzles, each for operands 0 to 2 in turn. Select 27 is
  // operand (27 - 23) % 3 = 1 read as z, x, y.
  const Vector& v = operands[(select - 23) % 3].value;
  if (select <= 25) return {v[1], v[2], v[0]};
  if (select <= 28) return {v[2], v[0], v[1]};
  return {v[3], v[2], v[1]};
}

// The numbering differs from the RGB one: 0-8 hold three components for each operand, so 7 is y of
// operand 2, and 9-11 are the alpha values.
float AlphaArgument(uint32_t select, const std::array<Operand, 3>& operands, const Vector& presub) {
  if (select <= 8) return operands[select / 3].value[select % 3];
  if (select <= 11) return operands[select - 9].value[3];
  if (select <= 15) return presub[select - 12];
  if (select == 16) return 0;
  if (select == 17) return 1;
  if (select == 18) return 0.5f;
  ADD_FAILURE() << "alpha select " << select << " is not defined";
  return NAN;
}

float Scaled(float value, uint32_t scale, bool clamp) {
  static constexpr float kScales[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};
  // The field has three bits but the table seven entries, so 7 must be caught before the lookup.
  if (scale > 6) {
    ADD_FAILURE() << "output scale " << scale << " is not defined";
    return NAN;
  }
  value *= kScales[scale];
  // With value as the first argument of both calls, a NaN passes through the clamp and stays
  // visible in the result.
  return clamp ? std::min(std::max(value, 0.0f), 1.0f) : value;
}

struct Arguments {
  std::array<Vec3, 3> rgb;
  std::array<float, 3> alpha;
};

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Runs the slots from first up to but not including end. Registers and outputs are not reset, so
// each slot sees what earlier ones wrote.
void PixelAlu::Run(const Words& words, uint32_t first, uint32_t end) {
  for (uint32_t slot = first; slot < end; ++slot) {
    const uint32_t rgbAddr = words.rgbAddr[slot], alphaAddr = words.alphaAddr[slot];
    const uint32_t rgbInst = words.rgbInst[slot], alphaInst = words.alphaInst[slot];

    std::array<Operand, 3> operands;
    for (unsigned n = 0; n < 3; ++n) {
      const Vector& rgbRegister = registers[Bits(rgbAddr, 6 * n, 6)];
      const Vector& alphaRegister = registers[Bits(alphaAddr, 6 * n, 6)];
      operands[n].value = {rgbRegister[0], rgbRegister[1], rgbRegister[2], alphaRegister[3]};
    }
    Vector presub;
    for (unsigned c = 0; c < 4; ++c) {
      // The RGB half chooses the operation for x, y and z, and the alpha half chooses it for w, so
      // the two can differ in one slot.
      const uint32_t op = Bits(c < 3 ? rgbInst : alphaInst, 21, 2);
      presub[c] = Presub(op, operands[0].value[c], operands[1].value[c]);
    }

    Arguments args;
    for (unsigned a = 0; a < 3; ++a) {
      // An argument takes seven bits, a five-bit select below a two-bit modifier, so the three
      // start at 0, 7 and 14.
      const unsigned selectLow = a == 0 ? 0 : a == 1 ? 7 : 14;
      const Vec3 rgb = RgbArgument(Bits(rgbInst, selectLow, 5), operands, presub);
      const uint32_t rgbModifier = Bits(rgbInst, selectLow + 5, 2);
      for (unsigned c = 0; c < 3; ++c) args.rgb[a][c] = Modify(rgb[c], rgbModifier);
      args.alpha[a] =
          Modify(AlphaArgument(Bits(alphaInst, selectLow, 5), operands, presub), Bits(alphaInst, selectLow + 5, 2));
    }
    const auto& [A, B, C] = args.rgb;
    const auto& [a, b, c] = args.alpha;

    const uint32_t rgbOp = Bits(rgbInst, 23, 4), alphaOp = Bits(alphaInst, 23, 4);
    // Computed before either half because both can use it. NaN marks that the RGB operation is no
    // dot product, which alpha operation 1 checks.
    float dot = NAN;
    if (rgbOp == 1) dot = Dot(A, B);
    if (rgbOp == 2) dot = Dot(A, B) + a * b;
    if (rgbOp == 3) dot = A[0] * B[0] + A[1] * B[1] + C[0];

    float alphaResult = NAN;
    // Alpha comes first because RGB operation 10 copies its result.
    switch (alphaOp) {
      case 0: alphaResult = a * b + c; break;
      case 1:
        if (std::isnan(dot)) ADD_FAILURE() << "slot " << slot << ": DP without a dot product in the RGB half";
        alphaResult = dot;
        break;
      case 2: alphaResult = std::min(a, b); break;
      case 3: alphaResult = std::max(a, b); break;
      // The two selections differ in their threshold: c = 0.25 picks b here but a in operation 6,
      // and c = 0 also picks a there.
      case 5: alphaResult = c > 0.5f ? a : b; break;
      case 6: alphaResult = c >= 0 ? a : b; break;
      // Measured from the floor, so the fraction is not negative: -0.25 gives -0.25 + 1 = 0.75.
      case 7: alphaResult = a - std::floor(a); break;
      case 8: alphaResult = std::exp2(a); break;
      case 9: alphaResult = std::log2(a); break;
      case 10: alphaResult = 1.0f / a; break;
      case 11: alphaResult = 1.0f / std::sqrt(a); break;
      default: ADD_FAILURE() << "slot " << slot << ": alpha operation " << alphaOp << " is not defined";
    }

    Vec3 rgbResult{};
    for (unsigned i = 0; i < 3; ++i) {
      switch (rgbOp) {
        case 0: rgbResult[i] = A[i] * B[i] + C[i]; break;
        case 1:
        case 2:
        case 3: rgbResult[i] = dot; break;
        case 4: rgbResult[i] = std::min(A[i], B[i]); break;
        case 5: rgbResult[i] = std::max(A[i], B[i]); break;
        case 7: rgbResult[i] = C[i] > 0.5f ? A[i] : B[i]; break;
        case 8: rgbResult[i] = C[i] >= 0 ? A[i] : B[i]; break;
        case 9: rgbResult[i] = A[i] - std::floor(A[i]); break;
        case 10: rgbResult[i] = alphaResult; break;
        default: ADD_FAILURE() << "slot " << slot << ": RGB operation " << rgbOp << " is not defined";
      }
      rgbResult[i] = Scaled(rgbResult[i], Bits(rgbInst, 27, 3), Bits(rgbInst, 30, 1));
    }
    // Must stay after the RGB loop, so that operation 10 copies the unscaled alpha and applies
    // only the RGB half's own scale and clamp.
    alphaResult = Scaled(alphaResult, Bits(alphaInst, 27, 3), Bits(alphaInst, 30, 1));

    // Both halves have read their operands; now they write.
    const uint32_t rgbDest = Bits(rgbAddr, 18, 5), alphaDest = Bits(alphaAddr, 18, 5);
    // Each component has one enable bit for the register and another for the colour output, so a
    // result may go to either, both or neither.
    for (unsigned i = 0; i < 3; ++i) {
      if (Bits(rgbAddr, 23 + i, 1)) registers[rgbDest][i] = rgbResult[i];
      if (Bits(rgbAddr, 26 + i, 1)) colorOutputs[Bits(rgbAddr, 29, 2)][i] = rgbResult[i];
    }
    if (Bits(alphaAddr, 23, 1)) registers[alphaDest][3] = alphaResult;
    if (Bits(alphaAddr, 24, 1)) colorOutputs[Bits(alphaAddr, 25, 2)][3] = alphaResult;
    if (Bits(alphaAddr, 27, 1)) depthOutput = alphaResult;
    if (Bits(alphaAddr, 28, 4) != 0) ADD_FAILURE() << "slot " << slot << ": alpha address bits 28-31 are set";
  }
}

// Returns false if a kill instruction rejected the pixel. The rest of the shader still runs then,
// so the outputs are filled in either way.
bool PixelAlu::RunShader(const Shader& shader, const Sampler& sample) {
  const uint32_t nodes = Bits(shader.config, 0, 3) + 1;
  bool alive = true;
  // The nodes occupy the last entries of nodeAddress: a count field of 1 means two nodes, in
  // entries 2 and 3.
  for (uint32_t w = 4 - nodes; w < 4; ++w) {
    const uint32_t word = shader.nodeAddress[w];
    // Sizes are stored less one, so a field of 0 means one instruction.
    const uint32_t aluStart = Bits(word, 0, 6), aluSize = Bits(word, 6, 6) + 1;
    const uint32_t texStart = Bits(word, 12, 5);
    // A stored size cannot express zero, so a config bit tells whether the first node has texture
    // instructions; later nodes always have at least one.
    const bool samples = w != 4 - nodes || Bits(shader.config, 3, 1);
    const uint32_t texSize = samples ? Bits(word, 17, 5) + 1 : 0;
    for (uint32_t t = texStart; t < texStart + texSize; ++t) {
      const uint32_t tex = shader.texInst[t];
      const Vector coordinates = registers[Bits(tex, 0, 5)];
      const uint32_t op = Bits(tex, 15, 3);
      if (op == 2) {
        // One negative component of the four is enough to kill, and a NaN kills too, since its
        // comparison is false.
        for (float c : coordinates) alive = alive && c >= 0;
        continue;
      }
      if (op != 1 && op != 3 && op != 4) ADD_FAILURE() << "texture operation " << op << " is not defined";
      registers[Bits(tex, 6, 5)] = sample(Bits(tex, 11, 4), op, coordinates);
    }
    Run(shader.alu, aluStart, aluStart + aluSize);
  }
  return alive;
}

}  // namespace zrv::test
