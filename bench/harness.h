// A row times the driver, through the public GL calls, against the simplest honest code for the same work.
#pragma once

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/machine/machine.h"

namespace zrv::bench {

// Declared at namespace scope, one for each row.
struct Row {
  using Side = std::function<void(benchmark::State&)>;

  Row(const char* name, double target, Side driver, Side reference);
};

// Repeats the work, and reports the time that it takes outside the simulated adapter's runs.
void Time(benchmark::State& state, const std::function<void()>& work);
// The same, less the time that `baseline` takes, run in turn with the work.
void TimeBeyond(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& baseline);

enum class Path { kHardware, kSoftware };

// Whether the driver may record repeated frames and replay them (it does unless the adapter's settings say not to).
enum class Recorder { kOn, kOff };

// A board, of the first generation unless another is named, with a context current on a square window, in whose
// pixels vertices are given.
class Session {
 public:
  static constexpr int kSize = 512;

  explicit Session(Path path, sim::Generation generation = sim::Generation::kG1, Recorder recorder = Recorder::kOn);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

 private:
  sim::Machine machine_;
  sim::Thread thread_{machine_.CreateProcess()};
  HWND window_;
  HDC dc_;
  HGLRC context_;
};

}  // namespace zrv::bench
