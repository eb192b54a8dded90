// KifDevice, a client of one adapter's QBX manager, and its operations. Those that find the device lost make new device
// contexts and try once more.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/escape_interface.h"

namespace zrv::gl {

// The memory-service pool of a device.
struct DeviceHeap {
  uint32_t handle = 0;
  uint32_t mappedLocalBytes = 0;
  uint32_t localBytes = 0;
  uint32_t agpBytes = 0;
  uint32_t localFreeBytes = 0;
};

struct KifDevice {
  // WaitMode: what the driver may block in. Otherwise it only checks, and the caller asks again.
  static constexpr uint8_t kBlockInAcquire = 0x1;
  static constexpr uint8_t kBlockInWait = 0x4;

  QbxClientInterface qbx;
  QbxCapsRecord caps;
  HDC firstDc = nullptr;  // The primary display's.
  HDC secondDc = nullptr;
  uint32_t client = 0;
  Timestamp lastCompleted = 0;
  uint32_t boardId = 0;
  uint32_t deviceValue = 0;
  bool CapFlag1 = false;  // Do not pause between attempts to get a command buffer.
  bool CapFlag8 = false;
  bool CapFlag25 = false;
  bool CapFlag27 = false;
  bool CapFlag28 = false;
  bool NullRender = false;  // Every submission is sent empty.
  uint8_t WaitMode = 0;
  DirectRing ring;
  DeviceHeap heap;

  bool IsOpen() const { return client != 0; }
  bool HasCap(uint32_t flag) const { return (caps.flags & flag) != 0; }
};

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

// The driver takes no work at present: the rings are down, or the desktop is not ours.
constexpr bool IsRefusal(QbxStatus status) {
  return status == KIF_STATUS_REFUSED || status == KIF_STATUS_NO_DMA_BUFFER;
}

// The record that submits an acquired buffer, filled up to `end`.
inline SubmissionRecord SubmissionOf(const SubmissionRecord& acquired, const uint32_t* end) {
  const auto dwords = static_cast<uint32_t>(end - acquired.cpuAddress.Get());
  return {.handle = acquired.grantedHandle, .bytes = dwords * uint32_t{sizeof(uint32_t)}};
}

// These fill in the record's client themselves.
QbxStatus KifAcquireCommandBuffer(KifDevice& device, SubmissionRecord& record);
// Asks again while the driver has no buffer free.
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
