/*
 * Translates the current GL state into the register shadow of the second generation's engine, one
 * group of state per hook. A hook typically reads the context, replaces its own fields in the
 * shadow words and raises flags in dirty[0]. The point parameters are the exception, as
 * G2EmitPointParameters writes them straight into the stream. Several hooks share a word: rasterA
 * takes fields from the line, polygon, point, cull and colour mask hooks, renderControl from the
 * depth, blend, stencil and colour mask hooks. A hook must therefore leave the other bits of a
 * shared word as it found them.
 */
#include "opengl/layers/g2/state/hooks.h"

#include <algorithm>
#include <cmath>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/hardware_codes.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr float kSixteenths = 16.0f;
// Up to this many bits per pixel, a 32-bit word covers two pixels, which is why WritablePlanes
// repeats the mask for such formats.
constexpr int32_t kNarrowColorBits = 16;

// A width or size in sixteenths of a pixel, held to what the field can take: GL stores any float, and a value past
// the range of the result has no conversion.
template <typename Field>
uint32_t Sixteenths(float value) {
  const float scaled = value * kSixteenths;
  // Written as a negated comparison so that NaN, which fails every comparison, ends up as 0 along
  // with zero and negative values.
  if (!(scaled > 0.0f)) return 0;
  // The limit is tested on the float, before the conversion. Fractions of a sixteenth are dropped:
  // 2.5 gives 40, and 1.03 gives 16.48 and so 16.
  return scaled >= static_cast<float>(Field::kMax) ? Field::kMax : static_cast<uint32_t>(scaled);
}

// The smallest step of the depth buffer, in window z.
float DepthResolution(int32_t bits) {
  // Depths other than 16 and 24 bits, zero included, take a fixed step of 2^-27, so the result is
  // never a division by zero.
  constexpr int kResolvedBitsOf32 = 27;
  return bits == 16 || bits == 24 ? 1.0f / static_cast<float>(LowBits(bits)) : std::ldexp(1.0f, -kResolvedBitsOf32);
}

// Shared by the line, polygon and point hooks.
void UpdatePolygonOffset(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  // The enables are cleared first, so the early return below leaves the offset switched off. Only
  // kPolygonOffset is marked in here; rasterA changes too, and the callers mark kRasterA for it.
  raster_a::OffsetEnables::Set(shadow.rasterA, 0);
  const bool points = ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetPoint);
  const bool lines = ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetLine);
  const bool fill = ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetFill);
  const float factor = ctx.polygon->offsetFactor;
  const float units = ctx.polygon->offsetUnits;
  // With factor and units both zero the offset would move nothing, so it counts as disabled even
  // if GL has it enabled.
  if (!(points || lines || fill) || (factor == 0 && units == 0)) return;
  // Points take bit 0 and lines bit 1 of the field, so both together give 3.
  raster_a::OffsetPointsAndLines::Set(shadow.rasterA, uint32_t{points} | uint32_t{lines} << 1);
  raster_a::OffsetFill::Set(shadow.rasterA, fill);
  const float unit = DepthResolution(ctx.ancillaryFormat->depthBits);
  // GL counts units in smallest depth steps, while the register takes window z. A factor of zero
  // is replaced by half a step. With a 32-bit depth buffer, factor 0 and units 2 become 2^-28 and
  // 2^-26.
  shadow.polygonOffset = {factor != 0 ? factor : unit / 2, units * unit};
  state.dirty[0] |= dirty0::kPolygonOffset;
}

// The bits of a 32-bit word of the colour buffer that may be written; all of them when nothing is masked.
uint32_t WritablePlanes(const GlContext& ctx) {
  const ChannelFormat& format = *ctx.channelFormat;
  // A full index mask of 0xFF is widened to ~0u, the value that G2UpdateColorMask takes to mean
  // that nothing is masked. Other masks pass through as they are.
  if (ctx.colorModeFormat->colorIndex)
    return ctx.colorBuffer->indexMask == UINT8_MAX ? ~0u : ctx.colorBuffer->indexMask;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  // A masked alpha does not count if the format stores no alpha, so such a buffer still gets ~0u
  // and needs no plane mask.
  if (mask[kRed] && mask[kGreen] && mask[kBlue] && (mask[kAlpha] || format.alphaBits == 0)) return ~0u;
  const uint32_t planes = (mask[kRed] ? format.redMask : 0) | (mask[kGreen] ? format.greenMask : 0) |
                          (mask[kBlue] ? format.blueMask : 0) | (mask[kAlpha] ? format.alphaMask : 0);
  // The channel masks describe one pixel; for narrow formats the product puts the same mask into
  // both halves of the word, so that both pixels are masked alike.
  return format.colorBits <= kNarrowColorBits ? planes * kColorMaskBothHalves : planes;
}

