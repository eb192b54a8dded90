/*
 * Translates the GL fragment state into the layer's register shadow: blending, alpha test, depth,
 * stencil, colour mask, environment colours and render target. Each hook changes shadow words and
 * marks bits in layerDirty, and nothing is sent to the engine from here. The hooks depend on each
 * other through the shadow and a few flags of the layer: G3UpdateBlendControl reads the
 * stencil-write flag, settles the alpha test, and then derives coarse and early depth from the
 * result. Those two optimisations stay on only where dropping a fragment early cannot change the
 * picture.
 */
#include "opengl/layers/g3/state/fragment_hooks.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/hardware_codes.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kFixedFunctionUnits = 8;
constexpr int32_t kNarrowColorBits = 16;
constexpr float kAlphaSteps = 256.0f;

// True when colour and alpha use the same factors, which the shortcuts below need since they look
// at the colour pair alone.
bool Equal(const BlendFactors& f) { return f.sourceRgb == f.sourceAlpha && f.destinationRgb == f.destinationAlpha; }
bool IsPair(const BlendFactors& f, GLenum source, GLenum destination) {
  return f.sourceRgb == source && f.destinationRgb == destination;
}
// ONE and ZERO under addition give back the source unchanged, so Blends treats this as blending
// off and spares the destination read.
bool IsIdentity(const GlContext& ctx) {
  const BlendFactors& f = ctx.colorBuffer->blendFactors;
  return ctx.colorBuffer->blendEquation == GL_FUNC_ADD && f.sourceRgb == GL_ONE && f.destinationRgb == GL_ZERO &&
         f.sourceAlpha == GL_ONE && f.destinationAlpha == GL_ZERO;
}

uint32_t EquationCode(GLenum equation) {
  switch (equation) {
    case GL_FUNC_SUBTRACT: return 2;
    case GL_MIN: return 4;
    case GL_MAX: return 5;
    case GL_FUNC_REVERSE_SUBTRACT: return 6;
    // GL_FUNC_ADD lands here too, with code 0.
    default: return 0;
  }
}

// The constant-colour factors have codes of their own here; all others go through the shared
// table.
uint32_t FactorCode(GLenum factor) {
  switch (factor) {
    case GL_CONSTANT_COLOR: return 43;
    case GL_ONE_MINUS_CONSTANT_COLOR: return 44;
    case GL_CONSTANT_ALPHA: return 45;
    case GL_ONE_MINUS_CONSTANT_ALPHA: return 46;
    default: return static_cast<uint32_t>(ToBlendFactorCode(factor));
  }
}

bool ReadsDestination(const GlContext& ctx) {
  const GLenum equation = ctx.colorBuffer->blendEquation;
  const BlendFactors& f = ctx.colorBuffer->blendFactors;
  // GL_MIN and GL_MAX ignore the factors and always compare with the destination, so they must be
  // settled before the factors are looked at.
  if (equation == GL_MIN || equation == GL_MAX) return true;
  if (f.destinationRgb != GL_ZERO || f.destinationAlpha != GL_ZERO) return true;
  // A source factor can read the destination even when the destination factor is zero:
  // GL_DST_COLOR with GL_ZERO multiplies the two. GL_SRC_ALPHA_SATURATE belongs here because it
  // uses the destination's alpha.
  const auto readsBack = [](GLenum source) {
    return source == GL_DST_ALPHA || source == GL_ONE_MINUS_DST_ALPHA || source == GL_DST_COLOR ||
           source == GL_ONE_MINUS_DST_COLOR || source == GL_SRC_ALPHA_SATURATE;
  };
  return readsBack(f.sourceRgb) || readsBack(f.sourceAlpha);
}

