/*
 * Clears depth, stencil and colour by drawing one rectangle, or clears depth and stencil of a
 * whole surface by marking its tile status. The rectangle starts from a neutral state that changes
 * no buffer; each clear adds what its mask asks for, and the shadow's words are written back right
 * after the draw. Both ways keep the flags that steer the depth fast mode and decide whether a
 * later clear may use the tile status. The same rectangle also makes the engine expand compressed
 * depth before the processor reads it.
 */
#include "opengl/layers/g2/pixel/clear.h"

#include <algorithm>
#include <array>

#include "common/flags.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/clear_color.h"
#include "opengl/layers/common/clear_depth.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/hardware_code_types.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Each corner of the rectangle brings its depth and a colour.
constexpr uint32_t kCornerOutput = input_format::kWindowCorner;
// Three words for x, y and z and four for the colour's components.
constexpr uint32_t kCornerWords = 7;
constexpr uint32_t kRectangleWords = PacketWords(1 + 4 * kCornerWords);

// The registers that the rectangle borrows.
struct QuadState {
  // CurrentState fills these fields by position. Many share the type uint32_t, so the compiler
  // would not notice two of them swapped.
  uint32_t tclControl;
  uint32_t unitRouting;
  std::array<uint32_t, 2> inputFormat;
  std::array<uint32_t, 4> combiner;
  depth_control::Word depthControl;
  uint32_t pixelControl;
  render_control::Word renderControl;
  uint32_t rasterA;
  uint32_t rasterB;
  uint32_t stencil;
  uint32_t colorMask;
  uint32_t solidColor;
};

// Counts what WriteState writes: eleven single registers, the input format's pair and the
// combiner's four words. A write added there has to be counted here, and DrawQuad reserves the sum
// twice.
constexpr uint32_t kQuadStateWords = SingleRegisterWords(11) + PacketWords(2) + PacketWords(4);
constexpr uint32_t kDepthCacheFlushWords = SingleRegisterWords(2);
// The cache flush, the pattern command with one operand, the clear command with three, and the
// register of the clear value.
constexpr uint32_t kTileStatusClearWords =
    kDepthCacheFlushWords + PacketWords(1) + PacketWords(3) + SingleRegisterWords(1);

QuadState CurrentState(const RegisterShadow& shadow) {
  return {shadow.tcl.control,  shadow.unitRouting,  shadow.tcl.inputFormat, shadow.combiner[0],
          shadow.depthControl, shadow.pixelControl, shadow.renderControl,   shadow.rasterA,
          shadow.rasterB,      shadow.stencil,      shadow.colorMask,       shadow.solidColor};
}

// The rectangle is given in window coordinates, goes past the vertex engine untransformed and, as set up here, changes
// no buffer.
QuadState NeutralState(const RegisterShadow& shadow) {
  // Starting from the shadow keeps the words that are not replaced below, such as the stencil word
  // and the solid colour, at the context's values.
  QuadState state = CurrentState(shadow);
  state.tclControl = (shadow.tcl.control & flat_fill::kKeptTclControl) | flat_fill::kTclControl;
  state.unitRouting = flat_fill::kUnitRouting;
  state.inputFormat = {kCornerOutput, 0};
  state.combiner = kPassPrimaryColor;
  state.pixelControl = flat_fill::kPixelControl;
  // With the tests off, depth and stencil stay as they are until AddDepthClear or AddStencilClear
  // turns one on. The plane mask is on so that the colour mask counts.
  state.renderControl = render_control::PlaneMask::With(render_control::WithoutTests(shadow.renderControl), true);
  // A polygon offset left on would shift the depth that the corners bring.
  state.rasterA =
      (shadow.rasterA & ~(flat_fill::kRasterAShading | raster_a::OffsetEnables::kMask)) | flat_fill::kRasterA;
  state.rasterB = shadow.rasterB & raster_b::Scissor::kMask;
  depth_control::FastMode::Set(state.depthControl, false);
  // ClearWithQuad puts the context's mask back when colour is to be cleared; G2DrawScreenQuad
  // leaves it at 0.
  state.colorMask = 0;
  return state;
}