// The codes do not follow the order of the GL enums. GL_FUNC_ADD has no case of its own and gets 0
// through the default.
uint32_t EquationCode(GLenum equation) {
  switch (equation) {
    case GL_FUNC_SUBTRACT: return 2;
    case GL_FUNC_REVERSE_SUBTRACT: return 6;
    case GL_MIN: return 4;
    case GL_MAX: return 5;
    default: return 0;
  }
}

// GL_SRC_ALPHA_SATURATE is a source factor only; what a field cannot hold counts as GL_ONE or GL_ZERO.
uint32_t FactorCode(GLenum factor, bool source) {
  switch (factor) {
    case GL_ZERO: return 32;
    case GL_ONE: return 33;
    case GL_SRC_COLOR: return 34;
    case GL_ONE_MINUS_SRC_COLOR: return 35;
    case GL_DST_COLOR: return 36;
    case GL_ONE_MINUS_DST_COLOR: return 37;
    case GL_SRC_ALPHA: return 38;
    case GL_ONE_MINUS_SRC_ALPHA: return 39;
    case GL_DST_ALPHA: return 40;
    case GL_ONE_MINUS_DST_ALPHA: return 41;
    case GL_SRC_ALPHA_SATURATE:
      if (source) return 42;
      break;
    case GL_CONSTANT_COLOR: return 43;
    case GL_ONE_MINUS_CONSTANT_COLOR: return 44;
    case GL_CONSTANT_ALPHA: return 45;
    case GL_ONE_MINUS_CONSTANT_ALPHA: return 46;
    default: break;
  }
  // GL_SRC_ALPHA_SATURATE as a destination also arrives here, through its break, and gets 32, the
  // code of GL_ZERO. An unknown source gets 33, the code of GL_ONE.
  return source ? 33 : 32;
}

// Builds the word for either the colour or the alpha half, as both have the same layout. GL_MIN
// and GL_MAX ignore the factors in GL, so for them both factors are forced to GL_ONE, whatever the
// application has set.
uint32_t BlendWord(uint32_t equation, GLenum source, GLenum destination, bool minMax) {
  return blend_function::Equation::Encode(equation) |
         blend_function::Source::Encode(minMax ? FactorCode(GL_ONE, true) : FactorCode(source, true)) |
         blend_function::Destination::Encode(minMax ? FactorCode(GL_ONE, false) : FactorCode(destination, false));
}

// Dithering needs the GL enable and a hardware colour format code of 0, 1 or 2. The cast to
// unsigned makes a negative code fail the comparison as well.
bool Dithers(const GlContext& ctx) {
  constexpr uint32_t kWideFormats = 3;
  return ctx.fragmentEnables->Has(FragmentEnable::kDither) &&
         static_cast<uint32_t>(HwColorBuffer(ctx).format) < kWideFormats;
}

}  // namespace

