// Decoding and checking the tokens of an IL fragment shader, one item at a time; the first pass also gathers the
// resources that the translation will need.
#include "opengl/layers/g3/programs/il_decode.h"

#include <algorithm>

#include "opengl/layers/g3/programs/il_translate.h"

namespace zrv::gl {

namespace g3il {
namespace {

// Each call reads one item at the cursor into the shared IlDecodeState, after clearing the
// previous instruction, and leaves a result code there. The first two items are header words;
// after them an opcode token leads to a skip, a declaration, or a destination followed by its
// sources. The first pass also hands out registers, notes scratch and constant needs, and works
// out how the instructions fall into nodes. A later pass repeats the syntax checks and fills in
// only the instruction. Before it, the cursor, item count, declaring flag and declared sets must
// be rewound, because a repeated declaration is refused in either pass.
constexpr uint32_t kIlOpcodeCount = 88;
constexpr uint32_t kIlLanguage = 1;
constexpr uint32_t kIlPixelKind = 1;

// Operand counts by opcode: -1 for an opcode that is not supported.
constexpr int SourceCount(uint32_t opcode) {
  switch (opcode) {
    // Run returns for these before it decodes operands, so the 0 only marks them as known opcodes.
    case IL_COMMENT:
    case IL_DCL_SAMPLER:
    case IL_END:
    case IL_NOP:
    case IL_DATA_BLOCK:
    case IL_DCL_REGISTER:
    case IL_DEF_LITERAL: return 0;
    case 1:
    case 2:
    case 4:
    case 5:
    case 11:
    case 16:
    case 22:
    case 36:
    case 37:
    case 38:
    case 40:
    case 41:
    case 48:
    case 49:
    case 50:
    case 51:
    case 53:
    case 54:
    case 62:
    case 67:
    case 68:
    case 71:
    case 74:
    case 75:
    case 77:
    case 78:
    case 79:
    case 80:
    case 82:
    case 84:
    case 85:
    case 86:
    case 87: return 1;
    case 3:
    case 17:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 58:
    case 59:
    case 60:
    case 61:
    case 64:
    case 69:
    case 72:
    case 76:
    case 81: return 2;
    case 10:
    case 12:
    case 25:
    case 39:
    case 56:
    case 57: return 3;
    default: return -1;
  }
}

// Opcodes whose expansion goes through T1. An expansion that starts to write T1 must be listed
// here, or needsT1 can stay false for a shader that uses it.
bool NeedsT1(uint32_t opcode) {
  switch (opcode) {
    case 10:
    case 11:
    case 16:
    case 17:
    case 23:
    case 24:
    case 28:
    case 36:
    case 39:
    case 40:
    case 49:
    case 50:
    case 51:
    case 56:
    case 61:
    case 67:
    case 68:
    case 69:
    case 72:
    case 74:
    case 77:
    case 78:
    case 79:
    case 80:
    case 82:
    case 87:
    case 12:
    case 76: return true;
    default: return false;
  }
}

bool IsTexture(uint32_t opcode) { return opcode == IL_KIL || opcode == IL_TEX || opcode == IL_TXB; }

// The count must stay below 32, since a shift by the full width is undefined. Bits(0x00050003, 16,
// 6) gives 5.
uint32_t Bits(uint32_t word, uint32_t low, uint32_t count) { return (word >> low) & ((1u << count) - 1); }

// A number checked against what is accepted, what exceeds the chip and what is invalid.
uint32_t CheckNumber(uint32_t number, uint32_t accepted, uint32_t exceeds, uint32_t overCode = kIlResourcesExceeded) {
  // Both bounds are exclusive: with 32 and 256, number 31 passes, 32 to 255 get overCode, and 256
  // is an invalid stream.
  if (number < accepted) return kIlSuccess;
  return number < exceeds ? overCode : kIlInvalidStream;
}

// Passing this check also keeps the number small enough for the shifts by register number in
// Reads.
uint32_t CheckSourceRegister(uint32_t type, uint32_t number) {
  switch (type) {
    case IL_REG_CONSTANT: return CheckNumber(number, 32, 256);
    case IL_REG_TEMP: return CheckNumber(number, 19, 64);
    case IL_REG_INPUT_A:
    case IL_REG_INPUT_B:
    case IL_REG_TEXCOORD: return CheckNumber(number, 8, 16);
    case IL_REG_FOG:
    case IL_REG_POSITION:
    case IL_REG_POSITION_ALT: return number == 0 ? kIlSuccess : kIlInvalidStream;
    case IL_REG_PRIMARY_COLOR:
    case IL_REG_SECONDARY_COLOR: return CheckNumber(number, 1, 2, kIlNotSupported);
    case 15:
    case 16:
    case 17:
    case 22: return kIlNotSupported;
    default: return kIlInvalidStream;
  }
}

// Runs before DestBit shifts by the number. Temporaries end at 18, so they cannot collide with
// bits 30 and 31, which stand for the outputs.
uint32_t CheckDestRegister(uint32_t type, uint32_t number) {
  switch (type) {
    case IL_REG_TEMP: return CheckNumber(number, 19, 64);
    case IL_REG_COLOR_OUT: return CheckNumber(number, 1, 4, kIlNotSupported);
    case IL_REG_DEPTH_OUT: return number == 0 ? kIlSuccess : kIlInvalidStream;
    default: return kIlInvalidStream;
  }
}

// Short-lived worker for one item: everything that must outlast the call is in the referenced
// state. Its steps answer a code and the first failure ends the item, which relies on kIlSuccess
// being zero in the if conditions.
class Decoder {
 public:
  Decoder(IlDecodeState& d, bool firstPass) : d_(d), first_(firstPass) {}

