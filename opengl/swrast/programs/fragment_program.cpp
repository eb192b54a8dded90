// ARB fragment programs, decoded once into a lane machine's form and run over the fragments of a span, four lanes to
// an operation.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "opengl/shading/fragment/parameters.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/swrast/programs/run.h"
#include "opengl/swrast/raster/shading.h"

namespace zrv::gl {
namespace {

const ParsedFragmentProgram* RunnableProgram(const GlContext& ctx) {
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) return nullptr;
  const ParsedFragmentProgram* parsed = ProgBoundFragmentProgram(ctx).parsed.get();
  return parsed && parsed->valid && !parsed->isIlText ? parsed : nullptr;
}

// The machine's own rows follow the inputs.
constexpr uint16_t kParameterRows = kSwInputRowEnd;
constexpr uint16_t kTemporaryRows = kParameterRows + 4 * kFpParameterSlots;
constexpr uint16_t kColorRows = kTemporaryRows + 4 * kFpTemporarySlots;
constexpr uint16_t kDepthRows = kColorRows + 4 * kDrawBufferSlots;
constexpr uint16_t kOutputRows = 4 * kDrawBufferSlots + 4;  // the colours' and then the depth's, from kColorRows
constexpr uint16_t kNowhereRows = kDepthRows + 4;           // what a destination out of range writes
constexpr uint16_t kResultRows = kNowhereRows + 4;          // where an instruction that cannot compute in place does
constexpr uint16_t kRowCount = kResultRows + 4;
static_assert(kRowCount <= kSwLaneRows);
static_assert(kOutputRows <= 32);

constexpr int32_t kGroup = 4;  // lanes to an operation
constexpr int32_t Padded(int32_t count) { return (count + kGroup - 1) & -kGroup; }

// --- Decoding ---

using ComponentRows = std::array<uint16_t, 4>;

constexpr ComponentRows RowsFrom(uint32_t first) {
  const auto row = static_cast<uint16_t>(first);
  return {row, static_cast<uint16_t>(row + 1), static_cast<uint16_t>(row + 2), static_cast<uint16_t>(row + 3)};
}
constexpr ComponentRows kZeroRows{kSwZeroRow, kSwZeroRow, kSwZeroRow, kSwZeroRow};

template <typename Count>
bool InRange(int32_t index, Count count) {
  return index >= 0 && static_cast<size_t>(index) < static_cast<size_t>(count);
}

ComponentRows AttributeRows(const FragmentProgramBinding& binding) {
  switch (binding.item) {
    case FP_ITEM_COLOR: return RowsFrom(binding.index == 0 ? kSwPrimaryRows : kSwSecondaryRows);
    case FP_ITEM_TEXCOORD:
      return InRange(binding.index, kTextureCoordSlots) ? RowsFrom(kSwTexCoordRows + 4 * binding.index) : kZeroRows;
    case FP_ITEM_FOGCOORD: return {kSwFogRow, kSwZeroRow, kSwZeroRow, kSwOneRow};
    case FP_ITEM_POSITION: return RowsFrom(kSwPositionRows);
    default: return kZeroRows;
  }
}

ComponentRows RegisterRows(const ParsedFragmentProgram& program, const FragmentProgramOperand& operand,
                           SwLaneProgram& decoded) {
  switch (operand.kind) {
    case FP_REG_PARAM: {
      if (!InRange(operand.index, std::min<size_t>(program.parameters.size(), kFpParameterSlots))) return kZeroRows;
      const bool constant = program.parameters[operand.index].item == FP_ITEM_CONSTANT;
      (constant ? decoded.constantMask : decoded.stateMask) |= 1u << operand.index;
      return RowsFrom(kParameterRows + 4 * operand.index);
    }
    case FP_REG_TEMP:
      return InRange(operand.index, kFpTemporarySlots) ? RowsFrom(kTemporaryRows + 4 * operand.index) : kZeroRows;
    case FP_REG_ATTRIB:
      return InRange(operand.index, program.attributes.size()) ? AttributeRows(program.attributes[operand.index])
                                                               : kZeroRows;
    default: return kZeroRows;
  }
}

// The swizzle picks a row for each component; a negation is noted for the run to apply.
SwLaneOperand DecodeOperand(const ParsedFragmentProgram& program, const FragmentProgramOperand& operand,
                            SwLaneProgram& decoded) {
  const ComponentRows registerRows = RegisterRows(program, operand, decoded);
  SwLaneOperand out;
  for (size_t c = 0; c < 4; ++c) {
    const uint32_t selector = operand.swizzle[c];
    bool negated = operand.negate;
    if (selector < kFpSelectZero) {
      out.rows[c] = registerRows[selector];
    } else if (selector == kFpSelectZero) {
      out.rows[c] = kSwZeroRow;
    } else if (selector == kFpSelectOne) {
      out.rows[c] = kSwOneRow;
    } else if (selector == kFpSelectMinusOne) {
      out.rows[c] = kSwMinusOneRow;
    } else {
      out.rows[c] = registerRows[(selector - kFpSelectNegatedX) & 3];
      negated = !negated;
    }
    if (negated) out.negated |= static_cast<uint8_t>(1u << c);
  }
  return out;
}

// result.color[n] is colour output n.
uint16_t DestinationRows(const ParsedFragmentProgram& program, const FragmentProgramInstruction& instruction,
                         size_t index) {
  if (instruction.destinationKind == FP_REG_RESULT) {
    if (instruction.destinationIndex == kFpDepthResult) return kDepthRows;
    const uint32_t output = index < program.colorOutputs.size() ? program.colorOutputs[index] % kDrawBufferSlots : 0;
    return static_cast<uint16_t>(kColorRows + 4 * output);
  }
  if (!InRange(instruction.destinationIndex, kFpTemporarySlots)) return kNowhereRows;
  return static_cast<uint16_t>(kTemporaryRows + 4 * instruction.destinationIndex);
}

// Instructions whose component n reads only component n of their sources.
constexpr bool IsComponentwise(FpOpcode plain) {
  switch (plain) {
    case FP_OP_ABS:
    case FP_OP_ADD:
    case FP_OP_CMP:
    case FP_OP_FLR:
    case FP_OP_FRC:
    case FP_OP_LRP:
    case FP_OP_MAD:
    case FP_OP_MAX:
    case FP_OP_MIN:
    case FP_OP_MOV:
    case FP_OP_MUL:
    case FP_OP_SGE:
    case FP_OP_SLT:
    case FP_OP_SUB:
    case FP_OP_SWZ: return true;
    default: return false;
  }
}

uint32_t SourceCount(FpOpcode plain) { return SamplesTexture(plain) || plain == FP_OP_KIL ? 1 : FpSourceCount(plain); }

// A componentwise instruction computes its components in turn, each over every lane: it may do so in its
// destination when no component reads a row that an earlier component wrote.
bool WritesInPlace(const SwLaneInstruction& instruction) {
  uint32_t writtenRows = 0;  // of the destination
  for (uint32_t c = 0; c < 4; ++c) {
    if (!(instruction.writeMask & 1u << c)) continue;
    for (uint32_t n = 0; n < SourceCount(static_cast<FpOpcode>(instruction.opcode)); ++n) {
      const uint16_t row = instruction.sources[n].rows[c];
      if (row >= instruction.destination && row < instruction.destination + 4 &&
          HasBit(writtenRows, row - instruction.destination)) {
        return false;
      }
    }
    writtenRows |= 1u << c;
  }
  return instruction.destination != kNowhereRows;
}

bool WritesTemporary(const SwLaneInstruction& instruction) {
  return instruction.opcode != FP_OP_KIL && instruction.destination >= kTemporaryRows &&
         instruction.destination < kColorRows;
}

// Leaves out what the program computes into temporaries and never reads: a component that a later instruction
// writes again before anything reads it, or that nothing reads at all. Componentwise instructions and samples keep
// the components that are read; any other instruction is kept whole while any component it writes is read, and
// left out when none is. The program has no branches, so a pass from the end finds what is read.
void DropUnreadWrites(SwLaneProgram& decoded) {
  std::array<uint8_t, kFpTemporarySlots> read{};  // the components that a later instruction reads
  std::array<bool, kFpInstructionSlots> dropped{};
  for (uint32_t i = decoded.count; i-- > 0;) {
    SwLaneInstruction& instruction = decoded.code[i];
    const auto plain = static_cast<FpOpcode>(instruction.opcode);
    const bool componentwise = IsComponentwise(plain);
    if (WritesTemporary(instruction)) {
      uint8_t& later = read[(instruction.destination - kTemporaryRows) / 4];
      const auto needed = static_cast<uint8_t>(instruction.writeMask & later);
      if (needed == 0) {
        dropped[i] = true;
        continue;
      }
      if (componentwise || SamplesTexture(plain)) instruction.writeMask = needed;
      later &= static_cast<uint8_t>(~instruction.writeMask);
    }
    for (uint32_t n = 0; n < SourceCount(plain); ++n) {
      for (uint32_t c = 0; c < 4; ++c) {
        // A componentwise instruction reads each operand only in the components that it writes.
        if (componentwise && !(instruction.writeMask & 1u << c)) continue;
        const uint16_t row = instruction.sources[n].rows[c];
        if (row >= kTemporaryRows && row < kColorRows) {
          read[(row - kTemporaryRows) / 4] |= static_cast<uint8_t>(1u << (row - kTemporaryRows) % 4);
        }
      }
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < decoded.count; ++i) {
    if (!dropped[i]) decoded.code[kept++] = decoded.code[i];
  }
  decoded.count = kept;
}

// What must hold zeros before a run: the temporaries that are read before they are written, and the outputs that
// nothing writes. Every instruction writes each component that it writes in every lane.
void FindZeroRows(SwLaneProgram& decoded) {
  std::array<uint8_t, kFpTemporarySlots> written{};
  uint32_t outputsWritten = 0;
  for (uint32_t i = 0; i < decoded.count; ++i) {
    const SwLaneInstruction& instruction = decoded.code[i];
    for (uint32_t n = 0; n < SourceCount(static_cast<FpOpcode>(instruction.opcode)); ++n) {
      for (const uint16_t row : instruction.sources[n].rows) {
        if (row < kTemporaryRows || row >= kTemporaryRows + 4 * kFpTemporarySlots) continue;
        const uint32_t temporary = (row - kTemporaryRows) / 4;
        if (!(written[temporary] & 1u << (row - kTemporaryRows) % 4)) decoded.zeroTemporaries |= 1u << temporary;
      }
    }
    if (instruction.opcode == FP_OP_KIL) continue;
    const uint16_t destination = instruction.destination;
    if (WritesTemporary(instruction)) {
      written[(destination - kTemporaryRows) / 4] |= instruction.writeMask;
    } else if (destination >= kColorRows && destination < kColorRows + kOutputRows) {
      outputsWritten |= uint32_t{instruction.writeMask} << (destination - kColorRows);
    }
  }
  decoded.unwrittenOutputs = ~outputsWritten & LowBits(kOutputRows);
}

// The kind of a step: the componentwise opcodes' with their negation and saturation, or a whole instruction's.
constexpr uint8_t StepKind(FpOpcode plain, bool negates, bool saturates) {
  return static_cast<uint8_t>(4 * plain + (negates ? 2 : 0) + (saturates ? 1 : 0));
}
constexpr size_t kStepKinds = 4 * (FP_OP_XPD + 1);

void AddStep(SwLaneProgram& decoded, const SwLaneStep& step) {
  if (decoded.stepCount < decoded.steps.size()) decoded.steps[decoded.stepCount++] = step;
}

// Moves the components that the instruction writes from rows `from` to its destination.
void AddCopies(SwLaneProgram& decoded, const SwLaneInstruction& instruction, const ComponentRows& from,
               bool saturates) {
  for (uint32_t c = 0; c < 4; ++c) {
    const auto to = static_cast<uint16_t>(instruction.destination + c);
    if (!(instruction.writeMask & 1u << c) || (from[c] == to && !saturates)) continue;
    AddStep(decoded, {StepKind(FP_OP_MOV, false, saturates), 0, to, {from[c], from[c], from[c]}, 0});
  }
}

void AddSteps(SwLaneProgram& decoded, uint16_t index) {
  const SwLaneInstruction& instruction = decoded.code[index];
  const auto plain = static_cast<FpOpcode>(instruction.opcode);
  if (IsComponentwise(plain)) {
    const bool direct = WritesInPlace(instruction);
    const uint16_t first = direct ? instruction.destination : kResultRows;
    const bool saturates = direct && instruction.saturates;
    if (direct && instruction.writeMask == 0xF) {
      bool negates = false;
      for (uint32_t n = 0; n < SourceCount(plain); ++n) negates |= instruction.sources[n].negated != 0;
      return AddStep(decoded, {StepKind(plain, negates, saturates), 0, 0, {}, index, true});
    }
    for (uint32_t c = 0; c < 4; ++c) {
      if (!(instruction.writeMask & 1u << c)) continue;
      SwLaneStep step;
      step.to = static_cast<uint16_t>(first + c);
      for (uint32_t n = 0; n < 3; ++n) {
        const SwLaneOperand& source = instruction.sources[n < SourceCount(plain) ? n : 0];
        step.from[n] = source.rows[c];
        if (n < SourceCount(plain) && source.negated & 1u << c) step.negated |= static_cast<uint8_t>(1u << n);
      }
      const bool moves = plain == FP_OP_MOV || plain == FP_OP_SWZ;
      if (moves && step.negated == 0 && !saturates && step.from[0] == step.to) continue;
      step.kind = StepKind(plain, step.negated != 0, saturates);
      AddStep(decoded, step);
    }
    if (!direct) AddCopies(decoded, instruction, RowsFrom(kResultRows), instruction.saturates);
    return;
  }
  AddStep(decoded, {StepKind(plain, false, false), 0, 0, {}, index});
  if (ReplicatesScalar(plain)) {
    if (instruction.writeMask == 0) return;
    const auto first = static_cast<uint16_t>(instruction.destination + std::countr_zero(instruction.writeMask));
    AddCopies(decoded, instruction, {first, first, first, first}, false);
  } else if (plain != FP_OP_KIL && !SamplesTexture(plain)) {
    AddCopies(decoded, instruction, RowsFrom(kResultRows), instruction.saturates);
  }
}

void Decode(const ParsedFragmentProgram& program, SwLaneProgram& decoded) {
  decoded.count = 0;
  decoded.constantMask = 0;
  decoded.stateMask = 0;
  decoded.zeroTemporaries = 0;
  for (size_t index = 0; index < program.instructions.size() && decoded.count < decoded.code.size(); ++index) {
    const FragmentProgramInstruction& instruction = program.instructions[index];
    if (instruction.opcode == FP_OP_END) break;
    const FpOpcode plain = PlainForm(instruction.opcode);
    if (plain > FP_OP_XPD) continue;
    SwLaneInstruction& out = decoded.code[decoded.count++];
    out = {};
    out.opcode = static_cast<uint8_t>(plain);
    out.saturates = Saturates(instruction.opcode);
    out.writeMask = static_cast<uint8_t>(instruction.writeMask & 0xF);
    out.unit = instruction.TextureUnit();
    for (uint32_t n = 0; n < SourceCount(plain); ++n) {
      out.sources[n] = DecodeOperand(program, instruction.sources[n], decoded);
    }
    if (plain != FP_OP_KIL) out.destination = DestinationRows(program, instruction, index);
  }
  DropUnreadWrites(decoded);
  FindZeroRows(decoded);
  decoded.stepCount = 0;
  for (uint32_t i = 0; i < decoded.count; ++i) AddSteps(decoded, static_cast<uint16_t>(i));
  decoded.parsed = &program;
  decoded.instructions = program.instructions.data();
}

// --- Running ---

Float4 Load(const float* at) {
  Float4 value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
void Put(float* at, Float4 value) { std::memcpy(at, &value, sizeof value); }

template <typename Function>
Float4 EachLane(Float4 value, Function function) {
  return Float4{function(value[0]), function(value[1]), function(value[2]), function(value[3])};
}

// Comparisons answer masks of all ones or all zeros.
Float4 Select(Int4 mask, Float4 ifSet, Float4 otherwise) {
  return std::bit_cast<Float4>((mask & std::bit_cast<Int4>(ifSet)) | (~mask & std::bit_cast<Int4>(otherwise)));
}

constexpr Int4 kMagnitudeBits{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
constexpr Int4 kSignBits = ~kMagnitudeBits;

// std::floor of four lanes. A float of 2^23 or more has no fraction; below that the truncated value, one less where
// it lies above, keeps the sign of the value, so that -0 stays -0.
Float4 Floor(Float4 value) {
  const Int4 bits = std::bit_cast<Int4>(value);
  const Float4 magnitude = std::bit_cast<Float4>(bits & kMagnitudeBits);
  const Float4 truncated = __builtin_convertvector(__builtin_convertvector(value, Int4), Float4);
  const Float4 below = truncated - Select(truncated > value, Splat(1.0f), Float4{});
  const Float4 withSign = std::bit_cast<Float4>(std::bit_cast<Int4>(below) | (bits & kSignBits));
  return Select(magnitude < Splat(8388608.0f), withSign, value);
}

// Four lanes of each of the four components of a value.
using Quad = std::array<Float4, 4>;

// The arithmetic of each instruction on four lanes, in the very operations of the equations, so that each lane
// rounds as a fragment on its own would.
template <FpOpcode kOp>
Float4 Componentwise(Float4 a, Float4 b, Float4 c) {
  const Float4 zero{}, one = Splat(1.0f);
  if constexpr (kOp == FP_OP_ABS) return std::bit_cast<Float4>(std::bit_cast<Int4>(a) & kMagnitudeBits);
  if constexpr (kOp == FP_OP_ADD) return a + b;
  if constexpr (kOp == FP_OP_CMP) return Select(a < zero, b, c);
  if constexpr (kOp == FP_OP_FLR) return Floor(a);
  if constexpr (kOp == FP_OP_FRC) return a - Floor(a);
  if constexpr (kOp == FP_OP_LRP) return a * b + (one - a) * c;
  if constexpr (kOp == FP_OP_MAD) return a * b + c;
  if constexpr (kOp == FP_OP_MAX) return Select(a < b, b, a);  // as std::max(a, b)
  if constexpr (kOp == FP_OP_MIN) return Select(b < a, b, a);  // as std::min(a, b)
  if constexpr (kOp == FP_OP_MOV || kOp == FP_OP_SWZ) return a;
  if constexpr (kOp == FP_OP_MUL) return a * b;
  if constexpr (kOp == FP_OP_SGE) return Select(a >= b, one, zero);
  if constexpr (kOp == FP_OP_SLT) return Select(a < b, one, zero);
  if constexpr (kOp == FP_OP_SUB) return a - b;
  return zero;
}

template <FpOpcode kOp>
Float4 Scalar(const Quad& a, const Quad& b) {
  if constexpr (kOp == FP_OP_DP3) return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  if constexpr (kOp == FP_OP_DP4) return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  if constexpr (kOp == FP_OP_DPH) return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + b[3];
  if constexpr (kOp == FP_OP_RCP) return Splat(1.0f) / a[0];
  Float4 value{};
  for (size_t lane = 0; lane < kGroup; ++lane) {
    const float x = a[0][lane];
    if constexpr (kOp == FP_OP_COS) value[lane] = std::cos(x);
    if constexpr (kOp == FP_OP_EX2) value[lane] = std::exp2(x);
    if constexpr (kOp == FP_OP_LG2) value[lane] = std::log2(x);
    if constexpr (kOp == FP_OP_POW) value[lane] = std::pow(x, b[0][lane]);
    if constexpr (kOp == FP_OP_RSQ) value[lane] = 1.0f / std::sqrt(std::fabs(x));
    if constexpr (kOp == FP_OP_SIN) value[lane] = std::sin(x);
  }
  return value;
}

// The instructions whose components have equations of their own.
template <FpOpcode kOp>
Quad Vector(const Quad& a, const Quad& b) {
  const Float4 zero{}, one = Splat(1.0f);
  if constexpr (kOp == FP_OP_DST) {
    return {one, a[1] * b[1], a[2], b[3]};
  } else if constexpr (kOp == FP_OP_SCS) {
    return {EachLane(a[0], [](float x) { return std::cos(x); }), EachLane(a[0], [](float x) { return std::sin(x); }),
            zero, zero};
  } else if constexpr (kOp == FP_OP_XPD) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], zero};
  } else {
    static_assert(kOp == FP_OP_LIT);
    Quad out{one, zero, zero, one};
    for (size_t lane = 0; lane < kGroup; ++lane) {
      const float diffuse = std::max(a[0][lane], 0.0f);
      const float specular = std::max(a[1][lane], 0.0f);
      const float power = std::clamp(a[3][lane], -128.0f, 128.0f);
      out[1][lane] = diffuse;
      out[2][lane] = diffuse > 0.0f ? std::pow(specular, power) : 0.0f;
    }
    return out;
  }
}

// As std::clamp(x, 0, 1), which leaves NaN as it is.
Float4 Saturated(Float4 value) {
  const Float4 zero{}, one = Splat(1.0f);
  return Select(value < zero, zero, Select(one < value, one, value));
}

// Runs a decoded program's steps over the register file, each over the lanes of a run four at a time. A step of one
// component writes a row that no later component of its instruction reads (or the instruction computes into the
// result rows and copies them); the other steps read all that they read of four lanes before they write them, so
// that a destination may also be a source.
class LaneMachine {
 public:
  // Readies the rows for runs of at most `lanes` fragments; `decoded` says whether the program was just decoded
  // into this file, whose constants are then filled.
  LaneMachine(const GlContext& ctx, const ParsedFragmentProgram& program, const SwLaneProgram& code, SwRow* rows,
              int32_t lanes, bool decoded)
      : ctx_(ctx), program_(program), code_(code), rows_(rows), lanes_(Padded(std::clamp(lanes, 1, kSwBatch))) {
    if (decoded) {
      Fill(kSwZeroRow, 0.0f, kSwBatch);
      Fill(kSwOneRow, 1.0f, kSwBatch);
      Fill(kSwMinusOneRow, -1.0f, kSwBatch);
      for (uint32_t rest = code.unwrittenOutputs; rest != 0; rest &= rest - 1) {
        Fill(kColorRows + std::countr_zero(rest), 0.0f, kSwBatch);
      }
      FillParameters(code.constantMask, kSwBatch);
    }
    FillParameters(code.stateMask, lanes_);
    for (uint32_t rest = code.zeroTemporaries; rest != 0; rest &= rest - 1) {
      for (uint32_t c = 0; c < 4; ++c) Fill(kTemporaryRows + 4 * std::countr_zero(rest) + c, 0.0f, lanes_);
    }
  }

