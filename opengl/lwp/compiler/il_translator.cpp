/*
 * Turns the instructions that the reader delivers into IR blocks between the program's entry and
 * exit. Run takes them one at a time, and Translate sends them on as declarations, direct
 * translations or expansions. Modifiers on operands are lowered into two lists, placed before and
 * after the main instruction. The current block lives in flow_, which the expansion and the
 * handling of conditional calls also receive, so new code has to append to flow_.block and not
 * keep a block of its own. A false result ends the translation.
 */
#include "opengl/lwp/compiler/il_translator.h"

#include <bit>
#include <utility>

#include "opengl/lwp/compiler/front_passes.h"
#include "opengl/lwp/compiler/il_expansion.h"
#include "opengl/lwp/compiler/il_modifiers.h"
#include "opengl/lwp/compiler/operand_fields.h"
#include "opengl/lwp/compiler/record_operands.h"
#include "opengl/lwp/compiler/vertex_inputs.h"

namespace zrv::gl {
namespace {

// Serves one program: the block, the open flow and the temporary counter carry over from one
// instruction to the next. Finish has to be called after Run, whatever its result.
class Translator {
 public:
  Translator(IrProgram& program, IlReader& reader, const LwpStateSet* state)
      : program_(program), reader_(reader), state_(state) {}

  bool Run() {
    IrBlock* first = CreateBlock(program_);
    if (first == nullptr) return false;
    program_.blocks.ListInsertAfter(program_.entry, first);
    if (!AddEdge(program_.memory, program_.entry, first)) return false;
    flow_.block = first;
    while (reader_.NextInstruction()) {
      // The flag announces a return and not an instruction. The cursor is already behind the call,
      // so the condition is closed and the reader is asked again; exchange clears the flag so that
      // it counts once.
      if (std::exchange(reader_.returnedFromConditional, false)) {
        if (!LwpCloseConditionalCall(program_, flow_, temporaries_, state_)) return false;
        continue;
      }
      // Translation moves the cursor by however much it reads. The start is kept so that the
      // opcode can be read again and the instruction stepped over by its encoded length.
      const uint32_t start = reader_.Cursor();
      if (!Translate()) return false;
      reader_.cursor = start;
      if (IlOpcodeOf(reader_.Word()) == IL_CALL_IF) {
        // Comes after Translate, which opens the condition that the subroutine runs under. The
        // cursor must be back on the call, as the return position is worked out from it.
        if (!reader_.CallConditional()) return false;
        continue;
      }
      // Whatever the translation left unread (label words, relative-address words) is stepped over with it.
      reader_.cursor = start;
      reader_.SkipInstruction();
    }
    // NextInstruction returns false both at the end and on a fault, and only this test tells them
    // apart.
    if (reader_.Failed()) return false;
    // An if or a loop that the program leaves open has no end to join.
    if (flow_.ifDepth != 0 || flow_.loopDepth != 0) return false;
    if (!SeparateConstantAndLiteralReads(program_, temporaries_)) return false;
    // The last block gets its edge to the exit here, since flow_.block is not final until the
    // whole program has been read.
    return AddEdge(program_.memory, flow_.block, program_.exit);
  }

 private:
  bool Translate() {
    const uint32_t word = reader_.Word();
    const uint32_t opcode = IlOpcodeOf(word);
    const IlOpcodeInfo& info = kIlOpcodeInfo[opcode];
    // Opcode 0, which every number past the last opcode reads as, has no meaning: the program cannot be compiled.
    if (opcode == 0) return false;
    switch (info.translation) {
      case IlTranslation::kDeclaration: return Declare(word, opcode);
      case IlTranslation::kDirect: return Direct(word, info);
      case IlTranslation::kExpanded: return Expand(word, info);
      case IlTranslation::kIgnored:
      case IlTranslation::kSkipped:
      case IlTranslation::kStructure: return true;
    }
    return true;
  }

  // Takes the words in their encoded order: token, modifier, relative address. The last is read
  // for sources only, matching the way the reader measures an instruction.
  IlOperand Read(bool source) {
    IlOperand operand;
    operand.token = reader_.Word();
    reader_.Advance();
    if (operand.HasModifier()) {
      operand.modifier = reader_.Word();
      reader_.Advance();
    }
    if (source && operand.HasIndex()) {
      operand.index = reader_.Word();
      reader_.Advance();
    }
    return operand;
  }

  // Fails before touching the instruction if the register type has no file.
  bool SetRegister(IrInstruction* instruction, uint32_t k, const IlOperand& operand) {
    const IrFile file = IlRegisterFile(operand.RegisterType());
    if (file == kFileNone) return false;
    instruction->SetRegisterNumber(k, operand.RegisterNumber());
    instruction->SetRegisterFile(k, file);
    return true;
  }

