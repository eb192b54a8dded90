/*
 * Checks the text that g1::Describe makes of a register write, first from words put together by
 * hand and then from the stream that a GL state change sends. The stream test settles the context
 * first, captures what validation emits, and turns each register write in it into one line.
 */
#include "opengl/layers/g1/registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/core/state/validate.h"
#include "tests/opengl/layers/g1_state/g1_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::Not;

// A word is split into fields where these are known and printed whole otherwise. In 0x20030F0F the
// low half is Pattern, 0x0F0F = 3855, the next byte is Factor 3, and a high bit is AutoReset. A
// register without a name is shown by its index.
TEST(G1Describe, NamesTheRegisterAndEachOfItsFields) {
  const struct {
    RegisterWrite write;
    const char* expected;
  } cases[] = {
      {{{0x708}, 36 << 16 | 38 << 24}, "blend_control: Equation=0 SourceFactor=36 DestinationFactor=38"},
      {{{0x705}, 0x4FF}, "alpha_test: Reference=255 Function=4"},
      {{{0x734}, 0x20030F0F}, "line_stipple: Pattern=3855 Factor=3 Start=0 AutoReset=1"},
      {{{0x706}, 0x00FF8000}, "kFogColor=0x00FF8000"},
      {{{0x89A}, 0x11}, "texture_control=0x00000011"},
      {{{0x123}, 1}, "0x0123=0x00000001"},
  };
  for (const auto& each : cases) EXPECT_EQ(std::string_view(g1::Describe(each.write)), each.expected);
}

TEST(G1Describe, ReadsTheFieldsThatTheDefinitionsEncode) {
  using namespace g1::depth_control;
  const uint32_t word =
      DepthFunction::Encode(CompareCode{5}) | StencilFailOp::Encode(StencilOpCode{3}) | DepthWrite::kMask;
  EXPECT_EQ(std::string_view(g1::Describe({kRegister, word})),
            "depth_control: Format=0 DepthFunction=5 StencilFunction=0 StencilFailOp=3 DepthFailOp=0 DepthPassOp=0 "
            "Compress=0 ForceWriteBack=0 DepthWrite=1 Decompress=0");
}

class DescribedStream : public G1Test {
 protected:
  void SetUp() override {
    Start();
    Open();
    Settle();
  }

  // The register writes of what validation sends, one line each.
  std::vector<std::string> Validated() {
    std::vector<std::string> lines;
    const Words words = Emitted([&] { CoreValidateIfPending(*ctx); });
    ForEachRegisterWrite(words, [&](RegisterWrite write) { lines.emplace_back(g1::Describe(write)); });
    return lines;
  }
};

TEST_F(DescribedStream, ShowsWhatAStateChangeSends) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  const std::vector<std::string> lines = Validated();
  EXPECT_THAT(lines, Contains("blend_control: Equation=0 SourceFactor=36 DestinationFactor=38"));
  // Blending leaves the line width alone, so a line for it would mean that unchanged state is sent
  // again.
  EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("line_width"))));
}

}  // namespace
}  // namespace zrv::test
