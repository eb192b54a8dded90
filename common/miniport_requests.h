// The records of the miniport's private requests about the adapter, modes and events. They pass only between two
// kernel modules that are built together, so they hold real pointers.
#pragma once

#include <array>
#include <cstdint>

#include "common/chip_family.h"
#include "common/flags.h"
#include "common/vox_mode.h"

namespace zrv {

// ---- The adapter ----

// Major version, minor version and service pack, a hexadecimal digit each.
enum class OsLevel : uint32_t {
  kUnsupported = 0x400,
  kWindows2000 = 0x500,
  kWindowsXp = 0x510,
  kWindowsXpSp1 = 0x511,
  kWindowsXpSp2 = 0x512,
  kVersion52 = 0x520,
  kVersion6 = 0x600,
};

enum AdapterFlag : uint32_t {
  kAdapterIdentified = 0x1,
  MP_FLAG_SOLSTRA_BOARD = 0x8,  // A board with two chips.
  kAdapterAgpApertureReserved = 0x10,
  MP_FLAG_PELLHAM_BOARD = 0x40,
  MP_FLAG_PELLHAM2_BOARD = 0x80,
  MP_FLAG_MM_RUNNING = 0x100,
  kAdapterFullChip = 0x400,
  MP_FLAG_TWO_VIEWS = 0x800,
  kAdapterWorkstation = 0x1000,
  kAdapterValueChip = 0x2000,
  kAdapterSharedMemoryBridge = 0x10000,
  MP_FLAG_PAIRED = 0x20000,
  MP_FLAG_AGP = 0x40000,
  MP_FLAG_MULTIFUNCTION = 0x80000,        // The second view is a second PCI function...
  MP_FLAG_SECONDARY_FUNCTION = 0x100000,  // ...and this is that function.
  kAdapterSecondController = 0x200000,
  kAdapterSharedMemory = 0x400000,
  kAdapterTimestampInterrupt = 0x800000,
  kAdapterTabletRotation = 0x1000000,
};

enum class DualViewFlag : uint32_t {
  kPrimary = 0x1,
  kEnabled = 0x2,
  kSwitchOffAtReset = 0x4,
  kPaired = 0x80000000,
};

// IOCTL_ZRV_GET_ADAPTER_RECORD, in and out. The version words show that both drivers come from one build.
struct AdapterRecord {
  static constexpr uint32_t kMajorVersion = 1;
  static constexpr uint32_t kMinorVersion = 0;

  uint32_t MajorVersion = kMajorVersion;
  uint32_t MinorVersion = kMinorVersion;
  Family ChipFamily{};
  uint32_t DeviceId{};
  uint32_t ChipStep{};
  uint32_t ChipRevision{};
  uint32_t MemoryTypeCode{};
  uint32_t MemoryBusWidth{};
  uint32_t ChipCaps{};
  Flags<AdapterFlag> AdapterFlags{};
  uint32_t RotationAngle{};
  uint32_t TrackRotation{};
  Flags<DualViewFlag> DualViewFlags{};  // Only with MP_FLAG_PAIRED.
  uint32_t Reserved{};                  // Handed back as the display driver sent it.
  uint32_t ViewIndex{};
  OsLevel SystemLevel{};      // Of the operating system that the miniport runs on.
  const void* SharedState{};  // The same for both views of a pair, and good for nothing else.
};

struct PciIdentity {
  uint16_t vendor;
  uint16_t device;

  friend constexpr bool operator==(PciIdentity, PciIdentity) = default;
};

// What the bus is asked to do, and what it is used for in the end.
enum class BusCap : uint32_t { kPciMaster = 0x1, kAgp = 0x2, kWriteBack = 0x4, kAgpWrites = 0x8, kFastWrite = 0x10 };
enum class BusFeature : uint32_t {
  kAgp = 0x1,
  kAgpWrites = 0x2,
  kFastWrite = 0x4,
  kPciMaster = 0x8,
  kWriteBack = 0x10
};

// IOCTL_ZRV_GET_BUS_STATE: the ways in which the chip can write to system memory.
enum class BusWriteState : uint32_t { kAgpOnly = 2, kNormal = 3 };

struct ChipsetRecord {
  PciIdentity hostBridge;
  PciIdentity agpBridge;
  Flags<BusFeature> busFeatures;
  uint32_t agpRate;
  uint16_t subsystemId;
  uint16_t subsystemVendorId;
  std::array<uint16_t, 2> biosChipWords;
};
static_assert(sizeof(ChipsetRecord) == 24);

// The reply of IOCTL_ZRV_GET_MULTIMEDIA_MEMORY_INFO and, with the chosen capabilities in its first word, the request of
// IOCTL_ZRV_SET_BUS_CAPS.
struct BusCapsRecord {
  static constexpr uint32_t kVersion = 3;

