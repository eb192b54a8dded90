// The sub-functions of OPENGL_CMD.
#pragma once

#include "kernel/display/escapes/call.h"

namespace zrv::disp {

bool DdServeGlCommand(const Call& call);

}  // namespace zrv::disp
