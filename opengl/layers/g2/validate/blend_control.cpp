// The two state decisions that validation makes after the hooks: an alpha test that the application has not asked
// for, and whether the depth buffer may be written in its fast mode.
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/hardware_code_types.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Used where blendControlSource is set; elsewhere the reference is 0. The test passes what is
// greater, so a value of 8 is still dropped and 9 is kept.
constexpr uint32_t kAlphaKillReference = 8;
// Indexes the shadow's combiner array, the stage mask and the dirty bit alike, so the three must
// keep naming the same block.
constexpr uint32_t kAlphaKillCombinerBlock = 1;
// Unit 0's texture in a three-component dot product with one, saturated; the alpha takes the paired result.
constexpr std::array<uint32_t, 4> kAlphaKillCombiner{
    combiner_a::Operation::Encode(combiner_a::kDot3) | combiner_a::SourceA::Encode(combiner_a::kFirstTexture) |
        combiner_a::Modifiers(1, combiner_a::kComplement),
    combiner_b::Saturate::kMask | combiner_b::Destination::Encode(2),
    0,
    combiner_b::DotResult::kMask | combiner_b::Saturate::kMask | combiner_b::Destination::Encode(1),
};

bool IsPair(const BlendFactors& factors, GLenum source, GLenum destination) {
  return factors.sourceRgb == source && factors.destinationRgb == destination;
}

// Under these blends a fragment of alpha 0 changes nothing, so the engine may drop it before blending.
bool AlphaKillApplies(GlContext& ctx) {
  // The enables come from the register shadow, so the state hooks must have filled it before this
  // runs.
  G2State& state = G2(ctx);
  const RegisterShadow& shadow = state.shadow;
  // GL writes no depth while the depth test is off, so both bits have to be set. A dropped
  // fragment would lose its depth write as well as its colour.
  const bool writesDepth =
      render_control::DepthTest::Get(shadow.renderControl) && depth_control::DepthWrite::Get(shadow.depthControl);
  // Without blending, a fragment of alpha 0 still replaces the colour. With stencil, dropping it
  // early could skip an update. An alpha test of the application's own already occupies the single
  // function and reference.
  if (!render_control::Blend::Get(shadow.renderControl) || render_control::StencilTest::Get(shadow.renderControl) ||
      writesDepth || ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest)) {
    return false;
  }
  const BlendFactors& factors = ctx.colorBuffer->blendFactors;
  // Alpha 0 gives 0 * source + 1 * destination, which is the destination unchanged.
  if (IsPair(factors, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)) return true;
  // None of these factors reads the source alpha, so the fragment's own alpha cannot decide here;
  // the extra combiner block has to supply one.
  const bool additive = IsPair(factors, GL_ZERO, GL_SRC_COLOR) || IsPair(factors, GL_ONE, GL_ONE) ||
                        IsPair(factors, GL_DST_COLOR, GL_ONE);
  if (additive && state.blendControlSource && state.alphaKillCount == 1 &&
      ctx.viewport->DepthRangeNear != ctx.viewport->DepthRangeFar) {
    // Tells the caller to load the block. This function only ever sets the flag, so the caller
    // clears it first.
    state.alphaKillCombiner = true;
    return true;
  }
  return false;
}

bool IsScreenSurface(const DrawableBuffer& buffer) { return !buffer.isPrivate; }

