// The example scenes on a second-generation board, frame after frame, with the recorder of repeated frames in place:
// the card decodes every frame as it decoded the second. (Neither example is recorded: the showcase clears twice a
// frame, between parts of different sizes, and the quadrics are too small a frame.) A scene of lit spheres, large
// enough to be recorded, is replayed from the fourth frame on the second and the third generation's boards, and gives
// the card the same primitives and picture in every frame as it does with the recorder off, a vertex moved in one
// frame included.
#include <gmock/gmock.h>

#include "examples/showcase/mesh.h"
#include "opengl/base/driver.h"
#include "opengl/state/settings.h"

#include "examples/quadrics/scene.h"
#include "examples/showcase/scene.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/win32.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 160, 120};

struct Frame {
  std::vector<sim::Draw> draws;
};

bool SameVertices(const std::vector<sim::Draw>& a, const std::vector<sim::Draw>& b) {
  std::vector<sim::DrawVertex> left, right;
  for (const sim::Draw& draw : a) std::ranges::copy(draw.vertices, std::back_inserter(left));
  for (const sim::Draw& draw : b) std::ranges::copy(draw.vertices, std::back_inserter(right));
  const auto same = [](const sim::DrawVertex& x, const sim::DrawVertex& y) {
    return x.position == y.position && x.colour == y.colour && x.normal == y.normal && x.texCoord == y.texCoord;
  };
  return std::ranges::equal(left, right, same);
}

class RepeatedScenes : public WglTest {
 protected:
  RepeatedScenes() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = sim::Generation::kG2;
  }

  void SetUp() override {
    Start(kArea);
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { frame_.draws.push_back(draw); });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    ShutDown();
  }

  Frame Present(const std::function<void(int, int)>& draw) {
    frame_ = {};
    draw(kArea.width, kArea.height);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    glFinish();
    return std::exchange(frame_, {});
  }

  void ExpectReplaysDecodeAsStreamed(const std::function<void(int, int)>& draw) {
    Present(draw);  // The first frame also makes what the scene keeps.
    const Frame streamed = Present(draw);
    ASSERT_FALSE(streamed.draws.empty());
    for (int frame = 3; frame <= 7; ++frame) {
      SCOPED_TRACE(frame);
      const Frame seen = Present(draw);
      EXPECT_TRUE(SameVertices(seen.draws, streamed.draws));
    }
  }

 private:
  Frame frame_;
};

TEST_F(RepeatedScenes, TheShowcaseDecodesTheSameInEveryFrame) {
  showcase::Scene scene;
  ExpectReplaysDecodeAsStreamed([&](int width, int height) { scene.Draw(width, height, 0); });
}

TEST_F(RepeatedScenes, TheQuadricsDecodeTheSameInEveryFrame) {
  quadrics::Scene scene;
  ExpectReplaysDecodeAsStreamed([&](int width, int height) { scene.Draw(width, height); });
}

// Five lit spheres, each vertex by vertex (about 0x25000 words a frame, under one clear), and a strip of coloured
// squares in front. `moved` is the index of a vertex of the middle sphere that is drawn elsewhere, or -1.
void Spheres(const showcase::Mesh& sphere, int width, int height, int moved) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.55, 0.55, -0.41, 0.41, 1, 30);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -7);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  for (int s = 0; s < 5; ++s) {
    glPushMatrix();
    glTranslatef(-2.4f + 1.2f * s, s % 2 == 0 ? 0.4f : -0.2f, 0);
    glRotatef(25.0f * s, 1, 1, 0);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < sphere.indices.size(); ++i) {
      const auto& [position, normal] = sphere.vertices[sphere.indices[i]];
      glNormal3f(normal.x, normal.y, normal.z);
      const float nudge = s == 2 && static_cast<int>(i) == moved ? 0.6f : 0;
      glVertex3f(position.x + nudge, position.y + nudge, position.z);
    }
    glEnd();
    glPopMatrix();
  }
  glDisable(GL_LIGHTING);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 40; ++i) {
    glColor3f(i / 40.0f, 1 - i / 40.0f, 0.5f);
    glVertex3f(-2 + i * 0.1f, -1.8f, 1);
    glVertex3f(-2 + i * 0.1f, -1.5f, 1);
  }
  glEnd();
}

// What the card drew in one frame: each point, line, triangle or quad with its vertices' positions and colours, and
// the window's picture; and how many calls of recordings the application's streams held.
struct Shown {
  std::vector<std::vector<std::array<float, 8>>> primitives;
  sim::Image picture;
  uint32_t calls = 0;
};

