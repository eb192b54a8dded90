// The command buffer that a context's hardware layer writes its packets into: how it is submitted, its copy mode and
// what the layer keeps with it. Where the next packet goes is the context's cursor (command_cursor.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/qbx.h"
#include "common/qbx_ring.h"

namespace zrv::gl {

struct CommandCursor;
struct FenceRecord;
struct GlContext;

inline constexpr uint32_t kCommandBufferBytes = 0x10000;

struct CommandBufferState {
  // Bits of DRM_flags.
  static constexpr uint32_t kUseRingRegions = 0x1;
  static constexpr uint32_t kSubmitThroughRing = 0x2;

  // Whether the packets that are written now will reach the engine.
  bool WillExecute() const { return KernelCommandBuffer && LayerBufferInKernel && BufferSurfaceValid; }
  // The buffer that is submitted, which in copy mode is not the one that is written.
  uint32_t* ExecutedBuffer(const CommandCursor& cursor) const;

  uint32_t CommandBufferGpuAddress = 0;
  uint32_t CommandBufferHandle = 0;
  // Set by the layer when it attaches: what its closing packets need behind the limit, in every buffer.
  uint32_t layerReserveBytes = 0;
  uint32_t PrimitiveBudget = 0;  // The most indices that one draw packet of a fresh buffer can take.

  FenceRecord* PendingFence = nullptr;  // Stamped and dropped by the next flush.
  Timestamp LastSubmitTimestamp = 0;

  uint32_t DRM_flags = 0;  // How buffers reach the engine: the setting of that name.
  const RingRegionRecord* CurrentRingRegion = nullptr;

  // Copy mode: the layer writes into cached memory, and the flush copies the packets to ShadowCopyTarget.
  uint32_t* ShadowCommandBuffer = nullptr;
  uint32_t* ShadowCopyTarget = nullptr;
  uint32_t DirectWriteRuns = 0;
  uint32_t ShadowRuns = 0;
  bool ShadowActive = false;
  bool PreferDirectWrites = false;  // The layer's hint.
  bool releaseShadow = false;       // Set to leave copy mode for good at the next buffer.

  bool SubmitStateValid = false;
  bool CommandBufferAcquired = false;
  bool KernelCommandBuffer = true;  // Clear while the buffer is system memory, whose packets are never executed.
  bool LayerBufferInKernel = true;  // The same for the layer's data buffer.
  bool DiscardNextSubmit = false;
  bool submitting = false;
  bool WindowBound = false;
  bool DrawSurfaceValid = false;
  bool BufferSurfaceValid = false;  // DrawSurfaceValid when this buffer began.
  bool EmittingFullState = false;
  bool CommandBufferFresh = false;
  bool CommandBufferUsed = false;
  bool reservingForLwp = false;  // The LWP library is making room, so the layer must not call into it.
  uint32_t layerBufferWord = 0;  // The layer's own; 0 at the start of every buffer.
};

}  // namespace zrv::gl
