// Runs a decoded fourth-generation program on a batch of lanes in lockstep: each slot is taken apart once and applied
// to every lane's registers, which lie component by component, one lane beside the next, so that one operation of
// the processor works on all lanes at once. What a lane computes is what a run on that lane alone (program_run.h)
// computes, bit for bit, but for what a vertex's caller never reads: the buffers that ALLOC reserves, the kill of a
// mask operation and the predicate and a0 that no slot of such a program reads.
//
// Only a program whose lanes cannot part ways runs so: one that goes straight to its end, reads no register through
// an address register, predicates nothing, carries no scalar result from one run to the next, fetches only vertices
// and meets no fault that the decoding found. Any other runs one lane at a time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

  // Written by a run: the export registers that it wrote, the same on every lane, each starting at 0.
  std::array<BatchVector, 64> exports{};
  uint64_t exported = 0;
  std::string_view fault;  // Why the run refused; empty when it ran to the end.

  // The value of register or export `v` on lane `lane`.
  static Vector Lane(const BatchVector& v, uint32_t lane) {
    return {v.component[0][lane], v.component[1][lane], v.component[2][lane], v.component[3][lane]};
  }
};

// Whether the program's lanes can run in lockstep, as the header says.
bool RunsInLockstep(const ProgramCode& code);

// Sets to 0 the temporaries that the code reads, on every lane.
inline void ClearRead(const ProgramCode& code, ProgramBatch& batch) {
  for (uint64_t bits = code.readRegisters; bits != 0; bits &= bits - 1) batch.registers[std::countr_zero(bits)] = {};
}

// Runs one ALU slot on every lane.
void RunAlu(const AluSlot& alu, const ProgramBank& bank, ProgramBatch& batch);

// A vertex fetch on every lane; false, with the batch's fault, where some lane reads outside its stream.
template <typename Environment>
bool RunFetch(const FetchSlot& fetch, ProgramBatch& batch, Environment& environment) {
  const LaneRow& indices = batch.registers[fetch.source].component[fetch.indexComponent];
  BatchVector& dest = batch.registers[fetch.dest];
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    const auto index = static_cast<uint32_t>(indices[lane]);
    const uint32_t at = index * fetch.stride + fetch.offset;
    std::array<uint32_t, 4> raw{};
    if (!ReadElement(environment, fetch, at, std::span(raw).first(fetch.dwords))) {
      batch.fault = "a fetch past the end of its stream";
      return false;
    }
    const Vector fetched = VertexElement(fetch, raw);
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t select = fetch.select[i];
      if (select < 6) dest.component[i][lane] = select < 4 ? fetched[select] : select == 4 ? 0.0f : 1.0f;
    }
  }
  return true;
}

// Runs a program for which RunsInLockstep holds to its end, after the caller has loaded the registers.
template <typename Environment>
bool RunProgram(const ProgramCode& code, const ProgramBank& bank, ProgramBatch& batch, Environment& environment) {
  batch.exported = 0;
  batch.fault = {};
  for (const uint32_t n : code.straight->slots) {
    const Slot& slot = code.slots[n];
    if (slot.kind == Slot::Kind::kAlu) {
      RunAlu(slot.alu, bank, batch);
    } else if (!RunFetch(slot.fetch, batch, environment)) {
      return false;
    }
  }
  return true;
}

}  // namespace sim::g4
