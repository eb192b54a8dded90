// A third-generation context as the front end makes one: attach, initialisation and the procedures that they install.
#include <gmock/gmock.h>

#include <cstring>

#include "opengl/base/cpu_features.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "opengl/layers/g3/pixel/draw_pixels_stream.h"
#include "opengl/layers/g3/pixel/read_pixels.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g3/state/init.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/settings.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/swrast/bitmap/bitmap.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/validation.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// Every test starts with an open third-generation context. What is decided while a context is
// made, such as settings and driver options, is tested by changing it and calling OpenBoardContext
// again; what a single function derives is tested by writing its inputs into the context and
// calling that function.
class G3Context : public BoardContextTest {
 protected:
  G3Context() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    OpenBoardContext();
    // A fatal failure in SetUp keeps the test body from running, so G3(ctx()) is not applied to a
    // context of another generation.
    ASSERT_EQ(ctx().generation, 3);
  }

  GLint Integer(GLenum name) {
    // A query that GL refuses leaves the value as it was, and -1 equals none of the limits that
    // the tests expect.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }
  // These limits belong to the fragment program target and are asked for with glGetProgramivARB,
  // not with glGetIntegerv.
  GLint FragmentProgramLimit(GLenum name) {
    GLint value = -1;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, name, &value);
    return value;
  }
};

