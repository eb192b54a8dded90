#include "platform/adapter/engine/g3/vertex_engine.h"

#include <bit>
#include <cfloat>
#include <cmath>

#include "platform/adapter/engine/g3/registers.h"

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
    const uint32_t index = Field(word, 12, 5);
    switch (Field(word, 3, 0)) {
      case kFromTemporary:
        if (index < kTemporaries) return temporaries_[index];
        break;
      case kFromInput:
        if (index < kInputs) return inputs_[index];
        break;
      case kFromConstant: {
        const uint32_t count = Field(constantControl_, 23, 16), base = Field(constantControl_, 7, 0);
        int64_t at = index;
        // An offset that leaves the program's constants reads zeros.
        if (Flag(word, 4)) at += static_cast<int64_t>(std::floor(double{address_[Field(word, 30, 29)]}));
        if (at < 0 || at >= count || base + at >= kConstantSlots) return {};
        return Slot(kInstructionSlots + base + static_cast<uint32_t>(at));
      }
      default: break;
    }
    Fail("a read of register " + std::to_string(index) + " of kind " + std::to_string(Field(word, 3, 0)));
    return {};
  }

  Vector Operand(uint32_t word) {
    const Vector value = Register(word);
    Vector operand{};
    for (int lane = 0; lane < 4; ++lane) {
      const uint32_t select = Field(word, 15 + 3 * lane, 13 + 3 * lane);
      if (select > 5) Fail("a select of " + std::to_string(select));
      const float picked = select < 4 ? value[select] : select == 4 ? 0.0f : 1.0f;
      operand[lane] = Flag(word, 25 + lane) ? -picked : picked;
    }
    return operand;
  }

  // The operands that an operation reads, a bit each; a word that it does not read may hold anything.
  static uint32_t OperandsRead(uint32_t opcode) {
    switch (opcode) {
      case 0x00:
      case 0x40: return 0b000;
      case 0x06:
      case 0x0D:
      case 0x0E:
      case 0x41:
      case 0x42:
      case 0x46:
      case 0x47:
      case 0x48:
      case 0x49:
      case 0x4B:
      case 0x4C: return 0b001;
      case 0x43: return 0b100;
      case 0x45:
      case 0x4F: return 0b101;
      case 0x04:
      case 0x0B:
      case 0x0C:
      case 0x44:
      case 0x80:
      case 0x81: return 0b111;
      default: return 0b011;
    }
  }

  // The math unit's operations read the last lane of each operand.
  bool Compute(uint32_t opcode, const Vector& a, const Vector& b, const Vector& c) {
    const auto lanes = [&](auto f) {
      for (int i = 0; i < 4; ++i) result_[i] = static_cast<float>(f(double{a[i]}, double{b[i]}, double{c[i]}));
    };
    const double y = a[1], z = a[2], w = a[3];
    switch (opcode) {
      case 0x00:
      case 0x40: return true;
      case 0x01:
        result_ = Splat(double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2] + double{w} * b[3]);
        return true;
      case 0x02: lanes([](double p, double q, double) { return p * q; }); return true;
      case 0x03: lanes([](double p, double q, double) { return p + q; }); return true;
      case 0x04:
      case 0x80: lanes([](double p, double q, double r) { return p * q + r; }); return true;
      case 0x05: result_ = Of(1.0, y * b[1], z, b[3]); return true;
      case 0x06: lanes([](double p, double, double) { return p - std::floor(p); }); return true;
      case 0x07: lanes([](double p, double q, double) { return p > q ? p : q; }); return true;
      case 0x08: lanes([](double p, double q, double) { return p < q ? p : q; }); return true;
      case 0x09: lanes([](double p, double q, double) { return p >= q ? 1.0 : 0.0; }); return true;
      case 0x0A: lanes([](double p, double q, double) { return p < q ? 1.0 : 0.0; }); return true;
      case 0x0B:
      case 0x81: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
      // Clamped to the third operand's x below and its w above.
      case 0x0C:
        lanes([&](double p, double q, double) { return std::clamp(p * q, double{c[0]}, double{c[3]}); });
        return true;
      case 0x0D: lanes([](double p, double, double) { return std::floor(p); }); return true;
      case 0x0E: lanes([](double p, double, double) { return std::floor(p + 0.5); }); return true;
      case 0x41: result_ = Of(std::exp2(std::floor(w)), w - std::floor(w), std::exp2(w), 1.0); return true;
      case 0x42: {
        if (w == 0) {
          result_ = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
          return true;
        }
        const double magnitude = std::abs(w), logarithm = std::log2(magnitude), exponent = std::floor(logarithm);
        result_ = Of(exponent, magnitude / std::exp2(exponent), logarithm, 1.0);
        return true;
      }
      case 0x43: result_ = Splat(std::exp(double{c[3]})); return true;
      // From N.H, N.L and the exponent, each the w of its operand: 1, the diffuse and the specular factor, 1.
      case 0x44: {
        const double nh = a[3], nl = b[3], power = std::clamp(double{c[3]}, -kLightPowerLimit, kLightPowerLimit);
        result_ = Of(1.0, nl > 0 ? nl : 0.0, nl > 0 && nh > 0 ? std::pow(nh, power) : 0.0, 1.0);
        return true;
      }
      // A power's exponent is the third operand's.
      case 0x45: result_ = Splat(std::pow(w, double{c[3]})); return true;
      case 0x46: result_ = Splat(w == 0 ? FLT_MAX : 1 / w); return true;
      case 0x47: result_ = Splat(w == 0 ? 0.0 : 1 / w); return true;
      case 0x48: result_ = Splat(w == 0 ? FLT_MAX : 1 / std::sqrt(w)); return true;
      case 0x49: result_ = Splat(w == 0 ? 0.0 : 1 / std::sqrt(w)); return true;
      case 0x4A: result_ = Splat(w * b[3]); return true;
      case 0x4B: result_ = Splat(std::exp2(w)); return true;
      case 0x4C: result_ = Splat(w == 0 ? -FLT_MAX : std::log2(w)); return true;
      case 0x4F: result_ = Splat(std::clamp(std::pow(w, double{c[3]}), 0.0, 1.0)); return true;
      default: return false;
    }
  }

  void Write(uint32_t mask, Vector& target) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      if (mask >> lane & 1) target[lane] = result_[lane];
    }
  }

  void Step(const uint32_t* words) {
    const uint32_t control = words[0];
    if (Flag(control, 12) || Field(control, 31, 24) != 0 || ((words[1] | words[2] | words[3]) >> 31) != 0) {
      return Fail("reserved bits in " + Hex(control));
    }
    const uint32_t opcode = Field(control, 7, 0);
    const uint32_t read = OperandsRead(opcode);
    const auto fetch = [&](uint32_t n) { return read >> n & 1 ? Operand(words[1 + n]) : Vector{}; };
    const Vector a = fetch(0), b = fetch(1), c = fetch(2);
    if (!Compute(opcode, a, b, c)) return Fail("an opcode " + Hex(opcode) + " that the engine does not know");
    const uint32_t index = Field(control, 19, 13), mask = Field(control, 23, 20);
    switch (Field(control, 11, 8)) {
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
          if (Field(control, 11, 8) == kOutputToo) result_ = Splat(result_[0]);
          return Write(mask, outputs_.registers[index]);
        }
        break;
      default: break;
    }
    Fail("a write of register " + std::to_string(index) + " of kind " + std::to_string(Field(control, 11, 8)));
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