// Which common blends the engine has a shortcut for.
uint32_t BlendHint(const GlContext& ctx) {
  // The pairs are grouped by the source that leaves the destination colour as it is: alpha 0 for
  // hint 1, colour 0 for hints 2 and 3, alpha 1 for hint 4 and colour 1 for hint 6. For
  // GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA, alpha 0 gives 0 * s + 1 * d = d. Zero means no
  // shortcut, as for any other equation or for separate alpha factors.
  const BlendFactors& f = ctx.colorBuffer->blendFactors;
  if (ctx.colorBuffer->blendEquation != GL_FUNC_ADD || !Equal(f)) return 0;
  if (IsPair(f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) || IsPair(f, GL_SRC_ALPHA, GL_ONE) ||
      IsPair(f, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA)) {
    return 1;
  }
  if (IsPair(f, GL_ZERO, GL_ONE_MINUS_SRC_COLOR) || IsPair(f, GL_ONE, GL_ONE) || IsPair(f, GL_DST_COLOR, GL_ONE)) {
    return G3(ctx).blendHint ? 2 : 3;
  }
  if (IsPair(f, GL_ONE_MINUS_DST_COLOR, GL_ONE)) return 3;
  if (IsPair(f, GL_ONE_MINUS_SRC_ALPHA, GL_ONE)) return 4;
  if (IsPair(f, GL_DST_COLOR, GL_ZERO)) return 6;
  return 0;
}

// A colour logic operation replaces blending in GL, so it wins when both are enabled.
bool Blends(const GlContext& ctx) {
  return ctx.fragmentEnables->Has(FragmentEnable::kBlend) && !ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp) &&
         !ctx.engineSettings->noBlending && !IsIdentity(ctx);
}

// Alpha is one on every sample: anti-aliasing mode 4 draws a multisampled buffer with alpha forced to one.
bool AlphaForcedToOne(const GlContext& ctx) {
  const SupersampleState& samples = ctx.drawable->supersample;
  return samples.enabled && samples.mode == 4 && HwColorBuffer(ctx).supersampled &&
         ctx.fragmentEnables->Has(FragmentEnable::kMultisample) &&
         ctx.fragmentEnables->Has(FragmentEnable::kSampleAlphaToOne);
}

// GL writes no depth while the depth test is off, whatever the write mask says.
bool DepthWritesOn(const GlContext& ctx) {
  return ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) && ctx.depth->writeMask && ctx.ancillaryFormat->hasDepth;
}

// A depth test that can leave a depth other than the stored one.
bool WritesNewDepth(const GlContext& ctx) {
  const GLenum function = ctx.depth->function;
  if (function == GL_EQUAL) return false;
  // With both ends of the depth range at 1, every fragment has depth 1 and passes GL_LEQUAL only
  // where the stored depth is also 1, so the write would change nothing. GL_NEVER is not singled
  // out here; the caller that cares tests for it.
  return !(function == GL_LEQUAL && ctx.viewport->DepthRangeNear == 1.0 && ctx.viewport->DepthRangeFar == 1.0);
}

// Stores the value in any case and tells whether it differed, so a caller can mark a group only
// when its register really changes.
bool Changed(uint32_t& word, uint32_t value) {
  const bool changed = word != value;
  word = value;
  return changed;
}

template <typename Tag>
bool Changed(RegisterWordRef<Tag> word, RegisterWord<Tag> value) {
  // The old value is copied out first, because the parameter refers to the shadow itself and the
  // assignment overwrites it.
  const RegisterWord<Tag> before = word;
  word = value;
  return before != value;
}

// A fragment that coarse depth rejects never reaches the stencil operations. That goes unnoticed
// only if both failure operations keep the stored value on both faces, or if the stencil test is
// off.
bool StencilKeepsOnFailures(const GlContext& ctx) {
  if (!ctx.fragmentEnables->Has(FragmentEnable::kStencilTest)) return true;
  return std::ranges::all_of(ctx.stencil->faces, [](const StencilFaceState& face) {
    return face.failOp == GL_KEEP && face.depthFailOp == GL_KEEP;
  });
}

// Tells whether a fragment may still be dropped, or given another depth, after the rasteriser has
// made it. UpdateEarlyDepth uses the answer to keep depth from being written too soon.
bool FragmentsMayBeDiscarded(const GlContext& ctx) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const bool shading = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading);
  if (rasterEnables.Has(RasterEnable::kPointSmooth) && !rasterEnables.Has(RasterEnable::kPointSprite)) return true;
  if (rasterEnables.Has(RasterEnable::kLineSmooth) && !HwColorBuffer(ctx).supersampled &&
      ctx.rasterPathSettings->smoothLines)
    return true;
  // A solid pattern drops nothing, so it does not count as stippling.
  if (rasterEnables.Has(RasterEnable::kLineStipple) && ctx.line->stipplePattern != kSolidLineStipple && !shading)
    return true;
  // The polygon stipple applies to filled polygons only, so one face in GL_FILL is enough for it
  // to matter.
  if (rasterEnables.Has(RasterEnable::kPolygonStipple) && !shading &&
      (ctx.polygon->mode[kFrontFace] == GL_FILL || ctx.polygon->mode[kBackFace] == GL_FILL)) {
    return true;
  }
  // A program that writes depth counts as well, as its depth is not known before it has run.
  return fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramDepth) ||
         fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramKil);
}