TEST_F(G3Context, AnswersTheLimitsOfTheChip) {
  EXPECT_EQ(Integer(GL_MAX_TEXTURE_SIZE), 2048);
  EXPECT_EQ(Integer(GL_MAX_TEXTURE_UNITS_ARB), 8);
  EXPECT_EQ(Integer(GL_MAX_TEXTURE_COORDS_ARB), 8);
  EXPECT_EQ(Integer(GL_MAX_TEXTURE_IMAGE_UNITS_ARB), 16);
  EXPECT_EQ(Integer(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT), 16);
  // The range queries write two values, the smallest and the largest; only the largest is
  // compared.
  GLint range[2] = {};
  glGetIntegerv(GL_ALIASED_LINE_WIDTH_RANGE, range);
  EXPECT_EQ(range[1], 128) << "Initialisation raises what attach set";
  glGetIntegerv(GL_ALIASED_POINT_SIZE_RANGE, range);
  EXPECT_EQ(range[1], 1024);
  // One check after all the queries is enough, because GL keeps the first error until it is asked
  // for.
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(G3Context, AnswersTheFragmentProgramLimitsOfTheChip) {
  // Native limits stand a little above the plain ones: 64 against 63 arithmetic instructions and
  // 96 against 94 in all, where 96 is the sum of the 64 arithmetic and 32 texture instructions.
  for (const auto& [name, value] : {std::pair{GL_MAX_PROGRAM_INSTRUCTIONS_ARB, 94},
                                    {GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, 96},
                                    {GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, 32},
                                    {GL_MAX_PROGRAM_ALU_INSTRUCTIONS_ARB, 63},
                                    {GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, 64},
                                    {GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, 32},
                                    {GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB, 4},
                                    {GL_MAX_PROGRAM_ADDRESS_REGISTERS_ARB, 0}}) {
    EXPECT_EQ(FragmentProgramLimit(name), value) << std::hex << name;
  }
}

// The string is put together from three independent inputs. The board selects the name, revisions
// 0 and 2 add the prototype mark while 3 and 5 do not, and the feature bits select the processor.
// When two bits are set, SSE2 and 3DNow! each go before plain SSE; with none set, the string ends
// without a processor.
TEST_F(G3Context, TheRendererNamesTheBoardItsRevisionAndTheProcessor) {
  struct Row {
    uint32_t board;
    uint32_t revision;
    uint32_t features;
    const char* name;
  };
  for (const Row& row : {Row{2, 2, kCpuSse | kCpuSse2, "Tessel Q7 Prototype Pentium 4 (SSE2)"},
                         Row{1, 3, kCpu3dNow | kCpuSse, "Tessel Q9 Athlon (3DNow!)"},
                         Row{2, 5, kCpuSse, "Tessel Q7 Pentium III (SSE)"}, Row{1, 0, 0, "Tessel Q9 Prototype"}}) {
    // The inputs are overwritten in the open context, and the call then builds the string anew, so
    // no new context is needed for a row.
    G3(ctx()).boardConfig = row.board;
    drawable().adapter->revision = row.revision;
    ctx().CpuFeatures = row.features;
    G3GetRendererString(ctx());
    EXPECT_STREQ(ctx().rendererString->c_str(), row.name);
  }
}

// Two conditions have to hold together: board 1, and a supersampling scale of 4 by 1. The loop
// varies the board at four samples, and the last part keeps board 1 and lowers the scale to two
// samples.
TEST_F(G3Context, FourSampleShortcutsNeedTheLargerBoard) {
  drawable().supersample = {.mode = 3, .enabled = true, .scale = {4.0f, 1.0f}};
  for (const auto& [board, fourSamples] : {std::pair{1u, true}, {2u, false}}) {
    G3(ctx()).boardConfig = board;
    // The flags are worked out in this call, so it has to follow each change of the board or of
    // the scale.
    G3QueryCapabilities(ctx());
    EXPECT_EQ(G3(ctx()).fourSampleAntialias, fourSamples);
    EXPECT_EQ(G3(ctx()).combineShortcutEnabled, fourSamples);
  }
  G3(ctx()).boardConfig = 1;
  drawable().supersample.scale = {2.0f, 1.0f};
  G3QueryCapabilities(ctx());
  EXPECT_FALSE(G3(ctx()).fourSampleAntialias);
}

// Each comparison is itself compared with `transform`, so the test requires the layer's procedures
// when the setting is on and requires their absence when it is off.
TEST_F(G3Context, ShadersAreCompiledForTheEngineOnlyWhenItTransforms) {
  for (const bool transform : {true, false}) {
    SetSetting(setting::kFastTcl.name, transform ? 1 : 0);
    // The procedures are installed while a context is made; the setting has to be in place before
    // this call.
    OpenBoardContext();
    const VertexShaderProcs& procs = ctx().vertexShader->procs;
    EXPECT_EQ(procs.CompileVertexShader == &G3CompileVertexShader, transform);
    EXPECT_EQ(procs.VsAllocCompiled == &G3VsAllocCompiled, transform);
    EXPECT_EQ(procs.VsSetVariant4 == &G3VsSetVariant4, transform);
    EXPECT_EQ(procs.VsMarkDirty == &G3VsMarkDirty, transform);
  }
}

// Software rendering forced: the processor's pickers and bitmaps stay, the card's caches are not touched, and nothing
// is transformed on the card.
TEST_F(G3Context, ForcedSoftwareKeepsTheProcessorsPickersAndBitmapsAndLeavesTheCachesAlone) {
  SetSetting(setting::kForceSoftware.name, 1);
  OpenBoardContext();
  ASSERT_EQ(ctx().generation, 3);
  EXPECT_EQ(ctx().pickers->PickPointProcs, &SwPickPointProcs);
  EXPECT_EQ(ctx().pickers->PickLineProcs, &SwPickLineProcs);
  EXPECT_EQ(ctx().pickers->PickTriangleProcs, &SwPickTriangleProcs);
  EXPECT_EQ(ctx().pickers->PickRasterProcs, &SwPickPixelProcs);
  EXPECT_EQ(ctx().commandProcs->DrawBitmap, &SwDrawBitmap);
  EXPECT_FALSE(ctx().vertexPathSettings->FastTclEnabled);
  // With a stream of the test's own, the write pointer moves only for words that the two calls
  // below write.
  UseOwnStream(64);
  const uint32_t* before = ctx().cursor->CommandWritePointer;
  ctx().layer->FlushRenderCaches(ctx());
  ctx().layer->WriteBackRenderCaches(ctx());
  // An unmoved pointer means that neither call wrote a command.
  EXPECT_EQ(ctx().cursor->CommandWritePointer, before);
}

// The driver's options choose the pixel procedures; with both bits the layer reads nothing and the processor does.
TEST_F(G3Context, TheOptionsChooseThePixelProcedures) {
  using DrawProc = decltype(LayerSurfaceSlots::DrawPixels);
  using ReadProc = decltype(LayerSurfaceSlots::ReadPixels);
  // The option bits and the two procedures that a context made under them must have.
  struct Row {
    uint32_t options;
    DrawProc draw;
    ReadProc read;
  };
  // The bit that gives up reading counts only together with the generic one. Alone, in the last
  // row, it leaves the same procedures as no bits at all.
  const Row rows[] = {
      {0, &G3DrawPixelsDirect, &G3ReadPixelsDirect},
      {kCapsGenericPixelPaths, &G3DrawPixels, &G3ReadPixels},
      {kCapsGenericPixelPaths | kCapsNoLayerReadPixels, &G3DrawPixels, nullptr},
      {kCapsNoLayerReadPixels, &G3DrawPixelsDirect, &G3ReadPixelsDirect},
  };
  // The options belong to the driver and not to a context, so making a new context does not reset
  // them; they are put back after the loop.
  const uint32_t saved = Driver().Capabilities;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    // Combined with the saved value each time, so one row's bits do not stay set for the next.
    Driver().Capabilities = saved | row.options;
    OpenBoardContext();
    EXPECT_EQ(ctx().layerSurfaces->DrawPixels, row.draw);
    EXPECT_EQ(ctx().layerSurfaces->ReadPixels, row.read);
    // Whatever procedure is installed, and also with none, the pixel has to read back the same.
    // Red, green, blue and alpha arrive as the bytes FF 00 FF FF, which form 0xFFFF00FF in a
    // little-endian word.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint32_t pixel = 0;
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    EXPECT_EQ(pixel, 0xFFFF00FFu);
  }
  Driver().Capabilities = saved;
}

