// The validation of a third-generation context, as draws meet it: which path it ends on, what it runs again, and
// which entries it leaves in the dispatch table.
#include "opengl/layers/g3/validate/validate.h"

#include <GL/glext.h>

#include "opengl/context/command_prologue.h"
#include "opengl/context/part_marks.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/path_draw_entries.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/swrast/vertex/immediate.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Entries that stand for those of the layer's immediate and array parts.
void DirectBegin(GLenum) {}
void DirectEnd() {}
void VetchBegin(GLenum) {}
void BufferBegin(GLenum) {}
void BufferEnd() {}
// Each instantiation is a function with its own address, so comparing a table entry with, say,
// Elements<2> tells which slot of kEntries was installed. The bodies stay empty because the tests
// compare the pointers and do not draw through them.
template <int N>
void Elements(GLenum, GLsizei, GLenum, const void*) {}
template <int N>
void Arrays(GLenum, GLint, GLsizei) {}
template <int N>
void ElementArray(GLenum, GLsizei) {}
template <int N>
void RangeElementArray(GLenum, GLuint, GLuint, GLsizei) {}

// The lambda in kEntries reads this when it is called, so a test can flip it between two
// validations. It lives at namespace scope because that lambda captures nothing.
bool vetchReplays = false;

// The layer's paths keep a pointer to this table, so it has static storage and outlives each
// test's context.
const G3DrawEntries kEntries{
    .begin = DirectBegin,
    .end = DirectEnd,
    .vetchEnterBegin = VetchBegin,
    .vertexBufferBegin = BufferBegin,
    .vertexBufferEnd = BufferEnd,
    .drawElements = {Elements<0>, Elements<1>, Elements<2>, Elements<3>},
    .drawArrays = {Arrays<0>, Arrays<1>, Arrays<2>, Arrays<3>},
    .drawElementArray = {ElementArray<0>, ElementArray<1>},
    .drawRangeElementArray = {RangeElementArray<0>, RangeElementArray<1>},
    .vetchReplaysThisFrame = [](const GlContext&) { return vetchReplays; },
};

class Validation : public G3ValidateTest {
 protected:
  void SetUp() override {
    G3ValidateTest::SetUp();
    // A namespace variable outlives a test, so the value that an earlier test left has to be
    // cleared here.
    vetchReplays = false;
    drawable().validBuffers = ~0u;
    Layer().paths->drawEntries = &kEntries;
    // The counter replaces the layer's own emission of dirty state. Words that a test of this
    // fixture finds in the buffer therefore come from other steps of validation.
    ctx().layerValidation->EmitDirtyState = [](GlContext&) { ++emissions; };
    emissions = 0;
  }
  void TearDown() override {
    ctx().unitTextures->unitTexture = {};
    G3ValidateTest::TearDown();
  }

  // Acts on a pending change, so a test first changes some state. That is why many of them toggle
  // face culling or blending, whose own effect they do not look at.
  void Validate() { CoreValidateIfPending(ctx()); }
  // The engine's validation goes on to the fixed-function program of the state.
  bool OnEngine() { return ctx().validation->ValidateProc == G3ValidateAndSelectFixedFunctionProgram; }
  const DispatchTable& Table() { return *ctx().immediate; }

  // Static, because the hook that counts is a lambda without captures.
  inline static int emissions = 0;
};

TEST_F(Validation, WithoutTheLayersEntriesEverythingIsDrawnInSoftware) {
  Layer().paths->drawEntries = nullptr;
  glEnable(GL_CULL_FACE);
  Validate();
  EXPECT_EQ(ctx().validation->ValidateProc, G3ValidateSoftwareState);
  EXPECT_TRUE(ctx().path->SoftwareTransformActive);
  EXPECT_EQ(Table().glBegin, SwBegin);
}

TEST_F(Validation, TheEngineTakesOverAndGetsTheDirectEntries) {
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  EXPECT_FALSE(ctx().path->SoftwareTransformActive);
  EXPECT_EQ(Table().glBegin, DirectBegin);
  EXPECT_EQ(Table().glEnd, DirectEnd);
  EXPECT_EQ(Table().glDrawElements, Elements<0>);
  // Zero is what the word reads once the table has been handed over; kDispatchHandOver is a value
  // it holds while that is still to be done.
  EXPECT_EQ(Table().dispatchChangeWord, 0u) << "Handed over";

  // The engine's rasteriser draws unfilled polygons by their edges, stippled or smoothed by the pattern or not.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Validate();
  EXPECT_FALSE(ctx().path->SoftwareTransformActive);
  glLineStipple(1, 0x0F0F);
  glEnable(GL_LINE_STIPPLE);
  Validate();
  EXPECT_FALSE(ctx().path->SoftwareTransformActive);
  // Stippling goes off before smoothing comes on, so each is tried alone with the line polygon
  // mode.
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_LINE_SMOOTH);
  Validate();
  EXPECT_FALSE(ctx().path->SoftwareTransformActive);
  glDisable(GL_LINE_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  Validate();
  ASSERT_TRUE(OnEngine());

  // Flipping the variable marks no state as changed. Enabling blending is what makes the next
  // validation run and ask about replays again.
  vetchReplays = true;
  glEnable(GL_BLEND);
  Validate();
  EXPECT_EQ(Table().glBegin, VetchBegin);
  EXPECT_EQ(Table().glDrawElements, Elements<2>);
  // The plain entry keeps the direct begin even while glBegin itself holds the vetch one.
  EXPECT_EQ(Table().plainBeginEntry, DirectBegin);
}

