// A render-texture pbuffer of the third generation keeps all its levels and cube faces in one block, laid out by the
// rules of the texture unit, so that the card samples each level and face where it was drawn.
#pragma once

namespace zrv::gl {

struct DrawableLayer;

// Fills the drawable's procedures that size the block and place its levels and faces.
void G3InstallPbufferLayout(DrawableLayer& layer);

}  // namespace zrv::gl
