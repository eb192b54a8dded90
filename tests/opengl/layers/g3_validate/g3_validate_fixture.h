// A third-generation context as the front end makes one, with the layer attached but not yet picked for the board,
// and a stream of its own whose packets a test reads back.
#pragma once

#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "opengl/frontend/hardware_layers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/state/command_buffer.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

class G3ValidateTest : public GlTest {
 protected:
  using Words = std::vector<uint32_t>;

  static constexpr gl::HardwareLayer kThirdGeneration{gl::G3GetContextSize, gl::G3GetTextureDataSize,
                                                      gl::G3AttachContext, gl::G3InitDrawable};

  static gl::ContextDescription ThirdGeneration() {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = 3;
    description.layer = &kThirdGeneration;
    return description;
  }

  // As the context's drawable would, for the programs that validation generates.
  G3ValidateTest() { gl::ProgRetainFixedFunctionCache(); }
  ~G3ValidateTest() override { gl::ProgReleaseFixedFunctionCache(); }

  void SetUp() override {
    Recreate(ThirdGeneration());
    ASSERT_EQ(ctx().generation, 3);
    UseOwnStream();
  }

  gl::G3ContextState& Layer() { return gl::G3(ctx()); }

  // The packets go into a buffer that is never submitted, large enough that nothing flushes it.
  void UseOwnStream() {
    gl::CommandBufferState& commands = *ctx().commands;
    stream_.assign(1 << 16, 0);
    commands.CommandBufferStart = commands.CommandStateMark = commands.CommandWritePointer = stream_.data();
    commands.CommandBufferLimit = stream_.data() + stream_.size();
    // As a stream that the engine will run, so that validation does not trade it for another.
    commands.KernelCommandBuffer = commands.LayerBufferInKernel = commands.BufferSurfaceValid = true;
  }

  template <typename Emit>
  Words Emitted(Emit emit) {
    const uint32_t* start = ctx().commands->CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx().commands->CommandWritePointer)};
  }

  static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

 private:
  std::vector<uint32_t> stream_;
};

}  // namespace zrv::test
