// Clearing the first generation's depth and stencil buffers, with a quad or by their tile status.
#include <algorithm>
#include <array>

#include "opengl/base/implementation_limits.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/clear_color.h"
#include "opengl/layers/common/clear_depth.h"
#include "opengl/layers/common/hardware_code_types.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g1;

// Position in window coordinates. The format names just z and w, so x and y go without a flag, and
// the fields must stay in the order in which the engine reads them.
struct PlainVertex {
  static constexpr uint32_t kFormat = vertex_format::kZ | vertex_format::kW;
  float x, y, z, w;
};

struct ColoredVertex {
  static constexpr uint32_t kFormat = vertex_format::kZ | vertex_format::kFloatColor | vertex_format::kFloatAlpha;
  float x, y, z;
  Color color;
};

// The registers that a quad borrows.
struct QuadState {
  // CurrentState fills these by position, so a new or moved field has to change there too, and in
  // WriteState and kQuadStateWords.
  uint32_t depthControl;
  uint32_t enables;
  uint32_t colorControl;
  uint32_t setupControl;
  uint32_t stencilValues;
  uint32_t planeMask;
  Viewport viewport;
};

// Matches WriteState: four registers written singly, one packet with the neighbours enables and
// colorControl, and the viewport.
constexpr uint32_t kQuadStateWords = SingleRegisterWords(4) + PacketWords(2) + kG1ViewportWords;
constexpr uint32_t kQuadWords = kG1InlineDrawWords<PlainVertex, 4>;
constexpr uint32_t kDepthCacheFlushWords = SingleRegisterWords(2);

// The quads write to the stream and leave these shadow values alone, so writing this state after a
// quad gives the registers back what they had.
QuadState CurrentState(const RegisterShadow& shadow) {
  return {shadow.depthControl,  shadow.enables,   shadow.colorControl, shadow.setupControl,
          shadow.stencilValues, shadow.planeMask, shadow.viewport};
}

// The quad is given in window coordinates and, as it is set up here, changes no buffer.
QuadState NeutralState(const RegisterShadow& shadow) {
  using namespace color_control;
  QuadState state = CurrentState(shadow);
  // Drops everything except the scissor bit, and that one stays only if it was set.
  state.enables &= enables::Scissor::kMask;
  // Both faces are drawn, so the winding of the strip does not matter, and polygon offset is
  // turned off to keep z exact. The viewport transform is on, but with the identity viewport it
  // passes window coordinates through.
  state.setupControl |= setup_control::kBothFaces | setup_control::ViewportTransform::kMask;
  setup_control::OffsetFill::Set(state.setupControl, false);
  SetBits(state.colorControl, Blend::kMask | LogicOp::kMask | DepthTest::kMask | StencilTest::kMask, false);
  // Turns the mask on while the mask itself is 0, which blocks all colour planes until a colour
  // clear puts the real mask back.
  PlaneMask::Set(state.colorControl, true);
  state.planeMask = 0;
  state.viewport = kIdentityViewport;
  return state;
}

// Writes exactly kQuadStateWords, which the caller must have reserved.
void WriteState(GlContext& ctx, PacketWriter out, const QuadState& state) {
  out.Write(depth_control::kRegister, state.depthControl);
  out.Write(enables::kRegister, state.enables, state.colorControl);
  out.Write(setup_control::kRegister, state.setupControl);
  out.Write(stencil_values::kRegister, state.stencilValues);
  out.Write(kPlaneMask, state.planeMask);
  G1EmitViewportTransform(ctx, out, state.viewport);
}

// Corners beyond the largest coordinate that the engine takes are pulled back to it. There is no
// lower bound here, so callers pass a rectangle that is already clipped.
void WriteQuad(PacketWriter out, const Rect& rect, float z, float limit) {
  const auto vertex = [&](int32_t x, int32_t y) {
    return PlainVertex{std::min(static_cast<float>(x), limit), std::min(static_cast<float>(y), limit), z, 1.0f};
  };
  G1WriteInlineDraw(out, PrimitiveCode::kTriangleStrip,
                    StripCorners(rect.left, rect.top, rect.right, rect.bottom, vertex));
}

// The engine notices the flush only after a write of the address.
void FlushDepthCache(PacketWriter out, uint32_t depthAddress) {
  out.Write(kDepthAddress, depthAddress);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);
}

