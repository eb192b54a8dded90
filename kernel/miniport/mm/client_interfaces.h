// The library's own interfaces, as capture drivers see them. A driver gets the query function from the GPIO
// interface's query command, and passes it a type and the address of its pointer to a record with Size filled in. That
// pointer is set to null when the interface is refused.
#pragma once

#include <ntdef.h>

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "kernel/miniport/mm/mm.h"

struct MDL;

namespace zrv::mini {

inline constexpr GUID MmPrivateInterfaceType{
    0xE3F5D200, 0x6714, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};
inline constexpr USHORT kMmInterfaceVersion = 1;

using MmQueryFunction = void (*)(void* deviceObject, const GUID* type, void** slot);

// ---- The board's tables ----

enum class MmTableType : uint32_t { kMultimedia = 1, kHardwareInfo = 2 };

// The slot receives the address of the library's own copy of this one.
struct MmPrivateServices {
  static constexpr GUID kType{0xAD5D6C00, 0x673A, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};

  MmQueryFunction queryInterface;
  NTSTATUS (*getMultimediaTable)(void* deviceObject, void* buffer, uint32_t* length);
  NTSTATUS (*doNothing)();
};

// A null buffer asks for the length alone.
struct MmHardwareTables : INTERFACE {
  static constexpr GUID kType{0xD24AB480, 0xB4D5, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};

  NTSTATUS (*getMultimediaTable)(void* instance, void* buffer, uint32_t* length);
  NTSTATUS (*getHardwareInfoTable)(void* instance, void* buffer, uint32_t* length);
};

struct MmBoardValues : INTERFACE {
  static constexpr GUID kType{0x299D9CA0, 0x69C3, 0x11D2, {0xBE, 0x4D, 0x00, 0x80, 0x29, 0xE7, 0x5C, 0xEB}};

  NTSTATUS (*getBoardValue)(void* instance, MmTableType type, uint32_t* revision);
  NTSTATUS (*getTable)(void* instance, MmTableType type, void* buffer, uint32_t* length);
};

// ---- Capture ----

enum class MmCaptureOperation : uint32_t {
  kCapabilities = 1,
  kOpen = 2,
  kClose = 3,
  kSetRoutines = 4,
  kQueueTransfer = 5,
  kMoveBuffer = 6,
};

enum class MmCaptureCapability : uint32_t { kInterrupts = 0x1, kBusMaster = 0x2 };

struct MmCaptureQueryRecord {
  MmCaptureOperation operation;
  uint32_t port;
  Flags<MmCaptureCapability> capabilities;
  uint32_t handle;
};

enum class MmFieldFlag : uint32_t {
  kVideo = 0x1,
  kVbi = 0x2,
  kLineUnit16 = 0x10,
  kLineUnit32 = 0x20,
  kLineUnit64 = 0x40,
  kHasLineUnit = 0x100,
  kHasOffset = 0x200,
};

struct MmFieldInfo {
  uint32_t size = sizeof(MmFieldInfo);
  Flags<MmFieldFlag> flags{};
  uint32_t offset{};
  std::array<uint32_t, 2> reserved{};
};
static_assert(sizeof(MmFieldInfo) == 20);

struct MmTransferInfo {
  uint32_t id;
};

using MmFieldRoutine = void (*)(void* context, const MmFieldInfo* info);
using MmTransferRoutine = void (*)(void* context, const MmTransferInfo* info);

enum class MmCaptureRequestFlag : uint32_t {
  kVideo = 0x1,
  kVbi = 0x2,
  kMoveBase = 0x10,
  kMoveOther = 0x20,
  kTransfer = 0x10000,
};

struct MmCaptureRequestRecord {
  MmCaptureOperation operation;
  uint32_t port;
  Flags<MmCaptureRequestFlag> flags;
  uint32_t handle;
  MmFieldRoutine fieldRoutine;
  MmTransferRoutine transferRoutine;
  void* context;
  // A transfer goes from video memory to a system address; a buffer moves from one offset to another.
  uintptr_t from;
  uintptr_t to;
  uint32_t byteCount;
};

struct MmCaptureControl : INTERFACE {
  static constexpr GUID kType{0x7CF92CA0, 0x06CE, 0x11D2, {0xA4, 0x19, 0x00, 0x10, 0x4B, 0x71, 0x23, 0x55}};

  NTSTATUS (*query)(void* instance, MmCaptureQueryRecord* record);
  NTSTATUS (*request)(void* instance, MmCaptureRequestRecord* record);
};

// While the flag is set, a frame transfer moves its first ten lines only.
struct MmCaptureFlag : INTERFACE {
  static constexpr GUID kType{0x038D2B00, 0xD6DF, 0x11D2, {0xBE, 0x4D, 0x00, 0x80, 0x29, 0xE7, 0x5C, 0xEB}};

  NTSTATUS (*set)(void* deviceObject, uint32_t value);
  NTSTATUS (*get)(void* deviceObject, uint32_t* value);
};

// While the value is 1, the transfer of a second field starts one line down.
struct MmCaptureValue {
  static constexpr GUID kType{0x6AA1C4C0, 0xC3D3, 0x11D5, {0x91, 0x87, 0x00, 0x01, 0x03, 0xC2, 0x4D, 0xD9}};