  uint32_t Run() {
    // Comes before anything can fail, so that an error, a header word or a declaration never
    // leaves the operands of the preceding instruction behind.
    G3ResetIlInstructionState(d_);
    if (d_.item == 0 || d_.item == 1) return Header();
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    ++d_.item;
    if (Bits(token, 28, 4) != 0) return kIlInvalidStream;
    const uint32_t opcode = Bits(token, 0, 16);
    // A number outside 1 to 88 is a malformed stream, while one inside the range that SourceCount
    // does not list is merely unsupported.
    if (opcode == 0 || opcode > kIlOpcodeCount) return kIlInvalidStream;
    const int sources = SourceCount(opcode);
    if (sources < 0) return kIlNotSupported;
    if ((opcode == IL_DIV || opcode == IL_RCP || opcode == IL_RSQ || opcode == IL_REFLECT || opcode == IL_KIL) &&
        Bits(token, 16, 1) != 0) {
      return kIlNotSupported;
    }
    // Destination, Source and the node bookkeeping look at the stored opcode, so it has to be set
    // before they run.
    d_.opcode = opcode;
    d_.opcodeToken = token;

    const bool declaration = opcode == IL_DCL_SAMPLER || opcode == IL_DCL_REGISTER || opcode == IL_DEF_LITERAL;
    if (declaration && !d_.declaring) return kIlInvalidStream;
    // Any other opcode closes the declaration part for good, comments and no-ops included.
    if (!declaration) d_.declaring = false;
    switch (opcode) {
      case IL_COMMENT:
      case IL_DATA_BLOCK: return Skip(opcode == IL_DATA_BLOCK);
      case IL_DCL_SAMPLER: return DeclareSampler();
      case IL_DCL_REGISTER: return DeclareRegister();
      case IL_DEF_LITERAL: return DefineLiteral();
      case IL_END: return End();
      case IL_NOP: return kIlSuccess;
      default: break;
    }
    if (first_) Resources(opcode, token);
    // Settles the sampler's kind and rectangle flag before Indirection consults the flag for the
    // same instruction.
    if (const uint32_t r = first_ ? SamplerUse(opcode, token) : kIlSuccess) return r;
    // A kill has no destination token. Its destType stays kIlNoRegister and its write mask all
    // zero, which DestBit and Indirection take into account.
    if (opcode != IL_KIL) {
      if (const uint32_t r = Destination()) return r;
    }
    d_.operandCount = static_cast<uint32_t>(sources);
    for (uint32_t n = 0; n < d_.operandCount; ++n) {
      if (const uint32_t r = Source(n)) return r;
    }
    // Both steps need the complete operands, and Indirection also the destination's modifiers, so
    // they come last.
    if (first_) {
      if (IsTexture(opcode)) {
        Indirection();
      } else {
        CountPreparations();
      }
    }
    return kIlSuccess;
  }

