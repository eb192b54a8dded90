/*
 * Draws in selection mode and checks the hit records, hit counts and GL errors that result. Select
 * arms the buffer, a test draws while changing the name stack, and leaving selection mode returns
 * the count. The fixture keeps the buffer words for comparison afterwards.
 */
#include "tests/opengl/swrast/geometry/capture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

constexpr GLuint kFarthest = 0xFFFFF700;
constexpr GLuint kUntouched = 0xABCD;

class Selection : public CaptureTest {
 protected:
  void Select(GLsizei size) {
    // The word past the size given to GL reveals a write beyond the end. glSelectBuffer comes
    // first because selection mode rejects it.
    words.assign(size + 1, kUntouched);
    glSelectBuffer(size, words.data());
    glRenderMode(GL_SELECT);
  }

  std::vector<GLuint> words;
};

TEST_F(Selection, AHitSpansTheClippedPrimitivesUpToTheNextNameChange) {
  Select(9);
  glPushName(7);
  Draw(GL_LINES, {{5, 5, 50}, {5, 5, -50}});
  Draw(GL_POINTS, {{5, 5, 0}});
  glLoadName(8);
  Draw(GL_TRIANGLES, {{-5, 5, 0}, {-5, 9, 0}, {-9, 5, 0}});
  glPushName(9);
  Draw(GL_TRIANGLES, {{5, 5, 0}, {9, 5, 0}, {5, 9, 5}});
  EXPECT_EQ(glRenderMode(GL_RENDER), 2);
  // The line clipped at both ends spans depth 0 to the farthest. The triangle under 8 alone lies
  // left of the view and leaves no record.
  EXPECT_THAT(words, ElementsAre(1, 0, kFarthest, 7, 2, kFarthest / 4, kFarthest / 2, 8, 9, kUntouched));
}

TEST_F(Selection, CulledFacesAreNoHits) {
  glEnable(GL_CULL_FACE);
  for (const auto& [front, hits] : {std::pair{GL_CCW, 1}, {GL_CW, 0}}) {
    glFrontFace(front);
    Select(8);
    Draw(GL_TRIANGLES, {{5, 5, 0}, {9, 5, 0}, {5, 9, 0}});
    EXPECT_EQ(glRenderMode(GL_RENDER), hits);
  }
}

TEST_F(Selection, ARecordThatDoesNotFitIsCutShort) {
  Select(2);
  glPushName(7);
  // A record with one name takes four words, and only two fit here.
  Draw(GL_POINTS, {{5, 5, 0}, {5, 5, 5}});
  EXPECT_EQ(glRenderMode(GL_RENDER), -1);
  EXPECT_THAT(words, ElementsAre(1, kFarthest / 2, kUntouched));
}

TEST_F(Selection, TheNameStackHasLimitsOnlyWhileSelecting) {
  glPopName();
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  glSelectBuffer(-1, nullptr);
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);

  Select(4);
  glSelectBuffer(4, words.data());
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  for (int i = 0; i < kMaxNameStackDepth; ++i) glPushName(i);
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  glPushName(0);
  EXPECT_EQ(TakeError(), GL_STACK_OVERFLOW);
  // Emptying the stack makes the load and the pop below fail, each with its own error.
  glInitNames();
  glLoadName(1);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glPopName();
  EXPECT_EQ(TakeError(), GL_STACK_UNDERFLOW);
}

}  // namespace
}  // namespace zrv::test