  SwRow* Rows() { return rows_; }
  const float* Row(uint32_t row) const { return rows_[row].data(); }
  const float* Depth() const { return program_.usage.writesDepth ? Row(kDepthRows + kZ) : nullptr; }

  // Takes the inputs of a single fragment, as the first lane.
  void LoadLane(const SwFragmentInputs& inputs) {
    const auto put = [&](uint32_t first, const Vec4& value) {
      for (uint32_t c = 0; c < 4; ++c) {
        Fill(first + c, 0.0f, lanes_);
        rows_[first + c][0] = value[c];
      }
    };
    put(kSwPrimaryRows, inputs.primary[0]);
    put(kSwSecondaryRows, inputs.secondary[0]);
    put(kSwPositionRows, inputs.position[0]);
    for (uint32_t set = 0; set < kTextureCoordSlots; ++set) {
      put(kSwTexCoordRows + 4 * set, inputs.texCoord[set][0]);
      Fill(kSwScaleRows + set, 0.0f, lanes_);
      rows_[kSwScaleRows + set][0] = inputs.scaleSquared[set][0];
    }
    Fill(kSwFogRow, 0.0f, lanes_);
    rows_[kSwFogRow][0] = inputs.fogCoord[0];
  }

  // Runs `count` fragments (at most the lanes readied), and answers a bit for each that KIL discards, the first in
  // bit 0.
  uint32_t Run(int32_t count) {
    count_ = std::min(count, lanes_);
    padded_ = Padded(count_);
    killed_ = 0;
    for (uint32_t i = 0; i < code_.stepCount; ++i) Execute(code_.steps[i]);
    return killed_ & LowBits(static_cast<uint32_t>(count_));
  }

