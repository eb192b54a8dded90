// A board's fixture whose window has a back buffer of the drawable's own size, cleared to black and drawn into in
// white, so that a test sees what reached each edge and whether the card recorded a fragment it could not place.
#pragma once

#include <gldrv.h>

#include <array>
#include <string>
#include <vector>

#include "opengl/kernel/drawable/drawable.h"

namespace zrv::test {

template <typename Board>
class PrivateBufferTest : public Board {
 protected:
  // After the fixture's window is open.
  void UseBackBuffer() {
    ASSERT_TRUE(this->ctx->drawable->backLeft->isPrivate);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
  }

  // The red byte of a pixel, from the bottom left.
  static uint8_t Red(int x, int y) {
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel[0];
  }

  std::vector<std::string> Faults() {
    glFinish();
    return this->machine().report().Take();
  }
};

}  // namespace zrv::test
