// The modes that the chosen monitors allow on each display group, the desktop's mode and the one chosen on the page,
// and the rules that keep the choice within what both displays can show.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/vox_escape_records.h"

namespace zrv::page {

struct MonitorModeEntry {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;
};

// How a desktop stretches across two displays.
enum class DesktopSpan { kNone = 0, kSideBySide = 2, kStacked = 3 };
DesktopSpan ClassifyDesktop(uint32_t width, uint32_t height);

// A display group's limits record as the display library reports it; nothing when it could not be read, so that
// nothing is sent back in its place.
std::optional<VoxDisplayLimits> PageMonReadLimits(int group);
// Sends the record back as it was read.
void PageMonSendLimits(int group, const VoxDisplayLimits& limits);
// Sends it with the user limits switched on or off and the widest limits the page knows.
void PageMonSendOpenLimits(int group, VoxDisplayLimits limits, bool userLimits);

class MonitorModeState {
 public:
  static constexpr size_t kLongestList = 280;

  bool BuildModeList(int group);
  bool GetMode(int group, size_t k, MonitorModeEntry& entry);
  void LoadCurrent();
  bool HasChanged() const;
  bool FitSelection(const int* highest, bool keep);
  uint32_t BestRefresh(const DEVMODEA& mode, bool highest);
  bool StepDown();
  bool SelectionFitsBoth();
  bool SecondSupports(const MonitorModeEntry& entry);
  LONG Apply(bool useSelection);

  const std::vector<MonitorModeEntry>* List(int group) const;
  // The list of the group, built when it has not been; nothing when it cannot be built.
  const std::vector<MonitorModeEntry>* BuiltList(int group);

  // Per display group, built on first use; nothing while it could not be built.
  std::array<std::optional<std::vector<MonitorModeEntry>>, 4> modeList;
  DEVMODEA currentMode{};
  DEVMODEA selectedMode{};
  uint32_t secondAppliedRefresh = 0;
  MonitorModeEntry secondSelected;
};

// Reads the display settings of the device again and again, as the display panel does before and after a change, so
// that the system's own lists take up the new monitor limits.
void PageMonRereadSettings(int times);

}  // namespace zrv::page