TEST_F(Validation, AMatrixAloneIsEmittedWithoutDerivingAgain) {
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  // Deriving picks the depth procedures for the drawable's samples again, among the first of its steps.
  auto& depthAddress = ctx().layerSurfaces->GetDepthAddress;
  // Null serves as a marker: a derivation would fill the slot again, so a slot that is still null
  // shows that the step was skipped. The reference above matters, as a copy would not see the
  // refill.
  depthAddress = nullptr;
  const int emitted = emissions;
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  Validate();
  EXPECT_EQ(depthAddress, nullptr) << "Not derived again";
  EXPECT_EQ(emissions, emitted + 1);
  EXPECT_TRUE(ctx().dirty->DirtyA.Empty());
  EXPECT_FALSE(ctx().validation->StateChangePending);
  // The key follows the matrix even on this short path: after the translation the composite is no
  // longer the identity.
  EXPECT_FALSE(ctx().fixedFunctionKey->state.Has(FixedFunctionBit::kIdentityComposite));
  glEnable(GL_BLEND);
  Validate();
  EXPECT_NE(depthAddress, nullptr) << "Another change derives again";
}

TEST_F(Validation, ATextureWithLevelOfDetailLimitsGoesToSoftware) {
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  const std::array<GLubyte, 4> texel{};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // The default minimum is -1000, so -999 limits next to nothing, yet any departure from the
  // default is enough to leave the engine here.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999.0f);
  glEnable(GL_TEXTURE_2D);
  Validate();
  EXPECT_EQ(ctx().validation->ValidateProc, G3ValidateSoftwareState);
  EXPECT_TRUE(ctx().path->SoftwareTransformActive);
  EXPECT_EQ(Table().glBegin, SwBegin);
  EXPECT_EQ(Table().glDrawElements, CoreDrawElements);
}

TEST_F(Validation, CurvettaSwitchesToTheStagingEntriesAndBack) {
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  // Level 0 is set before patches are enabled, so the first validation sees them on but with
  // nothing to tessellate, and the direct installer stays.
  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 0);
  glEnable(GL_PN_TRIANGLES_ZRV);
  Validate();
  EXPECT_EQ(ctx().layerValidation->InstallImmediateDispatch, G3InstallTclImmediateDispatch)
      << "Level 0 tessellates nothing";

  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
  Validate();
  EXPECT_EQ(ctx().layerValidation->InstallImmediateDispatch, G3InstallImmediateDispatch);
  EXPECT_EQ(Table().glBegin, BufferBegin);
  EXPECT_EQ(Table().glDrawElements, Elements<1>) << "Curvetta takes the second handler";

  // The colour is set while the staging entries are installed. The return to the direct entries
  // has to carry it to the engine, which the search for its packet below checks.
  glColor3f(0.5f, 0.25f, 1.0f);
  glDisable(GL_PN_TRIANGLES_ZRV);
  const Words words = Emitted([&] { Validate(); });
  EXPECT_EQ(ctx().layerValidation->InstallImmediateDispatch, G3InstallTclImmediateDispatch);
  EXPECT_EQ(Table().glBegin, DirectBegin);
  const auto color = std::ranges::find(words, 0x00030918u);
  ASSERT_NE(color, words.end()) << "The current colour goes to the engine's register";
  // The word after the packet's header is the red component, 0.5 as float bits. The assertion
  // before it keeps this from indexing past the end when no header was found.
  EXPECT_EQ(color[1], Bits(0.5f));
}

TEST_F(Validation, OnlyTheEnginePathRunsTheEnginesHooks) {
  // Validates as part of the check, so each call uses up the pending change and looks at the words
  // of that one validation.
  const auto selectWritten = [&] {
    const Words words = Emitted([&] { Validate(); });
    return std::ranges::find(words, 0x860u) != words.end();
  };
  Layer().paths->drawEntries = nullptr;
  glEnable(GL_LIGHTING);
  EXPECT_FALSE(selectWritten()) << "In software";

  Layer().paths->drawEntries = &kEntries;
  glEnable(GL_CULL_FACE);
  // The move to the engine is validated outside selectWritten, so the words it sends cannot
  // satisfy the check that follows.
  Validate();
  ASSERT_TRUE(OnEngine());
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  EXPECT_TRUE(selectWritten());
  EXPECT_EQ(Layer().registerShadow[g3::color_material_select::kRegister] & 0xFFFF, 0x5555u);
}

