/*
 * Keeps the desktop's mode and the page's choice for two displays, and holds that choice to sizes
 * and rates both can show. Mode lists are fetched from the display library by escape calls and
 * cached per group. LoadCurrent comes first, since the fitting and applying steps start from the
 * modes it stores. A desktop stretched over two displays is halved there, so the stored sizes are
 * those of one display, and Apply doubles them again. FitSelection steps the size down as needed
 * and then picks a rate the lists share.
 */
#include "controlpanel/monitor/mode_state.h"

#include <algorithm>
#include <bit>

#include "controlpanel/shared/adapter_state.h"

namespace zrv::page {
namespace {

constexpr uint32_t kSmallestWidth = 640;
constexpr uint32_t kSmallestHeight = 480;
constexpr int kPastLastMode = 3;
constexpr DWORD kModeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
// The widest limits that the page sets when it lets the monitor settings decide.
constexpr uint32_t kOpenWidth = 2048;
constexpr uint32_t kOpenHeight = 1536;
constexpr uint32_t kOpenRefresh = 100;

struct Size {
  uint32_t width, height;
};
// These sizes mean two displays one above the other. Halving the height gives the size of each, so
// 1024x1536 is two of 1024x768.
constexpr Size kStackedDesktops[] = {{640, 960},   {800, 1200},  {1024, 1536}, {1152, 1728},
                                     {1280, 1920}, {1280, 2048}, {1600, 2000}, {1600, 2048},
                                     {1600, 2400}, {1792, 2688}, {1920, 2160}, {1920, 2400}};
constexpr Size kSideBySideDesktops[] = {{1280, 480}, {1600, 600}, {2048, 768}};
// Side by side at any height.
constexpr uint32_t kSideBySideWidths[] = {2304, 2560, 3200, 3584, 3840};

// The display number of a group: that of its lowest display-type bit.
uint32_t DisplayNumberOf(int group) {
  // Groups 2 and 3 use the display bits of groups 0 and 1, although each has a mode list of its
  // own. Bits 0x0C, for example, give display number 2.
  const uint32_t displays = AdapterState().displayGroup[group & 1];
  return displays == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(displays));
}

DEVMODEA CurrentSettings() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(AdapterState().deviceName.c_str(), ENUM_CURRENT_SETTINGS, &mode);
  return mode;
}

bool SameSize(const MonitorModeEntry& entry, uint32_t width, uint32_t height) {
  return entry.width == width && entry.height == height;
}

// The record of the controller that drives the second display.
size_t SecondController() { return PageTestDisplayMask() ? 0 : 1; }

// The controller whose modes a group gets: of the device's own controllers, the one that drives the group, or else the
// first. The library answers the modes only of a controller that the device's desktop has, and a second desktop has
// only the second controller.
uint32_t ControllerOfGroup(HDC dc, int group) {
  VoxViewControllersReply view{};
  if (PageExchangeRecord(dc, VOX_ESC_GET_VIEW_CONTROLLERS, 0, view) != kPacketOk || view.controllers == 0) return 0;
  const auto& configs = AdapterState().controllerConfig;
  const uint32_t displays = AdapterState().displayGroup[group & 1];
  for (uint32_t controller = 0; controller < configs.size(); ++controller) {
    // The controller must both belong to this desktop and drive one of the group's displays. If
    // none does, the lowest controller of the desktop is taken: a mask of 2 gives controller 1.
    if ((view.controllers >> controller & 1) != 0 && (configs[controller].displays & displays) != 0) return controller;
  }
  return static_cast<uint32_t>(std::countr_zero(view.controllers));
}

}  // namespace

// Height matters for the listed pairs: 2048x768 is two displays side by side, while 2048x1536 is
// one large one. The widths checked last count at any height, but only after the stacked sizes
// have been ruled out.
DesktopSpan ClassifyDesktop(uint32_t width, uint32_t height) {
  for (const Size& size : kStackedDesktops) {
    if (size.width == width && size.height == height) return DesktopSpan::kStacked;
  }
  for (const Size& size : kSideBySideDesktops) {
    if (size.width == width && size.height == height) return DesktopSpan::kSideBySide;
  }
  if (std::ranges::find(kSideBySideWidths, width) != std::end(kSideBySideWidths)) return DesktopSpan::kSideBySide;
  return DesktopSpan::kNone;
}

