/*
 * Turns GL's rasteriser state into register values held in the context's register shadow, and
 * marks the dirty groups that have to be sent. Nothing is written to the command stream here;
 * G3EmitDirtyState sends the groups marked in layerDirty later. The polygon, line and point hooks
 * finish by recomputing the polygon offset, whose enables follow the polygon modes. The scissor is
 * computed with the bias of G3GuardBias, which the move to screen coordinates at submission counts
 * on. G3ComputeScissor and G3CopyViewport leave the marking to their callers.
 */
#include "opengl/layers/g3/state/raster_hooks.h"

#include <algorithm>
#include <bit>

#include "common/numeric.h"
#include "opengl/base/driver.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

using namespace g3;

// One offset unit weighs 256 times as much with 16 depth bits as with another depth: 512 against
// 2.
constexpr float kUnitsPer16BitStep = 512.0f;
constexpr float kUnitsPerStep = 2.0f;
constexpr uint32_t kPointCode = 0, kLineCode = 1, kFillCode = 2;
constexpr float kStippleSteps = 16.0f;

uint32_t ModeCode(GLenum mode) {
  switch (mode) {
    case GL_POINT: return kPointCode;
    case GL_LINE: return kLineCode;
    default: return kFillCode;
  }
}

// GL has a separate offset enable for points, lines and fills, and the one that counts is that of
// the mode in which the face is drawn.
bool OffsetEnabled(const GlContext& ctx, GLenum mode) {
  switch (mode) {
    case GL_POINT: return ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetPoint);
    case GL_LINE: return ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetLine);
    default: return ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetFill);
  }
}

uint32_t Float(float value) { return std::bit_cast<uint32_t>(value); }

// A size in half steps of the subpixel grid, the largest that the field holds where GL's is larger.
template <typename Field>
uint32_t SubPixels(const GlContext& ctx, float value) {
  // On a grid of 16, a size of 3 gives 48, which the shift makes 24.
  const auto halfSteps = SaturatingCast<uint32_t>(static_cast<float>(G3(ctx).subpixelGrid) * value) >> 1;
  return std::min(halfSteps, Field::kMax);
}

bool BufferMultisampled(const GlContext& ctx) {
  return ctx.drawable->supersample.Interleaved() && HwColorBuffer(ctx).supersampled;
}

// A biased corner, clamped to what the 13-bit fields can hold.
uint32_t Corner(uint32_t word, int32_t x, int32_t y, int32_t bias) {
  // The sum is clamped while still signed, so a corner left of the biased origin becomes 0 and
  // does not wrap to a huge value.
  const auto field = [&](int32_t value) {
    return static_cast<uint32_t>(std::clamp<int32_t>(value + bias, 0, static_cast<int32_t>(scissor::X::kMax)));
  };
  scissor::X::Set(word, field(x));
  scissor::Y::Set(word, field(y));
  return word;
}

}  // namespace

void G3UpdatePolygonOffset(GlContext& ctx) {
  using namespace polygon_offset;
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  uint32_t& enables = shadow[kEnables];
  // Cleared first, so that with zero factor and units, or with no enable set, the offset is off
  // while the scales and biases keep their old values.
  Faces::Set(enables, 0);
  const bool anyOffset = ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetPoint) ||
                         ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetLine) ||
                         ctx.rasterEnables->Has(RasterEnable::kPolygonOffsetFill);
  const float factor = ctx.polygon->offsetFactor;
  const float units = ctx.polygon->offsetUnits;
  if (anyOffset && (factor != 0 || units != 0)) {
    Front::Set(enables, OffsetEnabled(ctx, ctx.polygon->mode[kFrontFace]));
    Back::Set(enables, OffsetEnabled(ctx, ctx.polygon->mode[kBackFace]));
    // A factor of 1.5 on a grid of 16 is stored as 24.0, and 4 units become 2048.0 with 16 depth
    // bits or 8.0 otherwise.
    const uint32_t scale = Float(static_cast<float>(state.subpixelGrid) * factor);
    const uint32_t bias = Float(units * (ctx.ancillaryFormat->depthBits == 16 ? kUnitsPer16BitStep : kUnitsPerStep));
    shadow[kFrontScale] = shadow[kBackScale] = scale;
    shadow[kFrontBias] = shadow[kBackBias] = bias;
  }
  state.layerDirty |= G3_DIRTY_POLY_OFFSET;
}

