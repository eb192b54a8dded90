#include "opengl/layers/g2/registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/core/state/validate.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::StartsWith;

TEST(G2Describe, NamesTheRegisterAndEachOfItsFields) {
  const struct {
    RegisterWrite write;
    const char* expected;
  } cases[] = {
      {{{0x708}, 1 << 12 | 4 << 16 | 5 << 24}, "blend_function: Equation=1 Source=4 Destination=5"},
      {{{0x705}, 0x280}, "alpha_test: Reference=128 Function=2"},
      {{{0x709}, 0x00100000}, "kDepthAddress=0x00100000"},
      {{{0x123}, 7}, "0x0123=0x00000007"},
  };
  for (const auto& each : cases) EXPECT_EQ(std::string_view(g2::Describe(each.write)), each.expected);
}

class G2DescribedStream : public G2Test {};

TEST_F(G2DescribedStream, ShowsWhatAStateChangeSends) {
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 1);
  std::vector<std::string> lines;
  const Words words = Emitted([&] { CoreValidateIfPending(*ctx); });
  ForEachRegisterWrite(words, [&](RegisterWrite write) { lines.emplace_back(g2::Describe(write)); });
  EXPECT_THAT(lines, Contains(StartsWith("alpha_test: Reference=255 Function=")));
}

}  // namespace
}  // namespace zrv::test
