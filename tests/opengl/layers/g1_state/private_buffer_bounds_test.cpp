// What the card draws into a buffer of the drawable's own size stays inside it without the scissor test. The first
// window's back buffer ends where video memory does, so a fragment past its last row is one the card cannot place.
#include "tests/opengl/layers/g1_state/g1_fixture.h"
#include "tests/opengl/layers/private_buffer.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

class G1PrivateBuffer : public PrivateBufferTest<G1Test> {
 protected:
  void SetUp() override {
    G1Test::SetUp();
    Open({40, 30, 104, 78});
    ASSERT_NO_FATAL_FAILURE(UseBackBuffer());
  }
};

// The corners that clipping makes where the volume narrows to its apex lie a rounding outside the viewport.
TEST_F(G1PrivateBuffer, ATriangleClippedNearTheApexOfTheVolumeStaysInside) {
  const float matrix[16] = {6.25f, 7, 7.5f, 6.75f, 0, 0, 0, 0, 3.8125f, 0, 0, 0, 0, 0, 0, 0};
  glMatrixMode(GL_MODELVIEW);
  glMultMatrixf(matrix);
  glBegin(GL_TRIANGLES);
  glVertex3f(-1, -1, 0);
  glVertex3f(1, -1, 0.5f);
  glVertex3f(0, 1, -0.5f);
  glEnd();
  EXPECT_THAT(Faults(), IsEmpty());
}

// The scissor that is always on keeps the whole buffer.
TEST_F(G1PrivateBuffer, AQuadOverTheWholeViewportFillsEveryEdge) {
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  EXPECT_THAT(Faults(), IsEmpty());
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}}) EXPECT_EQ(Red(x, y), 0xFF) << x << "," << y;
}

}  // namespace
}  // namespace zrv::test
