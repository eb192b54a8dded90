// zrvpadj's view of its adapter: which display the library works on, the two indices its adjustment and gamma
// packets are addressed to, and the check that decides whether the control panel gets a page for a device.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "controlpanel/shared/adapter_state.h"

namespace zrv::page {

struct PageAdjState {
  int deviceNumber = -1;  // Of the display device the key lookup matched.
  // The library moved from the device the panel named to another display of the same adapter.
  bool displaySwitched = false;
  uint32_t adjustDisplayIndex = 0;
  uint32_t gammaControllerIndex = 0;
  // The types of the displays that the two controllers drive, as of the last refresh.
  uint32_t drivenTypes = 0;
};

PageAdjState& AdjustState();

// Whether the device named in the adapter state is ours, moving to an attached display of the same adapter when the
// named one is not on the desktop.
bool PageAdjIsOwnDisplay();
// Re-reads the adapter's records and works out the two indices. Does nothing when no device context can be made.
void PageAdjQueryAdapterState();
// Whether the adjustment controls apply to the display the library works on.
bool PageAdjTwoDisplayGroups();
inline int PageAdjCountDisplays() { return 1; }
// Tells the page's property sheet that the page changed, which enables Apply.
void PageMarkChanged(HWND page);

// The library's gamma values live beside GammaOnly.
inline constexpr char kAdjustmentKey[] = R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)";

// The display's current mode, read with the record's size set.
DEVMODEA PageAdjCurrentMode(const std::string& deviceName);

}  // namespace zrv::page
