// Zeroed pages below 4 GB, whose addresses fit the 32-bit fields of the drivers' records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

inline constexpr uint32_t kPageSize = 0x1000;

class LowMemory {
 public:
  enum class Access { kNone, kRead, kReadWrite };

  LowMemory() = default;
  // Throws std::bad_alloc. Under AddressSanitizer the bytes past `size` are out of bounds.
  explicit LowMemory(size_t size, Access access = Access::kReadWrite);
  LowMemory(LowMemory&& other) noexcept;
  LowMemory& operator=(LowMemory other) noexcept;
  ~LowMemory();

  uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  std::span<uint8_t> bytes() const { return bytes_; }
  bool Contains(const volatile void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(data()) < size();
  }

  // The offset is a multiple of the page size.
  void Protect(size_t offset, size_t length, Access access) const;

 private:
  std::span<uint8_t> bytes_;
};

// Gives the whole pages of host memory that `bytes` lies in their memory now, keeping what they hold, so that no first
// write to one of them stops for a page fault.
void MakeResident(std::span<uint8_t> bytes);

}  // namespace sim
