// glDrawPixels at its commonest: unsigned bytes that go into the colour buffer as they are, at most mirrored.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// False, with nothing drawn, when the image or the state asks for more. The descriptor is clipped, its source is
// complete, and the buffer is accessible.
bool PixDrawDirectly(GlContext& ctx, const ImageDescriptor& descriptor);

}  // namespace zrv::gl
