// The trace: a diagnostic sequencer that plays a ring of register records back, one to each display interrupt.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "common/multimedia_requests.h"
#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

// Requests write to the ring and the interrupt reads from it; `pending` is all that both change.
struct Trace {
  static constexpr uint32_t kMaxRingSize = 16;

  Flags<TraceOption> options;
  uint32_t flipFlags = 0;
  uint32_t flipOffset = 0;
  uint32_t askedRingSize = 0;

  std::array<TraceRecord, kMaxRingSize> ring{};
  uint32_t ringSize = 0;  // 0 before the first start.
  uint32_t writeAt = 0;
  uint32_t readAt = 0;
  std::atomic<uint32_t> pending;

  uint32_t frame = 0;
  bool repeating = false;
  bool flipsSecondBuffer = false;
  std::optional<MmInterruptRequest> registration;

  const TraceRecord& Pending(uint32_t index) const { return ring[(readAt + index) % ringSize]; }
};

// Those that can fail give a word of trace_answer.
uint32_t StartTrace(MmInstance& mm, const TraceOptions& options);
void StopTrace(MmInstance& mm);
void ApplyTraceOptions(MmInstance& mm, const TraceOptions& options);
uint32_t AppendTraceRecord(MmInstance& mm, const TraceRecord& record);
uint32_t WriteTraceRecordNow(MmInstance& mm, const TraceRecord& record);

}  // namespace zrv::mini::mm