std::optional<VoxDisplayLimits> PageMonReadLimits(int group) {
  const PageDeviceDc dc;
  if (dc.get() == nullptr) return std::nullopt;
  VoxDisplayLimits limits{};
  limits.size = sizeof limits;
  if (PageSendPacket(dc.get(), VOX_ESC_GET_DISPLAY_LIMITS, DisplayNumberOf(group), 0, nullptr, sizeof limits,
                     &limits) != kPacketOk) {
    return std::nullopt;
  }
  return limits;
}

void PageMonSendLimits(int group, const VoxDisplayLimits& limits) {
  const PageDeviceDc dc;
  if (dc.get() == nullptr) return;
  PageSendPacket(dc.get(), VOX_ESC_SET_DISPLAY_LIMITS, DisplayNumberOf(group), sizeof limits, &limits, 0, nullptr);
}

// The record is taken by value, so the caller's copy keeps the limits it read and can be sent back
// later with PageMonSendLimits.
void PageMonSendOpenLimits(int group, VoxDisplayLimits limits, bool userLimits) {
  limits.enabled = userLimits ? 1 : 0;
  limits.width = kOpenWidth;
  limits.height = kOpenHeight;
  limits.refresh = kOpenRefresh;
  PageMonSendLimits(group, limits);
}

void PageMonRereadSettings(int times) {
  const char* device = AdapterState().deviceName.c_str();
  for (int pass = 0; pass < times; ++pass) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // The body is empty because only the walk counts. Asking for index 0 makes the system load the
    // device's mode information anew, and the later indexes read from that.
    for (DWORD index = 0; EnumDisplaySettingsA(device, index, &mode); ++index) {
    }
    EnumDisplaySettingsA(device, ENUM_CURRENT_SETTINGS, &mode);
    EnumDisplaySettingsA(device, ENUM_REGISTRY_SETTINGS, &mode);
  }
}

// The group indexes the array directly and must be 0 to 3. The pointer leads into the cached list,
// so its contents do not outlive the next BuildModeList for that group.
const std::vector<MonitorModeEntry>* MonitorModeState::List(int group) const {
  const auto& list = modeList[static_cast<size_t>(group)];
  return list ? &*list : nullptr;
}

const std::vector<MonitorModeEntry>* MonitorModeState::BuiltList(int group) {
  // A failed build leaves the entry empty, so the next call asks the driver again. A list that was
  // built but has no modes is kept and is not null.
  if (!modeList[static_cast<size_t>(group)]) BuildModeList(group);
  return List(group);
}

bool MonitorModeState::BuildModeList(int group) {
  auto& list = modeList[static_cast<size_t>(group)];
  if (!list) list.emplace().reserve(kLongestList);
  list->clear();
  const PageDeviceDc dc;
  if (dc.get() == nullptr) {
    list.reset();
    return false;
  }
  // For groups other than the first, a detection request goes out before the modes are listed. Its
  // answer is not used.
  if (group != 0) {
    VoxDetectDisplaysReply detect{};
    PageExchangeRecord(dc.get(), VOX_ESC_DETECT_DISPLAYS, 0, detect);
  }
  int status = kPacketOk;
  const uint32_t controller = ControllerOfGroup(dc.get(), group);
  for (uint32_t number = 0; number < kLongestList; ++number) {
    const VoxEnumControllerModeRequest request{number, AdapterState().displayGroup[group & 1]};
    VoxModeAnswer answer{};
    answer.size = sizeof answer;
    status = PageSendPacket(dc.get(), VOX_ESC_ENUM_CONTROLLER_MODE, controller, sizeof request, &request, sizeof answer,
                            &answer);
    if (status != kPacketOk) break;
    // Modes below 640x480 are dropped but still use up a number, so the list can be shorter than
    // the count of modes the driver reported.
    if (answer.width >= kSmallestWidth && answer.height >= kSmallestHeight) {
      list->push_back({answer.width, answer.height, answer.refresh});
    }
  }
  // Running past the last mode is the normal end, and reaching kLongestList with every answer good
  // is accepted too. Any other status discards the list, so that a partial one is not taken for
  // the full set.
  if (status != kPacketOk && status != kPastLastMode) {
    list.reset();
    return false;
  }
  // The last mode the driver reported becomes entry 0. GetMode's index and the tie rule in
  // StepDown both depend on this order.
  std::ranges::reverse(*list);
  return true;
}

bool MonitorModeState::GetMode(int group, size_t k, MonitorModeEntry& entry) {
  const auto* list = BuiltList(group);
  if (list == nullptr || k >= list->size()) return false;
  entry = (*list)[k];
  return true;
}