 private:
  void Fill(uint32_t row, float value, int32_t lanes) { std::fill_n(rows_[row].begin(), lanes, value); }

  void FillParameters(uint32_t mask, int32_t lanes) {
    for (uint32_t rest = mask; rest != 0; rest &= rest - 1) {
      const auto slot = static_cast<uint32_t>(std::countr_zero(rest));
      const FragmentProgramBinding& binding = program_.parameters[slot];
      Vec4 value{};
      if (binding.item != FP_ITEM_CONSTANT) {
        ProgFetchStateParameter(ctx_, binding, value);
      } else if (InRange(binding.index, program_.constants.size())) {
        value = program_.constants[binding.index];
      }
      for (uint32_t c = 0; c < 4; ++c) Fill(kParameterRows + 4 * slot + c, value[c], lanes);
    }
  }

  // Where the components of a source lie, and the sign bits that its negation flips.
  struct Source {
    std::array<const float*, 4> rows;
    std::array<Int4, 4> signs;

    template <bool kNegates>
    Float4 At(size_t c, int32_t lane) const {
      const Float4 value = Load(rows[c] + lane);
      if constexpr (!kNegates) return value;
      return std::bit_cast<Float4>(std::bit_cast<Int4>(value) ^ signs[c]);
    }
    template <bool kNegates>
    Quad At(int32_t lane) const {
      return {At<kNegates>(0, lane), At<kNegates>(1, lane), At<kNegates>(2, lane), At<kNegates>(3, lane)};
    }
  };

