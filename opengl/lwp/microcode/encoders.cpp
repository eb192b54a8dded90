/*
 * Packs one compiled instruction into the bit fields of a microcode slot. EmitMicrocode picks an
 * encoder by the instruction's kind and, for arithmetic, moves and exports, by whether it goes
 * into the vector or the scalar half. An arithmetic slot has three source fields: the vector half
 * reads the first two, and the third serves either the scalar half or a vector operation with
 * three sources. Predicate, export, addressing and constant flags belong to the slot as a whole,
 * so an encoder for one half must not undo what the other half wrote. Several flags, negate among
 * them, are set here but not cleared, so the slot has to arrive with them at 0.
 */
#include "opengl/lwp/microcode/encoders.h"

#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/microcode/opcode_map.h"

namespace zrv::gl::microcode {

namespace {

using Slot = std::span<std::byte>;

constexpr uint32_t kColorFogExportRegister = 16;
constexpr uint32_t kPositionExportRegister = 62;
// A pixel program's depth leaves apart from its colour, which takes export register 0.
constexpr uint32_t kDepthExportRegister = 61;

// Position and depth each have one fixed export register, whatever number the operand carries. For
// other files the given number is used as it stands.
uint32_t ExportRegister(const Operand& destination, uint32_t number) {
  switch (CanonicalFile(destination.file)) {
    case kFileEP: return kPositionExportRegister;
    case kFileEZ: return kDepthExportRegister;
    default: return number;
  }
}

// Guards the uses of Number on sources: a negative number would turn into a huge unsigned one. A
// source that fails this test leaves its operand field untouched.
bool Written(const Operand& source) { return source.linked && source.number >= 0; }

uint32_t Number(const Operand& operand) { return static_cast<uint32_t>(operand.number); }

// Each lane's two bits hold the distance from the lane to the component it reads, modulo 4, so the
// identity order encodes as 0. Reading x in all four lanes gives distances 0, 3, 2 and 1, which
// pack to 0x6C; the reversed order 3, 2, 1, 0 gives 3, 1, 3, 1, or 0x77.
uint32_t SwizzleOf(const std::array<uint32_t, 4>& components) {
  uint32_t swizzle = 0;
  for (uint32_t i = 0; i < 4; ++i) swizzle |= ((components[i] - i) & 3) << (2 * i);
  return swizzle;
}

// Write mask bit i for each component whose code is `code`.
uint32_t MaskOf(const Operand& destination, uint32_t code) {
  // If the first and third components carry the code, the mask is 0b0101. Components with a
  // different code are left out, which lets EncodeLoadZeroOne split one destination between two
  // halves.
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (destination.components[i] == code) mask |= 1u << i;
  }
  return mask;
}

void SetPredicate(Slot slot, PredicateMode mode) {
  constexpr uint32_t kBits[] = {0b00, 0b10, 0b11};
  // The mode's numeric value is the index, so this table has to follow the order of PredicateMode.
  // The modulo keeps a value beyond the table from reading past it.
  alu::kPredicate.Set(slot, kBits[static_cast<uint32_t>(mode) % 3]);
}

// A scalar half alone in its slot would otherwise run where its branch does not; one that shares the slot shares the
// vector half's mode, as both come from one block.
void SetScalarPredicate(Slot slot, PredicateMode mode) {
  // Skipping the write for kAlways matters: SetPredicate would store 0 and wipe out a predicate
  // that the vector half had already put into the shared field.
  if (mode != PredicateMode::kAlways) SetPredicate(slot, mode);
}

// Sets the bit for a destination outside the temporaries but does not clear it otherwise, so a
// half that writes a temporary leaves the other half's export bit alone.
void SetExportBit(Slot slot, const Operand& destination) {
  if (CanonicalFile(destination.file) != kFileR) alu::kExport.Set(slot, 1);
}

void MarkLiteral(Slot slot, const Operand& source) {
  if (IsMarked(source)) alu::kConstantAddressing.Set(slot, alu::kLiteralAddressing);
}

// Counts the constant sources of one instruction, which take their relative bits in source order.
class ConstantSources {
 public:
  // The first call gives the first constant's bit, and later calls give the second's. Temporaries
  // must not call this, or a constant after them would take the wrong bit.
  const Field& NextRelative() { return count_++ == 0 ? alu::kFirstConstantRelative : alu::kSecondConstantRelative; }
  // Stays false when the instruction has no constant source. An absolute value on a later constant
  // is not recorded.
  bool FirstIsAbsolute() const { return firstAbsolute_; }
  // Has to run before NextRelative for the same source, because NextRelative raises the count that
  // tells whether this constant is the first.
  void Note(const Operand& source) {
    if (count_ == 0) firstAbsolute_ = source.absolute;
  }