// Depth is stored just for fragments that go through the depth test, so the test is enabled with a
// function that lets all of them pass. glClear obeys glDepthMask, hence the write mask.
void AddDepthClear(const GlContext& ctx, QuadState& state) {
  color_control::DepthTest::Set(state.colorControl, true);
  depth_control::DepthFunction::Set(state.depthControl, CompareCode::kAlways);
  depth_control::DepthWrite::Set(state.depthControl, ctx.depth->writeMask);
}

void AddStencilClear(const GlContext& ctx, QuadState& state) {
  using namespace depth_control;
  color_control::StencilTest::Set(state.colorControl, true);
  StencilFunction::Set(state.depthControl, CompareCode::kAlways);
  // The function always passes, so the depth result picks the operation. Both outcomes replace,
  // and the reference is the clear value, so each covered pixel gets it in the planes that the
  // stencil write mask allows.
  DepthFailOp::Set(state.depthControl, StencilOpCode::kReplace);
  DepthPassOp::Set(state.depthControl, StencilOpCode::kReplace);
  state.stencilValues = stencil_values::Reference::Encode(ctx.stencil->clearValue) | stencil_values::ValueMask::kMask |
                        stencil_values::WriteMask::Encode(ctx.stencil->writeMask);
}

void ClearWithQuad(GlContext& ctx, GLbitfield mask) {
  const Rect rect = HwScissorRect(ctx);
  if (rect.Empty()) return;
  // Room for the state twice, once to borrow the registers and once to return them, and for the
  // solid colour.
  PacketWriter out = ReservePackets(ctx, 2 * kQuadStateWords + SingleRegisterWords(1) + kQuadWords);
  const RegisterShadow& shadow = G1(ctx).shadow;

  QuadState state = NeutralState(shadow);
  // A bit for a buffer that the format lacks is ignored, as glClear demands.
  if ((mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth) AddDepthClear(ctx, state);
  if ((mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil) AddStencilClear(ctx, state);
  if (mask & GL_COLOR_BUFFER_BIT) {
    // The application's own plane mask, so that glColorMask holds for the clear. The vertices
    // carry no colour; it comes from the solid colour register.
    state.planeMask = shadow.planeMask;
    setup_control::ColorShade::Set(state.setupControl, 0);
    out.Write(kSolidColor, HwPackedClearColor(ctx));
  }
  WriteState(ctx, out, state);
  WriteQuad(out, rect, static_cast<float>(ctx.depth->clearValue), ctx.limits->MaxWindowCoordinate);
  WriteState(ctx, out, CurrentState(shadow));
  // Remembers that stencil has been cleared on request. From then on a clear of depth alone must
  // preserve it, see CanClearTileStatus.
  G1(ctx).stencilInUse |= (mask & GL_STENCIL_BUFFER_BIT) != 0;
}

// As long as stencil was neither cleared nor written by the CPU, its contents are undefined, and a
// depth clear may overwrite them.
bool StencilMatters(const GlContext& ctx) { return G1(ctx).stencilInUse || ctx.frame->stencilWrittenByCpu; }

// The tile status knows one value, for depth and stencil together and for the whole surface.
bool CanClearTileStatus(const GlContext& ctx, GLbitfield mask) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer& depth = *HwDepthBuffer(ctx);
  if (ctx.rasterPathSettings->forceSoftware || !ctx.rasterPathSettings->fastClear || !depth.hasCompressedArea)
    return false;

  // One bit for each stencil plane: 8 planes give 0xFF, so a write mask of 0x7F rules out the fast
  // way.
  const auto stencilPlanes = static_cast<int16_t>(LowBits(ctx.ancillaryFormat->stencilBits));
  // A buffer takes part if it is cleared completely or has nothing worth keeping. With depth and
  // stencil in one surface, clearing depth alone after an earlier stencil clear fails on
  // allStencil and falls back to the quad.
  const bool allDepth = !ctx.ancillaryFormat->hasDepth || ((mask & GL_DEPTH_BUFFER_BIT) && ctx.depth->writeMask);
  const bool allStencil = mask & GL_STENCIL_BUFFER_BIT ? HasAllBits(ctx.stencil->writeMask, stencilPlanes)
                                                       : !ctx.ancillaryFormat->hasStencil || !StencilMatters(ctx);
  // A shared depth buffer also holds the pixels of other windows, unless this one fills the
  // screen.
  const bool ownsSurface = depth.isPrivate || drawable.flip.fullScreen;
  // The scissor must equal the whole buffer: in one of 1024 by 768, a scissor of 1024 by 767
  // already means a quad.
  return allDepth && allStencil && ownsSurface && HwScissorRect(ctx) == Rect{0, 0, depth.width, depth.height};
}

void ClearTileStatus(GlContext& ctx) {
  constexpr uint32_t kAllTilesCleared = 0x11111111;
  using StencilByte = BitField<31, 24>;
  // The flush, two commands of one value each (pattern and clear value), and the three arguments
  // of the tile status clear.
  PacketWriter out = ReservePackets(ctx, kDepthCacheFlushWords + SingleRegisterWords(2) + PacketWords(3));
  RegisterShadow& shadow = G1(ctx).shadow;
  DrawableBuffer& depth = *HwDepthBuffer(ctx);
  const bool compressed = depth_control::Compress::Get(shadow.depthControl);

  uint32_t value = ConvertClearDepth(ctx);
  // Stencil takes the top byte of the word: 0x00FFFFFF with a stencil value of 5 becomes
  // 0x05FFFFFF.
  if (ctx.ancillaryFormat->hasStencil) StencilByte::Set(value, ctx.stencil->clearValue);
  // Kept in two places. The shadow serves this context, while the buffer's copy is what
  // WriteDepthRegion sends when cleared tiles are expanded without a context.
  depth.fastClearState = shadow.depthClearValue = value;

  // Comes first, so that the cache holds no old depth that could be written back after the tiles
  // are marked as cleared.
  FlushDepthCache(out, shadow.depthAddress);
  out.Command(Opcode::kSetTileStatusPattern, kAllTilesCleared);
  out.Command(Opcode::kClearTileStatus, shadow.depthTileStatus, HwTileStatusWords(depth, compressed), 0u);
  out.Write(compressed ? kCompressedDepthClearValue : kDepthClearValue, value);
}

// Draws over a part of the depth buffer without writing to it, which makes the engine expand its cleared tiles.
void WriteDepthRegion(PacketWriter out, const Drawable& drawable, const Rect& rect) {
  const DrawableBuffer& color = *drawable.frontLeft;
  const DrawableBuffer& depth = *drawable.depth;
  // When one buffer is private and the other shared, the window lies at different places in them,
  // and the depth position has to be shifted by the window's origin.
  const bool offset = color.isPrivate != depth.isPrivate;
  // DepthWrite is left out on purpose: the forced write-back and Decompress do the work, and the
  // stored depth values stay the same.
  const uint32_t depthControl = depth_control::Format::Encode(DepthFormatOf(depth.bitsPerPixel)) |
                                depth_control::DepthFunction::Encode(CompareCode::kAlways) |
                                depth_control::ForceWriteBack::kMask | depth_control::Decompress::kMask;
  const uint32_t colorControl = color_control::Format::Encode(color.format) | color_control::PlaneMask::kMask |
                                color_control::DepthTest::kMask | color_control::OffsetDepth::Encode(offset);

  out.Write(kDepthAddress, depth.gpuAddress, render_surface::Layout(depth.pitchPixels, depth.tiling), depthControl,
            depth.fastClearState, depth.compressedArea.offset);
  out.Write(kDepthWindowOffset, offset ? WindowOffset::Encode(-drawable.originX, -drawable.originY) : 0);
  // Seven neighbouring registers in one packet, so the order of the values is fixed. kMostWords
  // counts them.
  out.Write(enables::kRegister, 0u, colorControl, color.gpuAddress, ScissorPoint::Encode(color.width, color.height),
            render_surface::Layout(color.pitchPixels, color.tiling != 0 ? kMacroTiled : 0), setup_control::kScreenSpace,
            coordinate_mode::kInitial);
  out.Write(kPlaneMask, 0u);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);

  const auto vertex = [limit = drawable.layer->coordinateLimit](int32_t x, int32_t y) {
    // Any colour would do, as the plane mask of 0 keeps it from being stored.
    constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
    return ColoredVertex{std::min(static_cast<float>(x), limit), std::min(static_cast<float>(y), limit), 0.0f, kGrey};
  };
  G1WriteInlineDraw(
      out, PrimitiveCode::kRectangles,
      std::array{vertex(rect.left, rect.bottom), vertex(rect.left, rect.top), vertex(rect.right, rect.top)});
}

}  // namespace

