// ARB fragment programs, run from their parsed form.
#include <algorithm>
#include <array>
#include <cmath>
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

constexpr FpSwizzle kIdentity{0, 1, 2, 3};

Vec4 Swizzled(const Vec4& value, const FragmentProgramOperand& operand) {
  Vec4 swizzled;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t selector = operand.swizzle[i];
    if (selector < kFpSelectZero) {
      swizzled[i] = value[selector];
    } else if (selector == kFpSelectZero) {
      swizzled[i] = 0.0f;
    } else if (selector == kFpSelectOne) {
      swizzled[i] = 1.0f;
    } else if (selector == kFpSelectMinusOne) {
      swizzled[i] = -1.0f;
    } else {
      swizzled[i] = -value[selector - kFpSelectNegatedX];
    }
    if (operand.negate) swizzled[i] = -swizzled[i];
  }
  return swizzled;
}

Vec4 Each(const Vec4& a, auto function) {
  return {function(a[0], 0), function(a[1], 1), function(a[2], 2), function(a[3], 3)};
}
Vec4 Replicate(float value) { return {value, value, value, value}; }
float Dot3(const Vec4& a, const Vec4& b) { return a[kX] * b[kX] + a[kY] * b[kY] + a[kZ] * b[kZ]; }

Vec4 Lit(const Vec4& a) {
  const float diffuse = std::max(a[kX], 0.0f);
  const float specular = std::max(a[kY], 0.0f);
  const float power = std::clamp(a[kW], -128.0f, 128.0f);
  return {1.0f, diffuse, diffuse > 0.0f ? std::pow(specular, power) : 0.0f, 1.0f};
}

// The arithmetic of each instruction, by its plain form.
template <FpOpcode kOp>
Vec4 Compute(const Vec4& a, const Vec4& b, const Vec4& c) {
  if constexpr (kOp == FP_OP_ABS) return Each(a, [](float x, size_t) { return std::fabs(x); });
  if constexpr (kOp == FP_OP_ADD) return Each(a, [&](float x, size_t i) { return x + b[i]; });
  if constexpr (kOp == FP_OP_CMP) return Each(a, [&](float x, size_t i) { return x < 0.0f ? b[i] : c[i]; });
  if constexpr (kOp == FP_OP_COS) return Replicate(std::cos(a[kX]));
  if constexpr (kOp == FP_OP_DP3) return Replicate(Dot3(a, b));
  if constexpr (kOp == FP_OP_DP4) return Replicate(Dot3(a, b) + a[kW] * b[kW]);
  if constexpr (kOp == FP_OP_DPH) return Replicate(Dot3(a, b) + b[kW]);
  if constexpr (kOp == FP_OP_DST) return {1.0f, a[kY] * b[kY], a[kZ], b[kW]};
  if constexpr (kOp == FP_OP_EX2) return Replicate(std::exp2(a[kX]));
  if constexpr (kOp == FP_OP_FLR) return Each(a, [](float x, size_t) { return std::floor(x); });
  if constexpr (kOp == FP_OP_FRC) return Each(a, [](float x, size_t) { return x - std::floor(x); });
  if constexpr (kOp == FP_OP_LG2) return Replicate(std::log2(a[kX]));
  if constexpr (kOp == FP_OP_LIT) return Lit(a);
  if constexpr (kOp == FP_OP_LRP) return Each(a, [&](float x, size_t i) { return x * b[i] + (1.0f - x) * c[i]; });
  if constexpr (kOp == FP_OP_MAD) return Each(a, [&](float x, size_t i) { return x * b[i] + c[i]; });
  if constexpr (kOp == FP_OP_MAX) return Each(a, [&](float x, size_t i) { return std::max(x, b[i]); });
  if constexpr (kOp == FP_OP_MIN) return Each(a, [&](float x, size_t i) { return std::min(x, b[i]); });
  if constexpr (kOp == FP_OP_MOV || kOp == FP_OP_SWZ) return a;
  if constexpr (kOp == FP_OP_MUL) return Each(a, [&](float x, size_t i) { return x * b[i]; });
  if constexpr (kOp == FP_OP_POW) return Replicate(std::pow(a[kX], b[kX]));
  if constexpr (kOp == FP_OP_RCP) return Replicate(1.0f / a[kX]);
  if constexpr (kOp == FP_OP_RSQ) return Replicate(1.0f / std::sqrt(std::fabs(a[kX])));
  if constexpr (kOp == FP_OP_SCS) return {std::cos(a[kX]), std::sin(a[kX]), 0.0f, 0.0f};
  if constexpr (kOp == FP_OP_SGE) return Each(a, [&](float x, size_t i) { return x >= b[i] ? 1.0f : 0.0f; });
  if constexpr (kOp == FP_OP_SIN) return Replicate(std::sin(a[kX]));
  if constexpr (kOp == FP_OP_SLT) return Each(a, [&](float x, size_t i) { return x < b[i] ? 1.0f : 0.0f; });
  if constexpr (kOp == FP_OP_SUB) return Each(a, [&](float x, size_t i) { return x - b[i]; });
  if constexpr (kOp == FP_OP_XPD) {
    return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX], 0.0f};
  }
  return {};
}

