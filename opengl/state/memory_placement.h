// Where a run of video memory lies: local memory or one of the two kinds of AGP memory.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class Placement : uint32_t {
  kLocal = 0,
  kAgp = 1,
  kProcessorReadable = 2,  // The second kind of AGP memory.
};

}  // namespace zrv::gl
