/*
 * Builds the simulated computer, starts its drivers and takes it down again, gathering the
 * problems found on the way. The constructor runs Boot, which creates the adapter, the kernel,
 * Win32 and OpenGL in that order and then starts the driver stages that the configuration asks
 * for. A failed boot and the destructor both go through ShutDown. Platform services find the
 * machine through one global pointer, which Installation sets and clears, so only one machine can
 * exist at a time.
 */
#include "platform/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/adapter/adapter.h"
#include "platform/kernel/kernel.h"
#include "platform/machine/boot_refused.h"
#include "platform/machine/loaded_drivers.h"
#include "platform/machine/module.h"
#include "platform/opengl32/system_opengl.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

// What installing the package tells the system.
constexpr const char* kAdapterDescription = "Tessel graphics adapter";
constexpr const char* kSecondaryDescription = "Tessel graphics adapter SECONDARY";
constexpr const char* kDisplayDriver = "zrvdisp.dll";
constexpr const char* kClientDriverName = "ZRVQVLWS";
constexpr const char* kClientDriver = "zrvogl.dll";
constexpr const char* kMiniportService = "ZRVQVLZE";

Machine* currentMachine = nullptr;
const Module* loadedMiniport = nullptr;
const Module* loadedDisplayDriver = nullptr;

}  // namespace

void StartLoadedDrivers(const Module* miniport, const Module* displayDriver) {
  loadedMiniport = miniport;
  loadedDisplayDriver = displayDriver;
}

BootRefused::BootRefused(const std::string& why, std::vector<std::string> problems)
    : std::runtime_error([&] {
        // The message holds the reason and then each problem on a line of its own, so a caller
        // that only prints what() still shows them all.
        std::string text = why;
        for (const std::string& problem : problems) text += "\n" + problem;
        return text;
      }()),
      problems_(std::move(problems)) {}

Machine::Installation::Installation(Machine& machine) {
  // The throw comes before the pointer is set, and a constructor that throws gets no destructor
  // call, so the machine that is already running stays current.
  if (currentMachine != nullptr) throw std::logic_error("only one machine can exist at a time");
  currentMachine = &machine;
}

Machine::Installation::~Installation() { currentMachine = nullptr; }

Machine::Machine(MachineConfig config) : config_(std::move(config)), registry_(config_.registry) {
  // The callback is set before Boot so that it also hears of the reads made while the drivers
  // start.
  if (config_.noteRegistryReads) registry_.NoteReads(config_.noteRegistryReads);
  Boot();
}

Machine::~Machine() {
  // A destructor cannot hand the problems to a caller, so they are printed and the process is
  // aborted. This does not run for a refused boot, because the constructor threw; Boot shuts the
  // machine down itself in that case.
  const std::vector<std::string> problems = ShutDown();
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  if (!problems.empty()) std::abort();
}

Machine& Machine::Current() {
  if (currentMachine == nullptr) throw std::logic_error("a platform service was called without a machine");
  return *currentMachine;
}

Machine* Machine::CurrentIfAny() { return currentMachine; }

VideoPort& Machine::videoPort() { return kernel_->videoPort; }

void Machine::Boot() {
  adapter_ = std::make_unique<Adapter>(config_.adapter, clock_, report_);
  kernel_ = std::make_unique<Kernel>(*this);
  win32_ = std::make_unique<Win32>(*this);
  openGl_ = std::make_unique<SystemOpenGl>(*this);
  try {
    if (config_.stage >= BootStage::kMiniport) StartMiniport();
    if (config_.stage >= BootStage::kDesktop) StartDesktop();
  } catch (const std::runtime_error& refusal) {
    // The machine is not made, so nobody would take what stopping it finds: the refusal carries it.
    std::vector<std::string> problems = ShutDown();
    throw BootRefused(refusal.what(), std::move(problems));
  } catch (...) {
    // Any other exception keeps its type and cannot carry the problems, so they are printed before
    // it goes on.
    for (const std::string& problem : ShutDown()) std::fprintf(stderr, "%s\n", problem.c_str());
    throw;
  }
}

