/*
 * Keeps the tables behind the GDI handles, all guarded by one mutex, and answers with copies that
 * stay valid once the lock is released. The mutex is not recursive, so the methods work on the
 * tables directly and do not call one another. Objects that a program creates carry its process
 * id, by which OnProcessEnd sweeps up what is left. DCs of windows and of the screen have no
 * creator; a window's DC goes in OnWindowDestroyed instead.
 */
#include "platform/win32/user/gdi_objects.h"

#include "platform/win32/handles.h"

namespace sim {

HDC GdiObjects::DcOf(HWND window) {
  std::lock_guard lock(mutex_);
  // The first request for a window inserts a null entry, which is then filled through this
  // reference; later requests find the same handle there.
  HDC& dc = ownDcs_[window];
  if (dc == nullptr) dc = dcs_.emplace(NewHandle<HDC>(), DeviceContext{.window = window}).first->first;
  return dc;
}

HDC GdiObjects::CreateDc(size_t display) {
  std::lock_guard lock(mutex_);
  return dcs_.emplace(NewHandle<HDC>(), DeviceContext{.display = display, .creator = GetCurrentProcessId()})
      .first->first;
}

bool GdiObjects::DeleteDc(HDC handle) {
  std::lock_guard lock(mutex_);
  const DeviceContext* dc = FindIn(dcs_, handle);
  // An empty creator equals no process id, so the DCs that the system owns are refused here, as
  // are those of other processes.
  return dc != nullptr && dc->creator == GetCurrentProcessId() && dcs_.erase(handle) != 0;
}

std::optional<DeviceContext> GdiObjects::FindDc(HDC handle) {
  std::lock_guard lock(mutex_);
  const DeviceContext* dc = FindIn(dcs_, handle);
  // IsWindow runs with the lock held, so it must not come back into this class. The screen's DC
  // has a null window and skips the test.
  if (dc == nullptr || (dc->window != nullptr && !IsWindow(dc->window))) {
    return Fail<std::optional<DeviceContext>>(ERROR_INVALID_HANDLE);
  }
  return *dc;
}

void GdiObjects::SetPixelFormat(HDC handle, int format) {
  std::lock_guard lock(mutex_);
  // A bad handle is passed over without an error.
  if (DeviceContext* dc = FindIn(dcs_, handle)) dc->pixelFormat = format;
}

HRGN GdiObjects::CreateRegion(Region region) {
  std::lock_guard lock(mutex_);
  return regions_.emplace(NewHandle<HRGN>(), RegionObject{std::move(region), GetCurrentProcessId()}).first->first;
}

bool GdiObjects::DeleteRegion(HRGN region) {
  std::lock_guard lock(mutex_);
  return regions_.erase(region) != 0;
}

std::optional<Region> GdiObjects::FindRegion(HRGN handle) {
  std::lock_guard lock(mutex_);
  const RegionObject* object = FindIn(regions_, handle);
  return object != nullptr ? std::optional(object->region) : std::nullopt;
}

bool GdiObjects::SetRegion(HRGN handle, Region value) {
  std::lock_guard lock(mutex_);
  RegionObject* object = FindIn(regions_, handle);
  if (object != nullptr) object->region = std::move(value);
  return object != nullptr;
}

HBITMAP GdiObjects::CreateBitmap(int bitsPerPixel) {
  std::lock_guard lock(mutex_);
  return bitmaps_.emplace(NewHandle<HBITMAP>(), BitmapObject{bitsPerPixel, GetCurrentProcessId()}).first->first;
}

bool GdiObjects::DeleteBitmap(HBITMAP bitmap) {
  std::lock_guard lock(mutex_);
  return bitmaps_.erase(bitmap) != 0;
}

std::optional<int> GdiObjects::DepthOfBitmap(HBITMAP handle) {
  std::lock_guard lock(mutex_);
  const BitmapObject* object = FindIn(bitmaps_, handle);
  return object != nullptr ? std::optional(object->bitsPerPixel) : std::nullopt;
}

HFONT GdiObjects::CreateFont(const FontDescription& font) {
  std::lock_guard lock(mutex_);
  const auto handle = NewHandle<HFONT>();
  fonts_.emplace(handle, FontObject{font, GetCurrentProcessId()});
  return handle;
}

void GdiObjects::SetWindowRegion(HWND window, std::optional<Region> region) {
  std::lock_guard lock(mutex_);
  // An empty region is still a region and is stored; only nullopt takes the entry away, after
  // which WindowRegion answers nothing.
  if (region) {
    windowRegions_[window] = std::move(*region);
  } else {
    windowRegions_.erase(window);
  }
}

std::optional<Region> GdiObjects::WindowRegion(HWND window) {
  std::lock_guard lock(mutex_);
  const Region* found = FindIn(windowRegions_, window);
  return found != nullptr ? std::optional(*found) : std::nullopt;
}

std::optional<FontDescription> GdiObjects::DescribeFont(HGDIOBJ font) {
  std::lock_guard lock(mutex_);
  // The system font has no entry in fonts_. Its default description means the face's own height
  // and normal weight.
  if (font == GetStockObject(SYSTEM_FONT)) return FontDescription{};
  const FontObject* object = FindIn(fonts_, font);
  return object != nullptr ? std::optional(object->font) : std::nullopt;
}

bool GdiObjects::DeleteFont(HGDIOBJ font) {
  std::lock_guard lock(mutex_);
  return fonts_.erase(font) != 0;
}

bool GdiObjects::IsFont(HGDIOBJ object) {
  std::lock_guard lock(mutex_);
  return object == GetStockObject(SYSTEM_FONT) || fonts_.contains(object);
}

// The handle is stored unchecked, so the caller makes sure that it is a font, as SelectObject does
// with IsFont.
HGDIOBJ GdiObjects::SelectFont(HDC handle, HGDIOBJ font) {
  std::lock_guard lock(mutex_);
  DeviceContext* dc = FindIn(dcs_, handle);
  if (dc == nullptr) return nullptr;
  const HGDIOBJ before = std::exchange(dc->font, font);
  return before != nullptr ? before : GetStockObject(SYSTEM_FONT);
}

std::optional<FontDescription> GdiObjects::FontOf(HDC handle) {
  std::lock_guard lock(mutex_);
  const DeviceContext* dc = FindIn(dcs_, handle);
  if (dc == nullptr) return std::nullopt;
  // Null, the system font's handle and a deleted font are all missing from fonts_, so the three
  // cases end in the same default description.
  const FontObject* font = FindIn(fonts_, dc->font);
  return font != nullptr ? font->font : FontDescription{};
}

void GdiObjects::OnWindowDestroyed(HWND window) {
  std::lock_guard lock(mutex_);
  // The DC's handle is read out of ownDcs_, so the entry in dcs_ has to go before the one that
  // names it.
  if (const HDC* dc = FindIn(ownDcs_, window)) dcs_.erase(*dc);
  ownDcs_.erase(window);
  windowRegions_.erase(window);
}

size_t GdiObjects::ObjectCount() {
  std::lock_guard lock(mutex_);
  // A window's DC counts twice, once in dcs_ and once in ownDcs_, while one from CreateDc counts
  // once.
  return dcs_.size() + ownDcs_.size() + regions_.size() + bitmaps_.size() + fonts_.size() + windowRegions_.size();
}

void GdiObjects::OnProcessEnd(const Process& process) {
  std::lock_guard lock(mutex_);
  const auto sweep = [&](auto& objects, const char* what) {
    // DCs without a creator never match and outlive the process. The count becomes one note for
    // each kind of object, such as "3 region(s)", and a kind with nothing left over gets none.
    const size_t count = std::erase_if(objects, [&](const auto& each) { return each.second.creator == process.Id(); });
    if (count != 0) NoteFreedAtExit(process, std::to_string(count) + what);
  };
  sweep(dcs_, " device context(s)");
  sweep(regions_, " region(s)");
  sweep(bitmaps_, " bitmap(s)");
  sweep(fonts_, " font(s)");
}

}  // namespace sim