  USHORT Size;
  USHORT Version;
  NTSTATUS (*set)(void* deviceObject, uint32_t value);
  NTSTATUS (*get)(void* deviceObject, uint32_t* value);
};

// ---- Devices on the VIP bus ----

enum class MmDeviceOperation : uint32_t {
  kIdentify = 1,
  kOpen = 2,
  kRead = 3,
  kWrite = 4,
  kStreamRead = 5,
  kStreamWrite = 6,
  kSetInterruptRoutine = 7,
  kStopStream = 8,
  kStreamStatus = 9,
  kClose = 10,
};

enum class MmDeviceFlag : uint32_t {
  kByte = 0x1,
  kWord = 0x2,
  kDword = 0x4,
  kBlock = 0x8,
  kFifo = 0x20,
  kNotForStreams = 0xC0,
  kCompleteOnStop = 0x100,
  kWait = 0x200,
};

enum class MmDeviceStatus : uint32_t {
  kDone = 0,
  kFinished = 1,  // A register transfer, or a stream.
  kStopped = 2,
  kRunning = 3,
  kAskLateStart = 0x0056525A,  // On entry to a stream: start it only once the one before it has finished.
  kNoDevice = 0x80000000,
  kRefused = 0x80000001,
  kBusy = 0x80000002,
  kNoStream = 0x80000003,
  kTimeout = 0x80000005,
  kNotCapable = 0x80000007,
};

using MmStreamRoutine = void (*)(uint32_t stream, void* context, MmDeviceStatus outcome, uint32_t byteCount);

// A device's identifier is its register 0 with the halves exchanged; its second identifier is register 4 likewise.
struct MmDeviceRecord {
  MmDeviceOperation type;
  uint32_t deviceId;
  uint32_t connection;
  Flags<MmDeviceFlag> flags;
  uint32_t capabilities;  // Answered by kOpen.
  MmDeviceStatus status;
  uint32_t value;  // Of a single transfer; kIdentify answers the second identifier.
  MDL* data;
  uint32_t count;
  uint32_t address;     // The register; for kIdentify and kOpen the device's place on the bus.
  uint32_t timeLimit;   // For kWait, in units of 100 ns.
  bool channelWasIdle;  // Answered by kStopStream.
  MmStreamRoutine completion;
  void (*interruptRoutine)(void* context);
  void* context;
  uint32_t stream;
};

struct MmDeviceAccess : INTERFACE {
  static constexpr GUID kType{0x57B18CA0, 0x8742, 0x11D1, {0x90, 0x65, 0x00, 0xA0, 0x24, 0x81, 0xE0, 0x6C}};
  static constexpr USHORT kVersion = 0x101;  // The caller's to fill in.

  NTSTATUS (*query)(void* instance, MmDeviceRecord* record);
  NTSTATUS (*transfer)(void* instance, MmDeviceRecord* record);
};

enum class MmClaimOperation : uint32_t {
  kFind = 0,
  kClaim = 1,
  kRelease = 2,
  kTakeLock = 3,
  kFinishLock = 4,
  kHandOverLock = 5,
  kResetLock = 6,
  kTakeOverLock = 7,
  kReleaseLock = 8,
  kQueryLock = 9,
};

enum class MmClaimStatus : uint32_t { kDone = 0, kFailed = 1, kNoFreeSlot = 2, kRefused = 3, kBusy = 5 };
enum class MmLockState : uint32_t { kFree = 0, kTaken = 1, kHandedOver = 2, kFinished = 3 };

struct MmClaimRecord {
  MmClaimOperation operation;
  uint32_t deviceId;
  uint32_t handle;
  MmLockState previousState;
  uint32_t lockWord;
  MmClaimStatus status;
  uint32_t secondId;
  uint32_t deviceIndex;
};
static_assert(sizeof(MmClaimRecord) == 32);

struct MmDeviceClaim : INTERFACE {
  static constexpr GUID kType{0x791B434C, 0xC027, 0x4568, {0x83, 0xF2, 0x32, 0xE1, 0x56, 0xB1, 0x86, 0xA0}};

  NTSTATUS (*claim)(void* instance, MmClaimRecord* record);
  NTSTATUS (*lock)(void* instance, MmClaimRecord* record);
};

// ---- The rest ----

// For drivers that will not load without it. Both operations refuse everything.
struct MmNoService : INTERFACE {
  static constexpr GUID kType{0xA486E1E0, 0xE5DA, 0x11D2, {0xBE, 0x4D, 0x00, 0x80, 0x29, 0xE7, 0x5C, 0xEB}};

  NTSTATUS (*query)(void* instance, void* record);
  NTSTATUS (*request)(void* instance, void* record);
};

struct MmInterruptRegistration {
  static constexpr GUID kType{0xD5DF4597, 0x73ED, 0x49BE, {0x80, 0x78, 0x09, 0x8A, 0xC4, 0x08, 0x5B, 0x0A}};

  USHORT Size;
  USHORT Version;
  NTSTATUS (*request)(MmInstance* instance, MmInterruptRequest* request);
};

}  // namespace zrv::mini