void G2UpdateLineState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  // Smooth lines need the raster path's consent besides the GL enable. Without it the line is
  // drawn with the aliased width, not the smooth one.
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kLineSmooth) && ctx.rasterPathSettings->smoothLines;
  pixel_control::SmoothLines::Set(shadow.pixelControl, smooth);
  if (smooth) {
    const float width = ctx.line->smoothWidth;
    raster_a::WideLines::Set(shadow.rasterA, width != 1.0f);
    // At a smooth width of exactly 1.0 the wide line bit is off and the width field keeps its
    // previous value. The aliased branch below stores the width in either case.
    if (width != 1.0f) line_width::Sixteenths::Set(shadow.lineWidth, Sixteenths<line_width::Sixteenths>(width));
  } else {
    const int32_t width = ctx.line->aliasedWidth;
    line_width::Sixteenths::Set(shadow.lineWidth, Sixteenths<line_width::Sixteenths>(static_cast<float>(width)));
    raster_a::WideLines::Set(shadow.rasterA, width != 1);
  }

  const bool stippled = ctx.rasterEnables->Has(RasterEnable::kLineStipple);
  raster_b::LineStipple::Set(shadow.rasterB, stippled);
  if (stippled) {
    using namespace line_stipple;
    const auto factor = std::min<uint32_t>(ctx.line->stippleFactor, Factor::kMax);  // GL allows 256.
    shadow.lineStipple = Pattern::Encode(ctx.line->stipplePattern) | Factor::Encode(factor) | AutoReset::kMask;
    // Marked only while stippling is on, since the pattern word is left untouched otherwise.
    state.dirty[0] |= dirty0::kLineStipple;
  }
  UpdatePolygonOffset(ctx);
  state.dirty[0] |= dirty0::kLineWidth | dirty0::kRasterB | dirty0::kRasterA;
}

void G2UpdatePolygonState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const bool stippled = ctx.rasterEnables->Has(RasterEnable::kPolygonStipple);
  raster_b::PolygonStipple::Set(shadow.rasterB, stippled);
  if (stippled) {
    shadow.stippleControl[0] &= ~stipple_control::StartColumn::kMask;
    // GL numbers the stipple rows from the bottom, and the shadow holds them in the opposite
    // order: row 31 goes to entry 0 and row 0 to entry 31.
    std::ranges::reverse_copy(ctx.polygonStipple->rows, shadow.stipplePattern.begin());
    state.dirty[0] |= dirty0::kPolygonStipple;
  }
  pixel_control::SmoothPolygons::Set(shadow.pixelControl, ctx.rasterEnables->Has(RasterEnable::kPolygonSmooth));
  UpdatePolygonOffset(ctx);
  state.dirty[0] |= dirty0::kRasterB | dirty0::kRasterA;
}

void G2UpdatePointState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const PointState& point = *ctx.point;
  // Fractional sizes apply to smooth points only. Aliased points and sprites use the integer
  // versions of the size and of both bounds.
  const bool exact =
      ctx.rasterEnables->Has(RasterEnable::kPointSmooth) && !ctx.rasterEnables->Has(RasterEnable::kPointSprite);
  // The first parameter is an empty tag that serves only to deduce Field, so that each bound is
  // clamped to the range of its own register field.
  const auto size = [&]<typename Field>(Field, const PointSizeBound& bound) {
    return Sixteenths<Field>(exact ? bound.value : static_cast<float>(bound.integer));
  };
  point_raster::Size::Set(shadow.pointRaster, Sixteenths<point_raster::Size>(
                                                  exact ? point.smoothSize : static_cast<float>(point.aliasedSize)));
  point_raster::Maximum::Set(shadow.pointRaster, size(point_raster::Maximum{}, point.maximum));
  // The minimum point size lives in the line width word, which is why this hook marks kLineWidth
  // as well.
  line_width::PointMinimum::Set(shadow.lineWidth, size(line_width::PointMinimum{}, point.minimum));

  using namespace tcl_output;
  uint32_t& output = shadow.tcl.outputControl;
  if (point.attenuated) {
    output = (output & ~(Unclamped::kMask | FixedSize::kMask | ShaderSize::kMask)) | Attenuation::kMask;
    // Element 1 is the linear coefficient of the distance attenuation; when it is zero the middle
    // term can be left out.
    NoMiddleTerm::Set(output, point.distanceAttenuation[1] == 0);
  } else {
    // ShaderSize starts out set and is taken off again only if vertex shading is on and
    // G2ProgramSizesPoints reports true for the current shader. The lock is held while the shader
    // is looked up and queried; if it tests false, the query is skipped and the bit stays set.
    output = (output & ~(Unclamped::kMask | Attenuation::kMask)) | FixedSize::kMask | ShaderSize::kMask;
    if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
      const HardwareLock lock(ctx.SharesObjects);
      if (lock && G2ProgramSizesPoints(ctx, CurrentVertexShader(ctx))) ShaderSize::Set(output, false);
    }
  }

  // These constants go into the stream at once and have no dirty flag. They are sent only while
  // vertex shading is off.
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) G2EmitPointParameters(ctx);
  state.dirty[0] |= dirty0::kTclOutputControl | dirty0::kPointRaster | dirty0::kLineWidth;
  UpdatePolygonOffset(ctx);
  state.dirty[0] |= dirty0::kRasterA;
}

