// Procedures chosen by primitive mode: one for each mode, and for the wrap of a full buffer, one for each mode and
// each half of the wrap.
#pragma once

#include <array>

#include "opengl/state/context_proc.h"
#include "opengl/state/primitive_modes.h"

namespace zrv::gl {

using ModeProcs = std::array<ContextProc, kPrimitiveModes>;
using WrapProcTable = std::array<std::array<ContextProc, 2>, kPrimitiveModes>;

}  // namespace zrv::gl
