/*
 * Manages the memory words that receive pixel counts: allocating them, submitting the buffer that
 * stores them, and waiting or polling for the result. A word holds `kCountNotWritten` until its
 * store runs, and a timestamp of 0 means that the store is not yet known to be submitted.
 */
#include "opengl/layers/common/occlusion_counts.h"

#include "opengl/core/objects/occlusion_query.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"

namespace zrv::gl {

bool HwAllocateCountBlock(GlContext& ctx, LinearBlock& block, uint32_t bytes) {
  if (block.handle != 0) return true;
  LinearBlock fresh{.size = bytes, .placement = Placement::kProcessorReadable};
  // `block` is assigned only on success, so after a failure its handle is still 0 and a later call
  // tries again.
  if (!KifAllocLinearVideoMemory(*ctx.device, fresh)) return false;
  block = fresh;
  return true;
}

uint32_t HwAwaitCount(GlContext& ctx, std::byte* address) {
  const std::atomic_ref<uint32_t> count = HwCountAt(address);
  if (count == kCountNotWritten) KifWaitForLastSubmission(ctx);
  uint32_t expected = kCountNotWritten;
  // If the word is still unwritten after the wait, it becomes 0; otherwise the failed exchange
  // leaves the count in `expected`.
  return count.compare_exchange_strong(expected, 0) ? 0 : expected;
}

void HwSubmitCountStores(GlContext& ctx, Timestamp& submitted) {
  if (submitted != 0) return;
  KifFlushCommandBuffer(ctx);
  submitted = ctx.commands->LastSubmitTimestamp;
}

void HwSubmitDrawing(GlContext& ctx) {
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
}

bool HwAreCountsStored(GlContext& ctx, Timestamp& submitted) {
  if (submitted != 0) return KifWaitForTimestamp(*ctx.device, 0, submitted) != KIF_STATUS_NOT_YET;
  HwSubmitCountStores(ctx, submitted);
  return false;
}

void HwStartOcclusionTest(GlContext& ctx, uint32_t resultBytes) {
  if (!HwAllocateCountBlock(ctx, *Hw(ctx).occlusionTest.results, resultBytes)) return;
  // The pause comes before the counter starts again, which would lose what an active query has
  // counted.
  CorePauseOcclusionCount(ctx);
  ctx.layerQueries->ResumeOcclusionCount(ctx, nullptr);
  ctx.features->occlusionTestActive = true;
}

void HwEndOcclusionTest(GlContext& ctx) {
  ctx.layerQueries->GetOcclusionTestResult(ctx);
  ctx.features->occlusionTestActive = false;
}

}  // namespace zrv::gl