  // Records and appends every instruction of the list to the current block.
  bool Place(IrList<IrInstruction>& list) {
    bool ok = true;
    while (IrInstruction* instruction = list.First()) {
      list.ListErase(list.ListBegin());
      // RecordOperands stands first, so that it still runs for the rest of the list after a
      // failure. Every instruction is appended regardless, and none is left outside a list.
      ok = RecordOperands(program_, instruction) && ok;
      BlockAppend(flow_.block, instruction);
    }
    return ok;
  }
  bool Place(IrInstruction* instruction) {
    const bool recorded = RecordOperands(program_, instruction);
    BlockAppend(flow_.block, instruction);
    return recorded;
  }
  // For lists that were not placed: no block holds these instructions yet, so they are deleted
  // here.
  void Release(IrList<IrInstruction>& list) {
    while (IrInstruction* instruction = list.First()) {
      list.ListErase(list.ListBegin());
      program_.memory.Delete(instruction);
    }
  }

  bool Declare(uint32_t word, uint32_t opcode) {
    reader_.Advance();
    switch (opcode) {
      case IL_DCLI: return DeclareInterpolant();
      case IL_DCLT: {
        // The layer writes the sampler's unit and the kind of texture it declares.
        const uint32_t unit = IlDcltUnit::Get(word);
        // A unit beyond the table is passed over without failing the program.
        if (unit < flow_.samplers.size()) flow_.samplers[unit] = IlDcltKind::Get(word);
        return true;
      }
      case IL_DCLV: {
        const IlOperand input = Read(false);
        // Vertex inputs need the state set; without one, a program that declares them is refused.
        if (state_ == nullptr) return false;
        return DeclareVertexInput(program_, *state_, IlControl::Get(word), input.RegisterNumber(),
                                  input.RegisterType());
      }
      default: return DefineLiteral();
    }
  }

  // An interpolant's load opens the entry, followed by what its destination modifiers make of it.
  bool DeclareInterpolant() {
    const IrMemory& memory = program_.memory;
    IlOperand destination = Read(false);
    IrList<IrInstruction> after;
    IrInstruction* load = CreateClassInstruction(memory, program_.counters, IrClass::kLoadInterp, LOAD_INTERP);
    bool ok = load != nullptr && LowerDestinationModifiers(program_, after, destination, temporaries_);
    ok = ok && SetRegister(load, 0, destination);
    if (ok) LwpApplyWriteMask(nullptr, &destination, load);
    if (!ok) {
      // Nothing has been appended to the entry at this point, so the load and the lowered
      // instructions are still this method's to delete.
      memory.Delete(load);
      Release(after);
      return false;
    }
    ok = RecordOperands(program_, load);
    // The load goes in ahead of the instructions in `after`, which work on the value it loads.
    program_.entry->AppendEntryInstruction(load);
    while (IrInstruction* instruction = after.First()) {
      after.ListErase(after.ListBegin());
      ok = RecordOperands(program_, instruction) && ok;
      program_.entry->AppendEntryInstruction(instruction);
    }
    return ok;
  }

  // A literal definition: the constant register takes its values, and a load of them goes into the entry.
  bool DefineLiteral() {
    const IrMemory& memory = program_.memory;
    const IlOperand destination = Read(false);
    const IrFile file = IlRegisterFile(destination.RegisterType());
    if (file == kFileNone) return false;
    IrRegister* reg =
        program_.registers.FindOrCreateRegister(memory, file, destination.RegisterNumber(), program_.interpolators);
    IrInstruction* load = reg != nullptr ? CreateLoadConst(memory, program_.counters, reg) : nullptr;
    if (load == nullptr) return false;
    for (uint32_t c = 0; c < kIlOpcodeInfo[IL_DEF].extra; ++c) {
      const float value = std::bit_cast<float>(reader_.Word());
      reader_.Advance();
      // The values go to the register as well as to the load, and the two must agree.
      reg->SetLiteralComponent(c, value);
      load->SetLiteral(c, value);
    }
    const bool ok = AddDefinition(memory, reg, load);
    // Appended even if the definition could not be recorded, so that the load belongs to the
    // program either way.
    program_.entry->AppendEntryInstruction(load);
    return ok;
  }

