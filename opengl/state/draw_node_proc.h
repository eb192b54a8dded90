// The shape of the procedure that draws a run of a display list's geometry node.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GeometryNode;
struct GlContext;

using DrawNodeProc = void (*)(GlContext&, const GeometryNode&, uint32_t firstPrimitive, uint32_t primitiveCount);

}  // namespace zrv::gl
