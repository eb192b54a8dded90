/*
 * Opens a context's device and supplies the buffer into which its commands are written. The buffer
 * is a ring region or a kernel buffer, depending on DRM_flags; when no kernel buffer can be had,
 * system memory or a static array takes its place. MakeCurrent then points the cursor at the
 * buffer, or at a shadow in ordinary memory while ShadowCopyTarget remembers the real one.
 * KifInitCommandBuffer and KifReleaseContextCommandBuffer bracket this under the hardware lock,
 * and the device must be opened before them. Fences handed out for the buffer being filled get
 * their timestamp later, from the last submission.
 */
#include "opengl/kernel/device/command_buffer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/base/cpu_features.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/fence.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/settings.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/video_memory.h"

namespace zrv::gl {
namespace {

// The closing packet, and the two words that the occlusion count appends behind it.
constexpr uint32_t kClosingBytes = 16;

// The shadow starts one cache line later when it would share its cache sets with the real buffer.
constexpr uint32_t kCacheLineBytes = 64;
// Bits 6 to 10 of an address, which number the 64-byte lines within 2 KB.
constexpr uintptr_t kCacheSetBits = 0x7C0;
// The extra line is what ShadowStartFor may skip.
constexpr uint32_t kShadowBytes = kCommandBufferBytes + kCacheLineBytes;
constexpr uint32_t kRunsBeforeModeChange = 3;
constexpr uint32_t kCpuFastBlockCopy = 0x80;

// How often to ask again after an answer that is neither "not now" nor known to be final.
constexpr int kPatience = 100;

// Where packets go when there is no memory even for a buffer that will be thrown away.
alignas(kCacheLineBytes) constinit std::array<uint32_t, kCommandBufferBytes / sizeof(uint32_t)> discardBuffer{};

struct Buffer {
  uint32_t* start = nullptr;
  uint32_t bytes = kCommandBufferBytes;
  uint32_t handle = 0;
  uint32_t gpuAddress = 0;
};

// Prefers a slot that is free now and gives up the old one for it. Otherwise the context waits
// until the engine has finished with its own region and fills that again. It fails only when no
// slot is free and the context holds none.
std::optional<Buffer> ClaimRingRegion(GlContext& ctx) {
  const RingRegionRecord*& current = ctx.commands->CurrentRingRegion;
  if (const RingRegionRecord* found = KifFindReusableRingSlot(*ctx.device)) {
    if (current != nullptr) KifReleaseRingSlot(*current);
    current = found;
  } else if (current != nullptr) {
    KifWaitForRingCompletion(*ctx.device, LastUseOf(*current).load());
  } else {
    return std::nullopt;
  }
  return Buffer{current->cpuAddress.Get(), current->bytes, current->handle, current->gpuAddress};
}

void PauseBeforeRetry(const GlContext& ctx) {
  // The interval belongs to the drawable, so without one there is only the processor's pause hint,
  // which does not give up the time slice.
  if (ctx.drawable != nullptr && (ctx.drawable->retryPause || !ctx.device->CapFlag1)) {
    Sleep(ctx.drawable->settings.retryInterval);
  } else {
    YieldProcessor();
  }
}

bool IsFinal(QbxStatus status) {
  // A lost device counts as final because WithDeviceRecovery has already tried again on new device
  // contexts.
  return status == KIF_STATUS_NO_DMA_BUFFER || status == ZRV_STATUS_DEVICE_LOST || status == KIF_STATUS_BAD_ARGUMENT;
}

std::optional<Buffer> AcquireKernelBuffer(GlContext& ctx) {
  const uint32_t flags = ctx.device->WaitMode & KifDevice::kBlockInAcquire ? SubmissionRecord::kMayWait : 0;
  for (int patience = kPatience;; PauseBeforeRetry(ctx)) {
    // Built anew for each attempt, so nothing that an earlier answer wrote is sent back.
    SubmissionRecord record{.flags = flags, .bytes = kCommandBufferBytes};
    const QbxStatus status = KifAcquireCommandBuffer(*ctx.device, record);
    if (status == KIF_STATUS_OK) {
      return Buffer{record.cpuAddress.Get(), record.bytes, record.grantedHandle, record.gpuAddress};
    }
    // KIF_STATUS_RETRY costs no patience, so the loop lasts as long as the driver keeps giving it.
    // Of the other answers that are not final, the hundredth ends it.
    if (IsFinal(status) || (status != KIF_STATUS_RETRY && --patience == 0)) return std::nullopt;
  }
}

// It keeps the context drawing while the rings are down.
Buffer SystemBuffer() {
  auto* start = static_cast<uint32_t*>(IcdAlloc(kCommandBufferBytes));
  // Handle and GPU address stay 0 and the size keeps its default, which both sources have.
  return {start != nullptr ? start : discardBuffer.data()};
}

void FreeShadow(CommandBufferState& commands) {
  IcdFree(std::exchange(commands.ShadowCommandBuffer, nullptr));
  commands.ShadowActive = false;
}

// The mode follows the layer's preference only once that has held for several buffers.
void ChooseCopyMode(CommandBufferState& commands) {
  if (commands.ShadowCommandBuffer == nullptr) return;
  if (commands.ShadowActive && commands.releaseShadow) {
    FreeShadow(commands);
  } else if (commands.ShadowActive && commands.PreferDirectWrites) {
    commands.ShadowRuns = 0;
    // Both directions count alike: with a limit of 3, three more buffers keep the old mode and the
    // fourth changes it. Each branch clears the other direction's counter.
    commands.ShadowActive = ++commands.DirectWriteRuns <= kRunsBeforeModeChange;
  } else if (!commands.ShadowActive && !commands.PreferDirectWrites) {
    commands.DirectWriteRuns = 0;
    commands.ShadowActive = ++commands.ShadowRuns > kRunsBeforeModeChange;
  }
}

uint32_t* ShadowStartFor(uint32_t* shadow, const uint32_t* target) {
  // Equal set bits cancel in the exclusive or. A shadow at 0x10040 and a target at 0x50840 differ
  // by 0x40800, which has none of those bits, so writing starts at 0x10080.
  const bool sameSets =
      ((reinterpret_cast<uintptr_t>(shadow) ^ reinterpret_cast<uintptr_t>(target)) & kCacheSetBits) == 0;
  return sameSets ? shadow + kCacheLineBytes / sizeof(uint32_t) : shadow;
}

void MakeCurrent(CommandBufferState& commands, CommandCursor& cursor, Buffer buffer) {
  // These describe the real buffer even when the cursor is about to be pointed at the shadow.
  commands.CommandBufferHandle = buffer.handle;
  commands.CommandBufferGpuAddress = buffer.gpuAddress;

  // Must come before the cursor is set, since the mode can only change between buffers.
  ChooseCopyMode(commands);
  if (commands.ShadowActive) {
    // Saved before the next line overwrites the start with the shadow's.
    commands.ShadowCopyTarget = buffer.start;
    buffer.start = ShadowStartFor(commands.ShadowCommandBuffer, buffer.start);
    // A ring region may be larger than the shadow, which has room for kCommandBufferBytes only.
    buffer.bytes = std::min(buffer.bytes, kCommandBufferBytes);
  }
  cursor.CommandBufferStart = cursor.CommandStateMark = cursor.CommandWritePointer = buffer.start;
  // Counted in words: 4096 bytes with 64 reserved for the layer give (4096 - 16 - 64) / 4 = 1004.
  cursor.CommandBufferLimit =
      buffer.start + (buffer.bytes - kClosingBytes - commands.layerReserveBytes) / sizeof(uint32_t);
  commands.CommandBufferFresh = true;
  commands.CommandBufferUsed = false;
}

void ReturnBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  // Tested first because KernelCommandBuffer is also true for a ring region.
  if (const RingRegionRecord* region = std::exchange(commands.CurrentRingRegion, nullptr)) {
    LastUseOf(*region).store(0);
    KifReleaseRingSlot(*region);
  } else if (commands.KernelCommandBuffer) {
    const auto bytes = (ctx.cursor->CommandBufferLimit - ctx.cursor->CommandBufferStart) * sizeof(uint32_t);
    SubmissionRecord record{.handle = commands.CommandBufferHandle, .bytes = static_cast<uint32_t>(bytes)};
    KifReleaseCommandBuffer(*ctx.device, record);
  } else {
    KifFreeSystemCommandBuffer(commands, *ctx.cursor);
  }
}

uint32_t ChooseSubmissionMode(const KifDevice& device, int32_t setting) {
  constexpr uint32_t kBoth = CommandBufferState::kUseRingRegions | CommandBufferState::kSubmitThroughRing;
  if (!device.ring.available) return 0;
  // Any value other than the default is taken as the user's choice, cut down to the two known
  // bits. The default leaves the choice to the reported memory type.
  if (setting != setting::kDrmFlags.defaultValue) return setting & kBoth;
  const uint32_t memory = device.caps.memoryWord;
  return memory == QbxCapsRecord::kDirectRingMemory128 || memory == QbxCapsRecord::kDirectRingMemory256 ? kBoth : 0;
}

}  // namespace

