// The fourth generation's blits on its board: the quad that a clear draws, the copies behind glCopyPixels, and how
// their sets reach the card.
#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/services/drawable_services.h"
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

// Holds the hardware lock on another thread of the process for a while, from construction until destruction.
class LockHeldElsewhere {
 public:
  explicit LockHeldElsewhere(sim::Process& process) {
    other_ = process.Spawn([this] {
      locked_ = gl::KifAcquireHardwareLock();
      held_ = true;
      if (!locked_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      released_ = true;
      gl::KifReleaseHardwareLock();
    });
    while (!held_) std::this_thread::yield();
  }
  bool Locked() const { return locked_; }
  bool Released() const { return released_; }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> locked_{false};
  std::jthread other_;
};

// The drawable copy commits its set into the device's caches as the clear does: only once it holds the hardware lock.
// Only the commit is looked at here: the pixels of drawable copies are compared with the processor's in the card's
// road tests, from the tiled surfaces that such a copy reads.
TEST_F(G4Blits, ADrawableCopyCommitsItsSetUnderTheHardwareLock) {
  gl::Drawable& window = drawable();
  // From one part of the back buffer into another.
  gl::SurfaceCopyRequest request{gl::IcdDescribeBuffer(window, *window.backLeft),
                                 gl::IcdDescribeBuffer(window, *window.backLeft)};
  request.source.rect = {0, 0, 32, 16};
  request.destination.rect = {40, 20, 72, 36};
  request.source.height = 16;  // The rows that the copy reads.
  ASSERT_NE(request.source.address, 0u);
  ASSERT_NE(request.destination.address, 0u);
  static_cast<void>(Drawn());
  {
    LockHeldElsewhere other(process());
    ASSERT_TRUE(other.Locked());
    ASSERT_TRUE(gl::G4EmitDrawableCopy(ctx(), request));
    EXPECT_TRUE(other.Released()) << "the copy's set was committed while another thread held the lock";
  }
  const std::vector<sim::Draw> draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_FALSE(DrawPackets().empty());
  EXPECT_EQ(DrawPackets().back(), (Words{0xC0003600, 0x00030088}));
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
