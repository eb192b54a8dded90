/*
 * Turns GL's primitive and fragment state into register words held in G1(ctx).shadow; nothing here
 * writes to the packet stream. Words that belong to a RegisterGroup get that group marked dirty,
 * while enables, setupControl, colorControl, depthControl and alphaTest have no group and change
 * without a mark. Several functions share those control words, so they set their own fields and
 * leave the rest alone. Where a feature is off, its parameters are often left stale behind the
 * cleared enable bit, so a reader must test the bit first. G1UpdateBlendControl reads what the
 * depth, stencil and blend functions have left, and so has to run after them.
 */
#include "opengl/layers/g1/state/hooks.h"

#include <algorithm>
#include <cmath>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/hardware_codes.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/line_stipple.h"
#include "opengl/layers/g1/state/tcl.h"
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
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g1;

constexpr int32_t kNarrowColorBits = 16;

// The smallest step of the depth buffer, in window z.
float DepthResolution(int32_t bits) {
  constexpr int kResolvedBitsOf32 = 27;
  return bits == 16 || bits == 24 ? 1.0f / static_cast<float>(LowBits(bits)) : std::ldexp(1.0f, -kResolvedBitsOf32);
}

// Both the line and the polygon hook call this, since the three enables share one factor and one
// bias. With every offset off, the old values stay in the shadow and no group is marked; they are
// computed afresh when one is switched on.
void UpdatePolygonOffset(GlContext& ctx) {
  using namespace setup_control;
  RegisterShadow& shadow = G1(ctx).shadow;
  OffsetPoints::Set(shadow.setupControl, ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetPoint));
  OffsetLines::Set(shadow.setupControl, ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetLine));
  OffsetFill::Set(shadow.setupControl, ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetFill));
  if ((shadow.setupControl & kAnyOffset) == 0) return;
  shadow.offsetFactor = ctx.polygon->offsetFactor;
  // GL counts units in smallest depth steps, while the register takes window z, so the value
  // depends on the depth buffer's size and not on the polygon state alone.
  shadow.offsetUnits = ctx.polygon->offsetUnits * DepthResolution(ctx.ancillaryFormat->depthBits);
  G1(ctx).dirty |= RegisterGroup::kPolygonOffset;
}

// A pattern of all ones counts as no stipple, so the enable bit goes off and the pattern register
// is left as it was.
void UpdateLineStipple(GlContext& ctx) {
  using namespace line_stipple;
  RegisterShadow& shadow = G1(ctx).shadow;
  enables::LineStipple::Set(shadow.enables, G1LineStippleActive(ctx));
  if (!G1LineStippleActive(ctx)) return;
  // The field cannot hold GL's largest factor, 256.
  const uint32_t factor = std::min<uint32_t>(ctx.line->stippleFactor, Factor::kMax);
  shadow.lineStipple = Pattern::Encode(ctx.line->stipplePattern) | Factor::Encode(factor) | AutoReset::kMask;
  G1(ctx).dirty |= RegisterGroup::kLineStipple;
}

// Dithering what is blended again and again adds its noise up.
void UpdateDither(GlContext& ctx) {
  using namespace color_control;
  uint32_t& control = G1(ctx).shadow.colorControl;
  const bool dithers =
      ctx.fragmentEnables->Has(FragmentEnable::kDither) && ctx.channelFormat->colorBits <= kNarrowColorBits;
  // Only a destination factor other than GL_ZERO lets the old, already dithered colour back into
  // the result.
  const bool accumulates = dithers && ctx.fragmentEnables->Has(FragmentEnable::kBlend) &&
                           ctx.colorBuffer->blendFactors.destinationRgb != GL_ZERO;
  if (accumulates && ctx.engineSettings->roundWhenBlending) {
    // Rounding takes the place of dithering here, so the same input gives the same colour at each
    // pass and no pattern can build up.
    SetBits(control, Dither::kMask | DitherRestart::kMask, false);
    Round::Set(control, true);
  } else if (accumulates && ctx.engineSettings->noDitherWhenBlending) {
    Round::Set(control, false);
  } else {
    // Dither and round go on or off together, for instance both off when the colour buffer has
    // more than 16 bits.
    SetBits(control, Dither::kMask | Round::kMask, dithers);
  }
}

