// One program drawn twice: by the first generation's layer on the card's own 3D engine, and by the software
// rasteriser. The two pictures must agree, and a wrong word in the hardware's buffer must show.
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <functional>

#include "examples/showcase/mesh.h"
#include "examples/showcase/scene.h"
#include "platform/adapter/adapter.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 200, 150};
// At most this share of pixels may differ by more than kTolerance in a channel.
constexpr double kMostDiffering = 0.01;
constexpr int kTolerance = 3;

double ShareDiffering(const sim::Image& a, const sim::Image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
    };
    differing += std::max({apart(0), apart(8), apart(16)}) > kTolerance;
  }
  return static_cast<double>(differing) / a.pixels.size();
}

using Program = std::function<void(int width, int height)>;

class TwoRoads : public WglTest {
 protected:
  TwoRoads() { config.mode = {640, 480, 32, 60}; }

  // The window's picture after one frame of the program, drawn by the card or by the processor.
  sim::Image Picture(bool hardware, const Program& program) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(kArea);
    program(kArea.width, kArea.height);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    sim::Image picture = WindowImage();
    ShutDown();
    return picture;
  }

  void ExpectTheRoadsAgree(const Program& program) {
    const sim::Image software = Picture(false, program);
    const sim::Image hardware = Picture(true, program);
    EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
    EXPECT_GT(std::ranges::count_if(hardware.pixels, [&](uint32_t pixel) { return pixel != hardware.pixels[0]; }),
              hardware.pixels.size() / 4)
        << "the picture is nearly empty";
  }

  // The hardware's picture when each word written to `index` that `pick` chooses is changed by `change`. The words
  // are found packet by packet; `previous` is what the register before it was last given, and `since` counts the
  // words that `index` has had since then.
  using Pick = bool (*)(uint32_t word, uint32_t previous, uint32_t since);
  sim::Image PictureWithRegisterChanged(const Program& program, uint32_t index, Pick pick, uint32_t (*change)(uint32_t)) {
    size_t changed = 0;
    uint32_t previous = 0;
    uint32_t since = 0;
    Set(gl::setting::kForceSoftware, 0);
    Start(kArea);
    machine().adapter().commandProcessor().Rewrite([&](std::span<uint32_t> stream) {
      const auto visit = [&](uint32_t target, uint32_t& word) {
        if (target == index && pick(word, previous, since++)) {
          word = change(word);
          ++changed;
        }
        if (target == index - 1) {
          previous = word;
          since = 0;
        }
      };
      for (size_t at = 0; at < stream.size();) {
        const uint32_t header = stream[at];
        const uint32_t kind = header >> 30;
        const size_t words = kind == 2 ? 0 : kind == 1 ? 2 : (header >> 16 & 0x3FFF) + 1;
        if (at + words >= stream.size()) break;
        for (size_t i = 0; i < words; ++i) {
          if (kind == 0) visit((header & 0x1FFF) + (header & 0x8000 ? 0 : i), stream[at + 1 + i]);
          if (kind == 1) visit(i == 0 ? header & 0x7FF : header >> 11 & 0x7FF, stream[at + 1 + i]);
        }
        at += 1 + words;
      }
    });
    program(kArea.width, kArea.height);
    EXPECT_TRUE(SwapBuffers(dc()));
    sim::Image picture = WindowImage();
    machine().adapter().commandProcessor().Rewrite(nullptr);
    EXPECT_GT(changed, 0u) << "no such word was emitted";
    ShutDown();
    return picture;
  }
};

void Showcase(int width, int height) {
  const showcase::Scene scene;
  scene.Draw(width, height, 0);
}

