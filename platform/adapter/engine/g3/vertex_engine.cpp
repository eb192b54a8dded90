/*
 * Decodes vertex programs from a memory filled through register writes and interprets them, one
 * vertex at a time or four in lockstep. Data words land in memory_ at address_ and lane_;
 * Program() then reads the code range and the constants' window from the chip's registers, checks
 * each instruction and turns it into a decoded form. Run and RunBatch walk that form and index
 * registers without further checks, so a program with a fault must not be run. The decoded program
 * views the engine's memory, so the engine must outlive it. Both runners must agree on results, so
 * a change to an operation has to reach both.
 */
#include "platform/adapter/engine/g3/vertex_engine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/vertex_alu.h"

namespace sim::g3 {
namespace {

// Bounds both the indices that Program accepts and the register arrays of the two runners, which
// rely on that check.
constexpr uint32_t kTemporaries = 32;
constexpr double kLightPowerLimit = 128.0;

// The values are those of the control word's file field, so their order matters. Program refuses
// any other.
enum DestinationType : uint32_t { kTemporary, kAddress, kOutput, kOutputToo };
// Matched against the kind field of an operand word; a kind outside these three is a fault.
enum SourceType : uint32_t { kFromTemporary, kFromInput, kFromConstant };

Vector Of(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}
Vector Splat(double value) { return Of(value, value, value, value); }

// The operands that an operation reads, a bit each; a word that it does not read may hold anything.
uint32_t OperandsRead(uint32_t code) {
  using namespace vertex_alu::opcode;
  // Bit n stands for operand n, so 0b101 reads the first and the third. The default also takes in
  // opcodes that no case names, known or not; Program refuses the unknown ones afterwards.
  switch (code) {
    case kNop:
    case kMathNop: return 0b000;
    case kFraction:
    case kFloor:
    case kRound:
    case kExponentParts:
    case kLogarithmParts:
    case kReciprocal:
    case kReciprocalOrZero:
    case kReciprocalRoot:
    case kReciprocalRootOrZero:
    case kExponent2:
    case kLogarithm2: return 0b001;
    case kNaturalExponent: return 0b100;
    case kPower:
    case kSaturatedPower: return 0b101;
    case kMultiplyAdd:
    case kDoubleMultiplyAdd:
    case kClampedMultiply:
    case kLighting:
    case kMultiplyAddToo:
    case kDoubleMultiplyAddToo: return 0b111;
    default: return 0b011;
  }
}

// The math unit's operations read the last lane of each operand, and a dot product adds x to w in order. False for an
// opcode that the engine does not know.
[[gnu::always_inline]] inline bool Compute(uint32_t code, const Vector& a, const Vector& b, const Vector& c,
                                           Vector& result) {
  // Works in double and rounds to float once per component. The result must not be one of the
  // operands, as lanes are stored while others are still to be read; the runners keep it in a
  // variable of its own.
  const auto lanes = [&](auto f) {
    for (int i = 0; i < 4; ++i) result[i] = static_cast<float>(f(double{a[i]}, double{b[i]}, double{c[i]}));
  };
  const double w = a[3];
  using namespace vertex_alu::opcode;
  switch (code) {
    case kDot4:
      // The products and the sum stay in double until Splat narrows them, so the order of the
      // terms can show only in the double's last bits.
      result = Splat(double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2] + double{w} * b[3]);
      return true;
    case kDoubleMultiplyAddToo: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
    // Clamped to the third operand's x below and its w above, the upper bound tried first: bounds that cross give
    // w to a product above it and x to any other.
    case kClampedMultiply:
      lanes([&](double p, double q, double) {
        const double product = p * q, lowest = c[0], highest = c[3];
        // With x = 1 and w = 0 the bounds cross: a product of 0.5 exceeds 0 and gives 0, while -1
        // does not and, being below 1, gives 1. std::clamp would not do, as it requires ordered
        // bounds.
        return product > highest ? highest : product < lowest ? lowest : product;
      });
      return true;
    case kLogarithmParts: {
      if (w == 0) {
        result = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
        return true;
      }
      const double magnitude = std::abs(w), logarithm = std::log2(magnitude), exponent = std::floor(logarithm);
      // For w = -10 the magnitude is 10 and its logarithm about 3.32, so the result is 3, 10 / 8 =
      // 1.25, 3.32 and 1.
      result = Of(exponent, magnitude / std::exp2(exponent), logarithm, 1.0);
      return true;
    }
    case kNaturalExponent: result = Splat(std::exp(double{c[3]})); return true;
    // From N.H, N.L and the exponent, each the w of its operand: 1, the diffuse and the specular factor, 1.
    case kLighting: {
      const double nh = a[3], nl = b[3], power = std::clamp(double{c[3]}, -kLightPowerLimit, kLightPowerLimit);
      // With N.L = 0.5, N.H = 0.5 and an exponent of 2 this gives 1, 0.5, 0.25, 1. A surface
      // turned from the light gets no specular either, whatever N.H is. A NaN fails the
      // comparisons and so counts as zero.
      result = Of(1.0, nl > 0 ? nl : 0.0, nl > 0 && nh > 0 ? std::pow(nh, power) : 0.0, 1.0);
      return true;
    }
    // A power's exponent is the third operand's.
    case kPower: result = Splat(std::pow(w, double{c[3]})); return true;
    // The comparison also holds for -0, so either zero gives 0 rather than an infinity.
    case kReciprocalOrZero: result = Splat(w == 0 ? 0.0 : 1 / w); return true;
    case kReciprocalRootOrZero: result = Splat(w == 0 ? 0.0 : 1 / std::sqrt(w)); return true;
    case kScalarMultiply: result = Splat(w * b[3]); return true;
    case kLogarithm2: result = Splat(w == 0 ? -FLT_MAX : std::log2(w)); return true;
    case kSaturatedPower: result = Splat(std::clamp(std::pow(w, double{c[3]}), 0.0, 1.0)); return true;
    // What has no case here goes to the shared operations, whose answer also tells whether the
    // opcode is known at all.
    default: return vertex_alu::ComputeShared(code, a, b, c, result);
  }
}

// Asks Compute itself, on zero operands, and drops the result, so there is no second list of
// opcodes to keep in step with it.
bool KnownOpcode(uint32_t code) {
  Vector scratch{};
  return Compute(code, {}, {}, {}, scratch);
}

// Bit 0 of the mask is x: a mask of 0b0101 writes x and z, and the other lanes keep what they
// held.
void Write(uint32_t mask, const Vector& result, Vector& target) {
  for (uint32_t lane = 0; lane < 4; ++lane) {
    if (mask >> lane & 1) target[lane] = result[lane];
  }
}

// The value of a constant slot of the memory, or zeros for one that the program's constants do not hold.
Vector ConstantAt(std::span<const uint32_t> constants, int64_t at) {
  // The index is signed because a relative read can go below zero, and that is tested before the
  // cast, which would turn it into a huge number. A span of 8 words holds slots 0 and 1; slot 2
  // reads zeros.
  if (at < 0 || static_cast<uint64_t>(at) >= constants.size() / 4) return {};
  Vector v;
  // The memory holds the floats' bit patterns, so they are reinterpreted, not converted.
  for (uint32_t i = 0; i < 4; ++i) v[i] = std::bit_cast<float>(constants[4 * at + i]);
  return v;
}

}  // namespace