 private:
  uint32_t count_ = 0;
  bool firstAbsolute_ = false;
};

// The operand byte and select bit of one source, with the addressing bits it needs; returns the operand byte.
uint32_t EncodeOperand(Slot slot, const Operand& source, const alu::SourceFields& fields, ConstantSources& constants,
                       bool scalarEncoder) {
  uint32_t byte = Number(source) & 0xff;
  // A temporary carries its absolute value in its own operand byte. A constant has no such bit
  // there; Note records the request, and the vector encoder turns it into a flag for the slot.
  if (!IsConstantFile(source.file)) {
    if (source.absolute) byte |= alu::kOperandAbsolute;
    fields.select.Set(slot, 1);
    if (source.indexMode == IndexMode::kA0) {
      byte |= alu::kOperandRelative;
      // Only the scalar encoders, which pass scalarEncoder as true, raise the slot's a0 bit for a
      // relative temporary. For vector sources the bit in the operand byte is all that is written.
      if (scalarEncoder) alu::kRelativeA0.Set(slot, 1);
    }
  } else {
    fields.select.Set(slot, 0);
    constants.Note(source);
    const Field& relative = constants.NextRelative();
    // Both relative kinds set the same bit in the byte and the same constant bit; kRelativeA0
    // tells them apart, 1 for a0 and 0 for the loop index. As that field is one per slot, relative
    // constants in one slot have to agree on the kind.
    if (source.indexMode == IndexMode::kA0) {
      byte |= alu::kOperandRelative;
      relative.Set(slot, 1);
      alu::kRelativeA0.Set(slot, 1);
    } else if (source.indexMode == IndexMode::kLoopIndex) {
      byte |= alu::kOperandRelative;
      relative.Set(slot, 1);
      alu::kRelativeA0.Set(slot, 0);
    }
    MarkLiteral(slot, source);
  }
  return byte;
}

void EncodeVectorSource(Slot slot, const Operand& source, const alu::SourceFields& fields, ConstantSources& constants) {
  fields.operand.Set(slot, EncodeOperand(slot, source, fields, constants, false));
  fields.swizzle.Set(slot, SwizzleOf(source.components));
  if (source.negate) fields.negate.Set(slot, 1);
}

// Writes the whole destination byte, with the relative flag as part of it, so anything that shares
// bits with the byte has to be set after this call.
void SetVectorDestination(Slot slot, const Instruction& instruction) {
  const Operand& destination = instruction.destination;
  uint32_t byte = Number(destination);
  if (destination.indexMode == IndexMode::kA0) byte |= alu::kOperandRelative;
  alu::kVectorDestByte.Set(slot, byte);
  alu::kVectorMask.Set(slot, MaskOf(destination, kComponentWritten));
  alu::kVectorClamp.Set(slot, instruction.clamp);
}

// The ALU encoder also addresses the scalar destination through a0 in the word's addressing bit; a move does not.
void SetScalarDestination(Slot slot, const Instruction& instruction, bool addressingBit) {
  const Operand& destination = instruction.destination;
  uint32_t byte = Number(destination);
  if (destination.indexMode == IndexMode::kA0) {
    byte |= alu::kOperandRelative;
    if (addressingBit) alu::kRelativeA0.Set(slot, 1);
  }
  alu::kScalarDestByte.Set(slot, byte);
  alu::kScalarMask.Set(slot, MaskOf(destination, kComponentWritten));
  alu::kScalarClamp.Set(slot, instruction.clamp);
}

// The scalar operation's first operand is counted from w, its second from x.
uint32_t ScalarSwizzle(uint32_t first, uint32_t second) { return (((first - 3) & 3) << 6) | (second & 3); }

void EncodeAluVector(Slot slot, const Instruction& instruction) {
  // The counter lives for one instruction, so constants are numbered across its sources: with a
  // constant, a temporary and a constant, the third source takes the second constant's bits.
  ConstantSources constants;
  uint32_t sources = OperandSourceCount(instruction);
  for (uint32_t k = 0; k < sources && k < 3; ++k) {
    const alu::SourceFields& fields = alu::kSources[k];
    if (k == 2) alu::kScalarMask.Set(slot, 0);  // A third source leaves none for the scalar half.
    // A source that is not written keeps select 0. For a written temporary EncodeOperand raises it
    // to 1 again.
    fields.select.Set(slot, 0);
    if (Written(instruction.sources[k])) EncodeVectorSource(slot, instruction.sources[k], fields, constants);
  }
  alu::kVectorOpcode.Set(slot, HardwareOpcode(instruction.opcode));
  SetPredicate(slot, instruction.predicate);
  SetVectorDestination(slot, instruction);
  // Comes after SetVectorDestination, whose byte covers this flag's bit and would clear it.
  if (constants.FirstIsAbsolute()) alu::kConstantAbsolute.Set(slot, 1);
  SetExportBit(slot, instruction.destination);
}

// Both operands of a scalar operation go through the single third source field: one register, from
// which the swizzle picks two components. Two written operands therefore have to name the same
// register and file, since the second operand's byte replaces the first's.
void EncodeAluScalar(Slot slot, const Instruction& instruction) {
  const alu::SourceFields& fields = alu::kSources[2];
  ConstantSources constants;
  uint32_t sources = OperandSourceCount(instruction);
  uint32_t absolute = 0;
  for (uint32_t k = 0; k < sources && k < 2; ++k) {
    const Operand& source = instruction.sources[k];
    if (!Written(source)) continue;
    uint32_t byte = EncodeOperand(slot, source, fields, constants, true);
    absolute |= byte & alu::kOperandAbsolute;
    // The absolute bit is gathered over both operands, because this write replaces the previous
    // byte. If the first operand is absolute and the second is not, the bit still survives. Negate
    // likewise holds for the shared register once either operand asks for it.
    fields.operand.Set(slot, byte | absolute);
    if (source.negate) fields.negate.Set(slot, 1);
  }
  // An operation with one source gives its unused second operand component 0, which adds nothing
  // to the swizzle.
  uint32_t second = sources >= 2 ? instruction.sources[1].components[0] : 0;
  // The first operand lands in the top two bits and the second in the bottom two. Components 1 and
  // 2 give ((1 - 3) & 3) << 6 | 2, which is 130; components 3 and 0 give 0.
  fields.swizzle.Set(slot, ScalarSwizzle(instruction.sources[0].components[0], second));
  alu::kScalarOpcode.Set(slot, HardwareOpcode(instruction.opcode));
  SetScalarDestination(slot, instruction, true);
  SetExportBit(slot, instruction.destination);
  SetScalarPredicate(slot, instruction.predicate);
}

// A vector move is the idle operation of its source with itself. A constant takes its absolute value only as the
// first constant source, so the second copy stays signed: the maximum of |c| and c is |c|, and the minimum of -|c|
// and -c is -|c|.
uint32_t MoveVectorOpcode(const Operand& source) {
  // A temporary does not need the minimum: its absolute and negate bits go into both source
  // fields, so both copies are already the same value and the maximum returns it.
  if (Written(source) && IsConstantFile(source.file) && source.absolute && source.negate) return alu::kMinVectorOpcode;
  return alu::kIdleVectorOpcode;
}

// The absolute value of a moved source: a temporary's in its operand byte, a constant's in the instruction's flag.
uint32_t MoveAbsolute(Slot slot, const Operand& source, uint32_t byte) {
  if (!source.absolute) return byte;
  if (IsConstantFile(source.file)) {
    alu::kConstantAbsolute.Set(slot, 1);
    return byte;
  }
  return byte | alu::kOperandAbsolute;
}

// Puts one source into the first two source fields, so that the operation sees the same value
// twice. The third field stays free for a scalar half in the same slot.
void EncodeMoveVector(Slot slot, const Instruction& instruction) {
  const Operand& source = instruction.sources[0];
  if (Written(source)) {
    uint32_t byte = Number(source) & 0xff;
    bool constant = IsConstantFile(source.file);
    byte = MoveAbsolute(slot, source, byte);
    if (constant && source.indexMode != IndexMode::kDirect) {
      byte |= alu::kOperandRelative;
      // The constant is read twice, as first and as second constant source, so both relative bits
      // are needed. With one of them missing, one copy would read the register without the index
      // and the result would be the larger of two different values.
      alu::kFirstConstantRelative.Set(slot, 1);
      alu::kSecondConstantRelative.Set(slot, 1);
      if (source.indexMode == IndexMode::kA0) alu::kRelativeA0.Set(slot, 1);
    }
    for (uint32_t k = 0; k < 2; ++k) {
      const alu::SourceFields& fields = alu::kSources[k];
      fields.select.Set(slot, !constant);
      fields.operand.Set(slot, byte);
      fields.swizzle.Set(slot, SwizzleOf(source.components));
      if (source.negate) fields.negate.Set(slot, 1);
    }
    if (constant) MarkLiteral(slot, source);
  }
  alu::kVectorOpcode.Set(slot, MoveVectorOpcode(source));
  SetPredicate(slot, instruction.predicate);
  SetVectorDestination(slot, instruction);
  // The destination byte shares its top bit with the constant's absolute flag.
  if (Written(source) && source.absolute && IsConstantFile(source.file)) alu::kConstantAbsolute.Set(slot, 1);
}

// The scalar form of the move: one register in the third source field, with the same component
// selected for both operands, so the operation returns its input. For component 0 the swizzle is
// 64.
void EncodeMoveScalar(Slot slot, const Instruction& instruction) {
  const alu::SourceFields& fields = alu::kSources[2];
  const Operand& source = instruction.sources[0];
  if (Written(source)) {
    ConstantSources constants;
    fields.operand.Set(slot, EncodeOperand(slot, source, fields, constants, true));
    if (source.negate) fields.negate.Set(slot, 1);
  }
  fields.swizzle.Set(slot, ScalarSwizzle(source.components[0], source.components[0]));
  alu::kScalarOpcode.Set(slot, alu::kIdleScalarOpcode);
  SetScalarDestination(slot, instruction, false);
  SetScalarPredicate(slot, instruction.predicate);
}

// An export is a "max" of its source with itself, into an export register.
void EncodeExportScalar(Slot slot, const Instruction& instruction) {
  const alu::SourceFields& fields = alu::kSources[2];
  const Operand& source = instruction.sources[0];
  if (Written(source)) {
    // Encodes the source by hand instead of through EncodeOperand, so index modes are not looked
    // at here and the export writes no relative bits.
    fields.select.Set(slot, !IsConstantFile(source.file));
    uint32_t byte = Number(source);
    if (source.absolute && !IsConstantFile(source.file)) byte |= alu::kOperandAbsolute;
    fields.operand.Set(slot, byte);
    if (source.negate) fields.negate.Set(slot, 1);
  }
  fields.swizzle.Set(slot, ScalarSwizzle(source.components[0], source.components[0]));
  alu::kScalarOpcode.Set(slot, alu::kIdleScalarOpcode);
  alu::kScalarClamp.Set(slot, instruction.clamp);
  alu::kScalarMask.Set(slot, MaskOf(instruction.destination, kComponentWritten));
  // The fixed registers for position and depth replace the operand's number here; the mask still
  // comes from the destination's components.
  alu::kScalarDest.Set(slot, ExportRegister(instruction.destination, Number(instruction.destination)));
  alu::kExport.Set(slot, 1);
  SetScalarPredicate(slot, instruction.predicate);
}

// Shared by the plain vector export and the colour half of the fog export. Without a written
// source it changes nothing in the slot.
void EncodeExportVectorSource(Slot slot, const Operand& source) {
  if (!Written(source)) return;
  for (uint32_t k = 0; k < 2; ++k) {
    const alu::SourceFields& fields = alu::kSources[k];
    fields.select.Set(slot, !IsConstantFile(source.file));
    // MoveAbsolute runs once for each copy. A temporary gets the bit in both bytes; for a constant
    // the second call sets the same slot flag again, which does no harm.
    fields.operand.Set(slot, MoveAbsolute(slot, source, Number(source)));
    fields.swizzle.Set(slot, SwizzleOf(source.components));
    if (source.negate) fields.negate.Set(slot, 1);
  }
}

void EncodeExportVector(Slot slot, const Instruction& instruction) {
  const Operand& destination = instruction.destination;
  EncodeExportVectorSource(slot, instruction.sources[0]);
  alu::kVectorOpcode.Set(slot, MoveVectorOpcode(instruction.sources[0]));
  alu::kConstantAddressing.Set(slot, 0);
  SetPredicate(slot, instruction.predicate);
  // Exports to the colour file are clamped even when the instruction does not ask for it. Exports
  // to other files follow the instruction's own flag.
  alu::kVectorClamp.Set(slot, instruction.clamp || CanonicalFile(destination.file) == kFileEC);
  alu::kVectorMask.Set(slot, MaskOf(destination, kComponentWritten));
  alu::kVectorDest.Set(slot, ExportRegister(destination, Number(destination)));
  alu::kExport.Set(slot, 1);
}

// Colour from source 1 in the vector half and the fog factor from source 2 in the scalar half, into one register.
// A constant fog factor is the slot's first constant, and so can take the absolute value, only when the colour
// comes from a temporary.
void EncodeFogColorExport(Slot slot, const Instruction& instruction) {
  const Operand& color = instruction.sources[0];
  const Operand& fog = instruction.sources[1];
  const alu::SourceFields& fogFields = alu::kSources[2];
  const bool constantFog = Written(fog) && IsConstantFile(fog.file);
  if (Written(fog)) {
    fogFields.select.Set(slot, !constantFog);
    uint32_t byte = Number(fog);
    if (fog.absolute && !constantFog) byte |= alu::kOperandAbsolute;
    fogFields.operand.Set(slot, byte);
    // The vector form of the swizzle works here because the scalar operands use only its top and
    // bottom lanes. With the fog factor's component repeated in all four places, those lanes match
    // ScalarSwizzle: for component 0 this gives 0x6C, whose top pair is 1 and bottom pair 0, as in
    // 0x40.
    fogFields.swizzle.Set(slot, SwizzleOf(fog.components));
    if (fog.negate) fogFields.negate.Set(slot, 1);
  }
  alu::kScalarOpcode.Set(slot, alu::kIdleScalarOpcode);
  alu::kScalarClamp.Set(slot, 1);
  alu::kScalarDest.Set(slot, kColorFogExportRegister);
  // The scalar half writes with its full mask, while the colour half below takes its mask from the
  // destination.
  alu::kScalarMask.Set(slot, alu::kScalarMask.Max());

  EncodeExportVectorSource(slot, color);
  alu::kVectorOpcode.Set(slot, MoveVectorOpcode(color));
  alu::kConstantAddressing.Set(slot, 0);
  SetPredicate(slot, instruction.predicate);
  alu::kVectorClamp.Set(slot, 1);
  alu::kVectorMask.Set(slot, MaskOf(instruction.destination, kComponentWritten));
  alu::kVectorDest.Set(slot, kColorFogExportRegister);
  alu::kExport.Set(slot, 1);
  const bool constantColor = Written(color) && IsConstantFile(color.file);
  if (constantFog && fog.absolute && !constantColor) alu::kConstantAbsolute.Set(slot, 1);
  // Must follow the write of 0 to the addressing field above, which would otherwise erase the
  // literal mark of the fog factor.
  if (Written(fog)) MarkLiteral(slot, fog);
}

// Reads the destination register itself: "sub x, x" gives 0 and "sete" of a register with itself gives 1.
void EncodeLoadZeroOne(Slot slot, Instruction& instruction) {
  const Operand& destination = instruction.destination;
  uint32_t number = Number(destination);
  const alu::SourceFields& scalarSource = alu::kSources[2];
  alu::kScalarOpcode.Set(slot, HardwareOpcode(SUB));
  scalarSource.select.Set(slot, 1);
  scalarSource.operand.Set(slot, number);
  // Both operands of the subtraction select component 0 of the same register, so one scalar result
  // serves all the components that are to become 0.
  scalarSource.swizzle.Set(slot, ScalarSwizzle(0, 0));
  alu::kScalarDest.Set(slot, number);
  // A component has one code, so the zero mask here and the one mask of the vector half cannot
  // overlap. For a destination of zero, one, zero, one they are 0b0101 and 0b1010.
  alu::kScalarMask.Set(slot, MaskOf(destination, kComponentZero));

  alu::kVectorOpcode.Set(slot, HardwareOpcode(SETE_V));
  for (uint32_t k = 0; k < 2; ++k) {
    alu::kSources[k].select.Set(slot, 1);
    alu::kSources[k].operand.Set(slot, number);
    alu::kSources[k].swizzle.Set(slot, 0);
  }
  alu::kVectorDest.Set(slot, number);
  alu::kVectorMask.Set(slot, MaskOf(destination, kComponentOne));
  // Both halves are taken, so the next instruction needs a slot of its own.
  instruction.coIssued = false;
}

// Writes both fields in each case: kAlways clears both, kWhereTrue sets both, and another mode
// leaves the condition at 0 with the predicate on.
void SetFetchPredicate(Slot slot, PredicateMode mode) {
  fetch::kPredicated.Set(slot, mode != PredicateMode::kAlways);
  fetch::kPredicateCondition.Set(slot, mode == PredicateMode::kWhereTrue);
}

// Destination codes of a fetch name the component each result lane takes; `own` gives the select for code 0.
uint32_t FetchDestSwizzle(const Operand& destination, bool ownForZero) {
  // Each lane takes three bits. Codes 0, 5, 6, 7 give selects 0, 1, 2, 3, packed as 0x688. Four
  // codes of 0 give the same 0x688 when `ownForZero` is set, and 0 when it is not.
  uint32_t swizzle = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t select;
    switch (destination.components[i]) {
      case 1: select = fetch::kSelectUnwritten; break;
      case 2: select = fetch::kSelectZero; break;
      case 3: select = fetch::kSelectOne; break;
      case 5: select = 1; break;
      case 6: select = 2; break;
      case 7: select = 3; break;
      case 0: select = ownForZero ? i : 0; break;
      default: select = 0; break;
    }
    swizzle |= select << (3 * i);
  }
  return swizzle;
}

