// How many texture units a context samples, selects and gives a fixed-function environment.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The defaults are those of the first generation; a layer's InitContext raises what its chip has more of.
struct TextureUnitCounts {
  uint32_t MaxTextureImageUnits = 3;
  uint32_t MaxActiveTextureUnits = 3;  // units that glActiveTextureARB can select
  uint32_t MaxTextureUnits = 3;        // units with a fixed-function environment
};

}  // namespace zrv::gl