// Directional, point and spot lights on spheres; linear fog; a stencilled window in a wall; blended glass in front.
void LitFoggedStencilledScene(int width, int height) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.75f);
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.55, 0.55, -0.41, 0.41, 1, 30);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -5);

  // Only the round window lets the lit spheres through.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0, 0, 0);
  for (int i = 0; i <= 48; ++i) glVertex3f(2.3f * std::cos(i * 0.1309f), 1.3f * std::sin(i * 0.1309f), 0);
  glEnd();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

  const GLfloat ambient[] = {0.15f, 0.15f, 0.2f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat sun[] = {-0.5f, 0.8f, 0.6f, 0}, sunColour[] = {0.8f, 0.7f, 0.5f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sunColour);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sunColour);
  const GLfloat lamp[] = {1.5f, -0.5f, 1.5f, 1}, lampColour[] = {0.3f, 0.6f, 0.9f, 1};
  glLightfv(GL_LIGHT1, GL_POSITION, lamp);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, lampColour);
  glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.3f);
  const GLfloat spot[] = {-1.5f, 1.5f, 1.2f, 1}, spotColour[] = {1, 0.4f, 0.3f, 1}, down[] = {1, -1, -1.2f};
  glLightfv(GL_LIGHT2, GL_POSITION, spot);
  glLightfv(GL_LIGHT2, GL_DIFFUSE, spotColour);
  glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, down);
  glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 30);
  glLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 4);
  const GLfloat gloss[] = {0.6f, 0.6f, 0.6f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, gloss);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24);
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) glEnable(light);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 3.5f);
  glFogf(GL_FOG_END, 9);
  const GLfloat haze[] = {0.3f, 0.3f, 0.35f, 1};
  glFogfv(GL_FOG_COLOR, haze);

  const GLfloat colours[][4] = {{0.9f, 0.3f, 0.2f, 1}, {0.3f, 0.8f, 0.4f, 1}, {0.4f, 0.5f, 0.9f, 1}};
  for (int i = 0; i < 9; ++i) {
    glPushMatrix();
    glTranslatef(-1.6f + 1.6f * (i % 3), -0.9f + 0.9f * (i / 3), -1.5f * (i % 2) - 0.6f * (i / 3));
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colours[i % 3]);
    sphere.DrawFromArrays();
    glPopMatrix();
  }

  // A pane of tinted glass across the lower half, in front of everything.
  glDisable(GL_LIGHTING);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glColor4f(0.9f, 0.8f, 0.3f, 0.4f);
  glVertex3f(-2.4f, -1.8f, 1);
  glColor4f(0.2f, 0.9f, 0.8f, 0.6f);
  glVertex3f(2.4f, -1.8f, 1);
  glVertex3f(2.4f, -0.2f, 1);
  glColor4f(0.9f, 0.8f, 0.3f, 0.4f);
  glVertex3f(-2.4f, -0.2f, 1);
  glEnd();
}

TEST_F(TwoRoads, TheShowcaseLooksTheSame) { ExpectTheRoadsAgree(Showcase); }

TEST_F(TwoRoads, ALitFoggedStencilledBlendedSceneLooksTheSame) { ExpectTheRoadsAgree(LitFoggedStencilledScene); }

TEST_F(TwoRoads, AChangedBlendFactorShows) {
  constexpr uint32_t kBlendControl = 0x708;
  constexpr uint32_t kSourceAlpha = 38;
  constexpr uint32_t kOne = 33;
  const sim::Image software = Picture(false, LitFoggedStencilledScene);
  const sim::Image changed = PictureWithRegisterChanged(
      LitFoggedStencilledScene, kBlendControl,
      [](uint32_t word, uint32_t, uint32_t) { return (word >> 16 & 0x3F) == kSourceAlpha; },
      [](uint32_t word) { return (word & ~0x3F0000u) | kOne << 16; });
  EXPECT_GT(ShareDiffering(changed, software), kMostDiffering);
}

// The first entry of the combined modelview and projection matrix, whose rows are loaded from vector 16 on.
TEST_F(TwoRoads, AChangedMatrixEntryShows) {
  constexpr uint32_t kVectorData = 0x881;
  constexpr uint32_t kCombinedMatrixIndex = 4 << 2 | 0x10000;
  const sim::Image software = Picture(false, LitFoggedStencilledScene);
  const sim::Image changed = PictureWithRegisterChanged(
      LitFoggedStencilledScene, kVectorData,
      [](uint32_t, uint32_t index, uint32_t since) { return index == kCombinedMatrixIndex && since == 0; },
      [](uint32_t word) { return std::bit_cast<uint32_t>(std::bit_cast<float>(word) * 1.3f); });
  EXPECT_GT(ShareDiffering(changed, software), kMostDiffering);
}

}  // namespace
}  // namespace zrv::test