 private:
  bool Next(uint32_t& token) {
    if (d_.cursor == nullptr || d_.cursor >= d_.end) return false;
    token = *d_.cursor++;
    return true;
  }

  uint32_t Header() {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    // The item count advances even when the word is then refused; it stays put only when the
    // stream has run out.
    if (d_.item++ == 0) {
      if (Bits(token, 9, 23) != 0) return kIlInvalidStream;
      return Bits(token, 0, 8) == kIlLanguage ? kIlSuccess : kIlNotSupported;
    }
    if (Bits(token, 24, 8) != 0) return kIlInvalidStream;
    return Bits(token, 16, 8) == kIlPixelKind ? kIlSuccess : kIlNotSupported;
  }

  uint32_t Skip(bool dataBlock) {
    if (d_.cursor >= d_.end) return kIlInvalidStream;
    // The length word is only peeked at because it counts itself: a length of 3 skips it and two
    // more words. A length of 0 leaves the cursor on that zero word, which the next call rejects
    // as opcode 0.
    const uint32_t length = *d_.cursor;
    if (Bits(length, 16, 16) != 0) return kIlInvalidStream;
    const uint32_t n = Bits(length, 0, 16);
    if (static_cast<size_t>(d_.end - d_.cursor) < n) return kIlInvalidStream;
    d_.cursor += n;
    if (dataBlock) d_.dataBlock = true;
    return kIlSuccess;
  }

  uint32_t DeclareSampler() {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    const uint32_t type = Bits(token, 16, 3);
    if (type == 5) return kIlNotSupported;
    if (type > 5) return kIlInvalidStream;
    const bool rectangle = Bits(token, 19, 1) != 0;
    if (rectangle && type != 2) return kIlNotSupported;
    const uint32_t unit = Bits(token, 20, 8);
    if (unit >= kIlSamplers) return kIlResourcesExceeded;
    if ((d_.samplersDeclared & 1u << unit) != 0) return kIlInvalidStream;
    d_.samplersDeclared |= 1u << unit;
    // The repeat check above runs in both passes; the sampler's kind is recorded in the first
    // alone.
    if (!first_) return kIlSuccess;
    // Type 0 names no dimension, so the kind follows the texture bound to the unit.
    if (type == 0) {
      if ((d_.samplersUsed & 1u << unit) == 0) TakeBoundKind(unit);
    } else {
      d_.samplerKind[unit] = type;
      if (rectangle) MarkRectangle(unit);
    }
    // Marks the unit even if nothing samples it, which keeps SamplerUse from replacing a declared
    // kind with that of the bound texture.
    d_.samplersUsed |= 1u << unit;
    return kIlSuccess;
  }