void G3UpdatePolygonState(GlContext& ctx) {
  using namespace polygon_mode;
  G3ContextState& state = G3(ctx);
  uint32_t& word = state.registerShadow[kRegister];
  const GLenum front = ctx.polygon->mode[kFrontFace];
  const GLenum back = ctx.polygon->mode[kBackFace];
  if (front == GL_FILL && back == GL_FILL) {
    NonFill::Set(word, 0);
  } else {
    NonFill::Set(word, 1);
    Front::Set(word, ModeCode(front));
    Back::Set(word, ModeCode(back));
  }
  state.layerDirty |= G3_DIRTY_POLY_MODE;
  // The offset enables are chosen by polygon mode, so they would be stale if this did not follow a
  // mode change.
  G3UpdatePolygonOffset(ctx);
}

void G3UpdateLineState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  uint32_t& control = shadow[line::kControl];
  // Smooth lines drawn by emulation take their width from the emulation's pattern, and are drawn as the
  // rectangles of that width whose edges the pattern's profile gives.
  const PrimitiveEmulationVariant* variant = state.paths->currentEmulationVariant;
  if (variant != nullptr && EmulatedFeaturesOf(ctx).smoothLines) {
    // The variant's half width goes in as it is, without the grid scaling that SubPixels gives the
    // GL width below.
    line::Width::Set(control, static_cast<uint32_t>(variant->lineHalfWidth));
    line::Mode::Set(control, HasCapability(kCapsAliasedSmoothLines) ? line::kAliased : line::kMultisampled);
  } else {
    line::Width::Set(control, SubPixels<line::Width>(ctx, static_cast<float>(ctx.line->aliasedWidth)));
    line::Mode::Set(control, BufferMultisampled(ctx) ? line::kMultisampled : line::kAliased);
  }
  if (EmulatedFeaturesOf(ctx).lineStipple) {
    const float step =
        1.0f / (static_cast<float>(ctx.line->stippleFactor) * static_cast<float>(state.subpixelGrid) * kStippleSteps);
    uint32_t& word = shadow[line::kStippleStep];
    // The bits under kStepKept belong to the register's earlier value and are put back; the step
    // loses its own bits there. A factor of 2 on a grid of 16 gives a step of 1 / 512.
    word = (Float(step) & ~line::kStepKept) | (word & line::kStepKept);
  }
  if (variant != nullptr) shadow[line::kSmooth] = Float(variant->lineCoordScale);
  state.layerDirty |= G3_DIRTY_LINE;
  G3UpdatePolygonOffset(ctx);
}

void G3UpdatePointState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  const PointState& points = *ctx.point;
  const bool smooth =
      ctx.rasterEnables->Has(RasterEnable::kPointSmooth) && !ctx.rasterEnables->Has(RasterEnable::kPointSprite);
  const PrimitiveEmulationVariant* variant = state.paths->currentEmulationVariant;
  if (smooth && variant != nullptr && variant->pointSmooth) {
    // The point is the square around the pattern's disc, across which the pattern's coordinates run.
    const auto radius = static_cast<uint32_t>(variant->pointRadius);
    shadow[point::kSize] = point::Low::Encode(radius) | point::High::Encode(radius);
    shadow[point::kSmoothA] = Float(variant->pointCoordScaleS);
    shadow[point::kSmoothB] = Float(variant->pointCoordScaleT);
  } else {
    const uint32_t size = SubPixels<point::Low>(ctx, static_cast<float>(points.aliasedSize));
    shadow[point::kSize] = point::Low::Encode(size) | point::High::Encode(size);
  }
  const float grow = smooth ? 1.0f : 0.0f;
  // The widening applies to the clamp and not to the size. With limits of 1 and 64 on a grid of
  // 16, smooth points get 16 and 520 half steps and others 8 and 512, as far as the fields hold
  // them.
  shadow[point::kClamp] = point::Low::Encode(SubPixels<point::Low>(ctx, points.minimum.value + grow)) |
                          point::High::Encode(SubPixels<point::High>(ctx, points.maximum.value + grow));
  clip_control::SpriteMode::Set(shadow[clip_control::kRegister],
                                ctx.rasterEnables->Has(RasterEnable::kPointSprite) ? clip_control::kSprites : 0);
  // The sprite mode lives in the clip control register, which has a group of its own, so the point
  // group alone would not send it.
  state.layerDirty |= G3_DIRTY_POINT | G3_DIRTY_POINT_SPRITE | G3_DIRTY_VERTEX_ROUTE;
  G3UpdatePolygonOffset(ctx);
}

