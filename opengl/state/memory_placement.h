// Where a run of video memory lies: local memory or one of the two kinds of AGP memory.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class Placement : uint32_t {
  kLocal = 0,
  kAgp = 1,
  kProcessorReadable = 2,  // The second kind of AGP memory.
};
// The records that hold a placement name it with a declaration and start from the zero value.
static_assert(Placement{} == Placement::kLocal);

}  // namespace zrv::gl
