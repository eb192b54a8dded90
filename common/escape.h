// The escapes by which user mode reaches zrvdisp, and the packets that zrvdisp answers itself. The QBX packets are in
// qbx.h, the OPENGL_CMD records in gl_escape.h.
#pragma once

#include <array>
#include <cstdint>

namespace zrv {

// Escape codes, beside the published QUERYESCSUPPORT, OPENGL_CMD and OPENGL_GETINFO.
inline constexpr int ZRV_ESC_WINDOW_NOTIFY = 0x1102;  // Input: a 32-bit window id. No output.
inline constexpr int ZRV_ESCAPE_PACKET = 0x7306;

// Starts the input of every packet escape; the payload follows.
struct EscapePacketHeader {
  uint32_t size;  // Never less than the header's own; senders differ on whether they count the payload.
  uint32_t function;
  uint32_t index;
  uint32_t flags;  // Sent as 0; zrvdisp puts its view number here before it passes a packet to zrvmini.
};
static_assert(sizeof(EscapePacketHeader) == 16);

// The escape's result for every packet but the QBX ones. Success is 0, so an escape that fails is negative.
enum PacketStatus : int {
  kPacketOk = 0,
  kPacketFailed = 1,
  kPacketUnsupported = 2,
  kPacketBadInputSize = 3,
  kPacketBadReplySize = 4,
  kPacketMissingInput = 5,
  kPacketMissingReply = 6,
};

// The packets that zrvdisp answers itself, one row each: the name and code, the display driver's handler, the shortest
// payload and the shortest reply that the handler may rely on. The codes below and the driver's table are both made
// from this list, so that no code can lack its handler or its row. The two discovery packets answer for every packet,
// the QBX ones (qbx.h) included.
// clang-format off
#define ZRV_DEVICE_PACKETS(X)                                                                                      \
  X(ZRV_PKT_READ_REGISTERS, 0x400100, ReadRegister, kPayloadOf<RegisterReadRecord>, kReplyOf<RegisterReadRecord>)  \
  X(ZRV_PKT_QUERY_ADAPTER_INFO, 0x400103, QueryAdapterInfo, kNoPayload, kReplyOf<AdapterInfoReply>)                \
  X(ZRV_PKT_QUERY_DEVICE_CONFIG, 0x400104, QueryDeviceConfig, kNoPayload, kReplyOf<DeviceConfigReply>)             \
  X(ZRV_PKT_QUERY_ADAPTER_PARAMS, 0x400105, QueryAdapterParams, kNoPayload, kReplyOf<AdapterParamsReply>)          \
  X(ZRV_PKT_READ_REGISTERS_ALT, 0x400106, ReadOtherChipRegister, kPayloadOf<RegisterReadRecord>,                   \
    kReplyOf<RegisterReadRecord>)                                                                                  \
  X(ZRV_PKT_SET_ENGINE_STATE, 0x400111, SetEngineState, kPayloadOf<EngineStateRecord>, kNoReply)                   \
  /* The reply is a SharedBuffersReply (qbx_memory.h). */                                                          \
  X(ZRV_PKT_CREATE_SHARED_BUFFERS, 0x400500, CreateSharedBuffers, kNoPayload, kReplyOf<SharedBuffersReply>)        \
  X(ZRV_PKT_DESTROY_SHARED_BUFFERS, 0x400501, DestroySharedBuffers, kNoPayload, kNoReply)                          \
  X(ZRV_PKT_UPDATE_SHARED_BUFFERS, 0x400503, UpdateSharedBuffers, kPayloadOf<WindowPlacementRecord>, kNoReply)     \
  X(ZRV_PKT_QUERY_WORKSTATION_MODE, 0x400600, QueryWorkstationMode, kNoPayload, kReplyOf<WorkstationModeReply>)    \
  /* Discovery. The payload is a packet code. */                                                                   \
  X(ZRV_PKT_QUERY_FUNCTION_SUPPORT, 0x600001, QueryFunctionSupport, kPayloadOf<uint32_t>, kNoReply)                \
  /* The reply is the driver's packet version. */                                                                  \
  X(ZRV_PKT_QUERY_PACKET_VERSION, 0x600002, QueryPacketVersion, kNoPayload, kReplyOf<uint32_t>)
// clang-format on

#define ZRV_PACKET_CODE(name, code, ...) inline constexpr uint32_t name = code;
ZRV_DEVICE_PACKETS(ZRV_PACKET_CODE)

// The versions of the packet interface that a client accepts from ZRV_PKT_QUERY_PACKET_VERSION.
inline constexpr uint32_t kOldestPacketVersion = 0x10000;
inline constexpr uint32_t kNewestPacketVersion = 0x1FFFF;

// Payload and reply of ZRV_PKT_READ_REGISTERS and ZRV_PKT_READ_REGISTERS_ALT.
struct RegisterReadRecord {
  uint32_t size = sizeof(RegisterReadRecord);
  uint32_t index = 0;  // Byte address / 4.
  uint32_t value = 0;
};
static_assert(sizeof(RegisterReadRecord) == 12);

// Reply of ZRV_PKT_QUERY_ADAPTER_INFO.
struct AdapterInfoReply {
  static constexpr uint32_t kMemoryDataKnown = 0x1;

