// A texture's copy in video memory.
#pragma once

#include "opengl/texture/texture_object.h"

namespace zrv::gl {

// Gives the object its `memory` record, without any memory.
[[nodiscard]] bool TexCreateImageMemoryRecord(GlContext& ctx, TextureObject& texture);

}  // namespace zrv::gl
