#include "opengl/lwp/link/direct_translator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "opengl/il/tokens.h"
#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/link/fetch_constants.h"
#include "opengl/lwp/link/program_link.h"
#include "opengl/lwp/microcode/check_walk.h"
#include "opengl/lwp/microcode/format.h"

namespace zrv::gl {
namespace {

using microcode::Field;
namespace alu = microcode::alu;
namespace cf = microcode::cf;
namespace fetch = microcode::fetch;

using Slot = std::array<std::byte, microcode::kSlotBytes>;
using CfEntry = std::array<std::byte, microcode::kCfBytes>;

constexpr uint32_t kMaxFetches = 16;
constexpr uint32_t kMaxAlu = 256;
constexpr uint32_t kMaxCf = 2 * kMaxAlu + 4;  // Every instruction may open a clause, and each buffer adds an ALLOC.
constexpr uint32_t kInputs = 16;
constexpr uint32_t kInputTemporary = 16;
constexpr uint32_t kScratch = 32;
// Past the scratch register, a run of temporaries for each source of an operation holds the magnitudes of a constant
// that it reads through its absolute value, one for each row of a matrix.
constexpr uint32_t kMagnitudeBase = 33;
constexpr uint32_t kMagnitudeRun = 4;
constexpr uint32_t kPositionExport = 62;
constexpr uint32_t kTexCoordExportBase = 2;
constexpr uint32_t kSamplerConstantBase = 16;

// The IL's block ends and loop exits, which the translator otherwise never names.
constexpr uint32_t kIlBreak = 6;
constexpr uint32_t kIlContinue = 14;
constexpr uint32_t kIlEndIf = 33;
constexpr uint32_t kIlEndLoop = 34;

// A program with calls, jumps, conditions or loops cannot be laid out as one straight run of clauses: stepping over
// them would run what a jump or an untaken branch skips, never run what a call reaches, and run a loop's body once,
// so such a program fails the link.
enum Fault : uint32_t { kNoFault, kTooManyFetches, kTooManyInstructions, kControlFlow };

// Stream words within a stream's group of ten.
constexpr uint32_t kStreamOffset = 2;
constexpr uint32_t kStreamFormat = 4;
constexpr uint32_t kPackedColourFormat = 4;
constexpr uint32_t kFloatFormats = 4;  // Formats 0-3 are read as three floats.

// The block-3 output values of what a translated program last wrote.
constexpr uint32_t kOutputsPrimary = 0x00010024;
constexpr uint32_t kOutputsSecondary = 0x00110024;
constexpr uint32_t kOutputsTexCoord = 0x00210024;

// ALU vector and scalar opcodes that the translation uses.
enum VectorOp : uint32_t { kAdd = 0, kMul = 1, kMax = 2, kMin = 3, kFloor = 10, kMulAdd = 11, kDot4 = 15, kDot3 = 16 };
enum ScalarOp : uint32_t { kExp = 14, kLog = 16, kRecip = 19, kRecipSqrt = 22 };

constexpr Field kScalarSwizzle = alu::kSources[2].swizzle;
constexpr uint32_t kScalarReadsX = 0x40;

// Register numbers as the instruction fields hold them: an export's and a destination's, an operand byte, and the write
// mask of all four components.
constexpr uint32_t kExportNumber = alu::kVectorDest.Max();
constexpr uint32_t kOperandByte = alu::kSources[0].operand.Max();
constexpr uint32_t kAllComponents = alu::kVectorMask.Max();
constexpr Field kSourceSelects = microcode::InWord(2, 31, 29);

// One operand as the stream gives it.
struct IlOperandWords {
  uint32_t token = 0;
  uint32_t modifier = 0;
  bool HasModifier() const { return IlHasModifier::Get(token); }
  uint32_t Type() const { return IlRegisterTypeField::Get(token); }
  uint32_t Number() const { return IlRegisterNumber::Get(token); }
};

struct Translation {
  const uint32_t* words;
  bool vertex;
  std::span<const uint32_t> program;
  uint32_t cursor;
  std::array<Slot, kMaxFetches> fetches;
  uint32_t fetchCount;
  std::array<Slot, kMaxAlu> alu;
  uint32_t aluCount;
  std::array<CfEntry, kMaxCf> cfs;
  uint32_t cfCount;
  uint32_t clauseLength;
  std::array<uint32_t, kInputs> inputStream;
  std::array<bool, kInputs> fetched;
  bool positionAllocated;
  bool parameterAllocated;
  uint32_t lastTexCoordExport;
  uint32_t outputs;  // The block-3 value of the outputs written, 0 for none.
  Fault fault;
};

std::span<std::byte> Current(Translation& t) { return t.alu[t.aluCount - 1]; }
std::span<std::byte> CurrentCf(Translation& t) { return t.cfs[t.cfCount - 1]; }

uint32_t Next(Translation& t) { return t.cursor < t.program.size() ? t.program[t.cursor++] : uint32_t{IL_END}; }

IlOperandWords ReadDestination(Translation& t) {
  IlOperandWords operand{.token = Next(t)};
  if (operand.HasModifier()) operand.modifier = Next(t);
  return operand;
}

IlOperandWords ReadSource(Translation& t) {
  IlOperandWords operand{.token = Next(t)};
  if (operand.HasModifier()) operand.modifier = Next(t);
  if (IlHasRelative::Get(operand.token)) Next(t);  // The translator addresses no register relatively.
  return operand;
}

void OpenExec(Translation& t) {
  CfEntry& entry = t.cfs[t.cfCount++];
  entry.fill(std::byte{0});
  cf::kOpcode.Set(entry, static_cast<uint32_t>(microcode::CfOpcode::kExec));
  t.clauseLength = 0;
}

void AddToClause(Translation& t, uint32_t serialize) {
  const uint32_t n = t.clauseLength++;
  std::span<std::byte> entry = CurrentCf(t);
  cf::kCount.Set(entry, t.clauseLength);
  cf::kSerialize.Set(entry, cf::kSerialize.Get(entry) | serialize << 2 * n);
}

// Every ALU instruction and every fetch within a clause begins here; false once the ALU area is full.
bool Start(Translation& t, bool textureFetch) {
  if (t.fault != kNoFault) return false;
  if (t.aluCount == kMaxAlu) {
    t.fault = kTooManyInstructions;
    return false;
  }
  if (t.aluCount++ == 0) OpenExec(t);
  std::span<std::byte> slot = Current(t);
  if (!textureFetch) {
    kSourceSelects.Set(slot, 0b111);
    kScalarSwizzle.Set(slot, kScalarReadsX);
  }
  if (t.clauseLength == microcode::kClauseLimit) OpenExec(t);
  AddToClause(t, textureFetch ? cf::kSerializeFetch | cf::kSerializeSync : cf::kSerializeSync);
  return true;
}

void Vector(Translation& t, uint32_t op) {
  std::span<std::byte> slot = Current(t);
  alu::kVectorOpcode.Set(slot, op);
  alu::kScalarOpcode.Set(slot, alu::kIdleScalarOpcode);
  alu::kScalarMask.Set(slot, 0);
}

void Scalar(Translation& t, uint32_t op) {
  std::span<std::byte> slot = Current(t);
  alu::kScalarOpcode.Set(slot, op);
  alu::kVectorOpcode.Set(slot, alu::kIdleVectorOpcode);
}

// The instruction just started leaves its clause for a clause of its own behind the ALLOC of the buffer.
void AllocateBuffer(Translation& t, uint32_t select) {
  std::span<std::byte> entry = CurrentCf(t);
  if (t.clauseLength > 1) {
    const uint32_t n = --t.clauseLength;
    cf::kCount.Set(entry, t.clauseLength);
    cf::kSerialize.Set(entry, cf::kSerialize.Get(entry) & ~(3u << 2 * n));
    t.cfs[t.cfCount++].fill(std::byte{0});
    entry = CurrentCf(t);
  } else {
    std::ranges::fill(entry, std::byte{0});
  }
  cf::kOpcode.Set(entry, static_cast<uint32_t>(microcode::CfOpcode::kAlloc));
  cf::kBufferSelect.Set(entry, select);
  OpenExec(t);
  AddToClause(t, cf::kSerializeSync);
}

// The export register of an output type, or nothing for a type that is not an output.
std::optional<uint32_t> ExportRegister(Translation& t, const IlOperandWords& destination) {
  const uint32_t n = destination.Number();
  switch (destination.Type()) {
    case kIlPosition: t.outputs = kOutputsPrimary; return kPositionExport;
    case kIlInterpolant: return (n - 1) & kExportNumber;
    case kIlTexCoord:
      t.outputs = kOutputsTexCoord;
      t.lastTexCoordExport = (n + kTexCoordExportBase) & kExportNumber;
      return t.lastTexCoordExport;
    case kIlPixelColor: return 0;
    case kIlColor0: t.outputs = kOutputsPrimary; return 0;
    case kIlColor1: t.outputs = kOutputsSecondary; return 1;
    default: return std::nullopt;
  }
}

void Destination(Translation& t, const IlOperandWords& destination, bool scalar) {
  std::optional<uint32_t> exported;
  if (destination.Type() == kIlTemporary) {
    (scalar ? alu::kScalarDest : alu::kVectorDest).Set(Current(t), destination.Number() & alu::kVectorDest.Max());
  } else if ((exported = ExportRegister(t, destination))) {
    bool& allocated = destination.Type() == kIlPosition ? t.positionAllocated : t.parameterAllocated;
    if (!allocated) {
      allocated = true;
      AllocateBuffer(t, destination.Type() == kIlPosition ? cf::kPositionBuffer : cf::kInterpolatorBuffer);
    }
    std::span<std::byte> slot = Current(t);
    alu::kVectorDest.Set(slot, *exported);
    alu::kScalarDest.Set(slot, *exported);
    alu::kExport.Set(slot, 1);
  }
  uint32_t mask = kAllComponents;
  bool clamp = false;
  if (destination.HasModifier()) {
    mask = 0;
    for (uint32_t c = 0; c < 4; ++c) mask |= (IlWriteControl(destination.modifier, c) & 1) << c;
    clamp = IlClamp::Get(destination.modifier);
  }
  std::span<std::byte> slot = Current(t);
  (scalar ? alu::kScalarMask : alu::kVectorMask).Set(slot, mask);
  (scalar ? alu::kScalarClamp : alu::kVectorClamp).Set(slot, clamp);
}

void ScratchDestination(Translation& t, uint32_t mask = kAllComponents) {
  std::span<std::byte> slot = Current(t);
  alu::kVectorDest.Set(slot, kScratch);
  alu::kVectorMask.Set(slot, mask);
}

Slot& NewFetch(Translation& t) {
  Slot& slot = t.fetches[t.fetchCount++];
  slot.fill(std::byte{0});
  return slot;
}

uint32_t DestSwizzle(std::array<uint32_t, 4> selects) {
  uint32_t swizzle = 0;
  for (uint32_t c = 0; c < 4; ++c) swizzle |= selects[c] << 3 * c;
  return swizzle;
}

void FetchCommon(Slot& slot, uint32_t input, uint32_t stream, uint32_t strideDwords, uint32_t offsetDwords) {
  fetch::kOpcode.Set(slot, fetch::kVertexFetch);
  fetch::kDest.Set(slot, kInputTemporary + input);
  fetch::kFetchValid.Set(slot, 1);
  fetch::kConstant.Set(slot, stream);
  fetch::kStride.Set(slot, strideDwords);
  fetch::kOffset.Set(slot, offsetDwords);
}

// The fetch of a vertex input into its temporary, once per program.
void FetchInput(Translation& t, uint32_t input) {
  if (input >= kInputs || t.fetched[input]) return;
  t.fetched[input] = true;
  const uint32_t stream = t.inputStream[input];
  const uint32_t* words = t.words + lwp_word::Stream(stream);
  const uint32_t format = words[kStreamFormat];
  const uint32_t stride = words[lwp_stream_word::kStride] / 4;
  const uint32_t offset = words[kStreamOffset] / 4;
  const uint32_t needed = format == kPackedColourFormat ? 1 : format < kFloatFormats ? 3 : 0;
  if (t.fetchCount + needed > kMaxFetches) {
    t.fault = kTooManyFetches;
    return;
  }
  if (format == kPackedColourFormat) {
    Slot& slot = NewFetch(t);
    FetchCommon(slot, input, stream, stride, offset);
    fetch::kDestSwizzle.Set(slot, DestSwizzle({2, 1, 0, 3}));
    fetch::kDataFormat.Set(slot, static_cast<uint32_t>(microcode::DataFormat::k8888));
    return;
  }
  constexpr uint32_t kUnwritten = fetch::kSelectUnwritten, kZero = fetch::kSelectZero, kOne = fetch::kSelectOne;
  constexpr std::array<std::array<uint32_t, 4>, 3> kComponents{{
      {0, kZero, kZero, kOne},
      {kUnwritten, 0, kZero, kOne},
      {kUnwritten, kUnwritten, 0, kOne},
  }};
  for (uint32_t i = 0; i < needed; ++i) {
    Slot& slot = NewFetch(t);
    FetchCommon(slot, input, stream, stride, offset + i);
    fetch::kDestSwizzle.Set(slot, DestSwizzle(kComponents[i]));
    fetch::kDataFormat.Set(slot, static_cast<uint32_t>(microcode::DataFormat::k32Float));
    fetch::kSigned.Set(slot, 1);
    fetch::kInteger.Set(slot, 1);
  }
}

// The operand byte and select of a source, or nothing for a register type that the plan does not place.
struct Placement {
  uint32_t operand;
  uint32_t select;  // 1 temporary, 0 constant.
};

std::optional<Placement> Place(Translation& t, const IlOperandWords& source) {
  const uint32_t n = source.Number();
  switch (source.Type()) {
    case kIlConstant: return Placement{n & kOperandByte, 0};
    case kIlTemporary: return Placement{n & kOperandByte, 1};
    case kIlInput: FetchInput(t, n); return Placement{(kInputTemporary + n) & kOperandByte, 1};
    case kIlColor0: return Placement{0, 1};
    default: return std::nullopt;
  }
}

// Swizzle field i moves component i to the selected one; selects of 0 and 1 cannot be placed and keep identity.
uint32_t SwizzleOf(const IlOperandWords& source) {
  uint32_t swizzle = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t select = IlComponentField(source.modifier, i) & kIlSelectorMask;
    if (select == kIlSelectZero || select == kIlSelectOne) continue;
    swizzle |= ((select - i) & 3) << 2 * i;
  }
  return swizzle;
}

bool NegatesX(const IlOperandWords& source) { return (IlComponentField(source.modifier, 0) & kIlNegateBit) != 0; }
bool TakesAbsolute(const IlOperandWords& source) { return source.HasModifier() && IlAbsolute::Get(source.modifier); }

// A temporary's absolute value is a bit of its operand byte; a constant's is the flag of the slot's first constant
// source, which neither a second constant nor the second copy of a moved one can have. So a constant read through its
// absolute value is first copied as the maximum of its magnitude and itself, row by row, into temporaries of its own,
// and source `k` of the operation reads them.
void TakeMagnitude(Translation& t, IlOperandWords& source, uint32_t k, uint32_t rows = 1) {
  if (!TakesAbsolute(source) || source.Type() != kIlConstant) return;
  const uint32_t copy = kMagnitudeBase + kMagnitudeRun * k;
  for (uint32_t i = 0; i < rows; ++i) {
    if (!Start(t, false)) return;
    Vector(t, kMax);
    std::span<std::byte> slot = Current(t);
    alu::kVectorDest.Set(slot, copy + i);
    alu::kVectorMask.Set(slot, kAllComponents);
    for (uint32_t s = 0; s < 2; ++s) {
      alu::kSources[s].operand.Set(slot, (source.Number() + i) & kOperandByte);
      alu::kSources[s].select.Set(slot, 0);
    }
    alu::kConstantAbsolute.Set(slot, 1);
  }
  source.token = IlHasModifier::With(IlRegisterWord(kIlTemporary, copy), true);
  source.modifier = IlAbsolute::With(source.modifier, false);
}

void Source(Translation& t, uint32_t k, const IlOperandWords& source, bool negate = false, uint32_t rowOffset = 0) {
  const std::optional<Placement> placed = Place(t, source);
  const alu::SourceFields& fields = alu::kSources[k];
  std::span<std::byte> slot = Current(t);
  if (placed) {
    uint32_t operand = (placed->operand + rowOffset) & kOperandByte;
    if (placed->select == 1 && TakesAbsolute(source)) operand |= alu::kOperandAbsolute;
    fields.operand.Set(slot, operand);
    fields.select.Set(slot, placed->select);
  }
  // The third source's swizzle starts as the scalar half's preset, which a vector operation must not read.
  fields.swizzle.Set(slot, source.HasModifier() ? SwizzleOf(source) : 0);
  if (source.HasModifier()) negate ^= NegatesX(source);
  fields.negate.Set(slot, negate);
}

void ScratchSource(Translation& t, uint32_t k) {
  const alu::SourceFields& fields = alu::kSources[k];
  std::span<std::byte> slot = Current(t);
  fields.operand.Set(slot, kScratch);
  fields.select.Set(slot, 1);
}

// A scalar operation reads the third source, whose x the preset selects.
void ScalarSource(Translation& t, const IlOperandWords& source) {
  Source(t, 2, source);
  const uint32_t x = source.HasModifier() ? IlComponentField(source.modifier, 0) & 3 : 0;
  kScalarSwizzle.Set(Current(t), ((x - 3) & 3) << 6 | x);
}

void VectorOperation(Translation& t, uint32_t op, uint32_t sources) {
  const IlOperandWords destination = ReadDestination(t);
  std::array<IlOperandWords, 3> read{};
  for (uint32_t k = 0; k < sources; ++k) read[k] = ReadSource(t);
  for (uint32_t k = 0; k < sources; ++k) TakeMagnitude(t, read[k], k);
  if (!Start(t, false)) return;
  Vector(t, op);
  Destination(t, destination, false);
  for (uint32_t k = 0; k < sources; ++k) Source(t, k, read[k]);
}

void ScalarOperation(Translation& t, uint32_t op) {
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords source = ReadSource(t);
  TakeMagnitude(t, source, 0);
  if (!Start(t, false)) return;
  Scalar(t, op);
  Destination(t, destination, true);
  ScalarSource(t, source);
}

void Absolute(Translation& t) {
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords source = ReadSource(t);
  TakeMagnitude(t, source, 0);
  if (!Start(t, false)) return;
  Vector(t, kMax);
  Destination(t, destination, false);
  Source(t, 0, source);
  Source(t, 1, source, true);
}

void Subtract(Translation& t) {
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords a = ReadSource(t), b = ReadSource(t);
  TakeMagnitude(t, a, 0);
  TakeMagnitude(t, b, 1);
  if (!Start(t, false)) return;
  Vector(t, kAdd);
  Destination(t, destination, false);
  Source(t, 0, a);
  Source(t, 1, b, true);
}

void Move(Translation& t, const IlOperandWords& destination, IlOperandWords source) {
  TakeMagnitude(t, source, 0);
  if (!Start(t, false)) return;
  Vector(t, kMax);
  Destination(t, destination, false);
  Source(t, 0, source);
  Source(t, 1, source);
}

void Clamp(Translation& t) {
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords value = ReadSource(t), low = ReadSource(t), high = ReadSource(t);
  TakeMagnitude(t, value, 0);
  TakeMagnitude(t, low, 1);
  TakeMagnitude(t, high, 2);
  if (!Start(t, false)) return;
  Vector(t, kMax);
  ScratchDestination(t);
  Source(t, 0, value);
  Source(t, 1, low);
  if (!Start(t, false)) return;
  Vector(t, kMin);
  Destination(t, destination, false);
  ScratchSource(t, 0);
  Source(t, 1, high);
}

// d = a * (b - c) + c, with b - c in the scratch register.
void Interpolate(Translation& t) {
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords a = ReadSource(t), b = ReadSource(t), c = ReadSource(t);
  TakeMagnitude(t, a, 0);
  TakeMagnitude(t, b, 1);
  TakeMagnitude(t, c, 2);
  if (!Start(t, false)) return;
  Vector(t, kAdd);
  ScratchDestination(t);
  Source(t, 0, b);
  Source(t, 1, c, true);
  if (!Start(t, false)) return;
  Vector(t, kMulAdd);
  Destination(t, destination, false);
  Source(t, 0, a);
  ScratchSource(t, 1);
  Source(t, 2, c);
}

void Matrix(Translation& t, uint32_t shape) {
  struct Form {
    uint32_t rows;
    uint32_t op;
  };
  constexpr Form kForms[] = {{4, kDot4}, {3, kDot4}, {4, kDot3}, {3, kDot3}, {2, kDot3}};
  const IlOperandWords destination = ReadDestination(t);
  IlOperandWords vector = ReadSource(t), rows = ReadSource(t);
  if (shape >= std::size(kForms)) return;
  TakeMagnitude(t, vector, 0);
  TakeMagnitude(t, rows, 1, kForms[shape].rows);
  for (uint32_t i = 0; i < kForms[shape].rows; ++i) {
    if (!Start(t, false)) return;
    Vector(t, kForms[shape].op);
    ScratchDestination(t, 1u << i);
    Source(t, 0, vector);
    Source(t, 1, rows, false, i);
  }
  if (!Start(t, false)) return;
  Vector(t, kMax);
  Destination(t, destination, false);
  ScratchSource(t, 0);
  ScratchSource(t, 1);
}

void TextureLoad(Translation& t, uint32_t sampler) {
  const IlOperandWords destination = ReadDestination(t);
  const IlOperandWords coordinates = ReadSource(t);
  const bool toColour = destination.Type() == kIlPixelColor;
  if (!Start(t, true)) return;
  std::span<std::byte> slot = Current(t);
  fetch::kOpcode.Set(slot, 1);
  fetch::kSource.Set(slot, t.lastTexCoordExport);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t select = coordinates.HasModifier() ? IlComponentField(coordinates.modifier, k) & 3 : k;
    fetch::kCoordinateSwizzle[k].Set(slot, select);
  }
  fetch::kDest.Set(slot, toColour ? kScratch : destination.Number() & fetch::kDest.Max());
  fetch::kConstant.Set(slot, (kSamplerConstantBase + sampler) % 32);
  fetch::kDestSwizzle.Set(slot, DestSwizzle({0, 1, 2, 3}));
  fetch::kFilters.Set(slot, ~0u);
  fetch::kUseComputedLod.Set(slot, 0);
  if (toColour) {
    const IlOperandWords scratch{.token = IlRegisterWord(kIlTemporary, kScratch)};
    Move(t, destination, scratch);
  }
}