  uint32_t size = sizeof(AdapterInfoReply);
  uint32_t flags = 0;
  uint32_t identifiers = 0;  // The PCI device identifier is in the low 16 bits.
  uint32_t adapterWord = 0;  // The chip revision.
  std::array<uint32_t, 2> reserved4{};
  uint32_t memoryBusWidth = 0;  // 16, 32 or 256.
  std::array<uint32_t, 9> reserved7{};
};
static_assert(sizeof(AdapterInfoReply) == 64);

// Reply of ZRV_PKT_QUERY_DEVICE_CONFIG. Any other reply size is answered with kPacketBadReplySize.
struct DeviceConfigReply {
  static constexpr uint32_t kAlwaysPresent = 0x38;
  static constexpr uint32_t kHasBusMode = 0x40;
  // scanOutSupport: which tilings the display controllers can show.
  static constexpr uint32_t kScansOutMacroTiles = 0x2;
  static constexpr uint32_t kScansOutMicroTiles = 0x20;

  uint32_t size = sizeof(DeviceConfigReply);
  uint32_t flags = 0;
  std::array<uint32_t, 5> deviceValues{};
  uint32_t displayBase = 0;      // The engine address at which display memory begins.
  uint32_t localMemorySize = 0;  // Bytes of video memory on the board.
  uint32_t reserved9 = 0;
  std::array<uint32_t, 3> configuration{};
  uint32_t busMode = 0;  // 1-3, with kHasBusMode.
  uint32_t reserved14 = 0;
  uint32_t scanOutSupport = 0;
  std::array<uint32_t, 8> reserved16{};
};
static_assert(sizeof(DeviceConfigReply) == 96);

// Reply of ZRV_PKT_QUERY_ADAPTER_PARAMS.
struct AdapterParamsReply {
  static constexpr uint32_t kHasAdapterValue = 0x1;
  static constexpr uint32_t kHasFirstPair = 0x4;
  static constexpr uint32_t kHasSecondPair = 0x8;

  uint32_t size = sizeof(AdapterParamsReply);
  uint32_t flags = 0;
  uint32_t adapterValue = 0;
  uint32_t reserved3 = 0;
  std::array<uint16_t, 2> firstPair{};
  std::array<uint16_t, 2> secondPair{};
  std::array<uint32_t, 16> reserved6{};
};
static_assert(sizeof(AdapterParamsReply) == 88);

// Payload of ZRV_PKT_SET_ENGINE_STATE. Entering the state that the driver is already in answers kPacketFailed.
struct EngineStateRecord {
  static constexpr uint32_t kPageFlipping = 0x1;
  static constexpr uint32_t kMicroTiled = 0x40000000;
  static constexpr uint32_t kMacroTiled = 0x80000000;

  uint32_t size = sizeof(EngineStateRecord);
  uint32_t value = 0;
};
static_assert(sizeof(EngineStateRecord) == 8);

// Payload of ZRV_PKT_UPDATE_SHARED_BUFFERS: where a window lies on the screen.
struct WindowPlacementRecord {
  uint32_t size = sizeof(WindowPlacementRecord);
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::array<uint32_t, 3> reserved{};
};
static_assert(sizeof(WindowPlacementRecord) == 32);

// Reply of ZRV_PKT_QUERY_WORKSTATION_MODE.
struct WorkstationModeReply {
  static constexpr uint32_t kWorkstationMode = 0x1;

  uint32_t size = sizeof(WorkstationModeReply);
  uint32_t validFlags = kWorkstationMode;
  uint32_t flags = 0;
  std::array<uint32_t, 21> reserved{};
};
static_assert(sizeof(WorkstationModeReply) == 96);

}  // namespace zrv
