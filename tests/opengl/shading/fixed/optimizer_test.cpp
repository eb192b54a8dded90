/*
 * Gives vertex engine programs to the optimiser and checks what comes back. Small helpers encode
 * operands and instructions, and Optimize() hands a program over with verification on, then trims
 * both result buffers to the returned counts. The tests look at the output, the separate position
 * program and the numbers left in the request. Exact cases compare instruction words, while the
 * random one runs each program before and after on the engine and compares the output registers.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <random>

#include "opengl/shading/fixed/optimize.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/vertex_engine.h"

namespace zrv::test {
namespace {

using namespace gl;
using Program = std::vector<VertexEngineInstruction>;

// Each letter becomes its place in "xyzw01": z is 2 and the constant 1 is 5. All four lanes have
// to be given.
uint32_t Operand(uint32_t type, uint32_t index, std::string_view selects = "xyzw") {
  uint32_t word = VeSrcType::Encode(type) | VeSrcIndex::Encode(index);
  for (uint32_t lane = 0; lane < 4; ++lane)
    word = VeWithSelect(word, lane, std::string_view("xyzw01").find(selects[lane]));
  return word;
}
uint32_t Temp(uint32_t index, std::string_view selects = "xyzw") { return Operand(kVeSrcTemporary, index, selects); }
uint32_t In(uint32_t index) { return Operand(kVeSrcInput, index); }

VertexEngineInstruction Op(VeOpcode opcode, uint32_t type, uint32_t index, uint32_t a, uint32_t b, uint32_t c = In(0)) {
  return {opcode | VeDstType::Encode(type) | VeDstIndex::Encode(index) | VeWriteMask::kMask, {a, b, c}};
}
VertexEngineInstruction ToTemp(uint32_t index, uint32_t a) { return Op(VE_ADD, kVeDstTemporary, index, a, In(0)); }
VertexEngineInstruction ToOutput(uint32_t index, uint32_t a) { return Op(VE_ADD, kVeDstOutput, index, a, In(0)); }

class Optimizer : public GlTest {
 protected:
  VepResult Optimize(const Program& program, uint32_t flags = VPO_FLAG_VERTEX_ENGINE) {
    // Both buffers must be as long as the input before the call. The request refers to them and to
    // the caller's program, which may be a temporary, so afterwards only its counts should be
    // read.
    output.assign(program.size(), {});
    position = output;
    request = {.flags = flags | VPO_FLAG_VERIFY, .input = program, .output = output, .positionProgram = position};
    const VepResult result = ProgOptimizeVertexProgram(request);
    output.resize(request.outputCount);
    position.resize(request.positionProgramCount);
    return result;
  }

  VepOptimizerRequest request;
  Program output, position;
};

TEST_F(Optimizer, DropsWhatIsNotReadAndFinishesThePositionFirst) {
  // Temporary 7 is not read and goes. Output 0 is the position, so its chain is finished first
  // although it comes last in the input.
  ASSERT_EQ(Optimize({ToTemp(7, In(3)), ToTemp(0, In(1)), ToOutput(1, Temp(0, "xyxy")), ToTemp(0, In(2)),
                      ToOutput(0, Temp(0))}),
            VepResult::kSuccess);

  // The chains are interleaved, so the two values of temporary 0 need a register each.
  Program expected{ToTemp(0, In(2)), ToTemp(1, In(1)), ToOutput(0, Temp(0)), ToOutput(1, Temp(1, "xyxy"))};
  // Register 1 is read through xyxy only, so the add need write just x and y.
  VeWriteMask::Set(expected[1].control, 0b0011);
  for (auto& instruction : expected) VeSrcType::Set(instruction.sources[2], kVeSrcUnused);
  EXPECT_EQ(output, expected);
  EXPECT_EQ(position, (Program{expected[0], expected[2]}));
  EXPECT_EQ(request.positionDoneInstruction, 2u);
  EXPECT_EQ(request.temporariesUsed, 2u);
}

TEST_F(Optimizer, FollowsTheSecondGenerationsNumberingAndOperands) {
  ASSERT_EQ(
      Optimize({Op(VE_ADD, 5, 0, In(0), In(0)), ToTemp(20, In(1)), Op(ME_POWER_FUNC_FF, 4, 0, Temp(20, "xxzz"), In(0))},
               0),
      VepResult::kSuccess);
  // The reader selects xxzz, so only x and z are written, mask 0b0101, and temporary 20 has moved
  // to register 0.
  EXPECT_EQ(output[0].control, VE_ADD | VeWriteMask::Encode(0b0101));
  EXPECT_EQ(position.size(), 2u);
}

TEST_F(Optimizer, SaysWhyItFails) {
  EXPECT_EQ(Optimize({}), VepResult::kEmpty);
  EXPECT_EQ(Optimize({ToTemp(0, In(0))}), VepResult::kNothingToSchedule);
  EXPECT_EQ(Optimize(Program(257, ToOutput(0, In(0)))), VepResult::kTooLong);
  EXPECT_EQ(Optimize({ToOutput(0, Temp(40))}), VepResult::kInconsistent);
  EXPECT_EQ(Optimize({ToTemp(0, In(0)), ToTemp(1, In(1)), ToTemp(2, In(2)),
                      Op(ME_LIGHT_COEFF_DX, kVeDstOutput, 0, Temp(0), Temp(1), Temp(2))}),
            VepResult::kThreeTemporaries);
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_EQ(Optimize({ToOutput(0, In(0))}), VepResult::kOutOfMemory);
}

Program RandomProgram(std::mt19937& random, uint32_t temporaries, size_t length) {
  constexpr VeOpcode kOpcodes[] = {VE_DOT_PRODUCT,     VE_MULTIPLY,       VE_ADD,          VE_MULTIPLY_ADD,
                                   VE_DISTANCE_VECTOR, VE_FRACTION,       VE_MAXIMUM,      VE_SET_LT,
                                   VE_MULTIPLYX2_ADD,  VE_MULTIPLY_CLAMP, ME_EXP_BASE2_DX, ME_LOG_BASE2_DX,
                                   ME_EXP_BASEE_FF,    ME_LIGHT_COEFF_DX, ME_RECIP_FF,     ME_MULTIPLY};
  const auto operand = [&] {
    // Six kinds in eight are temporaries. A relative constant is 1 plus an address of -1, 0 or 1,
    // which stays within the three constants the engine is given.
    const uint32_t kind = random() % 8;
    uint32_t word = kind == 0   ? In(random() % 4)
                    : kind == 1 ? Operand(kVeSrcConstant, 1) | VeSrcRelative::kMask
                                : Temp(random() % temporaries);
    for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, random() % 6);
    return word | VeNegateMask::Encode(random());
  };
  const auto loadAddress = [&] { return Op(VE_FLT2FIX_DX, kVeDstAddress, 0, In(random() % 4), In(0)); };

  // The address and each temporary are written first, so that no random operand reads a register
  // before its first write.
  Program program{loadAddress()};
  for (uint32_t i = 0; i < temporaries; ++i) program.push_back(ToTemp(i, In(i % 4)));
  while (program.size() < length) {
    const uint32_t kind = random() % 12;
    const VeOpcode opcode = kOpcodes[random() % std::size(kOpcodes)];
    VertexEngineInstruction next = Op(opcode, kind < 2 ? kVeDstOutput + kind : kVeDstTemporary,
                                      random() % (kind < 2 ? 12 : temporaries), operand(), operand(), operand());
    // The optimiser refuses this opcode with three different temporaries, so its third operand
    // becomes an input.
    if (opcode == ME_LIGHT_COEFF_DX) next.sources[2] = In(1);
    VeWriteMask::Set(next.control, 1 + random() % 15);
    program.push_back(kind == 2 ? loadAddress() : next);
  }
  return program;
}

TEST_F(Optimizer, RandomProgramsKeepTheirResults) {
  const VertexEngine engine{{{0, {0.5f, -0.25f, 0.75f, 0.3f}},
                             {1, {-0.7f, 0.2f, 0.9f, -0.4f}},
                             {2, {1.5f, 0.1f, -0.6f, 0.8f}},
                             {3, {0.35f, 1, 0, -1}}},
                            {{0, {1, 2, 3, 4}}, {1, {0.1f, 0.2f, 0.3f, 0.4f}}, {2, {-2, -1, 0.5f, 0.25f}}}};
  const auto run = [&](const Program& program) { return engine.Run(std::as_bytes(std::span(program))); };
  // NaN has to match NaN, since random operands can lead to one.
  const auto same = [](const VertexEngine::Vector& value) {
    return testing::Pointwise(testing::NanSensitiveFloatEq(), value);
  };

  std::mt19937 random(1);
  for (uint32_t round = 0; round < 160; ++round) {
    SCOPED_TRACE(round);
    // Programs use up to 32 temporaries and, every fifth round, have 256 instructions, the longest
    // that is accepted.
    const Program program = RandomProgram(random, 1 + round % 32, round % 5 ? 90 : 256);
    const uint32_t rewrites = round % 2 ? VPO_FLAG_TWO_CLOCK | VPO_FLAG_FRACTIONS : 0;
    ASSERT_EQ(Optimize(program, VPO_FLAG_VERTEX_ENGINE | rewrites), VepResult::kSuccess);

    auto after = run(output);
    for (const auto& [index, value] : run(program)) {
      ASSERT_THAT(after[index], same(value)) << "output " << index;
      if (index != 0) continue;
      ASSERT_THAT(run(position)[0], same(value));
      // The position must be complete at positionDoneInstruction, so the code up to and including
      // it is run alone.
      ASSERT_THAT(run({output.begin(), output.begin() + request.positionDoneInstruction + 1})[0], same(value));
    }
  }
}

}  // namespace
}  // namespace zrv::test