// Decides whether depth is tested before the pixel shader. It reads the alpha-test word from the
// shadow, so it has to run after that word is final.
void UpdateEarlyDepth(GlContext& ctx, bool anyTexture) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  uint32_t word = shadow[early_depth::kRegister];
  bool on = false;
  if (ctx.engineSettings->earlyDepthTest) {
    const bool large = HwLargeDrawable(ctx);
    on = anyTexture || large;
    if (!large) {
      const bool kill = alpha_test::Enable::Get(shadow[alpha_test::kRegister]);
      if (kill && state.enabledTextureSlots == 1 && state.blendHint) on = false;
      const bool depthWrites =
          (ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) &&
           (ctx.depth->writeMask || ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramDepth))) ||
          state.stencilWritesEnabled;
      // An early test also writes early: a fragment that the alpha test or a stipple drops later
      // would already have left its depth or stencil value behind. Without such writes a late drop
      // does no harm, and the early test may stay on.
      if ((kill || FragmentsMayBeDiscarded(ctx)) && depthWrites) on = false;
    }
  }
  early_depth::Enable::Set(word, on);
  // The word started as a copy of the shadow, so only the enable bit can differ, and an unchanged
  // setting sends nothing.
  if (Changed(shadow[early_depth::kRegister], word)) state.layerDirty |= G3_DIRTY_EARLY_DEPTH;
}

}  // namespace

void G3UpdateBlendState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  const ColorBufferState& color = *ctx.colorBuffer;
  // Read before the enable bit is cleared below, as the end of the function needs to know whether
  // blending has just been turned on.
  const bool wasOn = (blend::Enable::Get(shadow[blend::kColor]) & 1) != 0;
  uint32_t& colorWord = shadow[blend::kColor];
  uint32_t& alphaWord = shadow[blend::kAlpha];
  colorWord &= ~1u;
  const bool on = Blends(ctx);
  // With blending off the equation and factor fields keep their old values, which the cleared
  // enable bit makes idle.
  if (on) {
    const uint32_t equation = EquationCode(color.blendEquation);
    const BlendFactors& f = color.blendFactors;
    blend::Enable::Set(colorWord, 0b11);
    blend::ReadsDestination::Set(colorWord, ReadsDestination(ctx));
    blend::Hint::Set(colorWord, BlendHint(ctx));
    blend::Equation::Set(colorWord, equation);
    blend::Source::Set(colorWord, FactorCode(f.sourceRgb));
    blend::Destination::Set(colorWord, FactorCode(f.destinationRgb));
    // Colour and alpha share one equation but have separate factors, hence the two words.
    blend::Equation::Set(alphaWord, equation);
    blend::Source::Set(alphaWord, FactorCode(f.sourceAlpha));
    blend::Destination::Set(alphaWord, FactorCode(f.destinationAlpha));
    shadow[blend::kConstant] = color.blendColorPacked;
  }
  if (AlphaForcedToOne(ctx)) {
    if (on) {
      // With alpha fixed at one, GL_SRC_ALPHA is worth 1 and GL_ONE_MINUS_SRC_ALPHA is worth 0, so
      // the constant factors take their place.
      if (color.blendFactors.sourceAlpha == GL_SRC_ALPHA) blend::Source::Set(alphaWord, FactorCode(GL_ONE));
      if (color.blendFactors.sourceAlpha == GL_ONE_MINUS_SRC_ALPHA) blend::Source::Set(alphaWord, FactorCode(GL_ZERO));
    } else {
      // With blending off there is no factor to replace, so both words get a fixed setting, and
      // only the bits outside its masks survive.
      colorWord = (colorWord & ~blend::kForcedColorMask) | blend::kForcedColor;
      alphaWord = (alphaWord & blend::kForcedAlphaKeep) | blend::kForcedAlpha;
    }
  }
  // Dithering is for narrow buffers only: a 5-6-5 buffer has 16 colour bits and is dithered, a
  // buffer with 24 is not.
  const bool dithers =
      ctx.fragmentEnables->Has(FragmentEnable::kDither) && ctx.channelFormat->colorBits <= kNarrowColorBits;
  blend::DitherPattern::Set(shadow[blend::kDither], dithers ? blend::kDitherOn : 0);

  uint32_t logic = shadow[blend::kLogicOp];
  // The index operation counts only in colour-index mode, and a floating-point buffer has no logic
  // operation at all.
  const bool logicOn = (ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp) ||
                        (ctx.fragmentEnables->Has(FragmentEnable::kIndexLogicOp) && ctx.colorModeFormat->colorIndex)) &&
                       !ctx.colorModeFormat->floatColor;
  blend::LogicOpEnable::Set(logic, logicOn);
  if (logicOn) blend::LogicOpCode::Set(logic, ToLogicOpCode(color.logicOp));
  if (Changed(shadow[blend::kLogicOp], logic)) state.layerDirty |= G3_DIRTY_LOGIC_OP;

  state.layerDirty |= G3_DIRTY_BLEND;
  // Only the step from off to on asks for the flush; blending that stays on does not repeat it at
  // every update.
  if (!wasOn && on) state.layerDirty |= G3_DIRTY_DEST_CACHE_FLUSH;
}

