// The compare words of calls: every argument word counts, calls that write the same packet share a word, and no call
// takes a word that the stream gives a meaning of its own.
#include <gmock/gmock.h>

#include "opengl/layers/g3/vetch/attribute_calls.h"

namespace zrv::gl {
namespace {

using Floats3 = std::array<GLfloat, 3>;

TEST(G3VetchWords, EveryComponentOfAPositionCounts) {
  const uint32_t base = G3VetchVertexCall(Floats3{1, 2, 3}).Word();
  for (const Floats3& other : {Floats3{-1, 2, 3}, Floats3{1, -2, 3}, Floats3{1, 2, -3}, Floats3{2, 1, 3}}) {
    EXPECT_NE(G3VetchVertexCall(other).Word(), base);
  }
  // The same values with another component count are another command.
  EXPECT_NE(G3VetchVertexCall(std::array<GLfloat, 4>{1, 2, 3, 1}).Word(), base);
  EXPECT_NE(G3VetchNormalCall(Floats3{1, 2, 3}).Word(), base);
}

TEST(G3VetchWords, CallsThatWriteOnePacketShareAWord) {
  EXPECT_EQ(G3VetchColorCall(std::array<GLubyte, 3>{1, 2, 3}).Word(),
            G3VetchColorCall(std::array<GLubyte, 4>{1, 2, 3, 255}).Word());
  EXPECT_EQ(G3VetchTexCoordCall(std::array<GLfloat, 1>{0.5f}).Word(),
            G3VetchTexCoordCall(std::array<GLfloat, 2>{0.5f, 0.0f}).Word());
  EXPECT_EQ(G3VetchVertexCall(std::array<GLint, 3>{1, 2, 3}).Word(), G3VetchVertexCall(Floats3{1, 2, 3}).Word());
  EXPECT_EQ(G3VetchColorCall(std::array<GLdouble, 3>{0.25, 0.5, 1}).Word(),
            G3VetchColorCall(Floats3{0.25f, 0.5f, 1}).Word());
}

TEST(G3VetchWords, IntegerComponentsScaleByTheirWidth) {
  EXPECT_EQ(G3VetchComponent<GLubyte>(255), 1.0f);
  EXPECT_EQ(G3VetchComponent<GLushort>(65535), 1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLbyte>(127), 1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLbyte>(-128), -1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLshort>(0), 1.0f / 65535);
}

TEST(G3VetchWords, NoHashTakesAWordOfTheStream) {
  for (uint32_t word : {0u, 9u, 0x80000004u, kG3VetchWordEnd, kG3VetchNoAttributePatch, kVetchMarkerGroup,
                        kVetchMarkerEnd, kVetchMarkerNextRecording, kVetchMarkerInvalid}) {
    EXPECT_TRUE(G3VetchIsReserved(word)) << word;
    EXPECT_FALSE(G3VetchIsReserved(G3VetchRemap(word))) << word;
  }
  EXPECT_EQ(G3VetchRemap(0x12345678), 0x12345678u);
}

}  // namespace
}  // namespace zrv::gl