void G3UpdateCullState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  uint32_t& word = state.registerShadow[cull::kRegister];
  const bool counterClockwise = ctx.polygon->frontFace == GL_CCW;
  // A drawable with inverted y mirrors the picture and so reverses the winding: GL_CCW is stored
  // as clockwise there.
  cull::FrontCounterClockwise::Set(word, counterClockwise != ctx.drawable->yInverted);
  uint32_t faces = 0;
  if (ctx.rasterEnables->Has(RasterEnable::kCullFace)) {
    switch (ctx.polygon->cullFace) {
      case GL_FRONT: faces = 1; break;
      case GL_BACK: faces = 2; break;
      default: faces = 3; break;
    }
  }
  // This overrides the GL enable, so faces are culled even with GL_CULL_FACE off.
  if (ctx.engineSettings->cullEverything) faces = 3;
  cull::Faces::Set(word, faces);
  state.layerDirty |= G3_DIRTY_CULL;
}

namespace {

// The rasteriser's fog functions: the factor as it comes, linear, exponential, exponential of the square.
uint32_t FogFunctionOf(GLenum mode) {
  switch (mode) {
    case GL_EXP: return fog::kFunctionExp;
    case GL_EXP2: return fog::kFunctionExp2;
    default: return fog::kFunctionLinear;
  }
}

}  // namespace

void G3UpdateFogState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  if (ctx.fogEnables->Has(FogEnable::kFixedFog)) {
    const FogState& fog = *ctx.fog;
    FixedFunctionState& coefficients = *ctx.fixedFunction;
    switch (fog.mode) {
      case GL_EXP: coefficients.fogScale = 0.0f, coefficients.fogFactor = -fog.density; break;
      case GL_EXP2: coefficients.fogScale = 0.0f, coefficients.fogFactor = -fog.density * fog.density; break;
      default: {
        // Start and end together leave nothing of the colour, rather than a division by zero.
        const float range = fog.end - fog.start;
        // The fog factor is fogScale + coordinate * fogFactor: with start 10 and end 50 they are
        // 1.25 and -0.025, and a coordinate of 30 gives 0.5.
        coefficients.fogScale = range != 0.0f ? fog.end / range : 0.0f;
        coefficients.fogFactor = range != 0.0f ? -1.0f / range : 0.0f;
        break;
      }
    }
    // A vertex program or shader hands on its fog coordinate, which the rasteriser's function makes the factor;
    // the fixed functions' programs compute the factor themselves.
    const bool coordinate =
        ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !ctx.path->SoftwareTransformActive;
    // The coefficients above are stored either way; when the factor is computed ahead of the
    // rasteriser, function 0 and the constants 1 and -1 go to the registers in their place.
    const uint32_t function = coordinate ? FogFunctionOf(fog.mode) : 0;
    for (const Register r : {fog::kRasterEnable, fog::kControl}) {
      fog::Enable::Set(shadow[r], true);
      fog::Mode::Set(shadow[r], function);
    }
    shadow[fog::kRangeNear] = Float(coordinate ? coefficients.fogScale : 1.0f);
    shadow[fog::kRangeFar] = Float(coordinate ? coefficients.fogFactor : -1.0f);
  } else {
    fog::Enable::Set(shadow[fog::kControl], false);
  }
  // Ten bits of each channel, the byte's top bits repeated below it.
  const auto tenBits = [](uint8_t b) { return uint32_t{b} << 2 | uint32_t{b} >> 6; };
  // 255 becomes 1020 | 3 = 1023, so a full channel stays full.
  shadow[fog::kRed] = tenBits(ctx.fog->colorBytes[0]);
  shadow[fog::kGreen] = tenBits(ctx.fog->colorBytes[1]);
  shadow[fog::kBlue] = tenBits(ctx.fog->colorBytes[2]);
  state.layerDirty |= G3_DIRTY_FOG;
}

