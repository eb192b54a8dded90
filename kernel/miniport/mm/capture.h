// The video capture port, as served to capture drivers: through kernel-mode DirectDraw (dxapi.cpp and
// frame_transfers.cpp), or through the library's own interface (capture_client.cpp).
#pragma once

#include <dxmini.h>

#include <array>
#include <cstdint>
#include <span>

#include "common/multimedia_requests.h"
#include "kernel/miniport/mm/bus_master.h"
#include "kernel/miniport/mm/client_interfaces.h"

namespace zrv::mini::mm {

inline constexpr uint32_t kFramesInFlight = 4;
inline constexpr uint32_t kFrameCopySize = 720 * 480 * 2;

struct MmCapturePort {
  static constexpr uint32_t kNoBuffer = ~0u;

  bool Has(CapturePortFlag flag) const { return setup.flags.Has(flag); }

  CapturePortSetup setup{};
  bool parity = false;  // Of the field that was captured last.
  uint32_t videoIndex = 0;
  uint32_t vbiIndex = 0;
};

struct DxApiState {
  DDENABLEIRQINFO client{};
  Subscription verticalBlank;
  std::array<Subscription, 4> video;
  std::array<Subscription, 2> vbi;
};

struct FrameTransfer {
  ULONG_PTR id;
  MmBusMasterRequest request;
};

struct FrameInFlight {
  enum class State { kFree, kStarted, kDone };

  State state = State::kFree;
  FrameTransfer transfer{};
  uint32_t busMasterId = 0;
  uint64_t sequence = 0;
  std::span<uint8_t> copy;  // If there is one, the chip writes here and the processor passes it on.
};

struct FrameQueue {
  SpinLock lock;
  BoundedList<FrameTransfer, 4> ready;
  BoundedList<FrameTransfer, 2> deferred;  // Waiting for the frame's second field.
  std::array<FrameInFlight, kFramesInFlight> inFlight;
  uint64_t nextSequence = 0;
  uint32_t limitLines = 0;
  uint32_t secondFieldStart = 1;
};

struct MmCaptureClient {
  struct Listener {
    MmFieldRoutine routine = nullptr;
    void* context = nullptr;
  };

  uint32_t handle = 0;
  Listener video;
  Listener vbi;
  Subscription singleBuffer;
  std::array<Subscription, 3> videoBuffers;
  std::array<Subscription, 2> vbiBuffers;
};

struct Capture {
  MmCapturePort port;
  DxApiState dxapi;
  FrameQueue frames;
  MmCaptureClient client;
  uint32_t lastClientHandle = 26986;
};

void SetUpCapturePort(MmInstance& mm, const CapturePortSetup& setup);
void FillDxApiInterface(MmInstance& mm, DXAPI_INTERFACE& record);
// Tells the DxApi client, if there is one.
void ReportInterrupt(MmInstance& mm, DWORD bit);

void PlaceFrameCopies(MmInstance& mm);
bool TransferFrame(MmInstance& mm, const DDTRANSFERININFO& in, DWORD* polarity);
bool CollectFinishedFrame(MmInstance& mm, ULONG_PTR& transferId);
void ReleaseDeferredFrames(MmInstance& mm);

NTSTATUS MmSetCaptureFlag(void* deviceObject, uint32_t value);
NTSTATUS MmGetCaptureFlag(void* deviceObject, uint32_t* value);
NTSTATUS MmSetCaptureValue(void* deviceObject, uint32_t value);
NTSTATUS MmGetCaptureValue(void* deviceObject, uint32_t* value);

NTSTATUS MmCaptureQuery(void* instance, MmCaptureQueryRecord* record);
NTSTATUS MmCaptureRequest(void* instance, MmCaptureRequestRecord* record);

}  // namespace zrv::mini::mm
