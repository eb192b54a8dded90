// The process's list of pixel formats. It follows the desktop's depth, and grows when WGL_ARB_pixel_format asks for
// more.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace zrv::gl {

struct DrawableFormat;

inline constexpr int kOverlayPlane = 1;

// What a pixel-format descriptor cannot say.
struct PixelFormatExtras {
  int samples = 0;
  bool arbOnly = false;
  bool floatColor = false;
};

// How many formats the list holds once it has followed the DC's desktop; none without the hardware lock.
int IcdCountPixelFormats(HDC dc);
// Formats are numbered from 1. Nothing for a number that is not in the list.
std::optional<PIXELFORMATDESCRIPTOR> IcdDescribePixelFormat(HDC dc, int number);

// All zeros for a number that is not in the list.
PixelFormatExtras IcdGetPixelFormatExtras(int format);

std::optional<DrawableFormat> IcdGetDrawableFormat(HDC dc, int format);

// The system error, a want of memory or of resources, that kept the list from being read at its last try; 0 when it
// was read, or is empty because the adapter or its desktop is not one that the engine draws for.
uint32_t IcdPixelFormatShortage();

// Of a plane that the format has. Nothing for the main plane, whose descriptor is the format's own.
std::optional<LAYERPLANEDESCRIPTOR> IcdDescribeLayerPlane(HDC dc, int format, int plane);

// The format as a context of that plane sees it.
DrawableFormat IcdFormatOfPlane(const DrawableFormat& format, int plane);

// Each appends its formats once; the numbers of the others stay as they are.
void IcdAddExtendedPixelFormats(HDC dc);
void IcdAddMultisamplePixelFormats(HDC dc);

}  // namespace zrv::gl
