// The step buttons' pictures, held in zrvpadj's own module: 11 x 11 pixels of 4 bits, yellow where the button's face
// shows through. Enabled arrows are black, disabled ones grey.
#include "controlpanel/adjust/step_bitmaps.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "controlpanel/adjust/adjust_page.h"

namespace zrv::page {
namespace {

constexpr int kSide = 11;
constexpr size_t kRowBytes = 8;  // 11 pixels of 4 bits, padded to four bytes.

enum Shape { kUp, kDown, kLeft, kRight, kTaller, kShorter, kWider, kNarrower };

struct StepPicture {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 16> colours;
  } info;
  std::array<uint8_t, kRowBytes * kSide> rows{};
};

// A triangle pointing along an axis toward `direction` (-1 or +1), with its point at `tip` from the centre and its
// base 4 pixels behind, one pixel wider on each side per pixel back.
bool InTriangle(int along, int across, int tip, int direction) {
  const int fromTip = direction > 0 ? tip - along : along - tip;
  return fromTip >= 0 && fromTip <= 4 && std::abs(across) <= fromTip;
}

bool Inked(Shape shape, int x, int y) {
  const int cx = x - kSide / 2, cy = y - kSide / 2;
  switch (shape) {
    case kUp: return InTriangle(cy, cx, -3, -1);
    case kDown: return InTriangle(cy, cx, 3, +1);
    case kLeft: return InTriangle(cx, cy, -3, -1);
    case kRight: return InTriangle(cx, cy, 3, +1);
    case kTaller: return InTriangle(cy, cx, -5, -1) || InTriangle(cy, cx, 5, +1);
    case kShorter: return InTriangle(cy, cx, -1, +1) || InTriangle(cy, cx, 1, -1);
    case kWider: return InTriangle(cx, cy, -5, -1) || InTriangle(cx, cy, 5, +1);
    case kNarrower: return InTriangle(cx, cy, -1, +1) || InTriangle(cx, cy, 1, -1);
  }
  return false;
}

StepPicture MakePicture(Shape shape, bool enabled) {
  StepPicture picture{};
  picture.info.header = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 4, BI_RGB, kRowBytes * kSide, 0, 0, 0, 0};
  picture.info.colours[0] = {0, 255, 255, 0};  // Yellow: transparent.
  picture.info.colours[1] = enabled ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{128, 128, 128, 0};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const unsigned index = Inked(shape, x, y) ? 1 : 0;
      uint8_t& byte = picture.rows[kRowBytes * size_t(kSide - 1 - y) + size_t(x) / 2];
      byte = static_cast<uint8_t>(x % 2 == 0 ? (byte & 0x0F) | index << 4 : (byte & 0xF0) | index);
    }
  }
  return picture;
}

// By bitmap number from 1251 on, in pairs: vertical position up and down, horizontal position left and right,
// taller, wider, shorter, narrower.
constexpr std::array<Shape, 8> kShapes = {kUp, kDown, kLeft, kRight, kTaller, kWider, kShorter, kNarrower};

const std::vector<StepPicture>& Pictures() {
  static const std::vector<StepPicture> pictures = [] {
    std::vector<StepPicture> made;
    for (const Shape shape : kShapes) {
      made.push_back(MakePicture(shape, true));
      made.push_back(MakePicture(shape, false));
    }
    return made;
  }();
  return pictures;
}

}  // namespace

std::vector<ResourceBitmap> StepBitmaps() {
  std::vector<ResourceBitmap> bitmaps;
  const std::vector<StepPicture>& pictures = Pictures();
  for (size_t i = 0; i < pictures.size(); ++i) {
    bitmaps.push_back({static_cast<WORD>(kFirstStepBitmap + i), reinterpret_cast<const BITMAPINFO*>(&pictures[i].info),
                       pictures[i].rows.data()});
  }
  return bitmaps;
}

}  // namespace zrv::page