// While the processor transforms, the state that its pipeline has not yet taken in waits for it; once the card takes
// over again, nothing is left waiting, or every pixel command would validate and call itself again without end.
TEST_F(G3Context, PixelCommandsRunOnceAfterTheCardTakesOverAgain) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint32_t white = 0xFFFFFFFF;
  // A 1 by 1 image is a complete mipmap chain by itself, so the texture can be used under GL's
  // default filter.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  // Limits of the level of detail that the card's units cannot hold: the processor draws.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999.0f);
  glEnable(GL_TEXTURE_2D);
  const auto triangle = [] {
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
  };
  triangle();
  glFinish();
  // Fatal, because without a first draw by the processor there would be no change back to the card
  // to test.
  ASSERT_TRUE(ctx().path->SoftwareRasterPath);
  glDisable(GL_TEXTURE_2D);
  // With texturing off, the level-of-detail limits no longer matter and this draw returns to the
  // card. It is also the draw that must leave nothing waiting.
  triangle();
  ASSERT_FALSE(ctx().path->SoftwareRasterPath);
  uint32_t pixel = 0;
  glReadPixels(50, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
  // White either way: the texel and the current colour are both white, and the triangle covers the
  // pixel.
  EXPECT_EQ(pixel, 0xFFFFFFFFu);
  // The raster position is the middle of the window, so it is valid and both pixel commands below
  // are carried out.
  glRasterPos2f(0, 0);
  glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  glCopyPixels(0, 0, 1, 1, GL_COLOR);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  glDeleteTextures(1, &texture);
}

// The front end tolerates some allocations that fail (caches, for one); a context is either not made or made whole.
TEST_F(G3Context, AContextWhoseRecordsCannotBeHadIsNotMadeOrIsWhole) {
  const HDC dc = GetDC(drawable().window);  // Its pixel format is set.
  int refused = 0;
  // Each turn lets one more allocation through before one is made to fail, so the failure moves
  // through the whole of context creation. The loop ends at the first attempt that needed no
  // allocation beyond those let through.
  for (uint64_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const DHGLRC made = DrvCreateContext(dc);
    // Healed straight after creation, so the failure cannot strike the calls that use or delete
    // the context. The result tells whether an allocation was refused at all.
    const bool failed = machine().faults().Heal(sim::Service::kUserAllocation) != 0;
    refused += made == 0;
    // A context may be missing only because an allocation failed; a refusal without one is an
    // error of its own.
    if (made == 0) {
      EXPECT_TRUE(failed);
      continue;
    }
    ASSERT_NE(DrvSetContext(dc, made, nullptr), nullptr);
    EXPECT_EQ(G3(CurrentContext()).emulationUnit, -1);
    // The blocks that lie apart from the records which hold them are there.
    EXPECT_TRUE(G3(CurrentContext()).immediate->opening.get() != nullptr);
    EXPECT_TRUE(G3(CurrentContext()).constantsMaterials.get() != nullptr);
    EXPECT_EQ(CurrentContext().vertexBuffer->keptMaterials.size(), size_t{kSwImmediateCapacity});
    // Released before it is deleted, and both before the next turn, which sets out again with no
    // context of this loop left.
    EXPECT_TRUE(DrvReleaseContext(made));
    EXPECT_TRUE(DrvDeleteContext(made));
    if (!failed) break;
  }
  // Without at least one refused context, the failures would not have reached any allocation that
  // creation depends on.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zrv::test
