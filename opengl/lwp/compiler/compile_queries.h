// What the compiler asks of the state set a program is linked with: fog, the fog colour, and each texture unit's
// border colour, wrap modes and texture type; and the temporary number of an instruction's operand.
#pragma once

#include <windef.h>
#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/state_words.h"

namespace zrv::gl {

struct LwpStateSet;

// The values of a texture unit's words that the queries tell apart.
inline constexpr uint32_t kLwpCubeTexture = 3;
inline constexpr uint32_t kLwpWrapClampToBorder = 6;

uint32_t LwpFogQuery(const LwpStateSet& set);
// The colour export also carries the fog factor. Exported by name.
DLLEXPORT int32_t zrvQFE(const void* set);
// Alpha is always 1.
uint32_t LwpFogColorQuery(const LwpStateSet& set, std::array<float, 4>& color);
// False for a unit past the state set's texture units; the outputs are then untouched.
bool LwpBorderWrapQuery(const LwpStateSet& set, uint32_t unit);
bool LwpBorderColorQuery(const LwpStateSet& set, uint32_t unit, std::array<float, 4>& color);
bool LwpWrapModesQuery(const LwpStateSet& set, uint32_t unit, std::array<uint32_t, 3>& modes);
bool LwpTextureTypeQuery(const LwpStateSet& set, uint32_t unit, uint32_t& type);
bool LwpIsCubeTexture(const LwpStateSet& set, uint32_t unit);
// False for a word past the state set.
bool LwpStateWordQuery(const LwpStateSet& set, uint32_t word, float& value);

// The temporary number of operand k when it names a temporary (file R or V), else -1.
int32_t OperandTemporaryNumber(const IrInstruction& instruction, uint32_t k);

}  // namespace zrv::gl
