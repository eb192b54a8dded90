// A device is one view in one mode: what the graphics engine calls a PDEV.
#pragma once

#include <winddi.h>

#include <cstddef>

#include "common/miniport_requests.h"
#include "kernel/display/adapter.h"

namespace zrv::disp {

struct Device : EngineObject {
  static Device& From(DHPDEV pdev) { return *reinterpret_cast<Device*>(pdev); }

  View& GetView() const { return adapter->views[record.ViewIndex]; }
  bool IsShowing() const;

  Miniport miniport;
  AdapterRecord record;
  VoxModeRecord mode;
  HDEV engineDevice = nullptr;
  Adapter* adapter = nullptr;
  HSURF surface = nullptr;
  size_t enabledSteps = 0;
};

DHPDEV DrvEnablePDEV(DEVMODEW* mode, LPWSTR, ULONG, HSURF*, ULONG capsSize, GDIINFO* caps, ULONG infoSize,
                     DEVINFO* info, HDEV, LPWSTR, HANDLE miniport);
void DrvCompletePDEV(DHPDEV pdev, HDEV engineDevice);
void DrvDisablePDEV(DHPDEV pdev);
HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);
BOOL DrvAssertMode(DHPDEV pdev, BOOL enable);
void DrvSynchronize(DHPDEV pdev, RECTL*);

}  // namespace zrv::disp