void G2EmitPointParameters(GlContext& ctx) {
  // Has to match the writes below exactly. With one header word per packet that is 2 + 5 for the
  // first row and 2 + 13 for the three attenuation rows, 22 in all; adding a value means raising
  // it.
  constexpr uint32_t kWords = 22;
  const G2State& state = G2(ctx);
  const PointState& point = *ctx.point;
  const Vec3& attenuation = point.distanceAttenuation;
  PacketWriter out = ReservePackets(ctx, kWords);
  // The index selects the row that the following data lands in, so it has to precede the data. The
  // viewport reciprocals come from the G2 state and must be up to date before this call.
  out.Write(kVectorIndex, kPointRow);
  out.WritePort(kVectorData, state.viewportReciprocals[0], state.viewportReciprocals[1], point.requestedSize,
                state.viewportReciprocals[2]);
  out.Write(kVectorIndex, kPointAttenuationRow);
  // The coefficients go out in reverse, quadratic first and constant last. The size limits are
  // those of the implementation, not the application's bounds in PointState.
  out.WritePort(kVectorData, attenuation[2], attenuation[1], attenuation[0], 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f,
                ctx.limits->smoothPointSize.minimum, ctx.limits->smoothPointSize.maximum, 0.0f);
}

void G2UpdateCullState(GlContext& ctx) {
  using namespace raster_a;
  uint32_t& raster = G2(ctx).shadow.rasterA;
  // GL_FRONT_AND_BACK matches none of the branches below, so this zero is what the field keeps for
  // it. Disabled culling is a different value, kCullNone.
  Culling::Set(raster, 0);
  if (!ctx.path->SoftwareTransformActive) {
    // A drawable with inverted y mirrors the image and thereby reverses the winding: GL_CW then
    // clears the bit and GL_CCW sets it. Under software transform the bit is left as it was.
    FrontIsClockwise::Set(raster, (ctx.polygon->frontFace == GL_CW) != ctx.drawable->yInverted);
  }
  if (!ctx.rasterEnables->Has(RasterEnable::kCullFace)) {
    Culling::Set(raster, kCullNone);
  } else if (ctx.polygon->cullFace == GL_FRONT) {
    Culling::Set(raster, kCullFront);
  } else if (ctx.polygon->cullFace == GL_BACK) {
    Culling::Set(raster, kCullBack);
  }
  G2(ctx).dirty[0] |= dirty0::kRasterA;
}

void G2UpdateFogState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  uint32_t& output = shadow.tcl.inputFormat[0];
  const bool fog = ctx.fogEnables->Has(FogEnable::kFog);
  pixel_control::Fog::Set(shadow.pixelControl, fog);
  if (fog) {
    // The fog coordinate is used only if the fast vertex path is enabled and the immediate path is
    // not in use. In other cases fog is taken from depth, even if the application has selected
    // GL_FOG_COORDINATE.
    const bool fromCoordinate = ctx.fog->coordinateSource == GL_FOG_COORDINATE &&
                                ctx.vertexPathSettings->FastTclEnabled && !state.immediatePath;
    input_format::FogFromCoordinate::Set(output, fromCoordinate);
    if (fromCoordinate) {
      fog_control::Source::Set(shadow.fogControl, fog_control::kFromCoordinate);
    } else {
      fog_control::Source::Set(shadow.fogControl, fog_control::kFromDepth);
      // G2UpdateLightingState writes this same field with 2 or 0, so the order in which the two
      // hooks run decides what it holds.
      input_format::FogAndSecondary::Set(output, 3);
    }
  } else {
    input_format::FogFromCoordinate::Set(output, false);
  }
  const auto& [red, green, blue] = ctx.fog->colorBytes;
  // Red goes into the top byte of the three: 255, 128, 0 becomes 0xFF8000. The colour is kept
  // current even while fog is off.
  fog_control::Color::Set(shadow.fogControl, uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
  state.dirty[0] |= dirty0::kInputFormat;
}

