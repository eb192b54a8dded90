/*
 * Prepares a translated program for SSA form and, at the end, gives its temporaries hardware
 * registers. The early passes add what the shader left implicit: constant and interpolator loads,
 * a colour export, fog, and the old value behind a partial write. They work on the register table
 * and its definition and use lists, so each new instruction is also entered there. FrontState
 * carries the colour export, the fog flag and the map of free GPR slots from pass to pass. Slots
 * are reserved before they are assigned, first one per temporary and, if that does not fit, shared
 * by live range.
 */
#include "opengl/lwp/compiler/front_passes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>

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

// Finds the register or adds it to the table; callers treat null as failure.
IrRegister* Register(IrProgram& program, IrFile file, int32_t number) {
  return program.registers.FindOrCreateRegister(program.memory, file, number, program.interpolators);
}

bool IsConstantFile(uint32_t file) { return file == kFileC || file == kFileB || file == kFileI; }

}  // namespace

// A preloaded register that no instruction defines gets a load in the entry block, which becomes
// its definition. Literals are left out.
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
  // Having a fog register in the table is what counts as writing fog; AddDefaultFog relies on this
  // flag.
  front.fogWritten = HasFile(program, kFileFOG);
}

// When the client has fog on and the vertex program has no fog register, exports the constant (0,
// 0, 0, 1) in its place. Without a client state there is nothing to ask, so nothing is added.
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

// Registers that have a definition are written by the program itself; each of the others is given
// its load at the entry.
bool CreateInterpolatedLoads(IrProgram& program) {
  for (IrRegister* reg : program.registers.registers) {
    if (reg->DefinitionCount() == 0 && !reg->CreateEntryLoad(program)) return false;
  }
  return true;
}

// Uses the first colour export in table order. A program without one exports R0 as its colour, and
// R0 is created if the program never named it.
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

// Swaps the plain colour export for one that also takes the fog register as its second source. It
// needs front.colorExport, so EnsureColorExport must run first.
bool ApplyFog(IrProgram& program, FrontState& front) {
  if (front.state == nullptr || front.colorExport == nullptr || LwpFogQuery(*front.state) != 1) return true;
  IrInstruction* old = front.colorExport;
  IrRegister* color = old->registerObject[1];
  IrRegister* fog = Register(program, kFileFOG, 0);
  if (color == nullptr || fog == nullptr) return false;
  const IrMemory& memory = program.memory;

  // The colour export carries the fog factor, and the export unit blends; no other way of fogging is built.
  if (zrvQFE(front.state) != 1) return false;
  IrInstruction* fogged = CreateFogColorExport(memory, program.counters, old->exportedRegister);
  if (fogged == nullptr) return false;
  fogged->registerFile[0] = old->registerFile[0];
  fogged->BindRegister(1, color);
  fogged->BindRegister(2, fog);
  // All four components read the first component of the fog register.
  fogged->component[2] = {0, 0, 0, 0};
  // The colour's use list and the exported register must point at the new instruction before the
  // old one is destroyed, or they would keep dangling pointers.
  ReplaceUse(color, old, fogged);
  if (old->exportedRegister != nullptr && old->exportedRegister->exportInstruction == old) {
    old->exportedRegister->exportInstruction = fogged;
  }
  old->UnlinkAndDestroy(memory);
  BlockAppend(program.exit, fogged);
  front.colorExport = fogged;
  return true;
}

// A masked write leaves some components as they were, so the instruction also depends on the
// register's earlier value. That register becomes one more source: a MOV that writes only x of R1
// has one source, and R1 is bound as operand 2 with its components in order.
bool AddPartialWriteSources(IrProgram& program) {
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      IrRegister* written = instruction->DestinationCount() != 0 ? instruction->registerObject[0] : nullptr;
      if (written == nullptr || !instruction->HasMaskedComponent(0)) continue;
      const uint32_t s = instruction->SourceCount() + 1;
      // There is no operand left for the old value, so the compilation fails.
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

// A temporary is global when some block reads it before writing it, which means that its value
// comes from outside the block. The third flag array of the block records what has been written so
// far.
bool MarkGlobalTemporaries(IrProgram& program) {
  for (IrBlock* block : program.blocks) {
    std::array<uint8_t, kMaxTemporaries>& defined = block->flags[2];
    defined.fill(0);
    for (IrInstruction* instruction : block->instructions) {
      // Sources are looked at before the destination, so a first instruction that adds to R1 in
      // place counts as reading R1 from outside.
      for (uint32_t s = instruction->SourceCount(); s >= 1; --s) {
        const int32_t t = OperandTemporaryNumber(*instruction, s);
        if (t >= int32_t(kMaxTemporaries)) return false;
        if (t >= 0 && defined[t] == 0) program.globalTemporaries[t] = 1;
      }
      const int32_t t = instruction->DestinationCount() != 0 ? OperandTemporaryNumber(*instruction, 0) : -1;
      if (t >= int32_t(kMaxTemporaries)) return false;
      if (t >= 0) defined[t] = 1;
    }
  }
  return true;
}

// Leaves no instruction reading both a constant and a literal: the reads of one kind go through a
// MOV into a temporary placed just before it.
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
      // The rarer kind moves, and constants move on a tie. Two literals and one constant move the
      // constant; two constants and one literal move the literal.
      const bool moveConstants = literals >= constants;
      for (uint32_t s = 1; s <= sources; ++s) {
        const uint32_t file = instruction->registerFile[s];
        if (moveConstants ? !IsConstantFile(file) : file != kFileK) continue;
        if (t == nullptr) {
          // The number is the caller's counter negated, and the counter then steps on: 5 gives
          // register -5 and leaves 6.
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
        // The use passes to the MOV while the instruction still holds the register; the source is
        // rebound afterwards.
        if (read != nullptr) ReplaceUse(read, instruction, move);
        move->BindRegister(0, t);
        instruction->BindRegister(s, t);
        if (!AddDefinition(memory, t, move) || !AddUse(memory, t, instruction)) return false;
      }
    }
  }
  return true;
}

