// Runs a decoded fourth-generation program on a batch of lanes in lockstep: each slot is taken apart once and applied
// to every lane's registers, which lie component by component, one lane beside the next, so that one operation of
// the processor works on all lanes at once. What a lane computes is what a run on that lane alone (program_run.h)
// computes, bit for bit, but for what no caller of a batch reads: the buffers that ALLOC reserves, and the predicate
// and a0 that no slot of such a program reads.
//
// Only a program whose lanes cannot part ways runs so: one that goes straight to its end, reads no register through
// an address register, predicates nothing, carries no scalar result from one run to the next and meets no fault that
// the decoding found. Any other runs one lane at a time. What a fetch reads comes from the caller's environment, as
// for a lane (program_run.h); the places that a lane's neighbours fetched from come from the batch.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/program_run.h"

namespace sim::g4 {

// As many as one of the processor's vector registers holds of floats.
inline constexpr uint32_t kBatchLanes = 4;

// One component of a register across the lanes of a batch.
using LaneRow = float __attribute__((vector_size(4 * kBatchLanes)));
using LaneRowBits = uint32_t __attribute__((vector_size(4 * kBatchLanes)));
using LaneRowMask = int32_t __attribute__((vector_size(4 * kBatchLanes)));

// A register of every lane: its x of each lane, then its y, z and w.
struct BatchVector {
  std::array<LaneRow, 4> component;
};

struct ProgramBatch {
  // Preloaded by the caller, as a lane's.
  std::array<BatchVector, 64> registers{};

  // Where the texture fetches of each lane's neighbours read, along x and along y, as their runs found them; none
  // for a lane without them.
  std::array<std::array<const std::vector<FetchCoordinates>*, 2>, kBatchLanes> neighbours{};

  // Written by a run: the export registers that it wrote, the same on every lane, each starting at 0.
  std::array<BatchVector, 64> exports{};
  uint64_t exported = 0;
  LaneRow fogShare{};
  bool fogShared = false;
  uint32_t killed = 0;  // One bit for each lane that a mask operation killed.
  std::array<std::vector<FetchCoordinates>, kBatchLanes> fetchedCoordinates;
  std::string_view fault;  // Why the run refused; empty when it ran to the end.

  // The state of one run.
  LaneRow textureLod{};

  // The value of register or export `v` on lane `lane`.
  static Vector Lane(const BatchVector& v, uint32_t lane) {
    return {v.component[0][lane], v.component[1][lane], v.component[2][lane], v.component[3][lane]};
  }
};

// A bank's constants and literals with each component spread across the lanes, made once for a draw's batches.
struct SpreadBank {
  std::array<BatchVector, 256> constants;
  std::array<BatchVector, 32> literals;
};
void Spread(const ProgramBank& bank, SpreadBank& spread);

// The lanes of `a` and `b` (numbered on from `a`'s) in the order given.
template <int A, int B, int C, int D>
inline LaneRow PickLanes(LaneRow a, LaneRow b) {
#if defined(__clang__)
  return __builtin_shufflevector(a, b, A, B, C, D);
#else
  return __builtin_shuffle(a, b, LaneRowMask{A, B, C, D});
#endif
}

// Loads a register of every lane from each lane's own value of it.
inline void LoadLanes(BatchVector& dest, const std::array<const Vector*, kBatchLanes>& lanes) {
  static_assert(kBatchLanes == 4);
  std::array<LaneRow, 4> v;
  for (uint32_t lane = 0; lane < 4; ++lane) std::memcpy(&v[lane], lanes[lane]->data(), sizeof(LaneRow));
  const LaneRow xy01 = PickLanes<0, 4, 1, 5>(v[0], v[1]);
  const LaneRow xy23 = PickLanes<0, 4, 1, 5>(v[2], v[3]);
  const LaneRow zw01 = PickLanes<2, 6, 3, 7>(v[0], v[1]);
  const LaneRow zw23 = PickLanes<2, 6, 3, 7>(v[2], v[3]);
  dest.component[0] = PickLanes<0, 1, 4, 5>(xy01, xy23);
  dest.component[1] = PickLanes<2, 3, 6, 7>(xy01, xy23);
  dest.component[2] = PickLanes<0, 1, 4, 5>(zw01, zw23);
  dest.component[3] = PickLanes<2, 3, 6, 7>(zw01, zw23);
}

// Each lane's own value of a register of every lane: the rows turned back into lanes.
inline void StoreLanes(const BatchVector& from, std::array<Vector, kBatchLanes>& lanes) {
  static_assert(kBatchLanes == 4);
  const std::array<LaneRow, 4>& c = from.component;
  const LaneRow xy01 = PickLanes<0, 4, 1, 5>(c[0], c[1]);
  const LaneRow xy23 = PickLanes<2, 6, 3, 7>(c[0], c[1]);
  const LaneRow zw01 = PickLanes<0, 4, 1, 5>(c[2], c[3]);
  const LaneRow zw23 = PickLanes<2, 6, 3, 7>(c[2], c[3]);
  const std::array<LaneRow, 4> v = {PickLanes<0, 1, 4, 5>(xy01, zw01), PickLanes<2, 3, 6, 7>(xy01, zw01),
                                    PickLanes<0, 1, 4, 5>(xy23, zw23), PickLanes<2, 3, 6, 7>(xy23, zw23)};
  for (uint32_t lane = 0; lane < 4; ++lane) std::memcpy(lanes[lane].data(), &v[lane], sizeof(LaneRow));
}

// Whether the program's lanes can run in lockstep, as the header says.
bool RunsInLockstep(const ProgramCode& code);

// Whether a vertex program that runs in lockstep reads its vertex's index only as the place of its fetches: each of
// its fetches is a vertex fetch that takes its index from register 0, which no slot writes and no ALU slot reads.
// What such a program exports then follows from the words that its fetches read, so that two vertices whose fetches
// read the same words export the same.
bool ReadsOnlyItsFetches(const ProgramCode& code);

// Sets to 0 the temporaries that the code reads, on every lane.
inline void ClearRead(const ProgramCode& code, ProgramBatch& batch) {
  for (uint64_t bits = code.readRegisters; bits != 0; bits &= bits - 1) batch.registers[std::countr_zero(bits)] = {};
}

// Runs one ALU slot on every lane.
void RunAlu(const AluSlot& alu, const ProgramBank& bank, ProgramBatch& batch);

// A vertex fetch whose element is one to four floats, which it reads as they lie.
inline bool IsFloatElement(const FetchSlot& fetch) { return fetch.format >= 36 && fetch.format <= 38; }

// Such a fetch on every lane: each lane's floats go straight into the rows of the register, and the components that
// the element lacks are 0 but for w, 1.
template <typename Environment>
bool RunFloatFetch(const FetchSlot& fetch, ProgramBatch& batch, Environment& environment) {
  const BatchVector& source = batch.registers[fetch.source];
  std::array<LaneRow, 4> rows;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    const std::optional<uint32_t> at = VertexElementAt(fetch, source.component[fetch.indexComponent][lane]);
    std::array<uint32_t, 4> raw{};
    if (!at || !ReadElement(environment, fetch, *at, std::span(raw).first(fetch.dwords))) {
      return batch.fault = "a fetch past the end of its stream", false;
    }
    for (uint32_t k = 0; k < fetch.dwords; ++k) rows[k][lane] = std::bit_cast<float>(raw[k]);
  }
  BatchVector& dest = batch.registers[fetch.dest];
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t select = fetch.select[i];
    if (select < fetch.dwords) {
      dest.component[i] = rows[select];
    } else if (select < 6) {
      dest.component[i] = LaneRow{} + (select == 3 || select == 5 ? 1.0f : 0.0f);
    }
  }
  return true;
}