// Decodes slot by slot and stops at the first fault. The code gathered up to then stays in the
// program, so a caller must look at Fault() before running it.
VertexProgram VertexEngine::Program() const {
  VertexProgram program;
  const auto fail = [&](std::string what) {
    // Keeps the first fault only: one bad instruction can raise several, and the later ones may
    // just follow from it.
    if (program.fault_.empty()) program.fault_ = "the vertex program makes " + std::move(what);
  };
  const uint32_t code = chip_.Stored(reg::kCodeControl);
  const uint32_t first = Field(code, 9, 0), last = Field(code, 29, 20);
  // The last slot is part of the range, so one instruction has first equal to last. The ten-bit
  // fields reach 1023, past the 512 slots of code.
  if (last < first || last >= kInstructionSlots) {
    program.fault_ = "a code range of " + Hex(first) + " to " + Hex(last);
    return program;
  }
  // An offset that leaves the program's constants reads zeros.
  const uint32_t constantControl = chip_.Stored(reg::kConstantControl);
  const uint32_t count = Field(constantControl, 23, 16), base = Field(constantControl, 7, 0);
  // The inner minimum keeps the unsigned subtraction from wrapping, and the outer one keeps the
  // window inside the constants, as subspan requires. A base of 10 and a count of 4 give 16 words
  // from word 4 * 522 = 2088.
  const uint32_t reachable = std::min(count, kConstantSlots - std::min(base, kConstantSlots));
  program.constants_ = std::span(memory_).subspan(4 * (kInstructionSlots + base), 4 * reachable);

  const auto name = [&](uint32_t temporary) {
    // Keeps the highest index named plus one: naming 5 makes it 6, and the runners clear 0 to 5.
    // The cap matters because an index that is being refused still comes through here.
    program.temporariesNamed_ = std::max(program.temporariesNamed_, std::min(temporary + 1, kTemporaries));
  };
  const auto operand = [&](uint32_t word) {
    using namespace vertex_alu::operand;
    VertexProgram::Operand decoded;
    const uint32_t index = IndexOf(word);
    decoded.index = static_cast<uint8_t>(index);
    decoded.addressLane = static_cast<uint8_t>(AddressLaneOf(word));
    bool known = true;
    switch (FileOf(word)) {
      case kFromTemporary:
        decoded.source = VertexProgram::Source::kTemporary;
        known = index < kTemporaries;
        break;
      case kFromInput:
        decoded.source = VertexProgram::Source::kInput;
        known = index < kInputs;
        break;
      case kFromConstant:
        // A constant's index has no range check, unlike the other two kinds, because ConstantAt
        // answers zeros outside the window.
        decoded.source = Relative(word) ? VertexProgram::Source::kRelativeConstant : VertexProgram::Source::kConstant;
        break;
      default: known = false; break;
    }
    if (!known) fail("a read of register " + std::to_string(index) + " of kind " + std::to_string(FileOf(word)));
    for (int lane = 0; lane < 4; ++lane) {
      const uint32_t select = SelectOf(word, lane);
      // The runners take any select above 4 as one, so a code past the largest has to be refused
      // here.
      if (select > kLargestSelect) fail("a select of " + std::to_string(select));
      decoded.selects[lane] = static_cast<uint8_t>(select);
      // The negation flags sit in bits 25 to 28, x first: bit 26 alone gives 0b0010, which negates
      // y.
      decoded.negates |= static_cast<uint8_t>((word >> (25 + lane) & 1) << lane);
    }
    // Lets the runners hand out the register itself instead of building a picked copy for each
    // vertex.
    decoded.whole = decoded.selects == std::array<uint8_t, 4>{0, 1, 2, 3} && decoded.negates == 0;
    // A plain constant is the same for every vertex, so its lanes are picked once here and the
    // runners use the value without looking at the selects. A relative one depends on the address
    // register and must wait until the program runs.
    if (decoded.source == VertexProgram::Source::kConstant) {
      const Vector value = ConstantAt(program.constants_, index);
      for (int lane = 0; lane < 4; ++lane) decoded.value[lane] = Pick(value, word, lane);
    }
    return decoded;
  };

  for (uint32_t slot = first; slot <= last && program.fault_.empty(); ++slot) {
    const uint32_t* words = &memory_[4 * slot];
    // Tested before an instruction is added, so the slot leaves nothing behind in the code.
    if (vertex_alu::HasReservedBits(words)) {
      fail("reserved bits in " + Hex(words[0]));
      break;
    }
    const auto [opcode, file, index, mask] = vertex_alu::ControlOf(words[0]);
    VertexProgram::Instruction& instruction = program.code_.emplace_back();
    instruction.opcode = opcode;
    instruction.reads = static_cast<uint8_t>(OperandsRead(opcode));
    for (uint32_t n = 0; n < 3; ++n) {
      // Decoding a word that the operation ignores could raise a fault over meaningless bits, or
      // count registers that the program does not use.
      if ((instruction.reads >> n & 1) == 0) continue;
      instruction.operands[n] = operand(words[1 + n]);
      // Reads count as well as writes: a temporary read before anything is written to it must be
      // among those cleared to zero.
      if (instruction.operands[n].source == VertexProgram::Source::kTemporary) name(instruction.operands[n].index);
      // An input index that was refused above still arrives here, and shifting a 32-bit value by
      // 32 or more is undefined.
      if (instruction.operands[n].source == VertexProgram::Source::kInput && instruction.operands[n].index < kInputs) {
        program.inputsRead_ |= 1u << instruction.operands[n].index;
      }
    }
    if (!KnownOpcode(opcode)) fail("an opcode " + Hex(opcode) + " that the engine does not know");
    instruction.index = static_cast<uint8_t>(index);
    instruction.mask = static_cast<uint8_t>(mask);
    bool known = true;
    switch (file) {
      case kTemporary:
        instruction.target = VertexProgram::Target::kTemporary;
        known = index < kTemporaries;
        name(index);
        break;
      case kAddress:
        instruction.target = VertexProgram::Target::kAddress;
        // There is a single address register, so 0 is its only index.
        known = index == 0;
        break;
      case kOutput:
      case kOutputToo:
        // The second form writes the result's x to each lane of its mask.
        instruction.target = file == kOutputToo ? VertexProgram::Target::kOutputSplat : VertexProgram::Target::kOutput;
        known = index < kOutputs;
        break;
      default: known = false; break;
    }
    if (!known) fail("a write of register " + std::to_string(index) + " of kind " + std::to_string(file));
  }
  return program;
}

