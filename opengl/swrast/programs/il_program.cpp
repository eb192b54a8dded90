// ARB fragment programs given as IL tokens, run from their words. The reader has checked the stream when it was
// loaded; a constant that the stream does not define reads the program's local parameter of its number.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <span>

#include "common/bounded_list.h"
#include "opengl/il/pixel_program.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/swrast/programs/run.h"
#include "opengl/swrast/raster/shading.h"

namespace zrv::gl {
namespace {

// Decodes the token stream of the bound fragment program and interprets it over batches of
// fragments. ProgramInForce picks the program, and the two entry points at the end build an
// IlMachine for it and hand the machine to the span or the fragment runner. The machine's
// constructor splits the stream into literals and instructions to execute. Run then takes one
// instruction at a time across the lanes of the batch, where plain arithmetic goes through Read,
// Compute and Store. Registers, outputs and the kill mask live in the machine, so Color and Depth
// show the results of the latest Run.
constexpr std::string_view kIlHeader = "!!ILfs1.0\n";

// Null tells both entry points to leave the fragments alone: the enable is off, the program did
// not parse, or its text is not an IL stream.
const FragmentProgramRecord* ProgramInForce(const GlContext& ctx) {
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) return nullptr;
  const FragmentProgramRecord& record = ProgBoundFragmentProgram(ctx);
  const ParsedFragmentProgram* parsed = record.parsed.get();
  return parsed && parsed->valid && parsed->isIlText && parsed->text.starts_with(kIlHeader) ? &record : nullptr;
}

// The view points into the record's own text, so it lasts only as long as that text.
// ProgramInForce has already found the header there, which keeps the subspan within range. The
// header is ten characters long, so the tokens do not start at a multiple of four within the text,
// and they are passed on as bytes.
std::span<const std::byte> TokensOf(const FragmentProgramRecord& record) {
  return std::as_bytes(std::span(record.parsed->text).subspan(kIlHeader.size()));
}

// Texture units count as coordinate sets here because Sample reads the scale factor of the unit's
// own number, even when the coordinates come from another register. A fog set equal to
// kTextureCoordSlots means that no fog coordinate is wanted.
SwProgramNeeds NeedsOf(const GlContext& ctx, const FragmentProgramUsage& usage) {
  const uint32_t fogSet = ctx.fragmentProgram->derived.fogInterpolator;
  return {usage.texCoordMask | usage.textureUnitMask, usage.readsSecondaryColor, usage.readsPosition,
          usage.usesFog && fogSet < kTextureCoordSlots ? fogSet : kTextureCoordSlots};
}

Vec4 Splatted(float value) { return {value, value, value, value}; }

// A NaN on either side satisfies only kNotEqual. The return after the switch answers for a field
// value that is none of the six relations.
bool Holds(IlRelation relation, float a, float b) {
  switch (relation) {
    case IlRelation::kNotEqual: return a != b;
    case IlRelation::kEqual: return a == b;
    case IlRelation::kGreaterOrEqual: return a >= b;
    case IlRelation::kGreater: return a > b;
    case IlRelation::kLessOrEqual: return a <= b;
    case IlRelation::kLess: return a < b;
  }
  return false;
}

// Zero of either sign gives 0, and so does NaN, since it fails both comparisons.
float Sign(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }
float Fraction(float value) { return value - std::floor(value); }

// The operations whose result is a function of one component: the w of their source.
Vec4 Scalar(IlOpcode opcode, float a, float b) {
  switch (static_cast<uint32_t>(opcode)) {
    case IL_COS: return Splatted(std::cos(a));
    case IL_SIN: return Splatted(std::sin(a));
    case IL_TAN: return Splatted(std::tan(a));
    case IL_EXPE: return Splatted(std::exp(a));
    case IL_EXP:
    case IL_EX2_ALT: return Splatted(std::exp2(a));
    case IL_LOG:
    // The logarithms, roots and powers here take the magnitude of their source, so a negative
    // input does not turn into NaN: -8 gives 3.
    case IL_LOGP: return Splatted(std::log2(std::fabs(a)));
    case IL_LN: return Splatted(std::log(std::fabs(a)));
    case IL_RCP: return Splatted(1.0f / a);
    case IL_RSQ: return Splatted(1.0f / std::sqrt(std::fabs(a)));
    case IL_SQRT: return Splatted(std::sqrt(std::fabs(a)));
    // The power is built from the logarithm of the magnitude, so the sign of the base is lost: -2
    // to the power 3 gives 8.
    case IL_POW: return Splatted(std::exp2(b * std::log2(std::fabs(a))));
    case IL_REDUCE_PI: {
      constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
      // Brings an angle into the range from -pi up to pi by removing whole turns. For 1.5 pi the
      // quotient is 0.75, adding 0.5 gives 1.25, the fraction is 0.25, and the result is 0.5 pi -
      // pi = -0.5 pi.
      return Splatted(kTwoPi * Fraction(a / kTwoPi + 0.5f) - std::numbers::pi_v<float>);
    }
    default: return {};
  }
}

// Applies the function to each component on its own. It takes three arguments throughout, so
// lambdas for one or two sources leave the rest unnamed.
Vec4 Each(const Vec4& a, const Vec4& b, const Vec4& c, auto function) {
  return {function(a[0], b[0], c[0]), function(a[1], b[1], c[1]), function(a[2], b[2], c[2]),
          function(a[3], b[3], c[3])};
}

Vec4 Lit(const Vec4& a) {
  constexpr float kLargestPower = 127.9999f;
  // The exponent is limited on both sides before the power is taken. The base is y held at zero or
  // above, and the specular term is zero unless x is positive.
  const float power = std::clamp(a[kW], -kLargestPower, kLargestPower);
  const float specular = a[kX] > 0.0f ? std::pow(std::max(a[kY], 0.0f), power) : 0.0f;
  return {1.0f, std::max(a[kX], 0.0f), specular, 1.0f};
}

// The arithmetic of each opcode, from its sources as the modifiers leave them.
Vec4 Compute(const IlPixelInstruction& instruction, const Vec4& a, const Vec4& b, const Vec4& c) {
  // The relation is taken from the control word for each opcode, but only IL_COMPARE and IL_SET
  // use it.
  const IlRelation relation = IlRelationField::Get(instruction.control);
  switch (static_cast<uint32_t>(instruction.opcode)) {
    case IL_ABS: return Each(a, b, c, [](float x, float, float) { return std::fabs(x); });
    case IL_ADD: return Each(a, b, c, [](float x, float y, float) { return x + y; });
    case IL_SUB: return Each(a, b, c, [](float x, float y, float) { return x - y; });
    case IL_MUL: return Each(a, b, c, [](float x, float y, float) { return x * y; });
    case IL_DIV: return Each(a, b, c, [](float x, float y, float) { return x / y; });
    // The quotient is truncated, so the remainder takes the sign of x: for -7 and 3 it is -7 + 2 *
    // 3 = -1.
    case IL_MOD: return Each(a, b, c, [](float x, float y, float) { return x - std::trunc(x / y) * y; });
    case IL_MAD: return Each(a, b, c, [](float x, float y, float z) { return x * y + z; });
    case IL_LRP: return Each(a, b, c, [](float t, float x, float y) { return t * x + (1.0f - t) * y; });
    case IL_MAX: return Each(a, b, c, [](float x, float y, float) { return std::max(x, y); });
    case IL_MIN: return Each(a, b, c, [](float x, float y, float) { return std::min(x, y); });
    case IL_CLAMP:
      // Taking the maximum first lets the upper bound win when low is above high, a case in which
      // std::clamp would be undefined.
      return Each(a, b, c, [](float x, float low, float high) { return std::min(std::max(x, low), high); });
    case IL_MOV: return a;
    case IL_FRC: return Each(a, b, c, [](float x, float, float) { return Fraction(x); });
    case IL_FLOOR: return Each(a, b, c, [](float x, float, float) { return std::floor(x); });
    case IL_CEIL: return Each(a, b, c, [](float x, float, float) { return std::ceil(x); });
    case IL_TRUNC: return Each(a, b, c, [](float x, float, float) { return std::trunc(x); });
    // Halves go upwards, unlike std::round: -2.5 gives floor(-2.0) = -2, and 2.5 gives 3.
    case IL_ROUND: return Each(a, b, c, [](float x, float, float) { return std::floor(x + 0.5f); });
    case IL_SGN: return Each(a, b, c, [](float x, float, float) { return Sign(x); });
    case IL_COMPARE: {
      const float value = IlCompareWith(instruction.control);
      // Compares x with the one value that the control word stands for and picks between the other
      // two sources, separately in each component.
      return Each(a, b, c, [&](float x, float y, float z) { return Holds(relation, x, value) ? y : z; });
    }
    case IL_SET: return Each(a, b, c, [&](float x, float y, float) { return Holds(relation, x, y) ? 1.0f : 0.0f; });
    case IL_DP3: return Splatted(Dot3(a, b));
    case IL_DP4: return Splatted(Dot4(a, b));
    case IL_DP2ADD: return Splatted(a[kX] * b[kX] + a[kY] * b[kY] + c[kX]);
    case IL_DST: return {1.0f, a[kY] * b[kY], a[kZ], b[kW]};
    case IL_CROSS:
      return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX], 1.0f};
    case IL_LEN: return Splatted(std::sqrt(Dot4(a, a)));
    case IL_DIST: {
      const Vec4 d = Each(a, b, c, [](float x, float y, float) { return x - y; });
      return Splatted(std::sqrt(Dot4(d, d)));
    }
    case IL_NRM: {
      // The length comes from x, y and z alone, yet the scale is applied to w as well: (3, 0, 4,
      // 10) becomes (0.6, 0, 0.8, 2).
      const float scale = 1.0f / std::sqrt(std::fabs(Dot3(a, a)));
      return Each(a, b, c, [&](float x, float, float) { return x * scale; });
    }
    case IL_REFLECT: {
      const float twice = 2.0f * Dot4(a, b);
      return Each(a, b, c, [&](float x, float y, float) { return x - twice * y; });
    }
    case IL_FACEFORWARD: {
      // The third source is the vector that is returned. It is negated when the first two have a
      // dot product of zero or more.
      const bool away = Dot4(a, b) >= 0.0f;
      return Each(a, b, c, [&](float, float, float z) { return away ? -z : z; });
    }
    case IL_LIT: return Lit(a);
    case IL_SCS: return {std::cos(a[kW]), std::sin(a[kW]), 0.0f, 0.0f};
    // Opcodes without a case above go to Scalar, which sees only the w components and gives a zero
    // vector for those it does not know either.
    default: return Scalar(instruction.opcode, a[kW], b[kW]);
  }
}

