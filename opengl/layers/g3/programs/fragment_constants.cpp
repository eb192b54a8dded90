// The constants of a compiled fragment program that follow GL state, refreshed whenever the program is compiled or
// its state hooks run.
#include <bit>
#include <numbers>

#include "opengl/context/context.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/shading/fragment/parameters.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {

namespace {

// Base-2 exponentials need this factor: exp(-d * z) equals 2^(-d * z * log2(e)), so FogScale can
// fold it into the density once.
constexpr float kExpScale = std::numbers::log2e_v<float>;
// The root is needed because the scaled distance is squared afterwards: exp(-(d * z)^2) equals
// 2^(-(d * s * z)^2) with s^2 = log2(e), about 1.4427.
constexpr float kExp2Scale = static_cast<float>(1.2011224087864498);  // The square root of log2(e).
constexpr uint32_t kLinearOffsetComponent = 2;

// Remembers across all its stores whether any word of the record really changed, which is what
// both refresh functions return. It holds a reference, so the record must outlive it.
class ConstantWriter {
 public:
  explicit ConstantWriter(PixelShaderRecord& record) : record_(record) {}

  void Store(uint32_t k, uint32_t component, float value) {
    // A constant past the register file is dropped without counting as a change. `component` has
    // no such check and must be 0 to 3.
    if (k >= kPixelConstants) return;
    std::array<uint32_t, kPixelConstants>* const components[] = {&record_.constRed, &record_.constGreen,
                                                                 &record_.constBlue, &record_.constAlpha};
    Put((*components[component])[k], value);
  }
  void Store(uint32_t k, const Vec4& value) {
    if (k >= kPixelConstants) return;
    Put(record_.constRed[k], value[0]);
    Put(record_.constGreen[k], value[1]);
    Put(record_.constBlue[k], value[2]);
    Put(record_.constAlpha[k], value[3]);
  }
  bool Changed() const { return changed_; }

 private:
  void Put(uint32_t& word, float value) {
    // The comparison is made on converted words, so a change of value that the conversion loses
    // does not count as a change.
    const uint32_t converted = G3FloatToFp24(std::bit_cast<uint32_t>(value));
    changed_ |= word != converted;
    word = converted;
  }

  PixelShaderRecord& record_;
  bool changed_ = false;
};

// Formed in extended precision, rounded to single. A fog range of no length scales by 0, as the software pipeline's
// linear fog does, rather than by an infinity.
float Quotient(long double numerator, long double denominator) {
  return denominator == 0 ? 0.0f : static_cast<float>(numerator / denominator);
}

float FogScale(const FogState& fog, GLenum mode) {
  if (mode == GL_EXP) return static_cast<float>(static_cast<long double>(fog.density) * kExpScale);
  if (mode == GL_EXP2) {
    return static_cast<float>(static_cast<long double>(fog.density) * kExp2Scale);
  }
  // Any mode other than the two exponential ones takes the linear scale. With start 2 and end 10
  // it is -0.125.
  return Quotient(-1.0L, static_cast<long double>(fog.end) - fog.start);
}

// The scale and offset that take the interpolated position to window coordinates and depth.
void StoreViewport(const GlContext& ctx, uint32_t scale, uint32_t offset, ConstantWriter& constants) {
  const WindowRect& v = ctx.viewport->Viewport;
  const long double nearValue = ctx.viewport->DepthRangeNear, farValue = ctx.viewport->DepthRangeFar;
  // For x = 0 and width 640 both scale and offset are 320, so -1 maps to 0 and 1 maps to 640.
  // Component 3 of the two constants is not written and keeps its earlier value.
  const long double halfWidth = v.width / 2.0L, halfHeight = v.height / 2.0L;
  constants.Store(scale, 0, static_cast<float>(halfWidth));
  constants.Store(scale, 1, static_cast<float>(halfHeight));
  constants.Store(scale, 2, static_cast<float>((farValue - nearValue) / 2));
  constants.Store(offset, 0, static_cast<float>(v.x + halfWidth));
  constants.Store(offset, 1, static_cast<float>(v.y + halfHeight));
  constants.Store(offset, 2, static_cast<float>((nearValue + farValue) / 2));
}

// Rectangle coordinates count in texels: the constant of each rectangle unit, from `first` on in unit order, scales
// them by its level 0's size.
void StoreRectangleScales(const GlContext& ctx, uint32_t rectangles, uint32_t first, ConstantWriter& constants) {
  for (uint32_t u = 0; u < ctx.textureBindings->boundTextures.size() && rectangles >> u != 0; ++u) {
    if ((rectangles >> u & 1) == 0) continue;
    const TextureObject* texture = ctx.textureBindings->boundTextures[u][kTextureRectangle];
    // A unit without a usable level 0 keeps the scale it had. Its place stays reserved, because
    // `k` is counted from the mask and not from the units written.
    if (texture == nullptr || texture->levels == nullptr || texture->levels[0] == nullptr) continue;
    const TextureLevel& level = *texture->levels[0];
    if (level.width <= 0 || level.height <= 0) continue;
    // Counts the rectangle units below `u`: with units 1 and 3 in the mask, unit 3 sees one bit
    // below it and gets `first` + 1.
    const uint32_t k = first + static_cast<uint32_t>(std::popcount(rectangles & ((1u << u) - 1)));
    constants.Store(k, 0, Quotient(1, level.width));
    constants.Store(k, 1, Quotient(1, level.height));
  }
}

}  // namespace

