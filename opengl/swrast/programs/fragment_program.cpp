#include "opengl/swrast/programs/fragment_program.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/shading/fragment/parameters.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {
namespace {

const ParsedFragmentProgram* RunnableProgram(const GlContext& ctx) {
  if (!ctx.enables.Has(Enable2::kFragmentProgram)) return nullptr;
  const ParsedFragmentProgram* parsed = ProgBoundFragmentProgram(ctx).parsed.get();
  return parsed && parsed->valid && !parsed->isIlText ? parsed : nullptr;
}

// What the program may read, for one fragment.
struct FragmentInputs {
  Vec4 primary{};
  Vec4 secondary{};
  Vec4 position{};
  float fogCoord = 0.0f;
  std::array<Vec4, kTextureCoordSlots> texCoord{};
  std::array<float, kTextureCoordSlots> scaleSquared{};
};

class FragmentMachine {
 public:
  FragmentMachine(const GlContext& ctx, const ParsedFragmentProgram& program) : ctx_(ctx), program_(program) {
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

  // False when the fragment is killed; otherwise `color` is the result, in [0, 1].
  bool Run(const FragmentInputs& inputs, Vec4& color) {
    inputs_ = &inputs;
    temporaries_ = {};
    results_ = {};
    for (const FragmentProgramInstruction& instruction : program_.instructions) {
      if (instruction.opcode == FP_OP_END) break;
      if (!Execute(instruction)) return false;
    }
    color = results_[kFpColorResult];
    return true;
  }

 private:
  Vec4 Attribute(int32_t index) const {
    const FragmentProgramBinding& binding = program_.attributes[index];
    switch (binding.item) {
      case FP_ITEM_COLOR: return binding.index == 0 ? inputs_->primary : inputs_->secondary;
      case FP_ITEM_TEXCOORD: return inputs_->texCoord[binding.index];
      case FP_ITEM_FOGCOORD: return {inputs_->fogCoord, 0.0f, 0.0f, 1.0f};
      case FP_ITEM_POSITION: return inputs_->position;
      default: return {};
    }
  }

  Vec4 Register(const FragmentProgramOperand& operand) const {
    switch (operand.kind) {
      case FP_REG_ATTRIB: return Attribute(operand.index);
      case FP_REG_PARAM: return parameters_[operand.index];
      case FP_REG_TEMP: return temporaries_[operand.index];
      default: return {};
    }
  }

  Vec4 Read(const FragmentProgramOperand& operand) const {
    const Vec4 value = Register(operand);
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

  void Write(const FragmentProgramInstruction& instruction, Vec4 value) {
    if (Saturates(instruction.opcode)) {
      for (float& component : value) component = std::clamp(component, 0.0f, 1.0f);
    }
    Vec4& destination = instruction.destinationKind == FP_REG_RESULT ? results_[instruction.destinationIndex]
                                                                    : temporaries_[instruction.destinationIndex];
    for (size_t i = 0; i < 4; ++i) {
      if (instruction.writeMask & 1u << i) destination[i] = value[i];
    }
  }

  Vec4 Sample(const FragmentProgramInstruction& instruction, FpOpcode plain, const Vec4& coord) const {
    const uint32_t unit = instruction.TextureUnit();
    if (unit >= kTextureCoordSlots) return {0.0f, 0.0f, 0.0f, 1.0f};
    const TextureSampler& sampler = ctx_.texture.samplers[unit];
    if (!sampler.texture || !sampler.sampleProc) return {0.0f, 0.0f, 0.0f, 1.0f};

    const float divisor = plain == FP_OP_TXP ? ReciprocalOrZero(coord[kW]) : 1.0f;
    SamplePoint point{coord[kX] * divisor, coord[kY] * divisor, coord[kZ] * divisor, inputs_->scaleSquared[unit]};
    // The bias moves the level of detail, which is half the logarithm of the squared scale.
    if (plain == FP_OP_TXB) point.scaleSquared *= std::exp2(2.0f * coord[kW]);
    Color texel{};
    TexSampleTexel(sampler, point, texel);
    return texel;
  }

  bool Execute(const FragmentProgramInstruction& instruction) {
    const FpOpcode plain = PlainForm(instruction.opcode);
    const Vec4 a = Read(instruction.sources[0]);
    if (plain == FP_OP_KIL) return std::ranges::none_of(a, [](float c) { return c < 0.0f; });
    if (SamplesTexture(plain)) {
      Write(instruction, Sample(instruction, plain, a));
      return true;
    }
    const Vec4 b = Read(instruction.sources[1]);
    const Vec4 c = Read(instruction.sources[2]);
    Write(instruction, Compute(plain, a, b, c));
    return true;
  }

  static Vec4 Each(const Vec4& a, auto function) {
    return {function(a[0], 0), function(a[1], 1), function(a[2], 2), function(a[3], 3)};
  }
  static Vec4 Replicate(float value) { return {value, value, value, value}; }
  static float Dot3(const Vec4& a, const Vec4& b) { return a[kX] * b[kX] + a[kY] * b[kY] + a[kZ] * b[kZ]; }

  static Vec4 Lit(const Vec4& a) {
    const float diffuse = std::max(a[kX], 0.0f);
    const float specular = std::max(a[kY], 0.0f);
    const float power = std::clamp(a[kW], -128.0f, 128.0f);
    return {1.0f, diffuse, diffuse > 0.0f ? std::pow(specular, power) : 0.0f, 1.0f};
  }

  static Vec4 Compute(FpOpcode plain, const Vec4& a, const Vec4& b, const Vec4& c) {
    switch (plain) {
      case FP_OP_ABS: return Each(a, [](float x, size_t) { return std::fabs(x); });
      case FP_OP_ADD: return Each(a, [&](float x, size_t i) { return x + b[i]; });
      case FP_OP_CMP: return Each(a, [&](float x, size_t i) { return x < 0.0f ? b[i] : c[i]; });
      case FP_OP_COS: return Replicate(std::cos(a[kX]));
      case FP_OP_DP3: return Replicate(Dot3(a, b));
      case FP_OP_DP4: return Replicate(Dot3(a, b) + a[kW] * b[kW]);
      case FP_OP_DPH: return Replicate(Dot3(a, b) + b[kW]);
      case FP_OP_DST: return {1.0f, a[kY] * b[kY], a[kZ], b[kW]};
      case FP_OP_EX2: return Replicate(std::exp2(a[kX]));
      case FP_OP_FLR: return Each(a, [](float x, size_t) { return std::floor(x); });
      case FP_OP_FRC: return Each(a, [](float x, size_t) { return x - std::floor(x); });
      case FP_OP_LG2: return Replicate(std::log2(a[kX]));
      case FP_OP_LIT: return Lit(a);
      case FP_OP_LRP: return Each(a, [&](float x, size_t i) { return x * b[i] + (1.0f - x) * c[i]; });
      case FP_OP_MAD: return Each(a, [&](float x, size_t i) { return x * b[i] + c[i]; });
      case FP_OP_MAX: return Each(a, [&](float x, size_t i) { return std::max(x, b[i]); });
      case FP_OP_MIN: return Each(a, [&](float x, size_t i) { return std::min(x, b[i]); });
      case FP_OP_MOV:
      case FP_OP_SWZ: return a;
      case FP_OP_MUL: return Each(a, [&](float x, size_t i) { return x * b[i]; });
      case FP_OP_POW: return Replicate(std::pow(a[kX], b[kX]));
      case FP_OP_RCP: return Replicate(1.0f / a[kX]);
      case FP_OP_RSQ: return Replicate(1.0f / std::sqrt(std::fabs(a[kX])));
      case FP_OP_SCS: return {std::cos(a[kX]), std::sin(a[kX]), 0.0f, 0.0f};
      case FP_OP_SGE: return Each(a, [&](float x, size_t i) { return x >= b[i] ? 1.0f : 0.0f; });
      case FP_OP_SIN: return Replicate(std::sin(a[kX]));
      case FP_OP_SLT: return Each(a, [&](float x, size_t i) { return x < b[i] ? 1.0f : 0.0f; });
      case FP_OP_SUB: return Each(a, [&](float x, size_t i) { return x - b[i]; });
      case FP_OP_XPD:
        return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX], 0.0f};
      default: return {};
    }
  }

