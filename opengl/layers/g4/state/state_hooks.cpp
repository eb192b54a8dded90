/*
 * Translates GL's state, one group to a hook, into words of the context's main state set, so that
 * set must have been made before any hook runs. Tables turn GL's values into codes, with a
 * fallback for values they lack. Where a depth, alpha, stencil or fog stage is off, only its
 * enable word is cleared and its other words keep their old values until it is next turned on. The
 * polygon and fog hooks also leave results outside the set, in the layer's state and the
 * fixed-function program's.
 */
#include "opengl/layers/g4/state/state_hooks.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/registers.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kPolygonStippleRows = 32;  // Row 31 goes to the word after row 30's, or it is lost.
// This is the main set even while another set is the current one.
LwpStateSet& MainSet(const GlContext& ctx) { return *G4(ctx).stateSet; }

void Set(const GlContext& ctx, uint32_t word, uint32_t value) { G4SetStateWord(MainSet(ctx), word, value); }
// Words that hold floating point must go through here: Set would accept a float too, but convert
// it, making 1.5 into 1.
void SetFloat(const GlContext& ctx, uint32_t word, float value) { G4SetStateFloat(MainSet(ctx), word, value); }

// GL_LEQUAL gives 3; a value outside the table gives 0, which is the code of never.
uint32_t FunctionCode(GLenum function) { return CodeOf(kCompareFunctions, function, 0); }

uint32_t BlendFactorIndex(GLenum factor) { return CodeOf(kBlendFactors, factor, kBlendFactorOne); }

uint32_t BlendEquationCode(GLenum equation) { return CodeOf(kBlendEquations, equation, 0); }

// GL_XOR gives 0x66, and an unknown operation becomes the plain copy, 0xCC.
uint32_t RasterOperation(GLenum logicOp) { return CodeOf(kRasterOperations, logicOp, kRasterCopy); }

uint32_t StencilOpCode(GLenum op) { return CodeOf(kStencilOps, op, 0); }

// The fallback is looked up because 0 is a real code here, that of points: an unknown mode must
// give 2, fill.
uint32_t PolygonModeCode(GLenum mode) { return CodeOf(kPolygonModes, mode, CodeOf(kPolygonModes, GL_FILL, 0)); }

// GL enables the offset by how a face is drawn, not by which face it is. With only the fill offset
// enabled, a front face in GL_LINE gets none while a back face in GL_FILL does.
bool OffsetEnabledFor(const RasterEnables& enables, GLenum mode) {
  switch (mode) {
    case GL_POINT: return enables.Has(RasterEnable::kPolygonOffsetPoint);
    case GL_LINE: return enables.Has(RasterEnable::kPolygonOffsetLine);
    default: return enables.Has(RasterEnable::kPolygonOffsetFill);
  }
}

// Offset units count steps of the depth buffer's resolution.
float DepthStep(int32_t depthBits) {
  if (depthBits == 16) return 1.0f / 65535.0f;
  if (depthBits == 24) return 1.0f / 16777215.0f;
  // At any other depth the units add nothing, though the offset's factor still applies.
  return 0.0f;
}

uint32_t Bit(bool on) { return on ? 1 : 0; }

}  // namespace

void G4InitStateSet(GlContext& ctx) {
  LwpStateSet& set = MainSet(ctx);
  // The defaults come first, so that the writes below stand over them.
  G4SetStateSetDefaults(set);
  for (uint32_t w = lwp_word::kPipelineOn; w < lwp_word::kPipelineOn + 6; ++w) G4SetStateWord(set, w, 1);
  G4SetStateWord(set, lwp_word::kViewportTransform, 1);
  G4SetStateWord(set, lwp_word::kWindowCoordinatesX, 0);
  G4SetStateWord(set, lwp_word::kWindowCoordinatesY, 0);
  // The setting turns the word off, hence the negation.
  G4SetStateWord(set, lwp_word::kWord991, Bit(!ctx.rasterPathSettings->rasterWord991Off));
}

void G4UpdatePointState(GlContext& ctx) {
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kPointSmooth);
  // A square point is as wide as the core's whole size, whose halves round up, as the processor draws it.
  const PointState& point = *ctx.point;
  Set(ctx, lwp_word::kPointSmooth, Bit(smooth));
  // A requested size of 2.5 stays 2.5 when smooth and becomes 3 when square.
  SetFloat(ctx, lwp_word::kPointSize, smooth ? point.requestedSize : static_cast<float>(point.aliasedSize));
}

