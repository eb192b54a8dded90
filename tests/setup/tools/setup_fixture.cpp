/*
 * Builds the simulated machine for the setup tests and gives them short ways to read and write its
 * registry and files and to run a tool on it. Boot has to come first, because the other members,
 * apart from TearDown and WideBinary, use the machine it makes. A test that boots more than once
 * calls TearDown in between.
 */
#include "tests/setup/tools/setup_fixture.h"

#include <winprocess.h>

#include "platform/win32/shell/package_data.h"

namespace zrv::test {

void SetupTest::Boot(const std::function<void(sim::MachineConfig&)>& adjust) {
  sim::MachineConfig config;
  if (adjust) adjust(config);
  machine_ = std::make_unique<sim::Machine>(std::move(config));
  sim::InstallPackageData(*machine_);
  thread_.emplace(machine_->CreateProcess("setup.exe"));
}

void SetupTest::TearDown() {
  // The thread belongs to a process of the machine, so it goes first. Both resets accept being
  // empty, so a test may call this itself before the framework does.
  thread_.reset();
  machine_.reset();
}

std::optional<std::string> SetupTest::Text(const std::string& key, const std::string& name) const {
  const std::optional<sim::RegistryValue> value = machine_->registry().Get(key, name);
  return value ? std::optional(value->AsText()) : std::nullopt;
}

std::optional<uint32_t> SetupTest::Dword(const std::string& key, const std::string& name) const {
  const std::optional<sim::RegistryValue> value = machine_->registry().Get(key, name);
  return value ? value->AsDword() : std::nullopt;
}

std::optional<std::string> SetupTest::File(const std::string& path) const {
  return machine_->win32().files().Contents(path);
}

void SetupTest::PutFile(const std::string& path, std::string contents) {
  machine_->win32().files().Replace(path, std::move(contents));
}

void SetupTest::PutProgram(const std::string& path, const std::string& version) {
  PutFile(path, std::string(sim::kVersionResourceMark) + "\\VarFileInfo\\Translation=040904b0\n" +
                    "\\StringFileInfo\\040904B0\\FileVersion=" + version + "\n");
}

sim::RegistryValue SetupTest::WideBinary(std::string_view text) {
  // Each letter becomes two bytes, low byte first, and a wide zero ends the text: "AB" gives 41 00
  // 42 00 00 00. This suits plain ASCII only.
  sim::RegistryValue value{REG_BINARY, {}};
  for (const char letter : text) value.data.insert(value.data.end(), {static_cast<uint8_t>(letter), 0});
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

std::optional<DWORD> SetupTest::Run(const std::string& command) {
  // CreateProcessA takes a writable command line, hence the copy.
  std::string line = command;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return std::nullopt;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

}  // namespace zrv::test
