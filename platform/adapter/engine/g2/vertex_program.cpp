/*
 * Interprets a vertex program for one vertex, slot by slot, straight from the shared float memory.
 * Each step decodes four words into a control word and three operands, computes into one shared
 * result vector, then copies the lanes picked by the mask to a temporary, the address register or
 * an output. There are no branches: control runs from the first slot of the program range to the
 * last. The first fault is kept as text, ends the loop and becomes the return value, while outputs
 * written before it stay written.
 */
#include "platform/adapter/engine/g2/vertex_program.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "platform/adapter/engine/vertex_alu.h"

namespace sim::g2 {
namespace {

constexpr uint32_t kTemporaries = 12;
constexpr double kLightPowerLimit = 128.0;

// The register files of an operand word; a file that the engine does not have reads zeros.
enum SourceFile : uint32_t { kFromTemporary, kFromInput, kFromConstant, kFromAddress };
// The register files of the control word.
enum DestinationFile : uint32_t {
  kToTemporary = 0,
  // Codes 1 and 2 have no entry here, so a write that names them ends as a fault.
  kToAddress = 3,
  kToPosition,
  kToColour,
  kToTexCoord,
  kToFog,
  kToPointSize
};

uint32_t Field(uint32_t word, int low, int bits) { return word >> low & ((1u << bits) - 1); }

Vector Of(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}
Vector Splat(double value) { return Of(value, value, value, value); }

// Joins the two code banks into one run of slots: slot 63 lies at 0x0BF and slot 64 at 0x180.
uint32_t CodeSlot(uint32_t slot) {
  return slot < kCodeBankSlots ? kCodeBanks[0] + slot : kCodeBanks[1] + slot - kCodeBankSlots;
}
uint32_t ConstantSlot(uint32_t slot) {
  return slot < kConstantBankSlots ? kConstantBanks[0] + slot : kConstantBanks[1] + slot - kConstantBankSlots;
}

class Engine {
 public:
  Engine(const VertexProgramRun& run, VertexOutputs& outputs) : run_(run), outputs_(outputs) {
    temporaries_.fill(Vector{});
  }

  // Both ends of the range are included: 0x00300002 runs slots 2 and 3, at 0x082 and 0x083. The
  // position slot in the middle ten bits is not consulted.
  std::string Execute() {
    const uint32_t first = Field(run_.programRange, 0, 10), last = Field(run_.programRange, 20, 10);
    if (last < first || last >= 2 * kCodeBankSlots) return "a program range of " + Hex(run_.programRange);
    for (uint32_t slot = first; slot <= last && fault_.empty(); ++slot) Step(Words(CodeSlot(slot)));
    return fault_;
  }

 private:
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
  }