void G3ComputeScissor(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  const Drawable& drawable = *ctx.drawable;
  const int32_t height = drawable.height;
  // With the test off the box is the whole drawable.
  WindowRect box{0, 0, drawable.width, height};
  if (ctx.fragmentEnables->Has(FragmentEnable::kScissorTest)) box = ctx.scissor->ScissorBox;
  const int32_t left = std::max(box.x, 0);
  // Corners are inclusive, hence the - 1: a box of width 0 ends before it starts and takes the
  // empty branch below.
  const int32_t right = std::min(box.x + box.width - 1, drawable.width - 1);
  int32_t top = 0, bottom = 0;
  // GL counts rows from the bottom. In an inverted drawable of height 100, a box at y 10 of height
  // 20 covers rows 70 to 89 from the top.
  if (drawable.yInverted) {
    top = std::max(height - box.y - box.height, 0);
    bottom = std::min(height - box.y - 1, height - 1);
  } else {
    top = std::max(box.y, 0);
    bottom = std::min(box.y + box.height - 1, height - 1);
  }
  const auto bias = static_cast<int32_t>(G3GuardBias(ctx));
  // Past the widest unshifted width the x corners move left by the excess, which puts the
  // drawable's last column at kWidestUnshifted - 1 before the bias.
  const int32_t shift = drawable.width > scissor::kWidestUnshifted ? drawable.width - scissor::kWidestUnshifted : 0;
  uint32_t& first = shadow[scissor::kFirst];
  uint32_t& last = shadow[scissor::kLast];
  if (right < left || bottom < top || ctx.engineSettings->emptyScissor) {
    // A first corner behind the last lets nothing through, wherever the window lies.
    scissor::Corner::Set(first, scissor::X::Encode(1) | scissor::Y::Encode(1));
    scissor::Corner::Set(last, 0);
  } else {
    first = Corner(first, left - shift, top, bias);
    last = Corner(last, right - shift, bottom, bias);
  }
}

void G3UpdateScissor(GlContext& ctx) {
  G3ComputeScissor(ctx);
  G3(ctx).layerDirty |= G3_DIRTY_SCISSOR;
}

void G3CopyViewport(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  const WindowMapping& mapping = *ctx.mapping;
  // x and y take the window-relative centres, because G3ApplyPatchList adds the window's screen
  // position to these offsets; z has no such shift.
  state.viewport = {mapping.ViewportScale[0],          mapping.ViewportCentreRelative[0], mapping.ViewportScale[1],
                    mapping.ViewportCentreRelative[1], mapping.ViewportScale[2],          mapping.ViewportCentre[2]};
  state.guardBand = {1.0f, 1.0f, 1.0f, 1.0f};
}

bool HwLargeDrawable(const GlContext& ctx) {
  constexpr int32_t kWideWord = 32;
  constexpr int32_t kLargeBits = 128;
  const int32_t word = ctx.channelFormat->colorBits;
  // bit_width counts up to the highest buffer in the mask, gaps included: 0b101 counts as 3. Two
  // 64-bit buffers reach 128 and qualify, one does not, and 32-bit pixels do not however many
  // buffers are drawn.
  const int32_t buffers = std::bit_width(ctx.drawBuffers->DrawBufferMask);
  return word > kWideWord && word * buffers >= kLargeBits;
}

}  // namespace zrv::gl
