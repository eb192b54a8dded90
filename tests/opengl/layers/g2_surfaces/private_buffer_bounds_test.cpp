// What the card draws into a buffer of the drawable's own size stays inside it, with or without the scissor test: a
// wide point or a viewport that reaches past the drawable is cut at its edge. The first window's back buffer ends
// where video memory does, so a fragment past its last row is one that the card cannot place.
#include "tests/opengl/layers/g2_state/g2_fixture.h"
#include "tests/opengl/layers/private_buffer.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

class G2PrivateBuffer : public PrivateBufferTest<G2Test> {
 protected:
  G2PrivateBuffer() { hardwareTransform = true; }

  void SetUp() override {
    G2Test::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseBackBuffer());
  }
};

TEST_F(G2PrivateBuffer, AWidePointOnTheLastRowIsCutAtTheEdge) {
  glPointSize(32);
  glBegin(GL_POINTS);
  glVertex2f(0, -1 + 1.0f / 64);
  glEnd();
  EXPECT_THAT(Faults(), IsEmpty());
  EXPECT_EQ(Red(32, 0), 0xFF);
  EXPECT_EQ(Red(32, 15), 0xFF);
  EXPECT_EQ(Red(8, 0), 0);
  EXPECT_EQ(Red(32, 20), 0);
}

TEST_F(G2PrivateBuffer, AViewportBelowTheDrawableDrawsOnlyItsInside) {
  glViewport(0, -150, 64, 200);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  EXPECT_THAT(Faults(), IsEmpty());
  EXPECT_EQ(Red(10, 0), 0xFF);
  EXPECT_EQ(Red(10, 49), 0xFF);
  EXPECT_EQ(Red(10, 50), 0);
}

}  // namespace
}  // namespace zrv::test
