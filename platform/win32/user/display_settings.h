// What the registry holds for each display: the mode and place that it takes at the next restart or when the staged
// changes are applied, whether it is on the desktop then, and which display is the primary one.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>

#include "platform/machine/desktop_mode.h"

namespace sim {

struct RegistryMode {
  DesktopMode mode;
  POINT position{};
  bool attached = true;
};

class DisplaySettings {
 public:
  // Nothing until a change has been written for the display.
  std::optional<RegistryMode> Staged(size_t display);
  void Stage(size_t display, const RegistryMode& mode);
  size_t Primary();
  void SetPrimary(size_t display);
  // The primary display after the staged changes.
  size_t StagedPrimary();
  void StagePrimary(size_t display);

 private:
  std::mutex mutex_;
  std::map<size_t, RegistryMode> staged_;
  size_t primary_ = 0;
  std::optional<size_t> stagedPrimary_;
};

}  // namespace sim
