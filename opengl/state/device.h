// KifDevice, a client of one adapter's QBX manager.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"
#include "opengl/state/direct_ring.h"
#include "opengl/state/escape_interface.h"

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

// The driver takes no work at present: the rings are down, or the desktop is not ours.
constexpr bool IsRefusal(QbxStatus status) {
  return status == KIF_STATUS_REFUSED || status == KIF_STATUS_NO_DMA_BUFFER;
}

}  // namespace zrv::gl
