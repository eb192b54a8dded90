// Converting an image from one layout in memory to another. Both layouts are complete; nothing here can fail.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// The pixel-transfer state has a say only with `applyTransfer`.
void PixTransferImage(GlContext& ctx, ImageDescriptor& descriptor, bool applyTransfer);

// The same for reading a texture back: floating-point texels reach a floating-point image unclamped.
void PixTransferImageFromTexels(GlContext& ctx, ImageDescriptor& descriptor, bool applyTransfer);

}  // namespace zrv::gl