// The bits of a 32-bit word of the colour buffer that may be written.
uint32_t WritablePlanes(const GlContext& ctx) {
  constexpr uint32_t kEveryByte = 0x01010101;
  constexpr uint32_t kBothHalves = 0x00010001;
  const ChannelFormat& format = *ctx.channelFormat;
  // Eight index bits are repeated in the four bytes of the word: a mask of 0x0F becomes
  // 0x0F0F0F0F.
  if (ctx.colorModeFormat->colorIndex) return (ctx.colorBuffer->indexMask & UINT8_MAX) * kEveryByte;

  const ColorMask& mask = ctx.colorBuffer->colorMask;
  // A format without alpha counts as fully writable whatever the alpha mask says. Otherwise its
  // unused bits would be missing from the mask, and G1UpdateColorMask would switch plane masking
  // on for nothing.
  if (mask[kRed] && mask[kGreen] && mask[kBlue] && (mask[kAlpha] || format.alphaBits == 0)) return ~0u;
  const uint32_t planes = (mask[kRed] ? format.redMask : 0) | (mask[kGreen] ? format.greenMask : 0) |
                          (mask[kBlue] ? format.blueMask : 0) | (mask[kAlpha] ? format.alphaMask : 0);
  // Two narrow pixels share a word, so the mask is repeated in both halves: planes of 0x07E0
  // become 0x07E007E0.
  return format.colorBits <= kNarrowColorBits ? planes * kBothHalves : planes;
}

// Whether a fragment of alpha 0 would leave every buffer as it is.
bool TransparentFragmentsDoNothing(const GlContext& ctx) {
  const RegisterShadow& shadow = G1(ctx).shadow;
  const BlendFactors& factors = ctx.colorBuffer->blendFactors;
  // The write bit alone proves nothing, because G1UpdateDepthState leaves it stale when the depth
  // test is off.
  const bool writesDepth =
      color_control::DepthTest::Get(shadow.colorControl) && depth_control::DepthWrite::Get(shadow.depthControl);
  // At alpha 0 the source is multiplied by 0 and the destination by 1, so the colour stays. Any
  // stencil test rules this out, as its operations might change the stencil buffer.
  return color_control::Blend::Get(shadow.colorControl) && !writesDepth &&
         !color_control::StencilTest::Get(shadow.colorControl) && factors.sourceRgb == GL_SRC_ALPHA &&
         factors.destinationRgb == GL_ONE_MINUS_SRC_ALPHA;
}

}  // namespace

void G1UpdateLineState(GlContext& ctx) {
  constexpr float kSixteenths = 16.0f;
  RegisterShadow& shadow = G1(ctx).shadow;
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kLineSmooth) && ctx.rasterPathSettings->smoothLines;
  // GL keeps separate widths for the two kinds of line, so the choice of smoothing also decides
  // the width.
  const float width = smooth ? ctx.line->smoothWidth : static_cast<float>(ctx.line->aliasedWidth);
  enables::SmoothLines::Set(shadow.enables, smooth);
  setup_control::WideLines::Set(shadow.setupControl, width != 1.0f);
  // Held to what the field can take: GL stores any width, and one past the range of the result has no conversion.
  const float sixteenths = width * kSixteenths;
  constexpr uint32_t kMost = line_width::Sixteenths::kMax;
  // The negated comparison sends a NaN to 0 along with zero and negative widths. A width of 2.5
  // gives 40, if the field can hold it.
  line_width::Sixteenths::Set(shadow.lineWidth, !(sixteenths > 0.0f) ? 0
                                                : sixteenths >= static_cast<float>(kMost)
                                                    ? kMost
                                                    : static_cast<uint32_t>(sixteenths));
  G1(ctx).dirty |= RegisterGroup::kLineWidth;
  UpdateLineStipple(ctx);
  UpdatePolygonOffset(ctx);
}

