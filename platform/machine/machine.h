// One simulated computer. It owns everything that the drivers run on; at most one exists at a time.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/fault_injector.h"
#include "platform/machine/machine_config.h"
#include "platform/machine/process.h"
#include "platform/machine/registry.h"
#include "platform/machine/report.h"

namespace sim {

class Adapter;
class VideoPort;
class View;
struct Kernel;
class SystemOpenGl;
class Win32;

class Machine {
 public:
  // Throws BootRefused (platform/machine/boot_refused.h) when a driver of the stages asked for does not start.
  explicit Machine(MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // Shuts down, and stops the host program if there are faults or leaks that nobody has taken.
  ~Machine();

  // The machine that the platform's services act on.
  static Machine& Current();
  static Machine* CurrentIfAny();

  // Ends the processes, stops the drivers and returns the faults and leaks not taken yet. The registry stays readable.
  std::vector<std::string> ShutDown();

  const MachineConfig& config() const { return config_; }
  Clock& clock() { return clock_; }
  Registry& registry() { return registry_; }
  FaultInjector& faults() { return faults_; }
  Report& report() { return report_; }
  Adapter& adapter() { return *adapter_; }
  Kernel& kernel() { return *kernel_; }
  VideoPort& videoPort();
  Win32& win32() { return *win32_; }
  SystemOpenGl& openGl() { return *openGl_; }

  // The step of the boot between the miniport and the first mode set: the display driver gets the adapter's views.
  void StartDisplayDriver();

  Process& CreateProcess(std::string name = "program.exe");

  // Observers are added while the machine boots, and live until it has ended its processes.
  void AddObserver(ProcessObserver& observer) { observers_.push_back(&observer); }
  std::span<ProcessObserver* const> Observers() const { return observers_; }

  // Processes and threads draw their identifiers from one sequence.
  uint32_t NewId() { return nextId_.fetch_add(kIdStep); }

  // What every stall, sleep and spin of a driver comes to: time passes, and the hardware and timers catch up with it.
  void PassTime(Duration duration);

 private:
  std::string DescriptionOf(const View& view, size_t display) const;
  static constexpr uint32_t kIdStep = 4;

  // Holds the place of the current machine from before the first service starts until after the last has stopped.
  struct Installation {
    explicit Installation(Machine& machine);
    ~Installation();
  };

  void Boot();
  void StartMiniport();
  void StartDesktop();
  void EndProcesses();

  Installation installation_{*this};
  MachineConfig config_;
  Clock clock_;
  Registry registry_;
  FaultInjector faults_;
  Report report_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<Kernel> kernel_;

  std::atomic<uint32_t> nextId_ = 0x100;
  std::vector<ProcessObserver*> observers_;
  std::mutex processesMutex_;
  std::list<Process> processes_;

  std::unique_ptr<Win32> win32_;
  std::unique_ptr<SystemOpenGl> openGl_;
};

}  // namespace sim
