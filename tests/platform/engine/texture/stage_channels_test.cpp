// The second generation's combiner stages run with each instruction taking the channels of its values together come
// out as the stages run channel by channel: for programs of every operation, source, modifier, spread, replicate,
// scale, clamp, target, write mask and alpha form, with codes that no word explains among them, on colours and texels
// that include signed zeros, values outside [0, 1], and infinities.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/texture/stages.h"
#include "platform/machine/machine.h"

namespace sim::texture {
namespace {

// The registers, as the layer's documents give them.
constexpr uint32_t kPixelControl = 0x70E;
constexpr uint32_t kStageBlocks = 0xBC0;
constexpr uint32_t kConstants[] = {0x71A, 0x720, 0x726, 0xBBB, 0xBBC, 0xBBD, 0xBBE, 0xBBF};
constexpr uint32_t kBumpRows = 0xB3C;

// The same value, where a NaN matches any NaN: which one an operation on two of them keeps is the processor's choice.
bool Same(const Rgba& a, const Rgba& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  }
  return true;
}

class StageChannels : public testing::Test {
 protected:
  // A word of an argument's fields: a source code (five bits, the last 6 of them naming nothing) and its modifiers.
  uint32_t InstructionWordA() {
    uint32_t word = static_cast<uint32_t>(random() % 8) << 28;
    for (uint32_t slot = 0; slot < 3; ++slot) {
      word |= static_cast<uint32_t>(random() % 32) << 5 * slot;
      word |= static_cast<uint32_t>(random() % 16) << (16 + 4 * slot);
    }
    return word;
  }
  // The constants' indices, the scale, the clamp, the target, the write mask, the alpha's dot and the replicates.
  uint32_t InstructionWordB() { return static_cast<uint32_t>(random()); }

  float Value() {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, 0.5f, -1.0f, 2.0f, kInfinity, -kInfinity};
    if (random() % 4 == 0) return special[random() % std::size(special)];
    return std::uniform_real_distribution<float>(-2.0f, 3.0f)(random);
  }
  Rgba Colour() { return {Value(), Value(), Value(), Value()}; }

  std::mt19937 random{57};
  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG2}}};
  Chip& chip = machine.adapter().chip();
};

TEST_F(StageChannels, EveryProgramComesOutAsItsStagesOneChannelAtATimeMakeIt) {
  for (int program = 0; program < 3000; ++program) {
    // One to eight stages, each enabled at random.
    uint32_t control = 0;
    for (uint32_t stage = 0; stage < 8; ++stage) {
      if (random() % 2 != 0) control |= 1u << (stage == 7 ? 11 : 12 + stage);
    }
    chip.Stored(kPixelControl) = control != 0 ? control : 1u << 12;
    for (uint32_t word = 0; word < 32; word += 2) {
      chip.Stored(kStageBlocks + word) = InstructionWordA();
      chip.Stored(kStageBlocks + word + 1) = InstructionWordB();
    }
    for (const uint32_t constant : kConstants) chip.Stored(constant) = static_cast<uint32_t>(random());
    for (uint32_t row = 0; row < 2; ++row) chip.Stored(kBumpRows + row) = static_cast<uint32_t>(random());
    const StageProgram stages = StageProgram::Read(chip);
    for (int fragment = 0; fragment < 8; ++fragment) {
      const Rgba primary = Colour(), secondary = Colour();
      StageRegisters registers{};
      for (Rgba& r : registers) r = Colour();
      const Rgba apart = stages.Run(primary, secondary, registers);
      const Rgba together = stages.RunTogether(primary, secondary, registers);
      ASSERT_TRUE(Same(together, apart)) << "program " << program << ", fragment " << fragment << ": " << together[0]
                                         << " " << together[1] << " " << together[2] << " " << together[3]
                                         << " against " << apart[0] << " " << apart[1] << " " << apart[2] << " "
                                         << apart[3];
    }
  }
}

}  // namespace
}  // namespace sim::texture
