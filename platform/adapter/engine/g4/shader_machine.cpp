#include "platform/adapter/engine/g4/shader_machine.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace sim::g4 {
namespace {

using Vector = ShaderMachine::Vector;

constexpr size_t kSlot = 12;
constexpr uint32_t kStepLimit = 1 << 16;        // Control-flow entries run, loops included.
constexpr uint32_t kSetTextureLod = 24;         // A fetch opcode.
constexpr uint32_t kBorderColourFraction = 16;  // A fetch opcode.

uint32_t Word(std::span<const std::byte> slot, uint32_t w) {
  uint32_t value;
  std::memcpy(&value, slot.data() + 4 * w, 4);
  return value;
}
uint32_t Bits(uint32_t word, uint32_t low, uint32_t width) { return word >> low & ((1ull << width) - 1); }
uint64_t Bits64(uint64_t value, uint32_t low, uint32_t width) { return value >> low & ((1ull << width) - 1); }

uint64_t CfEntry(std::span<const std::byte> image, uint32_t entry) {
  uint64_t value = 0;
  std::memcpy(&value, image.data() + 6 * entry, 6);
  return value;
}

float Clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }  // NaN stays

// The cube operation: of a direction, twice its major axis's length, the face it points at (+x, -x, +y, -y, +z,
// -z), and its place down and across that face before the division by the major axis.
Vector CubeFace(const Vector& d) {
  const float x = std::fabs(d[0]), y = std::fabs(d[1]), z = std::fabs(d[2]);
  if (x >= y && x >= z) return {2 * x, d[0] >= 0 ? 0.0f : 1.0f, -d[1], d[0] >= 0 ? -d[2] : d[2]};
  if (y >= z) return {2 * y, d[1] >= 0 ? 2.0f : 3.0f, d[1] >= 0 ? d[2] : -d[2], d[0]};
  return {2 * z, d[2] >= 0 ? 4.0f : 5.0f, -d[1], d[2] >= 0 ? d[0] : -d[0]};
}

}  // namespace

bool ShaderMachine::Fail(std::string why) {
  fault = std::move(why);
  return false;
}

bool ShaderMachine::Run(std::span<const std::byte> image) {
  exports.clear();
  fogShare.reset();
  allocations.clear();
  killed = false;
  fault.clear();
  a0_ = 0;
  predicate_ = true;
  textureLod_ = 0;
  loops_.clear();
  fetchedCoordinates.clear();
  const uint32_t entries = static_cast<uint32_t>(image.size() / 6);
  for (uint32_t entry = 0, steps = 0; steps < kStepLimit; ++entry, ++steps) {
    if (entry >= entries) return Fail("the program runs off the end of its image");
    const uint64_t cf = CfEntry(image, entry);
    switch (Bits64(cf, 44, 4)) {
      case 0: break;
      case 1:
        if (!Exec(image, cf)) return false;
        break;
      case 2: return Exec(image, cf);
      case 7: {
        if (Bits64(cf, 12, 4) != 0 || Bits64(cf, 21, 23) != 0) return Fail("reserved bits of a LOOP");
        const std::optional<uint32_t> end = LoopEnd(image, entry);
        if (!end) return false;
        const uint32_t constant = loopConstants[Bits64(cf, 16, 5)];
        const uint32_t count = Bits(constant, 0, 8);
        if (count == 0) {
          entry = *end;
          break;
        }
        loops_.push_back(
            {entry, count, static_cast<int32_t>(Bits(constant, 8, 8)), static_cast<int8_t>(Bits(constant, 16, 8))});
        break;
      }
      case 8: {
        if (loops_.empty()) return Fail("a LOOP_END without its LOOP");
        if (Bits64(cf, 12, 4) != 0 || Bits64(cf, 21, 23) != 0) return Fail("reserved bits of a LOOP_END");
        OpenLoop& loop = loops_.back();
        if (Bits64(cf, 16, 5) != Bits64(CfEntry(image, loop.entry), 16, 5)) {
          return Fail("a LOOP_END names another loop constant than its LOOP");
        }
        if (--loop.remaining == 0) {
          loops_.pop_back();
          break;
        }
        loop.index += loop.step;
        entry = loop.entry;
        break;
      }
      case 12:
        allocations[static_cast<uint32_t>(Bits64(cf, 41, 2))] = static_cast<uint32_t>(Bits64(cf, 0, 3)) + 1;
        break;
      default: return Fail("control-flow opcode " + std::to_string(Bits64(cf, 44, 4)));
    }
  }
  return Fail("too many steps");
}

