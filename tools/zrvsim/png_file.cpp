#include "tools/zrvsim/png_file.h"

#include <png.h>

#include <stdexcept>

namespace sim {

void WritePng(const Image& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (uint32_t pixel : image.pixels) {
    for (int shift : {16, 8, 0}) bytes.push_back(static_cast<uint8_t>(pixel >> shift));
  }

  png_image png = {
      .version = PNG_IMAGE_VERSION, .width = image.width, .height = image.height, .format = PNG_FORMAT_RGB};
  if (!png_image_write_to_file(&png, path.c_str(), false, bytes.data(), 0, nullptr)) {
    throw std::runtime_error(path + ": " + png.message);
  }
}

}  // namespace sim
