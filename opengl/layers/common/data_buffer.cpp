/*
 * Supplies the buffer that holds a submission's vertex data, from the kernel driver if possible
 * and otherwise from the heap. Emitters ask for space first; if either the data or the command
 * stream is short, the context is flushed, and the data buffer is replaced by one of the size then
 * requested. LayerBufferInKernel records where the current buffer came from, and release depends
 * on it. Replacing a buffer raises the generation, which ends the life of device addresses taken
 * from the old one.
 */
#include "opengl/layers/common/data_buffer.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packets.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

// The kernel driver frees buffers as the engine gets through them, so a refusal seldom lasts.
constexpr int kAttempts = 100;

// Sizes are in bytes but the pointers step by words: 0x4000 bytes put `end` 0x1000 words after
// `base`. Writing starts at the base.
LayerDataBuffer Describe(uint32_t* base, uint32_t size, uint32_t handle, uint32_t deviceAddress) {
  return {base, base + size / kWordBytes, base, size, handle, deviceAddress};
}

QbxStatus Request(KifDevice& device, uint32_t flags, uint32_t bytes, LayerDataBuffer& buffer) {
  SubmissionRecord record{.flags = flags, .bytes = bytes};
  const QbxStatus status = KifAcquireCommandBuffer(device, record);
  // The buffer is described only on success, with the size that the record holds after the call. A
  // failed request leaves it as it was.
  if (status == KIF_STATUS_OK) {
    buffer = Describe(record.cpuAddress.Get(), record.bytes, record.grantedHandle, record.gpuAddress);
  }
  return status;
}

// The kernel is short of buffers: a back buffer kept aside goes back first, which gives its block up.
void GiveUpSavedBack(Drawable* drawable, QbxStatus status) {
  if (drawable == nullptr || drawable->memoryState != DrawableMemoryState::kSaved) return;
  if (status == KIF_STATUS_TOO_MANY_BUFFERS || status == KIF_STATUS_RETRY) IcdRestoreDrawableMemory(*drawable);
}

bool AcquireFromKernel(KifDevice& device, Drawable* drawable, uint32_t bytes, LayerDataBuffer& buffer) {
  // The alternative pool gets a single try, and any failure there falls through to the ordinary
  // request.
  if (device.CapFlag8 && Request(device, SubmissionRecord::kAlternativePool, bytes, buffer) == KIF_STATUS_OK) {
    return true;
  }
  const bool mayWait = (device.WaitMode & KifDevice::kBlockInAcquire) != 0;
  const uint32_t flags = SubmissionRecord::kDataBuffer | (mayWait ? SubmissionRecord::kMayWait : 0);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QbxStatus status = Request(device, flags, bytes, buffer);
    GiveUpSavedBack(drawable, status);
    // A refusal ends the loop at once. Any other failure is tried again after a short sleep, up to
    // kAttempts requests in all.
    if (status == KIF_STATUS_OK || IsRefusal(status)) return status == KIF_STATUS_OK;
    Sleep(1);
  }
  return false;
}

void Release(GlContext& ctx, uint32_t flags, Timestamp lastUse) {
  // Buffer and flag are both reset before anything is freed, so a second release finds a null
  // kernel buffer and does nothing.
  const LayerDataBuffer buffer = std::exchange(Hw(ctx).data->buffer, {});
  if (!std::exchange(ctx.commands->LayerBufferInKernel, true)) return IcdFree(buffer.base);
  if (buffer.base == nullptr) return;
  SubmissionRecord record{.flags = flags, .handle = buffer.handle, .bytes = buffer.size, .timestamp = lastUse};
  KifReleaseCommandBuffer(*ctx.device, record);
}

// Padding stops at the buffer's end if no boundary comes before it. No words are then free, and
// the caller's check sees that.
void PadToBurst(LayerDataBuffer& buffer) {
  while (buffer.write < buffer.end && buffer.DeviceAddressOf(buffer.write) % kBurstBytes != 0) *buffer.write++ = 0;
}

}  // namespace

// A buffer that merely filled up grows by one step, so that a busy context flushes less and less often.
void HwGrowDataRequest(DataStreamState& data, uint64_t bytes) {
  // With 0x4000 requested, a need of 0x9000 bytes asks for 0xC000, while a need of 0x1000 asks for
  // 0x8000. The sum is made in 64 bits so that it cannot wrap before the ceiling is applied.
  const uint64_t wanted =
      bytes > data.requestedBytes ? AlignUp<uint64_t>(bytes, kDataBufferStep) : data.requestedBytes + kDataBufferStep;
  data.requestedBytes = static_cast<uint32_t>(std::min<uint64_t>(wanted, data.ceilingBytes));
}

bool HwAllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  ++data.generation;
  data.VertexSourcesChanged = true;
  ctx.commands->LayerBufferInKernel = AcquireFromKernel(*ctx.device, ctx.drawable, data.requestedBytes, data.buffer);
  if (ctx.commands->LayerBufferInKernel) return true;

  // The heap block lets the emitters go on writing as usual. Its handle is 0, and the cleared flag
  // makes Release hand it back to the heap.
  auto* block = static_cast<uint32_t*>(IcdAlloc(data.requestedBytes));
  data.buffer = block ? Describe(block, data.requestedBytes, 0, kSystemBufferDeviceAddress) : LayerDataBuffer{};
  return block != nullptr;
}

void G1ReallocateCommandBuffer(GlContext& ctx) {
  const DataStreamState& data = *Hw(ctx).data;
  const bool untouched = data.buffer.write == data.buffer.base;
  // An unused kernel buffer of the wanted size is kept, and with it the generation and the device
  // addresses. A heap block is always given up here, which is another chance to get a kernel
  // buffer.
  if (untouched && ctx.commands->LayerBufferInKernel && data.buffer.size == data.requestedBytes) return;
  HwReleaseCommandBuffer(ctx);
  HwAllocateCommandBuffer(ctx);
}

void HwReleaseCommandBuffer(GlContext& ctx) {
  Release(ctx, SubmissionRecord::kFreeAfterTimestamp, ctx.commands->LastSubmitTimestamp);
}

// The flush that comes before this has replaced a buffer that the engine may still read.
void HwDiscardCommandBuffer(GlContext& ctx) { Release(ctx, 0, 0); }

uint32_t HwEnsureCommandBufferSpace(GlContext& ctx, uint32_t streamWords, uint32_t dataWords) {
  DataStreamState& data = *Hw(ctx).data;
  // These are lambdas because a flush or a reallocation can change the buffers, and each test has
  // to see the present ones.
  const auto dataFits = [&] { return data.current->FreeDwords() >= dataWords; };
  const auto bothFit = [&] { return dataFits() && ctx.cursor->FreeDwords() >= streamWords; };

  // Padding comes before the test, since the words it uses up are no longer free for the batch.
  PadToBurst(*data.current);
  if (!bothFit()) [[unlikely]] {
    // The request grows before the flush, so that a buffer allocated during or after it already
    // has the new size. A shortage of stream space alone leaves the request as it is.
    if (!dataFits()) HwGrowDataRequest(data, uint64_t{dataWords} * kWordBytes);
    KifFlushCommandBuffer(ctx);
    // A flush that finds nothing to submit leaves the data buffer alone.
    if (!dataFits()) CallIfSet(ctx.layer->ReallocateCommandBuffer, ctx);
    if (!bothFit()) return 0;
  }
  return data.current->DeviceAddressOf(data.current->write);
}

}  // namespace zrv::gl
