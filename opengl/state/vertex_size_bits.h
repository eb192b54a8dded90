// The bits of a software vertex's flags that hold the size of its position. The vertex's other bits are in
// vertex_flags.h and vertex_edge_flag.h.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The components that the position was given with, less one.
inline constexpr uint32_t SW_VTX_SIZE_MASK = 0xC000;
inline constexpr uint32_t kVertexSizeShift = 14;
constexpr uint32_t VertexSizeBits(uint32_t components) { return (components - 1) << kVertexSizeShift; }
// The components less one again, which index the procedures that are chosen by size.
constexpr uint32_t VertexSizeClass(uint32_t flags) { return (flags & SW_VTX_SIZE_MASK) >> kVertexSizeShift; }

}  // namespace zrv::gl