void G1UpdatePolygonState(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const bool stippled = ctx.rasterEnables->Has(RasterEnable::kPolygonStipple);
  enables::PolygonStipple::Set(shadow.enables, stippled);
  if (stippled) {
    // GL gives the rows from the bottom up and the shadow holds them from the top down, so the
    // order is turned round.
    std::ranges::reverse_copy(ctx.polygonStipple->rows, shadow.stipplePattern.begin());
    G1(ctx).dirty |= RegisterGroup::kPolygonStipple;
  }
  enables::SmoothPolygons::Set(shadow.enables, ctx.rasterEnables->Has(RasterEnable::kPolygonSmooth));
  UpdatePolygonOffset(ctx);
}

void G1UpdateCullState(GlContext& ctx) {
  using namespace setup_control;
  uint32_t& control = G1(ctx).shadow.setupControl;
  const auto drawn = [&](GLenum face) {
    // With culling disabled this is GL_NONE, which matches neither face, so both are drawn unless
    // cullEverything is set.
    const GLenum culled = ctx.rasterEnables->Has(RasterEnable::kCullFace) ? ctx.polygon->cullFace : GL_NONE;
    return ctx.engineSettings->cullEverything || culled == face || culled == GL_FRONT_AND_BACK ? 0 : kDrawn;
  };
  // A drawable with inverted y mirrors the winding on screen: GL_CCW sets the field there, and
  // GL_CW sets it on an upright one.
  FrontWinding::Set(control, (ctx.polygon->frontFace == GL_CW) != ctx.drawable->yInverted);
  FrontFaces::Set(control, drawn(GL_FRONT));
  BackFaces::Set(control, drawn(GL_BACK));
}

void G1UpdateLightingState(GlContext& ctx) {
  const bool separateSpecular = ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->SeparateSpecular;
  // Separate specular colour is added after texturing just like a secondary colour, so either one
  // needs the sum.
  enables::ColorSum::Set(G1(ctx).shadow.enables, ctx.colorEnables->Has(ColorEnable::kColorSum) || separateSpecular);
}

void G1UpdateFogState(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const auto& [red, green, blue] = ctx.fog->colorBytes;
  enables::Fog::Set(shadow.enables, ctx.fogEnables->Has(FogEnable::kFog));
  shadow.fogColor = argb::Pack(0, red, green, blue);
  G1(ctx).dirty |= RegisterGroup::kFogColor;
}

void G1UpdateAlphaTest(GlContext& ctx) {
  using namespace alpha_test;
  RegisterShadow& shadow = G1(ctx).shadow;
  // The scale is one more than the largest code, so a reference of 1.0 overshoots and is cut back
  // below. With a largest code of 255, 0.5 gives 128 and 1.0 gives 256, then 255.
  const auto reference = static_cast<uint32_t>(std::lround(ctx.colorBuffer->alphaReference * (Reference::kMax + 1)));
  enables::AlphaTest::Set(shadow.enables, ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest));
  shadow.alphaTest = Function::Encode(ToCompareCode(ctx.colorBuffer->alphaFunction)) |
                     Reference::Encode(std::min(reference, Reference::kMax));
}

void G1UpdateDepthState(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  // An enabled test without a depth buffer counts as off, as GL requires.
  const bool tested = ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) && ctx.ancillaryFormat->hasDepth;
  color_control::DepthTest::Set(shadow.colorControl, tested);
  if (!tested) return;
  // Writes are left off where the test could not alter the stored depth. This bit also lets
  // G1UpdateBlendControl discard transparent fragments.
  depth_control::DepthWrite::Set(shadow.depthControl, ctx.depth->writeMask && HwDepthTestCanChangeDepth(ctx));
  depth_control::DepthFunction::Set(shadow.depthControl, ToCompareCode(ctx.depth->function));
}