// Called twice for a rectangle, with the borrowed state and then with the shadow's, so a register
// added here is restored without further work.
void WriteState(PacketWriter& out, const QuadState& state) {
  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, state.tclControl);
  out.Write(unit_routing::kRegister, state.unitRouting);
  out.Write(input_format::kRegister, state.inputFormat);
  out.Write(CombinerBlock(0), state.combiner);
  out.Write(depth_control::kRegister, state.depthControl);
  out.Write(pixel_control::kRegister, state.pixelControl);
  out.Write(render_control::kRegister, state.renderControl);
  out.Write(raster_a::kRegister, state.rasterA);
  out.Write(raster_b::kRegister, state.rasterB);
  out.Write(stencil::kRegister, state.stencil);
  out.Write(kColorMask, state.colorMask);
  out.Write(kSolidColor, state.solidColor);
}

// The corners carry the clear value as their z, and a test that always passes stores it. The
// context's write mask still holds: with depth writes off nothing is stored.
void AddDepthClear(const GlContext& ctx, QuadState& state) {
  render_control::DepthTest::Set(state.renderControl, true);
  depth_control::DepthFunction::Set(state.depthControl, CompareCode::kAlways);
  depth_control::DepthWrite::Set(state.depthControl, ctx.depth->writeMask);
}

void AddStencilClear(const GlContext& ctx, QuadState& state) {
  using namespace depth_control;
  // All three outcomes replace the stencil with the reference, here the clear value, so no test
  // result matters. The write mask protects the other bits: with a mask of 0x0F and a clear value
  // of 0xFF, a stored 0xA0 becomes 0xAF.
  render_control::StencilTest::Set(state.renderControl, true);
  StencilFunction::Set(state.depthControl, CompareCode::kAlways);
  StencilFailOp::Set(state.depthControl, StencilOpCode::kReplace);
  DepthFailOp::Set(state.depthControl, StencilOpCode::kReplace);
  DepthPassOp::Set(state.depthControl, StencilOpCode::kReplace);
  state.stencil = stencil::Reference::Encode(ctx.stencil->clearValue) | stencil::ValueMask::kMask |
                  stencil::WriteMask::Encode(ctx.stencil->writeMask);
}

// An immediate primitive's dummy triangle goes first, as it does before a bitmap.
void WriteDummyTriangleIfDue(GlContext& ctx) {
  // Makes a reservation of its own, so callers run it before they reserve room for their packets.
  G2State& state = G2(ctx);
  if (!state.dummyTriangle) return;
  PacketWriter out = ReservePackets(ctx, kG2DummyTriangleWords);
  G2WriteDummyTriangle(out);
  state.dummyTriangle = false;
}

// In window coordinates from the top. The engine takes no coordinate past its largest.
void WriteRectangle(PacketWriter& out, const Rect& rect, float z, const Color& color, float limit) {
  const auto edge = [limit](int32_t value) { return std::min(static_cast<float>(value), limit); };
  out.Put(CommandHeader(kDrawRectangle, 1 + 4 * kCornerWords), flat_fill::kRectangleControl);
  for (const int32_t y : {rect.bottom, rect.top}) {
    for (const int32_t x : {rect.left, rect.right}) out.Put(edge(x), edge(y), z, color);
  }
}

// A screen-addressed buffer is addressed from the screen's corner.
Rect OnTheBuffer(const GlContext& ctx, const Rect& rect) {
  const Drawable& drawable = *ctx.drawable;
  return HwIsWindowRelative(ctx) ? rect.Moved(drawable.originX, drawable.originY) : rect;
}

// The rectangle arrives in window coordinates, already clipped, and is moved to the buffer's place
// only here. One reservation holds both register blocks and the draw, so the restoration directly
// follows the rectangle.
void DrawQuad(GlContext& ctx, const Rect& rect, const QuadState& state, float z, const Color& color) {
  WriteDummyTriangleIfDue(ctx);
  PacketWriter out = ReservePackets(ctx, 2 * kQuadStateWords + kRectangleWords);
  WriteState(out, state);
  WriteRectangle(out, OnTheBuffer(ctx, rect), z, color, ctx.limits->MaxWindowCoordinate);
  WriteState(out, CurrentState(G2(ctx).shadow));
  ctx.commands->CommandBufferFresh = false;
}

// The scissored area has to equal the buffer's own extent: in a buffer of 640 by 480, an area of
// 640 by 479 already counts as partial.
bool IsWholeBuffer(const GlContext& ctx, const DrawableBuffer& buffer) {
  return HwScissorRect(ctx) == Rect{0, 0, buffer.width, buffer.height};
}