  uint32_t sizeOrChoice;
  uint32_t version;
  uint32_t choicePending;
  Flags<BusCap> untested;
  std::array<uint32_t, 20> reserved;
};
static_assert(sizeof(BusCapsRecord) == 96);

enum class BusCapsOutcome : uint32_t { kAccelerated = 2, kUnaccelerated = 4 };

struct SubmissionParameters {
  uint32_t WmMaxFlipPendingAllowed;
  uint32_t WmCBSubmitLevel;
  uint32_t WmDmaCopyBufferSize;
  uint32_t WmDynamicMode;
  uint32_t WmAlignCPXSubmitMask;
  uint32_t WmVidMemSize;
};
static_assert(sizeof(SubmissionParameters) == 24);

// IOCTL_ZRV_GET_RING_INFO: the two pages into which the command processor writes its read pointer and timestamps.
struct RingInfo {
  uint32_t writeBackBusAddress;
  uint32_t writeBackSize;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(RingInfo) == 16);

struct VideoBiosRequest {
  uint32_t size;
  uint16_t ax, bx, cx, dx, si, di;
  uint32_t reserved;
};
static_assert(sizeof(VideoBiosRequest) == 20);

struct RegistryRequest {
  const char* name;
  void* data;
  uint32_t length;
};

enum class PortAccess : uint32_t { kRead = 0x1, kWrite = 0x2, kModify = 0x4 };

struct PortRequest {
  Flags<PortAccess> access;
  uint32_t index;
  uint32_t value;
  uint32_t mask;
};
static_assert(sizeof(PortRequest) == 16);

struct ProcessRequest {
  void* process;  // A handle, or -1 for the calling process.
  uint32_t id;
  uint32_t cookie;  // Comes back as sent.
};

// The input word of IOCTL_ZRV_AGP8X_CALIBRATION for its second step; any other asks for the first.
inline constexpr uint32_t kAgpCalibrationSecondStep = 1;

// ---- Modes and displays ----

// The reply is the vector of the controllers that now show the view.
struct SetModeRequest {
  VoxModeRecord mode;
  uint32_t displayOffset;  // Bytes from the start of video memory.
  uint32_t pitch;          // Pixels.
  uint32_t reserved;
};
static_assert(sizeof(SetModeRequest) == 32);

struct ControllerStateRecord {
  VoxModeRecord mode;
  std::array<int32_t, 4> source;  // Left, top, right, bottom.
  std::array<int32_t, 4> destination;
};
static_assert(sizeof(ControllerStateRecord) == 52);

// IOCTL_ZRV_SET_GAMMA_RAMP and IOCTL_ZRV_GET_GAMMA_RAMP carry 256 entries of red, green, blue and an unused word.
inline constexpr uint32_t kGammaRampBytes = 256 * 4 * sizeof(uint16_t);

struct OverlayRequest {
  uint32_t width;
  uint32_t height;
  uint32_t format;
};
static_assert(sizeof(OverlayRequest) == 12);

inline constexpr uint32_t kRotationCount = 4;  // Quarter turns.

struct RotationQuery {
  uint32_t reserved0;
  uint32_t width;
  uint32_t height;
  std::array<uint32_t, 13> reserved1;
};
static_assert(sizeof(RotationQuery) == 64);

enum class RotationSupport : uint32_t { kSupported = 0, kNotInThisMode = 2, kNotWithOverlay = 5, kNever = 6 };

struct RotationQueryReply {
  uint32_t reserved;
  RotationSupport support;
};

struct RotationRequest {
  uint32_t angle;
  uint32_t store;  // Not 0: IOCTL_ZRV_SET_ROTATION_ANGLE keeps the angle across restarts.
};

// The overlay shown full-screen on the second display.
struct MarqueeRecord {
  uint32_t size;
  uint32_t reserved0;
  uint32_t mode;
  uint32_t reserved1;
  uint32_t savedSettings;
  uint32_t control;
  std::array<uint32_t, 2> reserved2;
};
static_assert(sizeof(MarqueeRecord) == 32);

// ---- Events, interrupts, the timer and messages ----

namespace interrupt_source {
inline constexpr uint32_t kHotPlug = 0x10000000;
inline constexpr uint32_t kTimestamp = 0x20000200;
inline constexpr uint32_t kSoftware = 0x20000400;
}  // namespace interrupt_source

// The input of the requests that reference, release, signal and wait for an event, and the reply of the first.
struct EventRequest {
  static constexpr int32_t kWaitForever = -1;

  void* event;  // A user-mode handle to reference; otherwise the object that referencing it gave.
  int32_t timeoutMicroseconds;
  uint32_t reserved;
};

struct EventWaitReply {
  uint32_t timedOut;
  std::array<uint32_t, 2> reserved;
};

// Wherever an event is registered, it is a user-mode handle on Windows 2000 and a mapped event on later systems.
struct InterruptEventRequest {
  void* event;
  uint32_t source;
};

struct TimestampEventRequest {
  uint32_t size;
  void* const* event;  // The display driver's own variable, which may change: the event object to signal, or null.
  uint32_t priorityIncrement;
  uint32_t source;
};

// IOCTL_ZRV_READ_MESSAGE takes this header and one more word, and replies with the header and the message's bytes.
struct MessageHeader {
  uint32_t reserved0;
  uint32_t code;
  std::array<uint32_t, 4> reserved1;
  uint32_t capacity;  // The output is exactly this much longer than the header.
};
static_assert(sizeof(MessageHeader) == 28);

struct MessageRequest {
  MessageHeader header;
  uint32_t reserved;
};

enum class TimedUpdateFlag : uint32_t { kSkip = 1u << 25, kMoveDown = 1u << 28, kMoveUp = 1u << 29 };

// IOCTL_ZRV_START_TIMER: after the delay, shift the overlay's picture by `offset` bytes at the start of a frame.
struct TimedUpdateRequest {
  uint32_t delayMilliseconds;
  Flags<TimedUpdateFlag> flags;
  uint32_t offset;
  std::array<uint32_t, 2> reserved0;
  uint32_t lastFrame;
  uint32_t currentFrame;
  uint32_t reserved1;
};
static_assert(sizeof(TimedUpdateRequest) == 32);

// The reply of IOCTL_ZRV_GET_TIMER_STATUS.
namespace timer_status {
inline constexpr uint32_t kFrameMask = 0x1FFFFF;
inline constexpr uint32_t kSkipped = 1u << 24;
inline constexpr uint32_t kArmed = 1u << 25;
inline constexpr uint32_t kDone = 1u << 28;
inline constexpr uint32_t kFailed = 1u << 29;
}  // namespace timer_status

}  // namespace zrv
