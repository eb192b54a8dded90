#include "platform/win32/system/system_records.h"

#include "platform/win32/handles.h"

namespace sim {

void SystemRecords::AddProgram(std::string_view name, ProgramBody body) {
  std::lock_guard lock(mutex_);
  programs_[ProgramNameOf(name)] = std::move(body);
}

const SystemRecords::ProgramBody* SystemRecords::FindProgram(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const auto found = programs_.find(ProgramNameOf(name));
  return found != programs_.end() ? &found->second : nullptr;
}

void SystemRecords::RecordStart(Start start) {
  std::lock_guard lock(mutex_);
  starts_.push_back(std::move(start));
}

std::vector<SystemRecords::Start> SystemRecords::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

void SystemRecords::Keep(Process& process, std::jthread thread) {
  std::lock_guard lock(mutex_);
  running_.emplace_back(&process, std::move(thread));
}

void SystemRecords::EndPrograms() {
  std::list<std::pair<Process*, std::jthread>> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  for (auto& [process, thread] : running) {
    if (!process->HasEnded()) process->AskToEnd();
  }
  for (auto& [process, thread] : running) thread.join();
}

bool SystemRecords::MarkRunning(std::string_view service, std::string_view program) {
  std::lock_guard lock(mutex_);
  return services_.emplace(service, program).second;
}

std::map<std::string, std::string, IgnoreCase> SystemRecords::RunningServices() const {
  std::lock_guard lock(mutex_);
  return services_;
}

void SystemRecords::EnableShutDown(DWORD process, bool enabled) {
  std::lock_guard lock(mutex_);
  if (enabled) {
    shutDownEnabled_.insert(process);
  } else {
    shutDownEnabled_.erase(process);
  }
}

bool SystemRecords::ShutDownEnabled(DWORD process) const {
  std::lock_guard lock(mutex_);
  return shutDownEnabled_.contains(process);
}

void SystemRecords::RecordShutDown(UINT flags) {
  std::lock_guard lock(mutex_);
  shutDowns_.push_back(flags);
}

std::vector<UINT> SystemRecords::ShutDowns() const {
  std::lock_guard lock(mutex_);
  return shutDowns_;
}

void SystemRecords::RecordRemoval(std::string_view instance) {
  std::lock_guard lock(mutex_);
  removals_.emplace_back(instance);
}

std::vector<std::string> SystemRecords::Removals() const {
  std::lock_guard lock(mutex_);
  return removals_;
}

CommandWords SplitCommandLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  CommandWords words;
  size_t rest = 0;
  if (line.starts_with('"')) {
    const size_t close = line.find('"', 1);
    words.program = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    rest = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    rest = std::min(line.find_first_of(" \t"), line.size());
    words.program = line.substr(0, rest);
  }
  std::string_view arguments = line.substr(rest);
  while (!arguments.empty() && (arguments.front() == ' ' || arguments.front() == '\t')) arguments.remove_prefix(1);
  words.arguments = arguments;
  return words;
}

std::string ProgramNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.size() > 4 && SameName(std::string_view(name).substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
  return name;
}

}  // namespace sim
