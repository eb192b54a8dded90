// Turning one recorded instruction at a time into instructions of the second generation's vertex engine.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

// What the translators of one compilation share.
struct G2Translation {
  GlContext& ctx;
  VertexShaderRecord& shader;
  G2CompiledVertexShader& compiled;
};

// The results of a translator, besides the number of instructions that it appended.
inline constexpr int kG2Malformed = -1;
inline constexpr int kG2OutOfMemory = -2;

// Writes the opcode and the destination fields of the opcode word. Answers the result's data type, or 0 when it cannot
// be encoded. Row picks the register of a matrix local.
GLenum G2EncodeVsDestination(G2Translation& t, const VsResult& result, VertexEngineInstruction& instruction,
                             VeOpcode opcode, bool allowSymbols, uint32_t row);

// Fills a source word. Answers the operand's data type, or 0.
GLenum G2EncodeVsSource(const G2Translation& t, const VsSource& operand, uint32_t& word, uint32_t row);

// A temporary for use within one expansion, or UINT32_MAX without memory. It is not marked in use.
uint32_t G2AllocateVsTemporary(G2Translation& t);

// Appends the native instructions of one recorded instruction at the compiled program's length and answers how many,
// or one of the two results above. The driver adds the count to the length.
using G2VsTranslator = int (*)(G2Translation&, const VsRecordedInstruction&);
inline constexpr uint32_t kG2TranslatorCount = 32;
extern const std::array<G2VsTranslator, kG2TranslatorCount> VsTranslatorTable;

inline G2VsTranslator G2TranslatorFor(GLenum opcode) {
  const uint32_t index = opcode - GL_OP_INDEX_EXT;
  return index < kG2TranslatorCount ? VsTranslatorTable[index] : nullptr;
}

}  // namespace zrv::gl
