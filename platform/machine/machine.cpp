#include "platform/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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

void Machine::Boot() {
  win32_ = std::make_unique<Win32>(*this);
  openGl_ = std::make_unique<SystemOpenGl>(*this);
}

std::vector<std::string> Machine::ShutDown() {
  EndProcesses();
  win32_->engine().ShutDown();
  win32_->objects().ReportReferences();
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

void Machine::PassTime(Duration duration) { clock_.Advance(duration); }

}  // namespace sim