// Writes the components that a fetch selects on every lane, each a fetched one, 0 or 1: each lane's fetched values,
// all of them turned into the rows of the register at once.
inline void WriteFetchedLanes(const FetchSlot& fetch, const std::array<Vector, kBatchLanes>& fetched,
                              BatchVector& dest) {
  std::array<const Vector*, kBatchLanes> lanes;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) lanes[lane] = &fetched[lane];
  BatchVector rows;
  LoadLanes(rows, lanes);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t select = fetch.select[i];
    if (select < 4) {
      dest.component[i] = rows.component[select];
    } else if (select < 6) {
      dest.component[i] = LaneRow{} + (select == 4 ? 0.0f : 1.0f);
    }
  }
}

// A fetch on every lane; false, with the batch's fault, where the machine refuses it or some lane reads outside its
// stream. A lane reads only its own part of the source, so each lane's value is written once all have fetched.
template <typename Environment>
bool RunFetch(const FetchSlot& fetch, const ProgramCode& code, ProgramBatch& batch, Environment& environment) {
  const BatchVector& source = batch.registers[fetch.source];
  std::array<Vector, kBatchLanes> values;  // What each lane fetched.
  switch (fetch.kind) {
    case FetchSlot::Kind::kVertex: {
      if (!environment.HasStreams()) return batch.fault = code.Fault(fetch.noStreamFault), false;
      if (IsFloatElement(fetch)) return RunFloatFetch(fetch, batch, environment);
      for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
        const std::optional<uint32_t> at = VertexElementAt(fetch, source.component[fetch.indexComponent][lane]);
        std::array<uint32_t, 4> raw{};
        if (!at || !ReadElement(environment, fetch, *at, std::span(raw).first(fetch.dwords))) {
          return batch.fault = "a fetch past the end of its stream", false;
        }
        values[lane] = VertexElement(fetch, raw);
      }
      WriteFetchedLanes(fetch, values, batch.registers[fetch.dest]);
      return true;
    }
    case FetchSlot::Kind::kSetLod: batch.textureLod = source.component[fetch.lodComponent]; return true;
    case FetchSlot::Kind::kTexture:
    case FetchSlot::Kind::kBorderShare: {
      if (!environment.Samples(fetch.kind)) return batch.fault = "a texture fetch without a sampler", false;
      for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
        const auto component = [&](uint32_t k) { return source.component[k][lane]; };
        const Vector at{component(fetch.swizzle[0]), component(fetch.swizzle[1]), component(fetch.swizzle[2]),
                        component(3)};
        std::vector<FetchCoordinates>& fetched = batch.fetchedCoordinates[lane];
        const size_t nth = fetched.size();
        fetched.push_back({at[0], at[1], at[2]});
        // Without the computed level of detail the fetch reads the base level, as a magnification would.
        FetchGradient change;
        for (uint32_t axis = 0; axis < 2 && fetch.computedLod; ++axis) {
          const std::vector<FetchCoordinates>* beside = batch.neighbours[lane][axis];
          if (beside == nullptr || nth >= beside->size()) continue;
          const FetchCoordinates& there = (*beside)[nth];
          for (uint32_t k = 0; k < 3; ++k) (axis == 0 ? change.perX : change.perY)[k] = there[k] - at[k];
        }
        const std::optional<float> lod =
            fetch.registerLod ? std::optional<float>(float{batch.textureLod[lane]}) : std::nullopt;
        values[lane] = environment.Sample(fetch.kind, fetch.constant, at, change, lod);
      }
      WriteFetchedLanes(fetch, values, batch.registers[fetch.dest]);
      return true;
    }
    case FetchSlot::Kind::kRefused: break;
  }
  return batch.fault = code.Fault(fetch.fault), false;
}