class FragmentMachine {
 public:
  FragmentMachine(const GlContext& ctx, const ParsedFragmentProgram& program) : ctx_(ctx), program_(program) {
    const auto temporaries = static_cast<size_t>(std::clamp<int32_t>(program.temporaryCount, 0, kFpTemporarySlots));
    std::fill_n(temporaries_.begin(), temporaries, SwLanes{});
    colors_ = {};
    depths_ = {};
    const size_t count = std::min(program.parameters.size(), parameters_.size());
    for (size_t slot = 0; slot < count; ++slot) {
      const FragmentProgramBinding& binding = program.parameters[slot];
      if (binding.item == FP_ITEM_CONSTANT) {
        parameters_[slot] = program.constants[binding.index];
      } else {
        ProgFetchStateParameter(ctx, binding, parameters_[slot]);
      }
    }
  }

  // Runs `count` fragments, and answers a bit for each that KIL discards, the first in bit 0.
  uint32_t Run(const SwFragmentInputs& inputs, int32_t count) {
    inputs_ = &inputs;
    count_ = count;
    killed_ = 0;
    for (const FragmentProgramInstruction& instruction : program_.instructions) {
      if (instruction.opcode == FP_OP_END) break;
      Execute(instruction);
    }
    return killed_;
  }

  const SwLanes& Color(uint32_t output = 0) const { return colors_[output]; }
  const SwLanes* Depth() const { return program_.usage.writesDepth ? &depths_ : nullptr; }

 private:
  using AluProc = void (FragmentMachine::*)(const FragmentProgramInstruction&);

  // A uniform operand has one value for the whole run; `lane` is then ignored.
  struct Operand {
    const Vec4* values;
    bool uniform;
    const Vec4& At(int32_t lane) const { return values[uniform ? 0 : lane]; }
  };

  Operand Locate(const FragmentProgramOperand& operand) const {
    switch (operand.kind) {
      case FP_REG_PARAM: return {&parameters_[operand.index], true};
      case FP_REG_TEMP: return {temporaries_[operand.index].data(), false};
      case FP_REG_ATTRIB: return LocateAttribute(program_.attributes[operand.index]);
      default: return {&kZero, true};
    }
  }

  Operand LocateAttribute(const FragmentProgramBinding& binding) const {
    switch (binding.item) {
      case FP_ITEM_COLOR: return {(binding.index == 0 ? inputs_->primary : inputs_->secondary).data(), false};
      case FP_ITEM_TEXCOORD: return {inputs_->texCoord[binding.index].data(), false};
      case FP_ITEM_FOGCOORD: return {fogCoords_.data(), false};
      case FP_ITEM_POSITION: return {inputs_->position.data(), false};
      default: return {&kZero, true};
    }
  }