// SINCOS writes x and y only, whatever the destination asks for.
uint32_t WriteModes(const IlPixelInstruction& instruction) {
  const uint32_t modes = IlWriteMaskByte::Get(instruction.destination.modifier);
  // Each component has a two-bit write control, hence the factor 3 that covers the whole field.
  // The constructor and Store both ask here, so they agree on which components are written.
  return instruction.opcode == IL_SCS ? modes & (IlWriteField(kX) * 3 | IlWriteField(kY) * 3) : modes;
}

// Holds one decoded program with the registers of one batch. It refers to the context and the
// record, so both must outlive it. Inputs are kept only as a pointer for the fetches of the
// current Run.
class IlMachine {
 public:
  IlMachine(const GlContext& ctx, const FragmentProgramRecord& record) : ctx_(ctx), record_(record) {
    IlPixelReader reader(TokensOf(record));
    IlPixelInstruction instruction;
    while (reader.Next(instruction)) {
      if (instruction.opcode == IL_DEF) {
        const uint32_t number = instruction.destination.number;
        // The first definition of a constant stands and later ones are ignored. The mask is what
        // lets Fetch tell a literal from a local parameter.
        if (!HasBit(literalMask_, number)) literals_[number] = reader.Literal();
        literalMask_ |= 1u << number;
      } else if (instruction.hasDestination || instruction.opcode == IL_KILL) {
        if (instruction.hasDestination && instruction.destination.type == kIlPixelDepth &&
            IlWriteControl(WriteModes(instruction), kZ) != 0) {
          // Remembers that some depth write touches z, be it with a result or with a constant zero
          // or one. Run relies on this to find where the depth is.
          depthInZ_ = true;
        }
        // A full list ends the decoding, so the instructions that follow are not run.
        if (!instructions_.Append(instruction)) break;
        NoteTemporaries(instruction);
      }
    }
  }

