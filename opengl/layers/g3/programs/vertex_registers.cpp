// Hardware registers for the symbols of a vertex shader: variants in the input registers by a fixed layout that the
// vertex fetch routes by kind, invariants and local constants in constant registers, locals in temporaries.
#include <algorithm>
#include <array>

#include "opengl/context/context.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/programs/vertex_compile_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// The headers of the immediate input registers: four floats to a slot register, one to a component of the packed
// scalar and weight registers.
constexpr uint32_t kSlotWords = 4;
// Headers for later slots are made by adding to this one, four per slot, and the packed scalar and
// weight headers grow by one per component. That works only while a register number can be raised
// by plain addition to the header.
constexpr uint32_t kSlotSendHeader = RegistersHeader(g3::vertex_input::kFirstSlot, kSlotWords);
constexpr uint32_t kColorSendHeader = RegistersHeader(g3::vertex_input::kColor, kSlotWords);
constexpr uint32_t kGenericRegister = 20;
constexpr uint32_t kGenericSendHeader = RegistersHeader(g3::vertex_input::kStreamPosition, kSlotWords);
constexpr uint32_t kPackedScalarSendHeader = RegistersHeader(g3::vertex_input::kPackedScalars, 1);  // + component
constexpr uint32_t kWeightSendHeader = RegistersHeader(g3::vertex_input::Weight(0), 1);             // + component

// Gives the header for sending an unbound vector to input register `reg`. The result depends on
// the register alone, so callers pass `next_` before it advances.
constexpr uint32_t SlotSendHeader(uint32_t reg) {
  // The first slot's own registers hold the front emission; the engine latches that input from the colour's.
  if (reg == kVsFirstSlotInput) return kColorSendHeader;
  // With `reg` two past kVsFirstSlotInput, the result is kSlotSendHeader + 8. The range spans the
  // colour slots and the texture coordinate slots together.
  if (reg >= kVsFirstSlotInput && reg < kVsFirstSlotInput + kVsColorSlots + kVsTexCoordSlots) {
    return kSlotSendHeader + kSlotWords * (reg - kVsFirstSlotInput);
  }
  // Outside the slot range just kGenericRegister has a header; 0 means that no send header exists
  // for the register.
  return reg == kGenericRegister ? kGenericSendHeader : 0;
}

// The bound variant that serves each colour-class slot, and the one that may stand in for it.
constexpr std::array<uint32_t, kVsColorSlots> kColorSlotKinds{VS_BIND_COLOR,
                                                              VS_BIND_FRONT_AMBIENT,
                                                              VS_BIND_FRONT_AMBIENT + 1,
                                                              VS_BIND_FRONT_AMBIENT + 2,
                                                              VS_BIND_BACK_AMBIENT + 3,
                                                              VS_BIND_BACK_AMBIENT,
                                                              VS_BIND_BACK_AMBIENT + 1,
                                                              VS_BIND_BACK_AMBIENT + 2};
// Absent from kColorSlotKinds because it has no slot of its own: it shares slot 0 with
// VS_BIND_COLOR.
constexpr uint32_t kFrontEmission = VS_BIND_FRONT_AMBIENT + 3;

// Also the "not found" answer of G3FindBoundVariant, and the filler kind for the packed component
// that no bound variant can claim.
constexpr uint32_t kNoSlot = ~0u;

// The colour-class slot that a bound variant of `kind` marks.
constexpr uint32_t ColorSlotMarkedBy(uint32_t kind) {
  // Front emission and the secondary colour are missing from the table, so they are mapped by hand
  // to the slots they share: 0 with the colour, 1 with the front ambient.
  if (kind == kFrontEmission) return 0;
  if (kind == VS_BIND_SECONDARY_COLOR) return 1;
  for (uint32_t slot = 0; slot < kVsColorSlots; ++slot) {
    if (kColorSlotKinds[slot] == kind) return slot;
  }
  return kNoSlot;
}

// A first-in, first-out list over a plain array. Push and G3TakeFirstListEntry check no bounds:
// Reserve sets the capacity, and a caller tests Empty before it takes. `count` does not fall when
// entries are taken, so the list can still be walked by index.
struct SymbolQueue {
  void Push(uint32_t index) { entries[count++] = index; }
  bool Empty() const { return next == count; }
  uint32_t G3TakeFirstListEntry() { return entries[next++]; }

  OwnedArray<uint32_t> entries;
  uint32_t count = 0;
  uint32_t next = 0;
};

