#include "opengl/layers/common/stream.h"

namespace zrv::gl {

void HwFlushUnusableStream(GlContext& ctx) {
  if (!ctx.commands.WillExecute()) KifFlushCommandBuffer(ctx);
}

}  // namespace zrv::gl