  // Runs the program on lanes 0 to count - 1 and returns a mask with a bit for each killed lane.
  // Outputs and mask are cleared first, since one machine may serve several batches.
  uint32_t Run(const SwFragmentInputs& inputs, int32_t count) {
    inputs_ = &inputs;
    count_ = count;
    killed_ = 0;
    color_.fill({});
    depth_.fill({});
    // Temporaries start at zero in each fragment.
    for (SwLanes& lanes : std::span(temporaries_).first(temporaryCount_)) std::fill_n(lanes.begin(), count, Vec4{});
    for (size_t i = 0; i < instructions_.size(); ++i) Execute(instructions_[i]);
    if (!depthInZ_) {
      // A program that never writes z has its depth in x, so it is copied to z. Callers of Depth
      // then find it in one place.
      for (Vec4& depth : depth_) depth[kZ] = depth[kX];
    }
    return killed_;
  }

  const SwLanes& Color() const { return color_; }
  const SwLanes* Depth() const { return record_.parsed->usage.writesDepth ? &depth_ : nullptr; }

 private:
  // Tracks the highest temporary in use, so that Run clears no more than it must: a program whose
  // highest temporary is 5 has six of them cleared.
  void NoteTemporaries(const IlPixelInstruction& instruction) {
    const auto note = [&](const IlPixelOperand& operand) {
      if (operand.type == kIlTemporary) temporaryCount_ = std::max(temporaryCount_, operand.number + 1);
    };
    if (instruction.hasDestination) note(instruction.destination);
    for (uint32_t i = 0; i < instruction.sourceCount; ++i) note(instruction.sources[i]);
  }