void G4UpdateLineState(GlContext& ctx) {
  // With the setting off, a line that GL wants smooth is drawn as a plain one, and takes the whole
  // width too.
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kLineSmooth) && ctx.rasterPathSettings->hardwareSmoothLines;
  // A line drawn without smoothing is as wide as the core's whole width, whose halves round up, as the processor draws
  // it.
  const LineState& line = *ctx.line;
  Set(ctx, lwp_word::kLineSmooth, Bit(smooth));
  SetFloat(ctx, lwp_word::kLineWidth, smooth ? line.requestedWidth : static_cast<float>(line.aliasedWidth));
  if (ctx.rasterEnables->Has(RasterEnable::kLineStipple)) {
    Set(ctx, lwp_word::kLineStippleEnable, 1);
    Set(ctx, lwp_word::kLineStipplePattern, ctx.line->stipplePattern);
    // The word holds one less than GL's repeat factor: 1 becomes 0 and 256 becomes 255. A factor
    // of 0 would wrap to the largest word, so it must be at least 1 here.
    Set(ctx, lwp_word::kLineStippleFactor, static_cast<uint32_t>(ctx.line->stippleFactor - 1));
  } else {
    Set(ctx, lwp_word::kLineStippleEnable, 0);
  }
}

void G4UpdatePolygonState(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  const PolygonState& polygon = *ctx.polygon;
  const GLenum front = polygon.mode[kFrontFace];
  const GLenum back = polygon.mode[kBackFace];
  const bool notFill = front != GL_FILL || back != GL_FILL;
  // The layer's state keeps the same answer as the word. One face that is not filled is enough to
  // set it, and then both faces' modes are written.
  state.polygonModeNotFill = Bit(notFill);
  if (notFill) {
    Set(ctx, lwp_word::kPolygonModeNotFill, 1);
    Set(ctx, lwp_word::kFrontPolygonMode, PolygonModeCode(front));
    Set(ctx, lwp_word::kBackPolygonMode, PolygonModeCode(back));
  } else {
    // All the bits of 0.0f are clear, so the value is the same as an integer 0.
    SetFloat(ctx, lwp_word::kPolygonModeNotFill, 0.0f);
  }

  if (ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) {
    Set(ctx, lwp_word::kPolygonStippleEnable, 1);
    for (uint32_t row = 0; row < kPolygonStippleRows; ++row) {
      Set(ctx, lwp_word::kPolygonStipple + row, ctx.polygonStipple->rows[row]);
    }
  } else {
    Set(ctx, lwp_word::kPolygonStippleEnable, 0);
  }

  const bool frontOffset = OffsetEnabledFor(*ctx.rasterEnables, front);
  const bool backOffset = OffsetEnabledFor(*ctx.rasterEnables, back);
  // The factor and units matter only to a face whose offset is on, so they are left alone when
  // neither is.
  if (!frontOffset && !backOffset) {
    Set(ctx, lwp_word::kFrontOffsetEnable, 0);
    Set(ctx, lwp_word::kBackOffsetEnable, 0);
    return;
  }
  // GL has one factor and one units value for both faces, so the pairs below are equal. Four units
  // on a 16-bit buffer come to 4/65535, about 0.00006.
  const float units = polygon.offsetUnits * DepthStep(ctx.ancillaryFormat->depthBits);
  Set(ctx, lwp_word::kFrontOffsetEnable, Bit(frontOffset));
  Set(ctx, lwp_word::kBackOffsetEnable, Bit(backOffset));
  SetFloat(ctx, lwp_word::kFrontOffsetFactor, polygon.offsetFactor);
  SetFloat(ctx, lwp_word::kBackOffsetFactor, polygon.offsetFactor);
  SetFloat(ctx, lwp_word::kFrontOffsetUnits, units);
  SetFloat(ctx, lwp_word::kBackOffsetUnits, units);
}

void G4UpdateDepthState(GlContext& ctx) {
  // GL writes no depth while the test is off, so clearing the enable is enough, whatever the write
  // mask says.
  if (!ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) || !ctx.ancillaryFormat->hasDepth) {
    Set(ctx, lwp_word::kDepthTestEnable, 0);
    return;
  }
  const DepthState& depth = *ctx.depth;
  const ViewportState& viewport = *ctx.viewport;
  // With both ends of the range at 1.0 every fragment lies at the far plane, and GL_LEQUAL passes
  // it only where the buffer already holds 1.0. The write would store what is there, so it can be
  // dropped, as it can for GL_EQUAL. This makes the hook depend on the depth range as well as on
  // the depth state.
  const bool pinnedToFar =
      depth.function == GL_LEQUAL && viewport.DepthRangeNear == 1.0 && viewport.DepthRangeFar == 1.0;
  Set(ctx, lwp_word::kDepthTestEnable, 1);
  Set(ctx, lwp_word::kDepthFunction, FunctionCode(depth.function));
  Set(ctx, lwp_word::kDepthWriteEnable,
      depth.function == GL_EQUAL || pinnedToFar ? 0 : Bit(depth.writeMask != GL_FALSE));
}

