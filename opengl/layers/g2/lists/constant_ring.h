// Video memory for the current values that a replayed list node lacks, used round and round. The context's state keeps
// the ring in place and names it only with a declaration, so that only the replay and the attach see its block.
#pragma once

#include <cstdint>

#include "opengl/state/block_list.h"

namespace zrv::gl::g2 {

struct ConstantAttributeRing {
  SubBlock block;
  uint32_t writeIndex = 0;  // In words.
};

}  // namespace zrv::gl::g2
