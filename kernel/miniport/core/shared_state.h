// What the two views of a pair keep in common.
#pragma once

#include <ntddk.h>

#include <array>
#include <cstdint>

#include "common/flags.h"

namespace zrv::mini {

enum class SharedFlag : uint32_t {
  kChildrenChanged = 0x1,
  kSwitchOffAtReset = 0x2,
  kPairConfigured = 0x4,  // A mode was set while both views were on.
  kResumed = 0x20,
  kSecondViewPending = 0x40,  // A dual-function board's views wait for their first mode sets.
  kRedetectDisplays = 0x80,
  kBackFromHibernation = 0x100,
};

// Memory that the miniport has handed out, mapped or locked for the display driver.
struct TrackedRange {
  enum class Kind : uint8_t { kPool, kGartBlock, kUserMapping, kLockedPages };

  TrackedRange* next;
  Kind kind;
  void* address;
  uint32_t size;
  HANDLE processId;  // Whose address it is, for the user-mode kinds.
  MDL* mdl;
};

struct SharedState {
  Flags<SharedFlag> flags;
  std::array<uint32_t, 2> controllersInUse{};  // For each view, the controllers that drive displays.
  std::array<bool, 2> multimediaSaved{};       // For each view, whether MM holds its state saved for it.
  bool displaySwitchPending = false;           // The system chose other displays; the next mode set applies them.
  bool rotated = false;                        // Both views are on and one of them is turned.
  bool rotationsDiffer = false;
  TrackedRange* trackedRanges = nullptr;
};

}  // namespace zrv::mini
