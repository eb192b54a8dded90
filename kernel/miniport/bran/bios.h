// The video BIOS's header and the tables that BRAN reads as records. Every read goes through the miniport, which
// refuses what lies outside the image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kernel/miniport/bran/instance.h"

namespace zrv::mini::bran {

#pragma pack(push, 1)
struct BiosHeader {
  uint8_t revision;
  uint8_t unused1[5];
  uint8_t size;  // Which also tells the later layouts apart.
  uint8_t flags;
  uint8_t unused8[4];
  uint16_t firstRegisterTable;
  uint8_t unused14[10];
  uint16_t boardId;
  uint8_t unused26[10];
  uint16_t pllTable;
  uint8_t unused38[2];
  uint32_t memoryKind;
  uint8_t dacType;
  uint8_t unused45[3];
  uint16_t pllInformation;
  uint8_t unused50[20];
  uint16_t registerTablesEnd;
  uint16_t memoryTable;
  uint8_t unused74[4];
  uint16_t memoryRegisterTable;
  uint8_t unused80[8];
  uint16_t furtherInitTable;
  uint8_t unused90[4];
  uint16_t tableDirectory;
};
static_assert(sizeof(BiosHeader) == 96);

// Frequencies are in units of 10 kHz.
struct PllInformation {
  struct Pll {
    uint16_t referenceFrequency;
    uint16_t referenceDivider;
    uint32_t minOutput;
    uint32_t maxOutput;
  };

  uint8_t unused0[8];
  uint16_t memoryClock;
  uint16_t engineClock;
  uint8_t unused12[2];
  Pll pixel;
  Pll engine;
  Pll memory;
  uint8_t unused50[60];
};
static_assert(sizeof(PllInformation) == 110);

struct TableDirectory {
  uint8_t unused0[2];
  uint8_t size;
  uint16_t secondRegisterTable;
  uint16_t thirdRegisterTable;
  uint16_t memoryRecord;
};
static_assert(sizeof(TableDirectory) == 9);
#pragma pack(pop)

class Bios {
 public:
  explicit Bios(const BranInstance& bran) : bran_(bran) {}

  template <typename T>
  std::optional<T> Get(uint32_t offset) const {
    T value;
    if (bran_.callbacks.readBios(bran_.owner, &value, offset, sizeof value) != BranStatus::kSuccess)
      return std::nullopt;
    return value;
  }
  // Nothing for offset 0, the BIOS's null pointer.
  template <typename T>
  std::optional<T> Table(uint32_t offset) const {
    return offset != 0 ? Get<T>(offset) : std::nullopt;
  }
  // Some tables keep facts about themselves in the bytes before them, the nearest being their revision.
  std::optional<uint8_t> ByteBefore(uint32_t table, uint32_t distance = 1) const {
    return table >= distance ? Get<uint8_t>(table - distance) : std::nullopt;
  }

  std::optional<BiosHeader> Header() const { return Table<BiosHeader>(bran_.chip.biosHeaderOffset); }

  std::optional<TableDirectory> Directory(const BiosHeader& header) const {
    if (header.size < sizeof(BiosHeader)) return std::nullopt;
    const auto directory = Table<TableDirectory>(header.tableDirectory);
    return directory && directory->size >= sizeof(TableDirectory) ? directory : std::nullopt;
  }

 private:
  const BranInstance& bran_;
};

// Four-character codes of the kinds of memory that run at double rate.
namespace memory_kind {
inline constexpr uint32_t kDgd1 = 0x31444744;
inline constexpr uint32_t kSgd1 = 0x31444753;
inline constexpr uint32_t kDgn1 = 0x314E4744;
}  // namespace memory_kind

constexpr bool IsDoubleRate(uint32_t kind) {
  return kind == memory_kind::kDgd1 || kind == memory_kind::kSgd1 || kind == memory_kind::kDgn1;
}

}  // namespace zrv::mini::bran
