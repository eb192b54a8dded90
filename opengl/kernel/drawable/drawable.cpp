// The making and freeing of a drawable's record and the blocks that it holds.
#include "opengl/kernel/drawable/drawable.h"

#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/services/desktop_shape.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {

Drawable::Drawable()
    : desktop(MakeOwned<DesktopShape>()),
      format(MakeOwned<DrawableFormat>()),
      device(MakeOwned<KifDevice>()),
      adapter(MakeOwned<KifAdapterInfo>()),
      layer(MakeOwned<DrawableLayer>()),
      layerScratch(MakeOwned<ScratchDword>()) {
  // The buffer pointers start out null, and code such as ForEachBuffer follows them without a
  // check, so they must point at a set from the start.
  SelectFace(0);
}

// Defined here because the header only declares the types of the owned blocks, and freeing them
// needs the full definitions.
Drawable::~Drawable() = default;

int Drawable::AuxBufferCount() const { return format->auxBuffers; }

bool Drawable::FacesShareBlocks() const { return cubeMap && layer->ComputeLevelLayout != nullptr; }

}  // namespace zrv::gl
