// Opening a context's device and its command buffer, and the steps of the flush (`flush.h`) that make a fresh one.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct CommandBufferState;
struct CommandCursor;
struct FenceRecord;
struct GlContext;

// Context creation: opens the context's device and its heap and chooses how buffers are submitted.
[[nodiscard]] bool KifOpenContextDevice(GlContext& ctx, HDC dc);
void KifResetSubmitState(GlContext& ctx);
void KifCloseContextDevice(GlContext& ctx);

// Make-current and its undoing.
[[nodiscard]] bool KifInitCommandBuffer(GlContext& ctx);
void KifReleaseContextCommandBuffer(GlContext& ctx);

// Steps of the flush.
[[nodiscard]] bool KifAcquireNextCommandBuffer(GlContext& ctx);
void KifFreeSystemCommandBuffer(CommandBufferState& commands, const CommandCursor& cursor);
void KifStampPendingFence(CommandBufferState& commands);

QbxStatus KifWaitForLastSubmission(GlContext& ctx);

// The fence of the buffer being filled, which is made on first use. Null when there is no memory.
FenceRecord* KifCurrentFence(GlContext& ctx);

}  // namespace zrv::gl