  Source SourceOf(const SwLaneOperand& operand) const {
    Source source;
    for (size_t c = 0; c < 4; ++c) {
      source.rows[c] = rows_[operand.rows[c]].data();
      source.signs[c] = operand.negated & 1u << c ? kSignBits : Int4{};
    }
    return source;
  }

  // One component of a componentwise instruction over every lane, from rows `from` into row `to`; bit n of
  // `negated` negates source n.
  template <FpOpcode kOp, bool kNegates, bool kSaturates>
  void RunComponent(const std::array<uint16_t, 3>& from, uint16_t to, uint32_t negated) {
    const float* a = Row(from[0]);
    const float* b = Row(from[1]);
    const float* c = Row(from[2]);
    float* into = rows_[to].data();
    const auto flip = [&](Float4 value, uint32_t n) {
      if constexpr (!kNegates) return value;
      const Int4 sign = negated & 1u << n ? kSignBits : Int4{};
      return std::bit_cast<Float4>(std::bit_cast<Int4>(value) ^ sign);
    };
    for (int32_t at = 0; at < padded_; at += kGroup) {
      Float4 value = Componentwise<kOp>(flip(Load(a + at), 0), flip(Load(b + at), 1), flip(Load(c + at), 2));
      if constexpr (kSaturates) value = Saturated(value);
      Put(into + at, value);
    }
  }

