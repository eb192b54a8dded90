// What the front end calls to give a context and a drawable the first-generation layer.
#pragma once

#include <cstddef>

namespace zrv::gl {

struct Drawable;
struct GlContext;

size_t G1GetContextSize();
size_t G1GetTextureDataSize();
bool G1AttachContext(GlContext& ctx);
void G1InitDrawable(Drawable& drawable);

// The slots that attach fills.
void G1InitContext(GlContext& ctx);
void G1AllocateCommandBuffer(GlContext& ctx);
void G1GetRendererString(GlContext& ctx);
void G1FlushRenderCaches(GlContext& ctx);

}  // namespace zrv::gl
