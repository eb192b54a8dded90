// The exports that describe the pixel formats and their layer planes.
#include <gldrv.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "opengl/base/errors.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/services/pixel_formats.h"

namespace zrv::gl {

DLLEXPORT LONG DrvDescribePixelFormat(HDC dc, INT number, ULONG size, PIXELFORMATDESCRIPTOR* descriptor) {
  const HardwareLock lock;
  if (!lock) return 0;
  const int count = IcdCountPixelFormats(dc);
  // A caller that passes no descriptor, or a size of 0, is asking for the number of formats. A
  // successful description returns the same count.
  if (!descriptor || size == 0) return count;

  const std::optional<PIXELFORMATDESCRIPTOR> description = IcdDescribePixelFormat(dc, number);
  if (!description) {
    IcdSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Copies no more than the caller has room for: a size of 20 gets the first 20 of the structure's
  // 40 bytes, and a larger size gets just the 40.
  std::memcpy(descriptor, &*description, std::min<size_t>(size, sizeof *description));
  return count;
}

DLLEXPORT BOOL DrvDescribeLayerPlane(HDC dc, INT number, INT plane, UINT size, LPLAYERPLANEDESCRIPTOR descriptor) {
  const std::optional<LAYERPLANEDESCRIPTOR> description =
      descriptor ? IcdDescribeLayerPlane(dc, number, plane) : std::nullopt;
  if (!description) return FALSE;
  std::memcpy(descriptor, &*description, std::min<size_t>(size, sizeof *description));
  return TRUE;
}

}  // namespace zrv::gl