  bool Direct(uint32_t word, const IlOpcodeInfo& info) {
    IrInstruction* instruction = info.factory(program_.memory, program_.counters, info.irOpcode);
    if (instruction == nullptr) return false;
    if (info.irOpcode == FETCHVERTEX) instruction->vertexStream = IlControl::Get(word);
    reader_.Advance();
    IrList<IrInstruction> before, after;
    bool ok = true;
    if (info.destinations != 0) {
      IlOperand destination = Read(false);
      // Lowering comes first because it may change the operand; the register and the write mask
      // are then taken from what it left.
      ok = LowerDestinationModifiers(program_, after, destination, temporaries_) &&
           SetRegister(instruction, 0, destination);
      if (ok) LwpApplyWriteMask(nullptr, &destination, instruction);
    }
    for (uint32_t i = 1; ok && i <= info.sources; ++i) {
      IlOperand source = Read(true);
      ok = LowerSource(before, source, instruction->IsScalar()) && SetRegister(instruction, i, source);
      if (!ok) break;
      if (source.HasIndex()) instruction->SetIndexMode(i, IlIndexModeOf(source.index));
      IlComponentStack stack;
      if (instruction->IsScalar()) {
        // A scalar operation reads one component: 3, that is w, for its first source and 0, that
        // is x, for any further one.
        for (uint32_t c = 0; c < 4; ++c) stack.Push(i == 1 ? 3 : 0);
      }
      LwpApplySourceSelect(instruction->IsScalar() ? &stack : nullptr, &source, i, instruction);
    }
    if (!ok) {
      program_.memory.Delete(instruction);
      Release(before);
      Release(after);
      return false;
    }
    // A labelled call that follows starts a block of its own.
    if (reader_.HasLabel() && !NewBlock()) ok = false;
    // The order is that of the data: source modifiers, the operation, destination modifiers. As
    // `&& ok` stands last, all three are placed even after a failure.
    ok = Place(before) && ok;
    ok = Place(instruction) && ok;
    return Place(after) && ok;
  }

  // A source that the lowering moved into a temporary no longer reads through its relative address.
  bool LowerSource(IrList<IrInstruction>& before, IlOperand& source, bool scalarReader) {
    // The lowering rewrites the token in place, so the old one is kept to see whether the register
    // changed.
    const uint32_t original = source.token;
    if (!LowerSourceModifiers(program_, before, source, temporaries_, scalarReader)) return false;
    if (source.RegisterNumber() != IlOperand{original}.RegisterNumber() ||
        source.RegisterType() != IlOperand{original}.RegisterType()) {
      source.token = IlHasRelative::With(source.token, false);
    }
    return true;
  }

  bool NewBlock() {
    IrBlock* block = CreateBlock(program_);
    if (block == nullptr) return false;
    program_.blocks.ListInsertAfter(flow_.block, block);
    const bool ok = AddEdge(program_.memory, flow_.block, block);
    // The new block becomes current even if its edge fails, and the caller learns of the failure
    // from the result.
    flow_.block = block;
    return ok;
  }

  bool Expand(uint32_t word, const IlOpcodeInfo& info) {
    reader_.Advance();
    IlExpansionInput input;
    input.word = word;
    if (info.destinations != 0) input.destination = Read(false);
    // All operands are read before any is lowered, which leaves the cursor on the label word for
    // the instructions that have one.
    for (uint32_t i = 0; i < info.sources && i < input.sources.size(); ++i) input.sources[i] = Read(true);
    if (IlHasLabelWord(IlOpcodeOf(word))) input.label = IlLabelId::Get(reader_.Word());
    IrList<IrInstruction> before, after;
    bool ok = info.destinations == 0 || LowerDestinationModifiers(program_, after, input.destination, temporaries_);
    for (uint32_t i = 0; ok && i < info.sources && i < input.sources.size(); ++i) {
      // An expansion may hand any source to a scalar operation.
      ok = LowerSource(before, input.sources[i], true);
    }
    if (!ok) {
      Release(before);
      Release(after);
      return false;
    }
    ok = Place(before);
    // The expansion may make another block current. Place looks up flow_.block when it is called,
    // so `after` lands behind the expansion's last instruction and not in the block where it
    // began.
    ok = LwpExpandInstruction(program_, flow_, input, temporaries_, state_) && ok;
    return Place(after) && ok;
  }

 public:
  // The loops and ifs that the program leaves open.
  void Finish() { LwpReleaseOpenFlow(program_, flow_); }

 private:
  IrProgram& program_;
  IlReader& reader_;
  const LwpStateSet* state_;
  IlFlow flow_;
  // One counter for the whole program, handed to every lowering and expansion, so that they draw
  // their temporaries from the same numbering.
  int32_t temporaries_ = 1;
};

}  // namespace

bool LwpTranslateIL(IrProgram& program, IlReader& reader, const LwpStateSet* state) {
  Translator translator(program, reader, state);
  const bool ok = translator.Run();
  // Runs after a failure too, when loops and ifs may still be open and their records would
  // otherwise be left behind.
  translator.Finish();
  return ok;
}

}  // namespace zrv::gl
