// A row times the driver, through the public GL calls, against the simplest honest code for the same work.
#pragma once

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/machine/machine.h"

namespace zrv::bench {

// How many turns a row's two sides take, one repetition each, and how many times a repetition times the work.
struct Turns {
  int repetitions = 9;
  int iterations = 3;
};

// Declared at namespace scope, one for each row.
struct Row {
  using Side = std::function<void(benchmark::State&)>;

  Row(const char* name, double target, Side driver, Side reference, Turns turns = {});
};

// Repeats the work, and reports the time that it takes outside the simulated adapter's runs.
void Time(benchmark::State& state, const std::function<void()>& work);
// The same, less the time that `baseline` takes, run in turn with the work.
void TimeBeyond(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& baseline);

// Runs the work once untimed, then reports the processor time that the whole process takes for it, the simulated
// adapter's runs included: for a row that times what the card itself draws, whose work takes long enough that a
// repetition times it once.
void TimeWithAdapter(benchmark::State& state, const std::function<void()>& work);

enum class Path { kHardware, kSoftware };

// Whether the driver may record repeated frames and replay them (it does unless the adapter's settings say not to).
enum class Recorder { kOn, kOff };

// What the card does with each draw that it decodes: checks and counts it (the bench's usual case: its drawing on the
// host would crowd the driver's data out of the caches, as a real card's never could), or draws it as well, with its
// own 3D engine, for a row that times the card's pictures.
enum class Card { kDecodes, kDraws };

struct SessionOptions {
  Recorder recorder = Recorder::kOn;
  Card card = Card::kDecodes;
  // The window's stencil bits, where a row's picture needs them.
  BYTE stencilBits = 0;
};

// A board, of the first generation unless another is named, with a context current on a square window, in whose
// pixels vertices are given.
class Session {
 public:
  static constexpr int kSize = 512;

  explicit Session(Path path, sim::Generation generation = sim::Generation::kG1, Recorder recorder = Recorder::kOn);
  Session(Path path, sim::Generation generation, const SessionOptions& options);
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
