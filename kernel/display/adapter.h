// What all devices of one adapter share. The graphics engine makes a new device for every mode, and the old one lives
// until the new one is up, so an adapter with its clients and their memory outlasts mode changes.
#pragma once

#include <array>
#include <cstdint>

#include "common/feature_switches.h"
#include "common/miniport_requests.h"
#include "kernel/display/client_process.h"
#include "kernel/display/qbx/apertures.h"
#include "kernel/display/qbx/blocks.h"
#include "kernel/display/qbx/heap.h"
#include "kernel/display/qbx/ring.h"
#include "kernel/display/view.h"
#include "kernel/display/window_tracker.h"

namespace zrv::disp {

// A command buffer that the clients of the direct ring claim among themselves.
struct RingRegion {
  uint32_t handle = 0;
  Heap::Range memory;
};

class Adapter {
 public:
  // Finds or brings up the adapter of a view; null on failure. Each success is paired with a Release.
  static Adapter* Acquire(Miniport miniport, const AdapterRecord& record);
  void Release();

  Adapter(Miniport miniport, const AdapterRecord& record);

  // The engine runs while any view shows a mode.
  void AddActiveView();
  void RemoveActiveView();

  // The record of the calling process, made at its first request; null when there is no memory for it.
  ClientProcess* CurrentProcess(HDEV device);

  // One sequence for every kind of object, and none is used twice, so a stale or mistaken handle names nothing.
  uint32_t NewHandle() { return ++lastHandle_; }

  // A client that has not seen the latest count may hold stale addresses of surfaces.
  uint32_t SurfaceChanges() const { return surfaceChanges_; }
  void NoteSurfaceChange();

  const void* const identity;
  const AdapterRecord record;
  FeatureDisableWords disabled;

  // Each member may use those before it until it is destroyed.
  Apertures apertures;
  Ring ring;
  Heap localHeap{ring};
  Heap systemHeap{ring};
  Heap lockedPageHeap{ring};
  Heap::Range ringMemory;
  std::array<RingRegion, 16> regions;
  BlockTable blocks{localHeap, systemHeap};
  WindowTracker windows{ring};
  std::array<View, kMaxViews> views{View(*this, 0), View(*this, 1)};

 private:
  static BOOL OnProcessExit(DRIVEROBJ* object);

  bool Open();

  ObjectList<ClientProcess> processes_;
  // The record that the last request found: a process's requests come in runs, and an id is checked before its use.
  ClientProcess* lastProcess_ = nullptr;
  uint32_t references_ = 0;
  uint32_t activeViews_ = 0;
  uint32_t lastHandle_ = 0;
  uint32_t surfaceChanges_ = 0;
};

}  // namespace zrv::disp
