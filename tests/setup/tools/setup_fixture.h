// A machine with the package's drivers and installation data, and a process of the installation framework's from
// which the tools are called or started.
#pragma once

#include <gmock/gmock.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/win32.h"

namespace zrv::test {

inline constexpr char kSystemFolder[] = R"(C:\WINNT\system32)";
inline constexpr char kDeviceKey[] = R"(System\CurrentControlSet\Services\ZRVQVLZE\Device0)";

class SetupTest : public testing::Test {
 protected:
  void Boot(const std::function<void(sim::MachineConfig&)>& adjust = {});
  void TearDown() override;

  sim::Machine& machine() { return *machine_; }
  sim::Registry& registry() { return machine_->registry(); }
  std::optional<std::string> Text(const std::string& key, const std::string& name) const;
  std::optional<uint32_t> Dword(const std::string& key, const std::string& name) const;
  std::optional<std::string> File(const std::string& path) const;
  void PutFile(const std::string& path, std::string contents);
  // A host program whose version resource gives `version` as its file version.
  void PutProgram(const std::string& path, const std::string& version);
  // A binary value of wide text, as the miniport writes its texts.
  static sim::RegistryValue WideBinary(std::string_view text);

  // Starts the command as the system starts programs and waits for it; its exit code, or nothing when it did not
  // start.
  std::optional<DWORD> Run(const std::string& command);

 private:
  std::unique_ptr<sim::Machine> machine_;
  std::optional<sim::Thread> thread_;
};

}  // namespace zrv::test