void G4UpdateAlphaTest(GlContext& ctx) {
  const ColorBufferState& color = *ctx.colorBuffer;
  // GL_ALWAYS rejects nothing, so the test is turned off for it.
  if (!ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest) || color.alphaFunction == GL_ALWAYS) {
    Set(ctx, lwp_word::kAlphaTestEnable, 0);
    return;
  }
  Set(ctx, lwp_word::kAlphaTestEnable, 1);
  Set(ctx, lwp_word::kAlphaFunction, FunctionCode(color.alphaFunction));
  SetFloat(ctx, lwp_word::kAlphaReference, color.alphaReference);
}

void G4UpdateBlendState(GlContext& ctx) {
  const ColorBufferState& color = *ctx.colorBuffer;
  // The logic operation replaces blending; with neither, the word keeps the plain copy.
  if (ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp)) {
    Set(ctx, lwp_word::kRasterOperation, RasterOperation(color.logicOp));
    // GL ignores blending while the logic operation is enabled, even if the application has both
    // on.
    Set(ctx, lwp_word::kBlendEnable, 0);
    return;
  }
  Set(ctx, lwp_word::kRasterOperation, kRasterCopy);
  if (!ctx.fragmentEnables->Has(FragmentEnable::kBlend)) {
    Set(ctx, lwp_word::kBlendEnable, 0);
    return;
  }
  const BlendFactors& f = color.blendFactors;
  // Source times one plus destination times zero is the source itself, so these settings give the
  // same picture with blending off.
  const bool plainCopy = f.sourceRgb == GL_ONE && f.sourceAlpha == GL_ONE && f.destinationRgb == GL_ZERO &&
                         f.destinationAlpha == GL_ZERO && color.blendEquation == GL_FUNC_ADD;
  if (ctx.engineSettings->noBlending || plainCopy) {
    Set(ctx, lwp_word::kBlendEnable, 0);
    return;
  }
  Set(ctx, lwp_word::kBlendEnable, 1);
  std::array<uint32_t, 4> indices{};
  if (color.blendEquation == GL_MIN || color.blendEquation == GL_MAX) {
    // GL's minimum and maximum take the colours unscaled, so factors of one replace whatever the
    // application has set.
    indices.fill(BlendFactorIndex(GL_ONE));
  } else {
    indices = {BlendFactorIndex(f.sourceRgb), BlendFactorIndex(f.sourceAlpha), BlendFactorIndex(f.destinationRgb),
               BlendFactorIndex(f.destinationAlpha)};
  }
  // The array's order is that of four consecutive words: source colour, source alpha, destination
  // colour, destination alpha. Ordinary transparency, GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA,
  // writes 6, 6, 7, 7.
  for (uint32_t i = 0; i < indices.size(); ++i) Set(ctx, lwp_word::kBlendSourceColor + i, indices[i]);
  const uint32_t equation = BlendEquationCode(color.blendEquation);
  Set(ctx, lwp_word::kBlendEquationColor, equation);
  Set(ctx, lwp_word::kBlendEquationAlpha, equation);
  for (uint32_t i = 0; i < 4; ++i) SetFloat(ctx, lwp_word::kBlendColor + i, color.blendColor[i]);
}

void G4UpdateStencilState(GlContext& ctx) {
  const StencilState& stencil = *ctx.stencil;
  const StencilFaceState& face = stencil.faces[kFrontFace];
  // The fail operation is not looked at, because GL_ALWAYS never fails. If the other two keep the
  // value, the stencil can neither reject a fragment nor change the buffer.
  const bool noEffect = face.function == GL_ALWAYS && face.depthFailOp == GL_KEEP && face.depthPassOp == GL_KEEP;
  if (!ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) || !ctx.ancillaryFormat->hasStencil || noEffect) {
    Set(ctx, lwp_word::kStencilEnable, 0);
    return;
  }
  Set(ctx, lwp_word::kStencilEnable, 1);
  Set(ctx, lwp_word::kStencilFunction, FunctionCode(face.function));
  Set(ctx, lwp_word::kStencilFailOp, StencilOpCode(face.failOp));
  Set(ctx, lwp_word::kStencilDepthFailOp, StencilOpCode(face.depthFailOp));
  Set(ctx, lwp_word::kStencilDepthPassOp, StencilOpCode(face.depthPassOp));
  Set(ctx, lwp_word::kStencilReference, static_cast<uint16_t>(stencil.reference));
  // Only the low sixteen bits go into the word: a mask of 0xFFFFFFFF becomes 0xFFFF.
  Set(ctx, lwp_word::kStencilValueMask, static_cast<uint16_t>(stencil.valueMask));
  Set(ctx, lwp_word::kStencilWriteMask, static_cast<uint16_t>(stencil.writeMask));
}

