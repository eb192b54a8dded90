// The making and freeing of a drawable's record and the blocks that it holds.
#include "opengl/kernel/drawable/drawable.h"

#include "opengl/state/device.h"

namespace zrv::gl {

Drawable::Drawable() : device(MakeOwned<KifDevice>()) { SelectFace(0); }

Drawable::~Drawable() = default;

}  // namespace zrv::gl