// How each data type of a vertex stream is fetched; kKeep leaves the field as it is.
constexpr int8_t kKeep = -1;
constexpr int8_t kFromSigned = 2;        // The stream's signed flag.
constexpr int8_t kUnlessNormalized = 2;  // Integer unless the stream is normalized.

// One row of the table below. The fields are signed so that kKeep, which is -1, fits beside the
// real values.
struct StreamFormat {
  int8_t format;
  int8_t isSigned;
  int8_t integer;
};

constexpr int8_t Format(DataFormat format) { return static_cast<int8_t>(format); }

// These are the data types of rows 19 and 20 in the table below and have to move with them.
constexpr uint32_t kByteStream = 19, kShortStream = 20;

// The row's position is the stream's data type, so rows cannot be reordered or removed. The value
// 2 is special in the last two columns: it means that the stream's own flags decide.
constexpr StreamFormat kStreamFormats[] = {
    {Format(DataFormat::k32Float), 0, kKeep},                        // 0
    {Format(DataFormat::k32Float), 0, kKeep},                        // 1
    {Format(DataFormat::k32Float), 0, kKeep},                        // 2
    {Format(DataFormat::k32Float), 0, kKeep},                        // 3
    {Format(DataFormat::k8888), 0, 0},                               // 4
    {Format(DataFormat::k8888), 0, 1},                               // 5
    {Format(DataFormat::k1616), 1, 1},                               // 6
    {Format(DataFormat::k1616), 1, 1},                               // 7
    {Format(DataFormat::k8888), 0, 0},                               // 8
    {Format(DataFormat::k1616), 1, 0},                               // 9
    {Format(DataFormat::k1616), 1, 0},                               // 10
    {Format(DataFormat::k1616), 0, 0},                               // 11
    {Format(DataFormat::k1616), 0, 0},                               // 12
    {Format(DataFormat::k1616Float), 0, kKeep},                      // 13
    {Format(DataFormat::k1616Float), 0, kKeep},                      // 14
    {Format(DataFormat::k2101010), 0, 0},                            // 15
    {Format(DataFormat::k2101010), 1, 1},                            // 16
    {Format(DataFormat::k32Float), 0, kKeep},                        // 17
    {Format(DataFormat::k1616Float), 0, kKeep},                      // 18
    {Format(DataFormat::k8888), kFromSigned, kUnlessNormalized},     // 19
    {Format(DataFormat::k1616), kFromSigned, kUnlessNormalized},     // 20
    {kKeep, kKeep, kKeep},                                           // 21
    {Format(DataFormat::k2101010), kFromSigned, kUnlessNormalized},  // 22
};

