/*
 * Shares out the vertex engine's program and constant memory among compiled shaders and builds the
 * packets that fill it. G2PlaceVertexShader assigns logical slots, and the packet writers later
 * turn these into bank addresses, so a record has to be placed before its packets are written. The
 * value procedures copy symbol values into the constant image or the input map in main memory and
 * send nothing to the engine. Before an upload, G2LoadConstantImage fills the image from the
 * symbols and G2RefreshBoundConstants brings the values that follow GL state up to date.
 */
#include "opengl/layers/g2/programs/vertex_engine/engine_memory.h"

#include <algorithm>

#include "opengl/base/vector.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"
#include "opengl/shading/software/state_fetch.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kWordsPerSlot = 4;

// One of the two memories: logical slots run through two banks, and the next free position is an engine address.
struct Banks {
  // In the program memory, with banks at 0x080 and 0x180 of 64 slots, position 0x0B2 is slot 50
  // and leaves room for 78. Advancing by 20 gives 0x0C6, which is past the first bank's end at
  // 0x0C0, so the next position becomes 0x180.
  uint32_t first;  // address of the first bank
  uint32_t second;
  uint32_t slots;  // in each bank

  // The logical slot of a position. A block starts in the first bank and may run on into the second, so once the
  // position has reached the second bank there is no room left.
  uint32_t Slot(uint32_t position) const { return position < second ? position - first : position - second + slots; }
  uint32_t Room(uint32_t position) const { return position < second ? 2 * slots - (position - first) : 0; }
  uint32_t Advance(uint32_t position, uint32_t count) const {
    if (position >= second) return position + count;
    position += count;
    return position >= first + slots ? second : position;
  }
  // The inverse of Slot for slots inside the banks: program slot 70 lies at 0x186, six past the
  // start of the second bank.
  uint32_t Address(uint32_t slot) const { return slot < slots ? first + slot : second + slot - slots; }
};

constexpr Banks kProgramBanks{kG2ProgramBank0, kG2ProgramBank1, kG2ProgramBankSlots};
constexpr Banks kConstantBanks{kG2ConstantBank0, kG2ConstantBank1, kG2ConstantBankSlots};

// Writes `count` slots of `data` from logical slot `start` on, as one packet for each bank they touch.
uint32_t WritePackets(const Banks& banks, uint32_t start, std::span<const uint32_t> data, std::span<uint32_t> words) {
  // The data comes in whole slots of four words; an empty block produces no packet at all.
  const uint32_t count = static_cast<uint32_t>(data.size() / kWordsPerSlot);
  if (count == 0) return 0;
  // For 20 slots from program slot 50, the first bank takes 14 and the second takes 6. A block
  // that starts in the second bank stays in one part.
  const uint32_t firstPart = start < banks.slots ? std::min(count, banks.slots - start) : count;
  const uint32_t parts = firstPart < count ? 2 : 1;
  // Each part costs three words beside its data: the index header, the index and the data header.
  // The 20 slots above in two parts need 80 + 6 = 86 words.
  const uint32_t needed = kWordsPerSlot * count + 3 * parts;
  // Nothing is written when the room is too small, so a call with an empty span serves to ask for
  // the size.
  if (words.size() < needed) return needed;
  uint32_t* out = words.data();
  const auto part = [&](uint32_t slot, std::span<const uint32_t> block) {
    *out++ = RegistersHeader(g2::kVectorIndex, 1);
    *out++ = banks.Address(slot) | kG2EngineWrite;
    *out++ = PortHeader(g2::kVectorData, static_cast<uint32_t>(block.size()));
    out = std::ranges::copy(block, out).out;
  };
  part(start, data.first(kWordsPerSlot * firstPart));
  // The second part starts at slot 64 of the program memory, or 96 of the constant memory, which
  // Address maps to the start of the second bank.
  if (parts == 2) part(start + firstPart, data.subspan(kWordsPerSlot * firstPart));
  return needed;
}

// Answers null for a register beyond the image, and the store procedures then drop that value or
// matrix row.
std::array<float, 4>* ConstantAt(G2CompiledVertexShader& compiled, uint32_t reg) {
  return reg < compiled.constantBuffer.size() ? &compiled.constantBuffer[reg] : nullptr;
}