// Runs once the alpha test, the stencil state and the blend factors are known, because it may take
// over the alpha-test word and uses stencilWritesEnabled from G3UpdateStencilState.
void G3UpdateBlendControl(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  uint32_t alpha = shadow[alpha_test::kRegister];
  bool implicitKill = false;
  bool killed = false;
  const bool alphaTest = ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest);
  // A dropped fragment must have no other effect. Depth or stencil writes would be lost with it,
  // and an alpha test of the application's own already occupies the register.
  if (ctx.fragmentEnables->Has(FragmentEnable::kBlend) && !DepthWritesOn(ctx) && !state.stencilWritesEnabled &&
      !alphaTest) {
    // Under these blends a fragment of small alpha changes nothing, so it may be dropped before the depth test.
    const BlendFactors& f = ctx.colorBuffer->blendFactors;
    const bool add = ctx.colorBuffer->blendEquation == GL_FUNC_ADD && Equal(f);
    const bool over = add && state.blendHint && IsPair(f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // These pairs leave the destination colour alone when the source colour is zero, not when
    // alpha is. The test can still serve them once the shader delivers the colour's sum as alpha,
    // which is what implicitKill asks for.
    const bool additive =
        add && state.blendHint && state.fourSampleAntialias &&
        (IsPair(f, GL_ZERO, GL_ONE_MINUS_SRC_COLOR) || IsPair(f, GL_ONE, GL_ONE) || IsPair(f, GL_DST_COLOR, GL_ONE)) &&
        ctx.viewport->DepthRangeNear != ctx.viewport->DepthRangeFar;
    if (over || additive) {
      alpha_test::Function::Set(alpha, alpha_test::kGreater);
      alpha_test::Reference::Set(alpha, alpha_test::kKillReference);
      alpha_test::Enable::Set(alpha, true);
      killed = true;
      implicitKill = additive && !over;
    }
  }
  // Without the kill only the enable bit is decided here. GL_ALWAYS drops nothing, so the test is
  // left off for it.
  if (!killed) alpha_test::Enable::Set(alpha, alphaTest && ctx.colorBuffer->alphaFunction != GL_ALWAYS);
  if (Changed(shadow[alpha_test::kRegister], alpha)) state.layerDirty |= G3_DIRTY_ALPHA_TEST;
  state.implicitAlphaKill = implicitKill;
  // The implicit kill has the environment's shader give alpha as the sum of the colour.
  const PixelShaderRecord* shader = state.texEnv->cache.currentPixelShader;
  // A shader whose key already agrees with the kill is kept. The selection is repeated only on a
  // mismatch, and not at all while the application's own fragment program is in use.
  if (!ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) && shader != nullptr &&
      tex_env_key::TwoInstructionOutput::Get(shader->key[0]) != implicitKill) {
    G3ReselectPixelShader(ctx);
  }

  G3UpdateHierarchicalDepth(ctx);
  G3SelectTextureSlotBank(ctx);
  // Stays last: it reads the alpha-test enable bit written above, the kill included, and the count
  // of texture slots.
  UpdateEarlyDepth(ctx, state.enabledTextureSlots != 0);
}

