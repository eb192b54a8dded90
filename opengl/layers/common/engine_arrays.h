// How many arrays one draw of the engine reads.
#pragma once

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kMaxEngineArrays = 12;

}  // namespace zrv::gl