  // A step of a componentwise instruction: one component, or all four of one that writes them all in place.
  template <FpOpcode kOp, bool kNegates, bool kSaturates>
  void RunStep(const SwLaneStep& step) {
    if (!step.whole) return RunComponent<kOp, kNegates, kSaturates>(step.from, step.to, step.negated);
    const SwLaneInstruction& instruction = code_.code[step.instruction];
    for (uint32_t c = 0; c < 4; ++c) {
      std::array<uint16_t, 3> from;
      uint32_t negated = 0;
      for (uint32_t n = 0; n < 3; ++n) {
        const SwLaneOperand& source = instruction.sources[n < FpSourceCount(kOp) ? n : 0];
        from[n] = source.rows[c];
        negated |= (source.negated >> c & 1u) << n;
      }
      RunComponent<kOp, kNegates, kSaturates>(from, static_cast<uint16_t>(instruction.destination + c), negated);
    }
  }

  template <FpOpcode kOp>
  void RunWhole(const SwLaneStep& step) {
    const SwLaneInstruction& instruction = code_.code[step.instruction];
    if constexpr (kOp == FP_OP_KIL) {
      RunKill(instruction);
    } else if constexpr (SamplesTexture(kOp)) {
      RunSample<kOp>(instruction);
    } else if constexpr (ReplicatesScalar(kOp)) {
      RunScalar<kOp>(instruction);
    } else {
      RunVector<kOp>(instruction);
    }
  }

