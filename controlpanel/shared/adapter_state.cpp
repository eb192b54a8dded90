#include "controlpanel/shared/adapter_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

PageAdapterState state;
std::string problem;

constexpr char kAdapterStringValue[] = "HardwareInformation.AdapterString";
constexpr char kPartnerName[] = "PELION";

// Dwords 8 and 9 of a controller record: set when the controller shows half of a desktop stretched across two
// displays, horizontally or vertically.
int32_t SpansHorizontally(const VoxControllerConfig& controller) { return controller.placement[2]; }
int32_t SpansVertically(const VoxControllerConfig& controller) { return controller.placement[3]; }

template <typename Record>
void Exchange(HDC dc, uint32_t function, uint32_t index, Record& record, const char* what) {
  if (PageExchangeRecord(dc, function, index, record) == kPacketBadReplySize && problem.empty()) {
    problem.assign("The display driver gave a malformed answer (").append(what).append(").");
  }
}

bool SpansDesktop(const VoxControllerConfig& controller, const DEVMODEA& desktop) {
  return (controller.width == desktop.dmPelsWidth / 2 && SpansHorizontally(controller) != 0) ||
         (controller.height == desktop.dmPelsHeight / 2 && SpansVertically(controller) != 0);
}

}  // namespace

PageAdapterState& AdapterState() { return state; }

const std::string& PageAdapterProblem() { return problem; }

std::optional<int> DisplayIndexOf(std::string_view deviceName) {
  size_t start = deviceName.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(deviceName[start - 1]))) --start;
  if (start == deviceName.size() || deviceName.size() - start > 4) return std::nullopt;
  int number = 0;
  for (const char digit : deviceName.substr(start)) number = number * 10 + (digit - '0');
  return number - 1;
}

int PageCallEscape(HDC dc, int inSize, const void* in, int outSize, void* out) {
  return ExtEscape(dc, ZRV_ESCAPE_PACKET, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
}

int PageSendPacket(HDC dc, uint32_t function, uint32_t index, uint32_t payloadSize, const void* payload,
                   uint32_t replySize, void* reply) {
  if ((payload != nullptr && payloadSize == 0) || (reply != nullptr && replySize == 0)) return kPacketRefused;
  if (payload == nullptr) payloadSize = 0;
  const EscapePacketHeader header{payloadSize + uint32_t{sizeof(EscapePacketHeader)}, function, index, 0};
  std::vector<uint8_t> packet(header.size);
  std::memcpy(packet.data(), &header, sizeof header);
  if (payloadSize != 0) std::memcpy(packet.data() + sizeof header, payload, payloadSize);
  return PageCallEscape(dc, static_cast<int>(packet.size()), packet.data(), reply ? static_cast<int>(replySize) : 0,
                        reply);
}

void PageRefreshAdapterState() {
  const PageDeviceDc dc(state.deviceName);
  if (dc.get() == nullptr) return;
  problem.clear();
  Exchange(dc.get(), VOX_ESC_GET_ADAPTER_INFO, 0, state.adapterInfo, "adapter");
  Exchange(dc.get(), VOX_ESC_DETECT_DISPLAYS, 0, state.detectedDisplays, "connected displays");
  state.featureFlag.feature = VoxFeatureFlag::kRestrictLargeDesktop;
  Exchange(dc.get(), VOX_ESC_GET_FEATURE_FLAG, 0, state.featureFlag, "feature");
  for (uint32_t controller = 0; controller < 2; ++controller) {
    Exchange(dc.get(), VOX_ESC_GET_CONTROLLER_CONFIG, controller, state.controllerConfig[controller], "controller");
  }

  const uint32_t connected = state.detectedDisplays.connectedDisplays;
  state.displayGroup = {connected & kAnalogueMonitor, connected & (kBuiltInPanel | kTelevision)};
  if (state.displayGroup[0] == 0) state.displayGroup = {connected & (kBuiltInPanel | kTelevision), 0};
  state.activeDisplayCount = PageCountActiveDisplays();

  state.desktopMode = {};
  state.desktopMode.dmSize = sizeof state.desktopMode;
  EnumDisplaySettingsA(state.deviceName.c_str(), ENUM_CURRENT_SETTINGS, &state.desktopMode);
}

int PageCountActiveDisplays() {
  if (state.displayGroup[0] != 0 && state.displayGroup[1] != 0) {
    state.monitorNumber = {0, 1};
    return 2;
  }
  state.monitorNumber[0] = (state.displayGroup[0] & kAnalogueMonitor) != 0 ? 0 : 1;
  return 1;
}

bool PageTestDisplayMask() { return (state.displayGroup[0] & state.controllerConfig[0].displays) == 0; }

bool PageHasHandledDisplay() {
  PageRefreshAdapterState();
  if (SpansDesktop(state.controllerConfig[0], state.desktopMode)) return true;
  // Either group counts: controller 0 usually drives the first, so the first must not be passed over for the second.
  const uint32_t groups = state.displayGroup[0] | state.displayGroup[1];
  return (groups & (state.controllerConfig[0].displays | state.controllerConfig[1].displays)) != 0;
}

bool PageFindOwnDeviceKey(const DisplayDeviceSearch& search) {
  const std::optional<int> index = DisplayIndexOf(state.deviceName);
  state.deviceKeyPath.Clear();
  return index && FindDisplayDeviceKey(*index, state.deviceKeyPath, search);
}

bool PageFindOwnDisplay(const DisplayDeviceSearch& search) {
  if (!PageFindOwnDeviceKey(search)) return false;
  PageDetectPartnerEdition();
  return true;
}

bool PageIsOwnDisplay(bool refresh) {
  if (!PageFindOwnDeviceKey()) return false;
  if (refresh) {
    PageRefreshAdapterState();
  } else if (!PageHasHandledDisplay()) {
    return false;
  }
  PageDetectPartnerEdition();
  return true;
}

void PageDetectPartnerEdition() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, state.deviceKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::array<uint8_t, 1000> value{};
  DWORD size = value.size();
  const LONG read = RegQueryValueExA(key, kAdapterStringValue, nullptr, nullptr, value.data(), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || size < 2) return;

  // Wide text; the last character is its terminator.
  std::string text;
  for (size_t at = 0; at + 1 < size / 2 && value[2 * at] != 0 && text.size() < 499; ++at) {
    text.push_back(static_cast<char>(std::toupper(value[2 * at])));
  }
  if (text.find(kPartnerName) != std::string::npos) state.partnerEdition = true;
}

}  // namespace zrv::page
