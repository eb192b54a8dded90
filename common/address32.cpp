#include "common/address32.h"

#include <cstdlib>
#include <utility>

namespace zrv {

uint32_t NarrowAddress(const volatile void* address) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  if (!std::in_range<uint32_t>(value)) std::abort();
  return static_cast<uint32_t>(value);
}

}  // namespace zrv