void KifResetSubmitState(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  commands.WindowBound = commands.CommandBufferAcquired = commands.DiscardNextSubmit = false;
  commands.SubmitStateValid = true;
  // Nothing here turns these paths back on if the setting is cleared later.
  if (ctx.submissionSettings->softwareSubmit) {
    ctx.rasterPathSettings->forceSoftware = true;
    ctx.vertexPathSettings->FastTclEnabled = false;
  }
}

bool KifOpenContextDevice(GlContext& ctx, HDC dc) {
  KifDevice& device = *ctx.device;
  if (KifOpenDeviceForDc(dc, device, ctx.submissionSettings->pooledBuffers) != KIF_STATUS_OK) return false;
  if (KifOpenVideoMemoryHeap(device) != KIF_STATUS_OK) {
    // Closed here, so that a failed call leaves the caller nothing to undo.
    KifCloseDevice(device);
    return false;
  }
  // Has to follow the opening, which fills in the ring state and capabilities that are consulted.
  ctx.commands->DRM_flags =
      ChooseSubmissionMode(device, IcdReadSetting(IcdGetAdapterOpenGLKey(dc), setting::kDrmFlags));
  // Comes before the copy into allowAgp, so that a heap without AGP memory also keeps block lists
  // away from it.
  if (device.heap.agpBytes == 0) ctx.submissionSettings->agpObjectBuffers = false;
  ctx.videoMemory->allowAgp = ctx.submissionSettings->agpObjectBuffers;
  ctx.videoMemory->allowLocal = ctx.submissionSettings->localBuffers;
  return true;
}

