/*
 * Interprets vertex programs four words at a time. Run feeds each instruction to one Execution,
 * whose Step has the vector or the math unit compute a result from operands that Fetch reads, then
 * lets Store write it under the mask. Registers start as NaN, so a value used before it was
 * written tends to show up in the outputs.
 */
#include "tests/support/vertex_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace zrv::test {
namespace {

using Vector = VertexEngine::Vector;
using Registers = VertexEngine::Registers;
using Instruction = std::array<uint32_t, 4>;

constexpr Vector kUnwritten{NAN, NAN, NAN, NAN};
constexpr uint32_t kTemporaries = 32;

// `count` must stay below 32, or the shift is undefined. Bits(0x1234, 4, 8) is 0x23.
uint32_t Bits(uint32_t word, int low, int count) { return word >> low & ((1u << count) - 1); }

Vector Lanes(auto lane) { return {float(lane(0)), float(lane(1)), float(lane(2)), float(lane(3))}; }
Vector All(double value) {
  return Lanes([=](int) { return value; });
}

// Operands are fetched on demand, so that a word which the operation does not read may hold anything.
Vector VectorUnit(uint32_t opcode, auto operand) {
  if (opcode == 0x00) return kUnwritten;
  const Vector a = operand(0);
  // The fraction is measured from the floor, so -0.25 gives 0.75.
  if (opcode == 0x06) return Lanes([&](int i) { return a[i] - std::floor(double(a[i])); });
  if (opcode == 0x0D) return Lanes([&](int i) { return std::floor(a[i]); });
  // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
  if (opcode == 0x0E) return Lanes([&](int i) { return std::floor(a[i] + 0.5); });

  const Vector b = operand(1);
  // Products are doubles, so a multiply-add is rounded to float only once, in Lanes.
  const auto product = [&](int i) { return double(a[i]) * b[i]; };
  switch (opcode) {
    case 0x01: return All(product(0) + product(1) + product(2) + product(3));
    case 0x02: return Lanes(product);
    case 0x03: return Lanes([&](int i) { return a[i] + b[i]; });
    // Builds distance terms: for a distance of 2, a = (_, 4, 4, _) and b = (_, 0.5, _, 0.5) give
    // (1, 2, 4, 0.5).
    case 0x05: return {1.0f, a[1] * b[1], a[2], b[3]};
    case 0x07: return Lanes([&](int i) { return a[i] > b[i] ? a[i] : b[i]; });
    case 0x08: return Lanes([&](int i) { return a[i] < b[i] ? a[i] : b[i]; });
    case 0x09: return Lanes([&](int i) { return a[i] >= b[i]; });
    case 0x0A: return Lanes([&](int i) { return a[i] < b[i]; });
  }

  const Vector c = operand(2);
  switch (opcode) {
    case 0x04:
    case 0x80: return Lanes([&](int i) { return product(i) + c[i]; });
    case 0x0B:
    case 0x81: return Lanes([&](int i) { return 2 * product(i) + c[i]; });
    // Clamps the first product between c[0] and c[3], but tests the upper bound on the last
    // product, and tests it first.
    case 0x0C: return All(product(3) > c[3] ? c[3] : product(0) <= c[0] ? c[0] : product(0));
  }
  ADD_FAILURE() << "unknown opcode " << opcode;
  return kUnwritten;
}

// Splits the magnitude, ignoring the sign: 10 gives exponent 3, mantissa 10 / 8 = 1.25 and
// logarithm about 3.32.
Vector LogarithmParts(double value) {
  if (value == 0) return {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
  const double logarithm = std::log2(std::abs(value));
  const double exponent = std::floor(logarithm);
  return {float(exponent), float(std::abs(value) / std::exp2(exponent)), float(logarithm), 1.0f};
}

Vector LightCoefficients(double nDotH, double nDotL, double exponent) {
  // Without this, the comparisons below would turn a NaN into a specular of 0 and hide an
  // unwritten operand.
  if (std::isnan(nDotH + nDotL + exponent)) return kUnwritten;
  const double specular = nDotL > 0 && nDotH > 0 ? std::pow(nDotH, std::clamp(exponent, -128.0, 128.0)) : 0;
  return {1.0f, float(std::max(nDotL, 0.0)), float(specular), 1.0f};
}

// `w(n)` is the last lane of operand n, which is all that this unit reads.
Vector MathUnit(uint32_t opcode, auto w) {
  switch (opcode) {
    case 0x40: return kUnwritten;
    case 0x41:
      // An operand of 2.5 gives 4, 0.5, about 5.657 and 1.
      return {float(std::exp2(std::floor(w(0)))), float(w(0) - std::floor(w(0))), float(std::exp2(w(0))), 1.0f};
    case 0x42: return LogarithmParts(w(0));
    case 0x43: return All(std::exp(w(2)));
    case 0x44: return LightCoefficients(w(0), w(1), w(2));
    case 0x45: return All(std::pow(w(0), w(2)));
    // This and the next opcode differ only for 0, which gives the largest float here and 0 there.
    // The two square-root forms below differ likewise.
    case 0x46: return All(w(0) == 0 ? FLT_MAX : 1 / w(0));
    case 0x47: return All(w(0) == 0 ? 0 : 1 / w(0));
    case 0x48: return All(w(0) == 0 ? FLT_MAX : 1 / std::sqrt(w(0)));
    case 0x49: return All(w(0) == 0 ? 0 : 1 / std::sqrt(w(0)));
    case 0x4A: return All(w(0) * w(1));
    case 0x4B: return All(std::exp2(w(0)));
    case 0x4C: return All(w(0) == 0 ? -FLT_MAX : std::log2(w(0)));
    case 0x4F: return All(std::clamp(std::pow(w(0), w(2)), 0.0, 1.0));
  }
  ADD_FAILURE() << "unknown opcode " << opcode;
  return kUnwritten;
}

// The state of one run. It keeps a reference to the engine, which must outlive it.
class Execution {
 public:
  explicit Execution(const VertexEngine& engine) : engine_(engine) { temporaries_.fill(kUnwritten); }

  void Step(const Instruction& words) {
    const uint32_t opcode = Bits(words[0], 0, 8);
    EXPECT_EQ(Bits(words[0], 12, 1) | Bits(words[0], 24, 8), 0u) << "reserved bits";
    const auto operand = [&](int n) { return Fetch(words[1 + n]); };
    // Opcodes 0x40 to 0x7F go to the math unit; 0x80 and 0x81 have bit 6 clear and stay with the
    // vector unit.
    const bool math = Bits(opcode, 6, 1) && !Bits(opcode, 7, 1);
    Store(words[0],
          math ? MathUnit(opcode, [&](int n) { return double(operand(n)[3]); }) : VectorUnit(opcode, operand));
  }

  Registers outputs;

 private:
  Vector Register(uint32_t word) const {
    const uint32_t file = Bits(word, 0, 4);
    uint32_t index = Bits(word, 5, 8);
    if (Bits(word, 4, 1)) {
      const float offset = address_[Bits(word, 29, 2)];
      // Written as a negation so that NaN, an address never written, is caught as well. It also
      // keeps the cast below in range.
      if (!(std::abs(offset) <= 256)) return kUnwritten;
      // A negative offset works by unsigned wrap: 5 with -2 is 3. Going below 0 yields a huge
      // index, which the checks below do not find.
      index += static_cast<int32_t>(offset);
    }
    if (file == 0 && index < kTemporaries) return temporaries_[index];
    if (file == 1 && engine_.inputs.contains(index)) return engine_.inputs.at(index);
    if (file == 2 && engine_.constants.contains(index)) return engine_.constants.at(index);
    ADD_FAILURE() << "read of register " << index << " of file " << file;
    return kUnwritten;
  }

  Vector Fetch(uint32_t word) const {
    const Vector v = Register(word);
    const float choices[8] = {v[0], v[1], v[2], v[3], 0.0f, 1.0f, NAN, NAN};
    // Each lane has a three-bit select from bit 13 up and a sign from bit 25 up. The sign belongs
    // to the lane that receives the value, not to the one it came from.
    return Lanes([&](int i) { return choices[Bits(word, 13 + 3 * i, 3)] * (Bits(word, 25 + i, 1) ? -1 : 1); });
  }

  void Store(uint32_t word, const Vector& result) {
    const uint32_t file = Bits(word, 8, 4);
    const uint32_t index = Bits(word, 13, 7);
    // On failure this leaves Store alone, so the write is dropped and the run goes on.
    ASSERT_TRUE(file == 0 ? index < kTemporaries : file <= 3) << "write of register " << index << " of file " << file;
    // An output gets its entry on the first write, even under an empty mask; later writes keep the
    // channels they do not name.
    Vector& target = file == 0   ? temporaries_[index]
                     : file == 1 ? address_
                                 : outputs.try_emplace(index, kUnwritten).first->second;
    for (int i = 0; i < 4; ++i) {
      // File 3 spreads the first lane over all enabled channels.
      if (Bits(word, 20 + i, 1)) target[i] = result[file == 3 ? 0 : i];
    }
  }

  const VertexEngine& engine_;
  std::array<Vector, kTemporaries> temporaries_;
  Vector address_ = kUnwritten;
};

}  // namespace

Registers VertexEngine::Run(std::span<const std::byte> code) const {
  Execution execution(*this);
  // A tail shorter than one instruction is not run.
  for (; code.size() >= sizeof(Instruction); code = code.subspan(sizeof(Instruction))) {
    Instruction words;
    // Copied because the bytes need not be aligned for words.
    std::memcpy(&words, code.data(), sizeof words);
    execution.Step(words);
  }
  return execution.outputs;
}

}  // namespace zrv::test
