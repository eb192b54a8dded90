// The user-mode side of the system, with the graphics engine beneath it.
//
// Locks, outermost first: the graphics engine's, then the dispatcher's. Nothing calls a driver, a program or the
// hardware while it holds the dispatcher's.
#pragma once

#include "platform/machine/machine.h"
#include "platform/win32/base/dispatcher.h"
#include "platform/win32/base/file_store.h"
#include "platform/win32/base/kernel_objects.h"
#include "platform/win32/base/named_pipes.h"
#include "platform/win32/base/threads.h"
#include "platform/win32/controls/dialogs.h"
#include "platform/win32/controls/file_dialogs.h"
#include "platform/win32/controls/image_lists.h"
#include "platform/win32/engine/graphics_engine.h"
#include "platform/win32/system/system_records.h"
#include "platform/win32/user/display_settings.h"
#include "platform/win32/user/gdi_objects.h"
#include "platform/win32/user/help_requests.h"
#include "platform/win32/user/message_boxes.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/user/window_manager.h"

namespace sim {

class Win32 final : private ProcessObserver {
 public:
  explicit Win32(Machine& machine);

  static Win32& Current() { return Machine::Current().win32(); }

  Dispatcher& dispatcher() { return dispatcher_; }
  KernelObjects& objects() { return objects_; }
  Threads& threads() { return threads_; }
  FileStore& files() { return files_; }
  GraphicsEngine& engine() { return engine_; }
  WindowManager& windows() { return windows_; }
  Messages& messages() { return messages_; }
  GdiObjects& gdi() { return gdi_; }
  PaintObjects& paint() { return paint_; }
  ImageLists& imageLists() { return imageLists_; }
  MessageBoxes& messageBoxes() { return messageBoxes_; }
  NamedPipes& pipes() { return pipes_; }
  HelpRequests& help() { return help_; }
  Dialogs& dialogs() { return dialogs_; }
  FileDialogs& fileDialogs() { return fileDialogs_; }
  DisplaySettings& displaySettings() { return displaySettings_; }
  SystemRecords& system() { return system_; }

  // Sets the mode, attaching the display to the desktop if need be, and tells the windows. Answers a DISP_CHANGE code.
  LONG ChangeMode(size_t display, const DesktopMode& mode, std::optional<POINT> origin = {});
  LONG Detach(size_t display);

 private:
  void OnThreadStart(Thread& thread) override;
  void OnThreadEnd(Thread& thread) override;
  void OnProcessEnd(Process& process) override;
  void OnProcessEndAsked(Process&) override { dispatcher_.WakeWaiters(); }

  LONG Reconfigure(const std::function<LONG()>& change);

  Dispatcher dispatcher_;
  KernelObjects objects_{dispatcher_};
  Threads threads_;
  FileStore files_;
  GraphicsEngine engine_;
  WindowManager windows_{dispatcher_, engine_};
  Messages messages_{dispatcher_, windows_};
  GdiObjects gdi_;
  PaintObjects paint_;
  ImageLists imageLists_;
  MessageBoxes messageBoxes_;
  NamedPipes pipes_;
  HelpRequests help_;
  Dialogs dialogs_;
  FileDialogs fileDialogs_;
  DisplaySettings displaySettings_;
  // Last, so that the programs' threads are over before anything else goes.
  SystemRecords system_;
};

}  // namespace sim
