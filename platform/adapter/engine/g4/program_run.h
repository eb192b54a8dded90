// Runs a decoded fourth-generation program on one lane, a vertex or a pixel: its temporaries, export registers and
// the machine state that a run keeps. What a fetch reads comes from the caller's environment, a type with
//   bool HasStreams();  std::optional<uint32_t> FetchWord(uint32_t constant, uint32_t dword);
//   (optionally) bool FetchWords(uint32_t constant, uint32_t dword, std::span<uint32_t> words);
//   bool Samples(FetchSlot::Kind kind);
//   Vector Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
//                 std::optional<float> lod);
//   const FetchCoordinates* Neighbour(uint32_t axis, size_t nth);
// so that the loop over the slots calls nothing indirectly. What the machine does is described in shader_machine.h.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/adapter/engine/g4/program_code.h"

namespace sim::g4 {

using Vector = std::array<float, 4>;
using FetchCoordinates = std::array<float, 3>;

// How a texture fetch's coordinates change from one pixel to the next, along x and along y.
struct FetchGradient {
  std::array<float, 3> perX{};
  std::array<float, 3> perY{};
};

struct SpreadBank;

// The constants that every lane of a draw reads.
struct ProgramBank {
  const std::array<Vector, 256>& constants;
  const std::array<Vector, 32>& literals;
  const std::array<uint32_t, 32>& loopConstants;
  // The same constants and literals spread across the lanes of a batch, where the caller made them once for its
  // batches (program_batch.h).
  const SpreadBank* spread = nullptr;
};

// The export registers that a run wrote; an unwritten one reads as absent, a written one starts at 0.
class ExportRegisters {
 public:
  void Clear() {
    written_ = 0;
    beyond_.clear();
  }
  Vector& At(uint32_t number) {
    if (number < kHeld) {
      if ((written_ >> number & 1) == 0) {
        held_[number] = {};
        written_ |= uint64_t{1} << number;
      }
      return held_[number];
    }
    for (auto& [n, value] : beyond_) {
      if (n == number) return value;
    }
    return beyond_.emplace_back(number, Vector{}).second;
  }
  const Vector* Find(uint32_t number) const {
    if (number < kHeld) return (written_ >> number & 1) != 0 ? &held_[number] : nullptr;
    for (const auto& [n, value] : beyond_) {
      if (n == number) return &value;
    }
    return nullptr;
  }
  // Calls `each(number, value)` for every written register, in increasing order of number below 64.
  template <typename Each>
  void ForEach(Each&& each) const {
    for (uint64_t bits = written_; bits != 0; bits &= bits - 1) {
      const auto number = static_cast<uint32_t>(std::countr_zero(bits));
      each(number, held_[number]);
    }
    for (const auto& [n, value] : beyond_) each(n, value);
  }

 private:
  static constexpr uint32_t kHeld = 64;
  std::array<Vector, kHeld> held_;
  uint64_t written_ = 0;
  std::vector<std::pair<uint32_t, Vector>> beyond_;  // Reached only through a0.
};

struct ProgramLane {
  // Preloaded by the caller: a vertex program's GPR 0 holds the vertex index, a pixel program's first GPRs its
  // interpolated values. Aligned, so that no register straddles a cache line.
  alignas(64) std::array<Vector, 64> registers{};

  // Written by a run.
  ExportRegisters exports;
  std::optional<float> fogShare;
  std::array<uint32_t, 4> allocations{};  // The size that ALLOC reserved for each buffer, 0 for none.
  bool killed = false;
  std::string_view fault;  // Why the run refused; empty when it ran to the end.
  std::vector<FetchCoordinates> fetchedCoordinates;

  // Kept from one run to the next on the same lane.
  float previousScalar = 0;

  // The state of one run.
  struct OpenLoop {
    uint32_t entry;      // the LOOP
    uint32_t remaining;  // iterations still to run, this one included
    int32_t index;
    int32_t step;
  };
  std::vector<OpenLoop> loops;
  int32_t a0 = 0;
  bool predicate = true;
  float textureLod = 0;