// Where two frames' primitives first part, or nothing when they do not.
std::string FirstDifference(const std::vector<std::vector<std::array<float, 8>>>& seen,
                            const std::vector<std::vector<std::array<float, 8>>>& expected) {
  const auto [at, _] = std::ranges::mismatch(seen, expected);
  if (at == seen.end() && seen.size() == expected.size()) return "";
  const size_t index = static_cast<size_t>(at - seen.begin());
  std::string text = "primitive " + std::to_string(index) + " of " + std::to_string(seen.size()) + " (expected " +
                     std::to_string(expected.size()) + "):";
  const auto print = [&](const auto& primitives) {
    text += " {";
    if (index < primitives.size()) {
      for (const auto& v : primitives[index]) {
        text += " (";
        for (float f : v) text += std::to_string(f) + " ";
        text += ")";
      }
    }
    text += " }";
  };
  print(seen);
  text += " for";
  print(expected);
  return text;
}

// On the second and the third generation's card.
class RecordedScene : public WglTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  RecordedScene() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = GetParam();
  }

  // Seven frames of the spheres, with the recorder on or off; in frame `movedFrame` one vertex is moved.
  std::vector<Shown> Frames(bool recorder, int movedFrame) {
    SetDeviceValue("Capabilities", recorder ? 0 : static_cast<int32_t>(gl::kCapsNoVetch));
    Set(gl::setting::kFastTcl, 1);
    Start(kArea);
    Shown shown;
    machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
      for (const auto& primitive : draw.Primitives()) {
        // The triangle at the origin that ends a primitive draws nothing, and merged primitives have one less.
        const auto atOrigin = [](const sim::DrawVertex& v) {
          return v.position == sim::DrawVertex::Vector{0, 0, 0, 1};
        };
        if (std::ranges::all_of(primitive, atOrigin)) continue;
        // The third generation's card decodes no colour of a vertex that comes from streams, and a lit vertex's
        // colour register is not what it draws with: there the positions are compared, and the pictures show the rest.
        const bool colours = GetParam() != sim::Generation::kG3;
        auto& out = shown.primitives.emplace_back();
        for (const sim::DrawVertex& v : primitive) {
          const sim::DrawVertex::Vector colour = colours ? v.colour : sim::DrawVertex::Vector{};
          out.push_back(
              {v.position[0], v.position[1], v.position[2], v.position[3], colour[0], colour[1], colour[2], colour[3]});
        }
      }
    });
    machine().adapter().commandProcessor().Watch([&](std::span<const uint32_t> words) {
      shown.calls += static_cast<uint32_t>(std::ranges::count(words, 0x000101CCu));
    });
    const showcase::Mesh sphere = showcase::Mesh::Sphere(0.5f);
    std::vector<Shown> frames;
    for (int frame = 1; frame <= 7; ++frame) {
      shown = {};
      Spheres(sphere, kArea.width, kArea.height, frame == movedFrame ? 1000 : -1);
      EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
      EXPECT_TRUE(SwapBuffers(dc()));
      glFinish();
      shown.picture = WindowImage();
      frames.push_back(std::move(shown));
    }
    machine().adapter().drawEngine().Watch(nullptr);
    machine().adapter().commandProcessor().Watch(nullptr);
    ShutDown();
    return frames;
  }
};

TEST_P(RecordedScene, ReplayedFramesShowWhatTheStreamShows) {
  constexpr int kMovedFrame = 6;
  const std::vector<Shown> plain = Frames(false, kMovedFrame);
  const std::vector<Shown> replayed = Frames(true, kMovedFrame);
  ASSERT_EQ(replayed.size(), plain.size());
  // The moved vertex changes the picture, so that a replay of the old frame would show.
  EXPECT_NE(plain[kMovedFrame - 1].picture.pixels, plain[kMovedFrame - 2].picture.pixels);
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(plain[i].calls, 0u);
    // Recorded in the third frame, replayed in the fourth and fifth; the moved vertex is a miss, and a frame that
    // replays too little of its recording ends the recorder.
    if (i + 1 >= 3 && i + 1 <= 5) {
      EXPECT_GT(replayed[i].calls, 0u);
    }
    EXPECT_EQ(FirstDifference(replayed[i].primitives, plain[i].primitives), "") << "the decoded primitives differ";
    EXPECT_TRUE(replayed[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, RecordedScene, ::testing::Values(sim::Generation::kG2, sim::Generation::kG3),
                         [](const auto& info) { return info.param == sim::Generation::kG2 ? "Second" : "Third"; });

}  // namespace
}  // namespace zrv::test