// The variants that the collection found, by how they are placed.
struct VariantLists {
  // Room for every symbol of the shader in each list.
  [[nodiscard]] bool Reserve(size_t symbols) {
    return bound.entries.Allocate(symbols) && scalars.entries.Allocate(symbols) && vectors.entries.Allocate(symbols) &&
           matrices.entries.Allocate(symbols) && boundPlaced.Allocate(symbols);
  }

  SymbolQueue bound, scalars, vectors, matrices;
  // Runs parallel to `bound.entries`: indexed by position in that list, not by symbol index.
  OwnedArray<bool> boundPlaced;
};

// A variant with a locked value is one tied to a piece of vertex state; its bindingKey and
// bindingIndex then say which.
bool IsBoundVariant(const VsSymbol& symbol) { return symbol.storage == GL_VARIANT_EXT && symbol.valueLocked; }

// The record is made once and reused by later compiles, so it may hold old values until the caller
// overwrites them. On failure it returns null and sets outOfMemory, which is how the failure
// reaches callers further up.
VsSymbolRegisters* AttachRegisters(VsCompile& compile, VsSymbol& symbol) {
  if (!symbol.layerData) symbol.layerData = IcdNew<VsSymbolRegisters>();
  if (!symbol.layerData) compile.outOfMemory = true;
  return G3SymbolRegisters(symbol);
}

// Notes which inputs the layout must make room for. The `uses` flags steer InputAssigner, while
// the shader's inputMask gets a bit for some kinds only: position and the shininesses set none.
void MarkBoundInput(VsCompile& compile, const VsSymbol& variant) {
  CompiledVertexShader& compiled = compile.compiled;
  VertexShaderRecord& shader = compile.shader;
  const uint32_t kind = variant.bindingKey;
  switch (kind) {
    case VS_BIND_VERTEX: compiled.usesPosition = true; return;
    case VS_BIND_NORMAL:
      compiled.usesNormal = true;
      shader.inputMask |= VsInput::kNormal;
      return;
    case VS_BIND_TEXCOORD:
      // A unit beyond the layout is left unmarked, so no slot looks for this variant and
      // PlaceLeftOver picks it up.
      if (variant.bindingIndex >= kVsTexCoordSlots) return;
      compiled.usesTexCoord[variant.bindingIndex] = true;
      shader.inputMask |= VsInput::kTexCoords;
      shader.texCoordInputUsed |= 1u << variant.bindingIndex;
      return;
    case VS_BIND_FRONT_SHININESS: compiled.usesFrontShininess = true; return;
    case VS_BIND_BACK_SHININESS: compiled.usesBackShininess = true; return;
    case VS_BIND_FOG_COORD:
      compiled.usesFogCoord = true;
      shader.inputMask |= VsInput::kFogCoord;
      return;
    case VS_BIND_WEIGHT:
      compiled.usesWeight = true;
      shader.inputMask |= VsInput::kWeights;
      return;
  }
  // Colour-class kinds arrive here. A kind that marks no slot, such as one outside the table,
  // changes nothing and its variant ends among the left-over ones.
  if (kind == VS_BIND_COLOR) shader.inputMask |= VsInput::kColor;
  if (kind == VS_BIND_SECONDARY_COLOR) shader.inputMask |= VsInput::kSecondaryColor;
  if (const uint32_t slot = ColorSlotMarkedBy(kind); slot != kNoSlot) compiled.usesColorSlot[slot] = true;
}

void CollectVariant(VsCompile& compile, VariantLists& lists, uint32_t index) {
  VsSymbol& symbol = compile.shader.symbols[index];
  // A variant read by many instructions is collected once, because usedByCompiled is set below.
  // The flag has to be clear when a compile starts, or the variant would get no place.
  if (symbol.storage != GL_VARIANT_EXT || symbol.usedByCompiled) return;
  // The bound test comes first, so a bound variant joins `bound` whatever its data type; the type
  // sorts just the unbound ones.
  SymbolQueue& list = IsBoundVariant(symbol)             ? lists.bound
                      : symbol.dataType == GL_SCALAR_EXT ? lists.scalars
                      : symbol.dataType == GL_VECTOR_EXT ? lists.vectors
                                                         : lists.matrices;
  // Entries stand in the order of first read, and that order decides which unbound variant gets
  // which slot.
  list.Push(index);
  if (IsBoundVariant(symbol)) MarkBoundInput(compile, symbol);
  VsSymbolRegisters* registers = AttachRegisters(compile, symbol);
  if (!registers) return;
  *registers = {};
  symbol.usedByCompiled = true;
  ++compile.shader.counts.variants;
}

