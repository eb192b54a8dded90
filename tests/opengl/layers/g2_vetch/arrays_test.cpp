// Array draws and elements in a recorded frame: they replay as they were drawn, and a changed array element shows in
// the frame that changed it.
#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Gt;

class VetchArrays : public VetchTest {
 protected:
  void SetUp() override {
    VetchTest::SetUp();
    for (uint32_t i = 0; i < kElements; ++i) {
      const Seen v = VertexAt(80, i);
      positions_.insert(positions_.end(), v.position.begin(), v.position.begin() + 3);
      normals_.insert(normals_.end(), {0.0f, 0.0f, 1.0f});
      tilted_.insert(tilted_.end(), {0.0f, 0.2f * static_cast<float>(i / 2 % 4), 1.0f});
      colours_.insert(colours_.end(), {static_cast<GLubyte>(i), 40, static_cast<GLubyte>(255 - i % 256), 255});
    }
    for (uint32_t i = 0; i < kElements; ++i) indices_.push_back(static_cast<GLushort>((i * 7) % kElements));
  }

  // Every array road that the recorder takes, then the immediate shapes of a large frame, which the stream would hold
  // if an array command had ended the replay.
  void Frame(const Scene& scene) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    glDrawArrays(GL_TRIANGLES, 0, kElements);  // Positions alone.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 3, 200);
    glDrawElements(GL_TRIANGLES, 150, GL_UNSIGNED_SHORT, indices_.data());
    glBegin(GL_TRIANGLE_FAN);
    for (GLint i = 0; i < 40; ++i) glArrayElement(i * 3);
    glEnd();
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals_.data());
    glDrawArrays(GL_QUADS, 0, 200);  // Normals and positions, all normals equal.
    glEnableClientState(GL_COLOR_ARRAY);
    glNormalPointer(GL_FLOAT, 0, tilted_.data());
    glDrawArrays(GL_TRIANGLES, 0, 150);  // Each normal twice: a range sends the second of a pair as no packet.
    glDrawElements(GL_TRIANGLES, 150, GL_UNSIGNED_SHORT, indices_.data());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_VERTEX_ARRAY);
    for (const Shape& shape : scene.shapes) Send(shape);
  }

  static constexpr uint32_t kElements = 300;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> tilted_;
  std::vector<GLubyte> colours_;
  std::vector<GLushort> indices_;
};

TEST_F(VetchArrays, ReplayedArraysDecodeAsTheyDidFromTheStreamAndShowAChangedElement) {
  const Scene scene = LargeScene(GL_TRIANGLES, 300, 56);
  const auto changeElement = [this](float x) {
    positions_[3 * 9] = x;
    colours_[4 * 9] = 17;
  };
  const float original = positions_[3 * 9];
  // The first draw takes the colour that the frame before left; a small frame, which is never recorded, leaves the
  // scene's last colour for the first frame too.
  RunFrame([&] { Send(scene.shapes.back()); });
  changeElement(0.5f);
  const Primitives changed = RunFrame([&] { Frame(scene); }).primitives;
  changeElement(original);
  const Primitives plain = RunFrame([&] { Frame(scene); }).primitives;
  ASSERT_NE(changed, plain);
  for (int frame = 3; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    const FrameSeen seen = RunFrame([&] { Frame(scene); });
    ExpectSame(seen.primitives, plain);
    if (frame >= 4) {
      EXPECT_THAT(seen.calls, Gt(0u));
      EXPECT_EQ(seen.streamedVertices, 0u);
    }
  }
  changeElement(0.5f);
  ExpectSame(RunFrame([&] { Frame(scene); }).primitives, changed);
  changeElement(original);
  ExpectSame(RunFrame([&] { Frame(scene); }).primitives, plain);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(VetchArrays, AnArrayElementOutsideAPrimitiveRunsThroughTheLayer) {
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 4; ++frame) RunFrame(scene);
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  const FrameSeen seen = RunFrame([&] {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    glArrayElement(0);  // Outside glBegin and glEnd: a vertex that draws nothing.
    glDisableClientState(GL_VERTEX_ARRAY);
    for (const Shape& shape : scene.shapes) Send(shape);
  });
  ExpectSame(seen.primitives, Expected(scene));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
