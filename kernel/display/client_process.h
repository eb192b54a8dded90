// Everything that the driver holds for one process. A handle is looked up only in its sender's record, so no process
// can name another's objects, and when the process ends the record takes all of them with it.
#pragma once

#include <winddi.h>

#include <array>
#include <cstdint>

#include "common/gl_escape.h"
#include "kernel/display/object_list.h"
#include "kernel/display/qbx/apertures.h"
#include "kernel/display/qbx/heap.h"

namespace zrv::disp {

class Adapter;

inline constexpr uint32_t kMaxViews = 2;

struct CommandBuffer {
  uint32_t handle;
  Heap::Range memory;
  bool holdsVertices;
};

struct Client {
  Client(Adapter& adapter, uint32_t handle);
  ~Client();

  Adapter& adapter;
  uint32_t handle;
  ObjectList<CommandBuffer, true> buffers;  // One is taken and one given back for every command buffer.
  // The client may run its newest submission a second time, so that buffer stays its own until it next acquires one.
  uint32_t submittedBuffer = 0;
  uint32_t seenSurfaceChanges;
  bool usesDirectRing = false;

  uint32_t window = 0;
  RECT seenWindowArea{};
  bool toldOfMissingWindow = false;
};

// Pages of the application that the engine can reach.
struct LockedPages {
  ~LockedPages();

  Adapter& adapter;
  uint32_t handle;
  Heap::Range entries;
  void* lock;
};

struct Pool {
  ~Pool();

  Adapter& adapter;
  uint32_t handle;
  ObjectList<LockedPages> items{};
};

struct LockThread {
  ~LockThread() { EngUnmapEvent(wakeUp); }

  uint32_t ownerId;
  PEVENT wakeUp;
};

struct ClientProcess {
  ClientProcess(Adapter& adapter, HANDLE id);
  ~ClientProcess();

  // Where the process sees a range; null when the memory cannot be mapped.
  std::byte* AddressOf(const Heap::Range& range);

  Adapter& adapter;
  HANDLE id;
  HDRVOBJ exitNotice = nullptr;
  ProcessViews views;
  ObjectList<Client> clients;
  ObjectList<Pool> pools;
  std::array<bool, kMaxViews> holdsSharedBuffers{};

  uint32_t lockRecordHandle = 0;
  HardwareLockRecord* lockRecord = nullptr;
  ObjectList<LockThread> threads;
};

}  // namespace zrv::disp
