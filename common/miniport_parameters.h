// The registry parameters that the miniport reads at start and keeps, mostly for the display driver's command manager.
#pragma once

#include <array>
#include <cstdint>

namespace zrv {

// The storage index of each, named after its registry value.
enum class Parameter : uint32_t {
  QBXringBufferSizeBytes = 0,
  QBXindirectBufferSizeBytes = 1,
  WmAgpCPXBufferSize = 2,
  AgpSize = 3,
  MHPinitialPageablePoolSize = 4,
  MHPinitialPCIGartPoolSize = 5,
  MHPcommitMultiplier = 6,
  MSFagpPoolSizeBytes = 7,
  MSFpageablePoolSizeBytes = 8,
  MSFPCIGartPoolSizeBytes = 9,
  DisableQBXAll = 10,
  DisableQBXListsLocal = 11,
  DisableQBXListsNonlocal = 12,
  DisableQBXContext = 13,
  DisableQBXMultiTimestamp = 14,
  DisableQBXFreeUnusedMem = 15,
  DisableQBXSolstra = 16,
  DisableQBXIndirectSubmit = 17,
  DisableQBXEntirely = 18,
  DisableQBXMCRedefine = 19,
  DisableQBXMultiClip = 20,
  DisableQBXSubtractiveClipping = 21,
  DisableQBXLockMemory = 22,
  WmRptrWriteBackSize = 23,
  DisableRptrWriteBack = 24,
  DisableTimeStampWriteBack = 25,
  DisableBitBltThrottleWriteBack = 26,
  DisablePixelCachePurgeWriteBack = 27,
  Disable3DScratch0WriteBack = 28,
  Disable3DScratch1WriteBack = 29,
  DisableGetScratchRegisters = 30,
  QBXringBufferLocation = 31,
  QBXindirectBufferLocation = 32,
  DisableAGPCPX = 33,
  WmWptrDelayClocks = 34,
  CPMaxFetchReadRequest = 35,
  DisableNoWaitSubmit = 36,
  DisableContiguousCpx = 37,
  DbgRingDumpLocation = 38,
  DbgRingDumpDRVfileName = 39,
  DbgRingDumpFileSize = 40,
  EmuChipFamily = 41,
  DisableCpResync = 42,
  DisableCPXTSInterrupt = 43,
  QBXCPXTSTimeout = 44,
  QBXCPXTSPollingCount = 45,
  QBXCPXTSWaitRetryCount = 46,
  QBXCPXTSPollAheadCount = 47,
  QBXCPXTSPriorityBoost = 48,
  DRM_nbufs = 49,
  DRM_bufsize = 50,
  DRM_timeout = 51,
  Capabilities = 53,
};
inline constexpr uint32_t kParameterSlotCount = 54;

enum class ParameterType : uint32_t { kNone = 0, kNumber = 1, kString = 2 };

// The reply of IOCTL_ZRV_GET_PARAMETER_BLOCK. Unless `found` is set, the reader applies its own default.
struct ParameterSlot {
  std::array<char16_t, 40> text;
  uint32_t found;
  uint32_t value;
  ParameterType type;
};
static_assert(sizeof(ParameterSlot) == 92);

}  // namespace zrv
