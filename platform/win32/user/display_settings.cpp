/*
 * Keeps each display's staged mode and the choice of primary display under one mutex, and copies
 * values in and out so that no caller holds a reference into the map. A staged primary counts in
 * StagedPrimary until SetPrimary settles the choice and drops it.
 */
#include "platform/win32/user/display_settings.h"

namespace sim {

std::optional<RegistryMode> DisplaySettings::Staged(size_t display) {
  std::lock_guard lock(mutex_);
  const auto found = staged_.find(display);
  return found != staged_.end() ? std::optional(found->second) : std::nullopt;
}

void DisplaySettings::Stage(size_t display, const RegistryMode& mode) {
  std::lock_guard lock(mutex_);
  staged_[display] = mode;
}

size_t DisplaySettings::Primary() {
  std::lock_guard lock(mutex_);
  return primary_;
}

void DisplaySettings::SetPrimary(size_t display) {
  std::lock_guard lock(mutex_);
  primary_ = display;
  stagedPrimary_.reset();
}

size_t DisplaySettings::StagedPrimary() {
  std::lock_guard lock(mutex_);
  return stagedPrimary_.value_or(primary_);
}

void DisplaySettings::StagePrimary(size_t display) {
  std::lock_guard lock(mutex_);
  stagedPrimary_ = display;
}

}  // namespace sim
