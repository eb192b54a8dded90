// The instruction set of the programmable vertex engines of the second and third generations: the layout of an
// instruction's four words, the opcodes, and the operations that both engines compute alike. Where the engines
// differ (which lanes the math unit reads, the order of a dot product's sum, the register files), each keeps its own.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace sim::vertex_alu {

using Vector = std::array<float, 4>;

// The opcode in bits 7-0 of an instruction's control word. The vector unit's operations lie below 0x40, the math
// unit's from there.
namespace opcode {
inline constexpr uint32_t kNop = 0x00;
inline constexpr uint32_t kDot4 = 0x01;
inline constexpr uint32_t kMultiply = 0x02;
inline constexpr uint32_t kAdd = 0x03;
inline constexpr uint32_t kMultiplyAdd = 0x04;
inline constexpr uint32_t kDistance = 0x05;
inline constexpr uint32_t kFraction = 0x06;
inline constexpr uint32_t kMaximum = 0x07;
inline constexpr uint32_t kMinimum = 0x08;
inline constexpr uint32_t kSetOnGreaterOrEqual = 0x09;
inline constexpr uint32_t kSetOnLess = 0x0A;
inline constexpr uint32_t kDoubleMultiplyAdd = 0x0B;  // 2ab + c
inline constexpr uint32_t kClampedMultiply = 0x0C;
inline constexpr uint32_t kFloor = 0x0D;
inline constexpr uint32_t kRound = 0x0E;
inline constexpr uint32_t kMathNop = 0x40;
inline constexpr uint32_t kExponentParts = 0x41;   // 2^floor, the fraction, 2^x, 1
inline constexpr uint32_t kLogarithmParts = 0x42;  // exponent, mantissa, log2, 1
inline constexpr uint32_t kNaturalExponent = 0x43;
inline constexpr uint32_t kLighting = 0x44;
inline constexpr uint32_t kPower = 0x45;
inline constexpr uint32_t kReciprocal = 0x46;        // 1/0 is the largest float
inline constexpr uint32_t kReciprocalOrZero = 0x47;  // 1/0 is 0
inline constexpr uint32_t kReciprocalRoot = 0x48;
inline constexpr uint32_t kReciprocalRootOrZero = 0x49;
inline constexpr uint32_t kScalarMultiply = 0x4A;
inline constexpr uint32_t kExponent2 = 0x4B;
inline constexpr uint32_t kLogarithm2 = 0x4C;
inline constexpr uint32_t kSaturatedPower = 0x4F;        // The third generation's only.
inline constexpr uint32_t kMultiplyAddToo = 0x80;        // kMultiplyAdd, issued with a math operation
inline constexpr uint32_t kDoubleMultiplyAddToo = 0x81;  // kDoubleMultiplyAdd so; the third generation's only
}  // namespace opcode

// The control word: opcode 7-0, destination file 11-8, destination index 19-13, lane mask 23-20 (x lowest). Bit 12 and
// bits 31-24 are reserved, and so is bit 31 of each operand word.
struct Control {
  uint32_t opcode;
  uint32_t file;
  uint32_t index;
  uint32_t mask;
};
constexpr Control ControlOf(uint32_t word) {
  return {word & 0xFF, word >> 8 & 0xF, word >> 13 & 0x7F, word >> 20 & 0xF};
}
constexpr bool HasReservedBits(const uint32_t* words) {
  return (words[0] >> 12 & 1) != 0 || (words[0] >> 24) != 0 || ((words[1] | words[2] | words[3]) >> 31) != 0;
}

// An operand word: register file 3-0, bit 4 adds a lane of the address register to the index 12-5, which lane in
// 30-29; from bit 13 three bits for each lane select a lane of the register (0-3), zero (4) or one (5), and from bit 25
// a bit for each lane negates it.
namespace operand {
constexpr uint32_t FileOf(uint32_t word) { return word & 0xF; }
constexpr bool Relative(uint32_t word) { return (word >> 4 & 1) != 0; }
constexpr uint32_t IndexOf(uint32_t word) { return word >> 5 & 0xFF; }
constexpr uint32_t AddressLaneOf(uint32_t word) { return word >> 29 & 0x3; }
constexpr uint32_t SelectOf(uint32_t word, int lane) { return word >> (13 + 3 * lane) & 0x7; }
inline constexpr uint32_t kLargestSelect = 5;
// The lane that a select of at most kLargestSelect picks from the register's value, negated as the word says.
constexpr float Pick(const Vector& value, uint32_t word, int lane) {
  const uint32_t select = SelectOf(word, lane);
  const float picked = select < 4 ? value[select] : select == 4 ? 0.0f : 1.0f;
  return (word >> (25 + lane) & 1) != 0 ? -picked : picked;
}
}  // namespace operand

// The result of the operations that both engines compute alike, into `result`; false for any other opcode. A nop
// leaves `result` as the last instruction left it. Inlined where it is called, as each instruction of each vertex
// reaches it.
[[gnu::always_inline]] inline bool ComputeShared(uint32_t code, const Vector& a, const Vector& b, const Vector& c,
                                                 Vector& result) {
  const auto lanes = [&](auto f) {
    for (int i = 0; i < 4; ++i) result[i] = static_cast<float>(f(double{a[i]}, double{b[i]}, double{c[i]}));
  };
  const auto splat = [&](double value) { result.fill(static_cast<float>(value)); };
  const double y = a[1], z = a[2], w = a[3];
  using namespace opcode;
  switch (code) {
    case kNop:
    case kMathNop: return true;
    case kMultiply: lanes([](double p, double q, double) { return p * q; }); return true;
    case kAdd: lanes([](double p, double q, double) { return p + q; }); return true;
    case kMultiplyAdd:
    case kMultiplyAddToo: lanes([](double p, double q, double r) { return p * q + r; }); return true;
    case kDistance: result = {1.0f, static_cast<float>(y * b[1]), static_cast<float>(z), b[3]}; return true;
    case kFraction: lanes([](double p, double, double) { return p - std::floor(p); }); return true;
    case kMaximum: lanes([](double p, double q, double) { return p > q ? p : q; }); return true;
    case kMinimum: lanes([](double p, double q, double) { return p < q ? p : q; }); return true;
    case kSetOnGreaterOrEqual: lanes([](double p, double q, double) { return p >= q ? 1.0 : 0.0; }); return true;
    case kSetOnLess: lanes([](double p, double q, double) { return p < q ? 1.0 : 0.0; }); return true;
    case kDoubleMultiplyAdd: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
    case kFloor: lanes([](double p, double, double) { return std::floor(p); }); return true;
    case kRound: lanes([](double p, double, double) { return std::floor(p + 0.5); }); return true;
    case kExponentParts:
      result = {static_cast<float>(std::exp2(std::floor(w))), static_cast<float>(w - std::floor(w)),
                static_cast<float>(std::exp2(w)), 1.0f};
      return true;
    case kReciprocal: splat(w == 0 ? FLT_MAX : 1 / w); return true;
    case kReciprocalRoot: splat(w == 0 ? FLT_MAX : 1 / std::sqrt(w)); return true;
    case kExponent2: splat(std::exp2(w)); return true;
    default: return false;
  }
}

}  // namespace sim::vertex_alu
