// A context whose vertex coordinates are window coordinates, and a look at its buffers that bypasses the driver.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "opengl/base/vector.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using Picture = std::vector<std::string>;

// Gives raster tests a software-rendered context and reads the results straight from the
// drawable's memory. The constructor calls Start, so a test has a context at once; calling Start
// again recreates it and sets the projection anew. Drawing goes through GL, while the pixel
// readers all end in Read, which counts y from the bottom as GL does.
class SoftwareRaster : public GlTest {
 protected:
  static constexpr int kSize = 32;
  static constexpr uint32_t kWhite = 0xFFFFFFFF;

  SoftwareRaster() { Start(); }

  // A vertex's z is its window depth.
  void Start(const gl::DrawableFormat& format = UsualFormat(), int width = kSize, int height = kSize) {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.format = format;
    Start(description, width, height);
  }

  void Start(gl::ContextDescription description, int width = kSize, int height = kSize) {
    description.settings.forceSoftware = true;
    Recreate(description, width, height);
    glMatrixMode(GL_PROJECTION);
    // With near 0 and far -1 the clip z is 2z - 1, which the default depth range turns back into
    // z: 0.25 becomes -0.5, then 0.25.
    glOrtho(0, width, 0, height, 0, -1);
    glMatrixMode(GL_MODELVIEW);
  }

  static void Draw(GLenum mode, std::initializer_list<gl::Vec3> vertices) {
    glBegin(mode);
    for (const gl::Vec3& vertex : vertices) glVertex3fv(vertex.data());
    glEnd();
  }

  // Spans kSize whatever size Start was given, so a larger window is covered only in part.
  static void Cover(float z = 0.5f) { Draw(GL_QUADS, {{0, 0, z}, {kSize, 0, z}, {kSize, kSize, z}, {0, kSize, z}}); }

  // Every fragment adds one to red.
  static void CountFragments() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4ub(1, 0, 0, 0);
  }

  template <typename Word = uint32_t>
  Word Read(const gl::DrawableBuffer& buffer, int x, int y) {
    Word word{};
    // Rows lie top first: in a buffer 32 high, y = 0 reads row 31. Word needs at least
    // bytesPerPixel bytes.
    std::memcpy(&word, buffer.base + (buffer.height - 1 - y) * buffer.pitchBytes + x * buffer.bytesPerPixel,
                buffer.bytesPerPixel);
    return word;
  }

  uint32_t Pixel(int x, int y) { return Read(*drawable().backLeft, x, y); }
  int Red(int x, int y) { return Pixel(x, y) >> 16 & 0xFF; }
  int Alpha(int x, int y) { return Pixel(x, y) >> 24; }
  // Depth and stencil share one word, depth in the low 24 bits.
  uint32_t Depth(int x, int y) { return Read(*drawable().depth, x, y) & 0xFFFFFF; }
  int Stencil(int x, int y) { return Read(*drawable().depth, x, y) >> 24; }

  // The red of a rectangle, top row first: '.' for 0, a digit up to 9, then '#'.
  Picture Reds(const gl::WindowRect& area) {
    Picture rows;
    for (int y = area.y + area.height - 1; y >= area.y; --y) {
      std::string& row = rows.emplace_back();
      for (int x = area.x; x < area.x + area.width; ++x) row += ".123456789#"[std::min(Red(x, y), 10)];
    }
    return rows;
  }

  std::vector<int> AllReds() {
    std::vector<int> reds;
    // Bottom row first, unlike Reds: pixel (x, y) is at y * width + x.
    for (int y = 0; y < drawable().height; ++y) {
      for (int x = 0; x < drawable().width; ++x) reds.push_back(Red(x, y));
    }
    return reds;
  }

  int LitPixels() {
    return std::ranges::count_if(AllReds(), [](int red) { return red != 0; });
  }
};

}  // namespace zrv::test