void G1UpdateStencilState(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const bool tested = ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil;
  color_control::StencilTest::Set(shadow.colorControl, tested);
  if (!tested) return;

  const StencilState& stencil = *ctx.stencil;
  // The register has one set of operations, which is taken from the front face.
  const StencilFaceState& face = stencil.faces[kFrontFace];
  depth_control::StencilFunction::Set(shadow.depthControl, ToCompareCode(face.function));
  depth_control::StencilFailOp::Set(shadow.depthControl, ToStencilOpCode(face.failOp));
  depth_control::DepthFailOp::Set(shadow.depthControl, ToStencilOpCode(face.depthFailOp));
  depth_control::DepthPassOp::Set(shadow.depthControl, ToStencilOpCode(face.depthPassOp));
  shadow.stencilValues = stencil_values::Reference::Encode(stencil.reference) |
                         stencil_values::ValueMask::Encode(stencil.valueMask) |
                         stencil_values::WriteMask::Encode(stencil.writeMask);
  G1(ctx).dirty |= RegisterGroup::kStencilValues;
  // The flag is set here and not cleared when the test is switched off.
  G1(ctx).stencilInUse = true;
}

void G1UpdateBlendState(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const BlendFactors& factors = ctx.colorBuffer->blendFactors;
  const bool logicOp = ctx.fragmentEnables->Has(ctx.colorModeFormat->colorIndex ? FragmentEnable::kIndexLogicOp
                                                                                : FragmentEnable::kColorLogicOp);
  // Factors of one and zero copy the source, so the blender can stay off.
  const bool replaces = factors.sourceRgb == GL_ONE && factors.destinationRgb == GL_ZERO;
  // A logic op takes precedence over blending, as in GL.
  const bool blends = !logicOp && ctx.fragmentEnables->Has(FragmentEnable::kBlend) && !replaces;

  UpdateDither(ctx);
  color_control::LogicOp::Set(shadow.colorControl, logicOp);
  color_control::Blend::Set(shadow.colorControl, blends);
  if (!logicOp && !blends) return;
  // When blending without a logic op the code must be a plain copy, or one left from earlier use
  // would remain in the word.
  logic_op::Code::Set(shadow.logicOp, ToLogicOpCode(logicOp ? ctx.colorBuffer->logicOp : GL_COPY));
  shadow.blendControl = blend_control::SourceFactor::Encode(ToBlendFactorCode(factors.sourceRgb)) |
                        blend_control::DestinationFactor::Encode(ToBlendFactorCode(factors.destinationRgb));
  G1(ctx).dirty |= RegisterGroup::kBlend;
}

// The shade model has no hook of its own, and marks this one.
void G1UpdateColorMask(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  shadow.planeMask = WritablePlanes(ctx);
  // A mask of all ones changes nothing, so masking is enabled only for a mask that holds something
  // back.
  color_control::PlaneMask::Set(shadow.colorControl, shadow.planeMask != ~0u);
  setup_control::Shade::Set(shadow.setupControl,
                            ctx.lighting->shadeModel == GL_SMOOTH ? Shading::kSmooth : Shading::kFlat);
  G1(ctx).dirty |= RegisterGroup::kPlaneMask;
}

// An alpha test that the application has not asked for spares the engine the blending of what cannot be seen.
void G1UpdateBlendControl(GlContext& ctx) {
  // Depends on the blend, depth and stencil bits already in the shadow. An application's own alpha
  // test wins: its word stays as G1UpdateAlphaTest made it.
  RegisterShadow& shadow = G1(ctx).shadow;
  const bool tested = ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest);
  const bool hidden = !tested && TransparentFragmentsDoNothing(ctx);
  enables::AlphaTest::Set(shadow.enables, tested || hidden);
  // The reference bits stay 0, so fragments pass when their alpha is greater than 0.
  if (hidden) shadow.alphaTest = alpha_test::Function::Encode(CompareCode::kGreater);
}

}  // namespace zrv::gl
