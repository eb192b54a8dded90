// The fourth generation's blits on its board: the quad that a clear draws, the copies behind glCopyPixels, and how
// their sets reach the card.
#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "opengl/kernel/device/hardware_lock.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using G4Blits = G4Draw;

// The library's caches are the device's, which every context commits into: a depth clear, which no drawable change
// locks around, commits its set only once it holds the hardware lock, which another thread holds here for a while,
// and then draws its quad.
TEST_F(G4Blits, AClearCommitsItsSetUnderTheHardwareLock) {
  // Validation takes the lock of its own: it is done with before the lock is held.
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(Drawn().size(), 1u);
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  std::atomic<bool> locked{false};
  std::jthread other = process().Spawn([&] {
    locked = gl::KifAcquireHardwareLock();
    held = true;
    if (!locked) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    gl::KifReleaseHardwareLock();
  });
  while (!held) std::this_thread::yield();
  ASSERT_TRUE(locked);
  glClear(GL_DEPTH_BUFFER_BIT);
  EXPECT_TRUE(released) << "the clear's set was committed while another thread held the lock";
  other.join();

  const std::vector<sim::Draw> draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Primitives(draws).size(), 2u) << "the quad, as a fan of two triangles";
  ASSERT_FALSE(DrawPackets().empty());
  EXPECT_EQ(DrawPackets().back(), (Words{0xC0003600, 0x00040085}));
}

// The card copies only what a plain copy would write: with blending or a test that reads the pixels, the processor
// copies, and the card is given no rectangle.
TEST_F(G4Blits, CopyPixelsGoesToTheCardOnlyForAPlainCopy) {
  const auto rectangles = [&] {
    static_cast<void>(Drawn());
    size_t count = 0;
    for (const Words& packet : DrawPackets()) count += packet == Words{0xC0003600, 0x00030088};
    return count;
  };
  glRasterPos2f(0.0f, 0.0f);
  const size_t before = rectangles();
  glCopyPixels(0, 0, 16, 16, GL_COLOR);
  const size_t plain = rectangles();
  EXPECT_EQ(plain, before + 2) << "into a surface of its own, then onto the draw buffer";
  for (GLenum test : {GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST}) {
    glEnable(test);
    glCopyPixels(0, 0, 16, 16, GL_COLOR);
    EXPECT_EQ(rectangles(), plain) << test;
    glDisable(test);
  }
}

}  // namespace
}  // namespace zrv::test