  int32_t LoopIndex() const { return loops.empty() ? 0 : loops.back().index; }
};

// Sets to 0 the temporaries that the code reads, as a run that starts from cleared registers sees them.
inline void ClearRead(const ProgramCode& code, ProgramLane& lane) {
  for (uint64_t bits = code.readRegisters; bits != 0; bits &= bits - 1) lane.registers[std::countr_zero(bits)] = {};
}

// Runs one ALU slot; false, with the lane's fault, where the machine refuses it.
bool RunAlu(const AluSlot& alu, const ProgramCode& code, const ProgramBank& bank, ProgramLane& lane);

// a0 from an operand that the operation has already made a whole number of. NaN gives 0; a value beyond what any
// address reaches stays at a bound from which every relative address still lies outside the registers and the bank,
// and the sums with an address field and the loop index stay within int32_t.
inline int32_t AddressFrom(float whole) {
  constexpr float kFarthest = 1 << 20;  // Far past every register, constant and loop index.
  if (std::isnan(whole)) return 0;
  return static_cast<int32_t>(std::clamp(whole, -kFarthest, kFarthest));
}

// The first dword of a vertex fetch's element in its stream, from the index that the source register holds: the index
// truncated or rounded to the nearest whole one (halves away from zero), as the fetch says, with NaN and negative
// values as 0. None where the element lies beyond the 32-bit dword addresses.
inline std::optional<uint32_t> VertexElementAt(const FetchSlot& fetch, float index) {
  constexpr float kBeyond = 4294967296.0f;  // 2^32: no whole index from here on has a dword address.
  if (!(index > 0)) return fetch.offset;    // NaN too
  if (index >= kBeyond) return std::nullopt;
  uint64_t whole = static_cast<uint32_t>(index);
  // The fraction comes out exact: the whole part is 0 or at least half the index.
  if (!fetch.truncateIndex && index - static_cast<float>(whole) >= 0.5f) ++whole;
  const uint64_t at = whole * fetch.stride + fetch.offset;
  if (at > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(at);
}

// The same for a whole index that a float holds exactly, as every vertex's own index up to 2^24 is.
inline std::optional<uint32_t> VertexElementAtWhole(const FetchSlot& fetch, uint32_t index) {
  constexpr uint32_t kExact = 1u << 24;
  if (index > kExact) return VertexElementAt(fetch, static_cast<float>(index));
  const uint64_t at = uint64_t{index} * fetch.stride + fetch.offset;
  if (at > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(at);
}

// A vertex fetch's element of `format` from its raw dwords.
Vector VertexElement(const FetchSlot& fetch, const std::array<uint32_t, 4>& raw);

// Writes the components that a fetch selects, each a fetched one, 0 or 1.
void WriteFetched(const FetchSlot& fetch, const Vector& fetched, Vector& dest);

// The dwords of a vertex fetch's element, `at` dwords into its stream: all at once where the environment reads so.
template <typename Environment>
bool ReadElement(Environment& environment, const FetchSlot& fetch, uint32_t at, std::span<uint32_t> raw) {
  if constexpr (requires { environment.FetchWords(fetch.constant, at, raw); }) {
    return environment.FetchWords(fetch.constant, at, raw);
  } else {
    for (uint32_t k = 0; k < raw.size(); ++k) {
      const std::optional<uint32_t> read = environment.FetchWord(fetch.constant, at + k);
      if (!read) return false;
      raw[k] = *read;
    }
    return true;
  }
}

template <typename Environment>
bool RunFetch(const FetchSlot& fetch, const ProgramCode& code, ProgramLane& lane, Environment& environment) {
  if (fetch.predicated && lane.predicate != fetch.condition) return true;
  const Vector& source = lane.registers[fetch.source];
  Vector fetched{0, 0, 0, 1};
  switch (fetch.kind) {
    case FetchSlot::Kind::kVertex: {
      if (!environment.HasStreams()) return lane.fault = code.Fault(fetch.noStreamFault), false;
      if (fetch.fault >= 0) return lane.fault = code.Fault(fetch.fault), false;
      const std::optional<uint32_t> at = VertexElementAt(fetch, source[fetch.indexComponent]);
      std::array<uint32_t, 4> raw{};
      if (!at || !ReadElement(environment, fetch, *at, std::span(raw).first(fetch.dwords))) {
        return lane.fault = "a fetch past the end of its stream", false;
      }
      fetched = VertexElement(fetch, raw);
      break;
    }
    case FetchSlot::Kind::kSetLod:
      // The level of detail that later fetches may read in place of their own; it writes no register.
      lane.textureLod = source[fetch.lodComponent];
      return true;
    case FetchSlot::Kind::kTexture:
    case FetchSlot::Kind::kBorderShare: {
      if (!environment.Samples(fetch.kind)) return lane.fault = "a texture fetch without a sampler", false;
      const Vector at{source[fetch.swizzle[0]], source[fetch.swizzle[1]], source[fetch.swizzle[2]], source[3]};
      const size_t nth = lane.fetchedCoordinates.size();
      lane.fetchedCoordinates.push_back({at[0], at[1], at[2]});
      // Without the computed level of detail the fetch reads the base level, as a magnification would.
      FetchGradient change;
      for (uint32_t axis = 0; axis < 2 && fetch.computedLod; ++axis) {
        const FetchCoordinates* there = environment.Neighbour(axis, nth);
        if (there == nullptr) continue;
        for (uint32_t k = 0; k < 3; ++k) (axis == 0 ? change.perX : change.perY)[k] = (*there)[k] - at[k];
      }
      fetched = environment.Sample(fetch.kind, fetch.constant, at, change,
                                   fetch.registerLod ? std::optional<float>(lane.textureLod) : std::nullopt);
      break;
    }
    case FetchSlot::Kind::kRefused: return lane.fault = code.Fault(fetch.fault), false;
  }
  WriteFetched(fetch, fetched, lane.registers[fetch.dest]);
  return true;
}

// Runs the program until EXEC_END, after the caller has loaded the lane's registers. False for a program that runs
// off its end, a slot outside the image, a read outside a stream, or anything that the machine refuses.
template <typename Environment>
bool RunProgram(const ProgramCode& code, const ProgramBank& bank, ProgramLane& lane, Environment& environment) {
  constexpr uint32_t kStepLimit = 1 << 16;  // Control-flow entries run, loops included.
  lane.exports.Clear();
  lane.fogShare.reset();
  lane.allocations = {};
  lane.killed = false;
  lane.fault = {};
  lane.a0 = 0;
  lane.predicate = true;
  lane.textureLod = 0;
  lane.loops.clear();
  lane.fetchedCoordinates.clear();
  const auto fail = [&](std::string_view why) {
    lane.fault = why;
    return false;
  };
  const auto run = [&](const Slot& slot) {
    return slot.kind == Slot::Kind::kAlu     ? RunAlu(slot.alu, code, bank, lane)
           : slot.kind == Slot::Kind::kFetch ? RunFetch(slot.fetch, code, lane, environment)
                                             : fail(code.Fault(slot.fault));
  };
  if (code.straight) {
    const std::vector<uint32_t>& slots = code.straight->slots;
    const auto& reserves = code.straight->reserves;
    size_t reserved = 0;
    const auto reserve = [&](size_t before) {
      for (; reserved < reserves.size() && reserves[reserved].before <= before; ++reserved) {
        lane.allocations[reserves[reserved].buffer] = reserves[reserved].size;
      }
    };
    for (size_t n = 0; n < slots.size(); ++n) {
      reserve(n);
      if (!run(code.slots[slots[n]])) return false;
    }
    reserve(slots.size());
    return true;
  }
  const auto entries = static_cast<uint32_t>(code.flow.size());
  for (uint32_t entry = 0, steps = 0; steps < kStepLimit; ++entry, ++steps) {
    if (entry >= entries) return fail("the program runs off the end of its image");
    const FlowEntry& flow = code.flow[entry];
    if (flow.fault >= 0 && flow.kind != FlowEntry::Kind::kLoopEnd) return fail(code.Fault(flow.fault));
    switch (flow.kind) {
      case FlowEntry::Kind::kNop: break;
      case FlowEntry::Kind::kExec:
      case FlowEntry::Kind::kExecEnd: {
        for (uint32_t i = flow.first; i < flow.first + flow.count; ++i) {
          if (!run(code.slots[i])) return false;
        }
        if (flow.kind == FlowEntry::Kind::kExecEnd) return true;
        break;
      }
      case FlowEntry::Kind::kLoop: {
        if (flow.loopFault >= 0) return fail(code.Fault(flow.loopFault));
        const uint32_t constant = bank.loopConstants[flow.loopConstant];
        const uint32_t count = constant & 0xFF;
        if (count == 0) {
          entry = flow.loopEnd;
          break;
        }
        lane.loops.push_back(
            {entry, count, static_cast<int32_t>(constant >> 8 & 0xFF), static_cast<int8_t>(constant >> 16 & 0xFF)});
        break;
      }
      case FlowEntry::Kind::kLoopEnd: {
        if (lane.loops.empty()) return fail("a LOOP_END without its LOOP");
        if (flow.fault >= 0) return fail(code.Fault(flow.fault));
        ProgramLane::OpenLoop& loop = lane.loops.back();
        if (flow.loopConstant != code.flow[loop.entry].loopConstant) {
          return fail("a LOOP_END names another loop constant than its LOOP");
        }
        if (--loop.remaining == 0) {
          lane.loops.pop_back();
          break;
        }
        loop.index += loop.step;
        entry = loop.entry;
        break;
      }
      case FlowEntry::Kind::kAlloc: lane.allocations[flow.buffer] = flow.size; break;
      case FlowEntry::Kind::kFault: return fail(code.Fault(flow.fault));
    }
  }
  return fail("too many steps");
}

}  // namespace sim::g4