  // Copies an operand with its swizzle and negation applied, unless it needs neither.
  Operand Read(size_t source, const FragmentProgramOperand& operand) {
    Operand place = Locate(operand);
    if (operand.kind == FP_REG_ATTRIB && program_.attributes[operand.index].item == FP_ITEM_FOGCOORD) {
      for (int32_t i = 0; i < count_; ++i) fogCoords_[i] = {inputs_->fogCoord[i], 0.0f, 0.0f, 1.0f};
    }
    if (operand.swizzle == kIdentity && !operand.negate) return place;
    SwLanes& copy = sources_[source];
    for (int32_t i = 0; i < (place.uniform ? 1 : count_); ++i) copy[i] = Swizzled(place.At(i), operand);
    return {copy.data(), place.uniform};
  }

  // result.color[n] is colour output n.
  SwLanes& Destination(const FragmentProgramInstruction& instruction) {
    if (instruction.destinationKind != FP_REG_RESULT) return temporaries_[instruction.destinationIndex];
    if (instruction.destinationIndex == kFpDepthResult) return depths_;
    const auto index = static_cast<size_t>(&instruction - program_.instructions.data());
    return colors_[index < program_.colorOutputs.size() ? program_.colorOutputs[index] % kDrawBufferSlots : 0];
  }

  static void Store(const FragmentProgramInstruction& instruction, Vec4& into, Vec4 value) {
    if (Saturates(instruction.opcode)) {
      for (float& component : value) component = std::clamp(component, 0.0f, 1.0f);
    }
    if (instruction.writeMask == LowBits(4)) {
      into = value;
      return;
    }
    for (size_t c = 0; c < 4; ++c) {
      if (instruction.writeMask & 1u << c) into[c] = value[c];
    }
  }

  template <FpOpcode kOp>
  void RunAlu(const FragmentProgramInstruction& instruction) {
    // An operand that the instruction does not have is never read.
    const Operand a = Read(0, instruction.sources[0]);
    const Operand b = FpSourceCount(kOp) > 1 ? Read(1, instruction.sources[1]) : Operand{&kZero, true};
    const Operand c = FpSourceCount(kOp) > 2 ? Read(2, instruction.sources[2]) : Operand{&kZero, true};
    // Each fragment reads its own sources before it writes, so a destination may also be a source.
    SwLanes& destination = Destination(instruction);
    for (int32_t i = 0; i < count_; ++i) Store(instruction, destination[i], Compute<kOp>(a.At(i), b.At(i), c.At(i)));
  }

  void RunKill(const FragmentProgramInstruction& instruction) {
    const Operand a = Read(0, instruction.sources[0]);
    for (int32_t i = 0; i < count_; ++i) {
      if (std::ranges::any_of(a.At(i), [](float c) { return c < 0.0f; })) killed_ |= 1u << i;
    }
  }

  template <FpOpcode kOp>
  void RunSample(const FragmentProgramInstruction& instruction) {
    const Operand coord = Read(0, instruction.sources[0]);
    const uint32_t unit = instruction.TextureUnit();
    SwLanes texels;
    std::array<SamplePoint, kSwBatch> points;
    for (int32_t i = 0; i < count_; ++i) {
      const Vec4& at = coord.At(i);
      const float divisor = kOp == FP_OP_TXP ? ReciprocalOrZero(at[kW]) : 1.0f;
      // The bias moves the level of detail, which is half the logarithm of the squared scale.
      const float bias = kOp == FP_OP_TXB ? std::exp2(2.0f * at[kW]) : 1.0f;
      const float scale = unit < kTextureCoordSlots ? inputs_->scaleSquared[unit][i] : 0.0f;
      points[i] = {at[kX] * divisor, at[kY] * divisor, at[kZ] * divisor, scale * bias};
    }
    SwSampleUnit(ctx_, unit, std::span(points).first(count_), texels.data());
    SwLanes& destination = Destination(instruction);
    for (int32_t i = 0; i < count_; ++i) Store(instruction, destination[i], texels[i]);
  }

