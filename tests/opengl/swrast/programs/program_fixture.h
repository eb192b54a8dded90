// A software context whose vertex coordinates are window coordinates, with what the tests of programs share: the
// colour of a pixel in [0, 1], and quads of one colour and one set of texture coordinates.
#pragma once

#include <algorithm>
#include <string>

#include "opengl/base/vector.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {

class ProgramRaster : public SoftwareRaster {
 protected:
  // Red, green, blue and alpha of a pixel.
  gl::Vec4 ColorAt(int x, int y) {
    const uint32_t pixel = Pixel(x, y);
    return {(pixel >> 16 & 0xFF) / 255.0f, (pixel >> 8 & 0xFF) / 255.0f, (pixel & 0xFF) / 255.0f,
            (pixel >> 24) / 255.0f};
  }

  void ExpectColor(int x, int y, const gl::Vec4& expected, const std::string& what) {
    const gl::Vec4 actual = ColorAt(x, y);
    for (size_t c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual[c], std::clamp(expected[c], 0.0f, 1.0f), 1.5f / 255) << what << ", component " << c;
    }
  }

  std::vector<uint32_t> BackPixels() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  }

  // The whole window in one colour and with the same coordinates in set 0 everywhere.
  static void CoverWith(const gl::Vec4& color, const gl::Vec4& strq = {0, 0, 0, 1}, float z = 0.5f) {
    glColor4fv(color.data());
    gl::glMultiTexCoord4fvARB(GL_TEXTURE0_ARB, strq.data());
    Cover(z);
  }

  // A texture of `width` by 1 texels, given as RGBA bytes, on a unit.
  static void DefineTexture(GLenum unit, std::initializer_list<uint32_t> texels) {
    gl::glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, unit - GL_TEXTURE0_ARB + 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(texels.size()), 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 std::data(texels));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    gl::glActiveTextureARB(GL_TEXTURE0_ARB);
  }
};

}  // namespace zrv::test
