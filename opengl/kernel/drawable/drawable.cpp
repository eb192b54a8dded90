// The making and freeing of a drawable's record and the blocks that it holds.
#include "opengl/kernel/drawable/drawable.h"

#include "opengl/kernel/device/adapter.h"
#include "opengl/state/device.h"

namespace zrv::gl {

Drawable::Drawable() : device(MakeOwned<KifDevice>()), adapter(MakeOwned<KifAdapterInfo>()) { SelectFace(0); }

Drawable::~Drawable() = default;

}  // namespace zrv::gl