void KifCloseContextDevice(GlContext& ctx) {
  if (std::exchange(ctx.commands->WindowBound, false)) KifUnbindWindow(*ctx.device);
  // The pending fence gets its timestamp before the context's fences are forgotten, and the heap
  // and device close in the reverse order of their opening.
  KifStampPendingFence(*ctx.commands);
  KifForgetContextFences(ctx);
  KifCloseVideoMemoryHeap(*ctx.device);
  KifCloseDevice(*ctx.device);
}

bool KifAcquireNextCommandBuffer(GlContext& ctx) {
  const bool useRegions = (ctx.commands->DRM_flags & CommandBufferState::kUseRingRegions) != 0;
  const std::optional<Buffer> buffer = useRegions ? ClaimRingRegion(ctx) : AcquireKernelBuffer(ctx);
  // Only ring regions can fail here. The kernel path falls back to SystemBuffer, which always has
  // a buffer to give.
  if (useRegions && !buffer) return false;
  ctx.commands->KernelCommandBuffer = buffer.has_value();
  MakeCurrent(*ctx.commands, *ctx.cursor, buffer ? *buffer : SystemBuffer());
  return true;
}

uint32_t* CommandBufferState::ExecutedBuffer(const CommandCursor& cursor) const {
  return ShadowActive ? ShadowCopyTarget : cursor.CommandBufferStart;
}

