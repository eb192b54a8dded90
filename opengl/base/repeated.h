// An array whose every element starts as one value, for the defaults of per-unit and per-stream records.
#pragma once

#include <array>
#include <cstddef>

namespace zrv::gl {

template <size_t kCount, typename T>
constexpr std::array<T, kCount> Repeated(const T& value) {
  std::array<T, kCount> values{};
  values.fill(value);
  return values;
}

}  // namespace zrv::gl
