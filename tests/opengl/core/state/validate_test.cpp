/*
 * Checks how pending state changes are turned into calls to hooks, pickers and the layer. Commands
 * mark state as dirty, validation then runs the matching hooks, and recorders in the slots show
 * which ran and in what order. The fixture's stubs accept the transform path and the textures by
 * default, and single tests replace one to force the software path or a takeover by the layer. The
 * last two tests call the finishing step and the derivation of vertex needs directly.
 */
#include "opengl/core/state/validate.h"

#include "opengl/context/command_prologue.h"
#include "opengl/context/state_change.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using test::Recorder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class Validation : public test::CoreFixture {
 protected:
  Validation() {
    ctx().layerValidation->SelectTransformPath = [](GlContext&) { return true; };
    ctx().layerValidation->ValidateBoundTextures = [](GlContext&) { return true; };
    // Ties the path to the outcome of the texture check, so a test can force software
    // rasterization by replacing the texture stub alone.
    ctx().layerValidation->ChooseRasterPath = [](GlContext& c) {
      c.path->SoftwareRasterPath = !c.path->BoundTexturesValid;
    };
    ctx().layerValidation->EmitDirtyState = Recorder<"EmitDirtyState">;
    ctx().pickers->SelectDrawBuffers = Recorder<"SelectDrawBuffers">;
    ctx().pickers->PickTriangleProcs = Recorder<"PickTriangleProcs">;
    ctx().pickers->PickLineProcs = Recorder<"PickLineProcs">;
    ctx().pickers->PickArrayProcs = Recorder<"PickArrayProcs">;
  }

  std::vector<std::string> Validate() {
    CoreValidateIfPending(ctx());
    return TakeCalls();
  }
};

// Three commands give two hooks, as the depth function and depth mask share the depth hook.
TEST_F(Validation, HardwareOnlyChangesRunTheirHooksOnceAndNoPicker) {
  glDepthFunc(GL_GREATER);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  EXPECT_THAT(Validate(), ElementsAre("SelectDrawBuffers", "UpdateDepthState", "UpdateBlendState", "EmitDirtyState"));
  // The hardware path leaves these marks for the software pipeline, which has not seen the changes
  // yet.
  EXPECT_EQ(ctx().dirty->SoftwarePendingB, Flags(DirtyBitB::kDepth, DirtyBitB::kBlend));

  // Nothing is pending any more, so even an unconditional validation makes no calls.
  CoreValidateState(ctx());
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(Validation, AHookMayQueueAnother) {
  // Replaces the recorder with a hook that marks more state while the hooks are running; the
  // stencil hook must still run in the same validation.
  ctx().hooks->UpdateAlphaTest = [](GlContext& c) { CoreMarkDirty(c, DirtyBitB::kStencil); };
  glAlphaFunc(GL_LESS, 0);
  EXPECT_THAT(Validate(), ElementsAre("UpdateStencilState", "EmitDirtyState"));
  EXPECT_EQ(ctx().validation->BeginMode, BeginState::kOutside);
}

// Pickers are chosen by what changed, so a line width must not cause triangles to be picked again.
TEST_F(Validation, ALineChangePicksLinesOnly) {
  glLineWidth(2);
  const auto calls = Validate();
  EXPECT_THAT(calls, ::testing::IsSupersetOf({"PickLineProcs", "UpdateLineState"}));
  EXPECT_THAT(calls, Not(Contains("PickTriangleProcs")));
}

TEST_F(Validation, AnUnusableTextureSendsEverythingToSoftware) {
  ctx().layerValidation->ValidateBoundTextures = [](GlContext&) { return false; };
  glDepthFunc(GL_GREATER);
  EXPECT_THAT(Validate(), Contains("UpdateDepthState")) << "clears still go through the engine";
  EXPECT_TRUE(ctx().path->SoftwareRasterPath);
  // Empty here, in contrast to the hardware path, because the software pipeline has taken up the
  // change itself.
  EXPECT_TRUE(ctx().dirty->SoftwarePendingB.Empty());
}

// When the transform path is refused, the layer installs its own validation procedure. It knows
// nothing of earlier state, so all marks are set and one depth change results in 25 hooks rather
// than one.
TEST_F(Validation, TheLayerTakesOverWithEverythingMarked) {
  // Cleared first, so that the value found below can come from this validation alone.
  ctx().immediate->dispatchChangeWord = 0;
  ctx().layerValidation->SelectTransformPath = [](GlContext&) { return false; };
  ctx().layerValidation->InstallImmediateDispatch = [](GlContext& c) {
    c.validation->ValidateProc = CoreRunStateHooks;
  };
  glDepthFunc(GL_GREATER);
  const auto calls = Validate();
  EXPECT_EQ(ctx().immediate->dispatchChangeWord, kDispatchReinstall);
  ASSERT_EQ(calls.size(), 25u);  // every hook but that of swaps, once
  EXPECT_EQ(calls.front(), "FlushTclState");
  EXPECT_EQ(calls.back(), "UpdateMultisampleState");
}

// While a list is being compiled, finishing a validation must not switch to the immediate table,
// or the commands that follow would be executed instead of recorded.
TEST_F(Validation, ACompileTableStaysCurrent) {
  DispatchTable compile;
  ctx().dispatch = &compile;
  ctx().validation->ListCompileMode = GL_COMPILE;
  CoreFinishValidation(ctx());
  EXPECT_EQ(ctx().dispatch, &compile);
  ctx().validation->ListCompileMode = 0;
  CoreFinishValidation(ctx());
  EXPECT_EQ(ctx().dispatch, &*ctx().immediate);
}

// Walks through states in sequence, each building on the one before, and derives the needs afresh
// each time. The pair holds what vertices need at once and what lighting needs.
TEST_F(Validation, VertexNeedsFollowTheState) {
  const auto needs = [&] {
    CoreDeriveVertexNeeds(ctx());
    return std::pair(ctx().needs->VertexNeeds, ctx().needs->LightingNeeds);
  };
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT3);
  EXPECT_EQ(needs(), std::pair(SW_VTX_FRONT_LIT, SW_VTX_FRONT_LIT));

  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glLighti(GL_LIGHT3, GL_SPOT_CUTOFF, 45);
  constexpr uint32_t kEyeSpace = SW_VTX_EYE | SW_VTX_EYE_NORMAL;
  // Two-sided lighting with a spotlight asks for eye position and normal up front, and the lit
  // colors move to the lighting needs alone.
  EXPECT_EQ(needs(), std::pair(kEyeSpace, kEyeSpace | SW_VTX_FRONT_LIT | SW_VTX_BACK_LIT));

  glDisable(GL_LIGHTING);
  glEnable(GL_FOG);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  glEnable(GL_TEXTURE_GEN_S);
  // Texture coordinate generation is enabled but adds nothing while no texture is bound.
  EXPECT_EQ(needs().first, SW_VTX_FOG);
  TextureObject texture;
  ctx().unitTextures->unitTexture[0] = &texture;
  // With a texture on the unit, generation counts; its initial mode is eye linear, hence the eye
  // position.
  EXPECT_EQ(needs().first, SW_VTX_FOG | SW_VTX_TEXCOORDS | SW_VTX_EYE);
  // The texture is a local, so the pointer is removed before it goes out of scope.
  ctx().unitTextures->unitTexture[0] = nullptr;
}

}  // namespace
}  // namespace zrv::gl
