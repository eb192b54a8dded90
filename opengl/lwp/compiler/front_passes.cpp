#include "opengl/lwp/compiler/front_passes.h"

#include "opengl/lwp/compiler/compile_queries.h"
#include "opengl/lwp/compiler/il_modifiers.h"

namespace zrv::gl {
namespace {

bool HasFile(const IrProgram& program, IrFile file) {
  for (IrRegister* reg : program.registers.registers) {
    if (reg->file == file) return true;
  }
  return false;
}

IrRegister* Register(IrProgram& program, IrFile file, int32_t number) {
  return program.registers.FindOrCreateRegister(program.memory, file, number, program.interpolators);
}

bool IsConstantFile(uint32_t file) { return file == kFileC || file == kFileB || file == kFileI; }

}  // namespace

bool PreloadConstants(IrProgram& program) {
  for (IrRegister* reg : program.registers.registers) {
    if (reg->DefinitionCount() != 0 || !reg->IsPreloaded() || reg->IsLiteral()) continue;
    IrInstruction* load = CreateLoadConst(program.memory, program.counters, reg);
    if (load == nullptr) return false;
    program.entry->AppendEntryInstruction(load);
    if (!AddDefinition(program.memory, reg, load)) return false;
  }
  return true;
}

void FinishVertexExports(IrProgram& program, FrontState& front) {
  for (IrInstruction* instruction : program.exit->instructions) {
    if (instruction->IsExport() && instruction->exportedRegister != nullptr) {
      instruction->exportedRegister->SetLoadDestination(instruction);
    }
  }
  front.fogWritten = HasFile(program, kFileFOG);
}

bool AddDefaultFog(IrProgram& program, FrontState& front) {
  if (front.fogWritten || front.state == nullptr || LwpFogQuery(*front.state) != 1) return true;
  IrRegister* fog = Register(program, kFileFOG, 0);
  if (fog == nullptr) return false;
  IrInstruction* exported = CreateExport(program.memory, program.counters, fog);
  if (exported == nullptr) return false;
  BlockAppend(program.exit, exported);
  exported->registerNumber[0] = fog->hardwareNumber;
  if (!SetSourceLiteral(exported, program, 1, 4, {0.0f, 0.0f, 0.0f, 1.0f}) || !AddUse(program.memory, fog, exported)) {
    return false;
  }
  front.fogWritten = true;
  return true;
}

bool CreateInterpolatedLoads(IrProgram& program) {
  for (IrRegister* reg : program.registers.registers) {
    if (reg->DefinitionCount() == 0 && !reg->CreateEntryLoad(program)) return false;
  }
  return true;
}

bool EnsureColorExport(IrProgram& program, FrontState& front) {
  for (IrRegister* reg : program.registers.registers) {
    if (reg->file == kFileEC && reg->exportInstruction != nullptr) {
      front.colorExport = reg->exportInstruction;
      return true;
    }
  }
  IrRegister* color = Register(program, kFileEC, 0);
  IrRegister* source = Register(program, kFileR, 0);
  if (color == nullptr || source == nullptr) return false;
  IrInstruction* exported = CreateExport(program.memory, program.counters, color);
  if (exported == nullptr) return false;
  BlockAppend(program.exit, exported);
  exported->BindRegister(1, source);
  color->exportInstruction = exported;
  front.colorExport = exported;
  return AddUse(program.memory, source, exported);
}

bool ApplyFog(IrProgram& program, FrontState& front) {
  if (front.state == nullptr || front.colorExport == nullptr || LwpFogQuery(*front.state) != 1) return true;
  IrInstruction* old = front.colorExport;
  IrRegister* color = old->registerObject[1];
  IrRegister* fog = Register(program, kFileFOG, 0);
  if (color == nullptr || fog == nullptr) return false;
  const IrMemory& memory = program.memory;

  // The fog-export answer is always yes: the colour export carries the fog factor, and the export unit blends.
  IrInstruction* fogged = CreateFogColorExport(memory, program.counters, old->exportedRegister);
  if (fogged == nullptr) return false;
  fogged->registerFile[0] = old->registerFile[0];
  fogged->BindRegister(1, color);
  fogged->BindRegister(2, fog);
  fogged->component[2] = {0, 0, 0, 0};
  ReplaceUse(color, old, fogged);
  if (old->exportedRegister != nullptr && old->exportedRegister->exportInstruction == old) {
    old->exportedRegister->exportInstruction = fogged;
  }
  old->UnlinkAndDestroy(memory);
  BlockAppend(program.exit, fogged);
  front.colorExport = fogged;
  return true;
}

bool AddPartialWriteSources(IrProgram& program) {
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      IrRegister* written = instruction->DestinationCount() != 0 ? instruction->registerObject[0] : nullptr;
      if (written == nullptr || !instruction->HasMaskedComponent(0)) continue;
      const uint32_t s = instruction->SourceCount() + 1;
      if (s >= kOperandCount) return false;
      instruction->sourceCount = s;
      if (instruction->SourceCount() != s) continue;  // a class whose sources are fixed
      instruction->BindRegister(s, written);
      instruction->component[s] = {0, 1, 2, 3};
      if (!AddUse(program.memory, written, instruction)) return false;
    }
  }
  return true;
}

