#include "opengl/layers/common/occlusion.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "opengl/core/objects/occlusion_query.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/occlusion_counts.h"
#include "opengl/layers/common/stream.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kTestSlots = kOcclusionTestSlots;

struct QueryRecord {
  LinearBlock result;       // Without a handle until the query first ends.
  Timestamp submitted = 0;  // No earlier than the submission that writes the count; 0 while that is not known.
  CarriedCount held;        // What the engine had counted before each restart of its counter during the query.
};

std::byte* CountIn(const LinearBlock& block, uint32_t slot) { return block.cpuAddress + slot * kWordBytes; }

void RequestCount(PacketWriter out, const LinearBlock& block, uint32_t slot) {
  HwCountAt(CountIn(block, slot)).store(kCountNotWritten);
  out.Write(pixel_counter::kWriteBack, block.gpuAddress + slot * kWordBytes);
}

uint32_t AwaitCount(GlContext& ctx, const LinearBlock& block, uint32_t slot) {
  return HwAwaitCount(ctx, CountIn(block, slot));
}

QueryRecord* RecordOf(const OcclusionQuery& query) { return static_cast<QueryRecord*>(query.layerData); }

bool IsOutstanding(const QueryRecord* record) {
  return record && record->result.handle != 0 && HwCountAt(CountIn(record->result, 0)) == kCountNotWritten;
}

// Every collection is asked for behind the end of a buffer, so each pending one has been submitted.
void CollectCounts(GlContext& ctx) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  const uint32_t pending = std::exchange(test.pending, 0);
  for (uint32_t slot = 0; slot < pending; ++slot) {
    const uint32_t count = AwaitCount(ctx, *test.results, slot);
    if (count != 0) ctx.features->occlusionTestResult = 1;
    if (CarriedCount* query = std::exchange(test.carriedFor[slot], nullptr)) {
      query->pixels += count;
      --query->pending;
    }
  }
}

// The collections that hold part of the query's count have all been looked at.
void CollectCarried(GlContext& ctx, const QueryRecord& record) {
  if (record.held.pending != 0) CollectCounts(ctx);
}

}  // namespace

void HwBeginOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  if (query.layerData == nullptr) query.layerData = IcdNew<QueryRecord>();
  // The counter starts again below, which would lose what the test has counted since its last collection.
  if (ctx.features->occlusionTestActive) HwSubmitDrawing(ctx);
  QueryRecord* record = RecordOf(query);
  if (record) {
    CollectCarried(ctx, *record);  // Of the query's last use.
    record->held = {};
  }
  Hw(ctx).occlusionTest.carrier = record ? &record->held : nullptr;
  WriteRegisters(ctx, pixel_counter::kValue, 0u);
}

void HwEndOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  QueryRecord* record = RecordOf(query);
  // The count of the query's last use would be taken for the new one if it arrived from now on.
  if (IsOutstanding(record)) HwGetOcclusionQueryState(ctx, query);
  if (!record || !HwAllocateCountBlock(ctx, record->result, kWordBytes)) {
    test.carrier = nullptr;
    return;
  }

  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
  RequestCount(out, record->result, 0);
  // While the test is on, what passed since its last collection is the test's as well, and its next one takes it.
  if (!ctx.features->occlusionTestActive) out.Write(pixel_counter::kValue, 0u);
  record->submitted = 0;
  test.carrier = nullptr;
}

bool HwIsOcclusionQueryReady(GlContext& ctx, OcclusionQuery& query) {
  QueryRecord* record = RecordOf(query);
  return !IsOutstanding(record) || HwAreCountsStored(ctx, record->submitted);
}

uint32_t HwGetOcclusionQueryState(GlContext& ctx, OcclusionQuery& query) {
  QueryRecord* record = RecordOf(query);
  if (!record || record->result.handle == 0) return 0;
  if (IsOutstanding(record)) HwSubmitCountStores(ctx, record->submitted);
  CollectCarried(ctx, *record);
  return record->held.pixels + AwaitCount(ctx, record->result, 0);
}

