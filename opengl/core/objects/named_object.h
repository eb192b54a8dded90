// What every object that lives in a name table begins with.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct NamedObject {
  int32_t refCount = 0;
};

}  // namespace zrv::gl
