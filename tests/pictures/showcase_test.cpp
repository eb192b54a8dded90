// The showcase scene through the whole stack, as the monitor shows it.
#include <gmock/gmock.h>

#include "examples/showcase/scene.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/win32.h"
#include "tests/pictures/known_fields.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

// Draws one scene through a simulated machine and compares the resulting window images, with each
// other or with what OpenGL reads back. A fixture takes its road from the test parameter and sets
// the configuration before the window opens. Open starts the window and then builds the scene,
// Present draws, swaps and returns the window's pixels, and Close undoes both in reverse. Images
// are held by value, so a picture from one run can be compared after Close and a second Open. A
// last fixture watches the draws that reach the card instead of the picture.
constexpr WindowArea kArea = {40, 30, 160, 120};

// The share of pixels in which a channel differs by more than the tolerance.
double ShareDiffering(const sim::Image& a, const sim::Image& b, int tolerance = 0) {
  // Only the low three bytes count. The loop follows a's size, and at() throws if b has fewer
  // pixels.
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
    };
    differing += std::max({apart(0), apart(8), apart(16)}) > tolerance;
  }
  return static_cast<double>(differing) / a.pixels.size();
}

// Drawn by the software rasteriser, or by the card's own 3D engine of the first, second or third generation.
struct Road {
  bool card;
  sim::Generation generation;
  // Becomes the test's name suffix, so it must be unique within a suite and hold only letters,
  // digits or underscores.
  const char* name;
};

class Showcase : public WglTest, public ::testing::WithParamInterface<Road> {
 protected:
  Showcase() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, GetParam().card ? 0 : 1);
  }

  void Open(const WindowArea& area = kArea) {
    Start(area);
    scene_.emplace();
  }

  void Close() {
    // The scene goes first, while the window and context it was built in still exist.
    scene_.reset();
    ShutDown();
  }

  void TearDown() override { Close(); }

  void Draw() {
    // The size is asked for at each draw, so a frame after a Move fits the new client area. The
    // last argument to the scene stays 0, so that frames can be compared.
    RECT client;
    GetClientRect(window().handle(), &client);
    scene_->Draw(client.right, client.bottom, 0);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  sim::Image Present() {
    Draw();
    EXPECT_TRUE(SwapBuffers(dc()));
    if (GetParam().card) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    return WindowImage();
  }

 private:
  std::optional<showcase::Scene> scene_;
};

// What one frame of a context shows, on every road.
class ShowcaseFrame : public Showcase {};