void G4UpdateColorMask(GlContext& ctx) {
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  for (uint32_t i = 0; i < mask.size(); ++i) {
    Set(ctx, lwp_word::kColorMask + i, Bit(mask[i] != GL_FALSE));
    // The second group of mask words gets the same four values as the first.
    Set(ctx, lwp_word::kSecondColorMask + i, Bit(mask[i] != GL_FALSE));
  }
  // The shade model is written here as well, so a change of it needs this hook. The table has no
  // code 0, so an unknown model falls back to flat, 1.
  Set(ctx, lwp_word::kShadeModel, CodeOf(kShadeModels, ctx.lighting->shadeModel, CodeOf(kShadeModels, GL_FLAT, 0)));
}

void G4UpdateCullState(GlContext& ctx) {
  const PolygonState& polygon = *ctx.polygon;
  bool front = false;
  bool back = false;
  if (ctx.rasterEnables->Has(RasterEnable::kCullFace)) {
    front = polygon.cullFace == GL_FRONT || polygon.cullFace == GL_FRONT_AND_BACK;
    back = polygon.cullFace == GL_BACK || polygon.cullFace == GL_FRONT_AND_BACK;
  }
  // Both words are written every time, so disabling culling clears what an earlier call set.
  // GL_FRONT_AND_BACK sets the two together.
  Set(ctx, lwp_word::kCullFront, Bit(front));
  Set(ctx, lwp_word::kCullBack, Bit(back));
  const bool inverted = ctx.drawable != nullptr && ctx.drawable->yInverted;
  // Turning the picture upside down reverses the winding of every polygon. GL_CCW gives 1 on an
  // upright drawable and 0 on an inverted one; without a drawable the picture counts as upright.
  Set(ctx, lwp_word::kFrontCounterClockwise, Bit((polygon.frontFace == GL_CCW) != inverted));
}

void G4UpdateFog(GlContext& ctx) {
  // A fragment program replaces GL's fog by its own, or by none.
  if (!ctx.fogEnables->Has(FogEnable::kFixedFog)) {
    Set(ctx, lwp_word::kFogEnable, 0);
    return;
  }
  const FogState& fog = *ctx.fog;
  Set(ctx, lwp_word::kFogEnable, 1);
  Set(ctx, lwp_word::kFogCleared, 0);
  // A mode that the word has no code for leaves the word as it was.
  constexpr uint32_t kNoFogMode = 0;
  if (const uint32_t mode = CodeOf(kFogModes, fog.mode, kNoFogMode); mode != kNoFogMode) {
    Set(ctx, lwp_word::kFogMode, mode);
  }
  for (uint32_t i = 0; i < 3; ++i) SetFloat(ctx, lwp_word::kFogColor + i, fog.color[i]);
  // The vertex program's fog: linear is scale + factor x distance, the others e to the factor times the distance, or
  // its square. Fog that starts where it ends has no ramp.
  FixedFunctionState& program = *ctx.fixedFunction;
  switch (fog.mode) {
    case GL_LINEAR: {
      // Fog from 10 to 50 has a range of 40 and an inverse of 0.025, so the scale is 1.25 and the
      // factor -0.025: that gives 1 at distance 10 and 0 at 50. An empty range gives zeros instead
      // of a division by zero.
      const float range = fog.end - fog.start;
      const float inverse = range == 0.0f ? 0.0f : 1.0f / range;
      program.fogScale = fog.end * inverse;
      program.fogFactor = -inverse;
      break;
    }
    case GL_EXP2:
      program.fogScale = 0.0f;
      // The density is squared here because the distance is squared as well: 0.5 gives a factor of
      // -0.25.
      program.fogFactor = -fog.density * fog.density;
      break;
    default:
      program.fogScale = 0.0f;
      // Here the distance is not squared, so a density of 0.5 gives -0.5.
      program.fogFactor = -fog.density;
      break;
  }
}

}  // namespace zrv::gl
