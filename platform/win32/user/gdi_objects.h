// Device contexts, region objects, brushes, bitmaps and fonts.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>

#include "platform/machine/process.h"
#include "platform/win32/engine/region.h"
#include "platform/win32/user/font_face.h"

namespace sim {

// The colour of a stock brush or of a system colour's index plus one; nothing for a brush that does not paint.
std::optional<COLORREF> ColorOfBrush(HBRUSH brush);

inline constexpr int kSystemColorCount = 31;
// The system's colours, a plain grey scheme.
COLORREF SystemColor(int index);

struct DeviceContext {
  HWND window = nullptr;
  size_t display = 0;  // Of a DC without a window.
  int pixelFormat = 0;
  std::optional<DWORD> creator = {};  // The process that must delete it; the system owns the others.
  HGDIOBJ font = nullptr;             // Null for the system font.
};

class GdiObjects {
 public:
  // Every window has a DC of its own, and so has the screen, whose window is null.
  HDC DcOf(HWND window);
  HDC CreateDc(size_t display);
  bool DeleteDc(HDC dc);
  // Nothing for a bad handle, and for the DC of a window that is gone.
  std::optional<DeviceContext> FindDc(HDC dc);
  void SetPixelFormat(HDC dc, int format);

  HRGN CreateRegion(Region region);
  bool DeleteRegion(HRGN region);
  std::optional<Region> FindRegion(HRGN region);
  bool SetRegion(HRGN region, Region value);

  // A bitmap is no more than its depth.
  HBITMAP CreateBitmap(int bitsPerPixel);
  bool DeleteBitmap(HBITMAP bitmap);
  std::optional<int> DepthOfBitmap(HBITMAP bitmap);

  // A window's own region, in window coordinates; nothing for a window without one.
  void SetWindowRegion(HWND window, std::optional<Region> region);
  std::optional<Region> WindowRegion(HWND window);

  HFONT CreateFont(const FontDescription& font);
  // Nothing for an object that is no font.
  std::optional<FontDescription> DescribeFont(HGDIOBJ font);
  bool DeleteFont(HGDIOBJ font);
  // Stock fonts are fonts too.
  bool IsFont(HGDIOBJ object);
  // Answers the DC's font before, or null for a bad DC.
  HGDIOBJ SelectFont(HDC dc, HGDIOBJ font);
  // What the DC draws text with, which is the system font once its own has been deleted.
  std::optional<FontDescription> FontOf(HDC dc);

  // A window that is destroyed takes its own DC and its region with it.
  void OnWindowDestroyed(HWND window);
  void OnProcessEnd(const Process& process);
  // How many DCs, regions, bitmaps, fonts and window regions there are.
  size_t ObjectCount();

 private:
  struct RegionObject {
    Region region;
    DWORD creator;
  };

  struct BitmapObject {
    int bitsPerPixel;
    DWORD creator;
  };

  struct FontObject {
    FontDescription font;
    DWORD creator;
  };

  std::mutex mutex_;
  std::map<HDC, DeviceContext> dcs_;
  std::map<HWND, HDC> ownDcs_;
  std::map<HRGN, RegionObject> regions_;
  std::map<HBITMAP, BitmapObject> bitmaps_;
  std::map<HGDIOBJ, FontObject> fonts_;
  std::map<HWND, Region> windowRegions_;
};

}  // namespace sim
