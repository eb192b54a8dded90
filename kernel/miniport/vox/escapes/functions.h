// The escape functions, one for each row of the list of escapes.
#pragma once

#include "kernel/miniport/vox/escapes/escape.h"

namespace zrv::mini {

using VoxEscapeFunction = VoxStatus(VoxEscapeCall& call);

#define ZRV_VOX_ESCAPE_FUNCTION(name, code, serve, ...) VoxEscapeFunction serve;
ZRV_VOX_ESCAPES(ZRV_VOX_ESCAPE_FUNCTION)
#undef ZRV_VOX_ESCAPE_FUNCTION

}  // namespace zrv::mini
