#include "platform/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/adapter/adapter.h"
#include "platform/kernel/kernel.h"
#include "platform/opengl32/system_opengl.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

Machine* currentMachine = nullptr;

}  // namespace

Machine::Installation::Installation(Machine& machine) {
  if (currentMachine != nullptr) throw std::logic_error("only one machine can exist at a time");
  currentMachine = &machine;
}

Machine::Installation::~Installation() { currentMachine = nullptr; }

Machine::Machine(MachineConfig config) : config_(std::move(config)), registry_(config_.registry) { Boot(); }

Machine::~Machine() {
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
  if (config_.stage >= BootStage::kMiniport) StartMiniport();
}

void Machine::StartMiniport() {
  const VP_STATUS status = videoPort().Start();
  if (status != NO_ERROR) throw std::runtime_error("the miniport did not start: status " + std::to_string(status));
}

std::vector<std::string> Machine::ShutDown() {
  EndProcesses();
  win32_->engine().ShutDown();
  win32_->objects().ReportReferences();
  videoPort().Stop();
  kernel_->ledger.ReportLeaks();
  return report_.Take();
}

Process& Machine::CreateProcess(std::string name) {
  std::lock_guard lock(processesMutex_);
  return processes_.emplace_front(*this, std::move(name));
}

void Machine::EndProcesses() {
  for (Process& process : processes_) process.Exit();
  observers_.clear();
}

void Machine::PassTime(Duration duration) {
  clock_.Advance(duration);
  adapter_->Run();
  kernel_->processor.DeliverPending();
}

}  // namespace sim
