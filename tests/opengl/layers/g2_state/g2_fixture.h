// A context on a second-generation board with the second-generation layer attached, seen from the card's side.
// The front end does not pick the layer for this board yet, so the fixture attaches it to the context that the front
// end made, as context creation would, and starts a new stream so that the card receives the layer's full state.
#pragma once

#include <gldrv.h>

#include <cstdlib>
#include <memory>

#include "opengl/core/state/state_change.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g2/attach.h"
#include "opengl/layers/g2/state.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {

class G2Test : public DriverTest {
 protected:
  using Words = std::vector<uint32_t>;

  G2Test() { config.adapter.generation = sim::Generation::kG2; }

  void SetUp() override {
    Start();
    Open();
  }

  void Open(const gl::Rect& area = {100, 50, 164, 114}) {
    window = area;
    ctx = &CreateContext(OpenWindow(area));
    constexpr size_t kAlignment = 64;
    layerBlock_.reset(static_cast<std::byte*>(std::aligned_alloc(kAlignment, AlignedSize(gl::G2GetContextSize()))));
    std::memset(layerBlock_.get(), 0, AlignedSize(gl::G2GetContextSize()));
    ctx->layerState = layerBlock_.get();
    ctx->settings.FastTclEnabled = hardwareTransform;  // A context without a layer never has it.
    ASSERT_TRUE(gl::G2AttachContext(*ctx));
    gl::KifFlushCommandBuffer(*ctx);  // The stream that InitContext writes into has the layer's data buffer.
    ctx->layer.InitContext(*ctx);
    ctx->layer.GetRendererString(*ctx);  // As making the context current does.
    gl::KifFlushCommandBuffer(*ctx);
    Settle();
  }

  gl::G2State& Layer() { return gl::G2(*ctx); }

  // Lets the card see the state as it is now.
  void Settle() {
    gl::CoreValidateIfPending(*ctx);
    glFinish();
  }
  uint32_t CardRegister(uint32_t index) { return machine().adapter().chip().Stored(index); }
  float CardFloat(uint32_t index) { return std::bit_cast<float>(CardRegister(index)); }

  template <typename Emit>
  Words Emitted(Emit emit) {
    const uint32_t* start = ctx->commands.CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx->commands.CommandWritePointer)};
  }

  gl::GlContext* ctx = nullptr;
  gl::Rect window;
  bool hardwareTransform = false;  // The layer does not drive the vertex engine's block yet.

 private:
  struct Free {
    void operator()(std::byte* block) const { std::free(block); }
  };
  static size_t AlignedSize(size_t bytes) { return (bytes + 63) / 64 * 64; }

  std::unique_ptr<std::byte, Free> layerBlock_;  // Outlives the context, which the base class deletes.
};

}  // namespace zrv::test