// Answers the position of the first bound variant of that kind and unit that has no register yet.
uint32_t G3FindBoundVariant(const VsCompile& compile, const VariantLists& lists, uint32_t kind, uint32_t unit) {
  // The answer is a position in `bound`, fit for boundPlaced and TakeBound, and not a symbol
  // index.
  for (uint32_t i = 0; i < lists.bound.count; ++i) {
    const VsSymbol& symbol = compile.shader.symbols[lists.bound.entries[i]];
    // Skipping placed entries matters when two variants share a kind and unit. With two bound to
    // the normal, the first takes the normal's register and the second stays for PlaceLeftOver.
    if (!lists.boundPlaced[i] && symbol.bindingKey == kind && symbol.bindingIndex == unit) return i;
  }
  return kNoSlot;
}

// Hands out input registers in one pass. `next_` is the next free register, and each step draws on
// the same queues, so the order of steps is part of the layout. An object is good for one Run, as
// the queues are used up.
class InputAssigner {
 public:
  InputAssigner(VsCompile& compile, VariantLists& lists)
      : compile_(compile), compiled_(compile.compiled), lists(lists) {}

  // Registers are packed densely while route bits name the slots. If colour slots 0 and 3 are used
  // and there are no unbound vectors, they get kVsFirstSlotInput and the register after it, but
  // the route bits of slots 0 and 3.
  void Run() {
    // The position passes a route mask of 0, so placing it adds no route bit.
    PlaceFixed(VS_BIND_VERTEX, kVsPositionInput, compiled_.usesPosition, compiled_.positionInputRegister, 0);
    PlaceFixed(VS_BIND_NORMAL, kVsNormalInput, compiled_.usesNormal, compiled_.normalInputRegister,
               1u << kVsRouteNormalBit);
    for (uint32_t slot = 0; slot < kVsColorSlots; ++slot) {
      PlaceSlot(compiled_.usesColorSlot[slot], ColorSlotCandidates(slot), 0, compiled_.colorSlotInputRegister[slot],
                kVsRouteFirstColorSlot + slot);
    }
    for (uint32_t unit = 0; unit < kVsTexCoordSlots; ++unit) {
      PlaceSlot(compiled_.usesTexCoord[unit], {VS_BIND_TEXCOORD, VS_BIND_TEXCOORD}, unit,
                compiled_.texCoordInputRegister[unit], kVsRouteFirstTexCoordSlot + unit);
    }
    // Packed scalars go before weights because both draw on the unbound scalars. With nothing
    // bound and six scalars, four fill x to w here and the last two take x and y of the weight
    // register.
    PlacePackedScalars();
    PlaceWeights();
    // Vectors are left at this point only if every slot that no bound variant marks has already
    // taken one.
    if (!lists.vectors.Empty()) {
      PlaceUnbound(lists.vectors.G3TakeFirstListEntry(), SlotSendHeader(next_));
      Take(kVsRouteGenericBit);
    }
    // Has to come last: it takes all that remains, and clears hardwareCapable for it.
    PlaceLeftOver();
    // Since `next_` starts at kVsFirstSlotInput, this is the end of the register range handed out,
    // not the number of variants placed.
    compiled_.inputRegisterCount = next_;
  }

 private:
  // The variant that serves the slot, and the one that marks it too: without the first, the slot takes the second.
  std::array<uint32_t, 2> ColorSlotCandidates(uint32_t slot) const {
    if (slot == 0) return {VS_BIND_COLOR, kFrontEmission};
    if (slot != 1) return {kColorSlotKinds[slot], kColorSlotKinds[slot]};
    // Secondary colour and front ambient compete for slot 1. A program prefers the former, a
    // shader the latter; if both are read, the loser goes to PlaceLeftOver and the shader runs on
    // the host.
    if (compile_.IsOriginProgram()) return {VS_BIND_SECONDARY_COLOR, VS_BIND_FRONT_AMBIENT};
    return {VS_BIND_FRONT_AMBIENT, VS_BIND_SECONDARY_COLOR};
  }

  // Dereferences without a test. That holds because CollectVariant attached a record to each
  // listed symbol, and Run is not reached once outOfMemory is set.
  VsSymbolRegisters& RegistersOf(uint32_t index) const { return *G3SymbolRegisters(compile_.shader.symbols[index]); }

  void MarkInUse(uint32_t reg) {
    VsRegisterTable& table = compiled_.inputRegisters;
    // Growing the table clears hardwareCapable, so a register past the table's starting size also
    // sends the shader to the host. If growth fails, nothing is marked and outOfMemory carries the
    // news.
    while (reg >= table.size()) {
      if (!G3GrowVsTable(compile_, table)) return;
    }
    table[reg].inUse = true;
  }