void MonitorModeState::LoadCurrent() {
  DEVMODEA mode = CurrentSettings();
  switch (ClassifyDesktop(mode.dmPelsWidth, mode.dmPelsHeight)) {
    // A 2560x1024 desktop is stored as 1280x1024, the size of one display, because the mode lists
    // describe single displays.
    case DesktopSpan::kSideBySide: mode.dmPelsWidth /= 2; break;
    case DesktopSpan::kStacked: mode.dmPelsHeight /= 2; break;
    case DesktopSpan::kNone: break;
  }
  currentMode = mode;
  selectedMode = mode;
  secondSelected = {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency};
  secondAppliedRefresh = mode.dmDisplayFrequency;
  // The system reports one rate for the whole desktop, so the second display's own rate comes from
  // its controller's record.
  if (PageHasHandledDisplay()) {
    secondAppliedRefresh = AdapterState().controllerConfig[SecondController()].refresh;
    secondSelected.refresh = secondAppliedRefresh;
  }
}

// The rate has to match as well as the size, so 1024x768 at 85 Hz is not supported if the second
// list has that size only at 60 Hz.
bool MonitorModeState::SecondSupports(const MonitorModeEntry& entry) {
  const auto* second = BuiltList(1);
  return second != nullptr && std::ranges::any_of(*second, [&](const MonitorModeEntry& each) {
           return SameSize(each, entry.width, entry.height) && each.refresh == entry.refresh;
         });
}

// A list that has not been built yet is built first, so that a selection both displays show is never stepped down.
bool MonitorModeState::SelectionFitsBoth() {
  // Only sizes are compared here, each display's selection against its own list. If either list
  // cannot be built, nothing fits.
  const auto* first = BuiltList(0);
  const auto* second = BuiltList(1);
  if (first == nullptr || second == nullptr) return false;
  return std::ranges::any_of(
             *first, [&](const auto& e) { return SameSize(e, selectedMode.dmPelsWidth, selectedMode.dmPelsHeight); }) &&
         std::ranges::any_of(*second,
                             [&](const auto& e) { return SameSize(e, secondSelected.width, secondSelected.height); });
}

// Picks the largest mode below the selection that the second display also has at the same rate.
// From 1280x1024, with 1024x768 and 800x600 shared, it takes 1024x768. Being lower in one
// dimension is enough to count as smaller. The selected rate is left alone, so callers choose one
// afterwards.
bool MonitorModeState::StepDown() {
  const auto* first = BuiltList(0);
  if (first == nullptr) return false;
  std::optional<MonitorModeEntry> best;
  for (const MonitorModeEntry& entry : *first) {
    const bool smaller = entry.width < selectedMode.dmPelsWidth || entry.height < selectedMode.dmPelsHeight;
    if (!smaller || !SecondSupports(entry)) continue;
    // Later entries win ties.
    if (!best || (entry.width >= best->width && entry.height >= best->height)) best = entry;
  }
  if (!best) return false;
  // Both selections move together, so they have the same size after a step.
  selectedMode.dmPelsWidth = secondSelected.width = best->width;
  selectedMode.dmPelsHeight = secondSelected.height = best->height;
  return true;
}

// The mode is a reference on purpose: callers pass selectedMode, so a step down changes the size
// this loop looks for. Passing a copy would keep it searching for the old size.
uint32_t MonitorModeState::BestRefresh(const DEVMODEA& mode, bool highest) {
  while (true) {
    // 0 and 1000 mark that no shared rate was found. With shared rates of 60, 75 and 85 the result
    // is 85 if highest is set and 60 otherwise.
    uint32_t rate = highest ? 0 : 1000;
    if (const auto* first = BuiltList(0)) {
      for (const MonitorModeEntry& entry : *first) {
        if (!SameSize(entry, mode.dmPelsWidth, mode.dmPelsHeight) || !SecondSupports(entry)) continue;
        if (highest ? entry.refresh > rate : entry.refresh < rate) rate = entry.refresh;
      }
    }
    if (rate != 0 && rate != 1000) return rate;
    if (!StepDown()) return mode.dmDisplayFrequency;
  }
}