// The counter cannot stop, so the query takes what it holds now, and it starts again once the fill is done. The
// flush first ends a primitive that is still open, whose pixels the engine counts only then, and collects for the
// test.
void HwPauseOcclusionCount(GlContext& ctx, OcclusionQuery* query) {
  HwSubmitDrawing(ctx);
  Hw(ctx).occlusionTest.paused = true;
  QueryRecord* record = query ? RecordOf(*query) : nullptr;
  if (!record || !HwAllocateCountBlock(ctx, record->result, kWordBytes)) return;
  if (IsOutstanding(record)) HwGetOcclusionQueryState(ctx, *query);
  RequestCount(ReservePackets(ctx, SingleRegisterWords(1)), record->result, 0);
  KifFlushCommandBuffer(ctx);
  record->held.pixels += AwaitCount(ctx, record->result, 0);
}

void HwResumeOcclusionCount(GlContext& ctx, OcclusionQuery*) {
  WriteRegisters(ctx, pixel_counter::kValue, 0u);
  Hw(ctx).occlusionTest.paused = false;
}

void HwDeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  QueryRecord* record = RecordOf(query);
  if (record == nullptr) return;
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  if (record->held.pending != 0) std::ranges::replace(test.carriedFor, &record->held, nullptr);
  if (test.carrier == &record->held) test.carrier = nullptr;
  if (IsOutstanding(record)) HwSubmitCountStores(ctx, record->submitted);
  if (record->result.handle != 0) KifFreeSurfaceMemory(*ctx.device, record->result.handle, record->submitted);
  IcdDelete(record);
  query.layerData = nullptr;
}

void HwBeginOcclusionTest(GlContext& ctx) { HwStartOcclusionTest(ctx, kTestSlots * kWordBytes); }

// The flush calls this for a stream that it has closed, and keeps room for it behind the limit.
void HwCollectOcclusionTest(GlContext& ctx) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  if (test.paused) return;
  if (test.pending == kTestSlots) CollectCounts(ctx);
  if (test.carrier != nullptr) ++test.carrier->pending;
  test.carriedFor[test.pending] = test.carrier;
  RequestCount(StreamWriter(ctx), *test.results, test.pending++);
}

void HwGetOcclusionTestResult(GlContext& ctx) {
  HwSubmitDrawing(ctx);
  CollectCounts(ctx);
}

void HwFreeOcclusionTest(GlContext& ctx) {
  LinearBlock& results = *Hw(ctx).occlusionTest.results;
  if (results.handle != 0) KifFreeSurfaceByHandle(*ctx.device, results);
  results = {};
}

void HwInstallOcclusionProcs(GlContext& ctx) {
  ctx.layerQueries->BeginOcclusionQuery = HwBeginOcclusionQuery;
  ctx.layerQueries->EndOcclusionQuery = HwEndOcclusionQuery;
  ctx.layerQueries->IsOcclusionQueryReady = HwIsOcclusionQueryReady;
  ctx.layerQueries->GetOcclusionQueryState = HwGetOcclusionQueryState;
  ctx.layerQueries->DeleteOcclusionQuery = HwDeleteOcclusionQuery;
  ctx.layerQueries->PauseOcclusionCount = HwPauseOcclusionCount;
  ctx.layerQueries->ResumeOcclusionCount = HwResumeOcclusionCount;
  ctx.layerQueries->BeginOcclusionTest = HwBeginOcclusionTest;
  ctx.layerQueries->EndOcclusionTest = HwEndOcclusionTest;
  ctx.layerQueries->CollectOcclusionTest = HwCollectOcclusionTest;
  ctx.layerQueries->GetOcclusionTestResult = HwGetOcclusionTestResult;
  ctx.layerQueries->FreeOcclusionTest = HwFreeOcclusionTest;
}

}  // namespace zrv::gl
