#include "platform/adapter/engine/g2/vertex_program.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace sim::g2 {
namespace {

constexpr uint32_t kTemporaries = 12;
constexpr double kLightPowerLimit = 128.0;

uint32_t Field(uint32_t word, int low, int bits) { return word >> low & ((1u << bits) - 1); }

Vector Of(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}
Vector Each(auto lane) { return Of(lane(0), lane(1), lane(2), lane(3)); }
Vector Splat(double value) { return Of(value, value, value, value); }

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
    for (uint32_t i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(run_.memory[4 * slot + i]);
    return words;
  }

  Vector Memory(uint32_t slot) const {
    return {run_.memory[4 * slot], run_.memory[4 * slot + 1], run_.memory[4 * slot + 2], run_.memory[4 * slot + 3]};
  }

  Vector Register(uint32_t word) {
    const uint32_t file = Field(word, 0, 4);
    const uint32_t index = Field(word, 5, 8);
    switch (file) {
      case 0:
        if (index < kTemporaries) return temporaries_[index];
        break;
      case 1:
        if (index < kInputRegisters) return run_.inputs[index];
        break;
      case 2: {
        const uint32_t count = Field(run_.constantRange, 16, 8);
        int64_t at = index;
        if (Field(word, 4, 1)) {
          // An offset that leaves the program's constants reads zeros.
          at += static_cast<int64_t>(std::trunc(double{address_[Field(word, 29, 2)]}));
          if (at < 0 || at >= count) return {};
        }
        if (at < count) return Memory(ConstantSlot(Field(run_.constantRange, 0, 8) + static_cast<uint32_t>(at)));
        break;
      }
      case 3: return address_;
      default: return {};  // the engine reads zeros from a file that it does not have
    }
    Fail("a read of register " + std::to_string(index) + " of file " + std::to_string(file));
    return {};
  }

  Vector Operand(uint32_t word) {
    const Vector value = Register(word);
    Vector operand{};
    for (uint32_t lane = 0; lane < 4; ++lane) {
      const uint32_t select = Field(word, 13 + 3 * static_cast<int>(lane), 3);
      if (select > 5) continue;
      const float picked = select < 4 ? value[select] : select == 4 ? 0.0f : 1.0f;
      operand[lane] = Field(word, 25 + static_cast<int>(lane), 1) ? -picked : picked;
    }
    return operand;
  }

  bool Compute(uint32_t opcode, const Vector& a, const Vector& b, const Vector& c) {
    const auto lanes = [&](auto f) {
      result_ = Each([&](int i) { return f(double{a[i]}, double{b[i]}, double{c[i]}); });
    };
    const double x = a[0], y = a[1], z = a[2], w = a[3];
    switch (opcode) {
      case 0x00:
      case 0x40: return true;
      case 0x01: {
        const auto p = [&](int i) { return double{a[i]} * b[i]; };
        result_ = Splat(p(3) + p(2) + p(0) + p(1));
        return true;
      }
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
      case 0x0B: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
      case 0x0C: {
        const double high = w * b[3], low = x * b[0];
        result_ = Splat(high > c[3] ? c[3] : low <= c[0] ? c[0] : low);
        return true;
      }
      case 0x0D: lanes([](double p, double, double) { return std::floor(p); }); return true;
      case 0x0E: lanes([](double p, double, double) { return std::floor(p + 0.5); }); return true;
      case 0x41: result_ = Of(std::exp2(std::floor(w)), w - std::floor(w), std::exp2(w), 1.0); return true;
      case 0x42: {
        if (w == 0) {
          result_ = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
          return true;
        }
        const double magnitude = std::abs(w), logarithm = std::log(magnitude) / std::log(2.0);
        const double exponent = std::floor(logarithm);
        result_ = Of(exponent, magnitude / std::exp2(exponent), logarithm, 1.0);
        return true;
      }
      case 0x43: result_ = Splat(std::exp2(x * std::log2(std::exp(1.0)))); return true;
      case 0x44: {
        const double power = w >= kLightPowerLimit ? kLightPowerLimit : w > -kLightPowerLimit ? w : -kLightPowerLimit;
        result_ = Of(1.0, x > 0 ? x : 0.0, x > 0 && y > 0 ? std::pow(y, power) : 0.0, 1.0);
        return true;
      }
      case 0x45: result_ = Splat(std::pow(x, z)); return true;
      case 0x46: result_ = Splat(w == 0 ? FLT_MAX : 1 / w); return true;
      case 0x47: result_ = Splat(x == 0 ? 0.0 : 1 / x); return true;
      case 0x48: result_ = Splat(w == 0 ? FLT_MAX : 1 / std::sqrt(w)); return true;
      case 0x49: result_ = Splat(x == 0 ? 0.0 : 1 / std::sqrt(x)); return true;
      case 0x4A: result_ = Splat(x * y); return true;
      case 0x4B: result_ = Splat(std::exp2(w)); return true;
      case 0x4C: result_ = Splat(w == 0 ? -FLT_MAX : std::log(w) / std::log(2.0)); return true;
    }
    return false;
  }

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

  void Step(const std::array<uint32_t, 4>& words) {
    const uint32_t control = words[0];
    if (Field(control, 12, 1) || Field(control, 24, 8) || Field(words[1] | words[2] | words[3], 31, 1)) {
      return Fail("reserved bits in " + Hex(control));
    }
    const Vector a = Operand(words[1]), b = Operand(words[2]), c = Operand(words[3]);
    const uint32_t opcode = Field(control, 0, 8);
    if (!Compute(opcode, a, b, c)) return Fail("an unknown opcode " + Hex(opcode));
    const uint32_t index = Field(control, 13, 7), mask = Field(control, 20, 4);
    switch (Field(control, 8, 4)) {
      case 0:
        if (index < kTemporaries) return Write(mask, temporaries_[index].data(), 4);
        break;
      case 3:
        if (index == 0) return Write(mask, address_.data(), 4);
        break;
      case 4:
        if (index == 0) return Write(mask, outputs_.position);
        break;
      case 5:
        if (index < outputs_.colours.size()) return Write(mask, outputs_.colours[index]);
        break;
      case 6:
        if (index < outputs_.texCoords.size()) return Write(mask, outputs_.texCoords[index]);
        break;
      case 7:
        if (index == 0) return Write(mask, outputs_.fog, 1);
        break;
      case 8:
        if (index == 0) return Write(mask, outputs_.pointSize, 1);
        break;
    }
    Fail("a write of register " + std::to_string(index) + " of file " + std::to_string(Field(control, 8, 4)));
  }

  void Fail(std::string what) {
    if (fault_.empty()) fault_ = "the vertex program makes " + std::move(what);
  }

  const VertexProgramRun& run_;
  VertexOutputs& outputs_;
  std::array<Vector, kTemporaries> temporaries_;
  Vector address_{};
  Vector result_{};
  std::string fault_;
};

}  // namespace

std::string RunVertexProgram(const VertexProgramRun& run, VertexOutputs& outputs) {
  if (run.memory.size() < 4 * kMemorySlots) return "the vertex program has no memory";
  return Engine(run, outputs).Execute();
}

}  // namespace sim::g2