  Vec4 Fetch(const IlPixelOperand& operand, int32_t lane) const {
    const uint32_t number = operand.number;
    switch (operand.type) {
      case kIlConstant:
        return HasBit(literalMask_, number) ? literals_[number] : record_.localParameters[number % kFpParameterSlots];
      case kIlTemporary: return temporaries_[number % kIlPixelTemporaries][lane];
      case kIlInterpolant:
      case kIlSmoothInterpolant:
      case kIlTexCoord: return inputs_->texCoord[number % kTextureCoordSlots][lane];
      case kIlFog: return {inputs_->fogCoord[lane], 0.0f, 0.0f, 1.0f};
      // Both position registers give the same value, as the gathered position already lies at the
      // pixel's centre.
      case kIlWindowXyCentre:
      case kIlWindowXyzwCentre: return inputs_->position[lane];
      case kIlColor0: return inputs_->primary[lane];
      case kIlColor1: return inputs_->secondary[lane];
      default: return {};
    }
  }

  // Swizzle, then invert, bias, times two and sign, then the division by a component, the absolute value and the
  // negation of each component.
  Vec4 Read(const IlPixelOperand& operand, int32_t lane) const {
    const Vec4 raw = Fetch(operand, lane);
    const uint32_t modifier = operand.modifier;
    Vec4 value;
    for (uint32_t i = 0; i < 4; ++i) {
      // The selector is applied first, so the constants zero and one go through the modifiers too:
      // a selected zero with invert set becomes 1.
      switch (IlComponentField(modifier, i) & kIlSelectorMask) {
        case kIlSelectZero: value[i] = 0.0f; break;
        case kIlSelectOne: value[i] = 1.0f; break;
        case kIlSelectYAgain: value[i] = raw[kY]; break;
        case kIlSelectXAgain: value[i] = raw[kX]; break;
        default: value[i] = raw[IlComponentField(modifier, i) & kIlSelectorMask]; break;
      }
      if (IlInvert::Get(modifier)) value[i] = 1.0f - value[i];
      if (IlBias::Get(modifier)) value[i] -= 0.5f;
      if (IlTimes2::Get(modifier)) value[i] *= 2.0f;
      // With all four set, 0.75 goes to 0.25, then -0.25, then -0.5, and its sign gives -1.
      if (IlSign::Get(modifier)) value[i] = Sign(value[i]);
    }
    if (const uint32_t divisor = IlDivideField::Get(modifier); divisor != kIlDivideNone) {
      const float inverse = 1.0f / value[divisor];
      // Only the components before the divisor are divided, and the divisor keeps its value: with
      // w as divisor, (2, 4, 6, 2) becomes (1, 2, 3, 2).
      for (uint32_t i = 0; i < divisor; ++i) value[i] *= inverse;
    }
    for (uint32_t i = 0; i < 4; ++i) {
      if (IlAbsolute::Get(modifier)) value[i] = std::fabs(value[i]);
      // The negation follows the absolute value, so both together give -|x|.
      if (IlComponentField(modifier, i) & kIlNegateBit) value[i] = -value[i];
    }
    return value;
  }

  // Returns the register itself and not a copy, since Store must leave the components outside the
  // write mask as they were.
  Vec4& Destination(const IlPixelOperand& operand, int32_t lane) {
    switch (operand.type) {
      case kIlPixelColor: return color_[lane];
      case kIlPixelDepth: return depth_[lane];
      default: return temporaries_[operand.number % kIlPixelTemporaries][lane];
    }
  }