  // The value goes to the first component written, saturated where the instruction saturates; copies give it to
  // the others. Four lanes at a time are read whole before they are written.
  template <FpOpcode kOp>
  void RunScalar(const SwLaneInstruction& instruction) {
    if (instruction.writeMask == 0) return;
    const Source a = SourceOf(instruction.sources[0]);
    const Source b = FpSourceCount(kOp) > 1 ? SourceOf(instruction.sources[1]) : a;
    float* to = rows_[instruction.destination + std::countr_zero(instruction.writeMask)].data();
    for (int32_t at = 0; at < padded_; at += kGroup) {
      const Float4 value = Scalar<kOp>(a.At<true>(at), b.At<true>(at));
      Put(to + at, instruction.saturates ? Saturated(value) : value);
    }
  }

  // Into the result rows, which copies take to the destination.
  template <FpOpcode kOp>
  void RunVector(const SwLaneInstruction& instruction) {
    const Source a = SourceOf(instruction.sources[0]);
    const Source b = FpSourceCount(kOp) > 1 ? SourceOf(instruction.sources[1]) : a;
    for (int32_t at = 0; at < padded_; at += kGroup) {
      const Quad value = Vector<kOp>(a.At<true>(at), b.At<true>(at));
      for (uint32_t c = 0; c < 4; ++c) Put(rows_[kResultRows + c].data() + at, value[c]);
    }
  }

  void RunKill(const SwLaneInstruction& instruction) {
    const Source a = SourceOf(instruction.sources[0]);
    const Float4 zero{};
    for (int32_t at = 0; at < padded_; at += kGroup) {
      const Quad value = a.At<true>(at);
      const Int4 below = (value[0] < zero) | (value[1] < zero) | (value[2] < zero) | (value[3] < zero);
      for (int32_t lane = 0; lane < kGroup; ++lane) {
        if (below[lane]) killed_ |= 1u << (at + lane);
      }
    }
  }