// A depth buffer that has been written all over has no history that the depth fast mode must respect.
void ResetDepthFastMode(GlContext& ctx, bool whole) {
  G2State& state = G2(ctx);
  state.depthFastMode = {.lessDirection = false, .reset = whole, .stale = !whole};
  // A whole clear lifts the ban that G2InvalidateFastDepthClear sets; a partial one leaves it,
  // since old depths remain outside the rectangle.
  if (whole) state.ordinaryDepthClear = false;
}

void ClearWithQuad(GlContext& ctx, GLbitfield mask) {
  const Rect rect = HwScissorRect(ctx);
  // An empty area changes neither the stream nor the flags.
  if (rect.Empty()) return;
  const RegisterShadow& shadow = G2(ctx).shadow;
  QuadState state = NeutralState(shadow);
  const bool depth = (mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth;
  if (depth) AddDepthClear(ctx, state);
  if ((mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil) AddStencilClear(ctx, state);
  Color color{};
  if (mask & GL_COLOR_BUFFER_BIT) {
    // The clear colour goes both into the solid colour register and to the corners, while the
    // context's own colour mask limits what is written.
    state.colorMask = shadow.colorMask;
    state.solidColor = HwPackedClearColor(ctx);
    color = ctx.colorBuffer->clearColor;
  }
  // The depth clear value is passed even when depth is not cleared; the depth test is then off and
  // z has no effect.
  DrawQuad(ctx, rect, state, static_cast<float>(ctx.depth->clearValue), color);
  // Once set, this stays set through every later clear here, and StencilMatters goes by it.
  G2(ctx).stencilInUse |= (mask & GL_STENCIL_BUFFER_BIT) != 0;
  const DrawableBuffer* buffer = HwDepthBuffer(ctx);
  // With depth writes off the old depths are still in the buffer, so the fast mode's record must
  // not change.
  if (depth && ctx.depth->writeMask && buffer) ResetDepthFastMode(ctx, IsWholeBuffer(ctx, *buffer));
}

// While both flags are false, nobody has used the stencil, and a clear of depth alone may
// overwrite it.
bool StencilMatters(const GlContext& ctx) { return G2(ctx).stencilInUse || ctx.frame->stencilWrittenByCpu; }

// The tile status knows one value, for depth and stencil together and for the whole surface.
bool CanClearTileStatus(const GlContext& ctx, GLbitfield mask) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (ctx.rasterPathSettings->forceSoftware || !ctx.rasterPathSettings->fastClear || depth == nullptr ||
      !depth->hasCompressedArea) {
    return false;
  }
  if (G2(ctx).ordinaryDepthClear) return false;
  const auto stencilPlanes = static_cast<int16_t>(LowBits(ctx.ancillaryFormat->stencilBits));
  // The tile status pays no heed to the write mask, so depth has to be asked for and writable, or
  // absent from the format.
  const bool allDepth = !ctx.ancillaryFormat->hasDepth || ((mask & GL_DEPTH_BUFFER_BIT) && ctx.depth->writeMask);
  // With eight stencil bits the planes are 0xFF, so a write mask of 0x7F rules the tile status
  // out. If the mask leaves stencil out, the format must have none or its contents must not
  // matter.
  const bool allStencil = mask & GL_STENCIL_BUFFER_BIT ? HasAllBits(ctx.stencil->writeMask, stencilPlanes)
                                                       : !ctx.ancillaryFormat->hasStencil || !StencilMatters(ctx);
  // Marking the tiles reaches the whole surface, which must therefore belong to this drawable
  // alone.
  const bool ownsSurface = depth->isPrivate || drawable.flip.fullScreen;
  return allDepth && allStencil && ownsSurface && IsWholeBuffer(ctx, *depth);
}

// The engine writes back and forgets what it holds of the depth buffer at the address.
void FlushDepthCache(PacketWriter out, uint32_t depthAddress) {
  out.Write(kDepthAddress, depthAddress);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);
}

