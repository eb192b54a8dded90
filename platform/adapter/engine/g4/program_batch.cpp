/*
 * Runs a decoded program on a whole batch of lanes at once: each register component is a row with
 * one value per lane, and each operation works on rows. A slot can go through RunAlu, which looks
 * up its sources and opcode on each call, or PrepareBatch can turn the program beforehand into
 * steps that hold pointers to their rows and a function chosen by opcode. Both ways put their
 * results in the same ProgramBatch: registers, exports, killed lanes and fog share. They fit only
 * programs that RunsInLockstep accepts, where every lane does the same work in the same order.
 * Prepared steps point into the batch, the spread bank and the code, so these must stay in place
 * while the steps are in use.
 */
#include "platform/adapter/engine/g4/program_batch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sim::g4 {
namespace {

// A register's components as one slot reads or writes them on every lane.
using Rows = std::array<LaneRow, 4>;

LaneRow Fill(float x) {
  LaneRow row;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) row[lane] = x;
  return row;
}
Rows FillAll(float x) {
  const LaneRow row = Fill(x);
  return {row, row, row, row};
}
LaneRow Where(LaneRowMask holds) { return holds ? Fill(1) : Fill(0); }
// A NaN operand fails every comparison but !=, so its lane gets 1 here from ==, > and >=. For the
// mask operations, which kill on a result other than 0, that means the lane is killed.
LaneRow WhereNot(LaneRowMask holds) { return holds ? Fill(0) : Fill(1); }
LaneRow Clamp01(LaneRow x) { return x < 0 ? Fill(0) : x > 1 ? Fill(1) : x; }  // NaN stays

// The absolute value clears the sign and negation then flips it, as the machine does to the bits, NaN included.
LaneRow Modified(LaneRow x, uint32_t clear, uint32_t flip) {
  // With both masks 0 the bits pass through unchanged, which is what PrepareBatch counts on for
  // plain and unread sources. With the sign bit in both, the result is the negated absolute value:
  // 2.5 and -2.5 both become -2.5.
  return reinterpret_cast<LaneRow>((reinterpret_cast<LaneRowBits>(x) & ~clear) ^ flip);
}

// Applies `f` to each lane of a row.
template <typename F>
LaneRow Each(LaneRow x, F f) {
  LaneRow out;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) out[lane] = f(x[lane]);
  return out;
}

// The register that a source reads on every lane, before its swizzle: a temporary where it lies, a constant, the
// same on each lane, where the bank spread it or else spread into `spread`.
[[gnu::always_inline]] inline const Rows& Raw(const AluSource& source, const ProgramBank& bank,
                                              const ProgramBatch& batch, Rows& spread) {
  // The reference is to the live register, not a copy, so a caller must finish reading it before
  // it writes a result that may go to the same register.
  if (source.from == AluSource::From::kTemporary) return batch.registers[source.index].component;
  if (bank.spread != nullptr) {
    return (source.from == AluSource::From::kConstant ? bank.spread->constants[source.index]
                                                      : bank.spread->literals[source.index])
        .component;
  }
  // Without a spread bank the constant is repeated across the lanes in the caller's `spread`, so
  // the returned reference lasts only as long as that storage.
  const Vector& v =
      source.from == AluSource::From::kConstant ? bank.constants[source.index] : bank.literals[source.index];
  for (uint32_t i = 0; i < 4; ++i) spread[i] = Fill(v[i]);
  return spread;
}

// The result is a fresh copy, so a slot that swaps components of its own register, such as r1.xy =
// r1.yx, does not read a component that it has already overwritten.
[[gnu::always_inline]] inline Rows Swizzled(const AluSource& source, const Rows& raw) {
  Rows out;
  for (uint32_t i = 0; i < 4; ++i) out[i] = Modified(raw[source.swizzle[i]], source.clearSign, source.flipSign);
  return out;
}

// The cube operation on one lane, as a run on the lane alone computes it.
Vector CubeFace(float dx, float dy, float dz) {
  // Ties go to x before y and to y before z. The first component is twice the size of the largest
  // axis, so dividing the last two by it gives values from -0.5 to 0.5. For (1, -3, 2) the y axis
  // wins and is negative: the result is {6, 3, -2, 1}, face 3 with -2/6 and 1/6.
  const float x = std::fabs(dx), y = std::fabs(dy), z = std::fabs(dz);
  if (x >= y && x >= z) return {2 * x, dx >= 0 ? 0.0f : 1.0f, -dy, dx >= 0 ? -dz : dz};
  if (y >= z) return {2 * y, dy >= 0 ? 2.0f : 3.0f, dy >= 0 ? dz : -dz, dx};
  return {2 * z, dz >= 0 ? 4.0f : 5.0f, -dy, dz >= 0 ? dx : -dx};
}

