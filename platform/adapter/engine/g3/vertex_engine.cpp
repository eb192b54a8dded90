#include "platform/adapter/engine/g3/vertex_engine.h"

#include <bit>
#include <cfloat>
#include <cmath>

#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/vertex_alu.h"

namespace sim::g3 {
namespace {

constexpr uint32_t kTemporaries = 32;
constexpr double kLightPowerLimit = 128.0;

enum DestinationType : uint32_t { kTemporary, kAddress, kOutput, kOutputToo };
enum SourceType : uint32_t { kFromTemporary, kFromInput, kFromConstant };

Vector Of(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}
Vector Splat(double value) { return Of(value, value, value, value); }

class Program {
 public:
  Program(const std::vector<uint32_t>& memory, uint32_t constantControl, const std::array<Vector, kInputs>& inputs,
          VertexOutputs& outputs)
      : memory_(memory), constantControl_(constantControl), inputs_(inputs), outputs_(outputs) {}

  std::string Run(uint32_t first, uint32_t last) {
    if (last < first || last >= kInstructionSlots) return "a code range of " + Hex(first) + " to " + Hex(last);
    for (uint32_t slot = first; slot <= last && fault_.empty(); ++slot) Step(&memory_[4 * slot]);
    return fault_;
  }

 private:
  Vector Slot(uint32_t slot) const {
    Vector v;
    for (uint32_t i = 0; i < 4; ++i) v[i] = std::bit_cast<float>(memory_[4 * slot + i]);
    return v;
  }

  Vector Register(uint32_t word) {
    const uint32_t index = vertex_alu::operand::IndexOf(word);
    switch (vertex_alu::operand::FileOf(word)) {
      case kFromTemporary:
        if (index < kTemporaries) return temporaries_[index];
        break;
      case kFromInput:
        if (index < kInputs) return inputs_[index];
        break;
      case kFromConstant: {
        const uint32_t count = Field(constantControl_, 23, 16), base = Field(constantControl_, 7, 0);
        int64_t at = index;
        // An offset that leaves the program's constants reads zeros; this engine floors the address lane.
        if (vertex_alu::operand::Relative(word)) {
          at += static_cast<int64_t>(std::floor(double{address_[vertex_alu::operand::AddressLaneOf(word)]}));
        }
        if (at < 0 || at >= count || base + at >= kConstantSlots) return {};
        return Slot(kInstructionSlots + base + static_cast<uint32_t>(at));
      }
      default: break;
    }
    Fail("a read of register " + std::to_string(index) + " of kind " +
         std::to_string(vertex_alu::operand::FileOf(word)));
    return {};
  }

  Vector Operand(uint32_t word) {
    const Vector value = Register(word);
    Vector operand{};
    for (int lane = 0; lane < 4; ++lane) {
      const uint32_t select = vertex_alu::operand::SelectOf(word, lane);
      if (select > vertex_alu::operand::kLargestSelect) Fail("a select of " + std::to_string(select));
      operand[lane] = vertex_alu::operand::Pick(value, word, lane);
    }
    return operand;
  }

  // The operands that an operation reads, a bit each; a word that it does not read may hold anything.
  static uint32_t OperandsRead(uint32_t code) {
    using namespace vertex_alu::opcode;
    switch (code) {
      case kNop:
      case kMathNop: return 0b000;
      case kFraction:
      case kFloor:
      case kRound:
      case kExponentParts:
      case kLogarithmParts:
      case kReciprocal:
      case kReciprocalOrZero:
      case kReciprocalRoot:
      case kReciprocalRootOrZero:
      case kExponent2:
      case kLogarithm2: return 0b001;
      case kNaturalExponent: return 0b100;
      case kPower:
      case kSaturatedPower: return 0b101;
      case kMultiplyAdd:
      case kDoubleMultiplyAdd:
      case kClampedMultiply:
      case kLighting:
      case kMultiplyAddToo:
      case kDoubleMultiplyAddToo: return 0b111;
      default: return 0b011;
    }
  }