void ClearTileStatus(GlContext& ctx) {
  using StencilByte = BitField<31, 24>;
  WriteDummyTriangleIfDue(ctx);
  PacketWriter out = ReservePackets(ctx, kTileStatusClearWords);
  RegisterShadow& shadow = G2(ctx).shadow;
  DrawableBuffer& depth = *HwDepthBuffer(ctx);
  const bool compressed = depth_control::Compress::Get(shadow.depthControl);

  uint32_t value = ConvertClearDepth(ctx);
  // The stencil value takes the top byte: a converted depth of 0xFFFFFF and a stencil clear value
  // of 1 give 0x01FFFFFF.
  if (ctx.ancillaryFormat->hasStencil) StencilByte::Set(value, ctx.stencil->clearValue);
  // Marked tiles hold no depths of their own, so the value they stand for is kept with the buffer
  // as well as in the shadow.
  depth.fastClearState = shadow.depthClearValue = value;

  // Depths still in the cache go out before the tiles are marked; written back later, they could
  // land on the cleared surface.
  FlushDepthCache(out, shadow.depthAddress);
  out.Command(Opcode::kSetTileStatusPattern, kAllTilesCleared);
  out.Command(Opcode::kClearTileStatus, shadow.depthTileStatus, HwTileStatusWords(depth, compressed), 0u);
  // Compressed and plain depth take their clear value from different registers, and the same
  // switch decides how many status words are cleared above.
  out.Write(compressed ? kCompressedDepthClearValue : kDepthClearValue, value);
  ctx.commands->CommandBufferFresh = false;
}

}  // namespace

void G2Clear(GlContext& ctx, GLbitfield mask) {
  // The colour bit is dropped, so that the rectangle leaves the colour buffer alone.
  if (!CanClearTileStatus(ctx, mask)) return ClearWithQuad(ctx, mask & ~GL_COLOR_BUFFER_BIT);
  ClearTileStatus(ctx);
  // The surface now holds one stencil value throughout, so what the processor wrote there no
  // longer counts.
  ctx.frame->stencilWrittenByCpu = false;
  G2(ctx).stencilInUse |= (mask & GL_STENCIL_BUFFER_BIT) != 0;
  ResetDepthFastMode(ctx, true);
}

// The colour bit is added whatever the caller passes, and the tile status is not tried.
void G2ClearWithQuad(GlContext& ctx, GLbitfield mask) { ClearWithQuad(ctx, mask | GL_COLOR_BUFFER_BIT); }

void G2DrawScreenQuad(GlContext& ctx, int x, int y, int width, int height) {
  // These cases return without a flush; from the next check on, every way out flushes the stream.
  if (ctx.rasterPathSettings->forceSoftware || !ctx.commands->DrawSurfaceValid || !HwCanReachDrawBuffers(ctx)) return;
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (depth == nullptr || !depth->inVideoMemory) return ctx.procs->FlushContext(ctx);

  // Nothing but the rectangle's own corners keeps it inside the buffers.
  const Drawable& drawable = *ctx.drawable;
  // Turns the rectangle over to count from the top: in a drawable 480 high, y of 10 and a height
  // of 20 give the rows from 450 up to 470.
  const Rect rect = Rect{x, drawable.height - y - height, x + width, drawable.height - y}
                        .Intersection(AreaOf(drawable, *depth))
                        .Intersection(AreaOf(drawable, HwColorBuffer(ctx)));
  if (rect.Empty()) return ctx.procs->FlushContext(ctx);

  // A test that always passes and writes nothing makes the engine expand the tiles that it reads.
  const RegisterShadow& shadow = G2(ctx).shadow;
  QuadState state = NeutralState(shadow);
  render_control::DepthTest::Set(state.renderControl, true);
  depth_control::DepthFunction::Set(state.depthControl, CompareCode::kAlways);
  depth_control::DepthWrite::Set(state.depthControl, false);
  depth_control::Compress::Set(state.depthControl, false);
  depth_control::Decompress::Set(state.depthControl, true);
  DrawQuad(ctx, rect, state, 0.0f, Color{});
  // The flush follows the draw, so that the expanded tiles leave the cache before the processor
  // reads them.
  PacketWriter out = ReservePackets(ctx, kDepthCacheFlushWords);
  FlushDepthCache(out, shadow.depthAddress);
  // The next stream begins with the registers as the shadow has them.
  ctx.procs->FlushContext(ctx);
}

// Holds until a clear covers the whole depth buffer with depth writes on (see ResetDepthFastMode).
void G2InvalidateFastDepthClear(GlContext& ctx) { G2(ctx).ordinaryDepthClear = true; }

bool G2SetColorOffsetOneShot(Drawable& drawable, const DrawableBuffer& buffer) {
  // The array is run whole, so its size must be exactly what FlushDepthCache writes.
  std::array<uint32_t, kDepthCacheFlushWords> packets;
  uint32_t* end = packets.data();
  FlushDepthCache(PacketWriter(end), buffer.gpuAddress);
  return HwRunShortOneShot(drawable, packets);
}

// The second generation lays its depth buffers out as the first does.
std::byte* G2GetDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y) {
  return G1GetDepthAddress(ctx, buffer, x, y);
}

}  // namespace zrv::gl