// A scalar sits in x of its register.
void G2StoreConstantScalar(G2CompiledVertexShader& compiled, const G2VsRegisterRecord& registers, const float* value) {
  if (auto* slot = ConstantAt(compiled, registers.Register())) (*slot)[0] = value[0];
}
void G2StoreConstantVector(G2CompiledVertexShader& compiled, const G2VsRegisterRecord& registers, const float* value) {
  if (auto* slot = ConstantAt(compiled, registers.Register())) std::copy_n(value, 4, slot->begin());
}
// Row r of a column-major matrix: elements r, r + 4, r + 8 and r + 12.
void G2StoreConstantMatrix(G2CompiledVertexShader& compiled, const G2VsRegisterRecord& registers, const float* value) {
  for (uint32_t row = 0; row < 4; ++row) {
    if (auto* slot = ConstantAt(compiled, registers.Register(row))) {
      for (uint32_t column = 0; column < 4; ++column) (*slot)[column] = value[row + 4 * column];
    }
  }
}

// The symbol's data type chooses the layout. A symbol without registers or without a value leaves
// the image as it was.
void StoreRows(G2CompiledVertexShader& compiled, const VsSymbol& symbol) {
  const G2VsRegisterRecord* registers = RegistersOf(symbol);
  if (!registers || !symbol.value) return;
  switch (symbol.dataType) {
    case GL_SCALAR_EXT: return G2StoreConstantScalar(compiled, *registers, symbol.value);
    case GL_VECTOR_EXT: return G2StoreConstantVector(compiled, *registers, symbol.value);
    case GL_MATRIX_EXT: return G2StoreConstantMatrix(compiled, *registers, symbol.value);
  }
}

void StoreInput(G2CompiledVertexShader& compiled, const VsSymbol& symbol) {
  const G2VsRegisterRecord* registers = RegistersOf(symbol);
  if (!registers || !symbol.value) return;
  const auto at = [&](uint32_t reg) {
    return reg < compiled.inputMap.size() ? &compiled.inputMap[reg].value : nullptr;
  };
  if (symbol.dataType == GL_SCALAR_EXT) {
    // Unlike a scalar constant, a scalar input goes to its recorded component, and the other three
    // components of the register keep their values.
    if (auto* value = at(registers->Register()); value && registers->component < 4) {
      (*value)[registers->component] = symbol.value[0];
    }
    return;
  }
  if (symbol.dataType == GL_VECTOR_EXT) {
    if (auto* value = at(registers->Register())) std::copy_n(symbol.value, 4, value->begin());
    return;
  }
  // The type test stands in the loop condition, so a symbol of some other type stores nothing.
  for (uint32_t row = 0; symbol.dataType == GL_MATRIX_EXT && row < 4; ++row) {
    if (auto* value = at(registers->Register(row))) {
      for (uint32_t column = 0; column < 4; ++column) (*value)[column] = symbol.value[row + 4 * column];
    }
  }
}

// Without a current compiled record there is no image to write. The symbol still holds its value,
// and G2LoadConstantImage copies it at a later bind if the record lists the symbol.
void StoreInvariant(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  if (G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader)) StoreRows(*compiled, symbol);
}

void StoreVariant(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  if (G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader)) StoreInput(*compiled, symbol);
}

}  // namespace

// The record needs at least one instruction, because programEnd is the last slot and not the one
// after it: 20 instructions from slot 50 end at 69. The sizes are not tested again after a
// restart, so a program may have at most 128 instructions and 192 constant vectors.
bool G2PlaceVertexShader(G2VsMemoryRecord& memory, G2CompiledVertexShader& compiled) {
  // Both memories have to fit; if either one is short, both start again together.
  const bool fits = compiled.instructionCount <= kProgramBanks.Room(memory.nextProgram) &&
                    compiled.constantVectorCount <= kConstantBanks.Room(memory.nextConstant);
  // Starting the memory again keeps the compiler's option.
  if (!fits) memory = {.positionAnalysis = memory.positionAnalysis};
  compiled.programStart = kProgramBanks.Slot(memory.nextProgram);
  compiled.programEnd = compiled.programStart + compiled.instructionCount - 1;
  compiled.constantBase = kConstantBanks.Slot(memory.nextConstant);
  memory.nextProgram = kProgramBanks.Advance(memory.nextProgram, compiled.instructionCount);
  memory.nextConstant = kConstantBanks.Advance(memory.nextConstant, compiled.constantVectorCount);
  // The mark is set after a restart too, so a caller that clears the marks of the other records
  // has to spare this one.
  compiled.resident = true;
  return !fits;
}

