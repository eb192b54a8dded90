// Decides whether a display device is driven by our miniport, and finds its registry key. For user mode only.
#pragma once

#include <climits>
#include <string_view>

#include "common/fixed_text.h"

namespace zrv {

inline constexpr std::string_view kMiniportServiceName = "ZRVQVLZE";
inline constexpr int kAnyDisplay = -1;

// The path of a key below HKEY_LOCAL_MACHINE.
using KeyPath = FixedText<260>;

struct DisplayDeviceSearch {
  enum class Role { kAny, kPrimary, kSecondary };

  std::string_view serviceName = kMiniportServiceName;  // In upper case.
  Role role = Role::kAny;
  int lastDeviceNumber = INT_MAX;
  int* deviceNumber = nullptr;  // Receives the place of the device in the system's enumeration.
};

// Index 0 is \\.\DISPLAY1. On failure the path is empty.
bool FindDisplayDeviceKey(int displayIndex, KeyPath& keyPath, const DisplayDeviceSearch& search = {});

}  // namespace zrv
