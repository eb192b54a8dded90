#include "opengl/layers/g3/surface/occlusion.h"

#include <atomic>
#include <utility>

#include "opengl/base/allocation.h"
#include "opengl/core/objects/occlusion_query.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/occlusion_counts.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/object_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kSlotBytes = 16;
// Room for two slots wherever the block begins.
constexpr uint32_t kQueryBlockBytes = 63;
constexpr uint32_t kTestBlockBytes = 2048;
constexpr uint32_t kTestSlots = kTestBlockBytes / kSlotBytes;
// A collection stores each counter in a slot of its own.
constexpr uint32_t kSlotsPerCount = 2;
static_assert(kTestSlots / kSlotsPerCount <= 64, "a bit of CounterRun::runsOn for each pending collection");

// The counters of one query, in the first words of two 16-byte slots of a block of its own.
struct OcclusionQueryRecord {
  LinearBlock block;  // Without a handle until the query first ends.
  std::byte* firstSlot = nullptr;
  uint32_t firstSlotAddress = 0;  // The same slot for the engine.
  Timestamp submitted = 0;        // No earlier than the submission that stores the counters; 0 while not known.
  uint32_t heldBack = 0;          // What both counters held before each restart during the query.
};

OcclusionQueryRecord* RecordOf(const OcclusionQuery& query) {
  return static_cast<OcclusionQueryRecord*>(query.layerData);
}

// The chip may still store into a block that was in a submitted buffer, so it is freed once that has run.
bool FreeAfter(GlContext& ctx, LinearBlock& block, Timestamp lastUse) {
  const uint32_t when = lastUse != 0 ? BlockRequest::kFreeAfterTimestamp : BlockRequest::kFreeNow;
  const BlockRequest request{
      .flags = when, .handle = block.handle, .timestamp = lastUse, .placement = static_cast<uint32_t>(block.placement)};
  if (KifFreeSurfaceMemory(*ctx.device, request) != KIF_STATUS_OK) return false;
  block = {};
  return true;
}

// Both counters of a store at `address`, selected one at a time, into the two slots from there.
void WriteCounterStores(PacketWriter& out, uint32_t address) {
  out.Write(pixel_counters::kSelect, pixel_counters::kFirst);
  out.Write(pixel_counters::kStore, address);
  out.Write(pixel_counters::kSelect, pixel_counters::kSecond);
  out.Write(pixel_counters::kStore, address + kSlotBytes);
  out.Write(pixel_counters::kSelect, pixel_counters::kAll);
}

// The processor's and the engine's views of the block are rounded alike.
bool PlaceSlots(GlContext& ctx, OcclusionQueryRecord& record) {
  if (!HwAllocateCountBlock(ctx, record.block, kQueryBlockBytes)) return false;
  const uint32_t skip = (kSlotBytes - record.block.gpuAddress % kSlotBytes) % kSlotBytes;
  record.firstSlot = record.block.cpuAddress + skip;
  record.firstSlotAddress = record.block.gpuAddress + skip;
  HwCountAt(record.firstSlot).store(kCountNotWritten);
  HwCountAt(record.firstSlot + kSlotBytes).store(kCountNotWritten);
  return true;
}

bool IsOutstanding(const OcclusionQueryRecord* record) {
  if (record == nullptr || record->block.handle == 0) return false;
  return HwCountAt(record->firstSlot) == kCountNotWritten ||
         HwCountAt(record->firstSlot + kSlotBytes) == kCountNotWritten;
}

void Restart(GlContext& ctx, PacketWriter& out) {
  out.Write(misc::kOcclusionReset, uint32_t{0});
  G3(ctx).counterRun.restarted = true;
}

void Restart(GlContext& ctx) {
  WriteRegisters(ctx, misc::kOcclusionReset, uint32_t{0});
  G3(ctx).counterRun.restarted = true;
}

// A query restarts the counters, which would lose what the occlusion test has counted since its last collection.
void CollectTestBeforeRestart(GlContext& ctx) {
  if (ctx.features->occlusionTestActive) HwSubmitDrawing(ctx);
}

std::byte* TestSlot(const GlContext& ctx, uint32_t slot) {
  return Hw(ctx).occlusionTest.results->cpuAddress + slot * kSlotBytes;
}

// Every pending collection lies in a buffer that has been submitted. The counters only grow between restarts, so
// pixels passed in a collection when either holds more than it did at the store that it follows on from.
void ResolveCollections(GlContext& ctx) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  g3::CounterRun& run = G3(ctx).counterRun;
  const uint32_t pending = std::exchange(test.pending, 0);
  for (uint32_t n = 0; n < pending; ++n) {
    const std::array<uint32_t, 2> held{HwAwaitCount(ctx, TestSlot(ctx, kSlotsPerCount * n)),
                                       HwAwaitCount(ctx, TestSlot(ctx, kSlotsPerCount * n + 1))};
    const std::array<uint32_t, 2> from = (run.runsOn >> n & 1) != 0 ? run.last : std::array<uint32_t, 2>{};
    if (held[0] > from[0] || held[1] > from[1]) ctx.features->occlusionTestResult = 1;
    run.last = held;
  }
  run.runsOn = 0;
}

}  // namespace