// Each component of the vector half of opcode `op` on every lane; sums of products add in order from x.
[[gnu::always_inline]] inline Rows VectorResult(uint32_t op, const Rows& a, const Rows& b, const Rows& c) {
  Rows r;
  const auto each = [&](auto f) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < 4; ++i) r[i] = f(i);
    return r;
  };
  // Opcodes 20 to 23 have no case here and would give 0; the callers send them to PushResult
  // instead.
  switch (op) {
    case 0: return each([&](uint32_t i) { return a[i] + b[i]; });
    case 1: return each([&](uint32_t i) { return a[i] * b[i]; });
    // The second operand is taken whenever the comparison fails, so NaN handling depends on the
    // order: the larger of NaN and 5 is 5, but of 5 and NaN it is NaN. The smaller, below, follows
    // the same rule. Swapping the operands or using fmax would change results.
    case 2: return each([&](uint32_t i) { return a[i] >= b[i] ? a[i] : b[i]; });
    case 3: return each([&](uint32_t i) { return a[i] < b[i] ? a[i] : b[i]; });
    case 4: return each([&](uint32_t i) { return Where(a[i] == b[i]); });
    case 5: return each([&](uint32_t i) { return Where(a[i] > b[i]); });
    case 6: return each([&](uint32_t i) { return Where(a[i] >= b[i]); });
    case 7: return each([&](uint32_t i) { return Where(a[i] != b[i]); });
    // The fraction is measured from the floor, so it is not negative for a negative input: -1.25
    // gives -1.25 - (-2) = 0.75.
    case 8: return each([&](uint32_t i) { return Each(a[i], [](float x) { return x - std::floor(x); }); });
    case 9: return each([&](uint32_t i) { return Each(a[i], [](float x) { return std::trunc(x); }); });
    case 10: return each([&](uint32_t i) { return Each(a[i], [](float x) { return std::floor(x); }); });
    case 11: return each([&](uint32_t i) { return a[i] * b[i] + c[i]; });
    case 12: return each([&](uint32_t i) { return a[i] == 0 ? b[i] : c[i]; });
    case 13: return each([&](uint32_t i) { return a[i] >= 0 ? b[i] : c[i]; });
    case 14: return each([&](uint32_t i) { return a[i] > 0 ? b[i] : c[i]; });
    case 15: {
      const LaneRow sum = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
      return {sum, sum, sum, sum};
    }
    case 16: {
      const LaneRow sum = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
      return {sum, sum, sum, sum};
    }
    case 17: {
      const LaneRow sum = a[0] * b[0] + a[1] * b[1] + c[0];
      return {sum, sum, sum, sum};
    }
    case 18:
      // Each lane may have a different largest axis, so the face is worked out lane by lane and
      // then written back across the rows.
      for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
        const Vector face = CubeFace(a[0][lane], a[1][lane], a[2][lane]);
        for (uint32_t i = 0; i < 4; ++i) r[i][lane] = face[i];
      }
      return r;
    case 19: {
      LaneRow most;
      for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
        // fmax passes over a NaN where the other operand is a number, so the result is NaN only
        // when all four components are. This differs from the two-operand maximum of opcode 2.
        most[lane] = std::fmax(std::fmax(a[0][lane], a[1][lane]), std::fmax(a[2][lane], a[3][lane]));
      }
      return {most, most, most, most};
    }
    // Opcodes 24 to 27 only compute the value, 0 where the comparison holds. The caller kills the
    // lanes, as only it knows which components the slot writes.
    case 24: return each([&](uint32_t i) { return WhereNot(a[i] == b[i]); });
    case 25: return each([&](uint32_t i) { return WhereNot(a[i] > b[i]); });
    case 26: return each([&](uint32_t i) { return WhereNot(a[i] >= b[i]); });
    case 27: return each([&](uint32_t i) { return WhereNot(a[i] != b[i]); });
    case 28: return {Fill(1), a[1] * b[1], a[2], b[3]};
    case 29: return a;
    default: return FillAll(0);
  }
}

