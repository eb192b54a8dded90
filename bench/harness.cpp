#include "bench/harness.h"

#include <alloca.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/kernel/video_port.h"

namespace zrv::bench {
namespace {

constexpr size_t kPage = 4096;

// Where the stack lies within its page moves a short piece of work by as much as a tenth, and the host places the
// stack anew in each run of the bench. So every piece of work is timed at the same places of the stack, in every run
// and on both sides of a row, one of them at each step of this size through the page.
constexpr size_t kStackStep = 512;
constexpr size_t kStackPlaces = kPage / kStackStep;

// Runs the function with the stack at the same place within its page, whatever the place of the stack in the run.
[[gnu::noinline]] void WithStackAt(size_t place, const std::function<void()>& run) {
  char here;
  const size_t now = reinterpret_cast<uintptr_t>(&here) % kPage;
  void* const room = alloca((now + kPage - place) % kPage / 16 * 16);
  benchmark::DoNotOptimize(room);
  run();
}

std::vector<std::pair<std::string, double>>& Targets() {
  static std::vector<std::pair<std::string, double>> targets;
  return targets;
}

// Where the clock stood at one end of a piece of work, and how much of that time the simulated adapter had taken. Both
// are read from the host's steady clock, which the adapter also times its runs by, and every piece of work, on either
// side of a row, is timed by the same two reads.
struct Clocks {
  sim::Duration steady;
  sim::Duration adapter;
};

sim::Duration AdapterTime() { return sim::CommandProcessor::HostTimeOnThisThread(); }

sim::Duration Now() { return std::chrono::steady_clock::now().time_since_epoch(); }

// The adapter's total is read outside the two reads of the clock, so that the work's time holds one read of the clock
// on either side, as on a side without the adapter.
Clocks ReadClocksBefore() {
  const sim::Duration adapter = AdapterTime();
  return {Now(), adapter};
}

Clocks ReadClocksAfter() {
  const sim::Duration steady = Now();
  return {steady, AdapterTime()};
}

// The times that the host took the core from the thread, which then waited while the clock ran on.
long TimesPreempted() {
  rusage usage;
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

// The work's time outside the adapter, by the steady clock. The adapter's runs that the thread made lie between the two
// reads and are timed by the same clock, so what is left is never below nothing. A piece of work during which the host
// took the core away is timed again: its time would hold the wait.
[[gnu::noinline]] sim::Duration TimeOutsideAdapter(const std::function<void()>& work) {
  constexpr int kTries = 8;
  sim::Duration time;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const long preempted = TimesPreempted();
    const Clocks from = ReadClocksBefore();
    work();
    const Clocks to = ReadClocksAfter();
    time = (to.steady - from.steady) - (to.adapter - from.adapter);
    if (TimesPreempted() == preempted) break;
  }
  if (time < sim::Duration::zero()) throw std::logic_error("the adapter's runs took longer than the work");
  return time;
}

double Seconds(sim::Duration duration) { return std::chrono::duration<double>(duration).count(); }

// Whether the repetition that has just run counted a difference of two times.
bool countedDifference = false;

// A side counts its best repetition, the least, which is the one that the host disturbed least. That does not hold for
// a repetition that is a difference of two times: a disturbance of the part taken away makes it smaller, so the least
// of several is the most disturbed. A side whose repetitions are differences counts their median.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        failed_.emplace(run.run_name.function_name, run.error_message);
        continue;
      }
      Side& side = sides_[run.run_name.function_name];
      side.times.push_back(run.GetAdjustedRealTime());
      side.difference = std::exchange(countedDifference, false);
    }
  }

  void Finalize() override {
    for (const auto& [name, target] : Targets()) {
      bool failed = false;
      for (const char* suffix : {"/driver", "/reference"}) {
        if (!failed_.contains(name + suffix)) continue;
        std::printf("%s failed: %s\n", (name + suffix).c_str(), failed_.at(name + suffix).c_str());
        failed = true;
      }
      if (failed) continue;
      if (!sides_.contains(name + "/driver") || !sides_.contains(name + "/reference")) continue;
      const double driver = sides_[name + "/driver"].Best(), reference = sides_[name + "/reference"].Best();
      std::printf("%s ratio %.2f target %g (driver %.1f us, reference %.1f us)\n", name.c_str(), driver / reference,
                  target, driver / 1e3, reference / 1e3);
    }
  }

 private:
  struct Side {
    std::vector<double> times;
    bool difference = false;

    double Best() {
      if (!difference) return std::ranges::min(times);
      std::ranges::nth_element(times, times.begin() + times.size() / 2);
      return times[times.size() / 2];
    }
  };
  std::map<std::string, Side> sides_;
  // The sides of which a repetition could not do its work, with what it said.
  std::map<std::string, std::string> failed_;
};

