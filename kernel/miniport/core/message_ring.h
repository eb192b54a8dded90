// The queue of short messages from the libraries to a listener in user mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zrv::mini {

class UserMessageRing {
 public:
  struct Message {
    uint32_t code;
    std::span<const uint8_t> bytes;
  };

  bool Empty() const { return count_ == 0; }

  // False when the entries or the bytes have run out.
  [[nodiscard]] bool Push(Message message);

  // Neither may be called on an empty ring.
  Message Oldest() const;
  void DropOldest();

 private:
  struct Entry {
    uint32_t code;
    uint32_t length;
  };

  std::array<Entry, 8> entries_{};
  std::array<uint8_t, 256> data_{};  // The messages' bytes, oldest first, without gaps.
  uint32_t bytesInUse_ = 0;
  uint32_t oldest_ = 0;
  uint32_t count_ = 0;
};

}  // namespace zrv::mini