TEST_P(ShowcaseFrame, TheScreenShowsWhatGlReadPixelsReads) {
  Open();
  Draw();
  std::vector<std::array<uint8_t, 4>> read(kArea.width * kArea.height);
  // Read before the swap, after which the back buffer's contents are undefined. A row is 160 * 4 =
  // 640 bytes, so the default pack alignment of 4 adds no padding.
  glReadPixels(0, 0, kArea.width, kArea.height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  SwapBuffers(dc());

  sim::Image expected{kArea.width, kArea.height};
  // OpenGL returns the bottom row first and the window image starts at the top, so the rows are
  // taken from 119 down to 0.
  for (int y = kArea.height; y-- > 0;) {
    for (auto [r, g, b, a] : std::span(read).subspan(y * kArea.width, kArea.width))
      expected.pixels.push_back(r << 16 | g << 8 | b);
  }
  EXPECT_EQ(ShareDiffering(WindowImage(), expected), 0);

  // Two blank pictures would agree as well, so this asks for the knot's colour: 0xD4AF37, with red
  // 212 and blue 55, counts.
  const auto isGold = [](uint32_t pixel) { return pixel >> 16 > 200 && (pixel & 0xFF) < 60; };
  EXPECT_GT(std::ranges::count_if(expected.pixels, isGold), 200) << "the knot is missing";
}

// Each of the tests that hold a showcase frame against another draws only the frames that its comparison needs, so
// that they run side by side.
TEST_P(ShowcaseFrame, ASecondRunGivesTheSamePicture) {
  Open();
  const sim::Image first = Present();
  Close();
  Open();
  EXPECT_EQ(ShareDiffering(Present(), first), 0);
}

TEST_P(ShowcaseFrame, SixteenBitsGiveTheSamePicture) {
  Open();
  const sim::Image first = Present();
  Close();
  config.mode.bitsPerPixel = 16;
  Open();
  // A channel may be off by 24, about three steps of a 5-bit channel, and fewer than 96 of the
  // 19200 pixels may exceed that.
  EXPECT_LT(ShareDiffering(Present(), first, 24), 0.005);
}

TEST_P(Showcase, SurvivesAMove) {
  Open();
  const sim::Image first = Present();
  window().Move({301, 217, kArea.width, kArea.height});
  EXPECT_EQ(ShareDiffering(Present(), first), 0);
}

TEST_P(Showcase, SurvivesAResizeAndTheWayBack) {
  Open();
  const sim::Image first = Present();
  window().Move({0, 0, 220, 90});
  // Draws a frame at the other size, so that the way back starts from a window really used at 220
  // by 90.
  Present();
  window().Move(kArea);
  EXPECT_EQ(ShareDiffering(Present(), first), 0);
}

TEST_P(Showcase, ResizedDrawsWhatAWindowMadeAtThatSizeDraws) {
  Open();
  Present();
  window().Move({0, 0, 220, 90});
  const sim::Image resized = Present();
  Close();
  Open({100, 100, 220, 90});
  EXPECT_EQ(ShareDiffering(Present(), resized), 0);
}

TEST_P(Showcase, SurvivesModeChanges) {
  Open();
  const sim::Image first = Present();
  ASSERT_EQ(machine().win32().ChangeMode(0, {800, 600, 32, 60}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ShareDiffering(Present(), first), 0);
  ASSERT_EQ(machine().win32().ChangeMode(0, {640, 480, 16, 60}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_LT(ShareDiffering(Present(), first, 24), 0.005);
}

TEST_P(Showcase, AWindowInFrontKeepsItsPixels) {
  Open();
  sim::Image expected = Present();
  window().Move({200, 200, kArea.width, kArea.height});
  const TestWindow cover({260, 180, 50, 70});
  const sim::Image before = Screen();

  // The cover spans x 260 to 309 and y 180 to 249 on the screen. Relative to the window at (200,
  // 200) that is columns 60 to 109 and rows 0 to 49, where the cover's own pixels must remain.
  for (uint32_t y = 0; y < 50; ++y) {
    for (uint32_t x = 60; x < 110; ++x) expected.pixels[y * kArea.width + x] = before.At(200 + x, 200 + y);
  }
  EXPECT_EQ(ShareDiffering(Present(), expected), 0);
  // The pixel just left of the window must stay untouched too.
  EXPECT_EQ(Screen().At(199, 200), before.At(199, 200));
}

// Only the card's road sends the card the draws that this counts.
class CardShowcase : public Showcase {};

TEST_P(CardShowcase, TheHardwareGetsEveryTriangleOfTheKnot) {
  Open();
  // Keys match only on exactly equal floats with the corners in the same order, so the size must
  // be that of the scene's knot.
  const showcase::Mesh knot = showcase::Mesh::Knot(0.26f);
  std::map<std::array<float, 9>, int> timesDrawn;
  for (size_t i = 0; i < knot.indices.size(); i += 3) {
    const auto corner = [&](size_t n) { return knot.vertices[knot.indices[i + n]].position; };
    timesDrawn[std::bit_cast<std::array<float, 9>>(std::array{corner(0), corner(1), corner(2)})] = 0;
  }

  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    for (const auto& vertices : draw.Primitives()) {
      // This also keeps the key in bounds: four vertices would write 12 floats into 9.
      if (vertices.size() != 3) continue;  // The second generation's quads and polygons come whole.
      std::array<float, 9> key{};
      for (size_t i = 0; i < 3 * vertices.size(); ++i) key[i] = vertices[i / 3].position[i % 3];
      if (const auto triangle = timesDrawn.find(key); triangle != timesDrawn.end()) ++triangle->second;
    }
  });
  Present();
  // The callback refers to the local map, so it is removed before the map goes out of scope.
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_EQ(std::ranges::count_if(timesDrawn, [](const auto& each) { return each.second != 2; }), 0)
      << "once in the air and once in the pool";
}

constexpr Road kSoftware{false, sim::Generation::kG1, "SoftwareRasteriser"};
constexpr Road kCard{true, sim::Generation::kG1, "Card"};
constexpr Road kSecondGenerationCard{true, sim::Generation::kG2, "SecondGenerationCard"};
constexpr Road kThirdGenerationCard{true, sim::Generation::kG3, "ThirdGenerationCard"};
constexpr Road kFourthGenerationCard{true, sim::Generation::kG4, "FourthGenerationCard"};

// The fourth generation's card reports its vertices as its programs leave them, in clip coordinates, which the knot's
// triangles cannot be matched against.

INSTANTIATE_TEST_SUITE_P(Roads, Showcase,
                         ::testing::Values(kSoftware, kCard, kSecondGenerationCard, kThirdGenerationCard,
                                           kFourthGenerationCard),
                         [](const auto& info) { return std::string(info.param.name); });
// A derived fixture does not inherit its base's instantiation, so each suite needs one of its own.
INSTANTIATE_TEST_SUITE_P(Roads, ShowcaseFrame,
                         ::testing::Values(kSoftware, kCard, kSecondGenerationCard, kThirdGenerationCard,
                                           kFourthGenerationCard),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Road, CardShowcase, ::testing::Values(kCard, kSecondGenerationCard, kThirdGenerationCard),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
