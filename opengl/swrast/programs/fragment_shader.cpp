// GL_ZRV_fragment_shader shaders, run from the record that the front end keeps: each pass routes coordinates and
// samples into the registers, then runs its colour and alpha instructions in the order in which they were given. A
// colour instruction and the alpha instruction given directly after it read their arguments before either writes.
#include <algorithm>
#include <bit>
#include <cmath>

#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/swrast/programs/run.h"
#include "opengl/swrast/raster/shading.h"

namespace zrv::gl {
namespace {

// Null means that no such shader applies: it is not enabled, a fragment program is enabled and
// takes precedence, or there is no table. The test on the table also lets ConstantsOf read the
// table without checking it again.
const FragmentShaderRecord* ShaderInForce(const GlContext& ctx) {
  const FragmentShaderState& state = *ctx.fragmentShaders;
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) ||
      ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram) || !state.table) {
    return nullptr;
  }
  return &state.InForce();
}

// The clamp keeps pass numbers inside the route table and the machine's per-pass lists, whatever
// count the record holds.
uint32_t PassesOf(const FragmentShaderRecord& shader) { return std::min(shader.passCount, kFragmentShaderPasses); }

// The subtraction is unsigned, so one comparison checks both ends of the range. GL_TEXTURE0_ARB +
// 2 gives 2, while any enum below GL_TEXTURE0_ARB wraps round to a huge number and fails.
bool IsTextureUnit(GLenum source) { return source - GL_TEXTURE0_ARB < kTextureCoordSlots; }

// Collects what the routes will read, which has to agree with what RouteRegisters and Sample take
// from the inputs.
SwProgramNeeds NeedsOf(const FragmentShaderRecord& shader) {
  SwProgramNeeds needs;
  needs.secondaryColor = shader.usesSecondaryInterpolator;
  for (uint32_t pass = 0; pass < PassesOf(shader); ++pass) {
    for (uint32_t unit = 0; unit < kFragmentShaderRegisters; ++unit) {
      const FragmentShaderRoute& route = shader.routes[pass][unit];
      if (!route.used) continue;
      if (IsTextureUnit(route.source)) needs.coordSets |= 1u << (route.source - GL_TEXTURE0_ARB);
      // Sampling reads the scale of the register's own unit even when the coordinates come from
      // elsewhere. Register 2 sampling at the coordinates of texture 0 therefore asks for sets 0
      // and 2, a mask of 0b101.
      if (route.kind == RouteKind::kSampleMap) needs.coordSets |= 1u << unit;
    }
  }
  return needs;
}

// Where a constant has not been set inside the shader, the table's value holds.
std::array<Vec4, kFragmentShaderConstants> ConstantsOf(const GlContext& ctx, const FragmentShaderRecord& shader) {
  std::array<Vec4, kFragmentShaderConstants> constants;
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    const FragmentShaderConstant& local = shader.localConstants[i];
    constants[i] = local.isSet ? local.value : ctx.fragmentShaders->table->globalConstants[i].value;
  }
  return constants;
}

bool IsProjective(GLenum swizzle) { return swizzle == GL_SWIZZLE_STR_DR_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV; }

// (s, t, r) or (s, t, q), divided by their last for the projective swizzles, which then give its reciprocal third. A
// coordinate passed on keeps q as its fourth, or 1 when divided; a register used as coordinates has no q.
Vec4 Route(const Vec4& strq, GLenum swizzle, bool fromRegister) {
  const bool useQ = swizzle == GL_SWIZZLE_STQ_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV;
  const float third = useQ ? strq[kW] : strq[kZ];
  const float fourth = fromRegister ? 1.0f : strq[kW];
  if (!IsProjective(swizzle)) return {strq[kX], strq[kY], third, fourth};
  const float inverse = ReciprocalOrZero(third);
  return {strq[kX] * inverse, strq[kY] * inverse, inverse, 1.0f};
}

// Any other value, such as no replication at all, leaves the four components as they are.
Vec4 Replicated(const Vec4& value, GLenum replication) {
  switch (replication) {
    case GL_RED: return {value[kRed], value[kRed], value[kRed], value[kRed]};
    case GL_GREEN: return {value[kGreen], value[kGreen], value[kGreen], value[kGreen]};
    case GL_BLUE: return {value[kBlue], value[kBlue], value[kBlue], value[kBlue]};
    case GL_ALPHA: return {value[kAlpha], value[kAlpha], value[kAlpha], value[kAlpha]};
    default: return value;
  }
}