void SetStreamFormat(Slot slot, const VertexStream& stream) {
  // A data type beyond the table starts and stays with kKeep in all columns, so none of the three
  // fields is written.
  StreamFormat row{kKeep, kKeep, kKeep};
  if (stream.dataType < std::size(kStreamFormats)) row = kStreamFormats[stream.dataType];
  // Sixteen-bit elements of three or four components lie in two words, which one fetch reads as four halves.
  if (row.format == Format(DataFormat::k1616) && stream.dataType == kShortStream && stream.components > 2) {
    row.format = Format(DataFormat::k16161616);
  }
  if (row.format != kKeep) fetch::kDataFormat.Set(slot, static_cast<uint32_t>(row.format));
  if (row.isSigned == kFromSigned) {
    fetch::kSigned.Set(slot, stream.isSigned);
  } else if (row.isSigned != kKeep) {
    fetch::kSigned.Set(slot, static_cast<uint32_t>(row.isSigned));
  }
  if (row.integer == kUnlessNormalized) {
    fetch::kInteger.Set(slot, !stream.normalized);
  } else if (row.integer != kKeep) {
    // Float rows use kKeep in this column and so do not touch the integer field.
    fetch::kInteger.Set(slot, static_cast<uint32_t>(row.integer));
  }
}

void EncodeVertexFetch(Slot slot, const Instruction& instruction, std::span<const VertexStream> streams) {
  uint32_t streamNumber = instruction.ownWords[0];
  uint32_t element = instruction.ownWords[1];
  // A stream number outside the list falls back to a default stream for format, stride and offset.
  // The fetch is still written, and its constant field keeps the requested number.
  VertexStream stream{};
  if (streamNumber < streams.size()) stream = streams[streamNumber];

  fetch::kExponentAdjust.Set(slot, 0);
  SetStreamFormat(slot, stream);
  fetch::kGlConvention.Set(slot, 0);

  fetch::kOpcode.Set(slot, fetch::kVertexFetch);
  if (Written(instruction.sources[0])) fetch::kSource.Set(slot, Number(instruction.sources[0]));
  fetch::kSourceMode.Set(slot, 0);
  fetch::kDest.Set(slot, Number(instruction.destination));
  fetch::kDestRelative.Set(slot, 0);
  fetch::kFetchValid.Set(slot, 1);
  fetch::kConstant.Set(slot, streamNumber);
  fetch::kConstantSelect.Set(slot, 0);
  fetch::kSourceComponent.Set(slot, 0);
  uint32_t swizzle = FetchDestSwizzle(instruction.destination, false);
  // Fewer than four bytes, or three shorts, are widened with zeros up to the fourth place; GL gives the missing
  // fourth component 1. Two shorts or fewer are fetched as a pair, whose fourth element is 1 already.
  constexpr uint32_t kFourthShift = 9, kSelectMask = 7, kFourthElement = 3;
  const bool widened = stream.dataType == kByteStream || stream.dataType == kShortStream;
  // Only a fourth lane that selects the fourth element is replaced. With 0x688 that lane holds 3,
  // so it is cleared to leave 0x088 and then gets the select for one; a lane that asks for another
  // element or a fixed value stays as it was.
  if (widened && stream.components < 4 && (swizzle >> kFourthShift & kSelectMask) == kFourthElement) {
    swizzle = (swizzle & ~(kSelectMask << kFourthShift)) | fetch::kSelectOne << kFourthShift;
  }
  fetch::kDestSwizzle.Set(slot, swizzle);

  // Stride and offset are stored in units of four bytes, and the division drops a remainder, so
  // both should be multiples of four.
  fetch::kStride.Set(slot, stream.byteStride / 4);
  // The element number advances by one such unit: a byte offset of 8 with element 1 gives (8 + 4)
  // / 4 = 3.
  fetch::kOffset.Set(slot, (stream.byteOffset + 4 * element) / 4);
  SetFetchPredicate(slot, instruction.predicate);
}

