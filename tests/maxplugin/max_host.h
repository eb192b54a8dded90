// A stand-in modelling host: a booted machine, the host's process and main window, a build of the viewport driver
// loaded into it, and the viewports it opens.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <maxsdk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace zrv::test {

inline constexpr char kHostProgram[] = "C:\\3dsmax\\3dsmax.exe";
inline constexpr char kHostIni[] = "C:\\3dsmax\\3dsmax.ini";
inline constexpr char kSettingsFile[] = "C:\\3dsmax\\zrvmaxgl3.ini";

class MaxHost : public ::testing::Test {
 protected:
  // Frees windows through the newest generation's table; a test of an older build sets destroy_ itself.
  MaxHost();
  void TearDown() override { ShutDown(); }

  // Boots, enters the host's process, makes its main window and loads `driver`.
  void Start(const std::string& driver = "zrvmaxgl5");
  // Asks the driver for one more viewport window; null when it gives none. A window is the interface of the
  // generation that the test is built for.
  void* OpenViewport();
  // Opens `count` viewports and expects a window for each.
  void OpenViewports(int count);
  void ShutDown();

  // A file of the machine, empty when it is missing.
  std::string File(const std::string& name);
  void WriteFile(const std::string& name, const std::string& contents);

  sim::Machine& machine() { return *machine_; }
  HWND parent() const { return parent_; }
  template <typename Window = HostGraphicsWindow>
  Window& window(size_t index) {
    return *static_cast<Window*>(windows_.at(index));
  }
  // Frees the window as the host does, through its own table.
  template <typename Window = HostGraphicsWindow>
  static void Destroy(void* window) {
    delete static_cast<Window*>(window);
  }

  sim::MachineConfig config;
  std::vector<void*> windows_;
  void (*destroy_)(void*);

 private:
  std::optional<sim::Machine> machine_;
  std::optional<sim::Thread> thread_;
  HWND parent_ = nullptr;
  void* (*getWindow_)(HWND, HostWindowSetup*) = nullptr;
};

// A host material with the given opacity that changes nothing else of the flags.
Material PlainMaterial(float opacity);

}  // namespace zrv::test
