/*
 * Loads, adds, scales and returns the accumulation buffer, checking either the window's colours or
 * the signed 16-bit words that Stored reads from the buffer's memory.
 */
#include "tests/opengl/texture/rect/pixel_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

class Accumulation : public PixelTest {
 protected:
  // The pixel in the top left corner.
  std::span<const int16_t> Stored() { return {reinterpret_cast<const int16_t*>(drawable().accum->address), 4}; }
};

TEST_F(Accumulation, TwoHalvesReturnThePictureInPlace) {
  DrawPattern();
  const Words picture = ReadAll();
  glAccum(GL_LOAD, 0.5f);
  glAccum(GL_ACCUM, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_EQ(ReadAll(), picture);
  glReadBuffer(GL_FRONT);
  EXPECT_EQ(ReadAll(), picture);
}

TEST_F(Accumulation, ArithmeticTruncatesAndWraps) {
  glClearAccum(1, 0, -0.5f, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  EXPECT_THAT(Stored(), ElementsAre(32766, 0, -16383, 0));
  glAccum(GL_ADD, 0.5f);
  // A clear value of 1 is stored as 32766, and sums wrap at 16 bits: 32766 + 16383 = 49149 becomes
  // -16387. Halving that gives -8193.5, which is cut towards zero to -8193.
  EXPECT_THAT(Stored(), ElementsAre(32766 + 16383 - 65536, 16383, 0, 16383));
  glAccum(GL_MULT, 0.5f);
  EXPECT_THAT(Stored(), ElementsAre(-8193, 8191, 0, 8191));
}

TEST_F(Accumulation, KeepsToTheScissorBox) {
  glClearAccum(1, 0, 0, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 0, 1, 1);
  glAccum(GL_MULT, 0.2f);
  glScissor(0, 0, 2, 2);
  glAccum(GL_RETURN, 1.0f);
  EXPECT_THAT(ReadRed({0, 0, 3, 2}), ElementsAre(255, 51, 0, 255, 255, 0));
}

}  // namespace
}  // namespace zrv::test
