/*
 * Turns the symbolic operands of a vertex shader instruction into the words that the vertex engine
 * reads. G2EncodeVsDestination fills the control word, taking output codes through EncodeOutput
 * and locals from their register records, and G2EncodeVsSource builds one source word from the
 * selectors, the negations and the register of a symbol. Both answer the GL data type of the
 * operand, or 0 when it cannot be encoded, so a caller has to test the answer before it uses the
 * word. G2AllocateVsTemporary looks for a temporary register in the compiled shader's map and
 * grows the map when none is free.
 */
#include <algorithm>

#include "opengl/layers/g2/programs/vertex_engine/source_words.h"
#include "opengl/layers/g2/programs/vertex_engine/translate.h"

namespace zrv::gl {
namespace {

struct Destination {
  uint32_t file = 0;
  uint32_t index = 0;
  uint32_t mask = 0;
};

// Where an output code lands, and which of its recorded write flags survive.
bool EncodeOutput(const G2CompiledVertexShader& compiled, GLenum code, uint32_t mask, Destination& destination,
                  GLenum& dataType) {
  dataType = GL_VECTOR_EXT;
  const auto& written = compiled.outputWritten;
  const auto backColour = [&](G2Output output, uint32_t index) {
    // A back colour that the shader does not write is aimed at colour 0 with an empty mask, so the
    // instruction changes no component there.
    destination = written[output] ? Destination{G2_DST_COLOR, index, mask} : Destination{G2_DST_COLOR, 0, 0};
  };
  if (IsTexCoordOutput(code)) {
    destination = {G2_DST_TEXCOORD, code - GL_OUTPUT_TEXTURE_COORD0_EXT, mask};
    return true;
  }
  switch (code) {
    case GL_OUTPUT_VERTEX_EXT: destination = {G2_DST_POSITION, 0, mask}; return true;
    case GL_OUTPUT_COLOR0_EXT: destination = {G2_DST_COLOR, 0, mask}; return true;
    case GL_OUTPUT_COLOR1_EXT:
      // In a shader that also writes fog, the secondary colour loses w from its mask and keeps x,
      // y and z as recorded.
      destination = {G2_DST_COLOR, 1, written[G2_OUT_FOG] ? mask & kG2LanesXyz : mask};
      return true;
    case PROG_OUTPUT_BACK_COLOR0: backColour(G2_OUT_BACK_COLOR0, 2); return true;
    case PROG_OUTPUT_BACK_COLOR1: backColour(G2_OUT_BACK_COLOR1, 3); return true;
    case GL_OUTPUT_FOG_EXT:
      dataType = GL_SCALAR_EXT;
      destination = {G2_DST_FOG, 0, mask & kG2LaneX};
      return true;
    case PROG_OUTPUT_POINT_SIZE:
      dataType = GL_SCALAR_EXT;
      destination = {G2_DST_POINT_SIZE, 0, mask & kG2LaneX};
      return true;
  }
  // An unknown code still hands its mask back, because the caller puts it into the control word
  // before it gives up.
  destination.mask = mask;
  dataType = 0;
  return false;
}

// A scalar occupies one component of its register: every recorded component selector reads that one.
uint32_t ScalarSelect(GLenum selector, uint32_t component, bool& negate) {
  negate = false;
  switch (selector) {
    case GL_ZERO_EXT: return kVeSelectZero;
    case GL_ONE_EXT: return kVeSelectOne;
    case GL_NEGATIVE_ONE_EXT: negate = true; return kVeSelectOne;
  }
  // GL numbers X to W first, then NEGATIVE_X to NEGATIVE_W, then the three constants that the
  // switch has dealt with, so a comparison finds the negated components. For a scalar in component
  // 2, NEGATIVE_Y gives select 2 with negation. Codes outside the range were refused by
  // VectorSelect earlier.
  negate = selector >= GL_NEGATIVE_X_EXT;
  return component;
}

bool VectorSelect(GLenum selector, uint32_t& select, bool& negate) {
  // ZERO and ONE are numbered between NEGATIVE_W and NEGATIVE_ONE, so the range test has to leave
  // them out. NEGATIVE_Z gives select 2 negated, and NEGATIVE_ONE gives the constant one negated.
  negate = selector >= GL_NEGATIVE_X_EXT && selector <= GL_NEGATIVE_ONE_EXT && selector != GL_ZERO_EXT &&
           selector != GL_ONE_EXT;
  if (selector >= GL_X_EXT && selector <= GL_W_EXT)
    select = selector - GL_X_EXT;
  else if (selector >= GL_NEGATIVE_X_EXT && selector <= GL_NEGATIVE_W_EXT)
    select = selector - GL_NEGATIVE_X_EXT;
  else if (selector == GL_ZERO_EXT)
    select = kVeSelectZero;
  else if (selector == GL_ONE_EXT || selector == GL_NEGATIVE_ONE_EXT)
    select = kVeSelectOne;
  else
    return false;
  return true;
}

}  // namespace

GLenum G2EncodeVsDestination(G2Translation& t, const VsResult& result, VertexEngineInstruction& instruction,
                             VeOpcode opcode, bool allowSymbols, uint32_t row) {
  uint32_t& word = instruction.control;
  // The opcode and mask go in first, so they stand in the word even when the operand is refused
  // below.
  word = VeOpcodeByte::Encode(opcode) | VeWriteMask::Encode(result.writeMask & kAllComponents);
  Destination destination;
  GLenum dataType = 0;
  if (result.kind == VS_OPERAND_OUTPUT) {
    const bool known = EncodeOutput(t.compiled, result.index, result.writeMask & kAllComponents, destination, dataType);
    word = VeWriteMask::With(word, destination.mask);
    if (!known) return 0;
  } else {
    // Apart from outputs, only a local symbol that already has registers can be written, and only
    // where the caller allows symbols.
    if (!allowSymbols || !result.IsSymbol() || result.index >= t.shader.symbols.count) return 0;
    const VsSymbol& symbol = t.shader.symbols[result.index];
    const G2VsRegisterRecord* registers = RegistersOf(symbol);
    if (symbol.storage != GL_LOCAL_EXT || !registers) return 0;
    dataType = symbol.dataType;
    destination = {G2_DST_TEMPORARY, registers->Register(dataType == GL_MATRIX_EXT ? row & 3 : 0),
                   result.writeMask & kAllComponents};
    if (dataType == GL_SCALAR_EXT) {
      if (registers->component > 3) return 0;
      // A scalar local is written through x of the recorded mask, moved to the component that it
      // occupies: mask 1 and component 2 give 4.
      destination.mask = (result.writeMask & 1) << registers->component;
    }
  }
  word |= VeDstType::Encode(destination.file) | VeDstIndex::Encode(destination.index);
  word = VeWriteMask::With(word, destination.mask);
  return dataType;
}

// The word stays 0 on each failure, since it is built only after the last check. For a matrix, row
// chooses one of its four registers, and only its low two bits count.
GLenum G2EncodeVsSource(const G2Translation& t, const VsSource& operand, uint32_t& word, uint32_t row) {
  word = 0;
  std::array<uint32_t, 4> selects{};
  uint32_t negate = 0;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    bool negative = false;
    if (!VectorSelect(operand.selectors[lane], selects[lane], negative)) return 0;
    negate |= uint32_t{negative} << lane;
  }
  if (!operand.IsSymbol() || operand.index >= t.shader.symbols.count) return 0;
  const VsSymbol& symbol = t.shader.symbols[operand.index];
  const G2VsRegisterRecord* registers = RegistersOf(symbol);
  if (!registers) return 0;

