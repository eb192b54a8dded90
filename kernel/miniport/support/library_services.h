// What the miniport does for its libraries (VOX, the controller and display objects, MM), which never see the device
// extension: each is given a LibraryServiceContext and hands it back here.
#pragma once

#include <video.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/support/adapter_info.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

struct MiniportDeviceExtension;
struct VoxModeEntry;

// An extension holds one for each chip, and tells the chip by the context's address: never copy one.
struct LibraryServiceContext {
  MiniportDeviceExtension* extension;
};

void MpGetAdapterInfo(LibraryServiceContext& context, AdapterInfoRecord& record);

// False unless the adapter was the VGA adapter at boot.
bool MpCallVideoBios(LibraryServiceContext& context, VIDEO_X86_BIOS_ARGUMENTS& registers);

// The miniport knows nothing of a monitor beyond what DDC tells, so this is always false.
bool MpQueryMonitorInfo(LibraryServiceContext& context, void* record);

// ---- Registry ----

inline constexpr size_t kRegistryTextSize = 256;
inline constexpr size_t kMaxValueNameLength = 127;

// Returns the number of bytes filled, which is all of them.
uint32_t MpGetRegistryPath(LibraryServiceContext& context, std::span<char, kRegistryTextSize> path);
void MpGetInstanceKeyName(LibraryServiceContext& context, std::span<char, kRegistryTextSize> name);

// `length` is the buffer's size on entry and the value's on success. A longer value fills the buffer and fails.
bool MpReadRegistryValue(LibraryServiceContext& context, const char* name, void* buffer, uint32_t& length);
bool MpWriteRegistryValue(LibraryServiceContext& context, const char* name, const void* data, uint32_t length);

// A value that is exactly four bytes long.
inline std::optional<uint32_t> MpReadRegistryDword(LibraryServiceContext& context, const char* name) {
  uint32_t value = 0;
  uint32_t length = sizeof value;
  if (!MpReadRegistryValue(context, name, &value, length) || length != sizeof value) return std::nullopt;
  return value;
}

// ---- Hardware ----

// Keeps the bits of `keepMask` and clears the others.
void MpClearRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t keepMask);
void MpSetRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t bits);
// `portOffset` counts from port 0x3C0.
void MpWriteVgaPort(LibraryServiceContext& context, uint32_t portOffset, uint8_t value);
void MpWritePciConfigDword(LibraryServiceContext& context, uint32_t offset, uint32_t value);

enum class SyncPriority : uint32_t { kLow = 1, kMedium = 2, kHigh = 3 };
using SynchronizedRoutine = BOOLEAN (*)(void* argument);

// Runs the routine with the adapter's interrupt (medium) or every interrupt (high) held off, and returns its answer.
bool MpSynchronizeExecution(LibraryServiceContext& context, SynchronizedRoutine routine, void* argument,
                            SyncPriority priority);

// ---- The other libraries and user mode ----

// Lets the second chip of a two-chip board use the first chip's mode table, all its rows.
bool MpShareModeTable(LibraryServiceContext& context, std::span<VoxModeEntry> rows, uint32_t connectedDisplays);

// False when MM is not running or refuses.
bool MpCallMultimediaService(LibraryServiceContext& context, uint32_t serviceCode, void* record);

// False when nobody listens or the ring is full. All views post to the one ring.
bool MpQueueUserMessage(LibraryServiceContext& context, uint32_t view, uint32_t code, uint32_t length = 0,
                        const void* bytes = nullptr);

enum class DisplayEventCode : uint32_t {
  kViewEnabled = 1,
  kViewDisabled = 2,
  kViewModeSet = 3,
  kControllersReleased = 4,
  kControllerModeStarting = 5,
  kControllerModeFinished = 6,
};

// Either flag asks that the display driver's display-change event be signalled.
inline constexpr uint32_t kDisplayEventSignalFlags = 0x6;

struct DisplayEventRecord {
  uint32_t view;
  DisplayEventCode code;
  uint32_t flags = 0;
};

void MpNotifyDisplayEvent(LibraryServiceContext& context, const DisplayEventRecord& event);

}  // namespace zrv::mini
