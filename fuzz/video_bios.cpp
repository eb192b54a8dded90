// A video BIOS image as the miniport's table readers take it: every table that the header can point to.
#include <cstdint>
#include <vector>

#include "kernel/miniport/jqh/bios_tables.h"
#include "kernel/miniport/jqh/pixel_clock.h"

using namespace zrv::mini;

namespace {

// Where the image keeps the offset of its table header.
constexpr uint32_t kHeaderPointer = 0x48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the image's size, so that a read past its end is caught.
  const std::vector<uint8_t> image(data, data + size);
  AdapterInfoRecord adapter{};
  adapter.BiosRom = BiosReader(image.data(), static_cast<uint32_t>(image.size()));
  adapter.BiosHeader = adapter.BiosRom.Follow(kHeaderPointer);

  JqhBiosHeader(adapter);
  JqhFindBiosTmdsTable(adapter);
  for (const PowerGpioLink link : {kPowerLevelLink, kGpioListLink, kPanelDdcLink, kPanelPowerLink}) {
    JqhFindPowerGpioList(adapter, link);
  }
  const PllControlTable pll = JqhReadBiosTmdsPllControl(adapter);
  for (const uint32_t frequency : {0u, 2'500u, 16'500u, 40'000u}) JqhLookUpPllControl(pll, frequency);
  const BiosPanelInfo panel = JqhReadBiosPanelInfo(adapter);
  for (uint32_t index = 0; index <= BiosPanelInfo::kMaxModes; ++index) {
    const auto mode = panel.ModeAt(index);
    if (!mode) break;
    panel.ExpandedTiming(*mode, false);
    panel.ExpandedTiming(*mode, true);
    panel.FindMode({0, mode->width, mode->scanLines, 32, panel.refresh});
  }
  panel.FindSize(1024, 768);
  panel.AcceptsRefresh(60);
  return 0;
}
