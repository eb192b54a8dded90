/*
 * Prepares a context whose state hooks only note their names, so a test can see which updates a
 * command asks for without carrying them out. The names collect in one list shared by all tests,
 * which is why it is emptied before each observation and after it.
 */
#include "tests/support/core_fixture.h"

#include <cstring>

#include "opengl/context/core_topics.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::test {

using namespace gl;

CoreFixture::CoreFixture() {
  // Must come first: the hooks, settings and procs below are written into the context that this
  // makes.
  Recreate(Description(), kWidth, kHeight);
  *ctx().hooks = {
      .UpdateLineState = Recorder<"UpdateLineState">,
      .UpdatePolygonState = Recorder<"UpdatePolygonState">,
      .UpdatePointState = Recorder<"UpdatePointState">,
      .UpdatePixelState = Recorder<"UpdatePixelState">,
      .UpdateTclLighting = Recorder<"UpdateTclLighting">,
      .FlushTclState = Recorder<"FlushTclState">,
      .UpdateFogStateTcl = Recorder<"UpdateFogStateTcl">,
      .UpdateTextureState = Recorder<"UpdateTextureState">,
      .UpdateDrawBuffer = Recorder<"UpdateDrawBuffer">,
      .UpdateVertexBlendState = Recorder<"UpdateVertexBlendState">,
      .UpdateVertexShaderState = Recorder<"UpdateVertexShaderState">,
      .UpdateCullStateTcl = Recorder<"UpdateCullStateTcl">,
      .UpdateMaterialState = Recorder<"UpdateMaterialState">,
      .UpdateClipPlanes = Recorder<"UpdateClipPlanes">,
      .UpdateCurvettaState = Recorder<"UpdateCurvettaState">,
      .UpdateDepthState = Recorder<"UpdateDepthState">,
      .UpdateScissor = Recorder<"UpdateScissor">,
      .UpdateBlendState = Recorder<"UpdateBlendState">,
      .UpdateAlphaTest = Recorder<"UpdateAlphaTest">,
      .UpdateStencilState = Recorder<"UpdateStencilState">,
      .UpdateColorMask = Recorder<"UpdateColorMask">,
      .EmitCurrentAttributes = Recorder<"EmitCurrentAttributes">,
      .UpdateRenderTarget = Recorder<"UpdateRenderTarget">,
      .UpdateTextureEnvState = Recorder<"UpdateTextureEnvState">,
      .UpdateSwapState = Recorder<"UpdateSwapState">,
      .UpdateMultisampleState = Recorder<"UpdateMultisampleState">,
  };
  ctx().vertexPathSettings->FastTclEnabled = true;
  ctx().procs->FlushContext = Recorder<"FlushContext">;
  ctx().procs->FinishContext = Recorder<"FinishContext">;
  // Drops the marks and calls that the setup itself caused, so a test starts from nothing.
  ForgetMarks();
}

ContextDescription CoreFixture::Description() {
  ContextDescription description = BareContext::UsualDescription();
  description.format.auxBuffers = 2;
  return description;
}

void CoreFixture::ForgetMarks() {
  CoreClearDirtyState(ctx());
  ctx().validation->BeginMode = BeginState::kOutside;
  recordedCalls.clear();
}

std::vector<std::string> CoreFixture::RunQueuedHooks() {
  // Calls recorded earlier, outside the queue, would otherwise be taken for queued hooks.
  recordedCalls.clear();
  CoreRunStateHooks(ctx());
  // Moves the names out before ForgetMarks clears the list.
  const std::vector<std::string> calls = TakeCalls();
  ForgetMarks();
  return calls;
}

void CoreFixture::ExpectRefused(GLenum error, const std::function<void()>& command, std::source_location place) {
  // Reports a failure at the caller's line, as place defaults to where the call is written.
  const ::testing::ScopedTrace trace(place.file_name(), place.line(), "");
  // Comes before the copy, so that whatever it resets is not counted as a change made by the
  // command.
  ForgetMarks();
  const auto state = std::as_bytes(std::span(ctx().topics, 1));
  // state is a view of the live bytes and before is a copy of them, so comparing the two after the
  // command shows any byte that changed.
  const std::vector before(state.begin(), state.end());
  command();
  EXPECT_EQ(TakeError(), error);
  EXPECT_TRUE(std::ranges::equal(before, state));
}

}  // namespace zrv::test
