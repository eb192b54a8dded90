#include "kernel/miniport/mm/trace.h"

#include <memory>
#include <tuple>
#include <utility>

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {
namespace {

using enum TraceOption;

using namespace reg;

// Bits of the options' flip flags, and of a record's flags.
constexpr uint32_t kFlipWeave = 0x100000, kFlipBob = 0x200000;
constexpr uint32_t kRecordIsOddField = 0x4;

// In order of preference. Each is looked for among the first series and then taken from the second.
constexpr uint32_t kPacingSources[] = {0x1000, 0x4000, 0x800};
constexpr uint32_t kRingOverhead = 2;

std::span<const TraceRecord::Pair> PairsOf(const TraceRecord& record) {
  return std::span(record.pairs).first(record.count);
}

bool IsWellFormed(const MmInstance& mm, const TraceRecord& record) {
  return record.count <= record.pairs.size() && std::ranges::all_of(PairsOf(record), [&](TraceRecord::Pair pair) {
           return pair.index < mm.registerLength / sizeof(uint32_t);
         });
}

void WritePairs(const MmInstance& mm, const TraceRecord& record) {
  for (const auto [index, value] : PairsOf(record)) mm.registers.Write(DwordRegister(index), value);
}

void FlipOverlay(MmInstance& mm, const TraceRecord& record) {
  Trace& trace = mm.trace;
  const RegisterAperture registers = mm.registers;
  const bool second = trace.flipsSecondBuffer;
  const bool oddField = (trace.flipFlags & (kFlipBob | kFlipWeave)) == kFlipBob && (record.flags & kRecordIsOddField);
  const uint32_t select = second ? overlay_flip::kShowLastBuffer : oddField ? overlay_flip::kTraceOddField : 0;

  registers.SetBits(overlay_update::kRegister, overlay_update::kLockRequest);
  std::ignore =
      PollUntil([&] { return registers.AnySet(overlay_update::kRegister, overlay_update::kLockGranted); }, kBriefWait);
  registers.Write(second ? overlay_buffer::kSecondPlane0 : overlay_buffer::kFirstPlane0,
                  record.pairs[0].value + trace.flipOffset);
  registers.Write(
      overlay_flip::kRegister,
      ((registers.Read(overlay_flip::kRegister) & ~overlay_flip::kSelectBits) | select) ^ overlay_flip::kToggle);
  registers.ClearBits(overlay_update::kRegister, overlay_update::kLockRequest);
  trace.flipsSecondBuffer = !second;
}

void Step(void* instance, const MmInterruptInfo*) {
  MmInstance& mm = InstanceAt(instance);
  Trace& trace = mm.trace;
  if (trace.pending == 0) return;
  if (trace.options.Has(kWriteRegisters)) WritePairs(mm, trace.Pending(0));
  if (trace.options.Has(kFlip)) FlipOverlay(mm, trace.Pending(0));
  trace.repeating = trace.options.Has(kEverySecondInterrupt) && !trace.repeating;
  if (trace.repeating) return;
  mm.registers.Write(trace_frame::kRegister, ++trace.frame);
  trace.readAt = (trace.readAt + 1) % trace.ringSize;
  --trace.pending;
}

bool Register(MmInstance& mm, Flags<MmInterruptLevel> levels) {
  const uint32_t* pacing =
      std::ranges::find_if(kPacingSources, [&](uint32_t code) { return (SupportedSources(mm, 0) & code) != 0; });
  if (pacing == std::end(kPacingSources)) return false;
  MmInterruptRequest request{.clientClass = kMmMiniportClientClass,
                             .operation = MmInterruptOperation::kRegister,
                             .source = source::kSeries1 | *pacing,
                             .mode = MmInterruptMode::kEveryTime,
                             .priority = kMmHighestPriority,
                             .levels = levels,
                             .interruptRoutine = Step,
                             .deferredRoutine = Step,
                             .context = &mm};
  if (!NT_SUCCESS(MmRegisterInterruptCallback(&mm, &request)) || request.status != MmInterruptStatus::kDone) {
    return false;
  }
  mm.trace.registration = request;
  return true;
}

}  // namespace

uint32_t StartTrace(MmInstance& mm, const TraceOptions& options) {
  StopTrace(mm);
  Trace& trace = *std::construct_at(&mm.trace);
  ApplyTraceOptions(mm, options);
  if (trace.askedRingSize > Trace::kMaxRingSize + kRingOverhead) return trace_answer::kBadRingSize;
  trace.ringSize = std::max(trace.askedRingSize, kRingOverhead + 1) - kRingOverhead;
  const Flags<MmInterruptLevel> levels = options.options.Has(kSetLevels)
                                             ? Flags<MmInterruptLevel>::FromWord(options.levels)
                                             : MmInterruptLevel::kInterrupt;
  return Register(mm, levels) ? trace_answer::kDone : trace_answer::kNoInterrupt;
}

void StopTrace(MmInstance& mm) {
  if (std::optional<MmInterruptRequest> request = std::exchange(mm.trace.registration, std::nullopt)) {
    request->operation = MmInterruptOperation::kUnregister;
    MmRegisterInterruptCallback(&mm, &*request);
  }
}

void ApplyTraceOptions(MmInstance& mm, const TraceOptions& given) {
  Trace& trace = mm.trace;
  trace.options |= given.options;
  if (given.options.Has(kEveryInterrupt)) trace.options.Clear(kEverySecondInterrupt);
  if (given.options.Has(kSetFlipFlags)) trace.flipFlags = given.flipFlags;
  if (given.options.Has(kSetFlipOffset)) trace.flipOffset = given.flipOffset;
  if (given.options.Has(kSetRingSize)) trace.askedRingSize = given.ringSize;
  if (given.options.Has(kResetFrameCounter)) mm.registers.Write(trace_frame::kRegister, trace.frame = 0);
}

uint32_t AppendTraceRecord(MmInstance& mm, const TraceRecord& record) {
  Trace& trace = mm.trace;
  if (trace.options.Empty()) return trace_answer::kDone;
  if (trace.ringSize == 0 || !IsWellFormed(mm, record)) return trace_answer::kBadRequest;
  if (trace.pending == trace.ringSize) return trace_answer::kRingFull;
  trace.ring[trace.writeAt] = record;
  trace.writeAt = (trace.writeAt + 1) % trace.ringSize;
  ++trace.pending;
  return trace_answer::kDone;
}

uint32_t WriteTraceRecordNow(MmInstance& mm, const TraceRecord& record) {
  if (!IsWellFormed(mm, record)) return trace_answer::kBadRequest;
  WritePairs(mm, record);
  return trace_answer::kDone;
}

}  // namespace zrv::mini::mm