  uint32_t DeclareRegister() {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    if (Bits(token, 24, 8) != 0) return kIlInvalidStream;
    const uint32_t type = Bits(token, 16, 6), number = Bits(token, 0, 16);
    uint32_t r = kIlSuccess;
    switch (type) {
      case IL_REG_INPUT_A:
      case IL_REG_INPUT_B:
      case IL_REG_TEXCOORD: r = CheckNumber(number, 8, 16, kIlNotSupported); break;
      case IL_REG_FOG:
      case IL_REG_POSITION:
      case IL_REG_POSITION_ALT:
      case IL_REG_PRIMARY_COLOR:
      case IL_REG_SECONDARY_COLOR: r = number == 0 ? kIlSuccess : kIlNotSupported; break;
      case 15:
      case 16:
      case 17:
      case 22: r = kIlNotSupported; break;
      default: r = kIlInvalidStream; break;
    }
    if (r != kIlSuccess) return r;
    if ((d_.declaredNumbers & 1u << number) != 0) return kIlInvalidStream;
    d_.declaredNumbers |= 1u << number;
    // The modifier's content is not used, but it must be consumed or the next call would read it
    // as an opcode.
    if (Bits(token, 22, 1) != 0) {
      uint32_t modifier = 0;
      if (!Next(modifier)) return kIlInvalidStream;
    }
    return kIlSuccess;
  }

  uint32_t DefineLiteral() {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    if (Bits(token, 24, 8) != 0 || Bits(token, 16, 6) != IL_REG_CONSTANT) return kIlInvalidStream;
    const uint32_t number = Bits(token, 0, 16);
    if (const uint32_t r = CheckNumber(number, 32, 256)) return r;
    if (Bits(token, 22, 1) != 0) {
      uint32_t modifier = 0;
      if (!Next(modifier)) return kIlInvalidStream;
    }
    if (d_.end - d_.cursor < 4) return kIlInvalidStream;
    IlLiteral& literal = d_.literals[number];
    // The first definition of a number wins; later ones, and the whole second pass, only step over
    // the four values. Since declarations precede all reads, literals take the lowest constant
    // slots: defining 5 and 2 and then reading 0 gives registers 32, 33 and 34.
    if (first_ && !literal.defined) {
      literal.defined = true;
      for (uint32_t c = 0; c < 4; ++c) literal.value[c] = d_.cursor[c];
      literal.reg = MapConstant(number);
    }
    d_.cursor += 4;
    return kIlSuccess;
  }

  uint32_t End() {
    d_.ended = true;
    if (!first_) return kIlSuccess;
    if (d_.nodeCount > kPixelNodes - 1) return kIlResourcesExceeded;
    // The last node has no successor whose start would fold its count into the maximum, so that
    // happens here.
    d_.maxNodeCoordinates = std::max(d_.maxNodeCoordinates, d_.nodeCoordinates);
    return kIlSuccess;
  }

  void Resources(uint32_t opcode, uint32_t token) {
    // These follow what the expansions read: Lit takes its exponent limit from K1, and HalfAngle
    // its series coefficients from K2 and K3.
    switch (opcode) {
      case IL_EXP:
      case IL_LIT:
      case IL_LN: d_.usesInternalConstant[0] = true; break;
      case IL_REDUCE_PI: d_.usesInternalConstant[1] = true; break;
      case IL_COS:
      case IL_SIN:
      case IL_SINCOS:
      case IL_TAN: d_.usesInternalConstant[1] = d_.usesInternalConstant[2] = true; break;
      default: break;
    }
    if (NeedsT1(opcode)) d_.needsT1 = true;
    const uint32_t relation = IlRelationField::Get(token);
    // Equality needs two opposite compares of one difference, and the first result waits in T2
    // while the second is made. The ordered relations get by with T1.
    if (opcode == IL_MOD || opcode == IL_SGN ||
        ((opcode == IL_CMP || opcode == IL_SET) && (relation == kIlNotEqual || relation == kIlEqual))) {
      d_.needsT2 = true;
    }
    if (opcode == IL_KIL) d_.kills = true;
  }

  uint32_t SamplerUse(uint32_t opcode, uint32_t token) {
    if (opcode != IL_TEX && opcode != IL_TXB) return kIlSuccess;
    const uint32_t unit = Bits(token, 16, 8);
    if (unit >= kIlSamplers) return kIlResourcesExceeded;
    if ((d_.samplersUsed & 1u << unit) == 0) {
      TakeBoundKind(unit);
      d_.samplersUsed |= 1u << unit;
    }
    return kIlSuccess;
  }

