#include "opengl/services/listed_targets.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/boards.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/monitors.h"

namespace zrv::gl {
namespace {

// The main windows of applications that need to be told of a 16-bit depth buffer on the listed boards.
constexpr const char* kListedWindowClasses[] = {"ModelerViewFrame", "DraftViewFrame"};

}  // namespace

bool IcdIsListedBoard() {
  const OwnedDc dc(KifCreateDisplayDc());
  const std::optional<uint32_t> board = dc ? KifQueryBoardId(dc.Get()) : std::nullopt;
  return board && BoardHas(static_cast<uint16_t>(*board), kBoardListedForDepthBits);
}

bool IcdIsListedApplication() {
  char name[64];
  if (GetClassNameA(GetActiveWindow(), name, sizeof name) == 0) return false;
  return std::ranges::any_of(kListedWindowClasses, [&](const char* listed) { return lstrcmpiA(name, listed) == 0; });
}

}  // namespace zrv::gl