void G1Clear(GlContext& ctx, GLbitfield mask) {
  if (!CanClearTileStatus(ctx, mask)) return G1ClearDepthStencilWithQuad(ctx, mask);
  ClearTileStatus(ctx);
  // The tile status has just replaced the stencil of the whole surface, so nothing that the CPU
  // wrote there is left.
  ctx.frame->stencilWrittenByCpu = false;
  G1(ctx).stencilInUse |= (mask & GL_STENCIL_BUFFER_BIT) != 0;
}

// Colour is cleared through G1ClearWithQuad; its bit is dropped here even if the caller passes it.
void G1ClearDepthStencilWithQuad(GlContext& ctx, GLbitfield mask) { ClearWithQuad(ctx, mask & ~GL_COLOR_BUFFER_BIT); }

void G1ClearWithQuad(GlContext& ctx, GLbitfield mask) { ClearWithQuad(ctx, mask | GL_COLOR_BUFFER_BIT); }

void G1DrawScreenQuad(GlContext& ctx, int x, int y, int width, int height) {
  if (ctx.rasterPathSettings->forceSoftware || !ctx.commands->DrawSurfaceValid || !HwCanReachDrawBuffers(ctx)) return;
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (depth == nullptr || !depth->inVideoMemory) return ctx.procs->FlushContext(ctx);

  // Room for the state just once, since it is not written back afterwards.
  PacketWriter out = ReservePackets(ctx, kQuadStateWords + SingleRegisterWords(1) + kQuadWords + kDepthCacheFlushWords);
  const RegisterShadow& shadow = G1(ctx).shadow;
  QuadState state = NeutralState(shadow);
  state.enables = 0;
  color_control::DepthTest::Set(state.colorControl, true);
  depth_control::DepthFunction::Set(state.depthControl, CompareCode::kAlways);
  // The quad passes everywhere and stores no new depth, but forces what it touches to be written
  // back, with compression off.
  depth_control::ForceWriteBack::Set(state.depthControl, true);
  SetBits(state.depthControl, depth_control::Compress::kMask | depth_control::DepthWrite::kMask, false);

  // Nothing but the quad's own corners keeps it inside the buffers.
  const Drawable& drawable = *ctx.drawable;
  // OpenGL counts y from the bottom, the buffers from the top: in a window 600 high, y 10 and
  // height 20 give the rows 570 to 590.
  const Rect rect = Rect{x, drawable.height - y - height, x + width, drawable.height - y}
                        .Intersection(AreaOf(drawable, *depth))
                        .Intersection(AreaOf(drawable, HwColorBuffer(ctx)));
  if (rect.Empty()) return;
  WriteState(ctx, out, state);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);
  WriteQuad(out, rect, 0.0f, ctx.limits->MaxWindowCoordinate);
  FlushDepthCache(out, shadow.depthAddress);
  // The next stream begins with the registers as the shadow has them.
  ctx.procs->FlushContext(ctx);
}