// A lockstep program made ready once for one batch and one bank whose constants are spread, as a draw runs its
// batches: each ALU slot a step that knows where each component it reads and writes lies and runs its operations
// without asking again which they are; each fetch slot a step that runs it as RunFetch does.
struct BatchStep {
  using Run = void (*)(const BatchStep& step, ProgramBatch& batch);
  using Scalar = LaneRow (*)(const BatchStep& step, ProgramBatch& batch);
  Run run = nullptr;  // None for a fetch.
  const FetchSlot* fetch = nullptr;
  // Each component that the vector half reads of each source, after its swizzle, and the sign bits that the
  // source's modifiers clear and then flip.
  std::array<std::array<const LaneRow*, 4>, 3> in{};
  std::array<uint32_t, 3> clearSign{};
  std::array<uint32_t, 3> flipSign{};
  // The scalar half's two operands, both components of the third source, with that source's modifiers.
  Scalar scalar = nullptr;  // None where the scalar half writes nothing.
  const LaneRow* scalarFirst = nullptr;
  const LaneRow* scalarSecond = nullptr;
  uint32_t scalarClearSign = 0;
  uint32_t scalarFlipSign = 0;
  std::array<LaneRow, 4>* vectorTo = nullptr;
  std::array<LaneRow, 4>* scalarTo = nullptr;  // None where the scalar half gives the fog share.
  uint8_t vectorMask = 0;
  uint8_t scalarMask = 0;
  bool vectorClamp = false;
  bool scalarClamp = false;
};

struct BatchProgram {
  std::vector<BatchStep> steps;
  uint64_t exports = 0;  // The export registers that some step writes, one bit each.
};

// The steps of a program for which RunsInLockstep holds, reading and writing `batch`; none where the bank's constants
// are not spread. The steps hold on to the batch and the bank, which must outlive them.
std::optional<BatchProgram> PrepareBatch(const ProgramCode& code, const ProgramBank& bank, ProgramBatch& batch);

// Runs a program for which RunsInLockstep holds to its end, after the caller has loaded the registers.
template <typename Environment>
bool RunProgram(const ProgramCode& code, const ProgramBank& bank, ProgramBatch& batch, Environment& environment) {
  batch.exported = 0;
  batch.fogShared = false;
  batch.killed = 0;
  for (std::vector<FetchCoordinates>& fetched : batch.fetchedCoordinates) fetched.clear();
  batch.fault = {};
  batch.textureLod = LaneRow{};
  for (const uint32_t n : code.straight->slots) {
    const Slot& slot = code.slots[n];
    if (slot.kind == Slot::Kind::kAlu) {
      RunAlu(slot.alu, bank, batch);
    } else if (!RunFetch(slot.fetch, code, batch, environment)) {
      return false;
    }
  }
  return true;
}

// The same through the steps that PrepareBatch made for this batch: what it gives is what RunProgram gives, but for
// the exports of a run that fails, which no caller reads.
template <typename Environment>
bool RunProgram(const BatchProgram& program, const ProgramCode& code, ProgramBatch& batch, Environment& environment) {
  batch.exported = program.exports;
  for (uint64_t bits = program.exports; bits != 0; bits &= bits - 1) batch.exports[std::countr_zero(bits)] = {};
  batch.fogShared = false;
  batch.killed = 0;
  for (std::vector<FetchCoordinates>& fetched : batch.fetchedCoordinates) fetched.clear();
  batch.fault = {};
  batch.textureLod = LaneRow{};
  for (const BatchStep& step : program.steps) {
    if (step.run != nullptr) {
      step.run(step, batch);
    } else if (!RunFetch(*step.fetch, code, batch, environment)) {
      return false;
    }
  }
  return true;
}

}  // namespace sim::g4
