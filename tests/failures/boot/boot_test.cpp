// Boot, the first mode set and a mode change, with each allocation, mapping, registry write and request failing once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/kernel/video_port.h"
#include "platform/machine/boot_refused.h"
#include "platform/win32/win32.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr sim::DesktopMode kFirstMode{640, 480, 32, 60};
constexpr sim::DesktopMode kSecondMode{800, 600, 32, 60};

// From a machine without drivers to the desktop in its first mode.
class BootToDesktop {
 public:
  explicit BootToDesktop(sim::Machine& machine) : machine_(machine) {}

  bool Run() {
    if (!miniport_) {
      const VP_STATUS status = machine_.videoPort().Start();
      EXPECT_TRUE(machine_.videoPort().Views().empty() == (status != NO_ERROR)) << status;
      if (status != NO_ERROR) return false;
      miniport_ = true;
      machine_.StartDisplayDriver();
    }
    const LONG result = machine_.win32().ChangeMode(0, kFirstMode);
    // A reset keeps the picture, so a mode set that failed late may leave its way in, the default mode, on the screen.
    if (result != DISP_CHANGE_SUCCESSFUL) return false;
    const sim::Image screen = machine_.adapter().ScanOut();
    EXPECT_TRUE(machine_.adapter().Mode().enabled);
    EXPECT_EQ(screen.width, kFirstMode.width);
    EXPECT_EQ(screen.height, kFirstMode.height);
    return true;
  }

 private:
  sim::Machine& machine_;
  bool miniport_ = false;
};

// On the desktop: to another mode, which leaves the old one working when it fails.
class ChangeMode {
 public:
  explicit ChangeMode(sim::Machine& machine) : machine_(machine) {}

  bool Run() {
    const LONG result = machine_.win32().ChangeMode(0, kSecondMode);
    const uint32_t shown = machine_.adapter().ScanOut().width;
    if (result != DISP_CHANGE_SUCCESSFUL) {
      EXPECT_EQ(shown, kFirstMode.width) << "the old mode is lost";
      return false;
    }
    EXPECT_EQ(shown, kSecondMode.width);
    return true;
  }

 private:
  sim::Machine& machine_;
};

struct Case {
  sim::Generation generation;
  sim::Service service;
  // Of a sweep split into parts (see SweepPlan).
  uint32_t part = 0;
  uint32_t parts = 1;
};

class Failures : public ::testing::TestWithParam<Case> {
 protected:
  sim::MachineConfig Config(sim::BootStage stage) const {
    sim::MachineConfig config;
    config.stage = stage;
    config.mode = kFirstMode;
    config.adapter.generation = GetParam().generation;
    return config;
  }
};

TEST_P(Failures, OfTheBootAndTheFirstModeSetAreReportedAndPass) {
  SweepFailures<BootToDesktop>(Config(sim::BootStage::kHardware),
                               {.service = GetParam().service, .part = GetParam().part, .parts = GetParam().parts});
}

class ModeChangeFailures : public Failures {};

TEST_P(ModeChangeFailures, LeaveTheOldModeAndPass) {
  SweepFailures<ChangeMode>(Config(sim::BootStage::kDesktop), {GetParam().service});
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (sim::Generation generation :
       {sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    for (sim::Service service : {sim::Service::kKernelAllocation, sim::Service::kKernelMapping,
                                 sim::Service::kRegistryWrite, sim::Service::kIoControl}) {
      cases.push_back({generation, service});
    }
  }
  return cases;
}

// The boot's sweeps, each in two parts that run side by side.
std::vector<Case> BootCases() {
  std::vector<Case> cases;
  for (const Case& each : Cases()) {
    for (uint32_t part = 0; part < 2; ++part) cases.push_back({each.generation, each.service, part, 2});
  }
  return cases;
}

// A mode change maps nothing and writes nothing to the registry.
std::vector<Case> ModeChangeCases() {
  std::vector<Case> cases = Cases();
  std::erase_if(cases, [](const Case& each) {
    return each.service == sim::Service::kKernelMapping || each.service == sim::Service::kRegistryWrite;
  });
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = "G" + std::to_string(static_cast<int>(info.param.generation));
  for (const char c : std::string(NameOf(info.param.service))) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  if (info.param.parts > 1) name += "_part" + std::to_string(info.param.part + 1);
  return name;
}

// A fault that a driver meets in a boot that is then refused is reported with the refusal: the machine is gone, and
// nobody else would take it. A refusal with nothing to report carries nothing.
TEST(RefusedBoot, CarriesTheFaultsMetOnTheWay) {
  for (const bool faulted : {true, false}) {
    SCOPED_TRACE(faulted ? "a fault on the way" : "none");
    sim::MachineConfig config;
    config.mode = {1000, 10, 32, 60};  // No board offers it.
    bool noted = false;
    config.noteRegistryReads = [&](std::string_view, std::string_view) {
      if (faulted && !noted) sim::Machine::Current().report().AddFault("a driver's fault while it boots");
      noted = true;
    };
    try {
      sim::Machine machine(config);
      ADD_FAILURE() << "the boot was not refused";
    } catch (const sim::BootRefused& refusal) {
      EXPECT_TRUE(noted);
      EXPECT_THAT(refusal.what(), ::testing::HasSubstr("does not offer the mode"));
      if (faulted) {
        EXPECT_THAT(refusal.problems(),
                    ::testing::ElementsAre(::testing::HasSubstr("a driver's fault while it boots")));
        EXPECT_THAT(refusal.what(), ::testing::HasSubstr("a driver's fault while it boots"));
      } else {
        EXPECT_THAT(refusal.problems(), ::testing::IsEmpty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, Failures, ::testing::ValuesIn(BootCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(, ModeChangeFailures, ::testing::ValuesIn(ModeChangeCases()), CaseName);

}  // namespace
}  // namespace zrv::test
