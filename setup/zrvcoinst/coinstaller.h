// The co-installer of the package's display device: after the device is installed it gives the display a usable
// mode, brands the partner edition's uninstall entry, schedules the plug-in installer, installs and starts the
// utility service and moves the display pages' handlers to where the display panel finds them; when the device is
// removed it runs the package's uninstall command.
#pragma once

#include <windows.h>

#include <setupapi.h>

#include <string>

namespace zrv::setup {

// Filled by CoinstFindAttachedDisplay: the package's display's key below HKEY_LOCAL_MACHINE and its device name.
struct AttachedDisplay {
  std::string keyPath;
  std::string deviceName;
};

bool CoinstFindAttachedDisplay(AttachedDisplay& display);
// Copies every value and sub-key; false when anything could not be read or written.
bool CoinstCopyKeyTree(const std::string& source, const std::string& destination);
// Deletes what it can of the tree; answers whether the key itself went.
bool CoinstDeleteKeyTree(HKEY root, const std::string& path);
void CoinstMovePropertySheetHandlers();

// The steps of the two calls that do work.
void CoinstAfterInstallation(const AttachedDisplay* display);
void CoinstRunUninstallCommand();

}  // namespace zrv::setup

extern "C" __attribute__((visibility("default"))) DWORD QVLZECoInstaller(DI_FUNCTION function, HDEVINFO set,
                                                                         PSP_DEVINFO_DATA device,
                                                                         PCOINSTALLER_CONTEXT_DATA context);
