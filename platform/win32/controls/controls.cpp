/*
 * Registers the system's control classes with the window manager, pairing each class name with the
 * procedure that handles its messages.
 */
#include "platform/win32/controls/controls.h"

#include "platform/win32/controls/control_base.h"
#include "platform/win32/user/window_manager.h"

namespace sim {

void AddControlClasses(WindowManager& windows) {
  const std::pair<const char*, WNDPROC> kClasses[] = {
      {WC_BUTTONA, ButtonClassProcedure()},     {WC_STATICA, StaticClassProcedure()},
      {WC_EDITA, EditClassProcedure()},         {WC_COMBOBOXA, ComboBoxClassProcedure()},
      {WC_LISTBOXA, ListBoxClassProcedure()},   {TRACKBAR_CLASSA, TrackBarClassProcedure()},
      {WC_TABCONTROLA, TabClassProcedure()},    {WC_TREEVIEWA, TreeClassProcedure()},
      {WC_LISTVIEWA, ListViewClassProcedure()},
  };
  // No background colour and no extra window bytes: a control's state lives in the object attached
  // to its window.
  for (const auto& [name, procedure] : kClasses) windows.AddClass({name, 0, procedure, std::nullopt, 0});
}

}  // namespace sim