// A predicate push: 0 where the depth in the first source's x is 0 and the compare of the second's x holds, else
// that depth plus 1. The predicate that it sets is read by no slot of a program that runs in lockstep.
[[gnu::always_inline]] inline LaneRow PushResult(uint32_t op, LaneRow depth, LaneRow compared) {
  // Expects an opcode from 20 to 23; the last branch takes whatever is not 20, 21 or 22.
  const LaneRowMask holds = op == 20   ? compared == 0
                            : op == 21 ? compared != 0
                            : op == 22 ? compared > 0
                                       : compared >= 0;
  // A depth of 0 stays 0 when the compare holds and becomes 1 when it fails; a depth of 2 becomes
  // 3 either way, so a nested push inside a skipped part stays skipped.
  return (depth == 0) & holds ? Fill(0) : depth + 1;
}

// The scalar half of opcode `op`, which reads no earlier result, on every lane.
[[gnu::always_inline]] inline LaneRow ScalarResult(uint32_t op, LaneRow s0, LaneRow s1) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  const LaneRow zero = Fill(0), one = Fill(1);
  switch (op) {
    case 0: return s0 + s1;
    case 2: return s0 * s1;
    case 5: return s0 >= s1 ? s0 : s1;
    case 6: return s0 < s1 ? s0 : s1;
    case 7: return s0 == 0 ? one : zero;
    case 8: return s0 > 0 ? one : zero;
    case 9: return s0 >= 0 ? one : zero;
    case 10: return s0 != 0 ? one : zero;
    case 11: return Each(s0, [](float x) { return x - std::floor(x); });
    case 12: return Each(s0, [](float x) { return std::trunc(x); });
    case 13: return Each(s0, [](float x) { return std::floor(x); });
    case 14: return Each(s0, [](float x) { return std::exp2(x); });
    case 15:
      return Each(s0, [](float x) {
        // The logarithm of 0 is minus infinity, which this opcode replaces with the most negative
        // finite float; opcode 16 keeps the infinity. A negative input gives NaN in both.
        const float sr = std::log2(x);
        return std::isinf(sr) && sr < 0 ? -kLargest : sr;
      });
    case 16: return Each(s0, [](float x) { return std::log2(x); });
    case 17:
    case 18:
    case 19:
      return Each(s0, [op](float x) {
        // Opcodes 17 and 18 replace an infinite reciprocal with the largest finite float of the
        // same sign, so 1/0 gives the largest float and 1/-0 its negative. Opcode 19 keeps the
        // infinity.
        const float sr = 1.0f / x;
        return op != 19 && std::isinf(sr) ? std::copysign(kLargest, sr) : sr;
      });
    case 20:
    case 21:
    case 22:
      return Each(s0, [op](float x) {
        const float sr = 1.0f / std::sqrt(x);
        return op != 22 && std::isinf(sr) ? kLargest : sr;
      });
    case 23:
    case 24: return s0;
    case 25: return s0 - s1;
    // The masks and the predicate sets give 0 where their comparison holds.
    case 27:
    case 35: return s0 == 0 ? zero : one;
    case 28:
    case 38: return s0 != 0 ? zero : one;
    case 29:
    case 36: return s0 > 0 ? zero : one;
    case 30:
    case 37: return s0 >= 0 ? zero : one;
    case 39: return s0 == 1 ? zero : one;
    // Swaps 0 and 1 and leaves any other value alone, so a nested depth such as 2 is kept.
    case 31: return s0 == 0 ? one : s0 == 1 ? zero : s0;
    // Undoes one level of a push: 3 becomes 2, and 1 or less becomes 0, never a negative depth.
    // NaN gives 0 as well.
    case 32: return s0 > 1 ? s0 - 1 : zero;
    case 33: return Fill(kLargest);
    case 34: return s0;
    case 40: return Each(s0, [](float x) { return std::sqrt(x); });
    default: return zero;
  }
}

// Writes the components of `mask`, clamped to [0, 1] where asked.
[[gnu::always_inline]] inline void WriteMasked(Rows& target, uint32_t mask, bool clamp, const Rows& result) {
  // The common case of a full write with no clamp copies all four rows at once. Otherwise a
  // component whose mask bit is clear keeps its old value: mask 5 writes x and z and leaves y and
  // w.
  if (mask == 0xF && !clamp) {
    target = result;
    return;
  }
#pragma GCC unroll 4
  for (uint32_t i = 0; i < 4; ++i) {
    if ((mask >> i & 1) != 0) target[i] = clamp ? Clamp01(result[i]) : result[i];
  }
}