// Clears nothing in the outputs: registers and lanes that the program does not write keep what the
// caller left there. The program must have no fault, as the indices are used unchecked.
void VertexProgram::Run(const std::array<Vector, kInputs>& inputs, VertexOutputs& outputs) const {
  // Only the temporaries that the program names start at zero; it reaches no other.
  std::array<Vector, kTemporaries> temporaries;
  std::fill_n(temporaries.begin(), temporariesNamed_, Vector{});
  Vector address{};
  // A nop leaves the result as the last instruction left it.
  Vector result{};
  static constexpr Vector kUnread{};
  // Where operand n of an instruction reads: the register itself where it takes it whole, else `scratch`, which
  // holds its lanes as the operand picks them.
  const auto source = [&](const Instruction& instruction, uint32_t n, Vector& scratch) -> const Vector* {
    // Compute takes three references whatever the opcode, so an operand that is not read still
    // needs something to point at.
    if ((instruction.reads >> n & 1) == 0) return &kUnread;
    const Operand& operand = instruction.operands[n];
    const Vector* value = nullptr;
    switch (operand.source) {
      case Source::kTemporary: value = &temporaries[operand.index]; break;
      case Source::kInput: value = &inputs[operand.index]; break;
      case Source::kConstant: return &operand.value;
      case Source::kRelativeConstant: {
        // This engine floors the address lane.
        const int64_t at =
            int64_t{operand.index} + static_cast<int64_t>(std::floor(double{address[operand.addressLane]}));
        scratch = ConstantAt(constants_, at);
        value = &scratch;
        break;
      }
    }
    if (operand.whole) return value;
    // The value may be the scratch itself, after a relative read. Picking y, x in place would
    // overwrite x before the second lane reads it.
    const Vector from = *value;
    for (int lane = 0; lane < 4; ++lane) {
      const uint8_t select = operand.selects[lane];
      const float pick = select < 4 ? from[select] : select == 4 ? 0.0f : 1.0f;
      // Negation follows the pick, so it applies to the chosen zero and one too: a negated one is
      // -1.
      scratch[lane] = (operand.negates >> lane & 1) != 0 ? -pick : pick;
    }
    return &scratch;
  };
  for (const Instruction& instruction : code_) {
    std::array<Vector, 3> scratch;
    const Vector* a = source(instruction, 0, scratch[0]);
    const Vector* b = source(instruction, 1, scratch[1]);
    const Vector* c = source(instruction, 2, scratch[2]);
    // The return value can be dropped because Program has already refused unknown opcodes. The
    // operands may point straight at registers; the target is written only after this, so an
    // instruction may read the register it writes.
    Compute(instruction.opcode, *a, *b, *c, result);
    switch (instruction.target) {
      case Target::kTemporary: Write(instruction.mask, result, temporaries[instruction.index]); break;
      case Target::kAddress: Write(instruction.mask, result, address); break;
      // The spread value replaces the result itself, so a nop that follows sees it too.
      case Target::kOutputSplat: result = Splat(result[0]); [[fallthrough]];
      case Target::kOutput:
        // The bit is set whatever the mask, even if only some lanes are written.
        outputs.written |= 1u << instruction.index;
        Write(instruction.mask, result, outputs.registers[instruction.index]);
        break;
    }
  }
}

