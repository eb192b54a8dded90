// Every buffer that the draw buffers name gets the fragments, each blended with what it holds: front and back, both
// eyes of a stereo format, and several draw buffers; under a fragment program that writes several colours, draw
// buffer n gets colour n.
#include <string>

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

// Output n of a program goes to the buffers of draw buffer n, on spans, on points and where the program gives the
// depth; a program that writes one colour gives it to them all.
TEST_F(DrawnBuffers, EachDrawBufferTakesTheProgramsOutputOfItsNumber) {
  struct Case {
    std::vector<GLenum> drawBuffers;
    std::vector<int> reds;
  };
  const Case kCases[]{
      {{GL_BACK_LEFT, GL_AUX0, GL_AUX1}, {1, 12, 0, 0, 25, 36}},
      {{GL_NONE, GL_AUX1}, {1, 2, 0, 0, 5, 26}},
      {{GL_FRONT_LEFT, GL_BACK_LEFT}, {11, 22, 0, 0, 5, 6}},
      {{GL_AUX1}, {1, 2, 0, 0, 5, 16}},
  };
  const std::string outputs =
      "MOV result.color[0], {0.0392157, 0, 0, 0}; MOV result.color[1], {0.0784314, 0, 0, 0};"
      "MOV result.color[2], {0.117647, 0, 0, 0};";
  const std::pair<const char*, std::string> kPrograms[]{
      {"colours", outputs},
      {"colours and depth", outputs + "MOV result.depth.z, 0.25;"},
  };
  const std::pair<const char*, std::function<void()>> kDraws[]{
      {"polygon", [] { Cover(); }},
      {"point",
       [] {
         Draw(GL_POINTS, {{5.5f, 5.5f}});
       }},
  };
  for (const Case& c : kCases) {
    for (const auto& [name, body] : kPrograms) {
      for (const auto& [kind, draw] : kDraws) {
        StartWith(false);
        FillEachBuffer(false);
        gl::glDrawBuffersZRV(static_cast<GLsizei>(c.drawBuffers.size()), c.drawBuffers.data());
        const std::string text = "!!ARBfp1.0 OPTION ZRV_draw_buffers;" + body + "END";
        gl::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                               text.data());
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        ASSERT_EQ(glGetError(), GL_NO_ERROR);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        draw();
        EXPECT_EQ(Reds(false), c.reds) << "case " << (&c - kCases) << ", " << name << ", " << kind;
      }
    }
  }
  // A smoothed primitive's coverage weighs every output alike: along a row through its edge, what each of two
  // buffers gained keeps the ratio of the outputs' reds, 1 to 3.
  const std::pair<const char*, std::function<void()>> kSmoothed[]{
      {"line",
       [] {
         glEnable(GL_LINE_SMOOTH);
         glLineWidth(3);
         Draw(GL_LINES, {{2.3f, 5.3f}, {30.7f, 5.6f}});
       }},
      {"point",
       [] {
         glEnable(GL_POINT_SMOOTH);
         glPointSize(7);
         Draw(GL_POINTS, {{10.3f, 5.4f}});
       }},
      {"polygon",
       [] {
         glEnable(GL_POLYGON_SMOOTH);
         Draw(GL_TRIANGLES, {{1.2f, 2.3f}, {30.6f, 7.8f}, {2.1f, 9.7f}});
       }},
  };
  for (const auto& [kind, draw] : kSmoothed) {
    StartWith(false);
    glClearColor(0, 0, 0, 0);
    for (const GLenum buffer : {GL_BACK_LEFT, GL_AUX0}) {
      glDrawBuffer(buffer);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    const GLenum buffers[]{GL_BACK_LEFT, GL_AUX0};
    gl::glDrawBuffersZRV(2, buffers);
    const std::string text =
        "!!ARBfp1.0 OPTION ZRV_draw_buffers; MOV result.color[0], {0.25, 0, 0, 1}; "
        "MOV result.color[1], {0.75, 0, 0, 1}; END";
    gl::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw();
    int partial = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int first = Read(*drawable().backLeft, x, y) >> 16 & 0xFF;
        const int second = Read(drawable().aux[0], x, y) >> 16 & 0xFF;
        EXPECT_NEAR(second, 3 * first, 3) << kind << " at " << x << ", " << y;
        partial += first > 4 && first < 60;
      }
    }
    EXPECT_GT(partial, 0) << kind << ": no pixel is partly covered";
  }

  // One colour for all.
  StartWith(false);
  FillEachBuffer(false);
  const GLenum buffers[]{GL_BACK_LEFT, GL_AUX0};
  gl::glDrawBuffersZRV(2, buffers);
  const std::string text = "!!ARBfp1.0 MOV result.color, {0.0392157, 0, 0, 0}; END";
  gl::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                         text.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  Cover();
  EXPECT_EQ(Reds(false), (std::vector<int>{1, 12, 0, 0, 15, 6}));
}

}  // namespace
}  // namespace zrv::test
