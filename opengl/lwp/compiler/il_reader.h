// Reads an IL program as one straight run of instructions: it steps over comments, follows every call into its
// subroutine and back out at the return, and performs unconditional forward jumps, so that the translator meets
// neither calls, jumps, returns nor comments. A conditional call it follows when the translator asks, and it tells the
// translator of that call's return.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/il/tokens.h"
#include "opengl/lwp/compiler/ir_memory.h"

namespace zrv::gl {

// Subroutines called within subroutines: a deeper program calls itself, and is refused.
inline constexpr uint32_t kIlMaxCallDepth = 64;

enum class IlReadFault : uint8_t {
  kNone,
  kTruncated,     // an instruction runs past the last word, or the program has no end
  kMissingLabel,  // a call names a label that no subroutine carries
  kStrayReturn,   // a return with no call in progress
  kTooDeep,       // calls nested past kIlMaxCallDepth
  kNoMemory,
};

struct IlCallCell {
  uint32_t returnPosition;
  IlCallCell* next;
  bool conditional = false;  // The translator closes the call's condition at the return.
};

struct IlReader {
  std::span<const uint32_t> stream;
  uint32_t cursor = 0;
  uint32_t first = 0;  // the first instruction, behind the header
  IlShaderKind shaderType = kIlVertexShader;
  IlCallCell* callStack = nullptr;
  uint32_t callDepth = 0;
  IlReadFault fault = IlReadFault::kNone;
  // Set by the return of a conditional call, with the cursor behind the call; the translator clears it.
  bool returnedFromConditional = false;
  IrMemory memory;

  // Behind the header. A program without a version word keeps `previous`, the type of the last one read.
  static IlReader OpenReader(std::span<const uint32_t> stream, const IrMemory& memory,
                             IlShaderKind previous = kIlVertexShader);
  // Releases the calls still in progress.
  void CloseReader();

  uint32_t Cursor() const { return cursor; }
  // The word at the cursor; past the last word an end word, and the program counts as truncated.
  uint32_t Word() { return WordAt(cursor); }
  uint32_t WordAt(uint32_t position);
  void Advance() { ++cursor; }
  bool Failed() const { return fault != IlReadFault::kNone; }

  void SkipComments();
  // True while there is an instruction to translate, with the cursor on its opcode word; false at the end of the
  // program and on a fault.
  bool NextInstruction();
  void SkipInstruction();
  // The label of a call or jump at `position`, 0 for any other instruction.
  uint32_t LabelId(uint32_t position);
  bool HasLabel() { return LabelId(cursor) != 0; }
  // With the cursor on a conditional call that the translator has opened: continues in its subroutine.
  bool CallConditional();

 private:
  uint32_t OpcodeAt(uint32_t position);
  // The position behind the operands of the instruction at `position`, and behind the whole instruction.
  uint32_t OperandsEnd(uint32_t position);
  uint32_t InstructionEnd(uint32_t position);
  // Behind the opener at `position`, the blocks nested in it and its closer.
  uint32_t BlockEnd(uint32_t position);
  void Fail(IlReadFault why);
  bool Call();
  bool Return();
  void Jump();
};

}  // namespace zrv::gl
