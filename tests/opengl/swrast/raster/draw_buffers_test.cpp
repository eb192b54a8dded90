// Every buffer that the draw buffers name gets the fragments, each blended with what it holds: front and back, both
// eyes of a stereo format, and several draw buffers.
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

class DrawnBuffers : public SoftwareRaster {
 protected:
  void StartWith(bool stereo) {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.format.stereo = stereo;
    description.format.auxBuffers = 2;
    Start(description);
  }

  // Before the draw each buffer holds a red of its own: 1 front left, 2 back left, 3 front right, 4 back right, 5 and 6
  // the auxiliary buffers.
  void FillEachBuffer(bool stereo) {
    std::vector<std::pair<GLenum, int>> fills{{GL_FRONT_LEFT, 1}, {GL_BACK_LEFT, 2}, {GL_AUX0, 5}, {GL_AUX1, 6}};
    if (stereo) fills.insert(fills.end(), {{GL_FRONT_RIGHT, 3}, {GL_BACK_RIGHT, 4}});
    for (const auto& [buffer, red] : fills) {
      glDrawBuffer(buffer);
      glClearColor(red / 255.0f, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }

  // In the order of FillEachBuffer; 0 for a buffer that the format lacks.
  std::vector<int> Reds(bool stereo) {
    gl::Drawable& d = drawable();
    const auto red = [&](const gl::DrawableBuffer* buffer) -> int {
      return buffer ? Read(*buffer, 5, 5) >> 16 & 0xFF : 0;
    };
    return {
        red(d.frontLeft), red(d.backLeft), red(stereo ? d.frontRight : nullptr), red(stereo ? d.backRight : nullptr),
        red(&d.aux[0]),   red(&d.aux[1])};
  }
};

TEST_F(DrawnBuffers, EachBufferBlendsWithItsOwnPixels) {
  struct Case {
    bool stereo;
    std::vector<GLenum> drawBuffers;  // one for glDrawBuffer, more for glDrawBuffersZRV
    std::vector<int> reds;
  };
  const Case kCases[]{
      {false, {GL_FRONT_AND_BACK}, {11, 12, 0, 0, 5, 6}},
      {true, {GL_FRONT}, {11, 2, 13, 4, 5, 6}},
      {true, {GL_BACK}, {1, 12, 3, 14, 5, 6}},
      {true, {GL_FRONT_AND_BACK}, {11, 12, 13, 14, 5, 6}},
      {true, {GL_BACK_RIGHT}, {1, 2, 3, 14, 5, 6}},
      {false, {GL_BACK_LEFT, GL_AUX0, GL_AUX1}, {1, 12, 0, 0, 15, 16}},
      {false, {GL_NONE, GL_AUX1}, {1, 2, 0, 0, 5, 16}},
  };
  const std::pair<const char*, std::function<void()>> kDraws[]{
      {"polygon", [] { Cover(); }},
      {"point",
       [] {
         Draw(GL_POINTS, {{5.5f, 5.5f}});
       }},
      {"pixels",
       [] {
         const uint32_t pixel = 0x000A0000;
         glRasterPos2i(5, 5);
         glDrawPixels(1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
       }},
  };
  for (const Case& c : kCases) {
    for (const auto& [kind, draw] : kDraws) {
      StartWith(c.stereo);
      FillEachBuffer(c.stereo);
      if (c.drawBuffers.size() == 1) {
        glDrawBuffer(c.drawBuffers[0]);
      } else {
        gl::glDrawBuffersZRV(static_cast<GLsizei>(c.drawBuffers.size()), c.drawBuffers.data());
      }
      ASSERT_EQ(glGetError(), GL_NO_ERROR);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glColor4ub(10, 0, 0, 0);
      draw();
      EXPECT_EQ(Reds(c.stereo), c.reds) << "case " << (&c - kCases) << ", " << kind;
    }
  }
}

}  // namespace
}  // namespace zrv::test
