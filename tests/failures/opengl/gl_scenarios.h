// What the sweeps of the client driver share: a program's thread with a window, and how a caller sees a failure.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <GL/gl.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {

// A thread of a new process, and a window of the usual pixel format.
class ProgramWindow {
 public:
  explicit ProgramWindow(sim::Machine& machine, const WindowArea& area = {})
      : machine_(machine), thread_(machine.CreateProcess()), area_(area) {
    EXPECT_TRUE(window_.emplace(area).SetFormat());
  }

  sim::Machine& machine() { return machine_; }
  HDC dc() { return window_->dc(); }
  const WindowArea& area() const { return area_; }
  // Pixels of the window's middle row, as the monitor shows them: the screen is taken once for all of them.
  std::vector<uint32_t> PixelsAt(std::initializer_list<int> xs) {
    machine_.PassTime(std::chrono::milliseconds(20));
    const sim::Image screen = machine_.adapter().ScanOut();
    std::vector<uint32_t> pixels;
    for (const int x : xs) {
      POINT at{x, area_.height / 2};
      ClientToScreen(window_->handle(), &at);
      pixels.push_back(screen.At(at.x, at.y));
    }
    return pixels;
  }
  uint32_t PixelAt(int x) { return PixelsAt({x}).front(); }

 private:
  sim::Machine& machine_;
  sim::Thread thread_;
  WindowArea area_;
  std::optional<TestWindow> window_;
};

// Takes every error that GL holds: false when there was one. Running out of memory is the only one allowed.
inline bool TakeErrors(const char* step) {
  bool clean = true;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    EXPECT_EQ(error, static_cast<GLenum>(GL_OUT_OF_MEMORY)) << step;
    clean = false;
  }
  return clean;
}

struct GlCase {
  sim::Generation generation;
  sim::Service service;
  // Of a sweep split into parts (see SweepPlan).
  uint32_t part = 0;
  uint32_t parts = 1;
};

inline std::string NameOf(const GlCase& each) {
  std::string name = "G" + std::to_string(static_cast<int>(each.generation));
  for (const char c : std::string(NameOf(each.service))) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  if (each.parts > 1) name += "_part" + std::to_string(each.part + 1);
  return name;
}

// Each case's sweep in as many parts as `parts` gives it, each a test of its own.
template <typename Parts>
std::vector<GlCase> InParts(const std::vector<GlCase>& cases, Parts parts) {
  std::vector<GlCase> split;
  for (const GlCase& each : cases) {
    const uint32_t count = parts(each);
    for (uint32_t part = 0; part < count; ++part) split.push_back({each.generation, each.service, part, count});
  }
  return split;
}

// The user allocations are the many calls: a few hundred on a board, and over a thousand on the fourth generation,
// whose layer builds its fixed-function programs for a context and its first frame. Split so that each part stays
// under a minute on a loaded machine: a frame on the fourth generation, or one that the processor draws, costs more
// an attempt than a context does.
inline uint32_t UserAllocationParts(const GlCase& each, uint32_t onTheFourth, uint32_t elsewhere) {
  if (each.service != sim::Service::kUserAllocation) return 1;
  return each.generation == sim::Generation::kG4 ? onTheFourth : elsewhere;
}

// Every board, with each service that the client driver's work reaches: once the desktop is up, it maps nothing and
// sends no request of its own.
inline std::vector<GlCase> EveryBoardAndService() {
  std::vector<GlCase> cases;
  for (sim::Generation generation :
       {sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    for (sim::Service service : {sim::Service::kUserAllocation, sim::Service::kUserObject,
                                 sim::Service::kKernelAllocation, sim::Service::kEscape}) {
      cases.push_back({generation, service});
    }
  }
  return cases;
}

inline sim::MachineConfig DesktopOf(sim::Generation generation) {
  sim::MachineConfig config;
  config.adapter.generation = generation;
  return config;
}

}  // namespace zrv::test