  template <FpOpcode kOp>
  void RunSample(const SwLaneInstruction& instruction) {
    const Source coord = SourceOf(instruction.sources[0]);
    const uint32_t unit = instruction.unit;
    const float* scale = Row(unit < kTextureCoordSlots ? kSwScaleRows + unit : kSwZeroRow);
    std::array<SamplePoint, kSwBatch> points;
    for (int32_t at = 0; at < padded_; at += kGroup) {
      const Quad value = coord.At<true>(at);
      Quad point{value[0], value[1], value[2], Load(scale + at)};
      if constexpr (kOp == FP_OP_TXP) {
        const Float4 divisor = Select(value[3] != Float4{}, Splat(1.0f) / value[3], Float4{});
        for (uint32_t c = 0; c < 3; ++c) point[c] = value[c] * divisor;
      } else if constexpr (kOp == FP_OP_TXB) {
        // The bias moves the level of detail, which is half the logarithm of the squared scale.
        point[3] = point[3] * EachLane(value[3], [](float w) { return std::exp2(2.0f * w); });
      }
      const Quad lanes = Transposed(point);
      for (int32_t lane = 0; lane < kGroup; ++lane) {
        const Float4 one = lanes[lane];
        points[at + lane] = {one[0], one[1], one[2], one[3]};
      }
    }
    std::array<Vec4, kSwBatch> texels;
    SwSampleUnit(ctx_, unit, std::span(points).first(count_), texels.data());
    for (int32_t i = count_; i < padded_; ++i) texels[i] = {};
    for (int32_t at = 0; at < padded_; at += kGroup) {
      const Vec4* four = &texels[at];
      const Quad value = Transposed({ToFloat4(four[0]), ToFloat4(four[1]), ToFloat4(four[2]), ToFloat4(four[3])});
      for (uint32_t c = 0; c < 4; ++c) {
        if (!(instruction.writeMask & 1u << c)) continue;
        Put(rows_[instruction.destination + c].data() + at, instruction.saturates ? Saturated(value[c]) : value[c]);
      }
    }
  }

  using Proc = void (LaneMachine::*)(const SwLaneStep&);

  template <size_t kKind>
  static constexpr Proc ProcFor() {
    constexpr auto kOp = static_cast<FpOpcode>(kKind / 4);
    if constexpr (IsComponentwise(kOp)) {
      return &LaneMachine::RunStep<kOp, (kKind & 2) != 0, (kKind & 1) != 0>;
    } else {
      return &LaneMachine::RunWhole<kOp>;
    }
  }

  template <size_t... kKinds>
  static constexpr std::array<Proc, sizeof...(kKinds)> MakeProcs(std::index_sequence<kKinds...>) {
    return {ProcFor<kKinds>()...};
  }

  void Execute(const SwLaneStep& step) {
    static constexpr std::array<Proc, kStepKinds> kProcs = MakeProcs(std::make_index_sequence<kStepKinds>());
    (this->*kProcs[step.kind])(step);
  }

  const GlContext& ctx_;
  const ParsedFragmentProgram& program_;
  const SwLaneProgram& code_;
  SwRow* rows_;
  int32_t lanes_;
  int32_t count_ = 0;
  int32_t padded_ = 0;
  uint32_t killed_ = 0;
};

// The fog options blend the program's colour with the fog colour by the fragment's fog coordinate.
float FogFactor(const FogState& fog, GLenum mode, float coordinate) {
  float factor = 1.0f;
  switch (mode) {
    case GL_LINEAR: factor = (fog.end - coordinate) * ReciprocalOrZero(fog.end - fog.start); break;
    case GL_EXP: factor = std::exp(-fog.density * coordinate); break;
    case GL_EXP2: factor = std::exp(-(fog.density * coordinate) * (fog.density * coordinate)); break;
    default: break;
  }
  return std::clamp(factor, 0.0f, 1.0f);
}

SwProgramNeeds NeedsOf(const GlContext& ctx, const FragmentProgramUsage& usage) {
  const uint32_t fogSet = ctx.fragmentProgram->derived.fogInterpolator;
  return {usage.texCoordMask | usage.textureUnitMask, usage.readsSecondaryColor, usage.readsPosition,
          usage.usesFog && fogSet < kTextureCoordSlots ? fogSet : kTextureCoordSlots};
}

// The colours of output n of a run, in frame-buffer units, four lanes at a time into `colors`. The fog option applies
// to the program's colour; the pipeline's own fog does not.
void FinishColors(const GlContext& ctx, const ParsedFragmentProgram& program, const LaneMachine& machine,
                  uint32_t output, int32_t count, Color* colors) {
  const uint32_t first = kColorRows + 4 * (output % kDrawBufferSlots);
  const float* fog = machine.Row(kSwFogRow);
  const Float4 zero{}, one = Splat(1.0f);
  for (int32_t at = 0; at < count; at += kGroup) {
    Quad value;
    for (uint32_t c = 0; c < 4; ++c) value[c] = Load(machine.Row(first + c) + at);
    if (program.fogMode != 0) {
      Float4 factor;
      for (int32_t lane = 0; lane < kGroup; ++lane) factor[lane] = FogFactor(*ctx.fog, program.fogMode, fog[at + lane]);
      for (const Channel c : {kRed, kGreen, kBlue}) value[c] = factor * value[c] + (one - factor) * ctx.fog->color[c];
    }
    for (uint32_t c = 0; c < 4; ++c) {
      const Float4 atLeastZero = Select(value[c] > zero, value[c], zero);
      value[c] = Select(atLeastZero < one, atLeastZero, one) * ctx.scaling->bufferScale[c];
    }
    const Quad lanes = Transposed(value);
    for (int32_t lane = 0; lane < std::min(kGroup, count - at); ++lane) colors[at + lane] = ToVec4(lanes[lane]);
  }
}

// The context's decoded form of the program, made again when the program is another than the one it was made from.
// `decoded` says whether it was made now.
SwLaneProgram& LaneProgramOf(GlContext& ctx, const ParsedFragmentProgram& program, bool& decoded) {
  SwLaneProgram& code = ctx.pipeline->laneProgram;
  decoded = code.parsed != &program || code.instructions != program.instructions.data();
  if (decoded) Decode(program, code);
  return code;
}

}  // namespace

