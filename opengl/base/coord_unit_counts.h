// How many sets of texture coordinates a context's vertices carry: the count that the loops over texture matrices,
// coordinate generation and a vertex's coordinates read.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The default is that of the first generation; a layer's InitContext raises it where its chip has more.
struct CoordUnitCounts {
  uint32_t MaxTextureCoordUnits = 3;
};

}  // namespace zrv::gl