void Machine::StartMiniport() {
  // The entry stays null when no loaded miniport was set, which leaves the loading to Start.
  VideoPort::DriverEntry* entry = nullptr;
  if (loadedMiniport != nullptr) {
    entry = loadedMiniport->Find<VideoPort::DriverEntry>("DriverEntry");
    if (entry == nullptr) throw LoadError("the miniport has no DriverEntry");
  }
  const VP_STATUS status = videoPort().Start(entry);
  if (status != NO_ERROR) throw std::runtime_error("the miniport did not start: status " + std::to_string(status));
}

// The installation names each head's device; the second and later heads are told apart by name.
std::string Machine::DescriptionOf(const View& view, size_t display) const {
  if (const std::optional<RegistryValue> named = registry_.Get(view.KeyPath(), "Device Description")) {
    return named->AsText();
  }
  return display == 0 ? kAdapterDescription : kSecondaryDescription;
}

void Machine::StartDisplayDriver() {
  const std::string clientDriverKey = std::string(kOpenGlDriversKey) + '\\' + kClientDriverName;
  // The client driver is registered only if its key is absent, so that an entry from the
  // configured registry is kept.
  if (!registry_.HasKey(clientDriverKey)) registry_.Set(clientDriverKey, "Dll", RegistryValue::Text(kClientDriver));

  GraphicsEngine& engine = win32_->engine();
  if (loadedDisplayDriver == nullptr) {
    engine.LoadDriver(kDisplayDriver);
  } else {
    auto* entry = loadedDisplayDriver->Find<DisplayDriver::Entry>("DrvEnableDriver");
    if (entry == nullptr) throw LoadError(std::string(kDisplayDriver) + " is not a display driver");
    engine.StartDriver(*entry);
  }
  for (View& view : videoPort().Views()) {
    // The callback holds the view by reference, so the view must stay in place for as long as the
    // engine can call it. ShutDown stops the engine before the video port.
    const auto ioControl = [&view](DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                                   DWORD& returned) {
      return view.IoControl(code, input, inputSize, output, outputSize, &returned);
    };
    std::string key = view.KeyPath();
    // Only the copy of the key that goes to the engine is changed: the first occurrence of the
    // miniport's service name gives way to the configured one, while the view keeps its own path.
    // A key without that name is passed on as it is.
    if (const size_t at = key.find(kMiniportService); !config_.consumerService.empty() && at != std::string::npos) {
      key.replace(at, std::string_view(kMiniportService).size(), config_.consumerService);
    }
    // The count is read before the display is added, so the first view gets 0 and with it the
    // primary description.
    engine.AddDisplay({DescriptionOf(view, engine.DisplayCount()), key, ioControl});
  }
}

void Machine::StartDesktop() {
  StartDisplayDriver();
  const auto setMode = [this](size_t display, const DesktopMode& mode) {
    const LONG result = win32_->ChangeMode(display, mode);
    if (result == DISP_CHANGE_SUCCESSFUL) return;
    const char* verdict = result == DISP_CHANGE_BADMODE ? " does not offer the mode " : " could not be set to ";
    // Displays are counted from 0 in the code and from 1 in the message, so a refusal of
    // setMode(1, ...) speaks of display 2.
    throw std::runtime_error("display " + std::to_string(display + 1) + verdict + mode.Name());
  };
  setMode(0, config_.mode);
  if (config_.secondMode) setMode(1, *config_.secondMode);
}

std::vector<std::string> Machine::ShutDown() {
  // The order matters: programs and processes end first, then the display driver, then the
  // miniport below it. References and leaks are reported only after that, so what each of them
  // releases as it ends is not counted, and Take comes last to collect those reports too.
  win32_->system().EndPrograms();
  EndProcesses();
  win32_->engine().ShutDown();
  videoPort().Stop();
  win32_->objects().ReportReferences();
  kernel_->ledger.ReportLeaks();
  return report_.Take();
}

Process& Machine::CreateProcess(std::string name) {
  std::lock_guard lock(processesMutex_);
  return processes_.emplace_front(*this, std::move(name));
}

void Machine::EndProcesses() {
  // New processes are put at the front, so they exit from the newest to the oldest.
  for (Process& process : processes_) process.Exit();
  observers_.clear();
}

void Machine::PassTime(Duration duration) {
  // The clock moves first so that the adapter runs at the new time, and pending work is delivered
  // last so that it includes what the adapter has just raised.
  clock_.Advance(duration);
  adapter_->Run();
  kernel_->processor.DeliverPending();
}

}  // namespace sim
