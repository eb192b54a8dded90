/*
 * Walks the words of an IL program by position and works out where instructions end, so that
 * calls, returns and forward jumps become moves of one cursor. NextInstruction drives this: Call
 * stacks a cell with the return position and searches for the label, and Return pops the cell and
 * goes back. The first fault sticks, and a read past the last word yields an end word, so the
 * loops stop by testing Failed. CloseReader is needed after a failed run too, since cells may
 * still be stacked.
 */
#include "opengl/lwp/compiler/il_reader.h"

#include "opengl/lwp/compiler/il_program.h"

namespace zrv::gl {

IlReader IlReader::OpenReader(std::span<const uint32_t> stream, const IrMemory& memory, IlShaderKind previous) {
  IlReader reader{.stream = stream, .shaderType = previous, .memory = memory};
  reader.Advance();
  const uint32_t version = reader.Word();
  const uint32_t kind = IlShaderKindField::Get(version);
  // A stream that is too short fails in Word, and the end word handed back must not pass for a
  // version. A word of another kind stays under the cursor and becomes the first instruction.
  if (!reader.Failed() && (kind == kIlVertexShader || kind == kIlPixelShader)) {
    reader.shaderType = IlShaderKind(kind);
    reader.Advance();
  }
  reader.first = reader.cursor;
  return reader;
}

void IlReader::CloseReader() {
  while (callStack != nullptr) {
    IlCallCell* cell = callStack;
    callStack = cell->next;
    memory.Release(cell);
  }
  callDepth = 0;
}

uint32_t IlReader::WordAt(uint32_t position) {
  if (position < stream.size()) return stream[position];
  Fail(IlReadFault::kTruncated);
  return IlOpcodeWord(IL_END);
}

uint32_t IlReader::OpcodeAt(uint32_t position) { return IlOpcodeOf(WordAt(position)); }

void IlReader::Fail(IlReadFault why) {
  // Keeps the first fault, since later ones may merely follow from it.
  if (fault == IlReadFault::kNone) fault = why;
}

uint32_t IlReader::OperandsEnd(uint32_t position) {
  const uint32_t opcode = OpcodeAt(position);
  uint32_t end = position + 1;
  // The length word at `end` counts the words behind it: a comment at 10 with length 3 ends at 11
  // + 1 + 3 = 15.
  if (opcode == IL_COMMENT || opcode == IL_DATA) return end + 1 + IlBlockLength::Get(WordAt(end));
  if (opcode == IL_DEF) return end + 1 + kIlOpcodeInfo[IL_DEF].extra;
  const IlOpcodeInfo& info = kIlOpcodeInfo[opcode];
  for (uint32_t d = 0; d < info.destinations; ++d) {
    const uint32_t token = WordAt(end++);
    if (IlHasModifier::Get(token)) ++end;
  }
  for (uint32_t s = 0; s < info.sources; ++s) {
    const uint32_t token = WordAt(end++);
    if (IlHasModifier::Get(token)) ++end;
    if (IlHasRelative::Get(token)) ++end;
  }
  return end;
}

uint32_t IlReader::InstructionEnd(uint32_t position) {
  const uint32_t end = OperandsEnd(position);
  return IlHasLabelWord(OpcodeAt(position)) ? end + 1 : end;
}

void IlReader::SkipInstruction() { cursor = InstructionEnd(cursor); }

void IlReader::SkipComments() {
  while (!Failed() && OpcodeAt(cursor) == IL_COMMENT) cursor = InstructionEnd(cursor);
}

uint32_t IlReader::LabelId(uint32_t position) {
  switch (OpcodeAt(position)) {
    case IL_CALL:
    case IL_JUMP: return IlLabelId::Get(WordAt(position + 1));
    // The conditional forms have operands, and the label word stands behind them, not directly
    // behind the opcode word.
    case IL_CALL_IF:
    case IL_JUMP_IF: return IlLabelId::Get(WordAt(OperandsEnd(position)));
    default: return 0;
  }
}

bool IlReader::NextInstruction() {
  while (!Failed()) {
    SkipComments();
    const uint32_t opcode = OpcodeAt(cursor);
    if (Failed()) break;
    switch (opcode) {
      // The result needs no test, as the loop condition sees a fault.
      case IL_CALL: Call(); break;
      case IL_RET:
        if (Return() && returnedFromConditional) return true;
        break;
      case IL_JUMP: Jump(); break;
      case IL_END:
      case IL_FINAL: return false;
      default: return true;
    }
  }
  return false;
}

// Subroutines stand between the final word of the main program and the end word. The search starts behind the
// header, so that a header word is never read as an instruction.
bool IlReader::Call() {
  const uint32_t wanted = LabelId(cursor);
  if (callDepth >= kIlMaxCallDepth) {
    Fail(IlReadFault::kTooDeep);
    return false;
  }
  auto* cell = static_cast<IlCallCell*>(memory.Allocate(sizeof(IlCallCell)));
  if (cell == nullptr) {
    Fail(IlReadFault::kNoMemory);
    return false;
  }
  *cell = {InstructionEnd(cursor), callStack};
  callStack = cell;
  ++callDepth;
  // Steps by whole instructions, so that an operand resembling a label word is passed over. The
  // new cell is already stacked and, if no label matches, waits there for CloseReader.
  for (uint32_t position = first; !Failed();) {
    const uint32_t opcode = OpcodeAt(position);
    if (opcode == IL_END) break;
    if (opcode == IL_LABEL && IlLabelId::Get(WordAt(position + 1)) == wanted) {
      cursor = position + 2;
      return true;
    }
    position = InstructionEnd(position);
  }
  Fail(IlReadFault::kMissingLabel);
  return false;
}

bool IlReader::CallConditional() {
  if (!Call()) return false;
  callStack->conditional = true;
  return true;
}

bool IlReader::Return() {
  IlCallCell* cell = callStack;
  if (cell == nullptr) {
    Fail(IlReadFault::kStrayReturn);
    return false;
  }
  callStack = cell->next;
  --callDepth;
  cursor = cell->returnPosition;
  returnedFromConditional = cell->conditional;
  memory.Release(cell);
  return true;
}

// A jump with no target stops at the closer of the block it stands in.
void IlReader::Jump() {
  const uint32_t wanted = LabelId(cursor);
  uint32_t position = cursor + 2;
  while (!Failed()) {
    const uint32_t opcode = OpcodeAt(position);
    // The cursor stays on the closer, so that the translator still meets it and can close the
    // block.
    if (IlClosesBlock(opcode)) break;
    if (opcode == IL_TARGET) {
      const bool found = IlLabelId::Get(WordAt(position + 1)) == wanted;
      position += 2;
      if (found) break;
    } else if (IlOpensBlock(opcode)) {
      // A nested block is passed over whole, so a target inside it does not end the jump.
      position = BlockEnd(position);
    } else {
      position = InstructionEnd(position);
    }
  }
  cursor = position;
}

uint32_t IlReader::BlockEnd(uint32_t position) {
  position = InstructionEnd(position);
  // A closer adds one and an opener takes one away, and the walk ends once the level is above 0.
  // With one nested block the level goes 0, -1, 0, 1, and the position returned is behind the
  // outer closer.
  for (int32_t level = 0; level <= 0 && !Failed();) {
    const uint32_t opcode = OpcodeAt(position);
    if (IlClosesBlock(opcode)) ++level;
    if (IlOpensBlock(opcode)) --level;
    position = InstructionEnd(position);
  }
  return position;
}

}  // namespace zrv::gl