  const GlContext& ctx_;
  const ParsedFragmentProgram& program_;
  const FragmentInputs* inputs_ = nullptr;
  std::array<Vec4, kFpParameterSlots> parameters_{};
  std::array<Vec4, kFpTemporarySlots> temporaries_{};
  std::array<Vec4, 2> results_{};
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
  const float factor = FogFactor(ctx.fog, mode, coordinate);
  for (const Channel c : {kRed, kGreen, kBlue}) color[c] = factor * color[c] + (1.0f - factor) * ctx.fog.color[c];
}

// Fragment colours are in frame-buffer units, the program's in [0, 1].
Vec4 ToUnit(const GlContext& ctx, const Color& color) {
  return ToVec4(ToFloat4(color) * ToFloat4(ctx.scaling.inverseBufferScale));
}

Vec4 TrueCoordinates(const GlContext& ctx, const SwSpan& span, uint32_t set, float index, float w) {
  const Vec4 atFragment = ToVec4(ToFloat4(span.texCoord[set]) + ToFloat4(span.dTexCoordDx[set]) * index);
  const bool perspective = ctx.pipeline.RasterFlags[set] & RASTER_PERSPECTIVE;
  return perspective ? ToVec4(ToFloat4(atFragment) * w) : atFragment;
}

float ScaleFactor(const GlContext& ctx, const SwSpan& span, uint32_t unit, float index) {
  const TextureSampler& sampler = ctx.texture.samplers[unit];
  if (!sampler.needsScaleFactor || !HasBit(ctx.pipeline.texturedUnits | ctx.pipeline.programCoordSets, unit)) {
    return 0.0f;
  }
  const Vec4 strq = ToVec4(ToFloat4(span.texCoord[unit]) + ToFloat4(span.dTexCoordDx[unit]) * index);
  return span.isRow ? sampler.TexLodVertexProc(sampler, {span.dTexCoordDx[unit], span.dTexCoordDy[unit]}, strq)
                    : sampler.TexLodScaleProc(sampler, {span.lineStep[kX], span.lineStep[kY], span.dTexCoordDx[unit]},
                                              strq);
}

// Spans lie in device coordinates; a program sees the window's, which start at its lower left.
PixelPosition WindowPixel(const Drawable& drawable, PixelPosition device) {
  const int32_t y = device.y - kWindowOrigin;
  return {device.x - kWindowOrigin, drawable.yInverted ? drawable.height - 1 - y : y};
}

void GatherInputs(const GlContext& ctx, const SwSpan& span, int32_t i, FragmentInputs& inputs) {
  const float index = static_cast<float>(i);
  const float invW = span.invW + span.dInvWDx * index;
  const float w = ReciprocalOrZero(invW);
  const PixelPosition pixel = WindowPixel(*ctx.drawable, span.PixelAt(i));
  const double depth = static_cast<double>(span.z + span.dzDx * i) / (1 << kDepthFractionBits);

  inputs.primary = ToUnit(ctx, span.colors[i]);
  inputs.secondary =
      ToUnit(ctx, ToVec4(ToFloat4(span.secondaryColor) + ToFloat4(span.dSecondaryColorDx) * index));
  inputs.position = {static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f,
                     static_cast<float>(depth / ctx.buffers.depth.maximum), invW};
  const uint32_t sets = ctx.pipeline.texturedUnits | ctx.pipeline.programCoordSets;
  for (uint32_t rest = sets; rest != 0; rest &= rest - 1) {
    const auto set = static_cast<uint32_t>(std::countr_zero(rest));
    inputs.texCoord[set] = TrueCoordinates(ctx, span, set, index, w);
    inputs.scaleSquared[set] = ScaleFactor(ctx, span, set, index);
  }
  const uint32_t fogSet = ctx.fragmentProgram.derived.fogInterpolator;
  if (fogSet < kTextureCoordSlots) inputs.fogCoord = std::fabs(inputs.texCoord[fogSet][kX]);
}

}  // namespace

