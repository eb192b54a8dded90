/*
 * Checks the text that g2::Describe gives for a register write, first on values built by hand and
 * then on words the driver emits. The stream tests capture the command words that a validation
 * adds, split them with ForEachRegisterWrite and describe the writes one by one. The last test
 * switches on a wide mix of GL state and fails if a write is shown only by its hexadecimal index,
 * listing the indices that still lack a name.
 */
#include "opengl/layers/g2/registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "opengl/core/state/validate.h"
#include "opengl/layers/g2/state/emit.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The text takes three forms: a register with known fields is split into them, a named one without
// fields shows its whole value, and an unknown index stays a number. The alpha test value 0x280 is
// 2 << 8 | 0x80, hence Function=2 and Reference=128.
TEST(G2Describe, NamesTheRegisterAndEachOfItsFields) {
  const struct {
    RegisterWrite write;
    const char* expected;
  } cases[] = {
      {{{0x708}, 1 << 12 | 4 << 16 | 5 << 24}, "blend_function: Equation=1 Source=4 Destination=5"},
      {{{0x705}, 0x280}, "alpha_test: Reference=128 Function=2"},
      {{{0x709}, 0x00100000}, "kDepthAddress=0x00100000"},
      {{{0x70B}, 1 | 3 << 4 | 1u << 30},
       "depth_control: Format=1 DepthFunction=3 FastMode=0 StencilFunction=0 "
       "StencilFailOp=0 DepthPassOp=0 DepthFailOp=0 Compress=0 DepthWrite=1 "
       "Decompress=0"},
      {{{0x768}, 0x3F800000}, "kViewport[2]=0x3F800000"},
      {{{0x123}, 7}, "0x0123=0x00000007"},
  };
  for (const auto& each : cases) EXPECT_EQ(std::string_view(g2::Describe(each.write)), each.expected);
}

class G2DescribedStream : public G2Test {};

TEST_F(G2DescribedStream, ShowsWhatAStateChangeSends) {
  // No Settle follows these calls, so the change is still pending when Emitted runs the
  // validation. The reference 1 scales to 255.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 1);
  std::vector<std::string> lines;
  const Words words = Emitted([&] { CoreValidateIfPending(*ctx); });
  ForEachRegisterWrite(words, [&](RegisterWrite write) { lines.emplace_back(g2::Describe(write)); });
  EXPECT_THAT(lines, Contains(StartsWith("alpha_test: Reference=255 Function=")));
}

class G2DescribedValidation : public G2Test {
 protected:
  // Set in the constructor because SetUp copies it into the setting before it opens the context.
  G2DescribedValidation() { hardwareTransform = true; }

  void BindTextures(GLenum units) {
    const std::array<uint32_t, 16> texels{};
    for (GLenum unit = 0; unit < units; ++unit) {
      glActiveTextureARB(GL_TEXTURE0_ARB + unit);
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glEnable(GL_TEXTURE_2D);
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }

  // The writes of a validation that sends the whole state, after a draw has bound the units, as the describer shows
  // them.
  std::vector<std::string> DescribedWholeState() {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(0, 1);
    glEnd();
    const Words words = Emitted([&] {
      gl::G2EmitFullState(*ctx);
      CoreValidateIfPending(*ctx);
    });
    std::vector<std::string> lines;
    ForEachRegisterWrite(words, [&](RegisterWrite write) { lines.emplace_back(g2::Describe(write)); });
    return lines;
  }
};

TEST_F(G2DescribedValidation, NamesEveryRegisterThatTheWholeStateWrites) {
  BindTextures(6);
  const GLfloat white[] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_FOG);
  glEnable(GL_BLEND);
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_LINE_STIPPLE);
  glEnable(GL_POLYGON_STIPPLE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_CLIP_PLANE0);
  const std::vector<std::string> lines = DescribedWholeState();
  // Shows that the sixth unit reached the stream; otherwise the empty set below could pass because
  // the units were left out.
  EXPECT_THAT(lines, Contains(StartsWith("kUnit5Filter=")));
  std::set<std::string> unnamed;
  for (const std::string& line : lines) {
    if (line.starts_with("0x")) unnamed.insert(line.substr(0, line.find('=')));
  }
  std::string listed;
  for (const std::string& each : unnamed) listed += each + " ";
  EXPECT_THAT(unnamed, IsEmpty()) << listed;
}

}  // namespace
}  // namespace zrv::test