// Steps over an instruction that the translator does not know, with all its operand words.
void SkipInstruction(Translation& t, uint32_t opcode) {
  if (opcode == IL_COMMENT || opcode == IL_DATA) {
    t.cursor += IlBlockLength::Get(Next(t));
    return;
  }
  if (opcode == IL_DEF) {
    t.cursor += 1 + kIlOpcodeInfo[IL_DEF].extra;
    return;
  }
  const IlOpcodeInfo& info = kIlOpcodeInfo[opcode];
  for (uint32_t d = 0; d < info.destinations; ++d) ReadDestination(t);
  for (uint32_t s = 0; s < info.sources; ++s) ReadSource(t);
  if (IlHasLabelWord(opcode)) Next(t);
}

// False at the end of the program.
bool TranslateInstruction(Translation& t) {
  const uint32_t word = Next(t);
  const uint32_t opcode = IlOpcodeOf(word);
  const uint32_t control = IlControl::Get(word);
  switch (opcode) {
    case IL_END:
    case IL_FINAL: return false;  // Subroutines, which only a call reaches, stand behind the main program's final word.
    case IL_CALL:
    case IL_CALL_IF:
    case IL_JUMP:
    case IL_JUMP_IF:
    case IL_IF:
    case IL_IF_NOT:
    case IL_ELSE:
    case kIlEndIf:
    case IL_LOOP:
    case kIlEndLoop:
    case kIlBreak:
    case kIlContinue: t.fault = kControlFlow; return false;
    case IL_ABS: Absolute(t); break;
    case IL_ADD: VectorOperation(t, kAdd, 2); break;
    case IL_CLAMP: Clamp(t); break;
    case IL_DCLV: {
      const IlOperandWords input = ReadDestination(t);
      if (input.Number() < kInputs) t.inputStream[input.Number()] = control % kInputs;
      break;
    }
    case IL_DP3: VectorOperation(t, kDot3, 2); break;
    case IL_DP4: VectorOperation(t, kDot4, 2); break;
    case IL_EXP: ScalarOperation(t, kExp); break;
    case IL_FLOOR: VectorOperation(t, kFloor, 1); break;
    case IL_LOG: ScalarOperation(t, kLog); break;
    case IL_LRP: Interpolate(t); break;
    case IL_MAD: VectorOperation(t, kMulAdd, 3); break;
    case IL_MAX: VectorOperation(t, kMax, 2); break;
    case IL_MATRIX: Matrix(t, control); break;
    case IL_MOV: {
      const IlOperandWords destination = ReadDestination(t);
      Move(t, destination, ReadSource(t));
      break;
    }
    case IL_MUL: VectorOperation(t, kMul, 2); break;
    case IL_RCP: ScalarOperation(t, kRecip); break;
    case IL_RSQ: ScalarOperation(t, kRecipSqrt); break;
    case IL_SUB: Subtract(t); break;
    case IL_TEX: TextureLoad(t, control); break;
    default: SkipInstruction(t, opcode); break;  // Declarations of textures included: they need no code.
  }
  return t.cursor < t.program.size();
}