// Tells whether anything consumes the secondary colour: a combiner, a fragment shader, the colour
// sum, or separate specular lighting. GL ignores the colour sum enable while lighting is on, hence
// the test for unlit.
bool G2SecondaryColorNeeded(const GlContext& ctx) {
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool sources = ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                       ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentShaderInForce);
  return sources || (ctx.colorEnables->Has(ColorEnable::kColorSum) && !lit) || (lit && ctx.lighting->SeparateSpecular);
}

void G2UpdateSecondaryColorBit(GlContext& ctx) {
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool sources = ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                       ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentShaderInForce);
  const bool sum = ctx.colorEnables->Has(ColorEnable::kColorSum) && !lit;
  const bool specular = lit && ctx.lighting->SeparateSpecular;
  // Works out to colour sum or separate specular being in force while vertex shading is off. If
  // only a combiner or fragment shader reads the secondary colour, it is needed but this bit stays
  // clear.
  const bool on = G2SecondaryColorNeeded(ctx) && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) &&
                  (!sources || sum || specular);
  pixel_control::SecondaryColor::Set(G2(ctx).shadow.pixelControl, on);
}

void G2UpdateLightingState(GlContext& ctx) {
  G2UpdateSecondaryColorBit(ctx);
  uint32_t& output = G2(ctx).shadow.tcl.inputFormat[0];
  // Goes by the need for the colour and not by the bit set above, because combiners and fragment
  // shaders want it delivered even when that bit is off.
  input_format::FogAndSecondary::Set(output, G2SecondaryColorNeeded(ctx) ? 2 : 0);
  G2(ctx).dirty[0] |= dirty0::kInputFormat;
}

void G2UpdateDepthState(GlContext& ctx) {
  RegisterShadow& shadow = G2(ctx).shadow;
  const bool tested = ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) && ctx.ancillaryFormat->hasDepth;
  render_control::DepthTest::Set(shadow.renderControl, tested);
  // With the test off, the function and write bits keep their old values. GL writes no depth
  // either while the test is disabled or there is no depth buffer.
  if (!tested) return;
  depth_control::DepthWrite::Set(shadow.depthControl, ctx.depth->writeMask && HwDepthTestCanChangeDepth(ctx));
  depth_control::DepthFunction::Set(shadow.depthControl, ToCompareCode(ctx.depth->function));
}

void G2UpdateAlphaTest(GlContext& ctx) {
  using namespace alpha_test;
  RegisterShadow& shadow = G2(ctx).shadow;
  const bool tested = ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest);
  pixel_control::AlphaTest::Set(shadow.pixelControl, tested);
  if (!tested) return;
  // The scale is one more than the field can hold, so a reference of 0.5 lands on exactly half of
  // kMax + 1. A reference of 1.0 gives kMax + 1, and the minimum below brings it back to kMax.
  const auto reference = static_cast<uint32_t>(std::lround(ctx.colorBuffer->alphaReference * (Reference::kMax + 1)));
  Function::Set(shadow.alphaTest, ToCompareCode(ctx.colorBuffer->alphaFunction));
  Reference::Set(shadow.alphaTest, std::min(reference, Reference::kMax));
}

