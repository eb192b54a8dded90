// PCI configuration space, of the adapter or of a device on bus 0.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/bran/instance.h"
#include "kernel/miniport/bran/registers.h"

namespace zrv::mini::bran {

// Keeps a reference, so the instance must outlive it. Values are not cached.
class ConfigSpace {
 public:
  static constexpr uint32_t kCommand = 4;
  static constexpr uint32_t kLatencyTimer = 13;

  explicit ConfigSpace(const BranInstance& bran) : bran_(bran) {}
  ConfigSpace(const BranInstance& bran, uint32_t slot) : bran_(bran), slot_(slot) {}

  template <typename T>
  std::optional<T> Get(uint32_t offset) const {
    // Uninitialized until Read fills it, hence returned on success alone.
    T value;
    return Read(offset, &value, sizeof value) ? std::optional(value) : std::nullopt;
  }
  template <typename T>
  bool Put(uint32_t offset, const T& value) const {
    return Write(offset, &value, sizeof value);
  }
  template <typename T = uint32_t>
  bool Change(uint32_t offset, BitChange change) const {
    // A failed read ends the change before anything is written. T sets the width: at kCommand, a
    // uint32_t also takes in the status register at offset 6.
    const std::optional<T> value = Get<T>(offset);
    return value && Put(offset, static_cast<T>(change.Apply(*value)));
  }

  std::optional<uint32_t> FindAgpCapability() const;

 private:
  bool Read(uint32_t offset, void* buffer, uint32_t length) const;
  bool Write(uint32_t offset, const void* buffer, uint32_t length) const;

  const BranInstance& bran_;
  // Empty for the adapter itself.
  std::optional<uint32_t> slot_;
};

}  // namespace zrv::mini::bran