// Coarse depth holds for one direction of comparison at a time. The function keeps it on while the
// draws since the clear agree on a direction, and gives it up until an ordinary clear once depth
// is written without it.
void G3UpdateHierarchicalDepth(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  hier_depth::RasterWord raster = shadow[hier_depth::kRaster];
  hier_depth::CompressionWord compression = shadow[hier_depth::kCompression];
  // This flag is only ever raised in this function, so once it is up, coarse depth stays off
  // through every later update until the flag is lowered elsewhere.
  if (state.ordinaryDepthClearNeeded) {
    hier_depth::raster::Enable::Set(raster, false);
    hier_depth::compression::Enable::Set(compression, false);
  } else {
    bool off = !ctx.fragmentEnables->Has(FragmentEnable::kDepthTest);
    switch (const GLenum function = ctx.depth->function) {
      case GL_LESS:
      case GL_LEQUAL:
        hier_depth::raster::Greater::Set(raster, false);
        hier_depth::compression::Greater::Set(compression, false);
        // Right after a clear either direction will do. Later the direction must match the one
        // recorded: if GL_LESS was drawn first, depthClearedLess is true, and a change to
        // GL_GREATER turns coarse depth off.
        off |= !state.depthClearedAnyDirection && !state.depthClearedLess;
        break;
      case GL_GREATER:
      case GL_GEQUAL:
        hier_depth::raster::Greater::Set(raster, true);
        hier_depth::compression::Greater::Set(compression, true);
        off |= !state.depthClearedAnyDirection && state.depthClearedLess;
        break;
      case GL_EQUAL:
        hier_depth::raster::Greater::Set(raster, false);
        off = true;
        break;
      default: hier_depth::raster::Greater::Set(raster, function != GL_NEVER); break;
    }
    // Coarse rejection skips the stencil stage, so failure operations that change the stencil must
    // see every fragment.
    off |= !StencilKeepsOnFailures(ctx);
    off |= HwIsWindowRelative(ctx);  // into the screen's shared buffers
    if (off || ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramDepth)) {
      hier_depth::raster::Enable::Set(raster, false);
      hier_depth::compression::Enable::Set(compression, false);
      const GLenum function = ctx.depth->function;
      // Depth written while coarse depth is off leaves the coarse values behind the real ones, so
      // they may not be used again before a clear. GL_NEVER passes no fragment and a test that
      // keeps the stored depth changes nothing, so neither spoils them.
      if (DepthWritesOn(ctx) && function != GL_NEVER && WritesNewDepth(ctx)) state.ordinaryDepthClearNeeded = true;
    } else {
      hier_depth::raster::Enable::Set(raster, true);
      hier_depth::compression::Enable::Set(compression, true);
      // The first draw with coarse depth on uses up the free choice of direction and records its
      // own.
      state.depthClearedAnyDirection = false;
      state.depthClearedLess = ctx.depth->function == GL_LESS || ctx.depth->function == GL_LEQUAL;
    }
  }
  // Kept in a variable so that both words are stored: with the two calls joined by ||, a change in
  // the first would skip the second.
  const bool changed = Changed(shadow[hier_depth::kRaster], raster);
  if (Changed(shadow[hier_depth::kCompression], compression) || changed) state.layerDirty |= G3_DIRTY_HIER_DEPTH;
}

