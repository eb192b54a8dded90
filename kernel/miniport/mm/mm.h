// MM, the multimedia library: it owns the card's capture hardware and the decoding of the chip's interrupts.
// This is the library as the rest of the miniport sees it; it serves that hardware to outside capture drivers.
#pragma once

#include <video.h>

#include <cstdint>

#include "common/flags.h"
#include "common/miniport_requests.h"
#include "kernel/miniport/support/bios_reader.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

struct MiniportDeviceExtension;
struct MmInstance;

// The core's two services to MM. Null for an extension or device that has no instance.
MmInstance* MpGetMmInstance(MiniportDeviceExtension* ext);
MmInstance* MpGetMmInstanceOfDevice(void* deviceObject);

// ---- Start ----

struct MmSizeRecord {
  uint32_t instanceSize;
  uint32_t descriptorPoolSize;
  uint32_t physicalListPoolSize;
};

struct MmStartRecord {
  MiniportDeviceExtension* extension;
  uint8_t* frameBuffer;
  uint32_t frameBufferLength;  // As far as it is mapped.
  BiosReader biosRom;
  RegisterAperture registers;
  uint32_t registerLength;
  bool secondaryAdapter;
  OsLevel osLevel;
};

void MmGetInstanceSize(MmSizeRecord& sizes);

// `instance` is zeroed memory, aligned to 16 bytes; the two pools are common buffers of the sizes asked for.
VP_STATUS MmInitialize(const MmStartRecord& start, MmInstance* instance, uint32_t switches, void* descriptorPool,
                       void* physicalListPool);

// ---- Memory that only the display driver can provide ----

enum class MmMemoryType : uint32_t { kSystem = 0x1, kAgp = 0x2, kVideo = 0x4 };

struct MmMemoryRequest {
  uint32_t id;
  Flags<MmMemoryType> type;  // The types that would do; after the grant, the one that was taken.
  MmMemoryRequest* next;
  uint32_t size;
  uint8_t* address;  // Null until granted.
};

struct MmMemoryRequestList {
  enum class Operation : uint32_t { kList = 1, kCommit = 2 };

  Operation operation;
  uint32_t count;
  MmMemoryRequest* first;
};

VP_STATUS MmExchangeMemoryRequests(MmInstance* instance, MmMemoryRequestList& list);
VP_STATUS MmStartMemoryUsers(MmInstance* instance);

// ---- Entry points of the running library ----

// Those marked (save) nest, and each is undone by one of those marked (restore).
enum class MmEvent : uint32_t {
  kViewStopping = 1,     // save
  kViewSettled = 2,      // restore
  kCapturePausing = 3,   // save
  kCaptureResuming = 4,  // restore
  kModeSetStarting = 5,  // save
  kModeSetFinished = 6,  // restore
  kPoweringDown = 7,     // save
  kHibernating = 8,      // save
  kPoweredUp = 9,        // restore
};

using MmChildRoutine = VP_STATUS(MmInstance* instance, const VIDEO_CHILD_ENUM_INFO& child, VIDEO_CHILD_TYPE& type,
                                 void* descriptor, ULONG& uid);

struct MmEntryPoints {
  VP_STATUS (*queryInterface)(MmInstance* instance, QUERY_INTERFACE* query);
  bool (*interrupt)(MmInstance* instance);
  MmChildRoutine* getChildDescriptor;
  void (*notifyEvent)(MmInstance* instance, MmEvent event);
  // Checks the packet's lengths itself.
  VP_STATUS (*handleRequest)(MmInstance* instance, uint32_t controlCode, VIDEO_REQUEST_PACKET& packet);
};

void MmGetEntryPoints(MmEntryPoints& entries);

NTSTATUS MmServiceEntry(MmInstance* instance, uint32_t serviceCode, void* record);

// ---- Interrupt callbacks ----

// A source code is one bit of the low 29, and its series above them.
inline constexpr uint32_t kMmSeriesShift = 29;

// The queries answer, in the request's source field, with the union of the supported codes of a series.
enum class MmInterruptOperation : uint32_t { kRegister = 1, kUnregister = 2, kQuerySeries0 = 3, kQuerySeries1 = 4 };
enum class MmInterruptMode : uint32_t { kEveryTime = 1, kOnce = 2, kOnceAlternate = 3 };
enum class MmInterruptLevel : uint32_t { kInterrupt = 0x1, kDeferred = 0x2 };

enum class MmInterruptStatus : uint32_t {
  kDone = 0,
  kBadRequest = 1,
  kSourceNotSupported = 3,
  kNoFreeNode = 4,
  kRoutineMissing = 5,
  kBadSource = 6,
  kBadAttribute = 7,
  kDispatchOff = 8,
};

inline constexpr uint32_t kMmMiniportClientClass = 64;
inline constexpr uint32_t kMmHighestPriority = 3;

struct MmInterruptInfo {
  uint32_t source;
  uint32_t callCount;
  uint32_t handle;
};

using MmInterruptRoutine = void (*)(void* context, const MmInterruptInfo* info);

struct MmInterruptRequest {
  uint32_t size = sizeof(MmInterruptRequest);
  uint32_t clientClass{};
  MmInterruptOperation operation{};
  uint32_t source{};
  MmInterruptMode mode{};
  uint32_t priority{};
  Flags<MmInterruptLevel> levels{};
  MmInterruptRoutine interruptRoutine{};
  MmInterruptRoutine deferredRoutine{};
  void* context{};
  MmInterruptStatus status{};
  uint32_t handle{};
};

// A simple registration has no priority, and its routine always runs in a deferred call.
struct MmSimpleInterruptRequest {
  MmInterruptOperation operation{};
  uint32_t handle{};
  MmInterruptStatus status{};
  uint32_t source{};
  MmInterruptLevel level{};
  MmInterruptRoutine routine{};
  void* context{};
};

// A result of STATUS_SUCCESS only says that the request's status field is valid.
NTSTATUS MmRegisterInterruptCallback(MmInstance* instance, MmInterruptRequest* request);
NTSTATUS MmRegisterSimpleInterrupt(MmInstance* instance, MmSimpleInterruptRequest* request);

}  // namespace zrv::mini