void G2UpdateBlendState(GlContext& ctx) {
  using namespace render_control;
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  render_control::Word& control = shadow.renderControl;
  const bool dithers = Dithers(ctx);
  Dither::Set(control, dithers);

  const BlendFactors& factors = ctx.colorBuffer->blendFactors;
  // The logic op is tested first because in GL it takes precedence over blending when both are
  // enabled.
  if (ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp)) {
    logic_op::Code::Set(shadow.logicOp, ToLogicOpCode(ctx.colorBuffer->logicOp));
    Blend::Set(control, false);
    LogicOp::Set(control, true);
    state.dirty[0] |= dirty0::kLogicOp;
  } else if (!ctx.fragmentEnables->Has(FragmentEnable::kBlend)) {
    Blend::Set(control, false);
    LogicOp::Set(control, false);
  } else {
    const GLenum equation = ctx.colorBuffer->blendEquation;
    const bool minMax = equation == GL_MIN || equation == GL_MAX;
    const uint32_t code = EquationCode(equation);
    Blend::Set(control, !ctx.engineSettings->noBlending);
    shadow.blendFunction = BlendWord(code, factors.sourceRgb, factors.destinationRgb, minMax);
    // The second element is not a colour: it is the blend word for alpha, stored next to the
    // packed constant colour.
    shadow.blendColor = {ctx.colorBuffer->blendColorPacked,
                         BlendWord(code, factors.sourceAlpha, factors.destinationAlpha, minMax)};
    BlendUnit::Set(control, true);
    // One times the source plus zero times the destination is just the source, so blending can be
    // switched off without changing the result. This has to follow the assignment of Blend above,
    // which it overrides.
    const bool replaces = factors.sourceRgb == GL_ONE && factors.sourceAlpha == GL_ONE &&
                          factors.destinationRgb == GL_ZERO && factors.destinationAlpha == GL_ZERO &&
                          equation == GL_FUNC_ADD;
    if (replaces) Blend::Set(control, false);
  }

  if (dithers) {
    DitherEnable::Set(control, true);
    DitherMode::Set(control, ctx.engineSettings->roundWhenBlending);
  }
  // Blending that may read the destination colour turns dithering off again, so this must come
  // after the block above. Only the RGB destination factor is looked at.
  if (ctx.fragmentEnables->Has(FragmentEnable::kBlend) && factors.destinationRgb != GL_ZERO) {
    DitherEnable::Set(control, false);
    DitherMode::Set(control, false);
  }
  // The logic op stays on for as long as it is enabled.
  LogicOp::Set(control, ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp));
  state.dirty[0] |= dirty0::kBlend;
}

void G2UpdateStencilState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const StencilState& values = *ctx.stencil;
  const StencilFaceState& face = values.faces[kFrontFace];
  // Under GL_ALWAYS the stencil test cannot fail, so failOp never runs and is not examined. If the
  // two remaining operations keep the value, the test has no effect and is left disabled.
  const bool passesAlways = face.function == GL_ALWAYS && face.depthFailOp == GL_KEEP && face.depthPassOp == GL_KEEP;
  const bool tested =
      ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil && !passesAlways;
  render_control::StencilTest::Set(shadow.renderControl, tested);
  if (!tested) return;
  // Set as soon as a test takes effect; this hook does not clear it when the test goes off later.
  state.stencilInUse = true;
  depth_control::StencilFunction::Set(shadow.depthControl, ToCompareCode(face.function));
  depth_control::StencilFailOp::Set(shadow.depthControl, ToStencilOpCode(face.failOp));
  depth_control::DepthPassOp::Set(shadow.depthControl, ToStencilOpCode(face.depthPassOp));
  depth_control::DepthFailOp::Set(shadow.depthControl, ToStencilOpCode(face.depthFailOp));
  // GL masks can be wider than the fields, so each value is cut to its field before encoding: a
  // write mask of ~0u becomes kMax.
  shadow.stencil = stencil::Reference::Encode(values.reference & stencil::Reference::kMax) |
                   stencil::ValueMask::Encode(values.valueMask & stencil::ValueMask::kMax) |
                   stencil::WriteMask::Encode(values.writeMask & stencil::WriteMask::kMax);
  state.dirty[0] |= dirty0::kStencil;
}

// The shade model has no hook of its own, and marks this one.
void G2UpdateColorMask(GlContext& ctx) {
  using namespace raster_a;
  RegisterShadow& shadow = G2(ctx).shadow;
  const uint32_t planes = WritablePlanes(ctx);
  // ~0u stands for nothing masked: the plane mask is switched off and the old colorMask stays in
  // the shadow unused.
  render_control::PlaneMask::Set(shadow.renderControl, planes != ~0u);
  if (planes != ~0u) shadow.colorMask = planes;
  shadow.rasterA |= kShadeAlways;
  // The keep mask removes the bits of the previous shade model before the new ones go in. It must
  // preserve the line, cull and offset fields that other hooks store in the same word. Anything
  // but GL_SMOOTH is treated as flat.
  shadow.rasterA = ctx.lighting->shadeModel == GL_SMOOTH ? (shadow.rasterA & kSmoothShadeKeep) | kSmoothShade
                                                         : (shadow.rasterA & kFlatShadeKeep) | kFlatShade;
  G2(ctx).dirty[0] |= dirty0::kRasterA | dirty0::kColorMask;
}

}  // namespace zrv::gl
