// The driver's entry, and the table of what the graphics engine may call.
#include <winddi.h>

#include <iterator>

#include "kernel/display/device.h"
#include "kernel/display/escapes/escapes.h"
#include "kernel/display/modes.h"

namespace zrv::disp {
namespace {

// Naming the published type makes the compiler check the function against it.
template <typename Type>
DRVFN Entry(ULONG index, std::type_identity_t<Type> function) {
  return {index, reinterpret_cast<PFN>(function)};
}

const DRVFN kEntries[] = {
    Entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    Entry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface, DrvEnableSurface),
    Entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface, DrvDisableSurface),
    Entry<PFN_DrvAssertMode>(INDEX_DrvAssertMode, DrvAssertMode),
    Entry<PFN_DrvEscape>(INDEX_DrvEscape, DrvEscape),
    Entry<PFN_DrvSynchronize>(INDEX_DrvSynchronize, DrvSynchronize),
    Entry<PFN_DrvGetModes>(INDEX_DrvGetModes, DrvGetModes),
};

}  // namespace
}  // namespace zrv::disp

DLLEXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  if (engineVersion < DDI_DRIVER_VERSION_NT5 || size < sizeof *data) return FALSE;
  *data = {DDI_DRIVER_VERSION_NT5, std::size(zrv::disp::kEntries), zrv::disp::kEntries};
  return TRUE;
}