// The control flow first (the fetch clauses, then those of the ALU area), then the fetches, then the ALU slots.
uint32_t* Assemble(const LwpMemory& memory, Translation& t) {
  const uint32_t fetchClauses = t.vertex ? (t.fetchCount + microcode::kClauseLimit - 1) / microcode::kClauseLimit : 0;
  const uint32_t cfTotal = fetchClauses + t.cfCount;
  const uint32_t cfSlots = (cfTotal + 1) / 2;
  const uint32_t slots = cfSlots + (t.vertex ? t.fetchCount : 0) + t.aluCount;
  std::array<CfEntry, kMaxCf + kMaxFetches> entries{};
  uint32_t address = cfSlots;
  for (uint32_t c = 0; c < fetchClauses; ++c) {
    const uint32_t count = std::min(microcode::kClauseLimit, t.fetchCount - c * microcode::kClauseLimit);
    CfEntry& entry = entries[c];
    cf::kOpcode.Set(entry, static_cast<uint32_t>(microcode::CfOpcode::kExec));
    cf::kCount.Set(entry, count);
    uint32_t serialize = 0;
    for (uint32_t n = 0; n < count; ++n) serialize |= (cf::kSerializeFetch | cf::kSerializeSync) << 2 * n;
    cf::kSerialize.Set(entry, serialize);
  }
  for (uint32_t c = 0; c < t.cfCount; ++c) entries[fetchClauses + c] = t.cfs[c];
  for (uint32_t c = 0; c < cfTotal; ++c) {
    if (cf::kOpcode.Get(entries[c]) != static_cast<uint32_t>(microcode::CfOpcode::kExec)) continue;
    cf::kAddress.Set(entries[c], address);
    address += cf::kCount.Get(entries[c]);
  }
  if (cfTotal != 0) cf::kOpcode.Set(entries[cfTotal - 1], static_cast<uint32_t>(microcode::CfOpcode::kExecEnd));

  const uint32_t words = microcode::ImageWords(slots);
  auto* block = memory.NewArray<uint32_t>(1 + words);
  if (block == nullptr) return nullptr;
  block[0] = words;
  auto* bytes = reinterpret_cast<std::byte*>(block + 1);
  std::memcpy(bytes, entries.data(), microcode::kCfBytes * size_t{cfTotal});
  bytes += microcode::kSlotBytes * size_t{cfSlots};
  if (t.vertex) {
    std::memcpy(bytes, t.fetches.data(), microcode::kSlotBytes * size_t{t.fetchCount});
    bytes += microcode::kSlotBytes * size_t{t.fetchCount};
  }
  std::memcpy(bytes, t.alu.data(), microcode::kSlotBytes * size_t{t.aluCount});
  return block;
}

