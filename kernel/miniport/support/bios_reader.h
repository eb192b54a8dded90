// Reads the video BIOS without trusting it: no offset, count or list in the image can lead outside the image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace zrv::mini {

// A position in the image, passed by value. Offsets count from that position. An empty reader stands for "no such
// table": every read of it fails and everything derived from it is empty, so a chain of look-ups needs one test:
//
//   if (auto clock = adapter.BiosHeader.Follow(kPllBlockPointer).Word(kReferenceClock)) ...
class BiosReader {
 public:
  enum class Storage : uint8_t { kMemoryCopy, kMappedRom };

  BiosReader() = default;
  BiosReader(const void* image, uint32_t length, Storage storage = Storage::kMemoryCopy)
      : image_(static_cast<const uint8_t*>(image)), length_(image ? length : 0), storage_(storage) {}

  explicit operator bool() const { return position_ < length_; }
  uint32_t position() const { return position_; }
  uint32_t remaining() const { return length_ - position_; }

  // The reader `offset` bytes further on.
  BiosReader At(uint32_t offset) const;
  // The reader at an offset from the start of the image; empty for 0, the BIOS's null pointer.
  BiosReader Table(uint32_t imageOffset) const;
  // The table that the 16-bit pointer at `offset` leads to.
  BiosReader Follow(uint32_t offset) const { return Table(Word(offset).value_or(0)); }

  // Fills all of `out` or none of it.
  [[nodiscard]] bool Read(uint32_t offset, std::span<uint8_t> out) const;

  template <typename T>
  requires std::is_trivially_copyable_v<T> std::optional<T> Get(uint32_t offset)
  const {
    T value;
    if (!Read(offset, {reinterpret_cast<uint8_t*>(&value), sizeof value})) return std::nullopt;
    return value;
  }
  std::optional<uint8_t> Byte(uint32_t offset) const { return Get<uint8_t>(offset); }
  std::optional<uint16_t> Word(uint32_t offset) const { return Get<uint16_t>(offset); }
  std::optional<uint32_t> Dword(uint32_t offset) const { return Get<uint32_t>(offset); }

  bool Matches(uint32_t offset, std::string_view text) const;
  // The offset of the first occurrence of `text` that lies wholly within the next `limit` bytes.
  std::optional<uint32_t> Find(std::string_view text, uint32_t limit) const;

 private:
  const uint8_t* image_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  Storage storage_ = Storage::kMemoryCopy;
};

}  // namespace zrv::mini
