// The 32-bit words that a parsed vertex program is made of. The parser writes them and the translator reads them.
// That of a parameter binding is in vshader/parameter_word.h, since it stays with the shader.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/base/vector.h"
#include "opengl/shading/vshader/parameter_word.h"

namespace zrv::gl {

// Slot numbers and counts are eight bits wide.
inline constexpr uint32_t kMaxProgramItems = 255;

namespace vp {

enum class WordKind : uint32_t {
  kSectionHeader = 1,
  kAttribute,
  kParameter,
  kOutput,
  kParameterArray,
  kInstruction,
  kSource,
  kRelativeSource,
  kPadding,
  kOption,
};
using Kind = BitField<31, 28, WordKind>;
using Slot = BitField<27, 20>;  // of an attribute, parameter or output binding

enum class RegisterFile : uint32_t { kAttribute, kTemporary, kParameter, kOutput, kAddress };

using AttributeBindingWord = uint32_t;
enum class AttributeClass : uint32_t {
  kPosition = 1,
  kColor,
  kSecondaryColor,
  kNormal,
  kFogCoord,
  kWeight,
  kTexCoord,
  kGeneric = 9,
  kMaterial,
};
namespace attribute {
using Class = BitField<15, 12, AttributeClass>;
using Index = BitField<11, 0>;
using Material = BitField<11, 8, parameter_word::MaterialProperty>;
using MaterialBack = Bit<0>;
}  // namespace attribute

using OutputBindingWord = uint32_t;
enum class OutputClass : uint32_t { kPosition = 1, kFogCoord, kPointSize, kColor, kSecondaryColor, kTexCoord };
namespace output {
using Class = BitField<15, 12, OutputClass>;
using Unit = BitField<7, 0>;
using ColorBack = Bit<0>;
}  // namespace output

using ParameterArrayWord = uint32_t;
namespace parameter_array {
using First = BitField<27, 20>;
using Last = BitField<19, 12>;
}  // namespace parameter_array

using OptionWord = uint32_t;
enum class Option : uint32_t { kPositionInvariant };
namespace option {
using Number = BitField<7, 0, Option>;
}

// clang-format off
enum class Opcode : uint32_t {
  kMov, kLit, kRcp, kRsq, kEx2, kExp, kLg2, kLog, kFrc, kFlr, kAbs,
  kMul, kAdd, kDp3, kDp4, kDst, kMin, kMax, kSlt, kSge, kXpd, kPow, kSub, kDph,
  kMad, kSwz, kArl,
};
// clang-format on

constexpr uint32_t SourceCount(Opcode opcode) {
  if (opcode == Opcode::kMad) return 3;
  return opcode >= Opcode::kMul && opcode <= Opcode::kDph ? 2 : 1;
}

// The words behind an instruction word: its sources and, for SWZ, the extended swizzle.
constexpr uint32_t OperandWordCount(Opcode opcode) { return SourceCount(opcode) + (opcode == Opcode::kSwz); }

using InstructionWord = uint32_t;
namespace instruction {
using Operation = BitField<24, 20, Opcode>;
using File = BitField<19, 18, RegisterFile>;  // zero for ARL
using WriteMask = BitField<11, 8>;            // x is the lowest bit
using Register = BitField<7, 0>;
}  // namespace instruction

using SourceOperandWord = uint32_t;
namespace source {
using Offset = BitField<27, 20, int8_t>;  // of a relative source
using File = BitField<19, 18, RegisterFile>;
using Negate = Bit<16>;
using Swizzle = BitField<15, 8>;  // two bits a component, x the highest
using Register = BitField<7, 0>;  // of a relative source: the array's first slot

inline constexpr uint32_t kIdentitySwizzle = 0x1B;
constexpr uint32_t SwizzleShift(size_t axis) { return 2 * (kW - axis); }
constexpr uint32_t Component(SourceOperandWord word, size_t axis) {
  return (Swizzle::Get(word) >> SwizzleShift(axis)) % 4;
}
}  // namespace source

using ExtendedSwizzleWord = uint32_t;  // a byte a component, x the highest
enum class Selector : uint8_t { kX, kY, kZ, kW, kMinusX, kMinusY, kMinusZ, kMinusW, kOne, kZero, kMinusOne };
constexpr uint32_t SelectorShift(size_t axis) { return 8 * (kW - axis); }

using SectionHeaderWord = uint32_t;
enum Section : size_t {
  kTemporaries,
  kAttributes,
  kParameters,
  kOutputs,
  kParameterArrays,
  kOptions,
  kInstructions,
  kConstants,
  kSectionCount,
};
namespace section {
using Count = BitField<23, 16>;  // of items, not of words
using Start = BitField<15, 0>;
}  // namespace section

}  // namespace vp
}  // namespace zrv::gl