namespace {

// One component of a register across the vertices of a batch, one in each lane.
using Row = float __attribute__((vector_size(16)));
// Indexed by component first and vertex second: component[1][2] is the y of the third vertex.
struct Rows {
  std::array<Row, 4> component;
};

Vector LaneOf(const Rows& rows, uint32_t lane) {
  return {rows.component[0][lane], rows.component[1][lane], rows.component[2][lane], rows.component[3][lane]};
}
void SetLane(Rows& rows, uint32_t lane, const Vector& value) {
  for (int c = 0; c < 4; ++c) rows.component[c][lane] = value[c];
}

// An operation of every lane in double, as Compute takes each component.
template <class Operation>
Row InDouble(Row a, Row b, Row c, const Operation& operation) {
  // Arithmetic on the rows themselves would round each step to float, so p * q + r would round
  // twice and could differ from what Run gives.
  Row result;
  for (int lane = 0; lane < 4; ++lane) {
    result[lane] = static_cast<float>(operation(double{a[lane]}, double{b[lane]}, double{c[lane]}));
  }
  return result;
}

}  // namespace

// As Run takes each vertex: the same operations in the same order, on every lane at once. The operations that most
// programs are made of work on the rows of the registers; any other runs through Compute on each lane. A lane past
// the last vertex runs the first one's inputs again, and what it makes is dropped.
void VertexProgram::RunBatch(std::span<const std::array<Vector, kInputs>* const> inputs,
                             std::span<VertexOutputs> outputs) const {
  // There must be one to kBatch vertices, and at least as many outputs. Lane 0 stands in for the
  // missing ones, so an empty batch has nothing to read from.
  const auto count = static_cast<uint32_t>(inputs.size());
  std::array<Rows, kTemporaries> temporaries;
  std::fill_n(temporaries.begin(), temporariesNamed_, Rows{});
  std::array<Rows, kInputs> in;
  // Each step clears the lowest set bit: 0b1010 loads input 1, then input 3. The inputs left out
  // stay uninitialized, which is sound only because inputsRead_ covers all that the code reads.
  for (uint32_t bits = inputsRead_; bits != 0; bits &= bits - 1) {
    const auto index = static_cast<uint32_t>(std::countr_zero(bits));
    for (uint32_t lane = 0; lane < 4; ++lane) SetLane(in[index], lane, (*inputs[lane < count ? lane : 0])[index]);
  }
  // Starts at zero so that the lanes which a partial mask skips come out as zeros.
  std::array<Rows, kOutputs> out{};
  // One set of bits serves the whole batch: there is no branching, so all vertices write the same
  // registers.
  uint32_t written = 0;
  Rows address{}, result{};
  const auto source = [&](const Instruction& instruction, uint32_t n, Rows& scratch) -> const Rows& {
    static const Rows kUnread{};
    if ((instruction.reads >> n & 1) == 0) return kUnread;
    const Operand& operand = instruction.operands[n];
    const Rows* value = nullptr;
    switch (operand.source) {
      case Source::kTemporary: value = &temporaries[operand.index]; break;
      case Source::kInput: value = &in[operand.index]; break;
      case Source::kConstant:
        // Spread as it is: an addition to zero would make -0 of a zero.
        for (int c = 0; c < 4; ++c) {
          const float lane = operand.value[c];
          scratch.component[c] = Row{lane, lane, lane, lane};
        }
        return scratch;
      case Source::kRelativeConstant: {
        // Each vertex has its own address value and may land on a different slot, so the constants
        // are gathered lane by lane.
        for (uint32_t lane = 0; lane < 4; ++lane) {
          const int64_t at = int64_t{operand.index} +
                             static_cast<int64_t>(std::floor(double{address.component[operand.addressLane][lane]}));
          SetLane(scratch, lane, ConstantAt(constants_, at));
        }
        value = &scratch;
        break;
      }
    }
    if (operand.whole) return *value;
    // A relative constant's lanes are picked from a copy, as they are picked into the same place.
    Rows copy;
    // Temporaries and inputs lie apart from the scratch and are picked from directly, without the
    // copy.
    if (value == &scratch) value = &(copy = scratch);
    for (int c = 0; c < 4; ++c) {
      const uint8_t select = operand.selects[c];
      // Adding a scalar to a zero row spreads it over the four lanes.
      const Row pick = select < 4 ? value->component[select] : Row{} + (select == 4 ? 0.0f : 1.0f);
      scratch.component[c] = (operand.negates >> c & 1) != 0 ? -pick : pick;
    }
    return scratch;
  };
  const auto write = [](uint32_t mask, const Rows& value, Rows& target) {
    if (mask == 0xF) {
      target = value;
      return;
    }
    for (int c = 0; c < 4; ++c) {
      if (mask >> c & 1) target.component[c] = value.component[c];
    }
  };
  for (const Instruction& instruction : code_) {
    std::array<Rows, 3> scratch;
    const Rows& a = source(instruction, 0, scratch[0]);
    const Rows& b = source(instruction, 1, scratch[1]);
    const Rows& c = source(instruction, 2, scratch[2]);
    using namespace vertex_alu::opcode;
    const auto each = [&](const auto& operation) {
      for (int k = 0; k < 4; ++k) {
        result.component[k] = InDouble(a.component[k], b.component[k], c.component[k], operation);
      }
    };
    // Each case must give just what Compute gives for the same opcode; otherwise a vertex's
    // outputs would depend on whether it was run alone or in a batch.
    switch (instruction.opcode) {
      case kDot4: {
        Row dot;
        for (int lane = 0; lane < 4; ++lane) {
          // Summed in double from x to w and narrowed once, as in Compute's own case.
          dot[lane] = static_cast<float>(double{a.component[0][lane]} * b.component[0][lane] +
                                         double{a.component[1][lane]} * b.component[1][lane] +
                                         double{a.component[2][lane]} * b.component[2][lane] +
                                         double{a.component[3][lane]} * b.component[3][lane]);
        }
        result.component.fill(dot);
        break;
      }
      case kMultiply: each([](double p, double q, double) { return p * q; }); break;
      case kAdd: each([](double p, double q, double) { return p + q; }); break;
      case kMultiplyAdd:
      case kMultiplyAddToo: each([](double p, double q, double r) { return p * q + r; }); break;
      // When the comparison fails, the second operand is taken, so a NaN on either side gives q;
      // the minimum does the same.
      case kMaximum: each([](double p, double q, double) { return p > q ? p : q; }); break;
      case kMinimum: each([](double p, double q, double) { return p < q ? p : q; }); break;
      default:
        for (uint32_t lane = 0; lane < 4; ++lane) {
          // Starts from the previous result, not from nothing, because a nop leaves its lanes as
          // they are and they are stored back below.
          Vector lanes = LaneOf(result, lane);
          Compute(instruction.opcode, LaneOf(a, lane), LaneOf(b, lane), LaneOf(c, lane), lanes);
          SetLane(result, lane, lanes);
        }
        break;
    }
    switch (instruction.target) {
      case Target::kTemporary: write(instruction.mask, result, temporaries[instruction.index]); break;
      case Target::kAddress: write(instruction.mask, result, address); break;
      // Spreads each vertex's x over its own four components; nothing crosses from one vertex to
      // another.
      case Target::kOutputSplat: result.component.fill(result.component[0]); [[fallthrough]];
      case Target::kOutput:
        written |= 1u << instruction.index;
        write(instruction.mask, result, out[instruction.index]);
        break;
    }
  }
  for (uint32_t lane = 0; lane < count; ++lane) {
    VertexOutputs& vertex = outputs[lane];
    // Sets every register, written or not, so nothing that the caller's outputs held before
    // survives, unlike in Run.
    for (uint32_t r = 0; r < kOutputs; ++r) vertex.registers[r] = written >> r & 1 ? LaneOf(out[r], lane) : Vector{};
    vertex.written = written;
  }
}

