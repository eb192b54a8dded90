// The bit of a software vertex's flags that says an edge of the polygon starts at the vertex, in the form in which the
// current edge flag keeps it. The vertex's other bits are in vertex_flags.h and vertex_size_bits.h.
#pragma once

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t SW_VTX_EDGE = 0x1000;

}  // namespace zrv::gl