  // A unit with nothing bound counts as 1D, and dimensions not listed give kind 0.
  void TakeBoundKind(uint32_t unit) {
    switch (d_.boundDimension[unit]) {
      case -1:
      case 0: d_.samplerKind[unit] = 1; break;
      case 1: d_.samplerKind[unit] = 2; break;
      case 4: d_.samplerKind[unit] = 3; break;
      case 6: d_.samplerKind[unit] = 4; break;
      case 8:
        d_.samplerKind[unit] = 2;
        MarkRectangle(unit);
        break;
      default: d_.samplerKind[unit] = 0; break;
    }
  }

  // Safe to repeat: a unit keeps its first index. Indices are dense in order of discovery, so
  // units 5 and then 2 get 0 and 1, the offsets of their scale constants.
  void MarkRectangle(uint32_t unit) {
    if (d_.rectangle[unit]) return;
    d_.rectangle[unit] = true;
    d_.rectangleIndex[unit] = d_.rectangleCount++;
  }

  uint32_t MapConstant(uint32_t number) {
    if (!d_.constantMapped[number]) {
      d_.constantMapped[number] = true;
      d_.constantRegister[number] = kPixelConstantBit + d_.constantCount++;
    }
    return d_.constantRegister[number];
  }

  // Registers are handed out in order of first appearance, whether read or written; an
  // instruction's destination comes before its sources.
  void MapTemporary(uint32_t number) {
    if (!d_.temporaryMapped[number]) {
      d_.temporaryMapped[number] = true;
      d_.temporaryRegister[number] = kIlFirstTemporary + d_.temporaryCount++;
    }
  }

  uint32_t Destination() {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    if (Bits(token, 24, 8) != 0) return kIlInvalidStream;
    const uint32_t type = Bits(token, 16, 6), number = Bits(token, 0, 16);
    if (const uint32_t r = CheckDestRegister(type, number)) return r;
    if (Bits(token, 23, 1) != 0) return kIlNotSupported;
    d_.destType = type;
    d_.destNumber = number;
    // Without a modifier token the whole register is written; the reset had left the mask at zero.
    d_.writeMask = {1, 1, 1, 1};
    if (first_) {
      if (type == IL_REG_TEMP) MapTemporary(number);
      // A texture instruction's destination enters the sets after its node is settled.
      if (!IsTexture(d_.opcode)) {
        d_.nodeWritten |= DestBit();
        d_.nodeTouched |= DestBit();
      }
      if (type == IL_REG_COLOR_OUT) d_.colorWritten = true;
      if (type == IL_REG_DEPTH_OUT) d_.depthWritten = true;
    }
    if (Bits(token, 22, 1) == 0) return kIlSuccess;
    uint32_t modifier = 0;
    if (!Next(modifier)) return kIlInvalidStream;
    if (Bits(modifier, 13, 19) != 0 || Bits(modifier, 9, 4) > 6) return kIlInvalidStream;
    // Two bits per component, x lowest: 0x25 writes the result to x and y, puts 0.0 in z and
    // leaves w alone.
    for (uint32_t c = 0; c < 4; ++c) d_.writeMask[c] = Bits(modifier, 2 * c, 2);
    d_.saturate = Bits(modifier, 8, 1) != 0;
    d_.shift = Bits(modifier, 9, 4);
    return kIlSuccess;
  }

