#include "platform/adapter/engine/g4/program_run.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace sim::g4 {
namespace {

float Clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }  // NaN stays

// A register's four components as the processor holds them in one of its own registers, and their bits. A value is
// read from and written to memory whole: one stored in parts and then loaded whole waits for the parts.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = uint32_t __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));

Lanes Load(const Vector& v) {
  Lanes lanes;
  std::memcpy(&lanes, v.data(), sizeof lanes);
  return lanes;
}
void Store(Vector& v, Lanes lanes) { std::memcpy(v.data(), &lanes, sizeof lanes); }
Lanes Fill(float x) { return Lanes{x, x, x, x}; }
// 1 where the comparison holds, 0 elsewhere; or the other way round.
Lanes Where(LaneMask holds) { return holds ? Fill(1) : Fill(0); }
Lanes WhereNot(LaneMask holds) { return holds ? Fill(0) : Fill(1); }
Lanes Clamp01(Lanes x) { return x < 0 ? Fill(0) : x > 1 ? Fill(1) : x; }  // NaN stays

// The cube operation: of a direction, twice its major axis's length, the face it points at (+x, -x, +y, -y, +z,
// -z), and its place down and across that face before the division by the major axis.
Vector CubeFace(const Vector& d) {
  const float x = std::fabs(d[0]), y = std::fabs(d[1]), z = std::fabs(d[2]);
  if (x >= y && x >= z) return {2 * x, d[0] >= 0 ? 0.0f : 1.0f, -d[1], d[0] >= 0 ? -d[2] : d[2]};
  if (y >= z) return {2 * y, d[1] >= 0 ? 2.0f : 3.0f, d[1] >= 0 ? d[2] : -d[2], d[0]};
  return {2 * z, d[2] >= 0 ? 4.0f : 5.0f, -d[1], d[2] >= 0 ? d[0] : -d[0]};
}

// The register that a source reads through a0 or the loop index, before its swizzle; null where its address leaves
// the registers or bank.
[[gnu::noinline]] const Vector* ReadRelative(const AluSource& source, const ProgramBank& bank, const ProgramLane& lane,
                                             std::string_view& why) {
  int32_t index = source.index;
  switch (source.from) {
    case AluSource::From::kTemporary:
      if (source.byA0) index += lane.a0;
      if (index < 0 || index >= 64) return why = "a relative temporary outside the registers", nullptr;
      return &lane.registers[index];
    case AluSource::From::kLiteral:
      if (source.byA0) index += lane.a0;
      if (source.byLoop) index += lane.LoopIndex();
      if (index < 0 || index >= 32) return why = "a literal constant outside the block", nullptr;
      return &bank.literals[index];
    case AluSource::From::kConstant:
      if (source.byA0) index += lane.a0;
      if (source.byLoop) index += lane.LoopIndex();
      if (index < 0 || index >= 256) return why = "a constant outside the bank", nullptr;
      return &bank.constants[index];
  }
  return nullptr;
}

// The register that a source reads, before its swizzle; null where its address leaves the registers or bank.
[[gnu::always_inline]] inline const Vector* Read(const AluSource& source, const ProgramBank& bank,
                                                 const ProgramLane& lane, std::string_view& why) {
  if (source.relative) return ReadRelative(source, bank, lane, why);
  if (source.outside) return why = "a literal constant outside the block", nullptr;
  return source.from == AluSource::From::kTemporary  ? &lane.registers[source.index]
         : source.from == AluSource::From::kConstant ? &bank.constants[source.index]
                                                     : &bank.literals[source.index];
}

// The absolute value clears the sign and negation then flips it, as the machine does to the bits, NaN included.
float Modified(float x, uint32_t clear, uint32_t flip) {
  return std::bit_cast<float>((std::bit_cast<uint32_t>(x) & ~clear) ^ flip);
}

// A source's components after its swizzle and modifiers.
[[gnu::always_inline]] inline Lanes Swizzled(const AluSource& source, const Vector& v) {
  const Lanes picked{v[source.swizzle[0]], v[source.swizzle[1]], v[source.swizzle[2]], v[source.swizzle[3]]};
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneBits>(picked) & ~source.clearSign) ^ source.flipSign);
}

// Writes the components of `mask`, clamped to [0, 1] where asked, as one store of the whole register.
[[gnu::always_inline]] inline void WriteMasked(Vector& target, uint32_t mask, bool clamp, Lanes result) {
  if (clamp) result = Clamp01(result);
  if (mask != 0xF) {
    const LaneMask written{-int32_t(mask & 1), -int32_t(mask >> 1 & 1), -int32_t(mask >> 2 & 1), -int32_t(mask >> 3)};
    result = written ? result : Load(target);
  }
  Store(target, result);
}

