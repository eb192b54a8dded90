// Image lists: rows of pictures of one size that trees and other controls draw beside their items. A list belongs to
// the process that made it, which must destroy it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/adapter/image.h"
#include "platform/machine/process.h"

namespace sim {

// A pixel that an image leaves transparent; no picture gives a pixel with its top byte set.
inline constexpr uint32_t kTransparentPixel = 0xFF000000;

class ImageLists {
 public:
  HIMAGELIST Create(int width, int height, UINT flags);
  bool Destroy(HIMAGELIST list);
  // Cuts the picture into images of the list's width, left to right; with a mask colour, its pixels are transparent.
  // Answers the index of the first image added, or -1.
  int Add(HIMAGELIST list, const Image& picture, std::optional<uint32_t> transparent);
  std::optional<SIZE> SizeOf(HIMAGELIST list);
  int Count(HIMAGELIST list);
  // One image, with transparent pixels as kTransparentPixel; nothing for a bad list or index.
  std::optional<Image> ImageAt(HIMAGELIST list, int index);

  void OnProcessEnd(const Process& process);

 private:
  struct List {
    int width;
    int height;
    bool masked;
    DWORD creator;
    std::vector<Image> images;
  };

  std::mutex mutex_;
  std::map<HIMAGELIST, List> lists_;
};

}  // namespace sim