// The lanes where a mask holds, one bit each.
uint32_t LaneBits(LaneRowMask holds) {
  // Lane 0 is the lowest bit, so a mask that holds on lanes 0 and 2 gives 5. Callers OR the bits
  // into `killed`, so a later slot cannot bring a killed lane back.
  uint32_t bits = 0;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) bits |= (holds[lane] != 0 ? 1u : 0u) << lane;
  return bits;
}

bool ScalarReadsPrevious(uint32_t op) { return op == 1 || op == 3 || op == 26; }

// A step's components as its vector half reads them.
[[gnu::always_inline]] inline Rows StepSource(const BatchStep& step, uint32_t k) {
  // The swizzle is already part of the pointers in `in`, so only the sign changes remain to be
  // done. A source that the slot does not read points at a row of zeros.
  Rows rows;
#pragma GCC unroll 4
  for (uint32_t i = 0; i < 4; ++i) rows[i] = Modified(*step.in[k][i], step.clearSign[k], step.flipSign[k]);
  return rows;
}

// The scalar half of opcode `kOp`, which it reads before the vector half writes.
template <uint32_t kOp>
LaneRow ScalarStep(const BatchStep& step, ProgramBatch& batch) {
  // Both operands are components of the slot's third source and share its sign changes. As `kOp`
  // is known at compile time, the opcode switch costs nothing per step.
  const LaneRow s0 = Modified(*step.scalarFirst, step.scalarClearSign, step.scalarFlipSign);
  const LaneRow s1 = Modified(*step.scalarSecond, step.scalarClearSign, step.scalarFlipSign);
  const LaneRow scalar = ScalarResult(kOp, s0, s1);
  if constexpr (kOp >= 35 && kOp <= 39) batch.killed |= LaneBits(scalar != 0);
  return scalar;
}

[[gnu::always_inline]] inline void WriteScalar(const BatchStep& step, ProgramBatch& batch, LaneRow scalar) {
  // A null target means that the scalar goes to the fog share instead of a register or an export;
  // PrepareBatch leaves it null for just that case.
  if (step.scalarTo == nullptr) {
    batch.fogShare = step.scalarClamp ? Clamp01(scalar) : scalar;
    batch.fogShared = true;
  } else {
    WriteMasked(*step.scalarTo, step.scalarMask, step.scalarClamp, {scalar, scalar, scalar, scalar});
  }
}

// A slot whose vector half, of opcode `kOp`, writes; its scalar half too where it has one. `kWhole`: the vector half
// writes every component, and the scalar half nothing, as most slots do.
template <uint32_t kOp, bool kWhole>
void VectorStep(const BatchStep& step, ProgramBatch& batch) {
  // All sources are copied before the result is stored, since the target may be one of the
  // registers they point at. Pushes and mask operations take the general path below even when they
  // write every component: pushes need PushResult, and masks must also kill lanes.
  if constexpr (kWhole && !(kOp >= 20 && kOp <= 27)) {
    const Rows a = StepSource(step, 0), b = StepSource(step, 1), c = StepSource(step, 2);
    const Rows result = VectorResult(kOp, a, b, c);
    Rows& to = *step.vectorTo;
    if (!step.vectorClamp) {
      to = result;
      return;
    }
#pragma GCC unroll 4
    for (uint32_t i = 0; i < 4; ++i) to[i] = Clamp01(result[i]);
    return;
  }
  // The scalar half is computed before the vector half writes, as its source may be the register
  // that the vector half is about to change.
  const LaneRow scalar = step.scalar != nullptr ? step.scalar(step, batch) : LaneRow{};
  Rows vector;
  if constexpr (kOp >= 20 && kOp <= 23) {
    const LaneRow pushed = PushResult(kOp, StepSource(step, 0)[0], StepSource(step, 1)[0]);
    vector = {pushed, pushed, pushed, pushed};
  } else {
    vector = VectorResult(kOp, StepSource(step, 0), StepSource(step, 1), StepSource(step, 2));
    if constexpr (kOp >= 24 && kOp <= 27) {
      LaneRowMask kills{};
      // Only written components count: with mask 1, a failed comparison in y kills nothing.
      for (uint32_t i = 0; i < 4; ++i) {
        if ((step.vectorMask >> i & 1) != 0) kills |= vector[i] != 0;
      }
      batch.killed |= LaneBits(kills);
    }
  }
  // The vector half is stored first, so where both halves write the same component the scalar
  // result is the one that stays. RunAlu keeps the same order.
  WriteMasked(*step.vectorTo, step.vectorMask, step.vectorClamp, vector);
  if (step.scalar != nullptr) WriteScalar(step, batch, scalar);
}