void EncodeTextureFetch(Slot slot, const Instruction& instruction) {
  const Operand& source = instruction.sources[0];
  fetch::kOpcode.Set(slot, HardwareOpcode(instruction.opcode));
  if (Written(source)) fetch::kSource.Set(slot, Number(source));
  fetch::kSourceMode.Set(slot, source.reserved & 1);
  fetch::kDest.Set(slot, Number(instruction.destination));
  fetch::kDestRelative.Set(slot, instruction.destination.reserved & 1);
  // Numbers 16 to 47 map to constants 0 to 31, and 48 starts again at 0.
  fetch::kConstant.Set(slot, (instruction.ownWords[0] - 16) % 32);
  fetch::kFetchValid.Set(slot, 0);
  fetch::kUnnormalized.Set(slot, 0);
  // The coordinates store the component numbers directly, not the lane distances that SwizzleOf
  // produces for arithmetic sources.
  for (uint32_t k = 0; k < 3; ++k) fetch::kCoordinateSwizzle[k].Set(slot, source.components[k]);

  // Unlike in a vertex fetch, code 0 here means the lane's own component, so a destination of four
  // zeros receives the texel in order.
  fetch::kDestSwizzle.Set(slot, FetchDestSwizzle(instruction.destination, true));
  fetch::kFilters.Set(slot, ~0u);
  fetch::kRegisterLod.Set(slot, instruction.ownWords[1] != 0 ? 1 : 0);
  InWord(2, 31, 0).Set(slot, 0);
  fetch::kSampleCentre.Set(slot, 1);
  SetFetchPredicate(slot, PredicateMode::kAlways);  // Texture fetches are never predicated.
}

}  // namespace

