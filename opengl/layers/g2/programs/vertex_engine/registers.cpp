/*
 * Finds registers for the symbols of a recorded vertex shader: variants go to inputMap, invariants
 * and local constants to constantMap, locals to temporaryMap. An assigned symbol carries a
 * register record and usedByCompiled, by which the unbound assignments skip it later.
 * TakeRegisters serves all three maps, and a shader that outgrows them loses hardwareCapable.
 * Bound variants have to be placed before unbound ones, and indexed groups before the ordinary
 * assignment of their members. G2ReleaseDeadTemporaries hands back the temporaries whose content
 * nothing after a given position reads, so that other locals can take them.
 */
#include "opengl/layers/g2/programs/vertex_engine/registers.h"

#include <algorithm>
#include <optional>

#include "opengl/layers/g2/programs/vertex_engine/engine_registers.h"

namespace zrv::gl {
namespace {

// Where an unbound variant can go: the register write that carries its value, its input and its component.
struct Place {
  uint32_t header;
  uint32_t input;
  uint32_t component;
};

namespace values = g2::input_values;

// The places are tried in this order, so scalars fill the components of input 12 before they touch
// input 15.
constexpr std::array<Place, kG2ScalarVariants> kScalarPlaces{{
    {values::ScalarHeader(values::kInput12Components + 0), 12, 0},
    {values::ScalarHeader(values::kInput12Components + 1), 12, 1},
    {values::ScalarHeader(values::kInput12Components + 2), 12, 2},
    {values::ScalarHeader(values::kInput12Components + 3), 12, 3},
    {values::ScalarHeader(values::kInput15 + 0), 15, 0},
    {values::ScalarHeader(values::kInput15 + 1), 15, 1},
    {values::ScalarHeader(values::kInput15 + 2), 15, 2},
    {values::ScalarHeader(values::kInput15 + 3), 15, 3},
}};
constexpr std::array<Place, kG2VectorVariants> VectorPlaces() {
  std::array<Place, kG2VectorVariants> places{};
  for (size_t i = 0; i < places.size(); ++i) {
    const uint32_t input = values::kVectorInputs[i];
    places[i] = {values::VectorHeader(input), input, 0};
  }
  return places;
}
constexpr std::array<Place, kG2VectorVariants> kVectorPlaces = VectorPlaces();

// A matrix takes four places in a row from one of the first seven.
constexpr size_t kMatrixStarts = 7;

// The input of each per-vertex attribute, what the program is then said to read, and what the front end must supply.
struct FixedInput {
  uint32_t input;
  uint32_t component;
  G2InputRead read;
  Flags<VsInput> mask;
};

std::optional<FixedInput> FixedInputOf(const VsSymbol& symbol) {
  // Index 2 gives input 8. Indices 5 and 7 both give input 11, where the second one bound finds
  // the components taken.
  const uint32_t unit = std::min<uint32_t>(symbol.bindingIndex, 5);
  switch (symbol.bindingKey) {
    case VS_BIND_VERTEX: return FixedInput{0, 0, G2_READ_POSITION, {}};
    case VS_BIND_NORMAL: return FixedInput{1, 0, G2_READ_NORMAL, VsInput::kNormal};
    case VS_BIND_TEXCOORD:
      return FixedInput{6 + unit, 0, static_cast<G2InputRead>(G2_READ_TEXCOORD0 + unit), VsInput::kTexCoords};
    case VS_BIND_COLOR: return FixedInput{2, 0, G2_READ_INPUT2, VsInput::kColor};
    case VS_BIND_FRONT_AMBIENT: return FixedInput{3, 0, G2_READ_INPUT3, {}};
    case VS_BIND_FRONT_AMBIENT + 1: return FixedInput{4, 0, G2_READ_INPUT4, {}};
    case VS_BIND_FRONT_AMBIENT + 2: return FixedInput{5, 0, G2_READ_INPUT5, {}};
    case VS_BIND_FRONT_AMBIENT + 3: return FixedInput{2, 0, G2_READ_INPUT2, {}};
    case VS_BIND_BACK_AMBIENT: return FixedInput{12, 0, G2_READ_INPUT12, {}};
    case VS_BIND_BACK_AMBIENT + 1: return FixedInput{13, 0, G2_READ_INPUT13, {}};
    case VS_BIND_BACK_AMBIENT + 2: return FixedInput{14, 0, G2_READ_INPUT14, {}};
    case VS_BIND_BACK_AMBIENT + 3: return FixedInput{11, 0, G2_READ_BACK_EMISSION, {}};
    // As scalars, the two shininess values and the fog coordinate share input 15 on components 2,
    // 3 and 1, so they can be bound together.
    case VS_BIND_FRONT_SHININESS: return FixedInput{15, 2, G2_READ_INPUT15Z, {}};
    case VS_BIND_BACK_SHININESS: return FixedInput{15, 3, G2_READ_INPUT15W, {}};
    case VS_BIND_SECONDARY_COLOR: return FixedInput{3, 0, G2_READ_INPUT3, VsInput::kSecondaryColor};
    case VS_BIND_FOG_COORD: return FixedInput{15, 1, G2_READ_FOG_COORD, VsInput::kFogCoord};
    case VS_BIND_WEIGHT: return FixedInput{12, 0, G2_READ_WEIGHT, VsInput::kWeights};
  }
  return std::nullopt;
}

bool AttachRecord(VsSymbol& symbol) {
  // An existing record is reused and then reset, so no register from an earlier assignment
  // survives. If none can be allocated, the symbol stays unmarked.
  if (!symbol.layerData) symbol.layerData = IcdNew<G2VsRegisterRecord>();
  if (!symbol.layerData) return false;
  *RegistersOf(symbol) = {};
  symbol.usedByCompiled = true;
  return true;
}

void Occupy(G2VsRegisterSlot& slot) {
  slot.inUse = true;
  // A count of 4 marks the slot as full, which keeps scalar locals from being packed into it.
  // G2AssignLocalRegister lowers it to 1 for a slot that a scalar opens.
  slot.componentCount = 4;
}

// The components of an input that a bound variant holds: those record the variant's id.
uint32_t BoundLanes(const G2VsRegisterSlot& slot) {
  uint32_t lanes = 0;
  for (uint32_t c = 0; c < 4; ++c) lanes |= uint32_t{slot.symbolIds[c] != 0} << c;
  return lanes;
}

// The first `count` consecutive free slots from the first free one at or after `from`, growing the map when there are
// none; the shader then has more registers than the engine.
std::optional<uint32_t> TakeRegisters(G2Translation& t, OwnedArray<G2VsRegisterSlot>& map, uint32_t from,
                                      uint32_t count) {
  const auto freeAt = [&](size_t i) { return i < map.size() && !map[i].inUse; };
  size_t first = from;
  while (first < map.size() && map[first].inUse) ++first;
  // Just the run at the first free slot is tried. With 12 slots of which 10 and 11 are free, a
  // matrix would need 10 + 4 = 14, so it goes to new slots from 12 on and leaves those two free.
  bool fits = first + count <= map.size();
  for (uint32_t i = 0; fits && i < count; ++i) fits = freeAt(first + i);
  if (!fits) {
    t.shader.hardwareCapable = false;
    first = map.size();
    // Growing by at least `count` guarantees that a run starting at the old size fits. Growth may
    // move the slots, so a slot reference taken before the call must not be used after it.
    if (!map.Resize(map.size() + std::max(kG2MapGrowth, count))) return std::nullopt;
  }
  for (uint32_t i = 0; i < count; ++i) Occupy(map[first + i]);
  return static_cast<uint32_t>(first);
}

bool AssignVariant(G2Translation& t, VsSymbol& symbol, G2VsRegisterRecord& record) {
  G2CompiledVertexShader& compiled = t.compiled;
  OwnedArray<G2VsRegisterSlot>& inputs = compiled.inputMap;
  ++t.shader.counts.variants;
  if (symbol.dataType == GL_SCALAR_EXT) {
    // A place whose component a bound variant holds is taken.
    const auto free = [&](size_t i) {
      const Place& p = kScalarPlaces[i];
      return !compiled.scalarInputUsed[i] && !(BoundLanes(inputs[p.input]) >> p.component & 1);
    };
    size_t i = 0;
    while (i < kScalarPlaces.size() && !free(i)) ++i;
    if (i < kScalarPlaces.size()) {
      const Place& p = kScalarPlaces[i];
      compiled.scalarInputUsed[i] = true;
      record = {.headers = {p.header}, .registers = {p.input}, .component = p.component};
      Occupy(inputs[p.input]);
      return true;
    }
  } else {
    const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
    const auto free = std::ranges::find_if(kVectorPlaces, [&](const Place& p) { return !inputs[p.input].inUse; });
    const size_t i = free - kVectorPlaces.begin();
    // The limit on i is tested before all_of, which keeps free + rows inside the table: a matrix
    // starts at place 6 at the latest and then takes 6 to 9. No later start is tried when one of
    // its rows is taken.
    const bool fits = (rows == 1 ? i < kVectorPlaces.size() : i < kMatrixStarts) &&
                      std::all_of(free, free + rows, [&](const Place& p) { return !inputs[p.input].inUse; });
    if (fits) {
      for (uint32_t row = 0; row < rows; ++row) {
        record.headers[row] = kVectorPlaces[i + row].header;
        record.registers[row] = kVectorPlaces[i + row].input;
        Occupy(inputs[record.registers[row]]);
      }
      return true;
    }
  }
  // Only the interpreter has inputs beyond the engine's.
  const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
  const std::optional<uint32_t> first = TakeRegisters(t, inputs, kG2InputSlots, rows);
  if (!first) return false;
  // TakeRegisters clears this flag only when it grows the map, but a slot left from earlier growth
  // lies beyond the engine's inputs too.
  t.shader.hardwareCapable = false;
  for (uint32_t row = 0; row < rows; ++row) record.registers[row] = *first + row;
  return true;
}

bool AssignConstant(G2Translation& t, VsSymbol& symbol, G2VsRegisterRecord& record) {
  const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
  const std::optional<uint32_t> first = TakeRegisters(t, t.compiled.constantMap, 0, rows);
  if (!first) return false;
  // This counts registers, while the counters below count symbols: a matrix adds 4 here and 1
  // there.
  t.compiled.constantVectorCount += rows;
  for (uint32_t row = 0; row < rows; ++row) record.registers[row] = *first + row;
  if (symbol.storage == GL_LOCAL_CONSTANT_EXT) {
    ++t.shader.counts.localConstants;
    ++t.compiled.constantSymbolCount;
  } else {
    ++t.shader.counts.invariants;
    ++(symbol.valueLocked ? t.compiled.boundInvariantCount : t.compiled.constantSymbolCount);
  }
  return true;
}

G2AssignResult G2AssignSymbolRegister(G2Translation& t, VsSymbol& symbol) {
  if (symbol.usedByCompiled) return G2AssignResult::kDone;
  // Locals get their registers from G2AssignLocalRegister, because theirs can be released and
  // assigned again.
  if (symbol.storage == GL_LOCAL_EXT) return G2AssignResult::kDone;
  const GLenum type = symbol.dataType;
  // Type and storage are checked before AttachRecord, so a refused symbol gets neither a record
  // nor the mark.
  if (type != GL_SCALAR_EXT && type != GL_VECTOR_EXT && type != GL_MATRIX_EXT) return G2AssignResult::kUnsupported;
  if (symbol.storage != GL_VARIANT_EXT && symbol.storage != GL_INVARIANT_EXT &&
      symbol.storage != GL_LOCAL_CONSTANT_EXT) {
    return G2AssignResult::kUnsupported;
  }
  if (!AttachRecord(symbol)) return G2AssignResult::kOutOfMemory;
  G2VsRegisterRecord& record = *RegistersOf(symbol);
  const bool placed =
      symbol.storage == GL_VARIANT_EXT ? AssignVariant(t, symbol, record) : AssignConstant(t, symbol, record);
  return placed ? G2AssignResult::kDone : G2AssignResult::kOutOfMemory;
}

// Empty components hold 0, so an id of 0 would match them. Callers rule it out first.
bool Holds(const G2VsRegisterSlot& slot, GLuint id) {
  return std::ranges::find(slot.symbolIds, id) != slot.symbolIds.end();
}

}  // namespace

// Has to run before unbound variants are placed: the clash test looks only at symbolIds, which
// AssignVariant does not fill, so an unbound variant already on the input would go unnoticed.
G2AssignResult G2AssignBoundVariant(G2Translation& t, VsSymbol& symbol) {
  const std::optional<FixedInput> fixed = FixedInputOf(symbol);
  // A binding without a fixed input counts as done but leaves the symbol unmarked, so
  // G2AssignSymbolRegister can still place it.
  if (!fixed) return G2AssignResult::kDone;
  if (!AttachRecord(symbol)) return G2AssignResult::kOutOfMemory;
  G2CompiledVertexShader& compiled = t.compiled;
  ++t.shader.counts.variants;
  // Set before the clash test, since a variant moved to a register of the interpreter's still
  // needs its data from the front end. inputRead is set only when the fixed input is really used.
  t.shader.inputMask |= fixed->mask;
  G2VsRegisterSlot& slot = compiled.inputMap[fixed->input];
  const bool scalar = symbol.dataType == GL_SCALAR_EXT;
  // A scalar fog coordinate claims 1 << 1 = 0x2, a vector all four components.
  const uint32_t lanes = scalar ? 1u << fixed->component : kAllComponents;
  if (BoundLanes(slot) & lanes) {
    // The colour and the front emission share an input, as do the secondary colour and the front ambient, and the
    // weights and the back ambient: the second of such a pair has a register of the interpreter's.
    const std::optional<uint32_t> first = TakeRegisters(t, compiled.inputMap, kG2InputSlots, 1);
    if (!first) return G2AssignResult::kOutOfMemory;
    t.shader.hardwareCapable = false;
    *RegistersOf(symbol) = {.registers = {*first}};
    return G2AssignResult::kDone;
  }
  *RegistersOf(symbol) = {.registers = {fixed->input}, .component = fixed->component};
  Occupy(slot);
  for (uint32_t c = 0; c < 4; ++c) {
    // Only the claimed components get the id, which leaves the others open to further scalars.
    if (lanes >> c & 1) slot.symbolIds[c] = symbol.id;
  }
  compiled.inputRead[fixed->read] = true;
  // Texture coordinates start at input 6, so input 8 sets bit 2.
  if (symbol.bindingKey == VS_BIND_TEXCOORD) t.shader.texCoordInputUsed |= 1u << (fixed->input - 6);
  return G2AssignResult::kDone;
}

G2AssignResult G2AssignSymbolRegisters(G2Translation& t, const VsOperand& operand) {
  if (!operand.IsSymbol() || operand.index >= t.shader.symbols.count) return G2AssignResult::kDone;
  const VsSymbolList& symbols = t.shader.symbols;
  if (symbols[operand.index].usedByCompiled) return G2AssignResult::kDone;
  const uint32_t first = GroupStartOf(symbols, operand.index);
  // A start of 0 gives a count of 0, so nothing is assigned and the result is still kDone.
  // Otherwise a groupRemaining of 0 counts as a single symbol.
  const uint32_t count = first != 0 ? std::max<uint32_t>(symbols[first].groupRemaining, 1) : 0;
  for (uint32_t i = first; i < first + count && i < symbols.count; ++i) {
    // Members that already have registers answer kDone and are passed over. A failure stops the
    // loop, and the members before it keep their registers.
    if (const G2AssignResult result = G2AssignSymbolRegister(t, symbols[i]); result != G2AssignResult::kDone)
      return result;
  }
  return G2AssignResult::kDone;
}

// Gives a whole group one unbroken run of inputs, so that a member's register follows from its
// position in the group. It must come before the ordinary assignment, as one member already placed
// makes it leave the group alone.
G2AssignResult G2AssignIndexedVariants(G2Translation& t, const VsOperand& operand) {
  VsSymbolList& symbols = t.shader.symbols;
  if (!operand.IsSymbol() || operand.index >= symbols.count) return G2AssignResult::kDone;
  const VsSymbol& indexed = symbols[operand.index];
  if (indexed.storage != GL_VARIANT_EXT || indexed.valueLocked || indexed.usedByCompiled) {
    return G2AssignResult::kDone;
  }
  const uint32_t first = GroupStartOf(symbols, operand.index);
  const uint32_t count = std::min(std::max<uint32_t>(symbols[first].groupRemaining, 1), symbols.count - first);
  const uint32_t rows = indexed.dataType == GL_MATRIX_EXT ? 4 : 1;
  for (uint32_t i = first; i < first + count; ++i) {
    // Members of different types would not be evenly spaced. Nothing has been changed yet, so the
    // group can still be assigned symbol by symbol.
    if (symbols[i].usedByCompiled || symbols[i].storage != GL_VARIANT_EXT || symbols[i].dataType != indexed.dataType)
      return G2AssignResult::kDone;
  }
  const std::optional<uint32_t> base = TakeRegisters(t, t.compiled.inputMap, kG2InputSlots, count * rows);
  if (!base) return G2AssignResult::kOutOfMemory;
  t.shader.hardwareCapable = false;
  for (uint32_t i = 0; i < count; ++i) {
    VsSymbol& symbol = symbols[first + i];
    if (!AttachRecord(symbol)) return G2AssignResult::kOutOfMemory;
    ++t.shader.counts.variants;
    G2VsRegisterRecord& record = *RegistersOf(symbol);
    // For a group of matrices, row 2 of the second member gets base + 1 * 4 + 2 = base + 6.
    for (uint32_t row = 0; row < rows; ++row) record.registers[row] = *base + i * rows + row;
  }
  return G2AssignResult::kDone;
}

// Returns false only when a record or a slot cannot be had; an operand that is no local, or one
// that already has its register, counts as success. Once G2ReleaseDeadTemporaries has cleared
// usedByCompiled, the next call gives the local a new register.
bool G2AssignLocalRegister(G2Translation& t, const VsOperand& operand) {
  if (!operand.IsSymbol() || operand.index >= t.shader.symbols.count) return true;
  VsSymbol& symbol = t.shader.symbols[operand.index];
  if (symbol.storage != GL_LOCAL_EXT || symbol.usedByCompiled) return true;
  if (!AttachRecord(symbol)) return false;
  G2VsRegisterRecord& record = *RegistersOf(symbol);
  OwnedArray<G2VsRegisterSlot>& map = t.compiled.temporaryMap;
  ++t.shader.counts.locals;

  if (symbol.dataType == GL_SCALAR_EXT) {
    // Up to four scalar locals share a temporary. Slots opened by vectors and matrices keep a
    // count of 4 and so never match.
    const auto shared = std::ranges::find_if(map, [](const G2VsRegisterSlot& slot) {
      return slot.inUse && slot.componentCount >= 1 && slot.componentCount <= 3 && slot.symbolIds[0] != 0;
    });
    if (shared != map.end()) {
      record.registers[0] = static_cast<uint32_t>(shared - map.begin());
      record.component = shared->componentCount;
      // In a slot that holds two scalars, the next one gets component 2 and the count becomes 3.
      shared->symbolIds[shared->componentCount++] = symbol.id;
      return true;
    }
  }
  const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
  const std::optional<uint32_t> first = TakeRegisters(t, map, 0, rows);
  if (!first) return false;
  for (uint32_t row = 0; row < rows; ++row) {
    G2VsRegisterSlot& slot = map[*first + row];
    record.registers[row] = *first + row;
    if (symbol.dataType == GL_SCALAR_EXT) {
      slot.componentCount = 1;
      slot.symbolIds = {symbol.id};
    } else {
      // Each component of each row names the symbol, so the release below can find a matrix from
      // any of its slots.
      slot.symbolIds.fill(symbol.id);
    }
  }
  return true;
}

// `position` must lie within the recorded instructions, as subspan needs position + 1 to be no
// greater than their number. A slot is judged as a whole: a read of one packed scalar keeps its
// neighbours too.
void G2ReleaseDeadTemporaries(G2Translation& t, uint32_t position) {
  const std::span<const VsRecordedInstruction> later = t.shader.Instructions().subspan(position + 1);
  const VsSymbolList& symbols = t.shader.symbols;
  OwnedArray<G2VsRegisterSlot>& map = t.compiled.temporaryMap;
  const auto idOf = [&](const VsOperand& operand) {
    return operand.IsSymbol() && operand.index < symbols.count ? symbols[operand.index].id : GLuint{0};
  };
  for (uint32_t temporary = 0; temporary < map.size(); ++temporary) {
    G2VsRegisterSlot& slot = map[temporary];
    // A slot in use without an id belongs to no symbol, so the instructions cannot tell when it is
    // free, and it stays taken.
    if (!slot.inUse || std::ranges::all_of(slot.symbolIds, [](GLuint id) { return id == 0; })) continue;
    // The rows of a matrix live and die together, and are looked at from the first.
    const VsSymbol* matrix = symbols.Find(slot.symbolIds[0]);
    if (matrix && matrix->dataType != GL_MATRIX_EXT) matrix = nullptr;
    if (matrix && RegistersOf(*matrix)->Register(0) != temporary) continue;
    const uint32_t rows = matrix ? 4 : 1;

    // The components that later writes have covered before anything reads them, for each row.
    const uint32_t occupied = slot.componentCount >= 4 ? kAllComponents : (1u << slot.componentCount) - 1;
    std::array<uint32_t, 4> covered{};
    const auto allCovered = [&] {
      return std::all_of(covered.begin(), covered.begin() + rows,
                         [&](uint32_t c) { return (c & occupied) == occupied; });
    };
    bool live = false;
    for (const VsRecordedInstruction& in : later) {
      // Sources are looked at before the result: an instruction that both reads and writes the
      // temporary still needs the old value.
      if (std::ranges::any_of(in.sources, [&](const VsSource& s) { return idOf(s) && Holds(slot, idOf(s)); })) {
        live = true;
        break;
      }
      const GLuint written = idOf(in.result);
      if (written && Holds(slot, written)) {
        const VsSymbol& symbol = symbols[in.result.index];
        const uint32_t mask = in.result.writeMask & kAllComponents;
        if (symbol.dataType == GL_SCALAR_EXT) {
          // A scalar is written through the first mask bit but lives in its own component: at
          // component 2 the write covers 0x4.
          covered[0] |= (mask & 1) << RegistersOf(symbol)->component;
        } else if (matrix && in.opcode == PROG_OP_INSERT_COMPONENT) {
          // An insertion covers a single row of the matrix, so the other rows stay exposed to
          // later reads.
          covered[in.Component() & 3] |= mask;
        } else {
          for (uint32_t row = 0; row < rows; ++row) covered[row] |= mask;
        }
      }
      // Every held component has been overwritten by now, so reads further on see newer values and
      // do not keep the present content alive.
      if (allCovered()) break;
    }
    if (live) continue;
    for (const GLuint id : slot.symbolIds) {
      // The ids are read before the slots are emptied below. Only the mark is cleared, so the
      // matrix's record still tells which rows to empty.
      if (VsSymbol* symbol = id ? symbols.Find(id) : nullptr) symbol->usedByCompiled = false;
    }
    for (uint32_t row = 0; row < rows; ++row) map[matrix ? RegistersOf(*matrix)->Register(row) : temporary] = {};
    --t.shader.counts.locals;
  }
}

}  // namespace zrv::gl