bool MarkGlobalTemporaries(IrProgram& program) {
  auto index = [](const IrRegister* reg) { return reg != nullptr && reg->IsTemporary() ? reg->copyNumber : -1; };
  for (IrBlock* block : program.blocks) {
    std::array<uint8_t, kMaxTemporaries>& defined = block->flags[2];
    defined.fill(0);
    for (IrInstruction* instruction : block->instructions) {
      for (uint32_t s = instruction->SourceCount(); s >= 1; --s) {
        const int32_t t = index(instruction->registerObject[s]);
        if (t >= int32_t(kMaxTemporaries)) return false;
        if (t >= 0 && defined[t] == 0) program.globalTemporaries[t] = 1;
      }
      const int32_t t = instruction->DestinationCount() != 0 ? index(instruction->registerObject[0]) : -1;
      if (t >= int32_t(kMaxTemporaries)) return false;
      if (t >= 0) defined[t] = 1;
    }
  }
  return true;
}

bool SeparateConstantAndLiteralReads(IrProgram& program, int32_t& temporaries) {
  // With at most three sources, an instruction moves one read: one temporary serves them all.
  IrRegister* t = nullptr;
  const IrMemory& memory = program.memory;
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      uint32_t constants = 0, literals = 0;
      const uint32_t sources = instruction->SourceCount();
      for (uint32_t s = 1; s <= sources; ++s) {
        constants += IsConstantFile(instruction->registerFile[s]);
        literals += instruction->registerFile[s] == kFileK;
      }
      if (constants == 0 || literals == 0) continue;
      const bool moveConstants = literals >= constants;
      for (uint32_t s = 1; s <= sources; ++s) {
        const uint32_t file = instruction->registerFile[s];
        if (moveConstants ? !IsConstantFile(file) : file != kFileK) continue;
        if (t == nullptr) {
          t = Register(program, kFileR, -temporaries++);
          if (t == nullptr) return false;
        }
        IrInstruction* move = CreateInstruction(memory, program.counters, MOV_V);
        if (move == nullptr) return false;
        BlockInsertBefore(block, instruction, move);
        IrRegister* read = instruction->registerObject[s];
        move->registerNumber[1] = instruction->registerNumber[s];
        move->registerFile[1] = file;
        move->registerObject[1] = read;
        if (read != nullptr) ReplaceUse(read, instruction, move);
        move->BindRegister(0, t);
        instruction->BindRegister(s, t);
        if (!AddDefinition(memory, t, move) || !AddUse(memory, t, instruction)) return false;
      }
    }
  }
  return true;
}

void ReserveGprs(const IrProgram& program, FrontState& front) {
  if (program.vertex) {
    front.gprFree[0] = 0;
    return;
  }
  for (uint32_t slot = 0; slot < kInterpolatorSlots; ++slot) {
    if (program.interpolators.slotUsed[slot] != 0) front.gprFree[slot] = 0;
  }
}

bool AssignGprs(IrProgram& program, FrontState& front) {
  int32_t cursor = 0;
  for (IrRegister* reg : program.registers.registers) {
    while (cursor < int32_t(kGprSlots) && front.gprFree[cursor] == 0) ++cursor;
    const int32_t before = cursor;
    reg->Renumber(cursor);
    if (cursor == before) continue;
    if (before >= int32_t(kGprSlots)) return false;
    front.gprFree[before] = 0;
  }
  front.highestGpr = 0;
  for (uint32_t slot = 0; slot < kGprSlots; ++slot) {
    if (front.gprFree[slot] == 0) front.highestGpr = slot;
  }
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      IrRegister* written = instruction->DestinationCount() != 0 ? instruction->registerObject[0] : nullptr;
      if (written == nullptr || written->IsPreloaded()) continue;
      instruction->registerFile[0] = kFileR;
      instruction->registerNumber[0] = written->hardwareNumber;
    }
  }
  return true;
}

}  // namespace zrv::gl