  uint32_t file = kVeSrcTemporary;
  switch (symbol.storage) {
    case GL_VARIANT_EXT: file = kVeSrcInput; break;
    case GL_LOCAL_EXT: file = kVeSrcTemporary; break;
    case GL_INVARIANT_EXT:
    case GL_LOCAL_CONSTANT_EXT: file = kVeSrcConstant; break;
    default: return 0;
  }
  const GLenum dataType = symbol.dataType;
  if (file == kVeSrcInput && dataType == GL_SCALAR_EXT && t.shader.ownedByProgram &&
      symbol.IsBoundTo(VS_BIND_FOG_COORD)) {
    // It reads as the vector (f, 0, 0, 1), through the operand's own selectors and negations.
    constexpr std::array<uint32_t, 6> kFogVector{0,           kVeSelectZero, kVeSelectZero, kVeSelectOne, kVeSelectZero,
                                                 kVeSelectOne};
    // The table is indexed by the select itself, so kVeSelectZero and kVeSelectOne must be 4 and
    // 5. The selectors (x, w, z, one) become the fog coordinate's own component, one, zero and
    // one.
    for (uint32_t& select : selects) select = select == 0 ? registers->component : kFogVector[select];
  } else if (dataType == GL_SCALAR_EXT) {
    // The negations found by the first loop are dropped and worked out again together with the
    // scalar's selects.
    negate = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
      bool negative = false;
      selects[lane] = ScalarSelect(operand.selectors[lane], registers->component, negative);
      negate |= uint32_t{negative} << lane;
    }
  } else if (file == kVeSrcInput && dataType == GL_VECTOR_EXT && symbol.IsBoundTo(VS_BIND_NORMAL)) {
    // The normal's w reads 0.0 in whichever lane selects it.
    for (uint32_t& select : selects) select = select == 3 ? kVeSelectZero : select;
  }
  word = VeSrcType::Encode(file) | VeSrcIndex::Encode(registers->Register(dataType == GL_MATRIX_EXT ? row & 3 : 0)) |
         VeNegateMask::Encode(negate);
  for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, selects[lane]);
  return dataType;
}

// Answers an index into the temporary map, or UINT32_MAX when the map cannot grow.
uint32_t G2AllocateVsTemporary(G2Translation& t) {
  OwnedArray<G2VsRegisterSlot>& map = t.compiled.temporaryMap;
  const auto free = std::ranges::find(map, false, &G2VsRegisterSlot::inUse);
  if (free != map.end()) return static_cast<uint32_t>(free - map.begin());
  const size_t first = map.size();
  if (!map.Resize(first + kG2MapGrowth)) return UINT32_MAX;
  // A map without a free slot has to grow past its present size, and the shader then no longer
  // counts as hardware capable, which G2VertexShaderRunsOnEngine tests. The first new slot is the
  // one handed out: a map of 12 slots gives index 12.
  t.shader.hardwareCapable = false;
  map[first] = {.inUse = true, .componentCount = 4};
  ++t.shader.counts.locals;
  return static_cast<uint32_t>(first);
}

}  // namespace zrv::gl