bool G3RefreshIlShaderConstants(const GlContext& ctx, const FragmentProgramRecord& program, PixelShaderRecord& record) {
  ConstantWriter constants(record);
  for (uint32_t k = 0; k < kPixelConstants; ++k) {
    const uint8_t local = record.ilLocalOfConstant[k];
    // An index at or past the end of the local parameters means that no local stands behind this
    // constant, which is then left alone.
    if (local < program.localParameters.size()) constants.Store(k, program.localParameters[local]);
  }
  // The scale and the offset have neighbouring flag bits; either one refreshes both constants.
  if (record.driverConstFlags >> kG3ViewportScaleConstant & 3) {
    StoreViewport(ctx, record.viewportConstant, record.viewportConstant + 1, constants);
  }
  StoreRectangleScales(ctx, record.driverConstFlags >> kG3FirstRectangleFlag, record.rectangleConstant, constants);
  return constants.Changed();
}

bool G3RefreshFragmentProgramConstants(const GlContext& ctx, const ParsedFragmentProgram& code,
                                       PixelShaderRecord& record) {
  ConstantWriter constants(record);
  const uint32_t flags = record.driverConstFlags;
  const FogState& fog = *ctx.fog;
  if (flags & 1) {
    // Replaces one component of constant 0 and leaves the other three as compiled. With start 2
    // and end 10 the offset is 1.25, and at distance 6 it gives 1.25 - 0.125 * 6 = 0.5, the linear
    // fog factor.
    constants.Store(0, kLinearOffsetComponent, Quotient(fog.end, static_cast<long double>(fog.end) - fog.start));
  }
  if (flags >> kG3FogConstant & 1) {
    for (uint32_t c = 0; c < 3; ++c) constants.Store(kG3FogConstant, c, fog.color[c]);
    constants.Store(kG3FogConstant, 3, FogScale(fog, code.fogMode));
  }
  if (flags >> kG3ViewportScaleConstant & 3) {
    StoreViewport(ctx, kG3ViewportScaleConstant, kG3ViewportOffsetConstant, constants);
  }
  StoreRectangleScales(ctx, flags >> kG3FirstRectangleFlag, kG3FirstRectangleConstant, constants);
  for (size_t k = 0; k < code.parameters.size(); ++k) {
    const FragmentProgramBinding& binding = code.parameters[k];
    // Literal constants were converted when the program was compiled and cannot follow state.
    if (binding.item == FP_ITEM_CONSTANT) continue;
    Vec4 value{};
    ProgFetchStateParameter(ctx, binding, value);
    constants.Store(record.paramBase + static_cast<uint32_t>(k), value);
  }
  return constants.Changed();
}

}  // namespace zrv::gl