// A slot whose scalar half alone writes.
void ScalarOnlyStep(const BatchStep& step, ProgramBatch& batch) { WriteScalar(step, batch, step.scalar(step, batch)); }

template <bool kWhole, uint32_t... kOps>
constexpr std::array<BatchStep::Run, sizeof...(kOps)> VectorSteps(std::integer_sequence<uint32_t, kOps...>) {
  return {&VectorStep<kOps, kWhole>...};
}
template <uint32_t... kOps>
constexpr std::array<BatchStep::Scalar, sizeof...(kOps)> ScalarSteps(std::integer_sequence<uint32_t, kOps...>) {
  return {&ScalarStep<kOps>...};
}
// The tables are indexed directly by opcode, without a range check, so they must cover each opcode
// that a decoded slot can carry: 0 to 29 for the vector half, kCopyOp being the last, and 0 to 40
// for the scalar half.
constexpr auto kVectorSteps = VectorSteps<false>(std::make_integer_sequence<uint32_t, 30>{});
constexpr auto kWholeVectorSteps = VectorSteps<true>(std::make_integer_sequence<uint32_t, 30>{});
constexpr auto kScalarSteps = ScalarSteps(std::make_integer_sequence<uint32_t, 41>{});
// A copy's value is its first source, as the larger of it and itself is, bit for bit.
constexpr uint32_t kCopyOp = 29;

}  // namespace

// Refuses whatever could make one lane differ from another in the slots it runs or the registers
// it touches: predicates, addresses taken from a register, faults, and a scalar result carried
// over from an earlier run. Only the slots on the straight path are looked at.
bool RunsInLockstep(const ProgramCode& code) {
  if (!code.straight || code.readsPreviousScalar) return false;
  for (const uint32_t n : code.straight->slots) {
    const Slot& slot = code.slots[n];
    switch (slot.kind) {
      case Slot::Kind::kFault: return false;
      case Slot::Kind::kFetch: {
        const FetchSlot& fetch = slot.fetch;
        if (fetch.predicated || fetch.fault >= 0) return false;
        break;
      }
      case Slot::Kind::kAlu: {
        const AluSlot& alu = slot.alu;
        if (alu.predicated || alu.vectorFault >= 0 || alu.scalarFault >= 0) return false;
        if (alu.vectorDestByA0 || alu.scalarDestByA0) return false;
        if (alu.scalarMask != 0 && ScalarReadsPrevious(alu.scalarOp)) return false;
        for (const AluSource& source : alu.sources) {
          if (source.relative || source.outside) return false;
        }
        break;
      }
    }
  }
  return true;
}

// Rows are overwritten in place, so steps already prepared against this bank read the new
// constants. `spread` must have room for every constant and literal of `bank`; entries beyond them
// are left as they were.
void Spread(const ProgramBank& bank, SpreadBank& spread) {
  const auto spreadEach = [](std::span<const Vector> from, std::span<BatchVector> to) {
    for (size_t v = 0; v < from.size(); ++v) {
      for (uint32_t i = 0; i < 4; ++i) to[v].component[i] = Fill(from[v][i]);
    }
  };
  spreadEach(bank.constants, spread.constants);
  spreadEach(bank.literals, spread.literals);
}

