#include "bench/harness.h"

#include <alloca.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/kernel/video_port.h"

namespace zrv::bench {
namespace {

// Runs the function with the stack that many bytes lower.
[[gnu::noinline]] void WithStackLowered(size_t bytes, const std::function<void()>& run) {
  void* const room = alloca(bytes);
  benchmark::DoNotOptimize(room);
  run();
}

std::vector<std::pair<std::string, double>>& Targets() {
  static std::vector<std::pair<std::string, double>> targets;
  return targets;
}

// Where the clocks stood at one end of a piece of work.
struct Clocks {
  sim::Duration thread;
  sim::Duration steady;
  sim::Duration adapter;  // the simulated adapter's runs so far, by the steady clock
};

Clocks ReadClocks() {
  sim::Machine* machine = sim::Machine::CurrentIfAny();
  const sim::Duration thread = sim::HostThreadTime();
  const sim::Duration steady = std::chrono::steady_clock::now().time_since_epoch();
  return {thread, steady, machine ? machine->adapter().commandProcessor().HostTime() : sim::Duration{}};
}

// The work's processor time outside the adapter. The adapter times its runs by the steady clock, since a read of the
// thread's processor time is a call into the host's kernel that would cost the driver's side twice for every run, and
// the steady clock also counts a wait for the core during a run. So where the thread waited during the work (the
// steady clock ran on further than its processor time), the whole wait is counted as the work's: the driver's side is
// never counted less than its own time, and a side without the adapter is counted by its processor time alone.
sim::Duration TimeOutsideAdapter(const Clocks& from, const Clocks& to) {
  const sim::Duration thread = to.thread - from.thread;
  if (to.adapter == from.adapter) return thread;
  return std::max(thread, to.steady - from.steady) - (to.adapter - from.adapter);
}

// The adapter's capability bit that keeps the driver's recorder of repeated frames off.
constexpr uint32_t kCapabilityNoRecorder = 0x8000;

sim::MachineConfig Describe(Path path, sim::Generation generation, Recorder recorder) {
  sim::MachineConfig config{.adapter = {.generation = generation}};
  if (recorder == Recorder::kOff) {
    config.registry[sim::View::KeyPathOf(0)]["Capabilities"] = sim::RegistryValue::Dword(kCapabilityNoRecorder);
  }
  config.ssse3 = true;
  config.adapter.rasterises = false;
  config.adapter.recordsVertices = false;
  config.registry[sim::View::KeyPathOf(0) + R"(\OpenGL\Private)"]["YlsL0olIZCzwnb"] =
      sim::RegistryValue::Dword(path == Path::kSoftware);
  return config;
}

// Takes the best repetition of each side, which is the one that the host disturbed least.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      double& best = best_.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime()).first->second;
      best = std::min(best, run.GetAdjustedRealTime());
    }
  }

  void Finalize() override {
    for (const auto& [name, target] : Targets()) {
      if (!best_.contains(name + "/driver") || !best_.contains(name + "/reference")) continue;
      std::printf("%s ratio %.2f target %g\n", name.c_str(), best_[name + "/driver"] / best_[name + "/reference"],
                  target);
    }
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

// The two sides take turns, a repetition each, so that a change in the host's load falls on both.
Row::Row(const char* name, double target, Side driver, Side reference) {
  constexpr int kRepetitions = 9;
  Targets().emplace_back(name, target);
  for (int repetition = 0; repetition < kRepetitions; ++repetition) {
    for (const auto& [suffix, side] : {std::pair{"/driver", driver}, {"/reference", reference}}) {
      benchmark::RegisterBenchmark((name + std::string(suffix)).c_str(), side)->UseManualTime()->Iterations(3);
    }
  }
}

void Time(benchmark::State& state, const std::function<void()>& work) {
  work();
  for (auto _ : state) {
    const Clocks start = ReadClocks();
    work();
    state.SetIterationTime(std::chrono::duration<double>(TimeOutsideAdapter(start, ReadClocks())).count());
  }
}

// Each iteration runs the work and the baseline in turn several times and takes the median of the pairs' differences.
// A disturbance of the host lengthens one run of a pair: where it falls on the baseline, or on a run of the adapter,
// whose time is taken out, it shortens the difference, so the least or the mean of a few differences is the pair that
// the host disturbed most. That matters where the work is little more than the baseline, as a replayed frame is, and
// hardly where it is much more, as the same frame drawn immediately is, so it favoured the one side over the other.
// Where the stack lies within its page moves such a small difference too, by as much as the difference itself, and
// the stack lies elsewhere in each run of the bench: the pairs step it through a page, the same way on both sides.
void TimeBeyond(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& baseline) {
  constexpr size_t kPairs = 9;
  constexpr size_t kPage = 4096, kStep = kPage / kPairs / 16 * 16;
  work();
  baseline();
  for (auto _ : state) {
    std::array<sim::Duration, kPairs> beyond;
    for (size_t pair = 0; pair < kPairs; ++pair) {
      WithStackLowered(16 + pair * kStep, [&] {
        const Clocks start = ReadClocks();
        work();
        const Clocks middle = ReadClocks();
        baseline();
        beyond[pair] = TimeOutsideAdapter(start, middle) - TimeOutsideAdapter(middle, ReadClocks());
      });
    }
    std::ranges::nth_element(beyond, beyond.begin() + kPairs / 2);
    state.SetIterationTime(std::chrono::duration<double>(beyond[kPairs / 2]).count());
  }
}

Session::Session(Path path, sim::Generation generation, Recorder recorder)
    : machine_(Describe(path, generation, recorder)) {
  const WNDCLASSA windowClass{.style = CS_OWNDC, .lpfnWndProc = DefWindowProcA, .lpszClassName = "Bench"};
  RegisterClassA(&windowClass);
  window_ =
      CreateWindowExA(0, "Bench", "", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
  dc_ = GetDC(window_);

  PIXELFORMATDESCRIPTOR format{.nSize = sizeof format, .nVersion = 1};
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  SetPixelFormat(dc_, ChoosePixelFormat(dc_, &format), &format);
  context_ = wglCreateContext(dc_);
  if (!wglMakeCurrent(dc_, context_)) throw std::runtime_error("there is no OpenGL context");

  glMatrixMode(GL_PROJECTION);
  glOrtho(0, kSize, 0, kSize, -1, 1);
  glMatrixMode(GL_MODELVIEW);
}

Session::~Session() {
  if (glGetError() != GL_NO_ERROR) machine_.report().AddFault("a timed command was refused");
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context_);
  ReleaseDC(window_, dc_);
  DestroyWindow(window_);
}

}  // namespace zrv::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zrv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}