// Fills the vector half with an operation that writes no component. It leaves the predicate,
// export and addressing fields alone, as these may belong to the scalar half, and does not touch
// the third source field.
void WriteIdleVector(std::span<std::byte> slot) {
  alu::kVectorOpcode.Set(slot, alu::kIdleVectorOpcode);
  alu::kVectorMask.Set(slot, 0);
  alu::kVectorClamp.Set(slot, 0);
  alu::kVectorDest.Set(slot, 0);
  for (uint32_t k = 0; k < 2; ++k) {
    alu::kSources[k].select.Set(slot, 1);
    alu::kSources[k].operand.Set(slot, 0);
    alu::kSources[k].swizzle.Set(slot, 0);
    alu::kSources[k].negate.Set(slot, 0);
  }
}

// The counterpart for the scalar half. It resets the third source field, so calling it after a
// vector instruction with three sources has been encoded would destroy that instruction's last
// operand.
void WriteIdleScalar(std::span<std::byte> slot) {
  const alu::SourceFields& source = alu::kSources[2];
  alu::kScalarOpcode.Set(slot, alu::kIdleScalarOpcode);
  alu::kScalarMask.Set(slot, 0);
  alu::kScalarClamp.Set(slot, 0);
  alu::kScalarDest.Set(slot, 0);
  source.select.Set(slot, 1);
  source.operand.Set(slot, 0);
  source.swizzle.Set(slot, 0);
  source.negate.Set(slot, 0);
}

