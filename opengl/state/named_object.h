// What every object that lives in a name table begins with.
#pragma once

#include <atomic>
#include <cstdint>

namespace zrv::gl {

struct NamedObject {
  int32_t refCount = 0;

  // Atomic, because contexts that share a table look names up side by side.
  void Retain() { std::atomic_ref(refCount).fetch_add(1, std::memory_order_relaxed); }
  // True when that was the last reference.
  [[nodiscard]] bool Drop() { return std::atomic_ref(refCount).fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

}  // namespace zrv::gl
