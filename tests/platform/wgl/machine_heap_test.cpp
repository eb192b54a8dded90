// A program that boots one machine after another, as a test program of many cases does, gets back with each machine
// the heap that it took: what a machine, its processes and their module copies allocate goes with the machine.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#include "tests/support/wgl_fixture.h"

// The sanitizers' allocators count what is allocated; the system's allocator says it through mallinfo2.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace zrv::test {
namespace {

size_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

class MachineHeap : public WglTest {
 protected:
  // A machine of each generation that draws a frame and goes; answers the heap in use after the last.
  size_t BootEachGeneration() {
    for (int generation = 1; generation <= 4; ++generation) {
      config.adapter.generation = sim::Generation(generation);
      Start();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glBegin(GL_TRIANGLES);
      glVertex2f(0, 0);
      glVertex2f(1, 0);
      glVertex2f(0, 1);
      glEnd();
      EXPECT_TRUE(SwapBuffers(dc()));
      ShutDown();
    }
    return HeapInUse();
  }
};

// The first round may leave what is made once per program, and a table may grow once more later; sixteen machines
// after it keep the heap within a few of its pages, where one that kept its own would add many.
TEST_F(MachineHeap, EachMachineGivesBackTheHeapThatItTook) {
  constexpr size_t kSlackBytes = 16 << 10;
  const size_t settled = BootEachGeneration();
  for (int round = 0; round < 4; ++round) EXPECT_LE(BootEachGeneration(), settled + kSlackBytes) << "round " << round;
}

}  // namespace
}  // namespace zrv::test
