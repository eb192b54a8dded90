// Cutting a pixel rectangle down to what can be drawn or read. Both come before the layouts are completed, and answer
// false when nothing is left.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// To the scissor box. Source pixels that fall away go into the source's skips, and rasterX and rasterY move to the
// corner of the first one that stays.
[[nodiscard]] bool PixClipPixelRect(const GlContext& ctx, ImageDescriptor& descriptor);

// To the read drawable. Pixels that fall away go into the destination's skips.
[[nodiscard]] bool PixClipReadRect(const GlContext& ctx, ImageDescriptor& descriptor);

}  // namespace zrv::gl
