// What the front end calls to give a context and a drawable the fourth-generation layer, and the life-cycle and
// command-buffer procedures that the layer installs.
#pragma once

#include <cstddef>

namespace zrv::gl {

struct Drawable;
struct GlContext;

size_t G4GetContextSize();
size_t G4GetTextureDataSize();
// False when the layer's records cannot be had.
bool G4AttachContext(GlContext& ctx);
// False when the drawable's scratch word cannot be had; what was installed stays.
bool G4InitDrawable(Drawable& drawable);
void G4ReleaseDrawable(Drawable& drawable);

// The slots of the same names. OpenContext makes the context's own library context and its sets, and fails creation
// when the library does not serve the board.
bool G4OpenContext(GlContext& ctx);
void G4InitContext(GlContext& ctx);
void G4DestroyContext(GlContext& ctx);
void G4AllocateCommandBuffer(GlContext& ctx);
void G4RefreshCommandBuffer(GlContext& ctx);
void G4GetRendererString(GlContext& ctx);

}  // namespace zrv::gl
