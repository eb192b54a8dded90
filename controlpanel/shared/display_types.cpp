#include "controlpanel/shared/display_types.h"

#include "controlpanel/shared/adapter_state.h"

namespace zrv::page {
namespace {

uint32_t TypeOfClass(DisplayClass displayClass) {
  switch (displayClass) {
    case DisplayClass::kCrt: return kAnalogueMonitor;
    case DisplayClass::kLcd: return kBuiltInPanel;
    case DisplayClass::kFlatPanel: return kFlatPanel;
    case DisplayClass::kTv:
    case DisplayClass::kComponentVideo: return kTelevision;
  }
  return 0;
}

}  // namespace

DisplayTypeMap::DisplayTypeMap(HDC dc) {
  for (int display = 0; display < kDisplays; ++display) typeOf_[size_t(display)] = 1u << display;
  for (int display = 0; display < kDisplays; ++display) {
    VoxDisplayInfoReply reply{};
    reply.size = sizeof reply;
    if (dc == nullptr ||
        PageSendPacket(dc, VOX_ESC_GET_DISPLAY_INFO, uint32_t(display), 0, nullptr, sizeof reply, &reply) !=
            kPacketOk ||
        reply.size != sizeof reply) {
      // Displays are numbered from 0 without gaps: past the last one, nothing more is asked.
      break;
    }
    if (const uint32_t type = TypeOfClass(reply.displayClass)) typeOf_[size_t(display)] = type;
  }
}

uint32_t DisplayTypeMap::TypesOf(uint32_t displays) const {
  uint32_t types = 0;
  for (int display = 0; display < kDisplays; ++display) {
    if ((displays >> display & 1) != 0) types |= typeOf_[size_t(display)];
  }
  return types;
}

uint32_t DisplayTypeMap::DisplaysOf(uint32_t types) const {
  uint32_t displays = 0;
  for (int display = 0; display < kDisplays; ++display) {
    if ((typeOf_[size_t(display)] & types) != 0) displays |= 1u << display;
  }
  return displays;
}

}  // namespace zrv::page
