/*
 * Answers the compiler's questions from the flat word array of a state set, which it never
 * changes. Colours are kept as float bits and reinterpreted, while modes and types are compared as
 * integers. The texture queries check the unit number before they index, and the border and cube
 * questions rely on the wrap and type queries for that check. The operand query at the end looks
 * at an instruction alone.
 */
#include "opengl/lwp/compiler/compile_queries.h"

#include <bit>

#include "opengl/lwp/compiler/ir_register.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"

namespace zrv::gl {
namespace {

float FloatWord(const LwpStateSet& set, uint32_t word) { return std::bit_cast<float>(set.words[word]); }
// Units lie back to back: word 3 of unit 2 is at kTextureUnits + 2 * kTextureUnitWords + 3. The
// unit is not checked here, so callers do that first.
uint32_t UnitWord(uint32_t unit, uint32_t offset) {
  return lwp_word::kTextureUnits + lwp_word::kTextureUnitWords * unit + offset;
}

}  // namespace

uint32_t LwpFogQuery(const LwpStateSet& set) {
  return set.words[lwp_word::kFogEnable] != 0 && set.words[lwp_word::kFogMode] != 0 &&
                 set.words[lwp_word::kFogCleared] == 0
             ? 1
             : 0;
}

DLLEXPORT int32_t zrvQFE(const void*) { return 1; }

uint32_t LwpFogColorQuery(const LwpStateSet& set, std::array<float, 4>& color) {
  for (uint32_t c = 0; c < 3; ++c) color[c] = FloatWord(set, lwp_word::kFogColor + c);
  color[3] = 1.0f;
  return 1;
}

// All three axes count whatever the texture type, so one that clamps to the border is enough.
bool LwpBorderWrapQuery(const LwpStateSet& set, uint32_t unit) {
  std::array<uint32_t, 3> modes{};
  if (!LwpWrapModesQuery(set, unit, modes)) return false;
  for (uint32_t mode : modes) {
    if (mode == kLwpWrapClampToBorder) return true;
  }
  return false;
}

bool LwpBorderColorQuery(const LwpStateSet& set, uint32_t unit, std::array<float, 4>& color) {
  if (unit >= lwp_word::kTextureUnitCount) return false;
  for (uint32_t c = 0; c < 4; ++c) color[c] = FloatWord(set, UnitWord(unit, lwp_unit_word::kBorderColor + c));
  return true;
}

bool LwpWrapModesQuery(const LwpStateSet& set, uint32_t unit, std::array<uint32_t, 3>& modes) {
  if (unit >= lwp_word::kTextureUnitCount) return false;
  for (uint32_t axis = 0; axis < 3; ++axis) modes[axis] = set.words[UnitWord(unit, lwp_unit_word::kWrap + axis)];
  return true;
}

bool LwpTextureTypeQuery(const LwpStateSet& set, uint32_t unit, uint32_t& type) {
  if (unit >= lwp_word::kTextureUnitCount) return false;
  type = set.words[UnitWord(unit, lwp_unit_word::kDimension)];
  return true;
}

bool LwpIsCubeTexture(const LwpStateSet& set, uint32_t unit) {
  uint32_t type = 0;
  return LwpTextureTypeQuery(set, unit, type) && type == kLwpCubeTexture;
}

bool LwpStateWordQuery(const LwpStateSet& set, uint32_t word, float& value) {
  if (word >= LWP_STATE_WORD_COUNT) return false;
  value = float(set.words[word]);
  return true;
}

// An operand without a register object also gives -1, so the passes must ask before the compiler
// drops those objects.
int32_t OperandTemporaryNumber(const IrInstruction& instruction, uint32_t k) {
  const uint32_t file = instruction.registerFile[k];
  if ((file != kFileR && file != kFileV) || instruction.registerObject[k] == nullptr) return -1;
  return instruction.registerObject[k]->CopyNumber();
}

// The queries check only the unit number; this keeps the last unit's words inside the array.
static_assert(lwp_word::kTextureUnits + lwp_word::kTextureUnitWords * lwp_word::kTextureUnitCount <=
              LWP_STATE_WORD_COUNT);

}  // namespace zrv::gl