void G3BeginOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  // Without a record the query counts nothing, but the counters still start again.
  if (query.layerData == nullptr) query.layerData = IcdNew<OcclusionQueryRecord>();
  if (OcclusionQueryRecord* record = RecordOf(query)) record->heldBack = 0;
  CollectTestBeforeRestart(ctx);
  Restart(ctx);
}

void G3EndOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  OcclusionQueryRecord* record = RecordOf(query);
  if (record == nullptr) return;
  // A store of the query's last use that arrived from now on would be taken for this one.
  if (IsOutstanding(record)) G3GetOcclusionQueryState(ctx, query);
  if (!PlaceSlots(ctx, *record)) return;

  CollectTestBeforeRestart(ctx);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(6));
  WriteCounterStores(out, record->firstSlotAddress);
  Restart(ctx, out);
  record->submitted = 0;
}

bool G3IsOcclusionQueryReady(GlContext& ctx, OcclusionQuery& query) {
  OcclusionQueryRecord* record = RecordOf(query);
  // A query without its slots has nothing to wait for.
  return !IsOutstanding(record) || HwAreCountsStored(ctx, record->submitted);
}

uint32_t G3GetOcclusionQueryState(GlContext& ctx, OcclusionQuery& query) {
  OcclusionQueryRecord* record = RecordOf(query);
  if (record == nullptr || record->block.handle == 0) return 0;
  if (IsOutstanding(record)) HwSubmitCountStores(ctx, record->submitted);
  return record->heldBack + HwAwaitCount(ctx, record->firstSlot) + HwAwaitCount(ctx, record->firstSlot + kSlotBytes);
}

// The counters cannot stop, so the query takes what they hold now, and they start again once the fill is done. The
// first flush ends a primitive that is still open and collects for the test.
void G3PauseOcclusionCount(GlContext& ctx, OcclusionQuery* query) {
  HwSubmitDrawing(ctx);
  Hw(ctx).occlusionTest.paused = true;
  OcclusionQueryRecord* record = query ? RecordOf(*query) : nullptr;
  if (!record) return;
  if (IsOutstanding(record)) G3GetOcclusionQueryState(ctx, *query);
  if (!PlaceSlots(ctx, *record)) return;
  {
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(5));
    WriteCounterStores(out, record->firstSlotAddress);
  }
  KifFlushCommandBuffer(ctx);
  record->heldBack += HwAwaitCount(ctx, record->firstSlot) + HwAwaitCount(ctx, record->firstSlot + kSlotBytes);
}

void G3ResumeOcclusionCount(GlContext& ctx, OcclusionQuery*) {
  Restart(ctx);
  Hw(ctx).occlusionTest.paused = false;
}

void G3StartOcclusionCountersAgain(GlContext& ctx) { Restart(ctx); }

void G3DeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  OcclusionQueryRecord* record = RecordOf(query);
  if (record == nullptr) return;
  if (record->block.handle != 0) {
    if (IsOutstanding(record)) HwSubmitCountStores(ctx, record->submitted);
    if (!FreeAfter(ctx, record->block, record->submitted)) return;
  }
  IcdDelete(record);
  query.layerData = nullptr;
}

void G3BeginOcclusionTest(GlContext& ctx) { HwStartOcclusionTest(ctx, kTestBlockBytes); }

void G3CollectOcclusionTest(GlContext& ctx) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  if (test.paused) return;
  if (kSlotsPerCount * (test.pending + 1) > kTestSlots) ResolveCollections(ctx);
  const uint32_t first = kSlotsPerCount * test.pending;
  HwCountAt(TestSlot(ctx, first)).store(kCountNotWritten);
  HwCountAt(TestSlot(ctx, first + 1)).store(kCountNotWritten);
  g3::CounterRun& run = G3(ctx).counterRun;
  if (!std::exchange(run.restarted, false)) run.runsOn |= uint64_t{1} << test.pending;
  PacketWriter out = StreamWriter(ctx);
  WriteCounterStores(out, test.results->gpuAddress + first * kSlotBytes);
  // So that each collection holds only what passed since the one before; the counters of an active query run on, and
  // its collections are told apart from the one before.
  if (ctx.objects->activeQuery == 0) Restart(ctx, out);
  ++test.pending;
}

void G3GetOcclusionTestResult(GlContext& ctx) {
  HwSubmitDrawing(ctx);
  ResolveCollections(ctx);
}

void G3FreeOcclusionTest(GlContext& ctx) {
  OcclusionTestState& test = Hw(ctx).occlusionTest;
  if (test.results->handle == 0) return;
  FreeAfter(ctx, *test.results, test.pending != 0 ? ctx.commands->LastSubmitTimestamp : 0);
  *test.results = {};
  test.pending = 0;
}

}  // namespace zrv::gl