  // The math unit's operations read the last lane of each operand, and a dot product adds x to w in order.
  bool Compute(uint32_t code, const Vector& a, const Vector& b, const Vector& c) {
    const auto lanes = [&](auto f) {
      for (int i = 0; i < 4; ++i) result_[i] = static_cast<float>(f(double{a[i]}, double{b[i]}, double{c[i]}));
    };
    const double w = a[3];
    using namespace vertex_alu::opcode;
    switch (code) {
      case kDot4:
        result_ = Splat(double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2] + double{w} * b[3]);
        return true;
      case kDoubleMultiplyAddToo: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
      // Clamped to the third operand's x below and its w above.
      case kClampedMultiply:
        lanes([&](double p, double q, double) { return std::clamp(p * q, double{c[0]}, double{c[3]}); });
        return true;
      case kLogarithmParts: {
        if (w == 0) {
          result_ = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
          return true;
        }
        const double magnitude = std::abs(w), logarithm = std::log2(magnitude), exponent = std::floor(logarithm);
        result_ = Of(exponent, magnitude / std::exp2(exponent), logarithm, 1.0);
        return true;
      }
      case kNaturalExponent: result_ = Splat(std::exp(double{c[3]})); return true;
      // From N.H, N.L and the exponent, each the w of its operand: 1, the diffuse and the specular factor, 1.
      case kLighting: {
        const double nh = a[3], nl = b[3], power = std::clamp(double{c[3]}, -kLightPowerLimit, kLightPowerLimit);
        result_ = Of(1.0, nl > 0 ? nl : 0.0, nl > 0 && nh > 0 ? std::pow(nh, power) : 0.0, 1.0);
        return true;
      }
      // A power's exponent is the third operand's.
      case kPower: result_ = Splat(std::pow(w, double{c[3]})); return true;
      case kReciprocalOrZero: result_ = Splat(w == 0 ? 0.0 : 1 / w); return true;
      case kReciprocalRootOrZero: result_ = Splat(w == 0 ? 0.0 : 1 / std::sqrt(w)); return true;
      case kScalarMultiply: result_ = Splat(w * b[3]); return true;
      case kLogarithm2: result_ = Splat(w == 0 ? -FLT_MAX : std::log2(w)); return true;
      case kSaturatedPower: result_ = Splat(std::clamp(std::pow(w, double{c[3]}), 0.0, 1.0)); return true;
      default: return vertex_alu::ComputeShared(code, a, b, c, result_);
    }
  }

  void Write(uint32_t mask, Vector& target) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      if (mask >> lane & 1) target[lane] = result_[lane];
    }
  }

  void Step(const uint32_t* words) {
    if (vertex_alu::HasReservedBits(words)) return Fail("reserved bits in " + Hex(words[0]));
    const auto [opcode, file, index, mask] = vertex_alu::ControlOf(words[0]);
    const uint32_t read = OperandsRead(opcode);
    const auto fetch = [&](uint32_t n) { return read >> n & 1 ? Operand(words[1 + n]) : Vector{}; };
    const Vector a = fetch(0), b = fetch(1), c = fetch(2);
    if (!Compute(opcode, a, b, c)) return Fail("an opcode " + Hex(opcode) + " that the engine does not know");
    switch (file) {
      case kTemporary:
        if (index < kTemporaries) return Write(mask, temporaries_[index]);
        break;
      case kAddress:
        if (index == 0) return Write(mask, address_);
        break;
      case kOutput:
      case kOutputToo:
        if (index < kOutputs) {
          outputs_.written |= 1u << index;
          // The second form writes the result's x to each lane of its mask.
          if (file == kOutputToo) result_ = Splat(result_[0]);
          return Write(mask, outputs_.registers[index]);
        }
        break;
      default: break;
    }
    Fail("a write of register " + std::to_string(index) + " of kind " + std::to_string(file));
  }

  void Fail(std::string what) {
    if (fault_.empty()) fault_ = "the vertex program makes " + std::move(what);
  }

  const std::vector<uint32_t>& memory_;
  uint32_t constantControl_;
  const std::array<Vector, kInputs>& inputs_;
  VertexOutputs& outputs_;
  std::array<Vector, kTemporaries> temporaries_{};
  Vector address_{};
  Vector result_{};
  std::string fault_;
};

}  // namespace

VertexEngine::VertexEngine(Chip& chip) : chip_(chip), memory_(4 * kMemorySlots) {
  chip.OnWrite(reg::kVectorAddress, [this](const RegisterWrite& write) {
    address_ = write.value;
    lane_ = 0;
  });
  chip.OnWrite(reg::kVectorData, [this](const RegisterWrite& write) { WriteData(write.value); });
}

void VertexEngine::Reset() {
  std::ranges::fill(memory_, 0);
  address_ = lane_ = 0;
}

void VertexEngine::WriteData(uint32_t value) {
  if (address_ >= kMemorySlots) return chip_.Fault("a write past the end of the vector memory");
  memory_[4 * address_ + lane_] = value;
  if (++lane_ == 4) lane_ = 0, ++address_;
}

std::string VertexEngine::Run(const std::array<Vector, kInputs>& inputs, VertexOutputs& outputs) const {
  const uint32_t code = chip_.Stored(reg::kCodeControl);
  return Program(memory_, chip_.Stored(reg::kConstantControl), inputs, outputs)
      .Run(Field(code, 9, 0), Field(code, 29, 20));
}

std::vector<uint32_t> VertexEngine::Code() const {
  const uint32_t code = chip_.Stored(reg::kCodeControl);
  const uint32_t first = Field(code, 9, 0), last = std::min(Field(code, 29, 20), kInstructionSlots - 1);
  if (last < first) return {};
  return {memory_.begin() + 4 * first, memory_.begin() + 4 * (last + 1)};
}

std::vector<float> VertexEngine::Constants() const {
  std::vector<float> constants(4 * kConstantSlots);
  for (size_t i = 0; i < constants.size(); ++i) constants[i] = std::bit_cast<float>(memory_[4 * kInstructionSlots + i]);
  return constants;
}

Vector VertexEngine::ClipPlane(uint32_t plane) const {
  Vector v{};
  for (uint32_t i = 0; i < 4; ++i) v[i] = std::bit_cast<float>(memory_[4 * (kFirstClipPlaneSlot + plane) + i]);
  return v;
}

}  // namespace sim::g3
