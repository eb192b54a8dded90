// For tests of the state core: a context whose state hooks record their names, and checks on what a command marks.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/core/state/validate.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

inline std::vector<std::string> recordedCalls;

template <size_t kLength>
struct CallName {
  constexpr CallName(const char (&name)[kLength]) { std::ranges::copy(name, text); }
  char text[kLength];
};

// Fits any slot that answers nothing.
template <CallName kName, typename... Arguments>
void Recorder(Arguments...) {
  recordedCalls.push_back(kName.text);
}

template <size_t kSize>
auto Near(const std::array<float, kSize>& expected, float tolerance = 1e-4f) {
  return ::testing::Pointwise(::testing::FloatNear(tolerance), expected);
}

// Starts with nothing marked, on a context of the usual board with two auxiliary buffers.
class CoreFixture : public GlTest {
 protected:
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 80;

  CoreFixture();

  static gl::ContextDescription Description();
  static std::vector<std::string> TakeCalls() { return std::exchange(recordedCalls, {}); }

  // As if a validation had run, without its effects.
  void ForgetMarks();
  std::vector<std::string> RunQueuedHooks();

  // The command records the error and leaves every byte of the core's state alone.
  void ExpectRefused(GLenum error, const std::function<void()>& command,
                     std::source_location place = std::source_location::current());

  void FailNextAllocation() { machine().faults().Fail(sim::Service::kUserAllocation); }
};

}  // namespace zrv::test
