// The IL operands of a recorded vertex-shader instruction, and the table of its translators.
#pragma once

#include <optional>

#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/shading/vshader/instruction.h"
#include "opengl/shading/vshader/symbols.h"

namespace zrv::gl {

struct IlOperand {
  uint32_t registerWord = 0;
  std::optional<uint32_t> modifier;
};

// A shader that writes the fog coordinate writes it here, and what the card has no output for goes to the other,
// which a clamp and then the fog function use for their steps. The two temporaries are kept from the shader's own.
inline constexpr uint32_t kG4FogCoordinateTemporary = 0;
inline constexpr uint32_t kG4FogScratchTemporary = 1;
inline constexpr uint32_t kG4DiscardedTemporary = kG4FogScratchTemporary;
inline constexpr uint32_t kG4ClampTemporary = kG4FogScratchTemporary;
inline constexpr uint32_t kG4ReservedTemporaries = 2;

// Empty when the operand has no IL form.
std::optional<IlOperand> G4ShaderDestination(const VsSymbolList& symbols, const VsResult& result);
std::optional<IlOperand> G4ShaderSource(const VsSymbolList& symbols, const VsSource& source);

// Appends the instruction. Answers the number of words, or -1 for an instruction that has no IL form.
using G4ShaderOpTranslator = int32_t (*)(IlWriter&, const VsSymbolList&, const VsRecordedInstruction&);
inline constexpr GLenum kG4FirstShaderOp = GL_OP_INDEX_EXT;
inline constexpr uint32_t kG4ShaderOps = 32;
extern const std::array<G4ShaderOpTranslator, kG4ShaderOps> G4ShaderOpTranslators;

}  // namespace zrv::gl
