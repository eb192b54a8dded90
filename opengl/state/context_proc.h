// The shape of a procedure that acts on a whole context, as the layer's and the core's slots hold them.
#pragma once

namespace zrv::gl {

struct GlContext;

using ContextProc = void (*)(GlContext&);

}  // namespace zrv::gl