TEST_F(Validation, TexturesThatCannotBeMadeResidentSendTheContextToSoftwareUntilTheyCan) {
  static bool resident;
  static int perDrawStates;
  // Assigned here and not in the declarations, because static locals are initialised once and
  // would keep their values if the test ran again in the same process.
  resident = true;
  perDrawStates = 0;
  ctx().layerValidation->ValidateBoundTextures = [](GlContext&) { return resident; };
  ctx().layerValidation->EmitPerDrawState = [](GlContext&) { ++perDrawStates; };
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  EXPECT_EQ(perDrawStates, 1) << "Coming to the engine sends the per-draw state";

  resident = false;
  // The hook's answer is not state that the context tracks, so the units are marked changed to
  // have validation ask it again.
  CoreMarkTextureUnitsChanged(ctx(), 1);
  Validate();
  EXPECT_EQ(ctx().validation->ValidateProc, G3ValidateSoftwareState);

  resident = true;
  // Culling has nothing to do with textures: a change of another kind is enough for the software
  // path to try the engine again.
  glDisable(GL_CULL_FACE);
  Validate();
  EXPECT_TRUE(OnEngine()) << "Back as soon as they are resident";
  // One for each arrival on the engine, the first and this one; the validation that fell back to
  // software added none.
  EXPECT_EQ(perDrawStates, 2);
}

TEST_F(Validation, ReinstallingWithTheHandOverWordOnlyHandsTheTableOver) {
  glEnable(GL_CULL_FACE);
  Validate();
  ASSERT_TRUE(OnEngine());
  // A foreign entry is planted as a marker. A full install would put DirectBegin over it, so its
  // survival shows that the entries were not written again.
  ctx().immediate->glBegin = BufferBegin;
  ctx().immediate->dispatchChangeWord = kDispatchHandOver;
  G3InstallTclImmediateDispatch(ctx());
  EXPECT_EQ(Table().glBegin, BufferBegin);
  EXPECT_EQ(Table().dispatchChangeWord, 0u);
}

TEST_F(Validation, TheSoftwareEntriesLeaveTheDriversOwnDrawsAlone) {
  const auto ownDraw = [](GLenum, GLsizei, const GLuint*, const GLuint*, const GLuint*) {};
  ctx().immediate->glDrawElementsQVL = ownDraw;
  G3InstallSoftwareDispatch(ctx());
  // The unary plus turns the lambda into a plain function pointer, which can be compared with the
  // table's entry.
  EXPECT_EQ(Table().glDrawElementsQVL, +ownDraw);
  EXPECT_EQ(Table().glBegin, SwBegin);
  EXPECT_EQ(Table().glEnd, SwEnd);
  EXPECT_EQ(Table().plainBeginEntry, SwBegin);
}

// A context that left the staging path for the processor while patches were on comes back to the engine's direct
// entries, every one of them, once the patches are off: a vertex goes into the stream between its glBegin and glEnd.
TEST_F(G3ValidateTest, PatchesEndedOnTheProcessorGiveTheDirectEntriesBack) {
  const auto validate = [&] { CoreValidateIfPending(ctx()); };
  glEnable(GL_CULL_FACE);
  validate();
  ASSERT_FALSE(ctx().path->SoftwareTransformActive);
  // A copy, since later validations rewrite the live table in place.
  const DispatchTable direct = *ctx().immediate;

  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
  glEnable(GL_PN_TRIANGLES_ZRV);
  validate();
  const auto staging = ctx().immediate->glBegin;
  ASSERT_NE(staging, direct.glBegin) << "The staging entries";
  std::array<GLuint, 16> names{};
  // OpenGL refuses selection mode without a selection buffer, so this precedes glRenderMode. The
  // array must also outlive the second switch to selection near the end.
  glSelectBuffer(names.size(), names.data());
  glRenderMode(GL_SELECT);
  validate();
  ASSERT_TRUE(ctx().path->SoftwareTransformActive);
  // Patches go off while the processor still transforms, so the engine path first learns of it
  // when it takes over again.
  glDisable(GL_PN_TRIANGLES_ZRV);
  glRenderMode(GL_RENDER);
  validate();
  ASSERT_FALSE(ctx().path->SoftwareTransformActive);
  EXPECT_EQ(ctx().layerValidation->InstallImmediateDispatch, G3InstallTclImmediateDispatch);
  EXPECT_EQ(ctx().immediate->glBegin, direct.glBegin);
  EXPECT_EQ(ctx().immediate->glVertex3f, direct.glVertex3f);
  EXPECT_EQ(ctx().immediate->glColor3f, direct.glColor3f);

  const Words words = Emitted([&] {
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
  });
  EXPECT_EQ(std::ranges::count(words, 0x00020928u), 3) << "Three position packets";

  // Patches still on when the engine takes over again bring their staging entries back.
  glEnable(GL_PN_TRIANGLES_ZRV);
  // Patches are on before this switch, so the processor path is validated with them on and the
  // engine has to restore the staging entries on its return.
  glRenderMode(GL_SELECT);
  validate();
  glRenderMode(GL_RENDER);
  validate();
  ASSERT_FALSE(ctx().path->SoftwareTransformActive);
  EXPECT_EQ(ctx().layerValidation->InstallImmediateDispatch, G3InstallImmediateDispatch);
  EXPECT_EQ(ctx().immediate->glBegin, staging);
}

}  // namespace
}  // namespace zrv::test
