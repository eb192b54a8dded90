// Expands an IL opcode that has no single instruction of its own: a constant script of steps fills instructions
// operand by operand from the IL operands, compiler temporaries and literals, calls shared sub-scripts, and opens
// and closes the blocks of structured loops and ifs.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

struct LwpStateSet;

// Steps of an expansion script. A script starts with kStepBegin and ends with kStepReturn or a stop.
enum IlStep : uint32_t {
  kStepStop = 0,
  kStepDestination = 2,  // 2-5: the destination register plus 0-3
  kStepSource0 = 6,      // 6-9: source 0 plus 0-3
  kStepSource1 = 10,     // 10-13: source 1 plus 0-3
  kStepSource2 = 14,
  kStepPushFourW = 15,  // 15-18: W, X, Y or Z four times
  kStepBegin = 19,
  kStepBreak = 20,
  kStepCompare = 28,
  kStepBias = 29,
  kStepContinue = 30,
  kStepSeriesLow = 32,
  kStepSeriesHigh = 33,
  kStepElse = 34,  // of a condition
  kStepElseBranch = 35,
  kStepEndCondition = 36,
  kStepEndIf = 37,
  kStepReturn = 38,
  kStepBorderFixup = 39,
  kStepEmpty = 40,
  kStepCubeFixup = 42,
  kStepLiteral65535 = 44,
  kStepCondition = 45,  // the next word names the state word
  kStepIf = 46,         // the next word is kIfAsWritten or kIfInverted
  kStepEndLoop = 51,
  kStepLoop = 52,
  kStepLiteralLn10 = 53,
  kStepNew = 54,  // the next word is the IR opcode
  kStepClamp = 56,
  kStepMatrix = 58,
  kStepNegate = 59,
  kStepAddressLoad = 60,
  kStepPushW = 63,  // 63-66: one W, X, Y or Z
  kStepLiteralHalf = 67,
  kStepLiteralPi = 68,
  kStepLiteralTwoPi = 69,
  kStepLiteralInverseTwoPi = 70,
  kStepLiteralOne = 71,
  kStepReflect = 75,
  kStepBorderCheck = 72,
  kStepCubeCheck = 73,
  kStepSetOnCompare = 77,
  kStepSampler = 78,
  kStepRegisterLod = 79,
  kStepSeries = 80,
  kStepTemporary = 85,  // 85-91: T0-T6
  kStepSkipOperand = 92,
  kStepIfClear = 93,
  kStepLiteralZero = 97,
  kStepLiteralLog2e = 81,  // so that an exponent of e becomes one of 2; 81-84 had no effect
};

// The arguments of kStepIf: the relation of the opcode, or its opposite.
inline constexpr uint32_t kIfAsWritten = 96;
inline constexpr uint32_t kIfInverted = 95;

inline constexpr uint32_t kIlTemporaryCount = 7;
inline constexpr uint32_t kIlNestingDepth = 16;

// What the translation of one program keeps across instructions: the block that instructions go to, the open
// loops and ifs, and the declared sampler types.
struct IlFlow {
  struct OpenIf {
    IrBlock* header;
    uint32_t loopDepth;  // the loops open around it
    bool jump = false;   // opened by a conditional jump, which the target of its label closes
    bool call = false;   // opened by a conditional call, which the subroutine's return closes
    uint32_t label = 0;
  };
  IrBlock* block = nullptr;
  std::array<IrBlock*, kIlNestingDepth> loops{};
  uint32_t loopDepth = 0;
  std::array<OpenIf, kIlNestingDepth> ifs{};
  uint32_t ifDepth = 0;
  std::array<uint32_t, 16> samplers{};  // 0 undeclared
};

// One IL instruction's opcode word and operands, after their modifiers have been lowered.
// A texture fetch keeps its sampler in its first word and the register-LOD flag in its second.
inline constexpr uint32_t kFetchSamplerWord = 0;
inline constexpr uint32_t kFetchRegisterLodWord = 1;

struct IlExpansionInput {
  uint32_t word = 0;
  uint32_t label = 0;  // of a jump or a jump target
  IlOperand destination;
  std::array<IlOperand, 3> sources;
};

// The script of an opcode; null for one that is not expanded.
const uint32_t* IlExpansionScript(uint32_t opcode);

// Runs the script of the instruction's opcode, placing every instruction it completes in the flow's current block.
// Temporaries come from `temporaries`. False when memory runs out, nesting is too deep or a register cannot be had.
[[nodiscard]] bool LwpExpandInstruction(IrProgram& program, IlFlow& flow, const IlExpansionInput& input,
                                        int32_t& temporaries, const LwpStateSet* state);

// Closes the if that a conditional call opened, at its subroutine's return; false when another if or a loop that the
// subroutine opened is still open.
[[nodiscard]] bool LwpCloseConditionalCall(IrProgram& program, IlFlow& flow, int32_t& temporaries,
                                           const LwpStateSet* state);

// Releases the footers of the loops and ifs still open, which no block list holds yet.
void LwpReleaseOpenFlow(IrProgram& program, IlFlow& flow);

}  // namespace zrv::gl
