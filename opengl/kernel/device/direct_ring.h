// Writing the engine's ring from user mode, and reusing command-buffer regions. Callers hold the hardware lock.
#pragma once

#include <windows.h>
#include <array>
#include <atomic>
#include <cstdint>

#include "opengl/state/direct_ring.h"

namespace zrv::gl {

inline std::atomic_ref<Timestamp> LastUseOf(const RingRegionRecord& region) {
  return std::atomic_ref(*region.lastUse.Get());
}

// A device that is not granted the ring works without it.
void KifOpenDirectRing(KifDevice& device);
void KifCloseDirectRing(KifDevice& device);

// Claims a region that the engine has finished with. Null when other clients own them all.
const RingRegionRecord* KifFindReusableRingSlot(KifDevice& device);
void KifReleaseRingSlot(const RingRegionRecord& region);
void KifWaitForRingCompletion(KifDevice& device, Timestamp timestamp);
// Takes the device's last completed timestamp from the ring, which costs no escape.
void KifRefreshCompletedTimestamp(KifDevice& device);

// Where that many dwords may be written; the caller advances the write offset. Null when they can never fit.
uint32_t* KifReserveDirectRingSpace(KifDevice& device, uint32_t dwords);
QbxStatus KifSubmitDirect(KifDevice& device, SubmissionRecord& record);
// Waits until the engine has consumed all that was submitted, with or without a direct ring.
QbxStatus KifDrainDirectRing(KifDevice& device);

}  // namespace zrv::gl
