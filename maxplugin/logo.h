// The picture in the corner of the "Configure OpenGL" dialog, one of the library's own resources.
#pragma once

#include <windows.h>

#include <restable.h>

namespace zrv::max {

inline constexpr char kLogoName[] = "LOGO";
inline constexpr int kLogoSize = 64;

// The logo under its name; its pixels are made at the first call and kept.
ResourceBitmap LogoBitmap();

}  // namespace zrv::max