  // Closes the register that `next_` names, so it must follow the placing calls, which read
  // `next_`. A shared register is taken once for all its components.
  void Take(uint32_t routeBit) {
    MarkInUse(next_);
    compiled_.inputRouteMask |= 1u << routeBit;
    ++next_;
  }

  // Leaves sendHeader as CollectVariant reset it; headers are given to unbound variants alone.
  // Returning `reg` lets the caller record the register in the compiled shader in the same
  // statement.
  uint32_t TakeBound(uint32_t position, uint32_t reg, uint32_t component = 0) {
    lists.boundPlaced[position] = true;
    VsSymbolRegisters& registers = RegistersOf(lists.bound.entries[position]);
    registers.registerIndex = reg;
    registers.component = component;
    return reg;
  }

  // Does not advance `next_`, so that up to four scalars can go into one register before Take.
  void PlaceUnbound(uint32_t index, uint32_t header, uint32_t component = 0) {
    VsSymbolRegisters& registers = RegistersOf(index);
    registers.registerIndex = next_;
    registers.component = component;
    registers.sendHeader = header;
  }

  void PlaceFixed(uint32_t kind, uint32_t reg, bool used, uint32_t& field, uint32_t routeMask) {
    if (!used) return;
    // The register is marked and routed below even when no variant is found for unit 0; `field`
    // then keeps its value. `next_` is untouched, as these registers lie outside the running
    // allocation.
    if (const uint32_t position = G3FindBoundVariant(compile_, lists, kind, 0); position != kNoSlot) {
      field = TakeBound(position, reg);
    }
    MarkInUse(reg);
    compiled_.inputRouteMask |= routeMask;
  }

  void PlaceSlot(bool used, std::array<uint32_t, 2> kinds, uint32_t unit, uint32_t& field, uint32_t routeBit) {
    if (used) {
      uint32_t position = G3FindBoundVariant(compile_, lists, kinds[0], unit);
      if (position == kNoSlot) position = G3FindBoundVariant(compile_, lists, kinds[1], unit);
      // A marked slot without a matching variant stays empty: no register is spent, and no unbound
      // vector moves in.
      if (position == kNoSlot) return;
      field = TakeBound(position, next_);
    } else if (!lists.vectors.Empty()) {
      PlaceUnbound(lists.vectors.G3TakeFirstListEntry(), SlotSendHeader(next_));
    } else {
      return;
    }
    Take(routeBit);
  }

  // x takes an unbound scalar; y, z and w the fog coordinate and the shininesses, or unbound scalars.
  void PlacePackedScalars() {
    constexpr std::array<uint32_t, 4> kBoundKinds{kNoSlot, VS_BIND_FOG_COORD, VS_BIND_FRONT_SHININESS,
                                                  VS_BIND_BACK_SHININESS};
    // Entry x is false, so its filler kind is never searched for.
    const std::array<bool, 4> bound{false, compiled_.usesFogCoord, compiled_.usesFrontShininess,
                                    compiled_.usesBackShininess};
    bool any = false;
    for (uint32_t component = 0; component < 4; ++component) {
      const uint32_t position =
          bound[component] ? G3FindBoundVariant(compile_, lists, kBoundKinds[component], 0) : kNoSlot;
      if (position != kNoSlot) {
        compiled_.packedScalarInputRegister = TakeBound(position, next_, component);
      } else if (!bound[component] && !lists.scalars.Empty()) {
        PlaceUnbound(lists.scalars.G3TakeFirstListEntry(), kPackedScalarSendHeader + component, component);
      } else {
        continue;
      }
      any = true;
    }
    // One register and one route bit serve all four components. A bound fog coordinate and a
    // single unbound scalar share it, the scalar in x and the fog in y.
    if (any) Take(kVsRoutePackedScalarsBit);
  }

  void PlaceWeights() {
    bool any = false;
    // A bound weight keeps the whole register to itself; unbound scalars may use it only when no
    // weight is read.
    if (compiled_.usesWeight) {
      if (const uint32_t position = G3FindBoundVariant(compile_, lists, VS_BIND_WEIGHT, 0); position != kNoSlot) {
        compiled_.weightInputRegister = TakeBound(position, next_);
        any = true;
      }
    } else {
      for (uint32_t component = 0; component < 4 && !lists.scalars.Empty(); ++component) {
        PlaceUnbound(lists.scalars.G3TakeFirstListEntry(), kWeightSendHeader + component, component);
        any = true;
      }
    }
    if (any) Take(kVsRouteWeightBit);
  }