  static void Store(const IlPixelInstruction& instruction, const Vec4& result, Vec4& into) {
    static constexpr std::array<float, 7> kScales{1.0f, 2.0f, 4.0f, 8.0f, 0.5f, 0.25f, 0.125f};
    const uint32_t modifier = instruction.destination.modifier;
    // A field beyond the table takes the last scale, one eighth.
    const float scale = kScales[std::min<uint32_t>(IlResultScaleField::Get(modifier), kScales.size() - 1)];
    const uint32_t modes = WriteModes(instruction);
    for (uint32_t i = 0; i < 4; ++i) {
      switch (IlWriteControl(modes, i)) {
        case kIlWrite: {
          const float scaled = result[i] * scale;
          // Scaling comes before the clamp: 0.3 times 4 is 1.2, which is stored as 1. The
          // constants zero and one below go through neither.
          into[i] = IlClamp::Get(modifier) ? std::clamp(scaled, 0.0f, 1.0f) : scaled;
          break;
        }
        case kIlWriteZero: into[i] = 0.0f; break;
        case kIlWriteOne: into[i] = 1.0f; break;
        default: break;
      }
    }
  }

  void Execute(const IlPixelInstruction& instruction) {
    if (instruction.opcode == IL_KILL) return Kill(instruction);
    if (instruction.opcode == IL_TEX || instruction.opcode == IL_TEXB) return Sample(instruction);
    // Each fragment reads its sources before it writes, so a destination may also be a source.
    for (int32_t lane = 0; lane < count_; ++lane) {
      // Sources that the instruction does not have stay zero, so Compute can always be given
      // three.
      std::array<Vec4, 3> sources{};
      for (uint32_t i = 0; i < instruction.sourceCount; ++i) sources[i] = Read(instruction.sources[i], lane);
      const Vec4 result = Compute(instruction, sources[0], sources[1], sources[2]);
      Store(instruction, result, Destination(instruction.destination, lane));
    }
  }

  // A lane dies when any component is below zero; zero and NaN let it live. Its bit is only noted,
  // and the lane still runs the later instructions.
  void Kill(const IlPixelInstruction& instruction) {
    for (int32_t lane = 0; lane < count_; ++lane) {
      const Vec4 value = Read(instruction.sources[0], lane);
      if (std::ranges::any_of(value, [](float c) { return c < 0.0f; })) killed_ |= 1u << lane;
    }
  }

  // The coordinates of the whole batch are read before any texel is stored, so here too the
  // destination may be the source.
  void Sample(const IlPixelInstruction& instruction) {
    const uint32_t unit = instruction.Sampler();
    std::array<SamplePoint, kSwBatch> points;
    for (int32_t lane = 0; lane < count_; ++lane) {
      const Vec4 at = Read(instruction.sources[0], lane);
      const float scale = unit < kTextureCoordSlots ? inputs_->scaleSquared[unit][lane] : 0.0f;
      // The bias moves the level of detail, which is half the logarithm of the squared scale.
      const float bias = instruction.opcode == IL_TEXB ? std::exp2(2.0f * at[kW]) : 1.0f;
      points[lane] = {at[kX], at[kY], at[kZ], scale * bias};
    }
    SwLanes texels;
    SwSampleUnit(ctx_, unit, std::span(points).first(count_), texels.data());
    for (int32_t lane = 0; lane < count_; ++lane) {
      Store(instruction, texels[lane], Destination(instruction.destination, lane));
    }
  }

  const GlContext& ctx_;
  const FragmentProgramRecord& record_;
  BoundedList<IlPixelInstruction, kIlPixelInstructionLimit> instructions_;
  std::array<Vec4, kIlPixelConstants> literals_{};
  uint32_t literalMask_ = 0;
  bool depthInZ_ = false;
  uint32_t temporaryCount_ = 0;
  const SwFragmentInputs* inputs_ = nullptr;
  int32_t count_ = 0;
  uint32_t killed_ = 0;
  std::array<SwLanes, kIlPixelTemporaries> temporaries_;
  SwLanes color_;
  SwLanes depth_;
};

// Fills the runners' finish parameter with a step that changes nothing.
constexpr auto kNoFinish = [](Vec4&, const SwFragmentInputs&, int32_t) {};

}  // namespace

bool SwSpanIlProgram(GlContext& ctx) {
  // The stream is decoded anew for each span, so the machine carries nothing over from one call to
  // the next.
  const FragmentProgramRecord* record = ProgramInForce(ctx);
  if (!record) return ctx.pipeline->span.mask.Empty();
  IlMachine machine(ctx, *record);
  return SwRunOnSpan(ctx, NeedsOf(ctx, record->parsed->usage), machine, kNoFinish);
}

bool SwFragmentIlProgram(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment) {
  const FragmentProgramRecord* record = ProgramInForce(ctx);
  // With no IL program in force the fragment stays as it came.
  if (!record) return true;
  IlMachine machine(ctx, *record);
  return SwRunOnFragment(ctx, NeedsOf(ctx, record->parsed->usage), vertex, machine, kNoFinish, fragment);
}

}  // namespace zrv::gl