// The code block of one program, and in `outputs` the block-3 value of what it wrote (0 for no output). Null when
// memory runs out or the program cannot be translated whole: it overflows the fetch or ALU area, or calls or jumps.
uint32_t* Translate(LwpLinker& linker, const uint32_t* words, std::span<const uint32_t> program, uint32_t& outputs) {
  auto* t = linker.memory.New<Translation>();
  if (t == nullptr) return nullptr;
  t->words = words;
  t->program = program;
  t->vertex = program.size() < 2 || IlShaderKindField::Get(program[1]) == kIlVertexShader;
  t->cursor = 2;
  for (uint32_t v = 0; v < kInputs; ++v) t->inputStream[v] = v;
  while (t->fault == kNoFault && TranslateInstruction(*t)) {
  }
  uint32_t* block = t->fault == kNoFault ? Assemble(linker.memory, *t) : nullptr;
  if (block != nullptr) {
    const microcode::CheckSink sink{nullptr, [](void*) {}, nullptr};
    microcode::CheckTranslatedImage(std::as_bytes(std::span(block + 1, block[0])), t->vertex, sink);
    outputs = t->outputs;
  }
  linker.memory.Free(t);
  return block;
}

}  // namespace

bool LwpTranslatePrograms(LwpLinker& linker, const uint32_t* words, LwpLinkRecord& record,
                          std::span<const uint32_t> vertex, std::span<const uint32_t> pixel) {
  uint32_t outputs = 0;
  for (auto [program, index] : {std::pair{vertex, kLwpVertexCodeBlock}, std::pair{pixel, kLwpPixelCodeBlock}}) {
    if (program.empty()) continue;
    uint32_t written = 0;
    uint32_t* block = Translate(linker, words, program, written);
    if (block == nullptr) {
      // The device keeps what an earlier link translated: a failed one leaves no trace in later records.
      for (uint32_t other : {kLwpVertexCodeBlock, kLwpPixelCodeBlock}) {
        linker.memory.Free(std::exchange(record.blocks[other], nullptr));
      }
      return false;
    }
    linker.memory.Free(std::exchange(record.blocks[index], block));
    if (written != 0) outputs = written;
  }
  if (!vertex.empty() || !pixel.empty()) linker.translated = true;
  if (outputs != 0) linker.translatorOutputs = outputs;
  return true;
}

}  // namespace zrv::gl