// Register 0 may serve only as the address of vertex fetches, and nothing may overwrite it. The
// index then reaches the exports only through the fetched data, so two vertices that fetch equal
// values export equal results.
bool ReadsOnlyItsFetches(const ProgramCode& code) {
  if (!RunsInLockstep(code)) return false;
  constexpr uint32_t kIndex = 0;
  const auto readsIndex = [](const AluSource& source) {
    return source.from == AluSource::From::kTemporary && source.index == kIndex;
  };
  for (const uint32_t n : code.straight->slots) {
    const Slot& slot = code.slots[n];
    if (slot.kind == Slot::Kind::kFetch) {
      const FetchSlot& fetch = slot.fetch;
      if (fetch.kind != FetchSlot::Kind::kVertex || fetch.source != kIndex || fetch.dest == kIndex) return false;
      continue;
    }
    const AluSlot& alu = slot.alu;
    const bool vector = alu.vectorMask != 0, scalar = alu.scalarMask != 0;
    // Exports are numbered separately from the temporaries, so a write to export 0 leaves register
    // 0 alone and is allowed.
    if (!alu.exported && ((vector && alu.vectorDest == kIndex) || (scalar && alu.scalarDest == kIndex))) return false;
    for (uint32_t k = 0; k < 3; ++k) {
      // The scalar half takes its operands from the third source, so that one counts as read even
      // when the vector half ignores it.
      const bool read = (vector && (alu.vectorReads >> k & 1) != 0) || (scalar && k == 2);
      if (read && readsIndex(alu.sources[k])) return false;
    }
  }
  return true;
}

void RunAlu(const AluSlot& alu, const ProgramBank& bank, ProgramBatch& batch) {
  const auto target = [&](uint32_t number) -> Rows& {
    if (!alu.exported) return batch.registers[number].component;
    const uint64_t bit = uint64_t{1} << number;
    // The first write to an export in a run clears all its components, so those that the program
    // does not write read as 0 and not as values left by an earlier batch.
    if ((batch.exported & bit) == 0) {
      batch.exports[number] = {};
      batch.exported |= bit;
    }
    return batch.exports[number].component;
  };
  if (alu.copies) {
    const AluSource& source = alu.sources[0];
    Rows spread;
    const Rows& raw = Raw(source, bank, batch, spread);
    Rows& to = target(alu.vectorDest);
    // A plain copy can read the live register even when it is also the target, because each
    // component is written only from itself. With a swizzle that would not hold, so the source is
    // copied first.
    if (source.plain) {
      WriteMasked(to, alu.vectorMask, alu.vectorClamp, raw);
    } else {
      WriteMasked(to, alu.vectorMask, alu.vectorClamp, Swizzled(source, raw));
    }
    return;
  }

  // Both halves read before either writes.
  std::array<Rows, 3> spread;
  // Fetched even when the vector half does not read it: the scalar half takes its operands from
  // it, and it fills the places of unread sources below.
  const Rows& third = Raw(alu.sources[2], bank, batch, spread[2]);
  Rows vector;
  if (alu.vectorMask != 0) {
    // A plain source is read where it lies; one that the operation does not read stands in as the third.
    std::array<Rows, 3> swizzled;
    std::array<const Rows*, 3> value{&third, &third, &third};
    for (uint32_t k = 0; k < 3; ++k) {
      if ((alu.vectorReads >> k & 1) == 0) continue;
      const AluSource& source = alu.sources[k];
      const Rows& raw = k == 2 ? third : Raw(source, bank, batch, spread[k]);
      if (source.plain) {
        value[k] = &raw;
      } else {
        swizzled[k] = Swizzled(source, raw);
        value[k] = &swizzled[k];
      }
    }
    const uint32_t op = alu.vectorOp;
    if (op >= 20 && op <= 23) {
      const LaneRow pushed = PushResult(op, (*value[0])[0], (*value[1])[0]);
      vector = {pushed, pushed, pushed, pushed};
    } else {
      vector = VectorResult(op, *value[0], *value[1], *value[2]);
      // A mask operation kills the lanes where some component that it writes is not 0.
      if (op >= 24 && op <= 27) {
        LaneRowMask kills{};
        for (uint32_t i = 0; i < 4; ++i) {
          if ((alu.vectorMask >> i & 1) != 0) kills |= vector[i] != 0;
        }
        batch.killed |= LaneBits(kills);
      }
    }
  }
  LaneRow scalar{};
  if (alu.scalarMask != 0) {
    const AluSource& source = alu.sources[2];
    // The two component numbers select straight from the raw register; the source's swizzle plays
    // no part here, only its sign changes.
    const LaneRow s0 = Modified(third[alu.scalarFirst], source.clearSign, source.flipSign);
    const LaneRow s1 = Modified(third[alu.scalarSecond], source.clearSign, source.flipSign);
    scalar = ScalarResult(alu.scalarOp, s0, s1);
    if (alu.scalarOp >= 35 && alu.scalarOp <= 39) batch.killed |= LaneBits(scalar != 0);
  }
  // No register is written before this point, because `third` and plain sources still refer to
  // live registers. The vector half goes first, so the scalar half wins a component that both
  // write.
  if (alu.vectorMask != 0) WriteMasked(target(alu.vectorDest), alu.vectorMask, alu.vectorClamp, vector);
  if (alu.scalarMask != 0 && alu.fogShare) {
    batch.fogShare = alu.scalarClamp ? Clamp01(scalar) : scalar;
    batch.fogShared = true;
  } else if (alu.scalarMask != 0) {
    WriteMasked(target(alu.scalarDest), alu.scalarMask, alu.scalarClamp, {scalar, scalar, scalar, scalar});
  }
}

