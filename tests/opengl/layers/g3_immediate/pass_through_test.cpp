// The vertex engine's program and format while the processor transforms: every input of the chosen layout goes to the
// output of its number, and the program is sent only when the engine may not hold it.
#include <gmock/gmock.h>

#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/path_state.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
namespace layout = g3::vertex_layout;

constexpr uint32_t kCodePortHeader = 0x00008882;  // the program's words through the data port, count aside

// The instruction words that the packets of `words` send to the data port, four to an instruction.
std::vector<Words> Instructions(const Words& words) {
  std::vector<Words> code;
  for (size_t at = 0; at < words.size();) {
    const uint32_t header = words[at];
    const uint32_t count = header >> 30 == 0 ? (header >> 16 & 0x3FFF) + 1 : 0;
    if (header >> 30 == 0 && (header & 0xFFFF) == kCodePortHeader) {
      for (uint32_t i = 0; i + 4 <= count; i += 4)
        code.emplace_back(words.begin() + at + 1 + i, words.begin() + at + 5 + i);
    }
    at += 1 + count;
  }
  return code;
}

class PassThrough : public G3Immediate {
 protected:
  void Choose(uint32_t index, std::array<int32_t, 8> units) {
    Layer().paths->vertexLayoutIndex = index;
    Layer().paths->texCoordUnits = units;
  }
  uint32_t Shadow(Register r) { return Layer().registerShadow[r]; }
};

TEST_F(PassThrough, TheFormatCarriesWhatTheLayoutSends) {
  using namespace g3::vertex_format;
  struct Case {
    uint32_t index;
    std::array<int32_t, 8> units;
    uint32_t inputs, floats, outputs, coordinates, streams;
  };
  const Case cases[] = {
      {0, {}, 0x5, 8, 0x3, 0, 2},
      // Point size, the secondary colour with the fog value in it, and units 0 and 3.
      {layout::kPointSize | layout::kSecondary | layout::kFog | 2 * layout::kPerUnit,
       {0, 3},
       0x1 | 0x4 | 0x8 | 1u << 18 | 1u << 10 | 1u << 13,
       21,
       0x1 | 0x2 | 0x4 | 1u << 16,
       4 | 4 << 9,
       6},
      // The secondary colour without fog is three floats; back colours add four and three.
      {layout::kSecondary | layout::kBackColors, {}, 0x1 | 0x4 | 0x8 | 0x30, 4 + 4 + 3 + 4 + 3, 0x1F, 0, 5},
  };
  for (const Case& c : cases) {
    Choose(c.index, c.units);
    G3SetupPassThroughVertexFormat(ctx());
    EXPECT_EQ(Shadow(kReg0861), c.inputs) << c.index;
    EXPECT_EQ(Shadow(kStreamLayout) & 0x7F, c.floats) << c.index;
    EXPECT_EQ(Shadow(kOutputA), c.outputs) << c.index;
    EXPECT_EQ(Shadow(kOutputB), c.coordinates) << c.index;
    EXPECT_EQ(Layer().streamCount, c.streams) << c.index;
    EXPECT_EQ(G3CurrentVertexLayout(ctx()).words, c.floats) << "the emitters write what the streams read";
    // Stream k is read into input k, and the last one ends the list.
    for (uint32_t k = 0; k < c.streams; ++k) {
      const uint32_t half = Layer().streamControlWords[k / 2] >> (k % 2 * 16) & 0xFFFF;
      EXPECT_EQ(half >> 8 & 0x1F, k) << c.index;
      EXPECT_EQ((half >> 13 & 1) != 0, k + 1 == c.streams) << c.index;
    }
  }
}

TEST_F(PassThrough, TheProgramCopiesEachInputToItsOutputAndIsSentOnlyWhenNeeded) {
  // The state that opens a buffer brings the engine's own program whoever transforms.
  const size_t engineProgram = Instructions(Emitted([&] { G3EmitFullState(ctx()); })).size();
  ctx().path->SoftwareTransformActive = true;
  Choose(layout::kSecondary | layout::kFog | layout::kPerUnit, {2});
  const std::vector<Words> code = Instructions(Emitted([&] { G3BindPassThroughVertexProgram(ctx()); }));
  // Position, primary, secondary, the fog value in the secondary's fourth component, one unit.
  ASSERT_EQ(code.size(), 5u);
  std::array<uint32_t, 4> lanesOf{};
  for (const Words& instruction : code) {
    // A multiply of input k by ones into output k: a plain output, or the fog output that copies its x everywhere.
    const uint32_t control = instruction[0];
    const uint32_t output = control >> 13 & 0x7F;
    const uint32_t type = control >> 8 & 0xF;
    const uint32_t lanes = control >> 20 & 0xF;
    EXPECT_EQ(control & 0xFF, 2u) << "a multiply";
    EXPECT_TRUE(type == 2 || (type == 3 && lanes == 0x8)) << type;
    EXPECT_EQ(instruction[1] & 0x3, 1u) << "reads an input";
    ASSERT_LT(output, lanesOf.size());
    EXPECT_EQ(instruction[1] >> 5 & 0xFF, output) << "input and output of one number";
    EXPECT_EQ(instruction[2], (instruction[1] & 0x1FFF) | 0x016DA000u) << "by ones";
    lanesOf[output] |= lanes;
  }
  EXPECT_THAT(lanesOf, ::testing::Each(0xFu)) << "every lane of every output is written";

  EXPECT_THAT(Instructions(Emitted([&] { G3BindPassThroughVertexProgram(ctx()); })), ::testing::IsEmpty())
      << "the engine holds it";
  Choose(layout::kSecondary | layout::kFog | layout::kPerUnit, {5});
  EXPECT_EQ(Instructions(Emitted([&] { G3BindPassThroughVertexProgram(ctx()); })).size(), 5u) << "another unit";

  // A rectangle brings its own program and state: the next draw sends the layer's again, and so does each buffer.
  G3ForgetDrawState(ctx());
  EXPECT_EQ(Instructions(Emitted([&] { G3RestoreDrawState(ctx()); })).size(), engineProgram + 5);
  EXPECT_THAT(Instructions(Emitted([&] { G3RestoreDrawState(ctx()); })), ::testing::IsEmpty());
  EXPECT_EQ(Instructions(Emitted([&] { G3EmitFullState(ctx()); })).size(), engineProgram + 5)
      << "the state that opens a buffer";
  ctx().path->SoftwareTransformActive = false;
  EXPECT_EQ(Instructions(Emitted([&] { G3EmitFullState(ctx()); })).size(), engineProgram) << "while it transforms";
}

}  // namespace
}  // namespace zrv::test