void SwForgetLaneProgram(GlContext& ctx) { ctx.pipeline->laneProgram.parsed = nullptr; }

bool SwSpanArbProgram(GlContext& ctx) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  SwSpan& span = ctx.pipeline->span;
  if (!program) return span.mask.Empty();
  const SwProgramNeeds needs = NeedsOf(ctx, program->usage);
  bool decoded = false;
  SwLaneProgram& code = LaneProgramOf(ctx, *program, decoded);
  LaneMachine machine(ctx, *program, code, code.rows.data(), span.length, decoded);
  const SwDepthBufferRecord& depthBuffer = ctx.buffers->depth;
  std::array<uint32_t, SW_MAX_SPAN / FragmentMask::kWordBits> killedWords{};
  bool killedAny = false;
  span.mask.ForEachRun([&](int32_t first, int32_t count) {
    SwGatherSpanRows(ctx, needs, span, first, count, machine.Rows());
    const uint32_t killed = machine.Run(count);
    if (killed == 0) {
      FinishColors(ctx, *program, machine, 0, count, &span.colors[first]);
    } else {
      std::array<Color, kSwBatch> colors;
      FinishColors(ctx, *program, machine, 0, count, colors.data());
      for (int32_t lane = 0; lane < count; ++lane) {
        const int32_t i = first + lane;
        if (killed & 1u << lane) {
          killedWords[i / FragmentMask::kWordBits] |= FragmentMask::kFirstBit >> i % FragmentMask::kWordBits;
        } else {
          span.colors[i] = colors[lane];
        }
      }
      killedAny = true;
    }
    if (const float* depths = machine.Depth()) {
      for (int32_t lane = 0; lane < count; ++lane) {
        if (!(killed & 1u << lane)) span.depths[first + lane] = SwScaleDepth(depthBuffer, depths[lane]);
      }
    }
  });
  if (!killedAny) return false;
  return span.mask.KeepIf([&](int32_t i) {
    return (killedWords[i / FragmentMask::kWordBits] & FragmentMask::kFirstBit >> i % FragmentMask::kWordBits) == 0;
  });
}

void SwArbProgramOutputs(const GlContext& ctx, int32_t first, int32_t count, SwProgramOutputs* outputs) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return;
  SwLaneProgram code;
  Decode(*program, code);
  LaneMachine machine(ctx, *program, code, code.rows.data(), count, true);
  SwGatherSpanRows(ctx, NeedsOf(ctx, program->usage), ctx.pipeline->span, first, count, machine.Rows());
  machine.Run(count);
  for (uint32_t n = 0; n < kDrawBufferSlots; ++n) {
    std::array<Color, kSwBatch> colors;
    FinishColors(ctx, *program, machine, n, count, colors.data());
    for (int32_t lane = 0; lane < count; ++lane) outputs[lane][n] = colors[lane];
  }
}

bool SwFragmentArbProgram(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return true;
  bool decoded = false;
  SwLaneProgram& code = LaneProgramOf(ctx, *program, decoded);
  LaneMachine machine(ctx, *program, code, code.rows.data(), 1, decoded);
  SwFragmentInputs inputs;
  SwGatherVertexInputs(ctx, NeedsOf(ctx, program->usage), vertex, {fragment.x, fragment.y}, inputs);
  machine.LoadLane(inputs);
  if (machine.Run(1) != 0) return false;
  for (uint32_t n = 0; n < kDrawBufferSlots; ++n) {
    FinishColors(ctx, *program, machine, n, 1, &ctx.pipeline->programOutputs[n]);
  }
  fragment.color = ctx.pipeline->programOutputs[0];
  if (const float* depths = machine.Depth()) fragment.z = SwScaleDepth(ctx.buffers->depth, depths[0]);
  return true;
}

}  // namespace zrv::gl
