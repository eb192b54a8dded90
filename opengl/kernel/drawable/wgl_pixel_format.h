// WGL_ARB_pixel_format, on top of the front end's list of formats, and the pixel layout of the desktop.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zrv::gl {

struct DispatchTable;

struct DesktopPixelFormat {
  int bitsPerPixel = 0;  // 0 when it cannot be found out.
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

DesktopPixelFormat KifQueryDesktopPixelFormat(HDC dc);

// The commands need no context.
void KifInstallPixelFormatEntries(DispatchTable& table);

}  // namespace zrv::gl
