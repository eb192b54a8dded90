// What every layer's occlusion queries and occlusion test are built on: blocks that the engine stores its pixel
// counts into and the processor reads once the store has run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct GlContext;
struct LinearBlock;

// A count word that no store has reached yet.
inline constexpr uint32_t kCountNotWritten = 0xFFFFFFFF;

// Gives `block` `bytes` of memory that the processor reads, unless it has a block already. False without memory.
bool HwAllocateCountBlock(GlContext& ctx, LinearBlock& block, uint32_t bytes);

inline std::atomic_ref<uint32_t> HwCountAt(std::byte* address) {
  return std::atomic_ref(*reinterpret_cast<uint32_t*>(address));
}

// For a count whose store has been submitted. A buffer that was dropped never stores: its count is 0, and the word
// says so from then on.
uint32_t HwAwaitCount(GlContext& ctx, std::byte* address);

// Submits the buffer that stores a query's counts, unless `submitted` says that is done; it then holds the buffer's
// timestamp.
void HwSubmitCountStores(GlContext& ctx, Timestamp& submitted);
// Submits what has been drawn. The flush ends a primitive that is still open, whose pixels are counted only then.
void HwSubmitDrawing(GlContext& ctx);
// Whether the counts that a query awaits have been stored; the first time asked, their store is submitted.
bool HwAreCountsStored(GlContext& ctx, Timestamp& submitted);

// The test's block of `resultBytes` for its collections, and counters that start again; an active query first takes
// what they hold. Nothing happens without memory.
void HwStartOcclusionTest(GlContext& ctx, uint32_t resultBytes);
void HwEndOcclusionTest(GlContext& ctx);

}  // namespace zrv::gl