// Fills in the comparison and the reference. G3UpdateBlendControl may afterwards overwrite them
// with its own kill, but only while the alpha test is off.
void G3UpdateAlphaTest(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  uint32_t& word = state.registerShadow[alpha_test::kRegister];
  if (ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest)) {
    const GLenum function = ctx.colorBuffer->alphaFunction;
    const float reference = ctx.colorBuffer->alphaReference;
    // The GL comparison names are consecutive from GL_NEVER, so GL_NEVER gives 0, GL_LESS 1,
    // GL_GREATER 4 and GL_ALWAYS 7.
    auto code = static_cast<uint32_t>(function - GL_NEVER);
    if (AlphaForcedToOne(ctx)) {
      // Every fragment has alpha 1, so the test passes all or none.
      bool passes = false;
      switch (function) {
        case GL_EQUAL:
        // The reference lies between 0 and 1, so 1 <= reference holds only at exactly 1.
        case GL_LEQUAL: passes = reference == 1.0f; break;
        case GL_GREATER: passes = reference < 1.0f; break;
        case GL_NOTEQUAL: passes = reference != 1.0f; break;
        case GL_GEQUAL: passes = reference <= 1.0f; break;
        case GL_ALWAYS: passes = true; break;
        // GL_LESS and GL_NEVER end here: an alpha of 1 is never below the reference, so every
        // fragment fails.
        default: break;
      }
      code = passes ? alpha_test::kAlways : 0;
    } else if (G3AlphaTestGivesCoverage(ctx)) {
      code = alpha_test::kAlways;  // the samples' coverage does the test
    }
    // A reference of 0.5 gives 128. A reference of 1.0 would give 256, which the clamp brings down
    // to 255.
    const auto steps = static_cast<uint32_t>(std::clamp(std::nearbyint(reference * kAlphaSteps), 0.0f, 255.0f));
    alpha_test::Function::Set(word, code);
    alpha_test::Reference::Set(word, steps);
    // A test that passes everything is turned off, whether the application chose it or one of the
    // cases above did.
    alpha_test::Enable::Set(word, code != alpha_test::kAlways);
  } else {
    alpha_test::Enable::Set(word, false);
  }
  state.layerDirty |= G3_DIRTY_ALPHA_TEST;
}

void G3UpdateDepthState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  auto control = shadow[depth_stencil::kControl];
  // Without a depth buffer the test counts as off, as GL has every fragment pass then.
  if (ctx.fragmentEnables->Has(FragmentEnable::kDepthTest) && ctx.ancillaryFormat->hasDepth) {
    depth_stencil::DepthEnable::Set(control, true);
    // Where a passing fragment has the stored depth, it is not written: the coarse data stays valid.
    depth_stencil::DepthWrite::Set(control, ctx.depth->writeMask && WritesNewDepth(ctx));
    // The functions word is shared with G3UpdateStencilState, so only the depth field is touched.
    depth_stencil::DepthFunction::Set(shadow[depth_stencil::kFunctions],
                                      static_cast<uint32_t>(ToCompareCode(ctx.depth->function)));
    uint32_t extra = shadow[depth_extra::kRegister];
    depth_extra::ShaderDepth::Set(extra, ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramDepth));
    if (Changed(shadow[depth_extra::kRegister], extra)) state.layerDirty |= G3_DIRTY_DEPTH_EXTRA;
  } else {
    depth_stencil::DepthEnable::Set(control, false);
  }
  state.layerDirty |= G3_DIRTY_DEPTH_STENCIL;
}

// Packs both faces. The reference and the two masks are common to front and back, while functions
// and operations are separate.
void G3UpdateStencilState(GlContext& ctx) {
  using namespace depth_stencil;
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  if (ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil) {
    const StencilState& stencil = *ctx.stencil;
    const StencilFaceState& front = stencil.faces[kFrontFace];
    const StencilFaceState& back = stencil.faces[kBackFace];
    const auto compare = [](GLenum f) { return static_cast<uint32_t>(ToCompareCode(f)); };
    const auto op = [](GLenum o) { return static_cast<uint32_t>(ToStencilOpCode(o)); };
    StencilEnable::Set(shadow[kControl], true);
    auto functions = shadow[kFunctions];
    FrontFunction::Set(functions, compare(front.function));
    FrontFail::Set(functions, op(front.failOp));
    FrontDepthPass::Set(functions, op(front.depthPassOp));
    FrontDepthFail::Set(functions, op(front.depthFailOp));
    BackFunction::Set(functions, compare(back.function));
    BackFail::Set(functions, op(back.failOp));
    BackDepthPass::Set(functions, op(back.depthPassOp));
    BackDepthFail::Set(functions, op(back.depthFailOp));
    auto values = shadow[kValues];
    Reference::Set(values, static_cast<uint32_t>(stencil.reference));
    ValueMask::Set(values, static_cast<uint32_t>(stencil.valueMask));
    WriteMask::Set(values, static_cast<uint32_t>(stencil.writeMask));
    const bool anyOp = std::ranges::any_of(stencil.faces, [](const StencilFaceState& face) {
      return face.failOp != GL_KEEP || face.depthFailOp != GL_KEEP || face.depthPassOp != GL_KEEP;
    });
    // Taken from the packed mask, so only mask bits that reach the register count. If every
    // operation is GL_KEEP nothing is written either. G3UpdateBlendControl and the early depth
    // test rely on this flag, so it has to be current before they run.
    state.stencilWritesEnabled = WriteMask::Get(values) != 0 && anyOp;
    // Set and not cleared again here, so it records that the drawable has been drawn with stencil
    // at some time.
    ctx.drawable->stencilTestUsed = true;
  } else {
    StencilEnable::Set(shadow[kControl], false);
    // Has to be reset along with the enable bit, or the implicit alpha kill would stay blocked
    // after the stencil test goes off.
    state.stencilWritesEnabled = false;
  }
  state.layerDirty |= G3_DIRTY_DEPTH_STENCIL | G3_DIRTY_STENCIL_REF;
}

