// Scaling client images, and building every mipmap level of a texture from one image.
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/glu32/pixel_image.h"

using namespace glu;

namespace {

// The images that GLU hands to GL are packed tightly; the program's own modes come back afterwards.
class TightUnpacking {
 public:
  // The program's modes are read into saved_ before Apply changes them. The destructor puts them
  // back on every way out, exceptions included, and copying is barred because a second object
  // would restore them again.
  TightUnpacking() : saved_(UnpackStore()) { Apply({}); }
  TightUnpacking(const TightUnpacking&) = delete;
  TightUnpacking& operator=(const TightUnpacking&) = delete;
  ~TightUnpacking() { Apply(saved_); }

 private:
  static void Apply(const PixelStore& store) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, store.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, store.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, store.skipPixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, store.alignment);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, store.swapBytes);
    glPixelStorei(GL_UNPACK_LSB_FIRST, store.lsbFirst);
  }

  PixelStore saved_;
};

// Of two powers of two equally near, the larger.
int NearestPowerOfTwo(int size) {
  // The wider type keeps power * 2 from overflowing when size is near the top of the int range.
  int64_t power = 1;
  while (power * 2 <= size) power *= 2;
  // For 5, power is 4 and 2 is less than 4, so the result is 4. For 6, 4 equals 4 and the tie goes
  // up to 8. A size of 1 stays 1.
  return static_cast<int>((size - power) * 2 >= power ? power * 2 : power);
}

struct Size {
  int width;
  int height;
};

// The shorter side stops at 1 while the other goes on: 8 by 2 becomes 4 by 1, then 2 by 1, then 1
// by 1.
Size Halved(Size size) { return {std::max(size.width / 2, 1), std::max(size.height / 2, 1)}; }

// Whether GL would take the level-0 image, where it can say so before it is sent.
bool Fits(bool lines, GLenum target, GLint internalFormat, Size size, GLenum format, GLenum type) {
  // GL answers a proxy image that it cannot take with a width of 0, and raises no error for its
  // size.
  GLint width = 0;
  if (lines && target == GL_TEXTURE_1D) {
    glTexImage1D(GL_PROXY_TEXTURE_1D, 0, internalFormat, size.width, 0, format, type, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
  } else if (!lines && target == GL_TEXTURE_2D) {
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, size.width, size.height, 0, format, type, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  } else {
    // Other targets, such as a cube map's faces, are not tried here and count as fitting.
    return true;
  }
  return width != 0;
}

// The nearest power of two in each direction, halved until GL takes it.
Size LevelZeroSize(bool lines, GLenum target, GLint internalFormat, Size image, GLenum format, GLenum type) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // Each side is first cut to the limit on its own, then both are halved together while the proxy
  // refuses. With a limit of 512, an image of 1000 by 100 goes from 1024 by 128 to 512 by 128, and
  // one refusal makes it 256 by 64. The search ends at 1 by 1 whatever GL says.
  Size size = {NearestPowerOfTwo(image.width), NearestPowerOfTwo(image.height)};
  while (size.width > largest && size.width > 1) size.width /= 2;
  while (size.height > largest && size.height > 1) size.height /= 2;
  while ((size.width > 1 || size.height > 1) && !Fits(lines, target, internalFormat, size, format, type)) {
    size = Halved(size);
  }
  return size;
}

void Upload(bool lines, GLenum target, int level, GLint internalFormat, const Image& image, GLenum format, GLenum type,
            const void* texels) {
  if (lines) {
    glTexImage1D(target, level, internalFormat, image.width, 0, format, type, texels);
  } else {
    glTexImage2D(target, level, internalFormat, image.width, image.height, 0, format, type, texels);
  }
}

// Each level is made from the texels of the one before, as GL holds them.
// A texture of one dimension is made of lines, an image one texel high.
int BuildMipmaps(bool lines, GLenum target, GLint internalFormat, Size size, GLenum format, GLenum type,
                 const void* data) {
  if (size.width < 1 || size.height < 1 || data == nullptr) return GLU_INVALID_VALUE;
  const auto described = Describe(format, type);
  // Describe yields either a GLU error code or a layout, so the error must be ruled out before
  // std::get takes the layout.
  if (const int* error = std::get_if<int>(&described)) return *error;
  const PixelLayout& layout = std::get<PixelLayout>(described);

  try {
    // The program's image has to be read under its own unpack modes, so this comes before
    // TightUnpacking replaces them.
    Image image = Read(layout, size.width, size.height, data, UnpackStore());
    size = LevelZeroSize(lines, target, internalFormat, size, format, type);
    const TightUnpacking tight;
    // Level 0 is the largest, so one buffer of its size serves all the levels.
    std::vector<uint8_t> texels(BytesNeeded(layout, size.width, size.height, {}));
    for (int level = 0;; ++level) {
      if (image.width != size.width || image.height != size.height) image = Scale(image, size.width, size.height);
      // Rounding changes the image itself, so the next pass scales the rounded texels and not the
      // finer values.
      Round(image, layout.type);
      Write(image, layout, {}, texels.data());
      Upload(lines, target, level, internalFormat, image, format, type, texels.data());
      // The test follows the upload, so the 1 by 1 level is sent too: 8 by 4 makes four levels.
      if (size.width == 1 && size.height == 1) return 0;
      size = Halved(size);
    }
  } catch (const std::bad_alloc&) {
    return GLU_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    // A vector throws length_error, not bad_alloc, when asked for more elements than it can ever
    // hold, so very large sizes end here.
    return GLU_OUT_OF_MEMORY;
  }
}

}  // namespace

int gluScaleImage(GLenum format, GLint widthIn, GLint heightIn, GLenum typeIn, const void* dataIn, GLint widthOut,
                  GLint heightOut, GLenum typeOut, void* dataOut) {
  if (widthIn < 0 || heightIn < 0 || widthOut < 0 || heightOut < 0) return GLU_INVALID_VALUE;
  const auto from = Describe(format, typeIn), to = Describe(format, typeOut);
  if (const int* error = std::get_if<int>(&from)) return *error;
  if (const int* error = std::get_if<int>(&to)) return *error;
  // An empty image succeeds without touching either pointer, so null is accepted with it. Negative
  // sizes and bad formats have already been reported by then.
  if (widthIn == 0 || heightIn == 0 || widthOut == 0 || heightOut == 0) return 0;
  if (dataIn == nullptr || dataOut == nullptr) return GLU_INVALID_VALUE;

  const PixelLayout& source = std::get<PixelLayout>(from);
  const PixelLayout& destination = std::get<PixelLayout>(to);
  try {
    // The input is read by the program's unpack modes and the result written by its pack modes,
    // since both buffers belong to the program.
    Image image = Scale(Read(source, widthIn, heightIn, dataIn, UnpackStore()), widthOut, heightOut);
    // Conversion comes before rounding, because the rounding depends on the destination's type.
    Convert(image, source, destination);
    Round(image, destination.type);
    Write(image, destination, PackStore(), dataOut);
  } catch (const std::bad_alloc&) {
    return GLU_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    return GLU_OUT_OF_MEMORY;
  }
  return 0;
}

// A height of 1 passes the size check and stays 1 through every halving, so only the width decides
// the number of levels.
int gluBuild1DMipmaps(GLenum target, GLint internalFormat, GLint width, GLenum format, GLenum type, const void* data) {
  return BuildMipmaps(true, target, internalFormat, {width, 1}, format, type, data);
}

int gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLint width, GLint height, GLenum format, GLenum type,
                      const void* data) {
  return BuildMipmaps(false, target, internalFormat, {width, height}, format, type, data);
}
