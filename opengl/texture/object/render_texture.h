// A pbuffer's image as a texture: the commands that lend it to a unit and take it back.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;
struct TextureObject;

BOOL KifBindTexImageARB(HPBUFFERARB pbuffer, int buffer);
BOOL KifReleaseTexImageARB(HPBUFFERARB pbuffer, int buffer);

// The render-texture commands, with the pbuffer's own attribute setter. Also lets a pbuffer that goes away without a
// context give back the images that it lent.
void TexInstallRenderTextureEntries(DispatchTable& table);

// Before the processor samples a pbuffer's image that this context has bound: copies its pixels into the texture's
// level images, once for each binding.
void TexCopyPbufferImageForProcessor(GlContext& ctx, TextureObject& texture);

// Context destruction, before its textures go: releases every pbuffer image that it has bound.
void TexReleaseContextPbufferImages(GlContext& ctx);

}  // namespace zrv::gl
