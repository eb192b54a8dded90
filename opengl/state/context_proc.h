// The shape of a procedure that acts on a whole context, as the layer's and the core's slots hold them. The call of a
// slot that may be empty lies in call_if_set.h, and the procedure that does nothing in empty_proc.h.
#pragma once

namespace zrv::gl {

struct GlContext;

using ContextProc = void (*)(GlContext&);

}  // namespace zrv::gl