// The modifiers in the order in which they apply.
float Modified(float value, GLbitfield modifier) {
  // The order matters: 0.75 with bias, 2X and negate becomes 0.25, then 0.5, then -0.5, whereas
  // doubling before the bias would end at -1.
  if (modifier & GL_COMP_BIT_ZRV) value = 1.0f - value;
  if (modifier & GL_BIAS_BIT_ZRV) value -= 0.5f;
  if (modifier & GL_2X_BIT_ZRV) value *= 2.0f;
  if (modifier & GL_NEGATE_BIT_ZRV) value = -value;
  return value;
}

// The scales do not combine: the first bit found in table order wins, so 2X with 4X scales by 2.
// Other bits, such as saturate, are ignored here and left to Store.
float ScaleOf(GLbitfield modifier) {
  constexpr std::pair<GLbitfield, float> kScales[] = {
      {GL_2X_BIT_ZRV, 2.0f},   {GL_4X_BIT_ZRV, 4.0f},       {GL_8X_BIT_ZRV, 8.0f},
      {GL_HALF_BIT_ZRV, 0.5f}, {GL_QUARTER_BIT_ZRV, 0.25f}, {GL_EIGHTH_BIT_ZRV, 0.125f},
  };
  for (const auto& [bit, scale] : kScales) {
    if (modifier & bit) return scale;
  }
  return 1.0f;
}

bool IsDotProduct(GLenum op) { return op == GL_DOT3_ZRV || op == GL_DOT4_ZRV || op == GL_DOT2_ADD_ZRV; }

// The result of an instruction whose arguments are a, b and c, in the components from `first` to `last`.
Vec4 Compute(GLenum op, const Vec4& a, const Vec4& b, const Vec4& c, size_t first, size_t last) {
  Vec4 result{};
  const auto each = [&](auto function) {
    for (size_t i = first; i <= last; ++i) result[i] = function(a[i], b[i], c[i]);
  };
  switch (op) {
    case GL_MOV_ZRV: each([](float x, float, float) { return x; }); break;
    case GL_ADD_ZRV: each([](float x, float y, float) { return x + y; }); break;
    case GL_MUL_ZRV: each([](float x, float y, float) { return x * y; }); break;
    case GL_SUB_ZRV: each([](float x, float y, float) { return x - y; }); break;
    case GL_MAD_ZRV: each([](float x, float y, float z) { return x * y + z; }); break;
    // The first argument is the weight of the second: 0.25, 8 and 4 give 0.25 * 8 + 0.75 * 4 = 5.
    case GL_LERP_ZRV: each([](float x, float y, float z) { return x * y + (1.0f - x) * z; }); break;
    // The comparison is strict, so a third argument of exactly 0.5 picks the second argument,
    // while CND0 below picks the first at exactly 0.
    case GL_CND_ZRV: each([](float x, float y, float z) { return z > 0.5f ? x : y; }); break;
    case GL_CND0_ZRV: each([](float x, float y, float z) { return z >= 0.0f ? x : y; }); break;
    case GL_DOT3_ZRV: result.fill(Dot3(a, b)); break;
    case GL_DOT4_ZRV: result.fill(Dot4(a, b)); break;
    case GL_DOT2_ADD_ZRV: result.fill(a[kRed] * b[kRed] + a[kGreen] * b[kGreen] + c[kBlue]); break;
    default: break;
  }
  return result;
}

// Runs one shader on batches of fragments. The constructor does the work that depends on the
// shader alone, and Run may then be called for batch after batch. The machine keeps references to
// the context and the record, and pointers to the record's instructions, so both must outlive it
// and the instructions must not change meanwhile.
class ShaderMachine {
 public:
  ShaderMachine(const GlContext& ctx, const FragmentShaderRecord& shader)
      : ctx_(ctx), shader_(shader), constants_(ConstantsOf(ctx, shader)) {
    for (uint32_t pass = 0; pass < PassesOf(shader); ++pass) {
      Gather(shader.color, pass, colors_[pass]);
      Gather(shader.alpha, pass, alphas_[pass]);
    }
  }

  uint32_t Run(const SwFragmentInputs& inputs, int32_t count) {
    inputs_ = &inputs;
    count_ = count;
    // Clearing keeps one batch's values from reaching the next, and makes a register read before
    // it is written give zero. Registers are not cleared between passes, which is how a later pass
    // gets at the results of an earlier one.
    for (SwLanes& lanes : registers_) lanes.fill({});
    for (uint32_t pass = 0; pass < PassesOf(shader_); ++pass) {
      RouteRegisters(pass);
      RunArithmetic(pass);
    }
    return 0;
  }

  // The shader's colour is whatever register 0 holds after the last pass.
  const SwLanes& Color() const { return registers_[0]; }
  const SwLanes* Depth() const { return nullptr; }