void G3UpdateColorMask(GlContext& ctx) {
  using namespace color_mask;
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  uint32_t& word = shadow[kRegister];
  Red::Set(word, mask[kRed] != 0);
  Green::Set(word, mask[kGreen] != 0);
  Blue::Set(word, mask[kBlue] != 0);
  Alpha::Set(word, mask[kAlpha] != 0);
  uint32_t& modes = shadow[kInterpolation];
  InterpolationHigh::Set(modes, 0b11);
  // The shade model travels with the colour mask: both words are covered by the one group marked
  // below. Under flat shading the field also depends on fixed fog, so a change of that enable
  // needs this hook again.
  if (ctx.lighting->shadeModel == GL_FLAT) {
    const uint32_t fogField = ctx.fogEnables->Has(FogEnable::kFixedFog) ? kFlatFogged : kFlatUnfogged;
    InterpolationModes::Set(modes, kFlatColors | fogField | kFlatCoordinates);
  } else {
    InterpolationModes::Set(modes, kSmooth);
  }
  state.layerDirty |= G3_DIRTY_COLOR_MASK;
}

void G3UpdateTextureEnvState(GlContext& ctx) {
  // The environment colours serve the fixed-function shader only, so nothing is converted while a
  // fragment program is in use.
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return;
  G3ContextState& state = G3(ctx);
  const uint32_t units = std::min<uint32_t>(ctx.features->EnabledUnitLimit, kFixedFunctionUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    // The context keeps the colour in frame-buffer units; the pixel shader reads it as GL gave it.
    const Color& color = ctx.textureUnits->units[unit].env.envColor;
    for (uint32_t channel = 0; channel < 4; ++channel) {
      // With a buffer scale of 255 a stored 51 becomes 51 / 255 = 0.2.
      const float scaled = color[channel] * ctx.scaling->inverseBufferScale[channel];
      // The conversion takes the float's bit pattern; an ordinary cast to an integer would turn
      // 0.2 into 0.
      state.envColors[unit][channel] = G3FloatToFp24(std::bit_cast<uint32_t>(scaled));
    }
  }
  state.layerDirty |= G3_DIRTY_TEXENV_COLOR;
}

// The surface is updated between the begin and end of buffer access, and the scissor is worked out
// from the new surface afterwards. Both caches are marked for flushing, since they may hold pixels
// of the surface used before.
void G3UpdateRenderTarget(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  KifBeginDrawBufferAccess(ctx);
  G3UpdateDrawSurface(ctx);
  KifEndDrawBufferAccess(ctx);
  G3ComputeScissor(ctx);
  state.layerDirty |= G3_DIRTY_DEPTH_CACHE_FLUSH | G3_DIRTY_DEST_CACHE_FLUSH | G3_DIRTY_SURFACES | G3_DIRTY_SCISSOR;
}

// For a change that leaves the surfaces alone: only the viewport and scissor are worked out again,
// with no cache flush.
void G3UpdateDrawBuffer(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3CopyViewport(ctx);
  G3ComputeScissor(ctx);
  state.layerDirty |= G3_DIRTY_VIEWPORT | G3_DIRTY_SCISSOR;
}

void G3ComputeTclVertexFormat(GlContext& ctx) {
  // When the processor transforms, vertices arrive already transformed and need the pass-through
  // layout; otherwise marking the group is enough.
  if (ctx.path->SoftwareTransformActive) G3SetupPassThroughVertexFormat(ctx);
  G3(ctx).layerDirty |= G3_DIRTY_VERTEX_FORMAT;
}

}  // namespace zrv::gl
