/*
 * Asks the display driver about the adapter through escape packets and turns the replies into
 * plain values. Most requests go through Query, which sends a bare header and gives an empty
 * optional on failure, so callers choose between failing and a default. Functions that take an
 * application's DC first make their own display DC and hold it in an OwnedDc for the length of the
 * request, while those with a displayDc parameter send on the DC they are given.
 * KifQueryAdapterInfo joins several of these replies into one record, and the last functions
 * manage the shared buffers.
 */
#include "opengl/kernel/device/adapter.h"

#include "common/boards.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "opengl/kernel/device/escape_interface.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/packet.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kDeviceIdMask = 0xFFFF;
constexpr uint32_t kWideMemoryBus = 256;

// Only the first entry of each array is used, but the whole layout is needed, since its size is
// sent with the request.
struct ClockInfoReply {
  uint32_t size;
  uint32_t flags;
  std::array<uint32_t, 8> first;
  std::array<uint32_t, 10> second;
};
static_assert(sizeof(ClockInfoReply) == 80);

// A request without a payload.
template <typename Record>
std::optional<Record> Query(HDC dc, uint32_t function, uint32_t index = 0) {
  // The size goes into the record before sending, and the other fields start at zero.
  Record reply{};
  reply.size = sizeof reply;
  // The null test lets callers pass on the result of a failed DC creation without a check of their
  // own.
  if (dc == nullptr || SendPacket(dc, {sizeof(EscapePacketHeader), function, index}, {}, ReplyTo(reply)) != kPacketOk) {
    return std::nullopt;
  }
  return reply;
}

// Display drivers for two chips describe both; the others refuse a reply of that size.
std::optional<DeviceConfigReply> QueryDeviceConfig(HDC dc) {
  std::array<DeviceConfigReply, 2> chips;
  // Each record carries the size of the pair, 2 * sizeof(DeviceConfigReply), not its own.
  for (DeviceConfigReply& chip : chips) chip.size = sizeof chips;
  const int status = SendPacket(dc, ZRV_PKT_QUERY_DEVICE_CONFIG, {}, ReplyTo(chips));
  // Only a refused size is worth a second try with a single record; other failures are final.
  // Where two chips answer, the first one speaks for both.
  if (status == kPacketBadReplySize) return Query<DeviceConfigReply>(dc, ZRV_PKT_QUERY_DEVICE_CONFIG);
  return status == kPacketOk ? std::optional(chips[0]) : std::nullopt;
}

std::optional<uint32_t> QueryControllerMask(HDC displayDc) {
  const auto reply = Query<VoxViewControllersReply>(displayDc, VOX_ESC_GET_VIEW_CONTROLLERS);
  return reply ? std::optional(reply->controllers) : std::nullopt;
}

bool BothControllersShowTheDesktop(HDC dc) {
  const auto first = Query<VoxControllerConfig>(dc, VOX_ESC_GET_CONTROLLER_CONFIG, 0);
  const auto second = Query<VoxControllerConfig>(dc, VOX_ESC_GET_CONTROLLER_CONFIG, 1);
  // A controller without displays shows nothing, so both must have at least one before sizes
  // matter.
  if (!first || !second || first->displays == 0 || second->displays == 0) return false;

  DEVMODEA desktop{};
  // Windows requires dmSize to be set before the call. The null device name asks for the display
  // of the calling thread.
  desktop.dmSize = sizeof desktop;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop);
  // A first controller that covers half the desktop in either direction shows only a part of it.
  // With a desktop of 2560x1024, a width of 1280 gives false, while 2560x1024 gives true.
  return first->width != desktop.dmPelsWidth / 2 && first->height != desktop.dmPelsHeight / 2;
}

std::optional<QbxCapsRecord> QueryInterfaceCaps(HDC dc) {
  QbxClientInterface qbx;
  // The interface is open only for this one query: Close must follow a successful install and is
  // not called after a failed one.
  if (KifInstallEscapeInterface(dc, qbx, KIF_INTERFACE_VERSION) != KIF_STATUS_OK) return std::nullopt;
  QbxCapsRecord caps;
  qbx.QueryCaps(dc, &caps);
  qbx.Close(dc);
  return caps;
}

std::array<bool, 3> ParameterFlags(const AdapterParamsReply& params) {
  const uint32_t value = params.flags & AdapterParamsReply::kHasAdapterValue ? params.adapterValue : 0;
  const auto bit = [value](int number) { return (value >> number & 1) != 0; };
  // The order is bit 1, bit 0, bit 2, not ascending: a value of 5 gives false, true, true. Without
  // a valid adapter value all three are false.
  return {bit(1), bit(0), bit(2)};
}

}  // namespace

Family KifGetChipFamily(uint32_t boardId) {
  constexpr std::array kFamilyOfGeneration{Family::kUnknown, Family::k5, Family::k8, Family::k44, Family::k50};
  // The generation is used directly as index, with 0 for an unknown board. A fifth generation
  // would need its entry here first.
  return kFamilyOfGeneration[BoardGeneration(boardId)];
}

std::optional<uint32_t> KifQueryBoardId(HDC displayDc) {
  const auto adapter = Query<AdapterInfoReply>(displayDc, ZRV_PKT_QUERY_ADAPTER_INFO);
  // The device id is the low half of the identifiers: 0x12345678 gives 0x5678.
  return adapter ? std::optional(adapter->identifiers & kDeviceIdMask) : std::nullopt;
}

