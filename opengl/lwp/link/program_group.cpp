/*
 * Turns a compiled program's IR into the emitter's flat blocks and instructions, has the microcode
 * emitted from them, and manages the groups and compile steps around that work.
 * LwpEmitCompiledProgram sizes two temporary arrays, lets ConvertBlock fill them block by block
 * and passes them to EmitProgram. The conversion resolves IR links into register numbers, so it
 * must run after registers are assigned. Interpolator slots travel between programs through a
 * shared map, so one program must be compiled and handed over before the next is compiled.
 */
#include "opengl/lwp/link/program_group.h"

#include <bit>

#include "opengl/lwp/compiler/compiler.h"
#include "opengl/lwp/compiler/il_reader.h"

namespace zrv::gl {
namespace {

using microcode::Instruction;
using microcode::InstructionKind;
using microcode::Operand;

// The ALU classes, address moves and no-ops all become one kind here; a class without a case of
// its own ends up as a pseudo instruction.
InstructionKind KindOf(IrClass kind) {
  switch (kind) {
    case IrClass::kAlu:
    case IrClass::kAlu0:
    case IrClass::kAlu1:
    case IrClass::kAlu2:
    case IrClass::kAlu3:
    case IrClass::kMoveAddress:
    case IrClass::kNop: return InstructionKind::kAlu;
    case IrClass::kMove: return InstructionKind::kMove;
    case IrClass::kExport: return InstructionKind::kExport;
    case IrClass::kFogColorExport: return InstructionKind::kFogColorExport;
    case IrClass::kLoadZeroOne:
    case IrClass::kRegisterZeroOne: return InstructionKind::kLoadZeroOne;
    case IrClass::kVertexFetch: return InstructionKind::kVertexFetch;
    case IrClass::kTextureFetch: return InstructionKind::kTextureFetch;
    case IrClass::kLoadLiteral: return InstructionKind::kLoadLiteral;
    default: return InstructionKind::kPseudo;
  }
}

microcode::BlockKind KindOf(IrBlockKind kind) {
  using microcode::BlockKind;
  switch (kind) {
    case IrBlockKind::kEntry: return BlockKind::kEntry;
    case IrBlockKind::kExit: return BlockKind::kExit;
    case IrBlockKind::kPostLoopFooter: return BlockKind::kPostLoopFooter;
    case IrBlockKind::kIfHeader: return BlockKind::kIfHeader;
    case IrBlockKind::kIfFooter: return BlockKind::kIfFooter;
    case IrBlockKind::kBreak: return BlockKind::kBreak;
    case IrBlockKind::kLoopHeader: return BlockKind::kLoopHeader;
    case IrBlockKind::kLoopFooter: return BlockKind::kLoopFooter;
    case IrBlockKind::kContinue: return BlockKind::kContinue;
    // Leaves the switch for the shared return below, so that the switch needs no default.
    case IrBlockKind::kSimple: break;
  }
  return BlockKind::kSimple;
}

// A source names the register that its producer wrote; GPR assignment renumbered only the destinations.
Operand SourceOf(const IrInstruction& instruction, uint32_t operand) {
  Operand source;
  // If a producer's destination was renumbered from 7 to 2, its registerNumber[0] gives 2 while
  // this instruction's own operand field may still say 7. The file has to come from the producer
  // as well.
  if (const IrInstruction* producer = instruction.operandLink[operand]) {
    source.number = producer->registerNumber[0];
    source.file = static_cast<IrFile>(producer->registerFile[0]);
    source.linked = true;
    source.marked = producer->IsMarked();
  } else {
    source.number = instruction.registerNumber[operand];
    source.file = static_cast<IrFile>(instruction.registerFile[operand]);
    // Without a producer, the operand's own fields decide: a negative number or kFileNone means
    // that it names no register.
    source.linked = source.number >= 0 && source.file != kFileNone;
  }
  source.indexMode = static_cast<microcode::IndexMode>(instruction.indexMode[operand]);
  source.components = instruction.component[operand];
  source.negate = instruction.negate[operand] != 0;
  source.absolute = instruction.absolute[operand] != 0;
  return source;
}

// Operand 0 of an IR instruction is its destination and the sources start at operand 1.
Instruction Convert(const IrInstruction& from) {
  Instruction to;
  to.kind = KindOf(from.kind);
  to.opcode = from.opcode;
  to.scalar = from.IsScalar();
  to.coIssued = from.coIssued;
  to.sync = from.SyncBit();
  to.clamp = from.clamp;
  to.predicate = static_cast<microcode::PredicateMode>(from.predicateMode);
  to.sourceCount = from.OperandSourceCount();
  to.destination.number = from.registerNumber[0];
  to.destination.file = static_cast<IrFile>(from.registerFile[0]);
  to.destination.indexMode = static_cast<microcode::IndexMode>(from.indexMode[0]);
  for (uint32_t c = 0; c < 4; ++c) to.destination.components[c] = static_cast<uint32_t>(from.GetComponent(0, c));
  // Fills all source slots, including those past sourceCount; the shift by one skips the
  // destination.
  for (uint32_t k = 0; k < to.sources.size(); ++k) to.sources[k] = SourceOf(from, k + 1);
  if (from.kind == IrClass::kVertexFetch) to.ownWords = {from.vertexStream, from.elementIndex};
  if (from.kind == IrClass::kTextureFetch) to.ownWords = from.textureWords;
  // Keeps the exact bits of the float: 1.0f becomes 0x3F800000, not the integer 1.
  for (uint32_t c = 0; c < 4; ++c) to.literal[c] = std::bit_cast<uint32_t>(from.literal[c]);
  return to;
}

// Both sides of a branch condition count as linked, even where SourceOf found neither a producer
// nor a register.
Operand ConditionOperand(const IrInstruction& compare, uint32_t operand) {
  Operand side = SourceOf(compare, operand);
  side.linked = true;
  return side;
}

// Writes to the front of `room`, which must hold at least as many entries as the block has
// instructions. The block's span covers just the entries used, and its size tells the caller how
// far to advance.
void ConvertBlock(const IrBlock& from, std::span<Instruction> room, microcode::Block& to) {
  to.kind = KindOf(from.kind);
  uint32_t n = 0;
  for (const IrInstruction* instruction : from.instructions) room[n++] = Convert(*instruction);
  to.instructions = room.first(n);
  if (from.kind == IrBlockKind::kIfHeader && from.condition != nullptr) {
    to.relation = static_cast<microcode::Relation>(from.relationalOperator);
    to.condition = {ConditionOperand(*from.condition, 1), ConditionOperand(*from.condition, 2)};
  }
  if (from.kind == IrBlockKind::kLoopHeader) to.loopCounter = static_cast<uint32_t>(from.counterRegisterNumber);
  // A footer takes the counter register from its header, so that both ends of the loop name the
  // same one.
  if (from.kind == IrBlockKind::kLoopFooter && from.header != nullptr) {
    to.loopCounter = static_cast<uint32_t>(from.header->counterRegisterNumber);
  }
}

}  // namespace

// Leaves the program spans for the caller to fill. A count of 5 allocates three further entries,
// which hold programs 2 to 4.
LwpProgramGroup* LwpCreateProgramGroup(const IrMemory& memory, uint32_t count) {
  auto* group = memory.NewArray<LwpProgramGroup>(1);
  if (group == nullptr) return nullptr;
  group->count = count;
  if (count > 2) {
    group->further = memory.NewArray<std::span<const uint32_t>>(count - 2);
    if (group->further == nullptr) {
      memory.Free(group);
      return nullptr;
    }
  }
  return group;
}

// The group keeps views of the program words, not copies, so the words must outlive it.
LwpProgramGroup* LwpCreateLinkedPair(const IrMemory& memory, std::span<const uint32_t> vertex,
                                     std::span<const uint32_t> pixel) {
  LwpProgramGroup* group = LwpCreateProgramGroup(memory, 2);
  if (group == nullptr) return nullptr;
  group->programs = {vertex, pixel};
  group->linkedPair = true;
  return group;
}

void LwpDestroyProgramGroup(const IrMemory& memory, LwpProgramGroup* group) {
  if (group == nullptr) return;
  memory.Free(group->further);
  memory.Free(group);
}

// Null means only that the step itself could not be allocated. A failed compilation still returns
// a step, with a null compiler, so callers must test both pointers.
LwpCompileStep* LwpCreateCompileStep(const IrMemory& memory, std::span<const uint32_t> program,
                                     const InterpolatorMap& shared, const LwpStateSet& set, bool schedule) {
  auto* step = memory.NewArray<LwpCompileStep>(1);
  if (step == nullptr) return nullptr;
  IlReader reader = IlReader::OpenReader(program, memory);
  step->compiler = ConstructCompiler(memory, reader, &shared, &set, schedule);
  reader.CloseReader();
  return step;
}

void LwpDestroyCompileStep(const IrMemory& memory, LwpCompileStep* step) {
  if (step == nullptr) return;
  DestroyCompiler(step->compiler);
  memory.Free(step);
}

// What was assigned for one program becomes the linked requirement of the next; the map's other
// fields stay as they are.
void LwpHandOverInterpolators(const InterpolatorMap& assigned, InterpolatorMap& shared) {
  shared.linkedFile = assigned.assignedFile;
  shared.linkedNumber = assigned.assignedNumber;
  shared.linked = true;
}

// Writes `result` only on success, and the image's bytes are then the caller's to free.
bool LwpEmitCompiledProgram(const IrMemory& memory, IlCompiler& compiler,
                            std::span<const microcode::VertexStream> streams, microcode::LiteralSink literals,
                            LwpCompiledProgram& result) {
  IrProgram& ir = *compiler.program;
  uint32_t blockCount = 0, instructionCount = 0;
  for (const IrBlock* block : ir.blocks) {
    ++blockCount;
    for ([[maybe_unused]] const IrInstruction* instruction : block->instructions) ++instructionCount;
  }
  auto* blocks = memory.NewArray<microcode::Block>(blockCount);
  // An empty program still asks for one instruction, so that a null pointer can only mean that
  // memory ran out.
  auto* instructions = memory.NewArray<Instruction>(instructionCount == 0 ? 1 : instructionCount);
  bool emitted = blocks != nullptr && instructions != nullptr;
  if (emitted) {
    std::span<Instruction> room(instructions, instructionCount);
    uint32_t b = 0;
    for (const IrBlock* block : ir.blocks) {
      ConvertBlock(*block, room, blocks[b++]);
      // Each block takes the next stretch of the one array: blocks of three and two instructions
      // occupy entries 0-2 and 3-4.
      room = room.subspan(blocks[b - 1].instructions.size());
      // The IR notes the start of an else branch on the if header, the emitter on the starting
      // block itself, so each block is looked up among the headers.
      for (const IrBlock* header : ir.blocks) {
        if (header->kind == IrBlockKind::kIfHeader && header->elseStart == block) blocks[b - 1].startsElse = true;
      }
    }
    microcode::Program program{.blocks = {blocks, blockCount},
                               .interpolantCount = compiler.interpolantCount,
                               .positionExportCount = compiler.positionExportCount,
                               .streams = streams,
                               .literals = literals};
    for (uint32_t slot = 0; slot < microcode::kGprSlots; ++slot)
      program.gprFree[slot] = compiler.front.gprFree[slot] != 0;
    const std::optional<microcode::MicrocodeImage> image = microcode::EmitProgram(program, memory);
    emitted = image.has_value();
    if (emitted) {
      // Read after EmitProgram has run, since nothing here sets firstFetch beforehand.
      compiler.firstFetch = program.firstFetch;
      result = {.image = *image,
                .highestGpr = compiler.front.highestGpr,
                .interpolantCount = compiler.interpolantCount,
                .firstFetch = program.firstFetch};
    }
  }
  // The arrays serve only the emission, so they go on success and failure alike.
  memory.Free(instructions);
  memory.Free(blocks);
  return emitted;
}

}  // namespace zrv::gl
