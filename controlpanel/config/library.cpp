// zrvpcfg: the OpenGL configuration page, offered for the primary display of the package's miniport, or of the
// consumer miniport when that board runs in workstation mode with the package's OpenGL driver registered.
#include <windows.h>

#include <restable.h>

#include <cstring>

#include "common/display_device_key.h"
#include "controlpanel/config/config_page.h"
#include "controlpanel/config/skin_artwork.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr std::string_view kConsumerServiceName = "ZRV2CONS";
constexpr char kOpenGlDriverKey[] = R"(Software\Microsoft\Windows NT\CurrentVersion\OpenGLDrivers\zrvqvlws)";

constexpr WORD kConfigIcon = 130;
constexpr WORD kPartnerConfigIcon = 132;
constexpr WORD kConsumerConfigIcon = 131;

// As PageSendPacket, but a buffer given with size 0 answers that the input is missing.
int PageCfgSendPacket(HDC dc, uint32_t function, uint32_t index, uint32_t payloadSize, const void* payload,
                      uint32_t replySize, void* reply) {
  if ((payload != nullptr && payloadSize == 0) || (reply != nullptr && replySize == 0)) return kPacketMissingInput;
  return PageSendPacket(dc, function, index, payloadSize, payload, replySize, reply);
}

DisplayDeviceSearch Search(std::string_view service, DisplayDeviceSearch::Role role) {
  DisplayDeviceSearch search;
  search.serviceName = service;
  search.role = role;
  return search;
}

void FindSecondDevice(std::string_view service) {
  KeyPath second;
  ProfileStore& store = ConfigProfiles();
  store.secondDeviceKeyPath.clear();
  if (FindDisplayDeviceKey(kAnyDisplay, second, Search(service, DisplayDeviceSearch::Role::kSecondary))) {
    store.secondDeviceKeyPath = second.c_str();
  }
}

bool InWorkstationMode(const std::string& deviceName) {
  const HDC dc = CreateDCA(nullptr, deviceName.c_str(), nullptr, nullptr);
  if (dc == nullptr) return false;
  WorkstationModeReply record{};
  record.validFlags = 0;
  WorkstationModeReply reply = record;
  const int status =
      PageCfgSendPacket(dc, ZRV_PKT_QUERY_WORKSTATION_MODE, 0, sizeof record, &record, sizeof reply, &reply);
  DeleteDC(dc);
  return status == kPacketOk && reply.size == sizeof reply &&
         (reply.flags & WorkstationModeReply::kWorkstationMode) != 0;
}

bool PageCfgIsOwnDisplay() {
  PageAdapterState& state = AdapterState();
  ProfileStore& store = ConfigProfiles();
  store.consumerBoardMode = false;
  if (PageFindOwnDeviceKey(Search(kMiniportServiceName, DisplayDeviceSearch::Role::kPrimary))) {
    PageDetectPartnerEdition();
    FindSecondDevice(kMiniportServiceName);
    return true;
  }
  const auto refuse = [&] {
    state.deviceKeyPath.Clear();
    return false;
  };
  if (!PageFindOwnDeviceKey(Search(kConsumerServiceName, DisplayDeviceSearch::Role::kPrimary))) return refuse();
  if (!InWorkstationMode(state.deviceName)) return refuse();
  PageRegKey driver;
  if (driver.Open(kOpenGlDriverKey, KEY_READ) != ERROR_SUCCESS || driver.GetString("Dll").empty()) return refuse();
  store.consumerBoardMode = true;
  FindSecondDevice(kConsumerServiceName);
  return true;
}

WORD ConfigPageIcon() {
  if (ConfigProfiles().consumerBoardMode) return kConsumerConfigIcon;
  return AdapterState().partnerEdition ? kPartnerConfigIcon : kConfigIcon;
}

}  // namespace

const PageLibrary kPageLibrary = {CLSID_ConfigPage, "zrvrpcfg",     PageCfgIsOwnDisplay,
                                  NewConfigPage,    ConfigPageIcon, ConfigResourceTable};

}  // namespace zrv::page
