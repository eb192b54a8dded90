/*
 * Converts between an Image's 32-bit pixels, red in bits 16 to 23 and blue in the lowest byte, and
 * PNG files, through libpng's simplified interface.
 */
#include "tools/zrvsim/png_file.h"

#include <png.h>

#include <stdexcept>

namespace sim {

void WritePng(const Image& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (uint32_t pixel : image.pixels) {
    // The pixel 0xFF3060C0 becomes the bytes 30 60 C0; its top byte is not written.
    for (int shift : {16, 8, 0}) bytes.push_back(static_cast<uint8_t>(pixel >> shift));
  }

  png_image png = {
      .version = PNG_IMAGE_VERSION, .width = image.width, .height = image.height, .format = PNG_FORMAT_RGB};
  if (!png_image_write_to_file(&png, path.c_str(), false, bytes.data(), 0, nullptr)) {
    throw std::runtime_error(path + ": " + png.message);
  }
}

Image ReadPng(const std::string& path) {
  png_image png = {.version = PNG_IMAGE_VERSION};
  if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error(path + ": " + png.message);
  // On a little-endian machine, BGRA bytes read as one uint32_t have the layout that WritePng
  // shifts apart.
  png.format = PNG_FORMAT_BGRA;
  Image image = {png.width, png.height, std::vector<uint32_t>(size_t{png.width} * png.height)};
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    throw std::runtime_error(path + ": " + png.message);
  }
  // Clears the alpha byte: 0xFF3060C0 becomes 0x3060C0.
  for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
  return image;
}

}  // namespace sim
