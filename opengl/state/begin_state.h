// Where the context stands between glBegin and glEnd, and whether derived state is valid, as validation keeps it.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class BeginState : uint32_t {
  kOutside,          // derived state is valid
  kInsidePrimitive,  // between glBegin and glEnd
  kNeedsValidation,
};

}  // namespace zrv::gl
