// Looking up the description of a texel format.
#pragma once

#include "opengl/state/texel_format.h"

namespace zrv::gl {

const TexelFormat& TexFormatOf(TexelFormatCode code);

}  // namespace zrv::gl
