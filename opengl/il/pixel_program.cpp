/*
 * Decodes an IL pixel program word by word and sums up what it reads and writes. Next opens the
 * stream on its first call, then takes an opcode word, checks it against a table of source counts
 * and hands it to the routine for its form, which draws further words through Word and Operand. A
 * fault sets a flag that stays set, so helpers can simply pass a false upwards.
 * IlDescribePixelProgram drives the reader to its end and folds the instructions into one record,
 * relying on the reader's range checks when it uses register and sampler numbers as shifts and
 * indexes.
 */
#include "opengl/il/pixel_program.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

namespace zrv::gl {
namespace {

// The two words that open a pixel program: the stream mark, and a version word of shader kind 1.
using IlMarkByte = BitField<7, 0>;
using IlMarkRest = BitField<31, 9>;
using IlVersionRest = BitField<31, 24>;
using IlRegisterRest = BitField<31, 24>;
using IlDestinationRest = BitField<31, 13>;
using IlDestinationShift = BitField<12, 9>;
using IlSourceRest = BitField<31, 24>;
using IlOpcodeRest = BitField<31, 28>;
using IlSamplerKind = BitField<18, 16>;
using IlSamplerRectangle = Bit<19>;
using IlSamplerUnit = BitField<27, 20>;
// Equals kIlEighth, the last of the result scales.
inline constexpr uint32_t kIlLargestShift = 6;
// Equals kIlTextureCube, so a declaration of kIlTextureKind5 is refused.
inline constexpr uint32_t kIlLargestKind = 4;
inline constexpr uint32_t kIlLiteralWords = 4;

// The number of sources of each opcode that a pixel program may use; -1 for the others.
constexpr std::array<int8_t, kIlOpcodeCount> kSourceCounts = [] {
  std::array<int8_t, kIlOpcodeCount> counts{};
  counts.fill(-1);
  for (const uint32_t opcode : std::initializer_list<uint32_t>{
           IL_ABS, IL_CEIL, IL_COS, IL_EXPE, IL_EXP, IL_EX2_ALT, IL_FLOOR,     IL_FRC,  IL_KILL,  IL_LEN,
           IL_LIT, IL_LN,   IL_LOG, IL_LOGP, IL_MOV, IL_NRM,     IL_REDUCE_PI, IL_RCP,  IL_ROUND, IL_RSQ,
           IL_SGN, IL_SIN,  IL_SCS, IL_SQRT, IL_TAN, IL_TEX,     IL_TEXB,      IL_TRUNC}) {
    counts[opcode] = 1;
  }
  for (const uint32_t opcode :
       std::initializer_list<uint32_t>{IL_ADD, IL_CROSS, IL_DIST, IL_DIV, IL_DP3, IL_DP4, IL_DST, IL_MAX, IL_MIN,
                                       IL_MOD, IL_MUL, IL_POW, IL_REFLECT, IL_SET, IL_SUB}) {
    counts[opcode] = 2;
  }
  for (const uint32_t opcode :
       std::initializer_list<uint32_t>{IL_CLAMP, IL_COMPARE, IL_DP2ADD, IL_FACEFORWARD, IL_LRP, IL_MAD})
    counts[opcode] = 3;
  // Zero still admits an opcode, since Next refuses only negative counts. Those with words of
  // their own, such as IL_DEF, are read by separate routines and not by Operation.
  for (const uint32_t opcode :
       std::initializer_list<uint32_t>{IL_COMMENT, IL_DCLI, IL_DCLT, IL_DEF, IL_END, IL_NOP, IL_DATA})
    counts[opcode] = 0;
  return counts;
}();

constexpr bool Has(uint32_t mask, uint32_t index) { return (mask >> index & 1) != 0; }

// IL_DCLV is left out; its count stays -1, so Next refuses it before asking here.
bool IsDeclaration(IlOpcode opcode) { return opcode == IL_DCLI || opcode == IL_DCLT || opcode == IL_DEF; }

// The highest number that each register type takes as a source; -1 for types that are not read.
int32_t LastSource(IlRegisterType type) {
  switch (type) {
    case kIlConstant: return kIlPixelConstants - 1;
    case kIlTemporary: return kIlPixelTemporaries - 1;
    case kIlInterpolant:
    case kIlSmoothInterpolant:
    case kIlTexCoord: return kIlPixelInputSets - 1;
    case kIlFog:
    case kIlWindowXyCentre:
    case kIlWindowXyzwCentre:
    case kIlColor0:
    case kIlColor1: return 0;
    default: return -1;
  }
}

// Colour and depth exist once each, so only number 0 passes for them. Constants and inputs give -1
// and cannot be written.
int32_t LastDestination(IlRegisterType type) {
  switch (type) {
    case kIlTemporary: return kIlPixelTemporaries - 1;
    case kIlPixelColor:
    case kIlPixelDepth: return 0;
    default: return -1;
  }
}

// Accepts a control field only if each set bit has a meaning for the opcode. For IL_COMPARE, 0x83
// passes: relation 3 is kGreater and bits 6-8 hold 2, which stands for 1.0. Relations 6 and 7 are
// refused.
bool ComparisonIsKnown(const IlPixelInstruction& instruction) {
  const uint32_t control = instruction.control;
  if (static_cast<uint32_t>(IlRelationField::Get(control)) >= kIlRelations) return false;
  if (instruction.opcode == IL_SET) return control == IlRelationField::Encode(IlRelationField::Get(control));
  const uint32_t known = IlRelationField::kMask | IlCompareHalf::kMask | IlCompareValue::kMask;
  // The half bit and a nonzero value field would name two values at once, so they exclude each
  // other.
  return (control & ~known) == 0 && IlCompareValue::Get(control) < kIlCompareValues &&
         !(IlCompareHalf::Get(control) && IlCompareValue::Get(control) != 0);
}

// Expects an operand that the reader has accepted: input sets are then below 8, which keeps the
// shift within the mask. The primary colour, constants and temporaries leave no trace in the
// record.
void Describe(const IlPixelOperand& operand, IlPixelProgramInfo& info) {
  switch (operand.type) {
    case kIlInterpolant:
    case kIlSmoothInterpolant:
    case kIlTexCoord: info.texCoordSets |= 1u << operand.number; break;
    case kIlFog: info.readsFog = true; break;
    case kIlWindowXyCentre:
    case kIlWindowXyzwCentre: info.readsPosition = true; break;
    case kIlColor1: info.readsSecondaryColor = true; break;
    default: break;
  }
}

}  // namespace

bool IlPixelReader::Word(uint32_t& word) {
  // next_ never passes the size, so the subtraction cannot wrap. One to three bytes left over at
  // the end count as a fault, not as a word.
  if (tokens_.size() - next_ < sizeof(uint32_t)) return Fail();
  // Copied because the byte span promises no alignment. The stream is little-endian, hence the
  // swap on big-endian hosts.
  std::memcpy(&word, tokens_.data() + next_, sizeof(uint32_t));
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  next_ += sizeof(uint32_t);
  return true;
}

bool IlPixelReader::Operand(IlPixelOperand& operand, bool destination) {
  uint32_t word = 0;
  // Relative addressing is refused here, so the word that would follow it never has to be skipped.
  if (!Word(word) || IlRegisterRest::Get(word) != 0 || IlHasRelative::Get(word)) return Fail();
  operand.type = IlRegisterTypeField::Get(word);
  operand.number = IlRegisterNumber::Get(word);
  const int32_t last = destination ? LastDestination(operand.type) : LastSource(operand.type);
  // The comparison is signed on purpose: a last number of -1 turns away even register 0 of a type
  // that is not allowed. The number comes from 16 bits, so the cast keeps its value.
  if (static_cast<int32_t>(operand.number) > last) return Fail();
  // Without a modifier word, a destination writes all four components and a source is read
  // unswizzled, so users of the operand need no special case.
  operand.modifier = destination ? kIlWriteAll : kIlIdentitySwizzle;
  if (!IlHasModifier::Get(word)) return true;
  if (!Word(operand.modifier)) return false;
  if (destination) {
    // The shift is read one bit wider than IlResultScaleField, so a set bit 12 gives at least 8
    // and fails together with scale 7.
    return IlDestinationRest::Get(operand.modifier) == 0 && IlDestinationShift::Get(operand.modifier) <= kIlLargestShift
               ? true
               : Fail();
  }
  return IlSourceRest::Get(operand.modifier) == 0 && IlDivideField::Get(operand.modifier) <= kIlDivideW ? true : Fail();
}

bool IlPixelReader::Open() {
  uint32_t mark = 0;
  uint32_t version = 0;
  if (!Word(mark) || !Word(version)) return false;
  // Bit 8 of the mark belongs to neither field and may have either value. Of the version word only
  // the shader kind and the top byte are checked; the version numbers are not.
  if (IlMarkByte::Get(mark) != kIlStreamMark || IlMarkRest::Get(mark) != 0) return Fail();
  if (IlVersionRest::Get(version) != 0 || IlShaderKindField::Get(version) != kIlPixelShader) return Fail();
  opened_ = true;
  return true;
}

bool IlPixelReader::SkipComment(IlOpcode opcode) {
  // The length counts the word that holds it.
  uint32_t length = 0;
  // IL_DATA has an entry in the count table but is refused here, before its length is read. A
  // length of 0 could not even cover its own word, and bits above the low 16 are refused.
  if (opcode == IL_DATA || !Word(length) || IlBlockLength::Get(length) != length || length == 0) return Fail();
  // Starts at 1 because the length word is already consumed: a length of 3 skips two more words, a
  // length of 1 none.
  for (uint32_t skipped = 1; skipped < length; ++skipped) {
    if (uint32_t word = 0; !Word(word)) return false;
  }
  return true;
}

bool IlPixelReader::SamplerDeclaration(uint32_t word) {
  // Takes the whole opcode word, as the fields are placed within it. For example, 0x003A0013
  // declares unit 3 with kind 2 and the rectangle bit, which is allowed with kind 2 only.
  return IlSamplerKind::Get(word) <= kIlLargestKind &&
                 (!IlSamplerRectangle::Get(word) || IlSamplerKind::Get(word) == 2) &&
                 IlSamplerUnit::Get(word) < kIlPixelSamplers
             ? true
             : Fail();
}

bool IlPixelReader::InputDeclaration(IlPixelInstruction& instruction) {
  // The declared register is stored as the destination but checked as a source, because the
  // program will read it. hasDestination stays false, so it does not pass for a write.
  if (!Operand(instruction.destination, false)) return false;
  const IlRegisterType type = instruction.destination.type;
  return type == kIlConstant || type == kIlTemporary ? Fail() : true;
}

bool IlPixelReader::LiteralDefinition(IlPixelInstruction& instruction) {
  instruction.hasDestination = true;
  uint32_t registerWord = 0;
  // Rebuilding the word from its number and comparing demands a plain constant register: another
  // type, a modifier flag or a stray high bit makes the two differ.
  if (!Word(registerWord) || registerWord != IlRegisterWord(kIlConstant, IlRegisterNumber::Get(registerWord)) ||
      IlRegisterNumber::Get(registerWord) >= kIlPixelConstants) {
    return Fail();
  }
  instruction.destination = {kIlConstant, IlRegisterNumber::Get(registerWord)};
  for (float& value : literal_) {
    uint32_t word = 0;
    if (!Word(word)) return false;
    // The bits are taken over unchanged, so NaNs and infinities pass through as literals.
    value = std::bit_cast<float>(word);
  }
  return true;
}

bool IlPixelReader::Operation(IlPixelInstruction& instruction) {
  if ((instruction.opcode == IL_COMPARE || instruction.opcode == IL_SET) && !ComparisonIsKnown(instruction)) {
    return Fail();
  }
  const bool samples = instruction.opcode == IL_TEX || instruction.opcode == IL_TEXB;
  // The whole control field must be below 16, not just the byte that Sampler reads, so no higher
  // bits go unnoticed.
  if (samples && (instruction.control >= kIlPixelSamplers)) return Fail();
  const int8_t sources = kSourceCounts[instruction.opcode];
  // IL_KILL only tests its source. Opcodes without sources, such as IL_NOP, have no destination
  // either.
  instruction.hasDestination = sources > 0 && instruction.opcode != IL_KILL;
  if (instruction.hasDestination && !Operand(instruction.destination, true)) return false;
  instruction.sourceCount = static_cast<uint32_t>(sources);
  for (uint32_t i = 0; i < instruction.sourceCount; ++i) {
    if (!Operand(instruction.sources[i], false)) return false;
  }
  return true;
}

// Stop at the first false: END is not remembered, so a further call would read the words behind
// it. At END the instruction keeps its previous contents.
bool IlPixelReader::Next(IlPixelInstruction& instruction) {
  if (failed_) return false;
  if (!opened_ && !Open()) return false;
  uint32_t word = 0;
  if (!Word(word)) return false;
  if (word == kIlEnd) return false;
  const uint32_t opcode = IlOpcodeField::Get(word);
  // The bound has to be tested before the table is indexed.
  if (IlOpcodeRest::Get(word) != 0 || opcode >= kIlOpcodeCount || kSourceCounts[opcode] < 0) return Fail();

  instruction = {};
  instruction.opcode = static_cast<IlOpcode>(opcode);
  instruction.control = IlControl::Get(word);
  // Declarations come before everything else.
  if (IsDeclaration(instruction.opcode) && !declaring_) return Fail();
  // Once cleared it stays cleared. Even a comment or IL_NOP ends the declarations.
  declaring_ = declaring_ && IsDeclaration(instruction.opcode);

  switch (instruction.opcode) {
    case IL_COMMENT:
    case IL_DATA: return SkipComment(instruction.opcode);
    case IL_DCLT: return SamplerDeclaration(word);
    case IL_DCLI: return InputDeclaration(instruction);
    case IL_DEF: return LiteralDefinition(instruction);
    default: return Operation(instruction);
  }
}

bool IlDescribePixelProgram(std::span<const std::byte> tokens, IlPixelProgramInfo& info) {
  info = {};
  IlPixelReader reader(tokens);
  IlPixelInstruction instruction;
  uint32_t count = 0;
  while (reader.Next(instruction)) {
    // Comments and IL_NOP count too. The 256th instruction is accepted, the 257th ends the reading
    // with false, and info then holds what was gathered so far.
    if (++count > kIlPixelInstructionLimit) return false;
    switch (instruction.opcode) {
      case IL_DCLT: {
        // The control field has lost its place in the word; encoding it again puts the bits back
        // where the sampler fields expect them.
        const uint32_t unit = IlSamplerUnit::Get(IlOpcodeWord(IL_DCLT, instruction.control));
        // Samples set bits in the same mask, but declarations all come first, so a bit found here
        // can only mean that the unit was declared twice.
        if (Has(info.samplers, unit)) return false;
        info.samplers |= 1u << unit;
        info.samplerKinds[unit] = IlSamplerKind::Get(IlOpcodeWord(IL_DCLT, instruction.control));
        if (IlSamplerRectangle::Get(IlOpcodeWord(IL_DCLT, instruction.control))) info.rectangleSamplers |= 1u << unit;
        break;
      }
      case IL_DEF: {
        const uint32_t number = instruction.destination.number;
        // The first definition of a constant wins; later ones are read and ignored. The values
        // must be copied now, as the next IL_DEF overwrites them in the reader.
        if (!Has(info.literalMask, number)) info.literals[number] = reader.Literal();
        info.literalMask |= 1u << number;
        break;
      }
      case IL_KILL: info.kills = true; break;
      case IL_TEX:
      case IL_TEXB: info.samplers |= 1u << instruction.Sampler(); break;
      default: break;
    }
    if (instruction.hasDestination && instruction.destination.type == kIlPixelDepth) info.writesDepth = true;
    if (instruction.opcode == IL_DCLI) Describe(instruction.destination, info);
    for (uint32_t i = 0; i < instruction.sourceCount; ++i) Describe(instruction.sources[i], info);
  }
  // Next answers false both at END and on a fault; only the flag tells them apart. A stream that
  // runs out without END has failed in Word.
  return !reader.Failed();
}

float IlCompareWith(uint32_t control) {
  if (IlCompareHalf::Get(control)) return 0.5f;
  constexpr std::array<float, kIlCompareValues> kValues{0.0f, 0.5f, 1.0f, -0.5f, -1.0f};
  // Fields 5 to 7 would index past the table and are held at the last entry, -1. The reader
  // refuses such controls, so this matters only for a control from elsewhere.
  return kValues[std::min<uint32_t>(IlCompareValue::Get(control), kIlCompareValues - 1)];
}

}  // namespace zrv::gl
