/*
 * Keeps the image lists in one table from handle to size and pictures, and answers the ImageList
 * calls from it under one mutex. A list starts empty with a fixed image size; Add cuts bitmaps
 * into images of that size, and the other calls look them up. A list leaves the table through
 * Destroy or when the process that made it ends.
 */
#include "platform/win32/controls/image_lists.h"

#include "platform/win32/handles.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/win32.h"

namespace sim {

HIMAGELIST ImageLists::Create(int width, int height, UINT flags) {
  if (width <= 0 || height <= 0) return nullptr;
  std::lock_guard lock(mutex_);
  const auto list = reinterpret_cast<HIMAGELIST>(NewHandle<HANDLE>());
  lists_[list] = {width, height, (flags & ILC_MASK) != 0, GetCurrentProcessId(), {}};
  return list;
}

bool ImageLists::Destroy(HIMAGELIST list) {
  std::lock_guard lock(mutex_);
  return lists_.erase(list) != 0;
}

int ImageLists::Add(HIMAGELIST list, const Image& picture, std::optional<uint32_t> transparent) {
  std::lock_guard lock(mutex_);
  const auto found = lists_.find(list);
  if (found == lists_.end()) return -1;
  List& each = found->second;
  const uint32_t width = static_cast<uint32_t>(each.width), height = static_cast<uint32_t>(each.height);
  // A picture smaller than one image in either direction adds nothing.
  if (picture.width < width || picture.height < height) return -1;
  const int first = static_cast<int>(each.images.size());
  // Only whole images are cut: with a width of 16, a picture 50 wide gives images at 0, 16 and 32,
  // and the last 2 columns are dropped. Rows below the list's height are dropped too.
  for (uint32_t left = 0; left + width <= picture.width; left += width) {
    Image image{width, height, std::vector<uint32_t>(size_t{width} * height)};
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = picture.At(left + x, y);
        // Without a mask colour the optional is empty and equals no pixel, so the picture is
        // copied unchanged, as it is for a list made without ILC_MASK.
        image.pixels[size_t{y} * width + x] = each.masked && pixel == transparent ? kTransparentPixel : pixel;
      }
    }
    each.images.push_back(std::move(image));
  }
  return first;
}

std::optional<SIZE> ImageLists::SizeOf(HIMAGELIST list) {
  std::lock_guard lock(mutex_);
  const auto found = lists_.find(list);
  if (found == lists_.end()) return std::nullopt;
  return SIZE{found->second.width, found->second.height};
}

int ImageLists::Count(HIMAGELIST list) {
  std::lock_guard lock(mutex_);
  const auto found = lists_.find(list);
  return found == lists_.end() ? 0 : static_cast<int>(found->second.images.size());
}

std::optional<Image> ImageLists::ImageAt(HIMAGELIST list, int index) {
  std::lock_guard lock(mutex_);
  const auto found = lists_.find(list);
  if (found == lists_.end() || index < 0 || index >= static_cast<int>(found->second.images.size())) return std::nullopt;
  // A copy, so the caller can use it after the lock is released and the list is changed.
  return found->second.images[static_cast<size_t>(index)];
}

void ImageLists::OnProcessEnd(const Process& process) {
  std::lock_guard lock(mutex_);
  // Lists of other processes stay; those still here were not destroyed by their maker, and are
  // reported as left over.
  const size_t count = std::erase_if(lists_, [&](const auto& each) { return each.second.creator == process.Id(); });
  if (count != 0) ReportLeftOver(process, std::to_string(count) + " image list(s)");
}

}  // namespace sim

namespace {

sim::ImageLists& Lists() { return sim::Win32::Current().imageLists(); }

}  // namespace

extern "C" {

// The last two arguments, for the initial size and the growth, are ignored because the list grows
// as images are added.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) { return Lists().Create(cx, cy, flags); }

BOOL ImageList_Destroy(HIMAGELIST list) { return Lists().Destroy(list) ? TRUE : FALSE; }

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
  const std::optional<sim::Image> pixels = sim::Win32::Current().paint().BitmapPixels(bitmap);
  if (!pixels) return -1;
  return Lists().Add(list, *pixels, sim::PixelOf(mask));
}

int ImageList_GetImageCount(HIMAGELIST list) { return Lists().Count(list); }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  const std::optional<SIZE> size = Lists().SizeOf(list);
  // Both places must be given; otherwise neither is written.
  if (!size || cx == nullptr || cy == nullptr) return FALSE;
  *cx = size->cx;
  *cy = size->cy;
  return TRUE;
}

}  // extern "C"