// Each component of the vector half of opcode `op`, which is neither a predicate push nor refused. Sums of products
// add in order from x.
Lanes VectorResult(uint32_t op, Lanes a, Lanes b, Lanes c) {
  const auto each = [&](auto component) {
    return Lanes{component(a[0]), component(a[1]), component(a[2]), component(a[3])};
  };
  switch (op) {
    case 0: return a + b;
    case 1: return a * b;
    case 2: return a >= b ? a : b;
    case 3: return a < b ? a : b;
    case 4: return Where(a == b);
    case 5: return Where(a > b);
    case 6: return Where(a >= b);
    case 7: return Where(a != b);
    case 8: return each([](float x) { return x - std::floor(x); });
    case 9: return each([](float x) { return std::trunc(x); });
    case 10: return each([](float x) { return std::floor(x); });
    case 11: return a * b + c;
    case 12: return a == 0 ? b : c;
    case 13: return a >= 0 ? b : c;
    case 14: return a > 0 ? b : c;
    case 15: {
      const Lanes p = a * b;
      return Fill(p[0] + p[1] + p[2] + p[3]);
    }
    case 16: {
      const Lanes p = a * b;
      return Fill(p[0] + p[1] + p[2]);
    }
    case 17: return Fill(a[0] * b[0] + a[1] * b[1] + c[0]);
    case 18: return Load(CubeFace({a[0], a[1], a[2], a[3]}));
    case 19: return Fill(std::fmax(std::fmax(a[0], a[1]), std::fmax(a[2], a[3])));
    case 24: return WhereNot(a == b);
    case 25: return WhereNot(a > b);
    case 26: return WhereNot(a >= b);
    case 27: return WhereNot(a != b);
    case 28: return Lanes{1.0f, a[1] * b[1], a[2], b[3]};
    case 29: return a;
    default: return Fill(0);
  }
}

// A slot that copies its first source to its vector destination.
void Copy(const AluSlot& alu, const ProgramBank& bank, ProgramLane& lane) {
  const AluSource& source = alu.sources[0];
  std::string_view unused;
  const Vector& raw = *Read(source, bank, lane, unused);
  const Lanes copied = source.plain ? Load(raw) : Swizzled(source, raw);
  Vector& to = alu.exported ? lane.exports.At(alu.vectorDest) : lane.registers[alu.vectorDest];
  WriteMasked(to, alu.vectorMask, alu.vectorClamp, copied);
}

}  // namespace

bool RunAlu(const AluSlot& alu, const ProgramCode& code, const ProgramBank& bank, ProgramLane& lane) {
  if (alu.predicated && lane.predicate != alu.condition) return true;
  if (alu.copies) {
    Copy(alu, bank, lane);
    return true;
  }
  const auto fail = [&](std::string_view why) {
    lane.fault = why;
    return false;
  };

  // Sources 1-3, and the values that the vector half reads of them after swizzle and modifiers.
  std::array<const Vector*, 3> raw;
  std::array<Lanes, 3> value{};
  for (uint32_t k = 0; k < 3; ++k) {
    const AluSource& source = alu.sources[k];
    std::string_view why;
    raw[k] = Read(source, bank, lane, why);
    if (raw[k] == nullptr) return fail(why);
    if ((alu.vectorReads >> k & 1) != 0) value[k] = source.plain ? Load(*raw[k]) : Swizzled(source, *raw[k]);
  }

  // The vector half.
  const Lanes a = value[0], b = value[1], c = value[2];
  const uint32_t vectorOp = alu.vectorOp;
  Lanes vr = Fill(0);
  bool setA0 = false;
  int32_t newA0 = 0;
  std::optional<bool> newPredicate;
  if (alu.vectorMask != 0) {
    if (alu.vectorFault >= 0) return fail(code.Fault(alu.vectorFault));
    if (vectorOp >= 20 && vectorOp <= 23) {
      const float depth = a[0], compared = b[0];
      const bool holds = vectorOp == 20   ? compared == 0
                         : vectorOp == 21 ? compared != 0
                         : vectorOp == 22 ? compared > 0
                                          : compared >= 0;
      const bool runs = depth == 0 && holds;
      newPredicate = runs;
      vr = Fill(runs ? 0.0f : depth + 1);
    } else {
      vr = VectorResult(vectorOp, a, b, c);
      if (vectorOp == 29) {
        setA0 = true;
        newA0 = AddressFrom(std::floor(a[0] + 0.5f));
      }
      if (vectorOp >= 24 && vectorOp <= 27) {
        for (uint32_t i = 0; i < 4; ++i) {
          if ((alu.vectorMask >> i & 1) != 0 && vr[i] != 0) lane.killed = true;
        }
      }
    }
  }

  // The scalar half: its first operand counted from w, its second from x, both of source 3.
  const uint32_t scalarOp = alu.scalarOp;
  float sr = 0;
  if (alu.scalarMask != 0) {
    if (alu.scalarFault >= 0) return fail(code.Fault(alu.scalarFault));
    const AluSource& third = alu.sources[2];
    const uint32_t clear = third.clearSign, flip = third.flipSign;
    const float s0 = Modified((*raw[2])[alu.scalarFirst], clear, flip);
    const float s1 = Modified((*raw[2])[alu.scalarSecond], clear, flip);
    const float previous = lane.previousScalar;
    switch (scalarOp) {
      case 0: sr = s0 + s1; break;
      case 1: sr = s0 + previous; break;
      case 2: sr = s0 * s1; break;
      case 3: sr = s0 * previous; break;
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
        newA0 = AddressFrom(scalarOp == 23 ? std::floor(s0 + 0.5f) : std::floor(s0));
        sr = s0;
        break;
      case 25: sr = s0 - s1; break;
      case 26: sr = s0 - previous; break;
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
      default: break;
    }
    lane.previousScalar = sr;
    if (scalarOp >= 35 && scalarOp <= 39 && sr != 0) lane.killed = true;
  }

  // Both halves read before either writes.
  const auto target = [&](uint32_t field, bool relative) -> Vector* {
    int32_t index = static_cast<int32_t>(field);
    if (relative) index += lane.a0;
    if (alu.exported) return &lane.exports.At(static_cast<uint32_t>(index));
    return index >= 0 && index < 64 ? &lane.registers[index] : nullptr;
  };
  if (alu.vectorMask != 0) {
    Vector* to = target(alu.vectorDest, alu.vectorDestByA0);
    if (to == nullptr) return fail("a relative destination outside the registers");
    WriteMasked(*to, alu.vectorMask, alu.vectorClamp, vr);
  }
  if (alu.scalarMask != 0 && alu.fogShare) {
    lane.fogShare = alu.scalarClamp ? Clamp01(sr) : sr;
  } else if (alu.scalarMask != 0) {
    Vector* to = target(alu.scalarDest, alu.scalarDestByA0);
    if (to == nullptr) return fail("a relative destination outside the registers");
    WriteMasked(*to, alu.scalarMask, alu.scalarClamp, Fill(sr));
  }
  if (setA0) lane.a0 = newA0;
  if (newPredicate) lane.predicate = *newPredicate;
  return true;
}