bool KifQueryAdapterInfo(HDC dc, KifAdapterInfo& info) {
  const OwnedDc display(KifCreateDcForDc(dc));
  if (!display) return false;
  const auto config = QueryDeviceConfig(display.Get());
  const auto adapter = Query<AdapterInfoReply>(display.Get(), ZRV_PKT_QUERY_ADAPTER_INFO);
  const auto params = Query<AdapterParamsReply>(display.Get(), ZRV_PKT_QUERY_ADAPTER_PARAMS);
  const auto caps = QueryInterfaceCaps(display.Get());
  // These four replies are required, and info is left untouched if one is missing.
  if (!config || !adapter || !params || !caps) return false;

  // Clock information is optional; a driver that refuses the request leaves both clocks at zero.
  const auto clocks = Query<ClockInfoReply>(display.Get(), VOX_ESC_GET_CLOCK_INFO).value_or(ClockInfoReply{});
  const uint32_t boardId = adapter->identifiers & kDeviceIdMask;
  const bool extendedInterface = (caps->flags & QbxCapsRecord::kExtendedInterface) != 0;
  info = {
      .displayBase = config->displayBase,
      .memorySize = config->localMemorySize,
      .boardId = boardId,
      .revision = adapter->adapterWord,
      .configuration = config->configuration,
      .clocks = {clocks.second[0], clocks.first[0]},
      .generation = BoardGeneration(boardId),
      .wideMemory = (adapter->flags & AdapterInfoReply::kMemoryDataKnown) && adapter->memoryBusWidth == kWideMemoryBus,
      .parameterFlags = ParameterFlags(*params),
      .hasSecondController = !BoardHas(boardId, kBoardSingleController),
      .extendedInterface = extendedInterface,
      .clone = extendedInterface && BothControllersShowTheDesktop(display.Get()),
  };
  return true;
}

std::optional<uint32_t> KifQueryViewControllers(HDC dc) {
  // The temporary DC lives until the end of the full expression, so it is still valid while the
  // request runs.
  return QueryControllerMask(OwnedDc(KifCreateDcForDc(dc)).Get());
}

MonitorConfiguration KifQueryDisplayConfiguration() {
  const uint32_t first = QueryControllerMask(OwnedDc(KifCreateDcForDevice(kFirstDisplayName)).Get()).value_or(0);
  // One display that both controllers drive is a single display.
  if (first == (kFirstController | kSecondController)) return MonitorConfiguration::kSingle;
  const OwnedDc second(KifCreateDcForDevice(kSecondDisplayName));
  // The masks combine into the enumeration's values: 1 and 2 give 3, kSpanning, and 1 without a
  // second display gives kSingle. If neither display answers, the result is 0, kUnknown.
  const uint32_t both = first | (second ? QueryControllerMask(second.Get()).value_or(0) : 0);
  return static_cast<MonitorConfiguration>(both);
}

FlipSupport KifQueryFlipSupport(HDC dc) {
  const auto config = Query<DeviceConfigReply>(OwnedDc(KifCreateDcForDc(dc)).Get(), ZRV_PKT_QUERY_DEVICE_CONFIG);
  // A failed query reads as no support for either kind of tiles.
  const uint32_t support = config ? config->scanOutSupport : 0;
  return {.macroTiles = (support & DeviceConfigReply::kScansOutMacroTiles) != 0,
          .microTiles = (support & DeviceConfigReply::kScansOutMicroTiles) != 0};
}

bool KifEnableFlipMode(HDC dc, uint32_t value) {
  const OwnedDc display(KifCreateDcForDc(dc));
  if (!display) return false;
  const EngineStateRecord state{.value = value};
  const bool accepted = SendPacket(display.Get(), ZRV_PKT_SET_ENGINE_STATE, PayloadOf(state), {}) == kPacketOk;
  // A refused request still counts as success when the value has the page flipping bit clear.
  // Failing to get a DC gives false for any value.
  return accepted || (value & EngineStateRecord::kPageFlipping) == 0;
}

std::optional<uint32_t> KifReadRegisters(HDC dc, bool primary, uint32_t index) {
  const OwnedDc display(KifCreateDcForDc(dc));
  const uint32_t function = primary ? ZRV_PKT_READ_REGISTERS : ZRV_PKT_READ_REGISTERS_ALT;
  // One record serves both ways: it carries the index out and is overwritten by the reply that
  // holds the value.
  RegisterReadRecord record{.index = index};
  if (!display || SendPacket(display.Get(), function, PayloadOf(record), ReplyTo(record)) != kPacketOk) {
    return std::nullopt;
  }
  return record.value;
}

bool KifCreateSharedBuffers(HDC displayDc, SharedBuffersReply& blocks) {
  // Cleared first, so that nothing from an earlier call remains if the request fails.
  blocks = {};
  return SendPacket(displayDc, ZRV_PKT_CREATE_SHARED_BUFFERS, {}, ReplyTo(blocks)) == kPacketOk;
}

bool KifUpdateSharedBuffers(HDC displayDc, const WindowPlacementRecord* placement) {
  // The null test must come first, as the payload is built from the dereferenced placement.
  return placement != nullptr &&
         SendPacket(displayDc, ZRV_PKT_UPDATE_SHARED_BUFFERS, PayloadOf(*placement), {}) == kPacketOk;
}

bool KifReleaseSharedBuffers(HDC displayDc) {
  return SendPacket(displayDc, ZRV_PKT_DESTROY_SHARED_BUFFERS, {}, {}) == kPacketOk;
}

}  // namespace zrv::gl