uint32_t G2WriteProgramPackets(const G2CompiledVertexShader& compiled, std::span<uint32_t> words) {
  // A record with fewer instructions than its count yields no packets, which keeps the span below
  // inside the array.
  if (compiled.instructions.size() < compiled.instructionCount) return 0;
  const std::span<const uint32_t> data{reinterpret_cast<const uint32_t*>(compiled.instructions.data()),
                                       kWordsPerSlot * compiled.instructionCount};
  return WritePackets(kProgramBanks, compiled.programStart, data, words);
}

uint32_t G2WriteConstantPackets(const G2CompiledVertexShader& compiled, std::span<uint32_t> words) {
  // The smaller of the count and the image's size is sent, so the copy does not read beyond the
  // image.
  const uint32_t count = std::min<uint32_t>(compiled.constantVectorCount, compiled.constantBuffer.size());
  const std::span<const uint32_t> data{reinterpret_cast<const uint32_t*>(compiled.constantBuffer.data()),
                                       kWordsPerSlot * count};
  return WritePackets(kConstantBanks, compiled.constantBase, data, words);
}

// The three invariant procedures do the same work: StoreRows goes by the symbol's data type, not
// by the number in the name.
void G2StoreInvariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreInvariant(ctx, shader, symbol);
}
void G2StoreInvariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreInvariant(ctx, shader, symbol);
}
void G2StoreInvariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreInvariant(ctx, shader, symbol);
}
// The variant procedures likewise leave the choice between scalar, vector and matrix to
// StoreInput.
void G2StoreVariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreVariant(ctx, shader, symbol);
}
void G2StoreVariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreVariant(ctx, shader, symbol);
}
void G2StoreVariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  StoreVariant(ctx, shader, symbol);
}
// Takes the same parameters as the other value procedures, so it can stand in their place where a
// value needs no storing.
void G2IgnoreVertexShaderValue(GlContext&, VertexShaderRecord&, const VsSymbol&) {}

void G2LoadConstantImage(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  for (const uint32_t index : std::span(compiled.constantSymbols.data(), compiled.constantSymbols.size())) {
    // Indices beyond the symbol table are passed over.
    if (index < shader.symbols.count) StoreRows(compiled, shader.symbols[index]);
  }
}

void G2FetchProgramStateParameters(const GlContext& ctx, const VertexShaderRecord& shader,
                                   G2CompiledVertexShader& compiled) {
  for (const VsSymbol& symbol : shader.symbols.All()) {
    // A binding word of 0 marks an invariant that follows no state; its value comes from
    // G2LoadConstantImage instead.
    if (!symbol.usedByCompiled || symbol.storage != GL_INVARIANT_EXT || symbol.stateBindingWord == 0) continue;
    const Vec4 value = ProgFetchStateBinding(ctx, symbol.stateBindingWord);
    // The fetched value goes straight to the image as a full vector, and the symbol's own value
    // stays unchanged.
    if (const G2VsRegisterRecord* registers = RegistersOf(symbol))
      G2StoreConstantVector(compiled, *registers, value.data());
  }
}

void G2RefreshBoundConstants(const GlContext& ctx, const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  if (shader.ownedByProgram) return G2FetchProgramStateParameters(ctx, shader, compiled);
  // This has to come before the copies below, which read the values held by the symbols.
  ProgRefreshBoundValues(ctx, shader);
  for (const uint32_t index : std::span(compiled.boundInvariants.data(), compiled.boundInvariants.size())) {
    if (index < shader.symbols.count) StoreRows(compiled, shader.symbols[index]);
  }
}

}  // namespace zrv::gl