  // What the fixed layout has no room for: the shader no longer fits the engine, but runs on the host.
  void PlaceLeftOver() {
    // Unbound matrices have no earlier step, so any matrix variant brings the shader here. No
    // route bit is set for these registers.
    const auto place = [&](uint32_t index, uint32_t registers) {
      compile_.shader.hardwareCapable = false;
      VsSymbolRegisters& record = RegistersOf(index);
      record.registerIndex = next_;
      // For a matrix with `next_` at 24 the rows are 24, 25, 26 and 27; for a single register
      // std::min holds all four at 24. This must precede the loop below, which moves `next_`.
      for (uint32_t row = 0; row < 4; ++row) record.rows[row] = next_ + std::min(row, registers - 1);
      for (uint32_t i = 0; i < registers; ++i) MarkInUse(next_++);
    };
    while (!lists.scalars.Empty()) place(lists.scalars.G3TakeFirstListEntry(), 1);
    while (!lists.vectors.Empty()) place(lists.vectors.G3TakeFirstListEntry(), 1);
    while (!lists.matrices.Empty()) place(lists.matrices.G3TakeFirstListEntry(), 4);
    // `bound` is walked by position rather than taken from, because the earlier steps placed its
    // entries out of order.
    for (uint32_t position = 0; position < lists.bound.count; ++position) {
      if (!lists.boundPlaced[position]) {
        lists.boundPlaced[position] = true;
        place(lists.bound.entries[position], 1);
      }
    }
  }

  VsCompile& compile_;
  CompiledVertexShader& compiled_;
  VariantLists& lists;
  uint32_t next_ = kVsFirstSlotInput;
};

void OrMask(uint8_t& mask, uint32_t bits) { mask = static_cast<uint8_t>(mask | bits); }

// The first free entry, or the first of four free entries in a row for a matrix; else the table grows.
bool FindFree(VsCompile& compile, VsRegisterTable& table, uint32_t count, uint32_t& first) {
  // On growth the block starts at the old end of the table, so `count` must not exceed
  // kVsTableGrowth.
  for (uint32_t j = 0; j + count <= table.size(); ++j) {
    if (table[j].inUse) continue;
    // A matrix takes the first free entry or goes to new ones, even when four free ones lie further on.
    if (std::all_of(&table[j], &table[j] + count, [](const auto& entry) { return !entry.inUse; })) {
      first = j;
      return true;
    }
    // Example: entry 5 is free and 6 is in use. A single register takes 5, but a matrix stops here
    // and starts at the old table size.
    break;
  }
  first = static_cast<uint32_t>(table.size());
  return G3GrowVsTable(compile, table);
}

// A matrix placed at 8 has rows 8 to 11; any other type repeats `first`, so row lookups work
// without knowing the type.
void SetRegisters(VsSymbolRegisters& registers, GLenum dataType, uint32_t first) {
  registers.registerIndex = first;
  registers.component = 0;
  for (uint32_t row = 0; row < 4; ++row) registers.rows[row] = dataType == GL_MATRIX_EXT ? first + row : first;
}

// 0 on success; 1 for a symbol of a storage that takes no constant register and is not a local.
uint32_t G3AllocateVsConstantRegister(VsCompile& compile, VsSymbol& symbol) {
  VertexShaderRecord& shader = compile.shader;
  CompiledVertexShader& compiled = compile.compiled;
  switch (symbol.storage) {
    case GL_INVARIANT_EXT: ++shader.counts.invariants; break;
    case GL_LOCAL_CONSTANT_EXT: ++shader.counts.localConstants; break;
    // Locals are accepted but get nothing here; G3AllocateVsLocal gives them temporaries.
    case GL_LOCAL_EXT: return 0;
    // Variants end here unless they already have an input register. G3AssignInputRegisters
    // therefore has to run before the constants are assigned, as its usedByCompiled mark makes
    // G3AllocateVsOperandConstants pass over them.
    default: return 1;
  }
  VsSymbolRegisters* registers = AttachRegisters(compile, symbol);
  // Running out of memory still returns 0, so a caller has to look at outOfMemory as well as the
  // result.
  if (!registers) return 0;
  symbol.usedByCompiled = true;

  const uint32_t count = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
  // A running sum of registers requested, four for a matrix, rather than the highest index in use.
  compiled.constantRegistersUsed += count;
  uint32_t first = 0;
  if (!FindFree(compile, compiled.constants, count, first)) return 0;
  for (uint32_t i = 0; i < count; ++i) compiled.constants[first + i].inUse = true;
  SetRegisters(*registers, symbol.dataType, first);
  return 0;
}

