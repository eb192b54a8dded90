// The BIOS's memory configuration table: the sizes that a channel may have, and the sequence that starts the memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

inline constexpr uint32_t kMegabyte = 1u << 20;

class MemoryTable {
 public:
  struct Configuration {
    uint32_t size;  // 0 for an entry larger than any channel.
    uint32_t id;
  };

  static std::optional<MemoryTable> Find(const BranInstance& bran, uint32_t offset);

  uint32_t Count() const { return count_; }
  Configuration At(uint32_t index) const;
  // 0 when no entry has the identifier.
  uint32_t SizeOf(uint32_t id) const;

  // Whether the table has a sequence that we understand; without one, memory cannot be probed.
  bool HasTimingSequence() const { return sequenceStart_.has_value(); }
  // False without a sequence, and when the memory controller never falls idle.
  [[nodiscard]] bool RunTimingSequence(const Chip& chip) const;

 private:
  using Record = std::array<uint8_t, 100>;

  MemoryTable(const Bios& bios, uint32_t offset) : bios_(bios), offset_(offset) {}

  void ReadRecord(uint32_t position);
  bool RunSequenceOnce(const Chip& chip) const;

  Bios bios_;
  uint32_t offset_;
  uint32_t count_ = 0;
  uint32_t unitMegabytes_ = 1;
  Record record_{};
  std::optional<uint32_t> sequenceStart_;
};

}  // namespace zrv::mini::bran
