// A context on a third-generation board, made the way programs make one, and a stream of its own whose packets a test
// reads back.
#pragma once

#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "opengl/base/empty_proc.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {

class G3ValidateTest : public BoardContextTest {
 protected:
  using Words = std::vector<uint32_t>;

  G3ValidateTest() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    OpenBoardContext();
    ASSERT_EQ(ctx().generation, 3);
    UseOwnStream();
    // The stream is the test's own and is never submitted, so the hand-over to the processor, which submits what the
    // card has and waits for it, is left out: both the picture that it hands back, and the wait before the processor
    // writes pixels, whose flush would send the driver's buffer for the length of this stream.
    ctx().layerSurfaces->DrawScreenQuad = nullptr;
    ctx().procs->FlushForCpuAccess = gl::CoreEmptyProc;
  }

  gl::G3ContextState& Layer() { return gl::G3(ctx()); }

  void UseOwnStream() { BoardContextTest::UseOwnStream(1 << 16); }

  template <typename Emit>
  Words Emitted(Emit emit) {
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx().cursor->CommandWritePointer)};
  }

  static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
};

}  // namespace zrv::test
