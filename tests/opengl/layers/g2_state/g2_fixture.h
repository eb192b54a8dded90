// A context on a second-generation board, made the way programs make one, seen from the card's side.
#pragma once

#include <gldrv.h>

#include "opengl/context/command_prologue.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/attach.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/settings.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {

class G2Test : public DriverTest {
 protected:
  using Words = std::vector<uint32_t>;

  G2Test() { config.adapter.generation = sim::Generation::kG2; }

  void SetUp() override {
    Start();
    SetSetting(gl::setting::kFastTcl.name, hardwareTransform ? 1 : 0);
    Open();
  }

  void Open(const gl::Rect& area = {100, 50, 164, 114}) {
    window = area;
    ctx = &CreateContext(OpenWindow(area));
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
    const uint32_t* start = ctx->cursor->CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer)};
  }

  gl::GlContext* ctx = nullptr;
  gl::Rect window;
  bool hardwareTransform = false;  // Else the vertices are transformed on the processor.
};

}  // namespace zrv::test
