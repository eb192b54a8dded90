#include "opengl/base/cpu_features.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace zrv::gl {
namespace {

uint32_t FeaturesOf(const sim::MachineConfig& config) {
  sim::Machine machine(config);
  const sim::Thread thread(machine.CreateProcess());
  return IcdDetectCpuFeatures();
}

TEST(CpuFeatures, AreThoseThatTheMachineHas) {
  sim::MachineConfig config;
  config.stage = sim::BootStage::kHardware;
  EXPECT_EQ(FeaturesOf(config), kCpuMmx | kCpuSse | kCpuCmov);
  config.sse2 = true;
  EXPECT_EQ(FeaturesOf(config), kCpuMmx | kCpuSse | kCpuCmov | kCpuSse2);
  // The byte shuffle runs on this processor, so it is there only if this one has it too.
  config.ssse3 = true;
  EXPECT_EQ(FeaturesOf(config) & kCpuSsse3, __builtin_cpu_supports("ssse3") ? kCpuSsse3 : 0);
  EXPECT_EQ(FeaturesOf(config) & kCpuAvx2, 0u);
  config.avx2 = true;
  EXPECT_EQ(FeaturesOf(config) & kCpuAvx2, __builtin_cpu_supports("avx2") ? kCpuAvx2 : 0);
}

}  // namespace
}  // namespace zrv::gl
