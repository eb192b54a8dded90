// Runs BRAN on a simulated adapter, with the test in the miniport's place.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "kernel/miniport/bran/bran.h"
#include "platform/adapter/video_bios.h"
#include "platform/kernel/kernel.h"
#include "tests/support/miniport_fixture.h"

namespace zrv::test {

using enum mini::BranStatus;
using sim::Generation;
using sim::kMegabyte;

class BranTest : public ::testing::Test {
 protected:
  // Replaces the machine with one built from `config`, and fills the parameters.
  void PowerOn();
  // PowerOn and BranInitialize, which must succeed.
  void Describe();
  mini::BranStatus InitializeChip();
  mini::BranStatus DescribeAndInitialize();

  // Points a field of the BIOS's header at new bytes, of which the first `lead` lie before the table.
  void ReplaceTable(uint32_t headerField, const Bytes& bytes, uint32_t lead = 1);

  sim::Chip& chip() { return machine->adapter().chip(); }
  uint32_t& Pll(uint32_t index) { return machine->adapter().clocks().Pll(index); }
  sim::PciFunction& HostBridge() { return *machine->adapter().pci().Find({0, 0}); }

  sim::AdapterConfig config;
  std::map<std::u16string, uint32_t> registry;
  std::optional<sim::Machine> machine;
  mini::BranInitParameters parameters;
  mini::BranInstance bran{};
  uint32_t location = 0;

 private:
  mini::BranCallbacks Callbacks();
};

}  // namespace zrv::test
