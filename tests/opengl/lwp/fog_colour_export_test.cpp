// The export that carries a pixel's colour and its fog factor together, run on the card's shader machine: each source
// keeps its absolute value and negation, whether it is a temporary or a constant.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "opengl/lwp/microcode/encoders.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/lwp/microcode/builders.h"

namespace zrv::test::microcode {
namespace {

using Vector = sim::g4::ShaderMachine::Vector;

constexpr uint32_t kFoggedColourExport = 16;

// The one slot as a program: a control-flow entry that runs it and ends.
std::vector<std::byte> OneSlot(Instruction instruction) {
  std::array<std::byte, 12> slot{};
  EmitMicrocode(instruction, slot, {});
  const uint64_t cf = 1 | 1ull << 12 | 2ull << 44;
  std::vector<std::byte> image(24);
  std::memcpy(image.data(), &cf, 6);
  std::memcpy(image.data() + 12, slot.data(), slot.size());
  return image;
}

Operand Modified(Operand operand, bool absolute, bool negate) {
  operand.absolute = absolute;
  operand.negate = negate;
  return operand;
}

TEST(FogColourExport, EachSourceKeepsItsAbsoluteValueAndNegation) {
  const Vector colour{-0.25f, 0.5f, -0.75f, 0.875f};
  const float fog = -0.375f;
  struct Case {
    const char* name;
    Operand colour, fog;
    Vector wantColour;
    float wantFog;
  };
  const Case cases[] = {
      {"temporaries",
       Modified(Source(3), true, false),
       Modified(Source(7), true, false),
       {0.25f, 0.5f, 0.75f, 0.875f},
       0.375f},
      {"negated constant colour",
       Modified(Constant(3), true, true),
       Modified(Source(7), true, false),
       {0, 0, 0, 0},
       0.375f},
      {"constant fog",
       Modified(Source(3), false, false),
       Modified(Constant(7), true, false),
       {0, 0.5f, 0, 0.875f},
       0.375f},
      {"negated constant fog",
       Modified(Source(3), true, false),
       Modified(Constant(7), true, true),
       {0.25f, 0.5f, 0.75f, 0.875f},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instruction exported = Export(Dest(0, kFileCL0), c.colour);
    exported.kind = InstructionKind::kFogColorExport;
    exported.sourceCount = 2;
    exported.sources[1] = c.fog;
    exported.sources[1].components = {0, 0, 0, 0};
    sim::g4::ShaderMachine machine;
    machine.registers[3] = machine.constants[3] = colour;
    machine.registers[7] = machine.constants[7] = {fog, 0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(machine.Run(OneSlot(exported))) << machine.fault;
    EXPECT_EQ(machine.exports[kFoggedColourExport], c.wantColour);
    ASSERT_TRUE(machine.fogShare.has_value());
    EXPECT_EQ(*machine.fogShare, c.wantFog);
  }
}

}  // namespace
}  // namespace zrv::test::microcode
