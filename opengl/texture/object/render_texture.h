// A pbuffer's image as a texture: the commands that lend it to a unit and take it back.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

BOOL KifBindTexImageARB(HPBUFFERARB pbuffer, int buffer);
BOOL KifReleaseTexImageARB(HPBUFFERARB pbuffer, int buffer);

// The render-texture commands, with the pbuffer's own attribute setter. Also lets a pbuffer that goes away without a
// context give back the images that it lent.
void TexInstallRenderTextureEntries(DispatchTable& table);

// Context destruction, before its textures go: releases every pbuffer image that it has bound.
void TexReleaseContextPbufferImages(GlContext& ctx);

}  // namespace zrv::gl