namespace {

// Every temporary takes the next free slot in table order, while the slots last.
bool GiveEveryTemporaryASlot(IrProgram& program, FrontState& front) {
  uint32_t temporaries = 0, free = 0;
  for (IrRegister* reg : program.registers.registers) temporaries += reg->IsTemporary() ? 1 : 0;
  for (uint8_t slot : front.gprFree) free += slot;
  // Fails before any slot is taken or register renumbered, so the sharing pass starts from an
  // untouched map.
  if (temporaries > free) return false;
  int32_t cursor = 0;
  for (IrRegister* reg : program.registers.registers) {
    while (cursor < int32_t(kGprSlots) && front.gprFree[cursor] == 0) ++cursor;
    const int32_t before = cursor;
    reg->Renumber(cursor);
    // The cursor moves only when Renumber took the slot for this register; otherwise the slot
    // stays free for the next one.
    if (cursor != before) front.gprFree[before] = 0;
  }
  return true;
}

// The positions, in block order, at which a temporary is first and last written or read.
struct LiveRange {
  int32_t first = INT32_MAX;
  int32_t last = -1;
  bool Mentioned() const { return last >= 0; }
};

// Ranges are indexed by register serial, and registers that are not temporaries are ignored
// because they take no slot here.
void Mention(LiveRange* ranges, const IrRegister* reg, int32_t at) {
  if (reg == nullptr || !reg->IsTemporary()) return;
  LiveRange& range = ranges[reg->serial];
  range.first = std::min(range.first, at);
  range.last = std::max(range.last, at);
}

// A source reads the register that its producer wrote, or the one it names.
void MentionOperands(LiveRange* ranges, const IrInstruction& instruction, int32_t at) {
  if (instruction.DestinationCount() != 0) Mention(ranges, instruction.registerObject[0], at);
  for (uint32_t k = 1; k < kOperandCount; ++k) Mention(ranges, instruction.registerObject[k], at);
  for (const IrInstruction* producer : instruction.operandLink) {
    if (producer != nullptr) Mention(ranges, producer->registerObject[0], at);
  }
}

// A temporary mentioned inside a loop may be read in the next round of it, or after it from any round: it keeps its
// slot over the whole loop.
void WidenOverLoop(LiveRange* ranges, uint32_t count, int32_t header, int32_t footer) {
  for (uint32_t i = 0; i < count; ++i) {
    LiveRange& range = ranges[i];
    if (!range.Mentioned() || range.last < header || range.first > footer) continue;
    range.first = std::min(range.first, header);
    range.last = std::max(range.last, footer);
  }
}

// Fills `ranges` (indexed by register serial); false when loops nest deeper than they can be followed.
bool FindLiveRanges(const IrProgram& program, LiveRange* ranges, uint32_t count) {
  constexpr uint32_t kDeepestLoop = 32;
  std::array<int32_t, kDeepestLoop> headers{};
  uint32_t open = 0;
  int32_t at = 0;
  for (IrBlock* block : program.blocks) {
    const int32_t start = at;
    // Each instruction takes one position, counted across all blocks in list order.
    for (IrInstruction* instruction : block->instructions) MentionOperands(ranges, *instruction, at++);
    if (block->kind == IrBlockKind::kLoopHeader) {
      if (open == kDeepestLoop) return false;
      headers[open++] = start;
    }
    if (block->kind == IrBlockKind::kLoopFooter && open != 0) {
      const int32_t header = headers[--open];
      // Inner loops close first, so a range widened over an inner loop is widened again when the
      // outer one closes. The maximum keeps the range valid for a loop without instructions.
      WidenOverLoop(ranges, count, header, std::max(at - 1, header));
    }
  }
  // Loops still open at the end of the list are taken to run to the last instruction.
  for (; open != 0; --open) WidenOverLoop(ranges, count, headers[open - 1], std::max(at - 1, 0));
  return true;
}

// A program with more temporaries than free slots: a slot whose temporary is no longer read goes to one written
// later. The slot is handed on only with an issue between the last read and the next write, since a vector and a
// scalar instruction that share an issue are not ordered against each other.
bool ShareSlotsBetweenLiveRanges(IrProgram& program, FrontState& front) {
  const IrMemory& memory = program.memory;
  uint32_t count = 1, temporaries = 0;
  for (IrRegister* reg : program.registers.registers) {
    // Serials index the array, so it must reach the highest one, not merely the number of
    // registers.
    count = std::max(count, reg->serial + 1);
    temporaries += reg->IsTemporary() ? 1 : 0;
  }
  auto* ranges = static_cast<LiveRange*>(memory.Allocate(sizeof(LiveRange) * count));
  auto* order = static_cast<IrRegister**>(memory.Allocate(sizeof(IrRegister*) * std::max(temporaries, 1u)));
  bool assigned = ranges != nullptr && order != nullptr;
  if (assigned) {
    // The allocation is raw memory, and an unmentioned range must start with last at -1.
    for (uint32_t i = 0; i < count; ++i) new (&ranges[i]) LiveRange{};
    assigned = FindLiveRanges(program, ranges, count);
  }
  if (assigned) {
    uint32_t n = 0;
    for (IrRegister* reg : program.registers.registers) {
      if (reg->IsTemporary()) order[n++] = reg;
    }
    // In the order the ranges open; a temporary that nothing mentions comes last and takes the first free slot.
    std::sort(order, order + n, [&](const IrRegister* a, const IrRegister* b) {
      const int32_t x = ranges[a->serial].first, y = ranges[b->serial].first;
      return x != y ? x < y : a->serial < b->serial;
    });
    // A reserved slot is busy to the end of time and never fits; a free one carries a value below
    // every real position.
    constexpr int32_t kReserved = INT32_MAX;
    constexpr int32_t kOpen = INT32_MIN / 2;
    std::array<int32_t, kGprSlots> busyUntil;
    for (uint32_t slot = 0; slot < kGprSlots; ++slot) busyUntil[slot] = front.gprFree[slot] == 0 ? kReserved : kOpen;
    for (uint32_t i = 0; i < n && assigned; ++i) {
      const LiveRange& range = ranges[order[i]->serial];
      // A slot last used at 10 suits a temporary that opens at 12, but not one that opens at 11.
      const int32_t opens = range.Mentioned() ? range.first : kOpen + 2;
      int32_t slot = 0;
      while (slot < int32_t(kGprSlots) && busyUntil[slot] != kOpen && busyUntil[slot] >= opens - 1) ++slot;
      if (slot == int32_t(kGprSlots)) {
        assigned = false;
        break;
      }
      // A temporary that nothing mentions does not make its slot busy, so several of them can have
      // the same one.
      if (range.Mentioned()) busyUntil[slot] = range.last;
      front.gprFree[slot] = 0;
      // Renumber may advance the number it is given, so it gets a copy and the slot index is left
      // alone.
      int32_t counter = slot;
      order[i]->Renumber(counter);
    }
  }
  memory.Release(ranges);
  memory.Release(order);
  return assigned;
}

}  // namespace

// Slot 0 is kept from the temporaries of a vertex program, and the slots in use by interpolators
// from those of a pixel program. This must run before AssignGprs, which hands out whatever is
// still marked free.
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
  if (!GiveEveryTemporaryASlot(program, front) && !ShareSlotsBetweenLiveRanges(program, front)) return false;
  front.highestGpr = 0;
  // Reserved slots count too, so a program without temporaries still reports the highest slot its
  // interpolators take.
  for (uint32_t slot = 0; slot < kGprSlots; ++slot) {
    if (front.gprFree[slot] == 0) front.highestGpr = slot;
  }
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      // The final number is copied into the instruction itself, because the register objects are
      // dropped after this pass. Preloaded destinations keep the file and number they have.
      IrRegister* written = instruction->DestinationCount() != 0 ? instruction->registerObject[0] : nullptr;
      if (written == nullptr || written->IsPreloaded()) continue;
      instruction->registerFile[0] = kFileR;
      instruction->registerNumber[0] = written->hardwareNumber;
    }
  }
  return true;
}

}  // namespace zrv::gl
