// glMapTexture3DZRV, which lets the application write a volume's texels straight into video memory.
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/entries.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {
namespace {

void CoreMapTexture3DZRV(GLint level, void** address) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  TextureObject& texture = *ctx.textureBindings->boundTextures[ctx.activeTexture->ActiveTextureUnit][kTexture3D];
  // The level must exist in the texture and lie within the context's limit, whichever is lower;
  // with 5 levels and a limit of 12, level 4 is the last.
  if (level < 0 || level >= std::min(texture.levelCount, ctx.limits->maxTextureLevels)) {
    return IcdSetGlError(GL_INVALID_VALUE);
  }
  // Preparing comes before the address is read, since without memory for the texture there is none
  // to give.
  if (!lock || texture.prepareProc(ctx, texture) == TEXMEM_NONE) return IcdSetGlError(GL_OUT_OF_MEMORY);
  std::byte* image = texture.levels[level] ? texture.levels[level]->videoAddress : nullptr;
  if (!image) return IcdSetGlError(GL_INVALID_VALUE);

  // Queued commands may still use the texture, so they are sent first and the wait then covers
  // them. The address is handed out only after that.
  KifFlushCommandBuffer(ctx);
  KifWaitVideoMemoryIdle(ctx, texture.memory);
  *address = image;
}

}  // namespace

void InstallMapTextureEntry(DispatchTable& table) { table.glMapTexture3DZRV = CoreMapTexture3DZRV; }

}  // namespace zrv::gl
