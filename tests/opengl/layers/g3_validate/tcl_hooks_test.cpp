// The third generation's hardware-transform hooks: material colour sources, patch code and program upload.
#include "opengl/layers/g3/state/tcl_hooks.h"

#include <GL/glext.h>

#include <algorithm>

#include "opengl/base/allocation.h"
#include "opengl/layers/g3/programs/program_upload.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/generator_state.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using TclHooks = G3ValidateTest;

// The expected words show the layout: a two-bit source per material colour, front colours in the
// low byte and back colours in the high byte. Front emission gives 0x0001, back specular 0x4000,
// and ambient with diffuse on both faces 0x1414. With lighting off the sources read 0x5555
// whatever glColorMaterial says, and colour sum clears the one at bits 2 and 3.
TEST_F(TclHooks, MaterialColoursComeFromTheVertexAsColorMaterialAndLightingSay) {
  struct Row {
    bool lighting;
    bool colorMaterial;
    GLenum face;
    GLenum mode;
    bool colorSum;
    uint32_t low;
  };
  for (const Row& row :
       {Row{true, true, GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, false, 0x1414},
        Row{true, true, GL_BACK, GL_SPECULAR, false, 0x4000}, Row{true, true, GL_FRONT, GL_EMISSION, false, 0x0001},
        Row{true, false, GL_FRONT, GL_DIFFUSE, false, 0}, Row{false, false, GL_FRONT, GL_DIFFUSE, false, 0x5555},
        Row{false, true, GL_FRONT, GL_DIFFUSE, true, 0x5551}}) {
    SCOPED_TRACE(row.low);
    // All three switches are set either way in each row, so nothing carries over from the row
    // before.
    row.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    row.colorMaterial ? glEnable(GL_COLOR_MATERIAL) : glDisable(GL_COLOR_MATERIAL);
    row.colorSum ? glEnable(GL_COLOR_SUM_EXT) : glDisable(GL_COLOR_SUM_EXT);
    glColorMaterial(row.face, row.mode);
    // The low half starts as the complement of the expected one, 0xEBEB for 0x1414, so a bit the
    // hook leaves alone shows up as wrong. The 0xABCD above it must come through unchanged.
    Layer().registerShadow[g3::color_material_select::kRegister] = 0xABCD0000 | (row.low ^ 0xFFFF);
    const uint32_t expected = 0xABCD0000 | row.low;
    EXPECT_THAT(Emitted([&] { G3UpdateColorMaterialSelect(ctx()); }), ElementsAre(0x860u, expected));
    EXPECT_EQ(Layer().registerShadow[g3::color_material_select::kRegister], expected);
  }
}

TEST_F(TclHooks, OnlyDirectionalLightsTakeTheirObjectSpaceVectors) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  // The w of 1 makes light 1 positional, while light 0 keeps GL's default position (0, 0, 1, 0),
  // which is directional.
  const GLfloat positional[] = {1, 2, 3, 1};
  glLightfv(GL_LIGHT1, GL_POSITION, positional);
  // The derived vectors are written by hand and the hook is called directly, so the values checked
  // below can only come from the copy.
  ctx().derivedLighting->lights[0].directionObject = {0, 1, 0, 0};
  ctx().derivedLighting->lights[0].halfVectorObject = {0, 0.5f, 0.5f, 0};
  ctx().derivedLighting->lights[1].directionObject = {9, 9, 9, 9};
  const Vec4 untouched = ctx().fixedFunction->lights[1].place;

  ctx().fixedFunction->objectSpaceLighting = false;
  G3CopyDirectionalLightVectors(ctx());
  EXPECT_NE(ctx().fixedFunction->lights[0].place, (Vec4{0, 1, 0, 0}));

  // The same call now copies, because the flag alone has changed: the direction goes to place and
  // the half vector to axis. Light 1 keeps its place although its derived vector holds nines.
  ctx().fixedFunction->objectSpaceLighting = true;
  G3CopyDirectionalLightVectors(ctx());
  EXPECT_EQ(ctx().fixedFunction->lights[0].place, (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(ctx().fixedFunction->lights[0].axis, (Vec4{0, 0.5f, 0.5f, 0}));
  EXPECT_EQ(ctx().fixedFunction->lights[1].place, untouched);
}

class Curvetta : public G3ValidateTest {
 protected:
  // The ramps are freed through the context, so this has to come before the base fixture's
  // teardown.
  void TearDown() override {
    G3FreeCurvettaRamps(ctx());
    G3ValidateTest::TearDown();
  }

  // Sets the modes through the GL entries, then runs the update hook itself, since no draw is made
  // that would validate the state.
  void UsePatches(GLint level, GLenum points, GLenum normals) {
    glEnable(GL_PN_TRIANGLES_ZRV);
    glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, level);
    glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, points);
    glPNTrianglesiZRV(GL_PN_TRIANGLES_NORMAL_MODE_ZRV, normals);
    G3UpdateCurvettaState(ctx());
  }
  g3::CurvettaProgram& Program() { return Layer().paths->curvetta; }

  // Each stream is written to its output by exactly one instruction.
  static std::vector<int> OutputsWritten(std::span<const VertexEngineInstruction> code, uint32_t streams) {
    std::vector<int> writes(streams, 0);
    for (const VertexEngineInstruction& instruction : code) {
      // The mask leaves out bits 13 to 15, which hold the output number, and the top byte. A write
      // to output 1 reads 0x00F02504 and still matches.
      if ((instruction.control & 0x00FF1FFF) != 0x00F00504) continue;
      const uint32_t output = instruction.control >> 13 & 0x7;
      // The field can name outputs up to 7, so those past the vector's end are skipped.
      if (output < streams) ++writes[output];
    }
    return writes;
  }
};