// The handlers capture this engine's address, so it must not be moved or destroyed while the chip
// can still call them.
VertexEngine::VertexEngine(Chip& chip) : chip_(chip), memory_(4 * kMemorySlots) {
  chip.OnWrite(reg::kVectorAddress, [this](const RegisterWrite& write) {
    // A new address starts again at x, even in the middle of a slot. Its range is tested only when
    // data arrives.
    address_ = write.value;
    lane_ = 0;
  });
  chip.OnWrite(reg::kVectorData, [this](const RegisterWrite& write) { WriteData(write.value); });
}

// Fills the memory in place, so a program decoded earlier still has a valid view of its constants,
// but reads zeros there.
void VertexEngine::Reset() {
  std::ranges::fill(memory_, 0);
  address_ = lane_ = 0;
}

void VertexEngine::WriteData(uint32_t value) {
  // Tested for each word, as the address also moves on by itself. A refused word is dropped and
  // the address stays where it is.
  if (address_ >= kMemorySlots) return chip_.Fault("a write past the end of the vector memory");
  memory_[4 * address_ + lane_] = value;
  // Four words fill a slot. From address 5, the fifth word becomes the x of slot 6, so a long
  // upload needs its address only once.
  if (++lane_ == 4) lane_ = 0, ++address_;
}