bool DepthFastModeRefused(const GlContext& ctx) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  const DepthFastMode& mode = G2(ctx).depthFastMode;
  const GLenum function = ctx.depth->function;
  if (!render_control::DepthTest::Get(shadow.renderControl)) return true;
  if (function == GL_NEVER || function == GL_EQUAL || function == GL_NOTEQUAL || function == GL_ALWAYS) return true;
  // With four functions already turned away, not less means GL_GREATER or GL_GEQUAL.
  const bool less = function == GL_LESS || function == GL_LEQUAL;
  // Fast mode stays with the direction it last ran in: after GL_LESS, a switch to GL_GREATER is
  // refused until reset is set.
  if (less && !mode.lessDirection && !mode.reset) return true;
  if (!less && mode.lessDirection && !mode.reset) return true;
  const bool offsetEnabled = ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetPoint) ||
                             ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetLine) ||
                             ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetFill);
  // An enabled offset whose factor and units are both 0 moves nothing, and so does not count.
  const bool offset = offsetEnabled && (ctx.polygon->offsetFactor != 0 || ctx.polygon->offsetUnits != 0);
  if (offset) return true;
  const StencilFaceState& face = ctx.stencil->faces[kFrontFace];
  if (ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) &&
      (face.failOp != GL_KEEP || face.depthFailOp != GL_KEEP || face.depthPassOp != GL_KEEP)) {
    return true;
  }
  const auto& flags = ctx.drawable->adapter->parameterFlags;
  // Only flags[0] set with flags[1] clear skips the surface check. The depth buffer may be absent,
  // hence the null test.
  if (!(flags[0] && !flags[1])) {
    const DrawableBuffer* depth = HwDepthBuffer(ctx);
    if ((depth && IsScreenSurface(*depth)) || IsScreenSurface(HwColorBuffer(ctx))) return true;
  }
  return false;
}

void UpdateDepthFastMode(GlContext& ctx) {
  G2State& state = G2(ctx);
  depth_control::Word& control = state.shadow.depthControl;
  DepthFastMode& mode = state.depthFastMode;
  // Staleness outlasts the call that found it: nothing here clears it, so fast mode stays off
  // until it is cleared elsewhere.
  if (mode.stale) {
    depth_control::FastMode::Set(control, false);
    return;
  }
  const GLenum function = ctx.depth->function;
  if (DepthFastModeRefused(ctx)) {
    depth_control::FastMode::Set(control, false);
    // GL_NEVER passes nothing and GL_EQUAL stores the value already there, so neither alters the
    // depth buffer.
    const bool writes = render_control::DepthTest::Get(state.shadow.renderControl) &&
                        depth_control::DepthWrite::Get(control) && function != GL_NEVER && function != GL_EQUAL;
    // With both ends of the range at 1.0 each fragment has depth 1. Under GL_LEQUAL it passes only
    // where 1 is already stored, so the write changes nothing and fast mode can return later.
    const bool atFarPlane = ctx.viewport->DepthRangeNear == 1.0 && ctx.viewport->DepthRangeFar == 1.0;
    if (writes && !(atFarPlane && function == GL_LEQUAL)) mode.stale = true;
    return;
  }
  depth_control::FastMode::Set(control, true);
  // The first draw granted after a reset uses it up and fixes the direction that later calls are
  // held to.
  mode.reset = false;
  mode.lessDirection = function == GL_LESS || function == GL_LEQUAL;
}

}  // namespace

void G2UpdateBlendControl(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  // Must come before AlphaKillApplies, or a flag left from the previous validation would load the
  // block again.
  state.alphaKillCombiner = false;
  if (AlphaKillApplies(ctx)) {
    pixel_control::AlphaTest::Set(shadow.pixelControl, true);
    alpha_test::Function::Set(shadow.alphaTest, CompareCode::kGreater);
    alpha_test::Reference::Set(shadow.alphaTest, state.blendControlSource ? kAlphaKillReference : 0);
  } else {
    // Writing the bit in this case too turns off a test that an earlier validation added by
    // itself.
    pixel_control::AlphaTest::Set(shadow.pixelControl, ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest));
  }
  if (state.alphaKillCombiner) {
    shadow.combiner[kAlphaKillCombinerBlock] = kAlphaKillCombiner;
    shadow.pixelControl |= pixel_control::StageMask(kAlphaKillCombinerBlock);
    // The kill by combiner asks for a count of exactly 1, so taking the block moves the count past
    // that condition.
    ++state.alphaKillCount;
  }
  UpdateDepthFastMode(ctx);
  // The block was written straight into the shadow, so it is marked here for the emit that
  // follows.
  if (state.alphaKillCombiner) state.dirty[1] |= dirty1::Combiner(kAlphaKillCombinerBlock);
}

}  // namespace zrv::gl