 private:
  using Instructions = BoundedList<const FragmentShaderInstruction*, kFragmentShaderInstructions>;

  // Keeps the order of the record, on which the merge by sequence number in RunArithmetic depends.
  static void Gather(const FragmentShaderCode& code, uint32_t pass, Instructions& list) {
    for (const FragmentShaderInstruction& instruction : code.instructions) {
      if (instruction.pass == pass) list.Append(&instruction);
    }
  }

  // Every route of a pass reads the registers as the pass found them.
  void RouteRegisters(uint32_t pass) {
    // Results gather here first, so that two registers routed from each other swap their values
    // rather than both ending with the same one. The array starts without values, and only
    // registers marked in `written` may be copied out of it.
    std::array<SwLanes, kFragmentShaderRegisters> routed;
    uint32_t written = 0;
    for (uint32_t reg = 0; reg < kFragmentShaderRegisters; ++reg) {
      const FragmentShaderRoute& route = shader_.routes[pass][reg];
      if (!route.used) continue;
      written |= 1u << reg;
      const bool fromRegister = !IsTextureUnit(route.source);
      // The remainder keeps the index inside the array for a source that is neither a texture unit
      // nor a known register.
      const SwLanes& source = fromRegister ? registers_[(route.source - GL_REG_0_ZRV) % kFragmentShaderRegisters]
                                           : inputs_->texCoord[route.source - GL_TEXTURE0_ARB];
      SwLanes& into = routed[reg];
      for (int32_t i = 0; i < count_; ++i) into[i] = Route(source[i], route.swizzle, fromRegister);
      if (route.kind == RouteKind::kSampleMap) Sample(reg, into);
    }
    for (uint32_t reg = 0; reg < kFragmentShaderRegisters; ++reg) {
      // A register without a route keeps its value from the pass before.
      if (HasBit(written, reg)) std::copy_n(routed[reg].begin(), count_, registers_[reg].begin());
    }
  }

  // Register r samples the texture of unit r.
  void Sample(uint32_t unit, SwLanes& coordinates) const {
    std::array<SamplePoint, kSwBatch> points;
    for (int32_t i = 0; i < count_; ++i) {
      const Vec4& at = coordinates[i];
      points[i] = {at[kX], at[kY], at[kZ], inputs_->scaleSquared[unit][i]};
    }
    SwSampleUnit(ctx_, unit, std::span(points).first(count_), coordinates.data());
  }

  // Merges the two lists by sequence number. Colours at 0 and 2 with alphas at 1 and 4 make three
  // steps: 0 with 1, then 2 alone, then 4 alone. An alpha instruction given just before a colour
  // one is not paired with it, so the colour instruction sees its result.
  void RunArithmetic(uint32_t pass) {
    const Instructions& colors = colors_[pass];
    const Instructions& alphas = alphas_[pass];
    size_t c = 0, a = 0;
    while (c < colors.size() || a < alphas.size()) {
      const FragmentShaderInstruction* color = nullptr;
      const FragmentShaderInstruction* alpha = nullptr;
      if (c < colors.size() && (a == alphas.size() || colors[c]->sequence < alphas[a]->sequence)) {
        color = colors[c++];
        if (a < alphas.size() && alphas[a]->sequence == color->sequence + 1) alpha = alphas[a++];
      } else {
        // There is an alpha instruction left here: either the colours have run out and the loop
        // condition vouches for one, or the test above found `a` short of the end.
        alpha = alphas[a++];
      }
      RunStep(color, alpha);
    }
  }

  Vec4 Argument(const FragmentShaderArgument& argument, int32_t lane) const {
    // A source that matches none of the cases stays zero, and the modifiers still apply to it, so
    // its complement is 1.
    Vec4 value{};
    const GLenum source = argument.source;
    if (source == GL_ONE) {
      value.fill(1.0f);
    } else if (source - GL_REG_0_ZRV < kFragmentShaderRegisters) {
      value = registers_[source - GL_REG_0_ZRV][lane];
    } else if (IsFragmentShaderConstant(source)) {
      value = constants_[source - GL_CON_0_ZRV];
    } else if (source == GL_PRIMARY_COLOR_ARB) {
      value = inputs_->primary[lane];
    } else if (source == GL_SECONDARY_INTERPOLATOR_ZRV) {
      value = inputs_->secondary[lane];
    }
    value = Replicated(value, argument.replication);
    for (float& component : value) component = Modified(component, argument.modifier);
    return value;
  }