bool SwRunsFragmentProgram(const GlContext& ctx) { return RunnableProgram(ctx) != nullptr; }

uint32_t SwFragmentProgramCoordSets(const GlContext& ctx) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  if (!program) return 0;
  uint32_t sets = program->usage.texCoordMask | program->usage.textureUnitMask;
  const uint32_t fogSet = ctx.fragmentProgram.derived.fogInterpolator;
  if (program->usage.usesFog && fogSet < kTextureCoordSlots) sets |= 1u << fogSet;
  return sets & LowBits(std::min(ctx.limits.MaxTextureCoordUnits, kTextureCoordSlots));
}

bool SwSpanFragmentProgram(GlContext& ctx) {
  const ParsedFragmentProgram* program = RunnableProgram(ctx);
  SwSpan& span = ctx.pipeline.span;
  if (!program) return span.mask.Empty();

  FragmentMachine machine(ctx, *program);
  FragmentInputs inputs;
  const Float4 scale = ToFloat4(ctx.scaling.bufferScale);
  return span.mask.KeepIf([&](int32_t i) {
    GatherInputs(ctx, span, i, inputs);
    Vec4 color{};
    if (!machine.Run(inputs, color)) return false;
    if (program->fogMode != 0) ApplyFogOption(ctx, program->fogMode, inputs.fogCoord, color);
    span.colors[i] = ToVec4(ClampTo(ToFloat4(color), Float4{1.0f, 1.0f, 1.0f, 1.0f}) * scale);
    return true;
  });
}

}  // namespace zrv::gl