  uint32_t Source(uint32_t n) {
    uint32_t token = 0;
    if (!Next(token)) return kIlInvalidStream;
    if (Bits(token, 24, 8) != 0) return kIlInvalidStream;
    const uint32_t type = Bits(token, 16, 6), number = Bits(token, 0, 16);
    if (const uint32_t r = CheckSourceRegister(type, number)) return r;
    if (Bits(token, 23, 1) != 0) return kIlNotSupported;
    IlSourceOperand& s = d_.sources[n];
    s.type = type;
    s.number = number;
    if (first_) Reads(s);
    if (Bits(token, 22, 1) == 0) return kIlSuccess;
    uint32_t modifier = 0;
    if (!Next(modifier)) return kIlInvalidStream;
    // Each component has four bits, three for the selector and the top one for negation. 0x3210 is
    // the plain register, and 0xB210 the same with w negated.
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t selector = Bits(modifier, 4 * c, 3);
      if (selector > kIlSelectOne) return kIlInvalidStream;
      s.swizzle[c] = selector;
      s.negate[c] = Bits(modifier, 4 * c + 3, 1) != 0;
    }
    s.invert = Bits(modifier, 16, 1) != 0;
    s.bias = Bits(modifier, 17, 1) != 0;
    s.times2 = Bits(modifier, 18, 1) != 0;
    s.sign = Bits(modifier, 19, 1) != 0;
    s.absolute = Bits(modifier, 20, 1) != 0;
    s.divide = Bits(modifier, 21, 3);
    if (s.divide == 4) return d_.opcode == IL_TEX || d_.opcode == IL_TXB ? kIlNotSupported : kIlInvalidStream;
    if (s.divide > 4) return kIlInvalidStream;
    if (first_ && s.divide != 0) d_.needsDivide = true;
    // The sign is worked out with comparisons, whose expansions use both scratch temporaries.
    if (first_ && s.sign) d_.needsT1 = d_.needsT2 = true;
    return kIlSuccess;
  }

  void Reads(const IlSourceOperand& s) {
    switch (s.type) {
      case IL_REG_CONSTANT: MapConstant(s.number); break;
      case IL_REG_TEMP:
        MapTemporary(s.number);
        // Only ALU reads count as touches. A texture instruction's own coordinate is tested
        // against nodeWritten in Indirection instead.
        if (!IsTexture(d_.opcode)) d_.nodeTouched |= 1u << s.number;
        break;
      case IL_REG_INPUT_A: d_.inputAUsed |= 1u << s.number; break;
      case IL_REG_INPUT_B: d_.inputBUsed |= 1u << s.number; break;
      case IL_REG_TEXCOORD: d_.texCoordUsed |= 1u << s.number; break;
      case IL_REG_FOG: d_.fogRead = true; break;
      case IL_REG_POSITION:
      case IL_REG_POSITION_ALT: d_.positionRead = true; break;
      case IL_REG_PRIMARY_COLOR: d_.primaryRead = true; break;
      case IL_REG_SECONDARY_COLOR: d_.secondaryRead = true; break;
      default: break;
    }
  }

  // Counts operands that must first be computed into a temporary. The total runs over the whole
  // shader and stops at 3, the most one instruction can have, so it is an upper bound for any
  // single one. Absolute value and a negated w do not count because an argument can express them:
  // (-x, -y, -z, w) needs no preparation, (-x, y, z, w) does.
  void CountPreparations() {
    for (uint32_t n = 0; n < d_.operandCount && d_.preparations < 3; ++n) {
      const IlSourceOperand& s = d_.sources[n];
      const bool uniform = s.negate[0] == s.negate[1] && s.negate[1] == s.negate[2];
      if (!G3IsNativeRgbSwizzle(d_, n) || s.invert || s.bias || s.times2 || s.sign || !uniform || s.divide != 0) {
        ++d_.preparations;
      }
    }
  }

