// The example scenes on a second-generation board, frame after frame, with the recorder of repeated frames in place:
// the card decodes every frame as it decoded the second. (Neither scene is recorded: the showcase clears twice a frame,
// between parts of different sizes, and the quadrics are too small a frame; the recorder's own tests replay.)
#include <gmock/gmock.h>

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

}  // namespace
}  // namespace zrv::test
