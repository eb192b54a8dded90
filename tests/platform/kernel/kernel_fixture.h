// A machine with no driver on it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"

namespace sim {

class KernelTest : public ::testing::Test {
 protected:
  explicit KernelTest(MachineConfig config = {.stage = BootStage::kHardware}) : machine(std::move(config)) {}
  void TearDown() override { EXPECT_THAT(machine.ShutDown(), ::testing::IsEmpty()); }

  // What the adapter finds at a bus address; -1 for nothing.
  int ByteOnBus(uint64_t address) {
    const auto run = machine.adapter().systemMemory().Reach(static_cast<uint32_t>(address), 1);
    return run.empty() ? -1 : run[0];
  }

  Machine machine;
};

}  // namespace sim