// Gives nothing when the bank has no spread form or the program cannot run in lockstep;
// PixelProgram then runs the code slot by slot. Otherwise the work of finding sources and choosing
// by opcode is done once here, not on every batch.
std::optional<BatchProgram> PrepareBatch(const ProgramCode& code, const ProgramBank& bank, ProgramBatch& batch) {
  if (bank.spread == nullptr || !RunsInLockstep(code)) return std::nullopt;
  // Static, because the steps keep pointers to it after this function returns.
  static const LaneRow kUnread{};
  BatchProgram program;
  const auto raw = [&](const AluSource& source) -> const Rows& {
    if (source.from == AluSource::From::kTemporary) return batch.registers[source.index].component;
    return (source.from == AluSource::From::kConstant ? bank.spread->constants[source.index]
                                                      : bank.spread->literals[source.index])
        .component;
  };
  // Notes each export that the program writes as a bit in `exports`. Unlike the target lookup in
  // RunAlu it clears nothing, as it runs once beforehand and not at each run.
  const auto target = [&](const AluSlot& alu, uint32_t number) -> Rows* {
    if (!alu.exported) return &batch.registers[number].component;
    program.exports |= uint64_t{1} << number;
    return &batch.exports[number].component;
  };
  for (const uint32_t n : code.straight->slots) {
    const Slot& slot = code.slots[n];
    BatchStep& step = program.steps.emplace_back();
    if (slot.kind == Slot::Kind::kFetch) {
      step.fetch = &slot.fetch;
      continue;
    }
    const AluSlot& alu = slot.alu;
    for (uint32_t k = 0; k < 3; ++k) {
      const AluSource& source = alu.sources[k];
      const bool read = (alu.vectorReads >> k & 1) != 0 || (alu.copies && k == 0);
      for (uint32_t i = 0; i < 4; ++i) {
        // Resolving the swizzle here turns it into plain addresses: with a swizzle that starts
        // with 1, the step's x operand points directly at the register's y row.
        step.in[k][i] = !read ? &kUnread : source.plain ? &raw(source)[i] : &raw(source)[source.swizzle[i]];
      }
      step.clearSign[k] = read && !source.plain ? source.clearSign : 0;
      step.flipSign[k] = read && !source.plain ? source.flipSign : 0;
    }
    if (alu.scalarMask != 0) {
      const AluSource& third = alu.sources[2];
      step.scalar = kScalarSteps[alu.scalarOp];
      step.scalarFirst = &raw(third)[alu.scalarFirst];
      step.scalarSecond = &raw(third)[alu.scalarSecond];
      step.scalarClearSign = third.clearSign;
      step.scalarFlipSign = third.flipSign;
      step.scalarMask = alu.scalarMask;
      step.scalarClamp = alu.scalarClamp;
      if (!alu.fogShare) step.scalarTo = target(alu, alu.scalarDest);
    }
    if (alu.vectorMask != 0) {
      // The faster functions ignore the mask and the scalar half, so they are chosen only when all
      // four components are written and the scalar half writes nothing.
      const bool whole = alu.vectorMask == 0xF && alu.scalarMask == 0;
      step.run = (whole ? kWholeVectorSteps : kVectorSteps)[alu.copies ? kCopyOp : alu.vectorOp];
      step.vectorTo = target(alu, alu.vectorDest);
      step.vectorMask = alu.vectorMask;
      step.vectorClamp = alu.vectorClamp;
    } else if (alu.scalarMask != 0) {
      step.run = ScalarOnlyStep;
    } else {
      // Removes the step added at the top of the loop, which would otherwise have no function to
      // run. `step` refers to nothing after this.
      program.steps.pop_back();  // A slot that writes nothing.
    }
  }
  return program;
}

}  // namespace sim::g4