TEST_F(Curvetta, TheControlWordCarriesTheLevelAndBothModes) {
  UsePatches(3, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV);
  EXPECT_EQ(Program().controlWord, 3u | 0x8 | 0x10);
  // Going from cubic to linear points must also clear bit 3 left by the previous setting: 0x1B
  // becomes 0x15.
  UsePatches(5, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV);
  EXPECT_EQ(Program().controlWord, 5u | 0x10);
  UsePatches(2, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  EXPECT_EQ(Program().controlWord, 2u | 0x8);
}

TEST_F(Curvetta, EachLayoutGetsItsCodeAndEveryStreamIsWrittenOnce) {
  struct Row {
    GLenum points;
    GLenum normals;
    uint32_t streams;
    uint32_t extra;
    uint32_t constantsPerVertex;
  };
  for (const Row& row :
       {Row{GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV, 2, 10, 1},
        Row{GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV, 3, 30, 3},
        Row{GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV, 3, 37, 2},
        Row{GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV, 4, 45, 3}}) {
    SCOPED_TRACE(row.extra);
    UsePatches(1, row.points, row.normals);
    G3SetCurvettaStreams(ctx(), row.streams, 0, 1);
    const G3CurvettaReservation reserved = G3ReserveProgramConstants(ctx(), 40, 20);
    ASSERT_NE(reserved.instructions, nullptr);
    const std::span<const VertexEngineInstruction> code(reserved.instructions, reserved.extraInstructions);
    EXPECT_EQ(reserved.extraInstructions, row.extra);
    EXPECT_TRUE(Program().active);
    EXPECT_EQ(Program().rampBase, 20u);
    // Level 1 has six vertices a patch, so cubic points with three constants each take 18, from
    // constant 20 to 37.
    EXPECT_EQ(Program().rampCount, 6 * row.constantsPerVertex);
    // Three corners bring their own copy of the streams, and the vertex index follows as the last
    // one: two streams give 7, with the index in stream 6.
    EXPECT_EQ(Program().streamCount, 3 * row.streams + 1);
    EXPECT_EQ(code.front().control, 0x0010010Eu) << "The address register comes from the vertex index first";
    EXPECT_EQ(code.front().sources[0], (3 * row.streams << 5) | 0x00D10001);
    EXPECT_THAT(OutputsWritten(code, row.streams), ::testing::Each(1));
    const auto normalWrite = std::ranges::find(code, (1u << 13) | 0x00F00504, &VertexEngineInstruction::control);
    // The check below reads the instruction before this one, so the match must not be the first.
    ASSERT_NE(normalWrite, code.begin());
    EXPECT_EQ(normalWrite[-1].control, 0x00814049u) << "The normal is normalised before it is written";
    // The caller owns the reserved instructions. The span only views them, so they are freed after
    // its last use.
    IcdFree(reserved.instructions);
  }
}

TEST_F(Curvetta, ALayoutBeyondTheEnginesLimitsGetsNoCode) {
  UsePatches(1, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  struct Row {
    uint32_t streams;
    uint32_t length;
    uint32_t constantBase;
    bool fits;
  };
  // The rows sit around the limits. A program of 246 plus 10 extra instructions makes 256 and
  // fits; five streams need 3 * 5 + 1 = 16 inputs and fit, six need 19 and do not; six constants
  // from 250 end at 256 and fit, from 251 they do not.
  for (const Row& row : {Row{2, 246, 0, true}, Row{2, 250, 0, false}, Row{6, 10, 0, false}, Row{5, 10, 0, true},
                         Row{2, 10, 250, true}, Row{2, 10, 251, false}}) {
    SCOPED_TRACE(testing::Message() << row.streams << " " << row.length << " " << row.constantBase);
    G3SetCurvettaStreams(ctx(), row.streams, 0, 1);
    const G3CurvettaReservation reserved = G3ReserveProgramConstants(ctx(), row.length, row.constantBase);
    EXPECT_EQ(reserved.instructions != nullptr, row.fits);
    EXPECT_EQ(Program().active, row.fits);
    IcdFree(reserved.instructions);
  }
  // An empty program gets no patch code, even though its streams and constants would fit.
  EXPECT_EQ(G3ReserveProgramConstants(ctx(), 0, 0).instructions, nullptr);
}

TEST_F(Curvetta, TheRampOfEachLayoutIsBuiltOnceAndKept) {
  UsePatches(7, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  G3SetCurvettaStreams(ctx(), 2, 0, 1);
  IcdFree(G3ReserveProgramConstants(ctx(), 10, 0).instructions);
  ASSERT_EQ(Program().rampIndex, 23u);
  const float* ramp = Program().cachedRamps[23];
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(Program().currentRamp, ramp);
  // Entry i is i times the constants per vertex, three for cubic points, so the last of 45 entries
  // is 44 * 3 = 132.
  EXPECT_THAT(std::span(ramp, 3), ElementsAre(0.0f, 3.0f, 6.0f));
  EXPECT_EQ(ramp[44], 132.0f) << "Level 7 has 45 vertices a patch";

  UsePatches(7, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  IcdFree(G3ReserveProgramConstants(ctx(), 10, 0).instructions);
  // The same pointer shows that setting the same layout again reuses the cached ramp.
  EXPECT_EQ(Program().cachedRamps[23], ramp);
}

// Without memory for the ramp or the code the program goes without patches; the next reservation tries again.
TEST_F(Curvetta, WithoutMemoryForTheRampOrTheCodeTheProgramGetsNone) {
  UsePatches(2, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  G3SetCurvettaStreams(ctx(), 2, 0, 1);
  // Each pass lets one more allocation succeed: first the ramp fails, then the code, and the third
  // pass has no failure and ends the loop.
  for (uint64_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    // A ramp kept from the previous pass would need no allocation, and the count of successes
    // would no longer match the step that fails.
    G3FreeCurvettaRamps(ctx());
    UsePatches(2, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const G3CurvettaReservation reserved = G3ReserveProgramConstants(ctx(), 10, 0);
    const bool failed = machine().faults().Heal(sim::Service::kUserAllocation) != 0;
    if (!failed) {
      ASSERT_NE(reserved.instructions, nullptr);
      EXPECT_TRUE(Program().active);
      EXPECT_EQ(successes, 2u) << "The ramp and the code each failed once";
      IcdFree(reserved.instructions);
      return;
    }
    EXPECT_EQ(reserved.instructions, nullptr);
    EXPECT_EQ(reserved.extraInstructions, 0u);
    EXPECT_FALSE(Program().active);
    // The retry follows without setting the patches again, so the failure must leave the layout
    // and streams usable.
    const G3CurvettaReservation again = G3ReserveProgramConstants(ctx(), 10, 0);
    EXPECT_NE(again.instructions, nullptr) << "With memory again";
    IcdFree(again.instructions);
  }
}

TEST_F(TclHooks, AnUploadWritesTheProgramRegistersAndItsCode) {
  const std::array<VertexEngineInstruction, 2> code{{{0x11, {0x22, 0x33, 0x44}}, {0x55, {0x66, 0x77, 0x88}}}};
  g3::RegisterShadow& shadow = Layer().registerShadow;
  const uint32_t first = g3::vertex_program::kControl.index;
  // The shadow words start with bits the upload must replace and bits it must keep. In the first,
  // the top two bits stay while the low ten are cleared; in the second, only the byte at bit 16
  // and the low byte change.
  shadow.words[first] = 0xC00003FF;
  shadow.words[first + 1] = 0xFF00FF00 | 0x00FF00FF;
  shadow.words[first + 2] = 0xFFFFFC00;
  const Words words = Emitted(
      [&] { G3VpUploadCode(ctx(), {.code = code, .firstField = 0x155, .lowField = 0x2AA, .byteField = 0x7E}); });
  // The upper half of a header is one less than the words after it: 2 for the three registers, 7
  // for two instructions of four words.
  EXPECT_THAT(words, ElementsAreArray(Words{0x8A1, 0, 0x208B4, 0xC0000000 | 0x155 << 10 | 1 << 20,
                                            0xFF00FF00 | 0x007E0000, 0xFFFFFC00 | 0x2AA, 0x880, 0, 0x78882, 0x11, 0x22,
                                            0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  // Without code nothing is emitted, not even the register writes.
  EXPECT_TRUE(Emitted([&] { G3VpUploadCode(ctx(), {}); }).empty());
}

}  // namespace
}  // namespace zrv::test
