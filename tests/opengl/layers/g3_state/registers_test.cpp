// The third generation's register list read both ways: the definitions that the layer writes with, and the describer
// that names a write and its fields, on single words and on what validation sends.
#include "opengl/layers/g3/registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/core/state/validate.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/state/command_cursor.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

// Bits are packed by hand here, so the names and the field positions are checked without the
// layer's own definitions. In the first row, 0x800 is Enable in bit 11, 6 << 8 is Function and 255
// the low byte, Reference. A register in a bank gets its index, as 0x1113 gives [3]; one without
// fields prints its value as eight hex digits; an unlisted one prints its number as its name.
TEST(G3Describe, NamesTheRegisterAndEachOfItsFields) {
  const struct {
    RegisterWrite write;
    const char* expected;
  } cases[] = {
      {{{0x12F5}, 0x800 | 6 << 8 | 255},
       "alpha_test: Reference=255 Function=6 Enable=1 AlphaToCoverage=0 SixSamples=0"},
      {{{0x1381}, 0x3 | 0x4 | 1 << 3 | 38 << 16 | 39 << 24},
       "blend.kColor: Enable=3 ReadsDestination=1 Hint=1 Equation=0 Source=38 Destination=39"},
      {{{0x1386}, 12 << 8 | 4}, "blend.kLogicOp: LogicOpEnable=1 LogicOpCode=12"},
      {{{0x13C2}, 0x0F7F03}, "depth_stencil.kValues: Reference=3 ValueMask=127 WriteMask=15"},
      {{{0x13C7}, 0x5}, "hier_depth.kCompression: Enable=1 Greater=0 Tiled=1 Compressed=0 StencilOnly=0"},
      {{{0x1113}, 5 << 3}, "texture_slot.kWord1[3]: LodBias=5"},
      {{{0x10EF}, 7 << 13 | 9}, "clip_rects.kFirst[3]: X=9 Y=7"},
      {{{0x12F2}, 0x3F800000}, "fog.kRed=0x3F800000"},
      {{{0xD0B}, 0xF}, "host_cache=0x0000000F"},
      {{{0x91A}, 0x3F000000}, "vertex_input.kColor[2]=0x3F000000"},
      {{{0x8EC}, 0}, "vertex_input.kTexCoords[4]=0x00000000"},
      {{{0x123}, 1}, "0x0123=0x00000001"},
  };
  for (const auto& each : cases) EXPECT_EQ(std::string_view(g3::Describe(each.write)), each.expected);
}

// Here the word is built with the definitions' own setters, so a field whose position differs
// between writer and describer shows up. The three values differ, which also exposes swapped
// fields.
TEST(G3Describe, ReadsTheFieldsThatTheDefinitionsEncode) {
  using namespace g3::depth_stencil;
  FunctionsWord word{};
  DepthFunction::Set(word, 5);
  BackFail::Set(word, 3);
  BackDepthFail::Set(word, 7);
  EXPECT_EQ(std::string_view(g3::Describe({kFunctions, word.bits})),
            "depth_stencil.kFunctions: DepthFunction=5 FrontFunction=0 FrontFail=0 FrontDepthPass=0 FrontDepthFail=0 "
            "BackFunction=0 BackFail=3 BackDepthPass=0 BackDepthFail=7");
  // Coordinate set 1 begins at element 4, since a set takes four registers.
  EXPECT_EQ(std::string_view(g3::Describe({g3::vertex_input::TexCoord(1), 0})),
            "vertex_input.kTexCoords[4]=0x00000000");
  // The describer gets just an address and a value, so a material register is named by the vertex
  // input group that covers its address.
  EXPECT_EQ(std::string_view(g3::Describe({g3::material_input::kBackShininess, 0})),
            "vertex_input.kBackShininess=0x00000000");
}

class G3DescribedStream : public BoardContextTest {
 protected:
  G3DescribedStream() : BoardContextTest(sim::Generation::kG3) {}

  // The first validation sends the state of a new context. Its lines are dropped here, so that a
  // later call returns what the test itself changed.
  void SetUp() override {
    OpenBoardContext();
    UseOwnStream(16384);
    Validated();
  }

  // The register writes of the layer's part of validation, one line each.
  std::vector<std::string> Validated() {
    CoreRunStateHooks(ctx());
    CoreClearDirtyState(ctx());
    // The start is taken after the hooks have run, so the lines cover what G3EmitDirtyState
    // writes. Both ends must lie in the same command buffer for the span to hold.
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    G3EmitDirtyState(ctx());
    std::vector<std::string> lines;
    ForEachRegisterWrite(std::span<const uint32_t>(start, ctx().cursor->CommandWritePointer),
                         [&](RegisterWrite write) { lines.emplace_back(g3::Describe(write)); });
    return lines;
  }
};

TEST_F(G3DescribedStream, ShowsWhatAStateChangeSends) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_LESS, 3, 0x7F);
  glStencilMask(0x0F);
  const std::vector<std::string> lines = Validated();
  EXPECT_THAT(lines, Contains("blend.kColor: Enable=3 ReadsDestination=1 Hint=1 Equation=0 Source=38 Destination=39"));
  EXPECT_THAT(lines, Contains("depth_stencil.kValues: Reference=3 ValueMask=127 WriteMask=15"));
  EXPECT_THAT(lines, Contains(StartsWith("depth_stencil.kControl: StencilEnable=1")));
  // An unlisted register would begin with its number, as 0x0123 does in the table above.
  EXPECT_THAT(lines, Not(Contains(StartsWith("0x")))) << "every register that validation writes has its name";
}

}  // namespace
}  // namespace zrv::test
