// What the front end calls to give a context and a drawable the second-generation layer.
#pragma once

#include <cstddef>

namespace zrv::gl {

struct Drawable;
struct GlContext;
struct TextureObject;

size_t G2GetContextSize();
size_t G2GetTextureDataSize();
bool G2AttachContext(GlContext& ctx);
void G2InitDrawable(Drawable& drawable);

// The slots of the same names.
void G2InitContext(GlContext& ctx);
void G2GetRendererString(GlContext& ctx);
void G2DiscardCaches(GlContext& ctx);
void G2AllocateCommandBuffer(GlContext& ctx);
void G2ReallocateCommandBuffer(GlContext& ctx);
// The engine filters a texture's levels from its base level, each face of a cube map in turn; false leaves them to
// the processor.
bool G2GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel);

// The first packet of a context: the engine's start-up mode.
void G2EmitStartupControl(GlContext& ctx);

}  // namespace zrv::gl
