// A small window, and shorthand for moving pixels in and out of it.
#pragma once

#include <gmock/gmock.h>

#include <vector>

#include "opengl/base/vector.h"
#include "opengl/core/transform/viewport.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

// Each test begins in an 8 by 8 window of the usual format; Restart replaces that with another
// format or width, and Read sizes its buffer from the rectangle it is given.
class PixelTest : public GlTest {
 protected:
  static constexpr int kSize = 8;
  using Bytes = std::vector<uint8_t>;
  using Words = std::vector<uint32_t>;

  PixelTest() { Restart(UsualFormat()); }

  void Restart(const gl::DrawableFormat& format, int width = kSize) {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.format = format;
    Recreate(description, width, kSize);
    // Rows are packed without padding. Under GL's default alignment of 4, a 3 by 2 read of GL_RED
    // would write 7 bytes into the 6 that Read allots.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }

  static gl::DrawableFormat Rgb565() {
    return {gl::ColorModeFormat{.rgba = true}, gl::ChannelFormat{.redBits = 5,
                                                                 .greenBits = 6,
                                                                 .blueBits = 5,
                                                                 .redMask = 0xF800,
                                                                 .greenMask = 0x07E0,
                                                                 .blueMask = 0x001F,
                                                                 .colorBits = 16}};
  }

  void MoveTo(float x, float y, float z = 0.0f) { gl::CoreWindowPos3(ctx(), x, y, z); }

  // The caller matches T and components to the format and type: a packed type puts a whole pixel
  // in one element, so 1 is right, while GL_RGBA bytes need 4.
  template <typename T>
  std::vector<T> Read(gl::WindowRect rect, GLenum format, GLenum type, int components = 1) {
    std::vector<T> pixels(rect.width * rect.height * components);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, format, type, pixels.data());
    return pixels;
  }
  Bytes ReadRed(gl::WindowRect rect) { return Read<uint8_t>(rect, GL_RED, GL_UNSIGNED_BYTE); }
  Words ReadAll() { return Read<uint32_t>({0, 0, kSize, kSize}, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV); }

  // No two bytes of the first 64 pixels are the same.
  static Bytes Pattern(size_t bytes) {
    Bytes pattern(bytes);
    // As 37 is odd, i * 37 takes all 256 byte values before it repeats; i / 256 then shifts the
    // next run, so byte 0 is 11 and byte 256 is 12.
    for (size_t i = 0; i < bytes; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + i / 256 + 11);
    return pattern;
  }

  void DrawPattern() {
    glPixelZoom(1, 1);
    MoveTo(0, 0);
    glDrawPixels(kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, Pattern(kSize * kSize * 4).data());
  }
};

}  // namespace zrv::test
