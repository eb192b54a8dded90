// The operations of a KifDevice. Those that find the device lost make new device contexts and try once more.
#pragma once

#include <windows.h>
#include <cstdint>

#include "opengl/kernel/device/direct_ring.h"
#include "opengl/state/device.h"

namespace zrv::gl {

// The WaitMode with which devices are opened; exported for the package's tools.
DLLEXPORT uint8_t zrvPS();

// Opens the display that shows the DC's window, and the other display beside it when there are two. For
// `pooledBuffers` see KifWrapMemoryCallbacks.
QbxStatus KifOpenDeviceForDc(HDC dc, KifDevice& device, bool pooledBuffers = false);
QbxStatus KifOpenDevice(const char* deviceName, KifDevice& device, bool pooledBuffers = false);
// Does nothing for a device that is not open.
void KifCloseDevice(KifDevice& device);
void KifRecreateDisplayDcs(KifDevice& device);

// Runs `operation(dc)`, and once more on new device contexts if the device is lost.
template <typename Operation>
QbxStatus WithDeviceRecovery(KifDevice& device, Operation operation) {
  if (!device.IsOpen()) return KIF_STATUS_BAD_ARGUMENT;
  const QbxStatus status = operation(device.firstDc);
  if (status != ZRV_STATUS_DEVICE_LOST) return status;
  KifRecreateDisplayDcs(device);
  return operation(device.firstDc);
}

// The record that submits an acquired buffer, filled up to `end`.
inline SubmissionRecord SubmissionOf(const SubmissionRecord& acquired, const uint32_t* end) {
  const auto dwords = static_cast<uint32_t>(end - acquired.cpuAddress.Get());
  return {.handle = acquired.grantedHandle, .bytes = dwords * uint32_t{sizeof(uint32_t)}};
}

// These fill in the record's client themselves.
QbxStatus KifAcquireCommandBuffer(KifDevice& device, SubmissionRecord& record);
// Asks again while the driver has no buffer free, for a bounded time; then it answers KIF_STATUS_RETRY.
QbxStatus KifAcquireCommandBufferWaiting(KifDevice& device, SubmissionRecord& record);
QbxStatus KifReleaseCommandBuffer(KifDevice& device, SubmissionRecord& record);
// Without recovery; see KifSubmitWithRecovery. A buffer that the driver refuses is given back to it.
QbxStatus KifSubmitCommandBuffer(KifDevice& device, SubmissionRecord& record);

QbxStatus KifBindWindow(KifDevice& device, HWND window, uint32_t flags = 0);
QbxStatus KifUnbindWindow(KifDevice& device);

// One question to the driver, with TimestampWaitRecord's flags.
QbxStatus KifWaitForTimestamp(KifDevice& device, uint32_t flags, Timestamp timestamp);
// Asks until the engine has passed the timestamp or never will.
QbxStatus KifWaitUntilPassed(KifDevice& device, Timestamp timestamp);

QbxStatus KifQueryDeviceCaps(KifDevice& device, QbxCapsRecord& record);
// Only there to set off the recovery of a lost device.
bool KifProbeDevice(KifDevice& device);

}  // namespace zrv::gl
