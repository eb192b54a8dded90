// BRAN's instance record, which lives in the device extension, and the callbacks through which it reaches the system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/chip_family.h"
#include "common/flags.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

enum class BranStatus : uint32_t {
  kSuccess = 0,
  kFailed = 1,
  kBadVersion = 2,  // Or a record that is too small.
  kAlreadyInitialized = 4,
  kInvalid = 5,  // A wrong instance size, an unknown chip, or no video memory.
};

struct BranCallbacks {
  BranStatus (*readPciConfig)(uint32_t bus, uint32_t slot, uint32_t offset, void* buffer, uint32_t length,
                              uint32_t& moved);
  BranStatus (*writePciConfig)(uint32_t bus, uint32_t slot, uint32_t offset, const void* buffer, uint32_t length,
                               uint32_t& moved);
  BranStatus (*readOwnConfig)(void* owner, void* buffer, uint32_t offset, uint32_t length, uint32_t& moved);
  BranStatus (*writeOwnConfig)(void* owner, const void* buffer, uint32_t offset, uint32_t length, uint32_t& moved);
  BranStatus (*readBios)(void* owner, void* destination, uint32_t offset, uint32_t length);  // Fails past the image.
  BranStatus (*stall)(uint32_t microseconds);
  BranStatus (*readRegistry)(void* owner, const char16_t* name, uint32_t fallback, uint32_t& value);
  BranStatus (*writeRegistry)(void* owner, const char16_t* name, uint32_t value);
};

enum class BranPowerState : uint32_t { kOn = 1, kStandby = 2, kSuspend = 4, kOff = 8, kHibernate = 16 };

enum class BranChipsetFlag : uint32_t {
  kNoDualView = 0x2,
  kNoAgpWrites = 0x4,
  kNoFastWrite = 0x8,
  kNoBusMaster = 0x20,
};

enum class BranOption : uint32_t {
  kDisableXRegisterInit = 0x2,
  kDisableMemInit = 0x4,
  kDisableFullAdapterInit = 0x8,
  kDisableMultiAdapter = 0x10,
  kDisablePllInit = 0x20,
  kDisableAdapterInitSkip = 0x40,
  kDisableHobnail = 0x80,  // Lets the registry's clocks override the BIOS's.
  kDisableSClkHalfSpeed = 0x800,
  kDisableChipsetFixs = 0x1000,
  kDisableAgpFastWrite = 0x4000,
  kDisableBridgeFix = 0x8000,
  kDisableProgPciLatency = 0x20000,
  kDisableRxConfig = 0x40000,
  kDisableDynamicEnableMode = 0x80000,
  kDisableHw0DebugD3Hot = 0x100000,
};

enum class BranPlatformOption : uint32_t { kMobilePlatform = 0x1, kForceAgpFastWrite = 0x2, kLosesConfigSpace = 0x4 };

enum class BranStateFlag : uint32_t {
  kPanelBlanked = 0x8,
  kHalfSpeedSuspended = 0x10,
  kFullInitDisabledByOption = 0x20,
  kNoIdleClockLimit = 0x40,
};

enum class BranBiosFlag : uint32_t { kUsable = 0x1, kChipUntouched = 0x2 };
enum class BranBusKind : uint32_t { kPci = 1, kAgp = 2 };
enum class BranAgpWorkaround : uint32_t { kNone, kMobileBridge, kSlowBridge };

using BranCapabilities = std::array<uint32_t, 8>;

struct BranAsicEntry {
  Family family;
  uint32_t deviceId;
  uint32_t revisionKey;
  uint32_t chipStep;
  const BranCapabilities* capabilities;
};

struct BranBridge {
  struct Header {
    uint16_t vendorId;
    uint16_t deviceId;
    uint16_t command;
    uint16_t status;
    uint8_t revision;
    uint8_t interface;
    uint8_t subClass;
    uint8_t baseClass;
    uint32_t rest;
  };

  Header header;
  uint32_t slot;

  uint32_t Id() const { return uint32_t{header.deviceId} << 16 | header.vendorId; }
};

// What the miniport found at discovery and stores before it has the chip initialised.
struct BranChipSetup {
  uint32_t agpRate;
  uint32_t channelPreference;  // 1: one channel (or pair), 2: all.
  uint32_t apertureLength;
  uint32_t memorySizeLimit;  // 0: none.
  uint32_t hiddenMemorySize;
  uint32_t biosHeaderWord;
  uint32_t frameBufferLocation;
  uint32_t biosLength;
  void* frameBuffer;
};

struct BranChipDescription {
  uint32_t deviceId;
  Family family;
  uint32_t revisionKey;
  uint32_t chipStep;
  BranBusKind busKind;
  uint32_t agpLevel;  // 1, 2, 4 or 8; 0 until it is chosen.
  uint32_t biosHeaderOffset;
  const void* biosImage;
  BranChipSetup setup;

  uint32_t memorySize;
  uint32_t visibleMemorySize;
  uint32_t memoryWidth;  // In bits.

  // From the BIOS's tables. Clocks are in units of 10 kHz.
  uint32_t memoryKind;
  uint16_t boardId;
  uint16_t memoryClock;
  uint16_t engineClock;
  uint16_t referenceFrequency;
  uint16_t referenceDivider;
  uint16_t dacSpeed;
  uint32_t dacType;

  RegisterAperture registers;
  RegisterAperture auxRegisters;
  BranCapabilities capabilities;
};

struct BranRegistryValues {
  uint32_t memInitLatencyTimer;
  uint32_t agpLevel;
  uint32_t aibVersion;
  uint32_t sdrDcLineSize;
  uint32_t agpMaxIdleClocks;
  uint32_t memoryClock;
  uint32_t engineClock;
};

// What a power state would lose or what lowering the clocks changes. An empty slot was not saved.
struct BranPowerSaveArea {
  using Slot = std::optional<uint32_t>;
  static constexpr uint32_t kConfigSpaceSize = 256;

  std::array<Slot, 64> pll;
  std::array<Slot, 33> memoryController;
  Slot displayPower;
  Slot displayPowerMode;
  Slot busPower;
  Slot memoryPower;
  std::optional<std::array<uint32_t, 2>> agpControl;
  std::optional<std::array<uint32_t, 8>> scratch;
  std::optional<std::array<uint32_t, 9>> biosState;
  std::optional<std::array<uint32_t, 3>> panel;
  std::optional<std::array<uint8_t, kConfigSpaceSize>> configSpace;
};

struct BranInstance {
  uint32_t size;
  void* owner;
  bool initialized;
  BranCallbacks callbacks;
  BranBridge hostBridge;
  BranBridge agpBridge;
  BranChipDescription chip;
  Flags<BranOption> options;
  Flags<BranPlatformOption> platformOptions;
  BranRegistryValues registry;
  BranAgpWorkaround agpWorkaround;
  BranPowerState powerState;
  BranPowerState previousPowerState;
  Flags<BranStateFlag> state;
  Flags<BranBiosFlag> biosFlags;
  Flags<BranChipsetFlag> chipsetFlags;
  const char* banner;
  BranPowerSaveArea saved;
};

}  // namespace zrv::mini