// The adapter's capability bit that keeps the driver's recorder of repeated frames off.
constexpr uint32_t kCapabilityNoRecorder = 0x8000;

sim::MachineConfig Describe(Path path, sim::Generation generation, const SessionOptions& options) {
  sim::MachineConfig config{.adapter = {.generation = generation}};
  if (options.recorder == Recorder::kOff) {
    config.registry[sim::View::KeyPathOf(0)]["Capabilities"] = sim::RegistryValue::Dword(kCapabilityNoRecorder);
  }
  config.ssse3 = config.avx2 = true;
  config.adapter.rasterises = options.card == Card::kDraws;
  config.adapter.recordsVertices = false;
  config.registry[sim::View::KeyPathOf(0) + R"(\OpenGL\Private)"]["YlsL0olIZCzwnb"] =
      sim::RegistryValue::Dword(path == Path::kSoftware);
  return config;
}

}  // namespace

// The two sides take turns, a repetition each, so that a change in the host's load falls on both.
Row::Row(const char* name, double target, Side driver, Side reference, Turns turns) {
  Targets().emplace_back(name, target);
  for (int repetition = 0; repetition < turns.repetitions; ++repetition) {
    for (const auto& [suffix, side] : {std::pair{"/driver", driver}, {"/reference", reference}}) {
      benchmark::RegisterBenchmark((name + std::string(suffix)).c_str(), side)
          ->UseManualTime()
          ->Iterations(turns.iterations);
    }
  }
}

// Runs the work untimed until it settles: a side's first runs meet caches that the other side's board, or the
// adapter's boot, left to other data, and memory that they are the first to write, and a side that is memory-bound
// speeds up over some milliseconds.
void WarmUp(const std::function<void()>& work) {
  constexpr int kLeastRuns = 8;
  constexpr auto kLeastTime = std::chrono::milliseconds(10);
  const sim::Duration start = Now();
  for (int run = 0; run < kLeastRuns || Now() - start < kLeastTime; ++run) work();
}

// Each iteration times the work once at each place of the stack and counts the mean.
void Time(benchmark::State& state, const std::function<void()>& work) {
  WarmUp(work);
  for (auto _ : state) {
    sim::Duration total{};
    for (size_t place = 0; place < kStackPlaces; ++place) {
      WithStackAt(place * kStackStep, [&] { total += TimeOutsideAdapter(work); });
    }
    state.SetIterationTime(Seconds(total) / kStackPlaces);
  }
}

// Each iteration runs the work and the baseline in turn a few times at each place of the stack, takes the least time
// of each there, which is the one that the host disturbed least, and counts the mean of their differences. Each of
// the two is timed after a run of the baseline, so that both start from the caches as it leaves them: the work may
// end by running the adapter (a frame ends with the card's run of it), whose simulation on the host leaves the
// program's own data out of the caches, and a baseline timed straight after it would count the misses as its own.
void TimeBeyond(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& baseline) {
  constexpr int kRounds = 3;
  WarmUp([&] {
    work();
    baseline();
  });
  for (auto _ : state) {
    sim::Duration total{};
    for (size_t place = 0; place < kStackPlaces; ++place) {
      WithStackAt(place * kStackStep, [&] {
        sim::Duration least = sim::Duration::max(), leastBaseline = sim::Duration::max();
        for (int round = 0; round < kRounds; ++round) {
          least = std::min(least, TimeOutsideAdapter(work));
          baseline();
          leastBaseline = std::min(leastBaseline, TimeOutsideAdapter(baseline));
        }
        total += least - leastBaseline;
      });
    }
    state.SetIterationTime(Seconds(total) / kStackPlaces);
  }
  countedDifference = true;
}

void TimeWithAdapter(benchmark::State& state, const std::function<void()>& work) {
  work();
  for (auto _ : state) {
    timespec from, to;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &from);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &to);
    state.SetIterationTime(static_cast<double>(to.tv_sec - from.tv_sec) + 1e-9 * (to.tv_nsec - from.tv_nsec));
  }
}

Session::Session(Path path, sim::Generation generation, Recorder recorder)
    : Session(path, generation, SessionOptions{.recorder = recorder}) {}

Session::Session(Path path, sim::Generation generation, const SessionOptions& options)
    : machine_(Describe(path, generation, options)) {
  const WNDCLASSA windowClass{.style = CS_OWNDC, .lpfnWndProc = DefWindowProcA, .lpszClassName = "Bench"};
  RegisterClassA(&windowClass);
  window_ =
      CreateWindowExA(0, "Bench", "", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
  dc_ = GetDC(window_);

  PIXELFORMATDESCRIPTOR format{.nSize = sizeof format, .nVersion = 1};
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  format.cStencilBits = options.stencilBits;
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