// The LOOP_END of the LOOP at `loop`, found by nesting, once both address fields agree with what lies around them.
std::optional<uint32_t> ShaderMachine::LoopEnd(std::span<const std::byte> image, uint32_t loop) {
  const uint32_t entries = static_cast<uint32_t>(image.size() / 6);
  // The slot of the first clause at or after `entry`, if a clause follows.
  const auto clauseAt = [&](uint32_t entry) -> std::optional<uint64_t> {
    for (; entry < entries; ++entry) {
      const uint64_t cf = CfEntry(image, entry);
      const uint64_t opcode = Bits64(cf, 44, 4);
      if (opcode == 1 || opcode == 2) return Bits64(cf, 0, 12);
    }
    return std::nullopt;
  };
  uint32_t depth = 0;
  for (uint32_t entry = loop + 1; entry < entries; ++entry) {
    const uint64_t cf = CfEntry(image, entry);
    const uint64_t opcode = Bits64(cf, 44, 4);
    if (opcode == 7) ++depth;
    if (opcode != 8) continue;
    if (depth-- != 0) continue;
    const uint64_t loopAddress = Bits64(CfEntry(image, loop), 0, 12);
    const std::optional<uint64_t> body = clauseAt(loop + 1), behind = clauseAt(entry + 1);
    if (!body || Bits64(cf, 0, 12) != *body) return Fail("a LOOP_END that does not name its body"), std::nullopt;
    if (behind && loopAddress != *behind) return Fail("a LOOP that does not name what follows it"), std::nullopt;
    return entry;
  }
  return Fail("a LOOP without its LOOP_END"), std::nullopt;
}

bool ShaderMachine::Exec(std::span<const std::byte> image, uint64_t cf) {
  const uint32_t address = static_cast<uint32_t>(Bits64(cf, 0, 12));
  const uint32_t count = static_cast<uint32_t>(Bits64(cf, 12, 4));
  const uint32_t serialize = static_cast<uint32_t>(Bits64(cf, 16, 18));
  if (Bits64(cf, 34, 10) != 0) return Fail("reserved or addressing bits of an EXEC");
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kSlot * (size_t{address} + i);
    if (at + kSlot > image.size()) return Fail("a clause leaves the image");
    const std::span<const std::byte> slot = image.subspan(at, kSlot);
    if (!((serialize >> 2 * i & 1) != 0 ? Fetch(slot) : Alu(slot))) return false;
  }
  return true;
}