uint32_t G3AllocateVsOperandConstants(VsCompile& compile, const VsOperand& operand) {
  if (!operand.IsSymbol()) return 0;
  const VsSymbolList& symbols = compile.shader.symbols;
  if (symbols[operand.index].usedByCompiled) return 0;
  // An array is placed whole, so that its elements lie side by side for relative addressing.
  const uint32_t first = GroupStartOf(symbols, operand.index);
  // A symbol outside any array may have a groupRemaining of 0; std::max turns that into one
  // element.
  const uint32_t elements = std::max(symbols[first].groupRemaining, 1u);
  for (uint32_t i = first; i < first + elements && i < symbols.count; ++i) {
    if (symbols[i].usedByCompiled) continue;
    if (G3AllocateVsConstantRegister(compile, symbols[i]) != 0) return 1;
  }
  return 0;
}

// The entries of `table` that hold the symbol `owner`.
bool Holds(const VertexShaderRegisterEntry& entry, uint32_t owner) {
  // Unused owner places hold 0, so asking for owner 0 would match them. IsDead rules out index 0
  // before it calls.
  return std::ranges::find(entry.owners, owner) != entry.owners.end();
}

// Filling all four places and passing four components keeps scalars from joining the register.
// Owner 0 marks a scratch temporary.
void TakeTemporary(VertexShaderRegisterEntry& entry, uint32_t owner, uint32_t components) {
  entry.inUse = true;
  entry.componentCount = components;
  entry.owners.fill(owner);
}

// The components of its temporary that an instruction writing a local covers.
uint32_t ComponentsWritten(const VsCompile& compile, const VsRecordedInstruction& instruction) {
  const VsSymbol& symbol = compile.SymbolOf(instruction.result);
  if (symbol.dataType == GL_VECTOR_EXT) {
    // A shader's three-component dot product leaves w as it was.
    const bool keepsW = instruction.opcode == GL_OP_DOT3_EXT && !compile.IsOriginProgram();
    // A full mask on such a dot product counts as x, y and z, so IsDead goes on looking for a
    // write to w.
    return instruction.result.writeMask & (keepsW ? ~(1u << kW) : kAllComponents);
  }
  if (symbol.dataType == GL_SCALAR_EXT && instruction.result.writeMask != 0) {
    // A scalar in component 2 counts as mask 4, since other scalars may live in the rest of the
    // temporary.
    return 1u << G3SymbolRegisters(symbol)->component;
  }
  // A write to a matrix may cover any one row: count none, so that the rows live until their last read.
  return 0;
}

// Looks ahead from the instruction after `index`, taking the list as straight-line code. The
// temporary is dead once all four components are overwritten before any read of an owner.
bool IsDead(const VsCompile& compile, const VertexShaderRegisterEntry& entry, uint32_t index) {
  uint32_t written = 0;
  for (const VsRecordedInstruction& later : compile.shader.Instructions().subspan(index + 1)) {
    // Sources are checked before the result, because an instruction that reads and overwrites the
    // same local still needs the old value.
    for (const VsSource& source : later.sources) {
      if (source.IsSymbol() && source.index != 0 && Holds(entry, source.index)) return false;
    }
    if (later.result.IsSymbol() && later.result.index != 0 && Holds(entry, later.result.index)) {
      written |= ComponentsWritten(compile, later);
      if (written == kAllComponents) return true;
    }
  }
  // No read was found up to the end, so the contents are not needed, however few components were
  // overwritten.
  return true;
}

}  // namespace

// Clears hardwareCapable before trying to grow: the starting size of a table is the most a shader
// may use and still run on the engine.
bool G3GrowVsTable(VsCompile& compile, VsRegisterTable& table) {
  compile.shader.hardwareCapable = false;
  if (table.Resize(table.size() + kVsTableGrowth)) return true;
  compile.outOfMemory = true;
  return false;
}

void G3AssignInputRegisters(VsCompile& compile) {
  VariantLists lists;
  if (!lists.Reserve(compile.shader.symbols.count)) {
    compile.outOfMemory = true;
    return;
  }
  // Only sources are walked, so a variant that no instruction reads gets no register.
  for (const VsRecordedInstruction& instruction : compile.shader.Instructions()) {
    for (const VsSource& source : instruction.sources) {
      if (source.IsSymbol()) CollectVariant(compile, lists, source.index);
    }
  }
  if (!compile.outOfMemory) InputAssigner(compile, lists).Run();
}

