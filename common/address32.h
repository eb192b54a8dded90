// A processor address in a 32-bit field of a record that crosses a boundary.
#pragma once

#include <cstdint>

namespace zrv {

// Stops the program unless the address lies below 4 GB, as everything that the kernel maps for a client does.
uint32_t NarrowAddress(const volatile void* address);

template <typename T>
class Address32 {
 public:
  constexpr Address32() = default;
  explicit Address32(T* address) : value_(NarrowAddress(address)) {}

  constexpr uint32_t Value() const { return value_; }
  T* Get() const { return reinterpret_cast<T*>(uintptr_t{value_}); }
  T* operator->() const { return Get(); }

  constexpr explicit operator bool() const { return value_ != 0; }
  constexpr bool operator==(const Address32&) const = default;

 private:
  uint32_t value_ = 0;
};

static_assert(sizeof(Address32<void>) == 4);

}  // namespace zrv
