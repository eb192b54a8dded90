// The bytes of a .bmp file of 24 bits a pixel, for programs that load their pictures from files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zrv::test {

// `pixels` are 0xRRGGBB, the top row first, as the picture is seen; the file holds its rows from the bottom up, each
// padded to whole 32-bit words.
inline std::string BitmapFile(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  const uint32_t offset = 14 + 40;
  std::string file(offset + rowBytes * static_cast<uint32_t>(height), '\0');
  const auto put = [&](size_t at, auto value) { std::memcpy(file.data() + at, &value, sizeof value); };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()));
  put(10, offset);
  put(14, uint32_t{40});
  put(18, width);
  put(22, height);
  put(26, uint16_t{1});
  put(28, uint16_t{24});
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>((height - 1 - y) * width + x)];
      const size_t at = offset + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
      file[at] = static_cast<char>(pixel & 0xFF);
      file[at + 1] = static_cast<char>(pixel >> 8 & 0xFF);
      file[at + 2] = static_cast<char>(pixel >> 16 & 0xFF);
    }
  }
  return file;
}

}  // namespace zrv::test
