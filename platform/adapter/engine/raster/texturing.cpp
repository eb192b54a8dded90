#include "platform/adapter/engine/raster/texturing.h"

namespace sim::raster {

// Until the texture units are drawn, every fragment keeps its interpolated colour.
Texturing::Texturing(const Chip& chip) : chip_(chip) {}

Rgba Texturing::Shade(const TexturedFragment& fragment) const { return fragment.primary; }

}  // namespace sim::raster