// The instruction is not const because loading zeros and ones clears its coIssued flag; a caller
// that pairs instructions has to read that flag after this call. The stream list matters only to
// vertex fetches.
void EmitMicrocode(Instruction& instruction, std::span<std::byte> slot, std::span<const VertexStream> streams) {
  switch (instruction.kind) {
    case InstructionKind::kAlu:
      if (instruction.scalar) {
        EncodeAluScalar(slot, instruction);
      } else {
        EncodeAluVector(slot, instruction);
      }
      break;
    case InstructionKind::kMove:
      if (instruction.scalar) {
        EncodeMoveScalar(slot, instruction);
      } else {
        EncodeMoveVector(slot, instruction);
      }
      break;
    case InstructionKind::kExport:
      if (instruction.scalar) {
        EncodeExportScalar(slot, instruction);
      } else {
        EncodeExportVector(slot, instruction);
      }
      break;
    case InstructionKind::kFogColorExport: EncodeFogColorExport(slot, instruction); break;
    case InstructionKind::kLoadZeroOne: EncodeLoadZeroOne(slot, instruction); break;
    case InstructionKind::kVertexFetch: EncodeVertexFetch(slot, instruction, streams); break;
    case InstructionKind::kTextureFetch: EncodeTextureFetch(slot, instruction); break;
    // These two kinds have no encoding of their own, and the slot is left as it was.
    case InstructionKind::kLoadLiteral:
    case InstructionKind::kPseudo: break;
  }
}

}  // namespace zrv::gl::microcode