bool ShaderMachine::Alu(std::span<const std::byte> slot) {
  const uint32_t w0 = Word(slot, 0), w1 = Word(slot, 1), w2 = Word(slot, 2);
  if (Bits(w1, 28, 1) != 0 && predicate_ != (Bits(w1, 27, 1) != 0)) return true;
  const bool literal = Bits(w1, 29, 3) == 1;
  const bool relativeA0 = Bits(w1, 29, 1) != 0;

  // Sources 1-3, each after its swizzle, absolute value and negation.
  std::array<Vector, 3> raw{};
  std::array<Vector, 3> value{};
  std::array<bool, 3> absolutes{};
  uint32_t constantSources = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t byte = Bits(w2, 16 - 8 * k, 8);
    const bool temporary = Bits(w2, 31 - k, 1) != 0;
    bool absolute = false;
    Vector v;
    if (temporary) {
      int32_t index = static_cast<int32_t>(byte & 0x3F);
      if ((byte & 0x40) != 0) index += a0_;
      if (index < 0 || index >= 64) return Fail("a relative temporary outside the registers");
      v = registers[index];
      absolute = (byte & 0x80) != 0;
    } else {
      const bool first = constantSources++ == 0;
      const bool relative = Bits(w1, first ? 31 : 30, 1) != 0;
      int32_t index = static_cast<int32_t>(relative ? byte & 0x3F : byte);
      if (relative) index += relativeA0 ? a0_ : LoopIndex();
      absolute = first && Bits(w0, 7, 1) != 0;
      if (literal) {
        if (index < 0 || index >= 32) return Fail("a literal constant outside the block");
        v = literals[index];
      } else {
        if (index < 0 || index >= 256) return Fail("a constant outside the bank");
        v = constants[index];
      }
    }
    raw[k] = v;
    absolutes[k] = absolute;
    const uint32_t swizzle = Bits(w1, 16 - 8 * k, 8);
    const bool negate = Bits(w1, 26 - k, 1) != 0;
    for (uint32_t i = 0; i < 4; ++i) {
      float x = v[(i + Bits(swizzle, 2 * i, 2)) & 3];
      if (absolute) x = std::fabs(x);
      if (negate) x = -x;
      value[k][i] = x;
    }
  }

  // The vector half.
  const uint32_t vectorOp = Bits(w2, 24, 5);
  const uint32_t vectorMask = Bits(w0, 16, 4);
  const Vector &a = value[0], &b = value[1], &c = value[2];
  Vector vr{};
  bool setA0 = false;
  int32_t newA0 = 0;
  std::optional<bool> newPredicate;
  if (vectorMask != 0 && vectorOp >= 20 && vectorOp <= 23) {
    const float depth = a[0], compared = b[0];
    const bool holds = vectorOp == 20   ? compared == 0
                       : vectorOp == 21 ? compared != 0
                       : vectorOp == 22 ? compared > 0
                                        : compared >= 0;
    const bool runs = depth == 0 && holds;
    newPredicate = runs;
    vr.fill(runs ? 0.0f : depth + 1);
  } else if (vectorMask != 0) {
    const float dot3 = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    for (uint32_t i = 0; i < 4; ++i) {
      const float x = a[i], y = b[i], z = c[i];
      float r;
      switch (vectorOp) {
        case 0: r = x + y; break;
        case 1: r = x * y; break;
        case 2: r = x >= y ? x : y; break;
        case 3: r = x < y ? x : y; break;
        case 4: r = x == y ? 1.0f : 0.0f; break;
        case 5: r = x > y ? 1.0f : 0.0f; break;
        case 6: r = x >= y ? 1.0f : 0.0f; break;
        case 7: r = x != y ? 1.0f : 0.0f; break;
        case 8: r = x - std::floor(x); break;
        case 9: r = std::trunc(x); break;
        case 10: r = std::floor(x); break;
        case 11: r = x * y + z; break;
        case 12: r = x == 0 ? y : z; break;
        case 13: r = x >= 0 ? y : z; break;
        case 14: r = x > 0 ? y : z; break;
        case 15: r = dot3 + a[3] * b[3]; break;
        case 16: r = dot3; break;
        case 17: r = a[0] * b[0] + a[1] * b[1] + c[0]; break;
        case 18: r = CubeFace(a)[i]; break;
        case 19: r = std::fmax(std::fmax(a[0], a[1]), std::fmax(a[2], a[3])); break;
        case 24: r = x == y ? 0.0f : 1.0f; break;
        case 25: r = x > y ? 0.0f : 1.0f; break;
        case 26: r = x >= y ? 0.0f : 1.0f; break;
        case 27: r = x != y ? 0.0f : 1.0f; break;
        case 28: r = i == 0 ? 1.0f : i == 1 ? x * y : i == 2 ? x : y; break;
        case 29:
          r = x;
          setA0 = true;
          newA0 = static_cast<int32_t>(std::floor(a[0] + 0.5f));
          break;
        default: return Fail("vector opcode " + std::to_string(vectorOp));
      }
      vr[i] = r;
      if (vectorOp >= 24 && vectorOp <= 27 && (vectorMask >> i & 1) != 0 && r != 0) killed = true;
    }
  }

  // The scalar half: its first operand counted from w, its second from x, both of source 3.
  const uint32_t scalarOp = Bits(w0, 26, 6);
  const uint32_t scalarMask = Bits(w0, 20, 4);
  const uint32_t swizzle3 = Bits(w1, 0, 8);
  const auto scalarOperand = [&](uint32_t component) {
    float x = raw[2][component & 3];
    if (absolutes[2]) x = std::fabs(x);
    return Bits(w1, 24, 1) != 0 ? -x : x;
  };
  const float s0 = scalarOperand(3 + Bits(swizzle3, 6, 2));
  const float s1 = scalarOperand(Bits(swizzle3, 0, 2));
  float sr = 0;
  if (scalarMask != 0) {
    switch (scalarOp) {
      case 0: sr = s0 + s1; break;
      case 1: sr = s0 + previousScalar_; break;
      case 2: sr = s0 * s1; break;
      case 3: sr = s0 * previousScalar_; break;
      case 5: sr = s0 >= s1 ? s0 : s1; break;
      case 6: sr = s0 < s1 ? s0 : s1; break;
      case 7: sr = s0 == 0 ? 1.0f : 0.0f; break;
      case 8: sr = s0 > 0 ? 1.0f : 0.0f; break;
      case 9: sr = s0 >= 0 ? 1.0f : 0.0f; break;
      case 10: sr = s0 != 0 ? 1.0f : 0.0f; break;
      case 11: sr = s0 - std::floor(s0); break;
      case 12: sr = std::trunc(s0); break;
      case 13: sr = std::floor(s0); break;
      case 14: sr = std::exp2(s0); break;
      case 15: {
        sr = std::log2(s0);
        if (std::isinf(sr) && sr < 0) sr = -std::numeric_limits<float>::max();
        break;
      }
      case 16: sr = std::log2(s0); break;
      case 17:
      case 18:
      case 19: {
        sr = 1.0f / s0;
        if (scalarOp != 19 && std::isinf(sr)) sr = std::copysign(std::numeric_limits<float>::max(), sr);
        break;
      }
      case 20:
      case 21:
      case 22: {
        sr = 1.0f / std::sqrt(s0);
        if (scalarOp != 22 && std::isinf(sr)) sr = std::numeric_limits<float>::max();
        break;
      }
      case 23:
      case 24:
        setA0 = true;
        newA0 = static_cast<int32_t>(scalarOp == 23 ? std::floor(s0 + 0.5f) : std::floor(s0));
        sr = s0;
        break;
      case 25: sr = s0 - s1; break;
      case 26: sr = s0 - previousScalar_; break;
      case 35: sr = s0 == 0 ? 0.0f : 1.0f; break;  // masks, as the vector ones
      case 36: sr = s0 > 0 ? 0.0f : 1.0f; break;
      case 37: sr = s0 >= 0 ? 0.0f : 1.0f; break;
      case 38: sr = s0 != 0 ? 0.0f : 1.0f; break;
      case 39: sr = s0 == 1 ? 0.0f : 1.0f; break;
      case 27:
      case 28:
      case 29:
      case 30: {
        const bool holds = scalarOp == 27 ? s0 == 0 : scalarOp == 28 ? s0 != 0 : scalarOp == 29 ? s0 > 0 : s0 >= 0;
        newPredicate = holds;
        sr = holds ? 0.0f : 1.0f;
        break;
      }
      case 31:
        sr = s0 == 0 ? 1.0f : s0 == 1 ? 0.0f : s0;
        newPredicate = sr == 0;
        break;
      case 32:
        sr = s0 > 1 ? s0 - 1 : 0.0f;
        newPredicate = sr == 0;
        break;
      case 33:
        sr = std::numeric_limits<float>::max();
        newPredicate = false;
        break;
      case 34:
        sr = s0;
        newPredicate = s0 == 0;
        break;
      case 40: sr = std::sqrt(s0); break;
      default: return Fail("scalar opcode " + std::to_string(scalarOp));
    }
    previousScalar_ = sr;
    if (scalarOp >= 35 && scalarOp <= 39 && sr != 0) killed = true;
  }

  // Both halves read before either writes.
  const bool exported = Bits(w0, 15, 1) != 0;
  const auto write = [&](uint32_t field, bool relative, uint32_t mask, bool clamp, const Vector& result) {
    int32_t index = static_cast<int32_t>(field);
    if (relative) index += a0_;
    Vector* target;
    if (exported) {
      target = &exports[static_cast<uint32_t>(index)];
    } else {
      if (index < 0 || index >= 64) return false;
      target = &registers[index];
    }
    for (uint32_t i = 0; i < 4; ++i) {
      if ((mask >> i & 1) != 0) (*target)[i] = clamp ? Clamp01(result[i]) : result[i];
    }
    return true;
  };
  if (vectorMask != 0 && !write(Bits(w0, 0, 6), Bits(w0, 6, 1) != 0, vectorMask, Bits(w0, 24, 1) != 0, vr)) {
    return Fail("a relative destination outside the registers");
  }
  const bool fogShare = exported && Bits(w0, 14, 1) == 0 && Bits(w0, 8, 6) == kFoggedColourExport;
  if (scalarMask != 0 && fogShare) {
    this->fogShare = Bits(w0, 25, 1) != 0 ? Clamp01(sr) : sr;
  } else if (scalarMask != 0 &&
             !write(Bits(w0, 8, 6), Bits(w0, 14, 1) != 0, scalarMask, Bits(w0, 25, 1) != 0, Vector{sr, sr, sr, sr})) {
    return Fail("a relative destination outside the registers");
  }
  if (setA0) a0_ = newA0;
  if (newPredicate) predicate_ = *newPredicate;
  return true;
}