  // Decides whether a texture instruction fits the current node. A node runs its texture
  // instructions before its ALU code, so a coordinate computed in this node is not ready yet, and
  // a destination its ALU code has used would be overwritten too early. After ADD r1 a lookup at
  // r1 opens a new node; so does a lookup into r2 after an ADD that read r2.
  void Indirection() {
    const IlSourceOperand& c = d_.sources[0];
    const bool position = c.type == IL_REG_POSITION || c.type == IL_REG_POSITION_ALT;
    const bool coordinateWritten = c.type == IL_REG_TEMP && (d_.nodeWritten & 1u << c.number) != 0;
    const bool destTouched = (d_.nodeTouched & DestBit()) != 0;
    // The window position is converted by ALU code of the first node, so a lookup with it can
    // start in the second at the earliest.
    if ((d_.nodeCount == 1 && position) || coordinateWritten || destTouched) {
      d_.maxNodeCoordinates = std::max(d_.maxNodeCoordinates, d_.nodeCoordinates);
      d_.nodeCoordinates = 0;
      ++d_.nodeCount;
      d_.nodeWritten = d_.nodeTouched = 0;
    }
    // Entered after the sets may have been cleared, so it belongs to the node that the instruction
    // really runs in. A later lookup that uses this result as its coordinate then opens another
    // node.
    d_.nodeWritten |= DestBit();
    const bool identity = G3IsIdentitySwizzle(d_, 0);
    // Direct means that the instruction needs no temporary of its own for an adjusted coordinate
    // or an intermediate result. The kill has its own test because its zero write mask would fail
    // the other one.
    bool direct = false;
    if (d_.opcode == IL_KIL) {
      direct = identity && !c.absolute && !c.sign && c.divide == 0 && c.type != IL_REG_CONSTANT && !c.invert &&
               !c.bias && !c.times2 && !c.negate[0] && !c.negate[1] && !c.negate[2] && !c.negate[3];
    } else {
      const auto& m = d_.writeMask;
      // Division by w is free for IL_TEX alone. A rectangle texture needs its coordinate scaled,
      // and a clamp, shift or partial mask needs the result moved afterwards.
      direct = identity && !c.absolute && !c.sign && !c.invert && !c.bias && !c.times2 && !c.negate[0] &&
               !c.negate[1] && !c.negate[2] && !c.negate[3] &&
               (c.divide == 0 || (d_.opcode == IL_TEX && c.divide == kIlDivideW)) &&
               !d_.rectangle[Bits(d_.opcodeToken, 16, 4)] && c.type != IL_REG_CONSTANT && !d_.saturate &&
               d_.shift == 0 && m[0] == 1 && m[1] == 1 && m[2] == 1 && m[3] == 1;
    }
    if (!direct) ++d_.nodeCoordinates;
    // A result that is moved into its destination is written by ALU code of the node.
    const auto& mask = d_.writeMask;
    // The kill is excluded because its zero mask would look like a partial write.
    if (d_.opcode != IL_KIL &&
        (d_.saturate || d_.shift != 0 || mask[0] != 1 || mask[1] != 1 || mask[2] != 1 || mask[3] != 1)) {
      d_.nodeTouched |= DestBit();
    }
  }

  // The destination in the node sets: a temporary by its number, the outputs as the two highest bits.
  uint32_t DestBit() const {
    switch (d_.destType) {
      case IL_REG_TEMP: return 1u << d_.destNumber;
      case IL_REG_COLOR_OUT: return 1u << 30;
      case IL_REG_DEPTH_OUT: return 1u << 31;
      default: return 0;
    }
  }

  IlDecodeState& d_;
  bool first_;
};

}  // namespace
}  // namespace g3il

// Clears only the instruction in hand. The stream position, register maps and first-pass totals
// survive from item to item.
void G3ResetIlInstructionState(IlDecodeState& decode) {
  decode.opcode = 0;
  decode.opcodeToken = 0;
  decode.destType = g3il::kIlNoRegister;
  decode.destNumber = 0;
  decode.writeMask = {};
  decode.saturate = false;
  decode.shift = 0;
  decode.operandCount = 0;
  decode.sources = {};
}

// Handles a single item; the caller repeats it until the result is a failure or ended is set,
// since nothing here stops a call after the end.
void G3DecodeIlInstruction(IlDecodeState& decode, bool firstPass) {
  decode.result = g3il::Decoder(decode, firstPass).Run();
}

}  // namespace zrv::gl
