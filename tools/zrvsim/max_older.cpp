// The scene through the oldest host's operation table.
#define MAX_SDK_GENERATION 3

#include <functional>

#include "tools/zrvsim/max_scene.h"

namespace sim {

bool ShowOlderScene(void* getWindow, HWND parent, const std::function<void()>& look) {
  return max_scene::ShowScene(reinterpret_cast<GetGFXWindowProc>(getWindow), parent, look);
}

}  // namespace sim