// Decodes the program anew on each call; for many vertices, take Program() once and run that.
std::string VertexEngine::Run(const std::array<Vector, kInputs>& inputs, VertexOutputs& outputs) const {
  const VertexProgram program = Program();
  if (program.Fault().empty()) program.Run(inputs, outputs);
  return program.Fault();
}

std::vector<uint32_t> VertexEngine::Code() const {
  const uint32_t code = chip_.Stored(reg::kCodeControl);
  // Cuts the range to the code memory where Program would refuse it: 500 to 600 gives slots 500 to
  // 511, and a start past the end gives nothing.
  const uint32_t first = Field(code, 9, 0), last = std::min(Field(code, 29, 20), kInstructionSlots - 1);
  if (last < first) return {};
  return {memory_.begin() + 4 * first, memory_.begin() + 4 * (last + 1)};
}

std::vector<float> VertexEngine::Constants() const {
  std::vector<float> constants(4 * kConstantSlots);
  // Takes all the constant slots, whatever window the constant-control register selects.
  for (size_t i = 0; i < constants.size(); ++i) constants[i] = std::bit_cast<float>(memory_[4 * kInstructionSlots + i]);
  return constants;
}

// The plane must be below kClipPlaneSlots. These slots end the memory: they start at 1024, so
// plane 5 is slot 1029, the last one.
Vector VertexEngine::ClipPlane(uint32_t plane) const {
  Vector v{};
  for (uint32_t i = 0; i < 4; ++i) v[i] = std::bit_cast<float>(memory_[4 * (kFirstClipPlaneSlot + plane) + i]);
  return v;
}

}  // namespace sim::g3