bool G1ClearDepthRegionOneShot(Drawable& drawable, const Rect& rect) {
  // Counts the packets of WriteDepthRegion and the final flush. A packet added there needs its
  // words here, or the array overflows.
  constexpr size_t kMostWords = PacketWords(5) + PacketWords(7) + SingleRegisterWords(3) +
                                kG1InlineDrawWords<ColoredVertex, 3> + kDepthCacheFlushWords;
  std::array<uint32_t, kMostWords> packets;
  // The writer advances this pointer itself, even through copies of the writer, so at the end it
  // marks how much of the array was filled.
  uint32_t* end = packets.data();
  const PacketWriter out(end);
  // Without a compressed area there are no cleared tiles to expand, and the flush alone is sent.
  if (drawable.depth->hasCompressedArea) WriteDepthRegion(out, drawable, rect);
  FlushDepthCache(out, drawable.depth->gpuAddress);
  return HwRunShortOneShot(drawable, {packets.data(), end});
}

bool G1SetColorOffsetOneShot(Drawable& drawable, const DrawableBuffer& buffer) {
  std::array<uint32_t, kDepthCacheFlushWords> packets;
  uint32_t* end = packets.data();
  FlushDepthCache(PacketWriter(end), buffer.gpuAddress);
  // The flush fills the array exactly, so all of it can be submitted.
  return HwRunShortOneShot(drawable, packets);
}

}  // namespace zrv::gl