void WriteFetched(const FetchSlot& fetch, const Vector& fetched, Vector& dest) {
  const auto chosen = [&](uint32_t i) {
    const uint32_t select = fetch.select[i];
    return select < 4 ? fetched[select] : select == 4 ? 0.0f : 1.0f;
  };
  const auto kept = [&](uint32_t i) { return fetch.select[i] >= 6 ? -1 : 0; };
  const Lanes written{chosen(0), chosen(1), chosen(2), chosen(3)};
  const LaneMask keeps{kept(0), kept(1), kept(2), kept(3)};
  Store(dest, keeps ? Load(dest) : written);
}

namespace {

// A field of `width` bits as a fetch reads it: a whole number, or a fraction of the field's largest value, signed
// fractions no lower than -1.
float Normalised(const FetchSlot& fetch, uint32_t bits, uint32_t width) {
  if (fetch.isSigned) {
    const int32_t v = static_cast<int32_t>(bits << (32 - width)) >> (32 - width);
    return fetch.integer ? float(v) : std::fmax(float(v) / float((1u << (width - 1)) - 1), -1.0f);
  }
  return fetch.integer ? float(bits) : float(bits) / float((1ull << width) - 1);
}

// Each byte as an unsigned and as a signed fraction, worked out once: colours are fetched as four of them.
struct ByteFractions {
  std::array<float, 256> ofUnsigned{}, ofSigned{};
  ByteFractions() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      ofUnsigned[byte] = Normalised({.isSigned = false, .integer = false}, byte, 8);
      ofSigned[byte] = Normalised({.isSigned = true, .integer = false}, byte, 8);
    }
  }
};
const ByteFractions kByteFractions;

}  // namespace

Vector VertexElement(const FetchSlot& fetch, const std::array<uint32_t, 4>& raw) {
  const auto normalise = [&](uint32_t bits, uint32_t width) { return Normalised(fetch, bits, width); };
  Vector fetched{0, 0, 0, 1};
  switch (fetch.format) {
    case 36:
    case 37:
    case 38:
      for (uint32_t k = 0; k < fetch.dwords; ++k) fetched[k] = std::bit_cast<float>(raw[k]);
      break;
    case 6: {
      const std::array<float, 256>& fractions = fetch.isSigned ? kByteFractions.ofSigned : kByteFractions.ofUnsigned;
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t byte = raw[0] >> 8 * k & 0xFF;
        fetched[k] = fetch.integer ? normalise(byte, 8) : fractions[byte];
      }
      break;
    }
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
    default: break;
  }
  return fetched;
}

}  // namespace sim::g4
