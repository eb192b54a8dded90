// A context of the fourth-generation layer made as the front end makes one: attached, opened on its board and
// initialised, then destroyed.
#include "opengl/layers/g4/state/attach.h"

#include <gtest/gtest.h>

#include <bit>
#include <string_view>

#include "common/boards.h"
#include "common/fixed_text.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/frontend/hardware_layers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/vertex_programs.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/state/device.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G4Attach : public GlTest {
 protected:
  // Null when creation failed; the context is current for as long as the test holds it.
  OwnedContext Make(uint32_t boardId) {
    ContextDescription description = BareContext::UsualDescription();
    description.generation = 4;
    description.layer = IcdFindLayer(4);
    OwnedContext made = IcdConstructContext(description);
    if (!made) return nullptr;
    made->drawable = made->readDrawable = &drawable();
    made->device->boardId = boardId;
    IcdSetCurrentContext(made.get());
    if (!IcdInitContextState(*made)) {
      made.reset();
      IcdSetCurrentContext(&ctx());
    }
    return made;
  }

  void Release(OwnedContext& made) {
    made.reset();
    IcdSetCurrentContext(&ctx());
  }
};

TEST_F(G4Attach, AContextIsMadeWithItsOwnSetsLimitsHooksAndName) {
  OwnedContext made = Make(device_id::kQvl5800);
  ASSERT_NE(made, nullptr);
  const G4ContextState& state = G4(*made);
  ASSERT_NE(state.stateSet, nullptr);
  EXPECT_EQ(state.currentStateSet, state.stateSet);
  EXPECT_TRUE(state.fill.Complete());
  EXPECT_TRUE(state.drawableCopy.Complete());
  EXPECT_FALSE(state.initPending);
  EXPECT_EQ(G4GetStateWord(*state.stateSet, lwp_word::kPipelineOn), 1u);
  EXPECT_EQ(G4GetStateWord(*state.fill.set, lwp_word::kBlitMode), 1u);

  EXPECT_TRUE(std::string_view(*made->rendererString).starts_with("Gouache SDR"))
      << std::string_view(*made->rendererString);
  EXPECT_EQ(made->limits->maxTextureSize, 2048);
  EXPECT_EQ(made->textureUnitCounts->MaxTextureImageUnits, 16u);
  EXPECT_EQ(made->limits->aliasedLineWidth.maximum, 128);
  EXPECT_EQ(made->limits->MaxWindowCoordinate, 2047.625f);
  EXPECT_EQ(made->hooks->UpdateBlendState, G4UpdateBlendState);
  // The card transforms with the setting on, and its programs take fog and lights.
  const bool programs = made->vertexPathSettings->FastTclEnabled;
  EXPECT_EQ(made->hooks->UpdateFogStateTcl, programs ? G4UpdateProgramFog : G4UpdateFog);
  EXPECT_EQ(made->hooks->UpdateTclLighting, programs ? G4UpdateProgramLighting : G4SelectPixelProgram);
  Release(made);
}

// Every context's sets are its own, so a second context goes on drawing when the first has gone.
TEST_F(G4Attach, TwoContextsShareNoSets) {
  OwnedContext first = Make(device_id::kQvl5800);
  OwnedContext second = Make(device_id::kQvl5800);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(G4(*first).drawableCopy.set, G4(*second).drawableCopy.set);
  EXPECT_NE(G4(*first).lwpClient.handle, G4(*second).lwpClient.handle);
  first.reset();
  IcdSetCurrentContext(second.get());
  LwpStateSet& copy = *G4(*second).drawableCopy.set;
  G4SetStateWord(copy, lwp_word::kColorAddress, 0x1000);
  EXPECT_EQ(G4GetStateWord(copy, lwp_word::kColorAddress), 0x1000u);
  Release(second);
}

// With the card transforming, a vertex shader that the card cannot run is still run by the processor's pipeline,
// whose own steps the layer leaves in place.
TEST_F(G4Attach, TheProcessorKeepsItsVertexShaderSteps) {
  OwnedContext made = Make(device_id::kQvl5800);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->vertexPathSettings->FastTclEnabled);
  EXPECT_EQ(made->vertexShader->procs.CompileVertexShader, G4CompileVertexShader);
  EXPECT_NE(made->geometry->program.VsSetupVariantArrays, nullptr);
  EXPECT_NE(made->geometry->program.VsGatherVertexInputs, nullptr);
  EXPECT_NE(made->vertexShader->procs.VsShadeVertex, nullptr);
  Release(made);
}

TEST_F(G4Attach, ABoardThatTheLibraryDoesNotServeMakesNoContext) {
  EXPECT_EQ(Make(0), nullptr);
  EXPECT_EQ(Make(device_id::kTessel6600), nullptr);
}

}  // namespace
}  // namespace zrv::test