// Fitting starts again from the desktop's mode, not from the selected size. The selected rate
// survives only if both sizes agree: 1024x768 at 85 on a desktop of that size keeps 85, while a
// selected 800x600 falls back to the desktop's size and rate. The pointer must be valid whenever a
// rate has to be chosen.
bool MonitorModeState::FitSelection(const int* highest, bool keep) {
  const bool sameSize =
      selectedMode.dmPelsWidth == currentMode.dmPelsWidth && selectedMode.dmPelsHeight == currentMode.dmPelsHeight;
  const DWORD rate = sameSize ? selectedMode.dmDisplayFrequency : currentMode.dmDisplayFrequency;
  selectedMode = currentMode;
  selectedMode.dmDisplayFrequency = rate;
  if (rate == 0) selectedMode.dmDisplayFrequency = BestRefresh(selectedMode, *highest != 0);
  if (SelectionFitsBoth()) {
    // With keep set, a size that already fits holds on to its rate, whether or not the second
    // display has it.
    if (!keep) selectedMode.dmDisplayFrequency = BestRefresh(selectedMode, *highest != 0);
    return true;
  }
  // A step lands on a size found in both lists, so one is enough to end the loop. If a list is
  // missing or nothing smaller is shared, StepDown fails and so does the fit.
  while (!SelectionFitsBoth()) {
    if (!StepDown()) return false;
  }
  selectedMode.dmDisplayFrequency = BestRefresh(selectedMode, *highest != 0);
  return true;
}

bool MonitorModeState::HasChanged() const {
  return selectedMode.dmDisplayFrequency != currentMode.dmDisplayFrequency ||
         selectedMode.dmPelsWidth != currentMode.dmPelsWidth || selectedMode.dmPelsHeight != currentMode.dmPelsHeight ||
         secondSelected.refresh != secondAppliedRefresh;
}

// Sets the desktop's mode first and the controllers' records after it. The result is that of the
// mode change alone; a failure to open the device or read a record ends the work early without
// altering it.
LONG MonitorModeState::Apply(bool useSelection) {
  PageMonRereadSettings(2);
  DEVMODEA mode = useSelection ? selectedMode : currentMode;
  DWORD flags = CDS_RESET | CDS_GLOBAL;
  mode.dmFields = 0;
  if (selectedMode.dmPelsWidth != currentMode.dmPelsWidth || selectedMode.dmPelsHeight != currentMode.dmPelsHeight ||
      selectedMode.dmBitsPerPel != currentMode.dmBitsPerPel ||
      selectedMode.dmDisplayFrequency != currentMode.dmDisplayFrequency) {
    flags |= CDS_UPDATEREGISTRY;
    // Fields are marked only when selection and desktop mode differ. This holds even when going
    // back to currentMode, and otherwise the system call below is skipped and only the controllers
    // are updated.
    mode.dmFields = kModeFields;
  }
  const DEVMODEA desktop = CurrentSettings();
  const DesktopSpan span = ClassifyDesktop(desktop.dmPelsWidth, desktop.dmPelsHeight);
  LONG result = DISP_CHANGE_SUCCESSFUL;
  if (mode.dmFields != 0) {
    // The stored size is that of one display, so it is stretched back to the span the desktop has
    // now: 1280 becomes 2560 side by side.
    if (span == DesktopSpan::kSideBySide) mode.dmPelsWidth *= 2;
    if (span == DesktopSpan::kStacked) mode.dmPelsHeight *= 2;
    // The page's own device, not whichever display is the system's first.
    result = ChangeDisplaySettingsExA(AdapterState().deviceName.c_str(), &mode, nullptr, flags, nullptr);
  }

  const PageDeviceDc dc;
  if (dc.get() == nullptr) return result;
  std::array<VoxControllerConfig, 2> controllers{};
  for (uint32_t controller = 0; controller < 2; ++controller) {
    // A record that could not be read is not sent back in its place.
    if (PageExchangeRecord(dc.get(), VOX_ESC_GET_CONTROLLER_CONFIG, controller, controllers[controller]) != kPacketOk) {
      return result;
    }
    // Positions are worked out afresh: controller 0 stays at the origin, and controller 1 is moved
    // right by its width or down by its height if the desktop is stretched.
    controllers[controller].x = 0;
    controllers[controller].y = 0;
  }
  controllers[SecondController()].refresh = useSelection ? secondSelected.refresh : secondAppliedRefresh;
  if (span == DesktopSpan::kSideBySide) controllers[1].x = static_cast<int32_t>(controllers[1].width);
  if (span == DesktopSpan::kStacked) controllers[1].y = static_cast<int32_t>(controllers[1].height);
  // Both records go out in one packet, so rate and position take effect together.
  PageSendPacket(dc.get(), VOX_ESC_SET_CONTROLLER_CONFIG, 0, sizeof controllers, controllers.data(), 0, nullptr);
  return result;
}

}  // namespace zrv::page