void KifFreeSystemCommandBuffer(CommandBufferState& commands, const CommandCursor& cursor) {
  // With the shadow active, the cursor points into the shadow, so the buffer to free is the copy
  // target. The static array was never allocated.
  if (uint32_t* buffer = commands.ExecutedBuffer(cursor); buffer != discardBuffer.data()) IcdFree(buffer);
  commands.KernelCommandBuffer = true;
}

bool KifInitCommandBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  const HardwareLock lock;
  if (!lock) return false;
  if (commands.CommandBufferAcquired) return true;

  if (ctx.CpuFeatures & (kCpuSse2 | kCpuFastBlockCopy)) {
    // Allocated before the first buffer is acquired, because MakeCurrent redirects the cursor to
    // it. If this fails, commands are simply written directly.
    commands.ShadowCommandBuffer = static_cast<uint32_t*>(IcdAlloc(kShadowBytes));
    commands.ShadowActive = commands.ShadowCommandBuffer != nullptr;
  }
  if (!KifAcquireNextCommandBuffer(ctx)) {
    FreeShadow(commands);
    return false;
  }
  commands.PrimitiveBudget = 0;
  CallIfSet(ctx.layer->ResetPatchList, ctx);
  if (ctx.vertexPathSettings->FastTclEnabled) CallIfSet(ctx.layer->AllocateCommandBuffer, ctx);
  // Set last, so that after a failed start KifReleaseContextCommandBuffer does nothing.
  commands.CommandBufferAcquired = true;
  return true;
}

void KifReleaseContextCommandBuffer(GlContext& ctx) {
  CommandBufferState& commands = *ctx.commands;
  const HardwareLock lock;
  if (!lock || !commands.CommandBufferAcquired) return;

  // Needs the cursor, ShadowActive and ShadowCopyTarget to find the buffer, so it must run before
  // these are cleared below.
  if (commands.SubmitStateValid) ReturnBuffer(ctx);
  // The next make-current may be on another window.
  if (std::exchange(commands.WindowBound, false)) KifUnbindWindow(*ctx.device);
  if (ctx.vertexPathSettings->FastTclEnabled) CallIfSet(ctx.layer->ReleaseCommandBuffer, ctx);
  FreeShadow(commands);
  commands.CommandBufferAcquired = false;
  *ctx.cursor = {};
  commands.ShadowCopyTarget = nullptr;
  KifStampPendingFence(commands);
}

QbxStatus KifWaitForLastSubmission(GlContext& ctx) {
  return KifWaitUntilPassed(*ctx.device, ctx.commands->LastSubmitTimestamp);
}

FenceRecord* KifCurrentFence(GlContext& ctx) {
  FenceRecord*& fence = ctx.commands->PendingFence;
  // After a failure the pointer stays null, and the next call tries again.
  if (fence == nullptr) fence = KifCreateFence(&ctx);
  return fence;
}

void KifStampPendingFence(CommandBufferState& commands) {
  // Detached first, so the next KifCurrentFence makes a new fence for the next buffer.
  // LastSubmitTimestamp must already be that of the submission the fence stands for.
  FenceRecord* fence = std::exchange(commands.PendingFence, nullptr);
  if (fence == nullptr) return;
  fence->timestamp = commands.LastSubmitTimestamp;
  fence->pending = false;
  KifReleaseFence(fence);
}

}  // namespace zrv::gl