  using Arguments = std::array<Vec4, 3>;
  // Three arguments are fetched whatever the operation takes; Compute ignores the surplus.
  Arguments ArgumentsOf(const FragmentShaderInstruction& instruction, int32_t lane) const {
    return {Argument(instruction.arguments[0], lane), Argument(instruction.arguments[1], lane),
            Argument(instruction.arguments[2], lane)};
  }

  static void Store(Vec4& into, const Vec4& value, GLbitfield modifier, size_t first, size_t last, GLbitfield mask) {
    const float scale = ScaleOf(modifier);
    for (size_t i = first; i <= last; ++i) {
      if (!HasBit(mask, i)) continue;
      // Scaling comes before clamping: 0.75 with 4X and saturate becomes 3, then 1. Without
      // saturate the value is stored unclamped, and components outside the mask keep what they
      // held.
      const float scaled = value[i] * scale;
      into[i] = modifier & GL_SATURATE_BIT_ZRV ? std::clamp(scaled, 0.0f, 1.0f) : scaled;
    }
  }

  // The alpha half of a dot product gives the colour's result, in its own register and under its own modifier.
  void RunStep(const FragmentShaderInstruction* color, const FragmentShaderInstruction* alpha) {
    // In this case the alpha instruction's own arguments are never read.
    const bool sharesDot = color && alpha && IsDotProduct(color->op) && alpha->op == color->op;
    for (int32_t lane = 0; lane < count_; ++lane) {
      Vec4 colorResult{}, alphaResult{};
      if (color) {
        const Arguments args = ArgumentsOf(*color, lane);
        colorResult = Compute(color->op, args[0], args[1], args[2], kRed, kBlue);
        if (sharesDot) alphaResult = colorResult;
      }
      if (alpha && !sharesDot) {
        const Arguments args = ArgumentsOf(*alpha, lane);
        alphaResult = Compute(alpha->op, args[0], args[1], args[2], kAlpha, kAlpha);
      }
      // Both results are complete before the first store, so an alpha instruction that reads the
      // blue of the colour's destination gets the old blue. The stores cannot collide even in one
      // register, as colour writes components 0 to 2 and alpha only 3. Each lane reads no lane but
      // its own, so storing inside the loop is sound.
      if (color) {
        // An empty mask stands for all of red, green and blue.
        const GLbitfield mask = color->destinationMask == 0 ? 0b111 : color->destinationMask;
        Store(Register(color->destination)[lane], colorResult, color->destinationModifier, kRed, kBlue, mask);
      }
      if (alpha) {
        const GLbitfield mask = 1u << kAlpha;
        Store(Register(alpha->destination)[lane], alphaResult, alpha->destinationModifier, kAlpha, kAlpha, mask);
      }
    }
  }

  SwLanes& Register(GLenum name) { return registers_[(name - GL_REG_0_ZRV) % kFragmentShaderRegisters]; }

  const GlContext& ctx_;
  const FragmentShaderRecord& shader_;
  std::array<Vec4, kFragmentShaderConstants> constants_;
  std::array<Instructions, kFragmentShaderPasses> colors_;
  std::array<Instructions, kFragmentShaderPasses> alphas_;
  // Set by Run and borrowed from its caller, so it means nothing outside a run.
  const SwFragmentInputs* inputs_ = nullptr;
  int32_t count_ = 0;
  std::array<SwLanes, kFragmentShaderRegisters> registers_;
};

// The shader takes the place of texturing and colour sum; fog follows it as a stage of its own.
constexpr auto kNoFinish = [](Vec4&, const SwFragmentInputs&, int32_t) {};

}  // namespace

uint32_t SwShaderCoordSets(const GlContext& ctx) {
  const FragmentShaderRecord* shader = ShaderInForce(ctx);
  return shader ? NeedsOf(*shader).coordSets : 0;
}

bool SwSpanShader(GlContext& ctx) {
  const FragmentShaderRecord* shader = ShaderInForce(ctx);
  // Without a shader the span is left as it is, and the result tells whether it has no live
  // fragments.
  if (!shader) return ctx.pipeline->span.mask.Empty();
  ShaderMachine machine(ctx, *shader);
  return SwRunOnSpan(ctx, NeedsOf(*shader), machine, kNoFinish);
}

bool SwFragmentShader(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment) {
  const FragmentShaderRecord* shader = ShaderInForce(ctx);
  // Here true means that the fragment lives on, unlike the span stage above, where true means that
  // nothing is left.
  if (!shader) return true;
  ShaderMachine machine(ctx, *shader);
  return SwRunOnFragment(ctx, NeedsOf(*shader), vertex, machine, kNoFinish, fragment);
}

}  // namespace zrv::gl
