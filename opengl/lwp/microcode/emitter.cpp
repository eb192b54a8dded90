#include "opengl/lwp/microcode/emitter.h"

#include <cstring>

#include "opengl/lwp/microcode/encoders.h"
#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/microcode/opcode_map.h"

namespace zrv::gl::microcode {

namespace {

constexpr uint32_t kMaxLoopDepth = 4;  // The loop register keeps one value for each open loop.
constexpr uint32_t kBufferBytes = kMaxSlots * kSlotBytes;

}  // namespace

// One program being emitted: the two areas of the image as they fill, and what the clauses and loops still need.
struct MicrocodeEmitContext {
  std::array<std::byte, kBufferBytes> instructions;
  std::array<std::byte, kBufferBytes> controlFlow;
  uint32_t cfEntries;  // Each instruction takes an entry and the NOP_CF behind it, so one slot.
  uint32_t cfSlots;
  uint32_t instructionSlots;
  uint32_t wordsWritten;
  bool overflow;
  Program* program;
  // The registers that conditionals and loops keep their state in: distinct free GPRs, or -1 when none is left.
  int32_t predicateRegister;
  int32_t loopRegister;
  int32_t compareRegister;
  int32_t clauseStart;  // The first instruction that no EXEC covers yet.
  int32_t lastIndex;    // The last instruction written.
  int32_t lastExec;     // The entry of the last EXEC, or -1.
  struct OpenLoop {
    uint32_t entry;
    int32_t clauseStart;
    uint32_t ifDepth;  // The ifs open around the loop.
  };
  std::array<OpenLoop, kMaxLoopDepth> loops;
  uint32_t loopDepth;
  uint32_t ifDepth;  // The ifs open around the block being emitted.
  bool positionAllocated;
  bool interpolatorAllocated;
};

namespace {

using Context = MicrocodeEmitContext;

// The state of the clause being built; a clause never spans two blocks.
struct Clause {
  uint32_t length = 0;
  uint32_t serialize = 0;
  bool open = false;
  bool vectorUsed = false;
  bool scalarUsed = false;
};

std::span<std::byte> Entry(Context& context, uint32_t entry) {
  return std::span(context.controlFlow).subspan(entry * kCfBytes, kCfBytes);
}

std::span<std::byte> CurrentSlot(Context& context) {
  return std::span(context.instructions).subspan(context.instructionSlots * kSlotBytes, kSlotBytes);
}

// Takes the next control-flow slot: the entry itself and the NOP_CF behind it, which the zeroed buffer already holds.
std::span<std::byte> NewEntry(Context& context, uint32_t& entry) {
  if (context.cfSlots == kMaxSlots) {
    context.overflow = true;
    return {};
  }
  entry = context.cfEntries;
  context.cfEntries += 2;
  ++context.cfSlots;
  return Entry(context, entry);
}

void WriteExec(Context& context, uint32_t serialize) {
  uint32_t entry;
  std::span<std::byte> bits = NewEntry(context, entry);
  if (bits.empty()) return;
  cf::kAddress.Set(bits, static_cast<uint32_t>(context.clauseStart));
  cf::kCount.Set(bits, static_cast<uint32_t>(context.lastIndex - context.clauseStart + 1));
  cf::kSerialize.Set(bits, serialize);
  cf::kOpcode.Set(bits, static_cast<uint32_t>(CfOpcode::kExec));
  context.lastExec = static_cast<int32_t>(entry);
  context.clauseStart = context.lastIndex + 1;
}

void WriteAlloc(Context& context, uint32_t size, uint32_t select) {
  uint32_t entry;
  std::span<std::byte> bits = NewEntry(context, entry);
  if (bits.empty()) return;
  cf::kAllocSize.Set(bits, size);
  cf::kBufferSelect.Set(bits, select);
  cf::kOpcode.Set(bits, static_cast<uint32_t>(CfOpcode::kAlloc));
  context.clauseStart = context.lastIndex + 1;
}

// The engine holds 32 loop constants; a higher counter number would spill into the bits beside the field.
constexpr uint32_t kLoopConstants = 32;

void WriteLoop(Context& context, uint32_t loopConstant) {
  if (context.loopDepth == kMaxLoopDepth || loopConstant >= kLoopConstants) {
    context.overflow = true;
    return;
  }
  uint32_t entry;
  std::span<std::byte> bits = NewEntry(context, entry);
  if (bits.empty()) return;
  cf::kLoopConstant.Set(bits, loopConstant);
  cf::kOpcode.Set(bits, static_cast<uint32_t>(CfOpcode::kLoop));
  context.loops[context.loopDepth++] = {entry, context.clauseStart, context.ifDepth};
}

// The LOOP learns where the loop ends, and the LOOP_END where its body begins.
void WriteLoopEnd(Context& context, uint32_t loopConstant) {
  if (context.loopDepth == 0) {
    context.overflow = true;  // A footer without its header: the program is malformed.
    return;
  }
  Context::OpenLoop loop = context.loops[--context.loopDepth];
  cf::kAddress.Set(Entry(context, loop.entry), static_cast<uint32_t>(context.clauseStart));
  uint32_t entry;
  std::span<std::byte> bits = NewEntry(context, entry);
  if (bits.empty()) return;
  cf::kAddress.Set(bits, static_cast<uint32_t>(loop.clauseStart));
  cf::kLoopConstant.Set(bits, loopConstant);
  cf::kOpcode.Set(bits, static_cast<uint32_t>(CfOpcode::kLoopEnd));
}

void AllocateBufferFor(Context& context, const Instruction& exportInstruction) {
  IrFile kind = CanonicalFile(exportInstruction.destination.file);
  Program& program = *context.program;
  if ((kind == kFileEI || kind == kFileEC) && !context.interpolatorAllocated) {
    context.interpolatorAllocated = true;
    WriteAlloc(context, program.interpolantCount - 1, cf::kInterpolatorBuffer);
  } else if ((kind == kFileEP || kind == kFileES) && !context.positionAllocated) {
    context.positionAllocated = true;
    WriteAlloc(context, program.positionExportCount - 1, cf::kPositionBuffer);
  }
}

void StoreLiterals(Context& context, const Instruction& load) {
  const LiteralSink& sink = context.program->literals;
  if (sink.set == nullptr || load.destination.number < 0) return;
  for (uint32_t c = 0; c < 4; ++c)
    sink.set(sink.data, static_cast<uint32_t>(load.destination.number), c, load.literal[c]);
}

void EndClause(Context& context, Clause& clause) {
  WriteExec(context, clause.serialize);
  clause = {};
}

void FillIdleHalves(std::span<std::byte> slot, const Clause& clause) {
  if (!clause.vectorUsed) WriteIdleVector(slot);
  if (!clause.scalarUsed) WriteIdleScalar(slot);
}

void EmitInstruction(Context& context, Clause& clause, Instruction& instruction) {
  if (IsPseudo(instruction)) {
    if (IsLoadLiteral(instruction)) StoreLiterals(context, instruction);
    return;
  }
  if (context.instructionSlots == kMaxSlots) {
    context.overflow = true;
    return;
  }
  if (context.wordsWritten == 0 && IsFetch(instruction)) context.program->firstFetch = true;
  if (IsExport(instruction)) {
    if (clause.open) {
      WriteExec(context, clause.serialize);
      clause.length = 0;
      clause.serialize = 0;
    }
    AllocateBufferFor(context, instruction);
  }

  std::span<std::byte> slot = CurrentSlot(context);
  EmitMicrocode(instruction, slot, context.program->streams);
  ++context.wordsWritten;
  clause.open = true;

  if (IsFetch(instruction)) {
    clause.vectorUsed = clause.scalarUsed = true;
    clause.serialize |= cf::kSerializeFetch << (2 * clause.length);
  } else if (!PairsInSlot(instruction)) {
    clause.vectorUsed = clause.scalarUsed = true;
  } else {
    (instruction.scalar ? clause.scalarUsed : clause.vectorUsed) = true;
    if (!instruction.coIssued) FillIdleHalves(slot, clause);
  }
  if (SyncBit(instruction)) clause.serialize |= cf::kSerializeSync << (2 * clause.length);

  if (!instruction.coIssued) {
    ++clause.length;
    ++context.instructionSlots;
    ++context.lastIndex;
    // The next slot starts with both halves free.
    clause.vectorUsed = clause.scalarUsed = false;
  }
  if (clause.length == kClauseLimit) EndClause(context, clause);
}

void EmitAll(Context& context, Clause& clause, std::span<Instruction> instructions) {
  for (Instruction& instruction : instructions) EmitInstruction(context, clause, instruction);
}

void FinishBlock(Context& context, Clause& clause) {
  if (clause.open && context.clauseStart <= context.lastIndex) WriteExec(context, clause.serialize);
}

void EmitClauses(Context& context, std::span<Instruction> instructions) {
  Clause clause;
  EmitAll(context, clause, instructions);
  FinishBlock(context, clause);
}

Operand WorkOperand(int32_t number, std::array<uint32_t, 4> components = kIdentity) {
  Operand operand;
  operand.number = number;
  operand.file = kFileR;
  operand.components = components;
  operand.linked = true;
  return operand;
}

Instruction WorkInstruction(IrOpcode opcode, InstructionKind kind, int32_t destination, uint32_t sources) {
  Instruction instruction;
  instruction.kind = kind;
  instruction.opcode = static_cast<uint32_t>(opcode);
  instruction.scalar = opcode >= ADD && opcode <= NOP;
  instruction.sourceCount = sources;
  instruction.destination = WorkOperand(destination);
  instruction.destination.components = {kComponentWritten, kComponentWritten, kComponentWritten, kComponentWritten};
  return instruction;
}

// Code inside an if or a loop runs where the predicate holds (a break clears it for the rest of its loop); the
// pushes, pops and inversions that keep it run everywhere.
PredicateMode BranchMode(const Context& context) {
  return context.ifDepth == 0 && context.loopDepth == 0 ? PredicateMode::kAlways : PredicateMode::kWhereTrue;
}
void SetModes(std::span<Instruction> instructions, PredicateMode mode) {
  for (Instruction& instruction : instructions) instruction.predicate = mode;
}

// The compare sets the work register by the relation; the push then makes it the predicate.
void EmitIfHeader(Context& context, const Block& block) {
  struct Form {
    IrOpcode opcode;
    bool swapped;
  };
  constexpr Form kForms[] = {{SETE_V, false},  {SETNE_V, false}, {SETGT_V, false},
                             {SETGE_V, false}, {SETGE_V, true},  {SETGT_V, true}};
  Form form = kForms[static_cast<uint32_t>(block.relation) % std::size(kForms)];

  Instruction extra[2];
  Instruction& set = extra[0];
  set = WorkInstruction(form.opcode, InstructionKind::kAlu, context.compareRegister, 2);
  const Operand& first = block.condition[0];
  const Operand& second = block.condition[1];
  // The set compares its first source with its second (greater: first > second); the relation reads the condition's
  // first operand against its second, and less and less-or-equal swap them.
  set.sources[0] = WorkOperand(form.swapped ? second.number : first.number);
  set.sources[0].file = form.swapped ? second.file : first.file;
  set.sources[1] = WorkOperand(form.swapped ? first.number : second.number);
  set.sources[1].file = form.swapped ? first.file : second.file;

  Instruction& push = extra[1];
  push = WorkInstruction(PRED_SETNE_PUSH_V, InstructionKind::kAlu, context.predicateRegister, 2);
  push.sources[0] = WorkOperand(context.predicateRegister);
  push.sources[1] = WorkOperand(context.compareRegister);

  Clause clause;
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  EmitAll(context, clause, extra);
  FinishBlock(context, clause);
  ++context.ifDepth;
}

void EmitIfFooter(Context& context, const Block& block) {
  Instruction pop = WorkInstruction(PRED_SET_POP, InstructionKind::kAlu, context.predicateRegister, 1);
  pop.sources[0] = WorkOperand(context.predicateRegister, {3, 3, 3, 3});
  if (context.ifDepth != 0) --context.ifDepth;
  Clause clause;
  EmitAll(context, clause, std::span(&pop, 1));
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  FinishBlock(context, clause);
}

// The else-branch runs where the then-branch did not, within the ifs around it.
void EmitElseStart(Context& context, Block& block) {
  Instruction invert = WorkInstruction(PRED_SET_INV, InstructionKind::kAlu, context.predicateRegister, 1);
  invert.sources[0] = WorkOperand(context.predicateRegister, {3, 3, 3, 3});
  Clause clause;
  EmitAll(context, clause, std::span(&invert, 1));
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  FinishBlock(context, clause);
}

// Where the break is taken the predicate register goes out of reach of every pop, so nothing more of the loop runs
// there; the loop's footer gives it back the value it had before the loop.
void EmitBreak(Context& context, Block& block) {
  Instruction clear = WorkInstruction(PRED_SET_CLR, InstructionKind::kAlu, context.predicateRegister, 1);
  clear.predicate = PredicateMode::kWhereTrue;
  Clause clause;
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  EmitAll(context, clause, std::span(&clear, 1));
  FinishBlock(context, clause);
}

// A continue makes the predicate register what an if around the loop's body would give where it is not taken: the
// pops of the ifs it stands in bring it to 1, and the pop at the end of the iteration back to 0.
void EmitContinue(Context& context, Block& block) {
  Clause clause;
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  if (context.loopDepth != 0) {
    const uint32_t depth = context.ifDepth - context.loops[context.loopDepth - 1].ifDepth;
    const auto where = [](Instruction instruction) {
      instruction.predicate = PredicateMode::kWhereTrue;
      return instruction;
    };
    Instruction one = WorkInstruction(SETE_V, InstructionKind::kAlu, context.compareRegister, 2);
    one.sources[0] = one.sources[1] = WorkOperand(context.predicateRegister);
    Instruction counter = one;
    counter.destination = WorkOperand(context.predicateRegister);
    counter.destination.components = one.destination.components;
    Instruction up = WorkInstruction(ADD_V, InstructionKind::kAlu, context.predicateRegister, 2);
    up.sources[0] = WorkOperand(context.predicateRegister);
    up.sources[1] = WorkOperand(context.compareRegister);
    Instruction off = WorkInstruction(PRED_SET_RST, InstructionKind::kAlu, context.predicateRegister, 1);
    off.sources[0] = WorkOperand(context.predicateRegister, {0, 0, 0, 0});
    Instruction steps[2] = {where(one), where(counter)};
    EmitAll(context, clause, steps);
    for (uint32_t i = 0; i < depth; ++i) {
      Instruction step = where(up);
      EmitAll(context, clause, std::span(&step, 1));
    }
    Instruction last = where(off);
    EmitAll(context, clause, std::span(&last, 1));
  }
  FinishBlock(context, clause);
}

// The loop register is a stack of the predicate register's values at the loops' starts, innermost in x: the header
// pushes the value (the move of y, z, w down and the copy into x), the footer restores it and pops. Where the loop
// does not run the register is put out of reach of the pops, so that no iteration's end can bring it back.
void EmitLoopHeader(Context& context, Block& block) {
  Instruction extra[3];
  extra[0] = WorkInstruction(MOV_V, InstructionKind::kMove, context.loopRegister, 1);
  extra[0].sources[0] = WorkOperand(context.loopRegister, {0, 0, 1, 2});
  extra[1] = WorkInstruction(MOV, InstructionKind::kMove, context.loopRegister, 1);
  extra[1].destination.components = {kComponentWritten, kComponentMasked, kComponentMasked, kComponentMasked};
  extra[1].sources[0] = WorkOperand(context.predicateRegister, {0, 0, 0, 0});
  extra[2] = WorkInstruction(PRED_SET_CLR, InstructionKind::kAlu, context.predicateRegister, 1);
  extra[2].predicate = PredicateMode::kWhereFalse;
  Clause clause;
  SetModes(block.instructions, BranchMode(context));
  EmitAll(context, clause, block.instructions);
  EmitAll(context, clause, extra);
  FinishBlock(context, clause);
  WriteLoop(context, block.loopCounter);
}

void EmitLoopFooter(Context& context, Block& block) {
  SetModes(block.instructions, BranchMode(context));
  // The end of an iteration: where a continue was taken the body runs again.
  Instruction resume = WorkInstruction(PRED_SET_POP, InstructionKind::kAlu, context.predicateRegister, 1);
  resume.sources[0] = WorkOperand(context.predicateRegister, {3, 3, 3, 3});
  Clause end;
  EmitAll(context, end, std::span(&resume, 1));
  FinishBlock(context, end);
  WriteLoopEnd(context, block.loopCounter);
  Instruction extra[2];
  extra[0] = WorkInstruction(PRED_SET_RST, InstructionKind::kAlu, context.predicateRegister, 1);
  extra[0].sources[0] = WorkOperand(context.loopRegister, {0, 0, 0, 0});
  extra[1] = WorkInstruction(MOV_V, InstructionKind::kMove, context.loopRegister, 1);
  extra[1].sources[0] = WorkOperand(context.loopRegister, {1, 2, 3, 3});
  Clause clause;
  EmitAll(context, clause, block.instructions);
  EmitAll(context, clause, extra);
  FinishBlock(context, clause);
}

// Free GPR slots in order, one for each work register; -1 once they run out.
void ChooseWorkRegisters(Context& context) {
  int32_t* registers[] = {&context.predicateRegister, &context.loopRegister, &context.compareRegister};
  uint32_t next = 0;
  for (int32_t* work : registers) {
    while (next < kGprSlots && !context.program->gprFree[next]) ++next;
    *work = next < kGprSlots ? static_cast<int32_t>(next++) : -1;
  }
}

void Relocate(Context& context) {
  for (uint32_t entry = 0; entry < context.cfEntries; ++entry) {
    std::span<std::byte> bits = Entry(context, entry);
    if (cf::HasSlotAddress(cf::kOpcode.Get(bits))) cf::kAddress.Set(bits, cf::kAddress.Get(bits) + context.cfSlots);
  }
}

}  // namespace

void EmitControlFlow(MicrocodeEmitContext& context, Block& block) {
  switch (block.kind) {
    case BlockKind::kEntry: EmitClauses(context, block.instructions); break;
    case BlockKind::kSimple:
    case BlockKind::kExit:
    case BlockKind::kPostLoopFooter:
      if (block.startsElse) {
        EmitElseStart(context, block);
        break;
      }
      SetModes(block.instructions, BranchMode(context));
      EmitClauses(context, block.instructions);
      break;
    case BlockKind::kIfHeader: EmitIfHeader(context, block); break;
    case BlockKind::kIfFooter: EmitIfFooter(context, block); break;
    case BlockKind::kBreak: EmitBreak(context, block); break;
    case BlockKind::kLoopHeader: EmitLoopHeader(context, block); break;
    case BlockKind::kLoopFooter: EmitLoopFooter(context, block); break;
    case BlockKind::kContinue: EmitContinue(context, block); break;
  }
}

uint32_t MicrocodeImage::Words() const { return ImageWords(slots); }

std::optional<MicrocodeImage> EmitProgram(Program& program, const LwpMemory& memory) {
  auto* context = memory.New<MicrocodeEmitContext>();
  if (context == nullptr) return std::nullopt;
  context->program = &program;
  context->clauseStart = 0;
  context->lastIndex = -1;
  context->lastExec = -1;
  ChooseWorkRegisters(*context);

  for (Block& block : program.blocks) EmitControlFlow(*context, block);
  if (context->lastExec >= 0) {
    cf::kOpcode.Set(Entry(*context, static_cast<uint32_t>(context->lastExec)),
                    static_cast<uint32_t>(CfOpcode::kExecEnd));
  }
  Relocate(*context);

  std::optional<MicrocodeImage> image;
  uint32_t slots = context->cfSlots + context->instructionSlots;
  if (!context->overflow) {
    auto* bytes = static_cast<std::byte*>(slots == 0 ? nullptr : memory.Allocate(size_t{slots} * kSlotBytes));
    if (slots == 0 || bytes != nullptr) {
      size_t cfBytes = size_t{context->cfSlots} * kSlotBytes;
      if (slots != 0) {
        std::memcpy(bytes, context->controlFlow.data(), cfBytes);
        std::memcpy(bytes + cfBytes, context->instructions.data(), size_t{context->instructionSlots} * kSlotBytes);
      }
      image = MicrocodeImage{bytes, slots, context->cfSlots};
    }
  }
  memory.Free(context);
  return image;
}

}  // namespace zrv::gl::microcode
