// Which interpolator slot each input of a pixel program and each interpolated output of a vertex program takes: a
// pixel program compiled against its vertex program finds the slot that program gave the same file and number.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kInterpolatorSlots = 16;

struct InterpolatorMap {
  std::array<uint32_t, kInterpolatorSlots> linkedFile{};
  std::array<int32_t, kInterpolatorSlots> linkedNumber{};
  std::array<uint8_t, kInterpolatorSlots> slotUsed{};
  std::array<uint32_t, kInterpolatorSlots> assignedFile{};
  std::array<int32_t, kInterpolatorSlots> assignedNumber{};
  uint32_t nextFreeSlot = 0;
  bool linked = false;

  // -1 when the linked program has no such output, or every slot is taken.
  int32_t AssignInterpolatorSlot(uint32_t file, int32_t number) {
    uint32_t slot = kInterpolatorSlots;
    if (!linked) {
      slot = nextFreeSlot;
      if (slot < kInterpolatorSlots) ++nextFreeSlot;
    } else {
      for (uint32_t i = 0; i < kInterpolatorSlots && slot == kInterpolatorSlots; ++i) {
        if (linkedFile[i] == file && linkedNumber[i] == number) slot = i;
      }
    }
    if (slot == kInterpolatorSlots) return -1;
    assignedFile[slot] = file;
    assignedNumber[slot] = number;
    slotUsed[slot] = 1;
    return int32_t(slot);
  }
};

}  // namespace zrv::gl
