/*
 * Flushes the command buffer when a packet needs a fresh stream, or when the present stream would
 * not execute; one that will execute is kept.
 */
#include "opengl/layers/common/stream.h"

#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/state/command_buffer.h"

namespace zrv::gl {

PacketWriter HwWriterInFreshBuffer(GlContext& ctx) {
  KifFlushCommandBuffer(ctx);
  return StreamWriter(ctx);
}

void HwFlushUnusableStream(GlContext& ctx) {
  if (!ctx.commands->WillExecute()) KifFlushCommandBuffer(ctx);
}

}  // namespace zrv::gl
