// The word in which the first two generations take a row of the bump-mapping matrix.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Two signed mantissas with one exponent.
uint32_t PackBumpPair(float x, float y);

}  // namespace zrv::gl