  std::array<uint32_t, 4> Words(uint32_t slot) const {
    std::array<uint32_t, 4> words{};
    // Instructions share the float memory with constants, so their bits are taken as they are; a
    // numeric conversion would destroy them.
    for (uint32_t i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(run_.memory[4 * slot + i]);
    return words;
  }

  Vector Memory(uint32_t slot) const {
    return {run_.memory[4 * slot], run_.memory[4 * slot + 1], run_.memory[4 * slot + 2], run_.memory[4 * slot + 3]};
  }

  // A case that breaks out of the switch is a fault, and its operand reads zeros for the rest of
  // the step. A direct constant index past the count faults, whereas a relative one returns zeros
  // without a fault.
  Vector Register(uint32_t word) {
    const uint32_t file = vertex_alu::operand::FileOf(word);
    const uint32_t index = vertex_alu::operand::IndexOf(word);
    switch (file) {
      case kFromTemporary:
        if (index < kTemporaries) return temporaries_[index];
        break;
      case kFromInput:
        if (index < kInputRegisters) return run_.inputs[index];
        break;
      case kFromConstant: {
        const uint32_t count = Field(run_.constantRange, 16, 8);
        int64_t at = index;
        if (vertex_alu::operand::Relative(word)) {
          // An offset that leaves the program's constants reads zeros; this engine truncates the address lane.
          at += static_cast<int64_t>(std::trunc(double{address_[vertex_alu::operand::AddressLaneOf(word)]}));
          if (at < 0 || at >= count) return {};
        }
        // With a constant range of 0x00040060, the first constant is 96 and the count 4, so index
        // 2 is constant 98, at slot 0x102.
        if (at < count) return Memory(ConstantSlot(Field(run_.constantRange, 0, 8) + static_cast<uint32_t>(at)));
        break;
      }
      case kFromAddress: return address_;
      default: return {};  // the engine reads zeros from a file that it does not have
    }
    Fail("a read of register " + std::to_string(index) + " of file " + std::to_string(file));
    return {};
  }

  // A select past the last reads zero.
  Vector Operand(uint32_t word) {
    const Vector value = Register(word);
    Vector operand{};
    for (int lane = 0; lane < 4; ++lane) {
      if (vertex_alu::operand::SelectOf(word, lane) <= vertex_alu::operand::kLargestSelect) {
        operand[lane] = vertex_alu::operand::Pick(value, word, lane);
      }
    }
    return operand;
  }

  // The math unit reads the lanes of the first operand, and a dot product adds w and z first.
  bool Compute(uint32_t code, const Vector& a, const Vector& b, const Vector& c) {
    const double x = a[0], y = a[1], z = a[2], w = a[3];
    using namespace vertex_alu::opcode;
    switch (code) {
      case kDot4: {
        // A product of two floats is exact in double, so only the additions round, and their order
        // can change the last bits.
        const auto p = [&](int i) { return double{a[i]} * b[i]; };
        result_ = Splat(p(3) + p(2) + p(0) + p(1));
        return true;
      }
      case kClampedMultiply: {
        const double high = w * b[3], low = x * b[0];
        // The upper bound is tested first and on the w product, the lower bound on the x product.
        // If w gives 10 against a limit of 8, the result is 8 whatever x gives.
        result_ = Splat(high > c[3] ? c[3] : low <= c[0] ? c[0] : low);
        return true;
      }
      case kLogarithmParts: {
        // Zero has no finite logarithm, so the most negative float stands in for it.
        if (w == 0) {
          result_ = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
          return true;
        }
        const double magnitude = std::abs(w), logarithm = std::log(magnitude) / std::log(2.0);
        const double exponent = std::floor(logarithm);
        // For w = -10 the magnitude is 10: exponent 3, mantissa 10 / 8 = 1.25, logarithm about
        // 3.32.
        result_ = Of(exponent, magnitude / std::exp2(exponent), logarithm, 1.0);
        return true;
      }
      case kNaturalExponent: result_ = Splat(std::exp2(x * std::log2(std::exp(1.0)))); return true;
      case kLighting: {
        // The power is held to -128 to 128, and a NaN fails both comparisons and becomes -128. The
        // third lane needs x and y both positive, so the power function never sees a negative
        // base.
        const double power = w >= kLightPowerLimit ? kLightPowerLimit : w > -kLightPowerLimit ? w : -kLightPowerLimit;
        result_ = Of(1.0, x > 0 ? x : 0.0, x > 0 && y > 0 ? std::pow(y, power) : 0.0, 1.0);
        return true;
      }
      case kPower: result_ = Splat(std::pow(x, z)); return true;
      case kReciprocalOrZero: result_ = Splat(x == 0 ? 0.0 : 1 / x); return true;
      case kReciprocalRootOrZero: result_ = Splat(x == 0 ? 0.0 : 1 / std::sqrt(x)); return true;
      case kScalarMultiply: result_ = Splat(x * y); return true;
      case kLogarithm2: result_ = Splat(w == 0 ? -FLT_MAX : std::log(w) / std::log(2.0)); return true;
      default: return vertex_alu::ComputeShared(code, a, b, c, result_);
    }
  }

  // Mask bits at or above `count` are ignored, which keeps one-lane outputs to x. The `written`
  // bits accumulate, so several instructions can fill one output lane by lane.
  void Write(uint32_t mask, float* lanes, uint32_t count, uint32_t* written = nullptr) {
    for (uint32_t lane = 0; lane < count; ++lane) {
      if (!(mask >> lane & 1)) continue;
      lanes[lane] = result_[lane];
      if (written) *written |= 1u << lane;
    }
  }
  void Write(uint32_t mask, VertexOutputs::Output& output, uint32_t count = 4) {
    Write(mask, output.value.data(), count, &output.written);
  }

  // All three operands are read before anything is written, so an instruction may overwrite its
  // own source. They are read even when the opcode uses fewer, so a bad register in an unused
  // operand still faults.
  void Step(const std::array<uint32_t, 4>& words) {
    if (vertex_alu::HasReservedBits(words.data())) return Fail("reserved bits in " + Hex(words[0]));
    const Vector a = Operand(words[1]), b = Operand(words[2]), c = Operand(words[3]);
    const auto [opcode, file, index, mask] = vertex_alu::ControlOf(words[0]);
    if (!Compute(opcode, a, b, c)) return Fail("an unknown opcode " + Hex(opcode));
    switch (file) {
      case kToTemporary:
        if (index < kTemporaries) return Write(mask, temporaries_[index].data(), 4);
        break;
      case kToAddress:
        if (index == 0) return Write(mask, address_.data(), 4);
        break;
      case kToPosition:
        if (index == 0) return Write(mask, outputs_.position);
        break;
      case kToColour:
        if (index < outputs_.colours.size()) return Write(mask, outputs_.colours[index]);
        break;
      case kToTexCoord:
        if (index < outputs_.texCoords.size()) return Write(mask, outputs_.texCoords[index]);
        break;
      case kToFog:
        if (index == 0) return Write(mask, outputs_.fog, 1);
        break;
      case kToPointSize:
        if (index == 0) return Write(mask, outputs_.pointSize, 1);
        break;
    }
    Fail("a write of register " + std::to_string(index) + " of file " + std::to_string(file));
  }

  void Fail(std::string what) {
    // Later faults of the same step, such as a bad write after a bad read, don't replace the
    // first.
    if (fault_.empty()) fault_ = "the vertex program makes " + std::move(what);
  }

  const VertexProgramRun& run_;
  VertexOutputs& outputs_;
  std::array<Vector, kTemporaries> temporaries_;
  // Starts at zero, so a relative read before any address write uses the plain index.
  Vector address_{};
  Vector result_{};
  std::string fault_;
};

}  // namespace

// Needs 2048 floats of memory and refuses a shorter span before reading it. `outputs` is not
// cleared here, so values and masks already in it remain where the program writes nothing.
std::string RunVertexProgram(const VertexProgramRun& run, VertexOutputs& outputs) {
  if (run.memory.size() < 4 * kMemorySlots) return "the vertex program has no memory";
  return Engine(run, outputs).Execute();
}

}  // namespace sim::g2
