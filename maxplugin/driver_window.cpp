// The operations that only keep values for the host, and the call under the window's context.
#include "maxplugin/driver_window.h"

#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

// The host keeps two values in the window; other indices name none.
bool IsStageValue(int index) { return index == 0 || index == 1; }

}  // namespace

int DriverWindow::SetStageValue(int index, int value) {
  if (IsStageValue(index)) host_.stage[static_cast<size_t>(index)] = value;
  return 1;
}

int DriverWindow::GetStageValue(int index) { return IsStageValue(index) ? host_.stage[static_cast<size_t>(index)] : 0; }

int DriverWindow::QueryStageValueSize(int index, int* size) {
  if (!IsStageValue(index) || host_.stage[static_cast<size_t>(index)] == 0) return 0;
  *size = 10;
  return 10;
}

int DriverWindow::GetStageRecord(int index, int) {
  return index >= 0 && index < static_cast<int>(lastWrap_.size()) ? lastWrap_[static_cast<size_t>(index)] : 0;
}

#if MAX_SDK_GENERATION >= 4
int DriverWindow::GetState70() { return Plugin().unitCount; }
#endif

void DriverWindow::CallWithContext(ContextCall function, void* argument) {
  if (function == nullptr) return;
  MakeCurrent();
  function(argument);
}

}  // namespace zrv::max
