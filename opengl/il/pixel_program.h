// Reading the instructions of an IL pixel program, as glProgramStringARB receives it after its header, and what it
// reads and writes. The reader checks every word, so that a stream from a program can be run without further checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "opengl/il/tokens.h"

namespace zrv::gl {

// The opcodes that only pixel programs have, beside those of tokens.h.
enum IlPixelOpcode : uint32_t {
  IL_CEIL = 11,
  IL_DIST = 23,
  IL_DIV = 24,
  IL_EX2_ALT = 38,
  IL_FACEFORWARD = 39,
  IL_LEN = 49,
  IL_LN = 51,
  IL_MOD = 61,
  IL_NRM = 67,
  IL_REDUCE_PI = 68,
  IL_REFLECT = 72,
  IL_SGN = 77,
  IL_SQRT = 80,
  IL_TAN = 82,
  IL_TRUNC = 87,
};

// The comparison of IL_COMPARE and IL_SET: a relation in bits 0-2 of the control field and, for IL_COMPARE, the value
// compared with in bits 6-8. The fourth generation's writer marks the comparison with one half by bit 4 instead.
enum class IlRelation : uint32_t { kNotEqual, kEqual, kGreaterOrEqual, kGreater, kLessOrEqual, kLess };
using IlRelationField = BitField<2, 0, IlRelation>;
using IlCompareHalf = Bit<4>;
using IlCompareValue = BitField<8, 6>;
inline constexpr uint32_t kIlCompareValues = 5;  // 0, 0.5, 1, -0.5, -1
inline constexpr uint32_t kIlRelations = 6;

using IlSamplerField = BitField<7, 0>;  // of the control field of a sample
inline constexpr uint32_t kIlPixelSamplers = 16;
inline constexpr uint32_t kIlPixelConstants = 32;
inline constexpr uint32_t kIlPixelTemporaries = 32;
inline constexpr uint32_t kIlPixelInputSets = 8;
inline constexpr uint32_t kIlPixelInstructionLimit = 256;  // declarations and literals included

// The component modes of a destination beyond kIlWrite.
enum IlPixelWrite : uint32_t { kIlWriteZero = 2, kIlWriteOne = 3 };

struct IlPixelOperand {
  IlRegisterType type = kIlTemporary;
  uint32_t number = 0;
  uint32_t modifier = kIlIdentitySwizzle;  // the whole source modifier word
};

struct IlPixelInstruction {
  IlOpcode opcode = IL_NOP;
  uint32_t control = 0;
  bool hasDestination = false;
  IlPixelOperand destination;  // its modifier is the destination modifier word
  uint32_t sourceCount = 0;
  std::array<IlPixelOperand, 3> sources{};

  uint32_t Sampler() const { return IlSamplerField::Get(control); }
};

// What a program reads and writes, gathered by IlDescribePixelProgram.
struct IlPixelProgramInfo {
  uint32_t texCoordSets = 0;                              // read through types 9, 10 and 12
  uint32_t samplers = 0;                                  // sampled or declared
  std::array<uint32_t, kIlPixelSamplers> samplerKinds{};  // the declared kind, 0 where none is declared
  uint32_t rectangleSamplers = 0;                         // declared two-dimensional with the rectangle bit
  uint32_t literalMask = 0;
  std::array<std::array<float, 4>, kIlPixelConstants> literals{};
  bool readsSecondaryColor = false;
  bool readsFog = false;
  bool readsPosition = false;
  bool kills = false;
  bool writesDepth = false;
};

// Walks the instructions after the two words that open a stream; declarations and literals are answered as
// instructions too. Next answers false at END, and from the first fault on, which Failed then tells.
class IlPixelReader {
 public:
  explicit IlPixelReader(std::span<const std::byte> tokens) : tokens_(tokens) {}

  bool Next(IlPixelInstruction& instruction);
  bool Failed() const { return failed_; }
  // The four values of the literal that the last IL_DEF defined.
  const std::array<float, 4>& Literal() const { return literal_; }

 private:
  bool Word(uint32_t& word);
  bool Operand(IlPixelOperand& operand, bool destination);
  // The stream mark and version word that open the stream.
  bool Open();
  bool SkipComment(IlOpcode opcode);
  bool SamplerDeclaration(uint32_t word);
  bool InputDeclaration(IlPixelInstruction& instruction);
  bool LiteralDefinition(IlPixelInstruction& instruction);
  // An instruction that computes: its destination and sources.
  bool Operation(IlPixelInstruction& instruction);
  bool Fail() {
    failed_ = true;
    return false;
  }

  std::span<const std::byte> tokens_;
  size_t next_ = 0;
  bool opened_ = false;
  bool declaring_ = true;
  bool failed_ = false;
  std::array<float, 4> literal_{};
};

// False for a stream that is malformed, does what no pixel program may, is longer than the limit, or has no END.
bool IlDescribePixelProgram(std::span<const std::byte> tokens, IlPixelProgramInfo& info);

// The value that a comparison of IL_COMPARE compares with.
float IlCompareWith(uint32_t control);

}  // namespace zrv::gl