// Must run before G3AssignOutputRegisters, which numbers outputs from the flags and masks gathered
// here. The result depends on the enables and fragment program of the moment, not on the shader
// alone.
void G3CollectOutputUsage(VsCompile& compile) {
  CompiledVertexShader& compiled = compile.compiled;
  VertexShaderRecord& shader = compile.shader;
  for (const VsRecordedInstruction& instruction : shader.Instructions()) {
    const VsResult& result = instruction.result;
    if (result.kind != VS_OPERAND_OUTPUT) continue;
    switch (result.index) {
      case PROG_OUTPUT_POINT_SIZE:
        compiled.writesPointSize = true;
        shader.writesPointSize = true;
        break;
      case PROG_OUTPUT_BACK_COLOR0: compiled.writesBackColor0 = true; break;
      case PROG_OUTPUT_BACK_COLOR1: compiled.writesBackColor1 = true; break;
      case GL_OUTPUT_VERTEX_EXT: compiled.writesPosition = true; break;
      case GL_OUTPUT_COLOR0_EXT: compiled.writesColor0 = true; break;
      case GL_OUTPUT_COLOR1_EXT: compiled.writesColor1 = true; break;
      case GL_OUTPUT_FOG_EXT: compiled.writesFog = true; break;
      default:
        if (IsTexCoordOutput(result.index)) {
          // Masks add up over instructions: a write to xy and a later one to z leave 7 for that
          // unit.
          OrMask(compiled.texCoordWriteMask[result.index - GL_OUTPUT_TEXTURE_COORD0_EXT], result.writeMask);
        }
    }
  }

  const VertexProgramEnables& vertexProgramEnables = *compile.ctx.vertexProgramEnables;

  const FragmentInputEnables& fragmentInputEnables = *compile.ctx.fragmentInputEnables;
  // Fog can ride in the secondary colour's w as long as the fragment program does not read that
  // colour.
  compiled.fogInColor1W =
      compiled.writesFog && !fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramSecondaryColor);
  if (compile.IsOriginProgram()) {
    // Saved before the enables are applied, so the compiled shader still knows what the program
    // wrote after a disabled output has been dropped below.
    compiled.programWritesPointSize = compiled.writesPointSize;
    compiled.programWritesBackColors = compiled.writesBackColor0 || compiled.writesBackColor1;
    if (!vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramPointSize))
      compiled.writesPointSize = shader.writesPointSize = false;
    if (!vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramTwoSide))
      compiled.writesBackColor0 = compiled.writesBackColor1 = false;
  }
  const DerivedFragmentProgramState& copies = compile.ctx.fragmentProgram->derived;
  // The comparison with kVsTexCoordSlots keeps the index inside texCoordWriteMask. The full mask
  // makes G3AssignOutputRegisters give that unit an output even if the shader wrote nothing to it.
  if (compiled.writesFog && fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog) &&
      copies.fogInterpolator < kVsTexCoordSlots) {
    compiled.texCoordWriteMask[copies.fogInterpolator] = kAllComponents;
  }
  if (compiled.writesPosition && fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramPosition) &&
      copies.positionInterpolator < kVsTexCoordSlots) {
    compiled.texCoordWriteMask[copies.positionInterpolator] = kAllComponents;
  }
}

// Numbers the outputs without gaps after the position at 0. Color 0, fog and texture unit 0 give
// color0Output 1, color1Output 2 and texCoordOutput[0] 3. Fields of unused outputs are left alone.
void G3AssignOutputRegisters(VsCompile& compile) {
  CompiledVertexShader& compiled = compile.compiled;
  compiled.positionOutput = 0;
  uint32_t next = 1;
  if (compiled.writesPointSize) compiled.pointSizeOutput = next++;
  if (compiled.writesColor0) compiled.color0Output = next++;
  // Writing back color 0 also reserves color 1 and back color 1. If it is the sole colour written,
  // without point size, color1Output is 1, backColor0Output 2 and backColor1Output 3.
  if (compiled.writesColor1 || compiled.writesBackColor0 || compiled.writesFog) compiled.color1Output = next++;
  if (compiled.writesBackColor0) compiled.backColor0Output = next++;
  if (compiled.writesBackColor1 || compiled.writesBackColor0) compiled.backColor1Output = next++;
  for (uint32_t unit = 0; unit < kVsTexCoordSlots; ++unit) {
    if (compiled.texCoordWriteMask[unit] != 0) compiled.texCoordOutput[unit] = next++;
  }
}

// False means that a source has a storage with no constant register. Memory failure still gives
// true, with outOfMemory set.
bool G3AssignConstantRegisters(VsCompile& compile) {
  for (const VsRecordedInstruction& instruction : compile.shader.Instructions()) {
    for (const VsSource& source : instruction.sources) {
      if (G3AllocateVsOperandConstants(compile, source) != 0) return false;
    }
  }
  return true;
}