  template <size_t... kOps>
  static constexpr std::array<AluProc, sizeof...(kOps)> MakeProcs(std::index_sequence<kOps...>) {
    return {ProcFor<static_cast<FpOpcode>(kOps)>()...};
  }

  template <FpOpcode kOp>
  static constexpr AluProc ProcFor() {
    if constexpr (kOp == FP_OP_KIL) return &FragmentMachine::RunKill;
    if constexpr (SamplesTexture(kOp)) return &FragmentMachine::RunSample<kOp>;
    return &FragmentMachine::RunAlu<kOp>;
  }

  void Execute(const FragmentProgramInstruction& instruction) {
    static constexpr std::array<AluProc, FP_OP_XPD + 1> kProcs = MakeProcs(std::make_index_sequence<FP_OP_XPD + 1>());
    const FpOpcode plain = PlainForm(instruction.opcode);
    if (plain <= FP_OP_XPD) (this->*kProcs[plain])(instruction);
  }

  static constexpr Vec4 kZero{};

  const GlContext& ctx_;
  const ParsedFragmentProgram& program_;
  const SwFragmentInputs* inputs_ = nullptr;
  int32_t count_ = 0;
  uint32_t killed_ = 0;
  // Only what the program uses is cleared: a span is often short, and these are large.
  std::array<Vec4, kFpParameterSlots> parameters_;
  std::array<SwLanes, kFpTemporarySlots> temporaries_;
  std::array<SwLanes, kDrawBufferSlots> colors_;
  SwLanes depths_;
  std::array<SwLanes, 3> sources_;
  SwLanes fogCoords_;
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

void ApplyFogOption(const GlContext& ctx, GLenum mode, float coordinate, Vec4& color) {
  const float factor = FogFactor(*ctx.fog, mode, coordinate);
  for (const Channel c : {kRed, kGreen, kBlue}) color[c] = factor * color[c] + (1.0f - factor) * ctx.fog->color[c];
}

SwProgramNeeds NeedsOf(const GlContext& ctx, const FragmentProgramUsage& usage) {
  const uint32_t fogSet = ctx.fragmentProgram->derived.fogInterpolator;
  return {usage.texCoordMask | usage.textureUnitMask, usage.readsSecondaryColor, usage.readsPosition,
          usage.usesFog && fogSet < kTextureCoordSlots ? fogSet : kTextureCoordSlots};
}

// The fog option applies to the program's colour; the pipeline's own fog does not.
auto FogOption(const GlContext& ctx, const ParsedFragmentProgram& program) {
  return [&ctx, mode = program.fogMode](Vec4& color, const SwFragmentInputs& inputs, int32_t lane) {
    if (mode != 0) ApplyFogOption(ctx, mode, inputs.fogCoord[lane], color);
  };
}

}  // namespace

bool SwSpanArbProgram(GlContext& ctx) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return ctx.pipeline->span.mask.Empty();
  FragmentMachine machine(ctx, *program);
  return SwRunOnSpan(ctx, NeedsOf(ctx, program->usage), machine, FogOption(ctx, *program));
}

void SwArbProgramOutputs(const GlContext& ctx, int32_t first, int32_t count, SwProgramOutputs* outputs) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return;
  FragmentMachine machine(ctx, *program);
  SwRunOutputs(ctx, NeedsOf(ctx, program->usage), machine, FogOption(ctx, *program), first, count, outputs);
}

bool SwFragmentArbProgram(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return true;
  FragmentMachine machine(ctx, *program);
  return SwRunOnFragment(ctx, NeedsOf(ctx, program->usage), vertex, machine, FogOption(ctx, *program), fragment);
}

}  // namespace zrv::gl