bool ShaderMachine::Fetch(std::span<const std::byte> slot) {
  const uint32_t w0 = Word(slot, 0), w1 = Word(slot, 1), w2 = Word(slot, 2);
  const uint32_t opcode = Bits(w0, 0, 5);
  const uint32_t source = Bits(w0, 5, 6);
  const uint32_t dest = Bits(w0, 12, 6);
  const uint32_t constant = Bits(w0, 20, 5);
  if (Bits(w0, 18, 1) != 0 || Bits(w0, 11, 1) != 0) return Fail("relative fetch registers");
  if (Bits(w1, 31, 1) != 0 && predicate_ != (Bits(w2, 31, 1) != 0)) return true;
  Vector fetched{0, 0, 0, 1};
  if (opcode == 0) {
    if (!fetchWord) return Fail("a fetch from stream " + std::to_string(constant) + ", which has no data");
    const float indexValue = registers[source][Bits(w0, 30, 2)];
    const auto index = static_cast<uint32_t>(indexValue);
    const uint32_t at = index * Bits(w2, 0, 8) + Bits(w2, 8, 23);
    const uint32_t format = Bits(w1, 16, 6);
    const bool isSigned = Bits(w1, 12, 1) != 0, integer = Bits(w1, 13, 1) != 0;
    const auto dword = [&](uint32_t k) { return fetchWord(constant, at + k); };
    const auto normalise = [&](uint32_t bits, uint32_t width) {
      if (isSigned) {
        const int32_t v = static_cast<int32_t>(bits << (32 - width)) >> (32 - width);
        return integer ? float(v) : std::fmax(float(v) / float((1u << (width - 1)) - 1), -1.0f);
      }
      return integer ? float(bits) : float(bits) / float((1ull << width) - 1);
    };
    uint32_t dwords = 0;
    switch (format) {
      case 36: dwords = 1; break;
      case 37: dwords = 2; break;
      case 38: dwords = 4; break;
      case 6:
      case 7:
      case 25: dwords = 1; break;
      case 26: dwords = 2; break;
      default: return Fail("vertex data format " + std::to_string(format));
    }
    std::array<uint32_t, 4> raw{};
    for (uint32_t k = 0; k < dwords; ++k) {
      const std::optional<uint32_t> read = dword(k);
      if (!read) return Fail("a fetch past the end of its stream");
      raw[k] = *read;
    }
    switch (format) {
      case 36:
      case 37:
      case 38:
        for (uint32_t k = 0; k < dwords; ++k) fetched[k] = std::bit_cast<float>(raw[k]);
        break;
      case 6:
        for (uint32_t k = 0; k < 4; ++k) fetched[k] = normalise(raw[0] >> 8 * k & 0xFF, 8);
        break;
      case 7:
        for (uint32_t k = 0; k < 3; ++k) fetched[k] = normalise(raw[0] >> 10 * k & 0x3FF, 10);
        fetched[3] = normalise(raw[0] >> 30, 2);
        break;
      case 25:
        for (uint32_t k = 0; k < 2; ++k) fetched[k] = normalise(raw[0] >> 16 * k & 0xFFFF, 16);
        break;
      case 26:
        for (uint32_t k = 0; k < 4; ++k) fetched[k] = normalise(raw[k / 2] >> 16 * (k % 2) & 0xFFFF, 16);
        break;
    }
  } else if (opcode == kSetTextureLod) {
    // The level of detail that later fetches may read in place of their own; it writes no register.
    textureLod_ = registers[source][Bits(w0, 26, 2)];
    return true;
  } else if (opcode == 1 || opcode == 4 || opcode == kBorderColourFraction) {
    const auto& read = opcode == kBorderColourFraction ? borderShare : sample;
    if (!read) return Fail("a texture fetch without a sampler");
    Vector coordinates = registers[source];
    Vector swizzled{0, 0, 0, coordinates[3]};
    for (uint32_t k = 0; k < 3; ++k) swizzled[k] = coordinates[Bits(w0, 26 + 2 * k, 2)];
    const bool registerLod = Bits(w1, 29, 2) != 0;
    // Without the computed level of detail the fetch reads the base level, as a magnification would.
    const bool computedLod = Bits(w1, 28, 1) != 0;
    const size_t nth = fetchedCoordinates.size();
    fetchedCoordinates.push_back({swizzled[0], swizzled[1], swizzled[2]});
    Gradient change;
    for (uint32_t axis = 0; axis < 2 && computedLod; ++axis) {
      const std::vector<Coordinates>* there = neighbourFetches[axis];
      if (there == nullptr || nth >= there->size()) continue;
      for (uint32_t k = 0; k < 3; ++k) (axis == 0 ? change.perX : change.perY)[k] = (*there)[nth][k] - swizzled[k];
    }
    fetched = read(constant, swizzled, change, registerLod ? std::optional<float>(textureLod_) : std::nullopt);
  } else {
    return Fail("fetch opcode " + std::to_string(opcode));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t select = Bits(w1, 3 * i, 3);
    if (select >= 6) continue;
    registers[dest][i] = select < 4 ? fetched[select] : select == 4 ? 0.0f : 1.0f;
  }
  return true;
}

}  // namespace sim::g4