// Gives a local its temporary when first needed; a repeated call does nothing until
// G3ReleaseDeadTemporaries clears usedByCompiled. Symbol 0 is refused because owner 0 stands for
// scratch.
void G3AllocateVsLocal(VsCompile& compile, const VsOperand& operand) {
  if (!operand.IsSymbol() || operand.index == 0) return;
  VsSymbol& symbol = compile.SymbolOf(operand);
  if (symbol.storage != GL_LOCAL_EXT || symbol.usedByCompiled) return;
  VsSymbolRegisters* registers = AttachRegisters(compile, symbol);
  if (!registers) return;
  symbol.usedByCompiled = true;
  ++compile.shader.counts.locals;

  CompiledVertexShader& compiled = compile.compiled;
  VsRegisterTable& table = compiled.temporaries;
  const uint32_t owner = operand.index;
  uint32_t highest = 0;
  if (symbol.dataType == GL_SCALAR_EXT) {
    // Scalars share a temporary, one component each.
    auto* shared =
        std::ranges::find_if(table, [](const auto& entry) { return entry.inUse && entry.componentCount < 4; });
    // Only registers of scalars have fewer than four components. If the one found holds two, the
    // new scalar gets component 2, z, and the count becomes 3.
    if (shared != table.end()) {
      registers->registerIndex = highest = static_cast<uint32_t>(shared - table.begin());
      registers->component = shared->componentCount;
      shared->owners[shared->componentCount++] = owner;
    } else {
      uint32_t first = 0;
      if (!FindFree(compile, table, 1, first)) return;
      table[first] = {.inUse = true, .componentCount = 1, .owners = {owner, 0, 0, 0}};
      SetRegisters(*registers, GL_SCALAR_EXT, highest = first);
    }
  } else {
    const uint32_t count = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
    uint32_t first = 0;
    if (!FindFree(compile, table, count, first)) return;
    for (uint32_t i = 0; i < count; ++i) TakeTemporary(table[first + i], owner, 4);
    SetRegisters(*registers, symbol.dataType, first);
    highest = first + count - 1;
  }
  // A high-water mark that releases do not lower. A matrix at 5 ends at 8, so it raises the figure
  // to at least 9.
  compiled.temporariesUsed = std::max(compiled.temporariesUsed, highest + 1);
}

// Call it once the code for instruction `index` no longer needs its temporaries, since only later
// instructions are searched for reads.
void G3ReleaseDeadTemporaries(VsCompile& compile, uint32_t index) {
  VsSymbolList& symbols = compile.shader.symbols;
  uint32_t& live = compile.shader.counts.locals;
  for (VertexShaderRegisterEntry& entry : compile.compiled.temporaries) {
    if (!entry.inUse) continue;
    // Scratch temporaries have no symbol whose reads could be searched, so they are freed without
    // the look ahead.
    const bool scratch = std::ranges::all_of(entry.owners, [](uint32_t owner) { return owner == 0; });
    if (!scratch && !IsDead(compile, entry, index)) continue;
    // Each local leaves the count once, however many registers it had.
    uint32_t released = scratch ? 1 : 0;
    for (const uint32_t owner : entry.owners) {
      // A vector fills all four owner places, so the first exchange yields true and the other
      // three false. Clearing the flag also lets G3AllocateVsLocal give the local a new temporary
      // if it is used again.
      if (owner != 0 && std::exchange(symbols[owner].usedByCompiled, false)) ++released;
    }
    // The count is unsigned; std::min stops it at 0 instead of letting it wrap.
    live -= std::min(live, released);
    entry.inUse = false;
    entry.componentCount = 0;
    entry.owners = {};
  }
}

uint32_t G3AllocateVsTemporary(VsCompile& compile) {
  VsRegisterTable& table = compile.compiled.temporaries;
  auto* free = std::ranges::find_if(table, [](const auto& entry) { return !entry.inUse; });
  // Computed before the table can grow, as `free` points into storage that a resize may replace.
  // With no free entry it equals the old size, which is the first new entry.
  uint32_t index = static_cast<uint32_t>(free - table.begin());
  if (free == table.end()) {
    // 0 is also a valid index, so a caller tells failure by outOfMemory.
    if (!G3GrowVsTable(compile, table)) return 0;
    TakeTemporary(table[index], 0, 4);
    ++compile.shader.counts.locals;
  }
  // The engine is told how many temporaries the code uses, scratch ones included.
  compile.compiled.temporariesUsed = std::max(compile.compiled.temporariesUsed, index + 1);
  return index;
}

}  // namespace zrv::gl
