/*
 * Fills one rectangle of a buffer with a single value by drawing a flat-coloured rectangle through
 * the 3D engine. An open primitive is ended first; then the colour target is pointed at the
 * buffer, the rectangle is drawn and the context's registers are written back. The register shadow
 * is only read here, so it stays the record of the context's state and the source of the
 * restoration.
 */
#include "opengl/layers/g2/pixel/buffer_fill.h"

#include <array>

#include "opengl/base/surface_format.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/clear_color.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kRectangleWords = PacketWords(1 + 4 * 2);

// The engine takes no x of 2048 itself.
constexpr float kLargestX = 2047.9f;
constexpr int32_t kEdgeX = 2048;

// One reservation covers the set-up, the rectangle and the restoration; a register write added to
// any of them needs this raised.
constexpr uint32_t kFillWords = 58;

// Only an edge at exactly 2048 is changed. The 2047.9 put in its place still lies past 2047.5, the
// middle of column 2047, so the last column is filled.
float EdgeX(int32_t x) { return x == kEdgeX ? kLargestX : static_cast<float>(x); }

// The pitch goes in as pixels, not bytes.
uint32_t ColorLayoutOf(const DrawableBuffer& buffer) {
  return (static_cast<uint32_t>(buffer.pitchPixels) & color_layout::kPitch) |
         color_layout::Tiling::Encode(buffer.tiling & (kMacroTiled | kMicroTiled));
}

// A buffer without alpha is filled with an alpha of 0.
uint32_t ClearColorBytes(const GlContext& ctx) {
  uint32_t packed = HwPackedClearColor(ctx);
  if (ctx.channelFormat->alphaBits == 0) argb::Alpha::Set(packed, 0u);
  return packed;
}

// An immediate-mode primitive that is open in the stream is ended first, so that the rectangle does not join it.
void CloseOpenPrimitive(GlContext& ctx) {
  G2State& state = G2(ctx);
  if (state.openPrimitive == nullptr) return;
  PacketWriter out = ReservePackets(ctx, kG2DummyTriangleWords);
  G2WriteDummyTriangle(out);
  // Without this the next fill would end the same primitive again.
  state.openPrimitive = nullptr;
}

void WriteRectangle(PacketWriter& out, const Rect& rect) {
  const float left = static_cast<float>(rect.left), right = EdgeX(rect.right);
  const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
  out.Command(kDrawRectangle, flat_fill::kRectangleControl,
              std::array{left, bottom, right, bottom, left, top, right, top});
}

void RestoreFromShadow(PacketWriter& out, const RegisterShadow& shadow) {
  out.Write(tcl_control::kRegister, shadow.tcl.control);
  out.Write(unit_routing::kRegister, shadow.unitRouting);
  out.Write(input_format::kRegister, shadow.tcl.inputFormat);
  out.Write(raster_a::kRegister, shadow.rasterA);
  out.Write(pixel_control::kRegister, shadow.pixelControl);
  out.Write(CombinerBlock(0), shadow.combiner[0]);
  out.Put(RegisterPairHeader(kColorAddress, color_layout::kRegister), shadow.colorAddress, shadow.colorLayout);
  out.Put(RegisterPairHeader(render_control::kRegister, raster_b::kRegister), shadow.renderControl, shadow.rasterB);
}

}  // namespace

// The interior of a large rectangle could go through the colour and the depth surface at once, in two halves; this
// engine is given the whole rectangle in one draw, which leaves the same pixels.
void G2FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value) {
  // Has to come before the fill's own reservation, because it makes one itself.
  CloseOpenPrimitive(ctx);
  PacketWriter out = ReservePackets(ctx, kFillWords);
  const RegisterShadow& shadow = G2(ctx).shadow;
  // With the drawable's origin at (100, 50), a corner at (10, 20) of the window becomes (110, 70)
  // of the buffer.
  const Rect area = HwIsWindowRelative(drawable, buffer) ? rect.Moved(drawable.originX, drawable.originY) : rect;
  // For a 16-bit buffer the caller's value is ignored and the context's clear colour is packed
  // instead.
  const uint32_t fill = buffer.bitsPerPixel == 16 ? ClearColorBytes(ctx) : value;

  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, (shadow.tcl.control & flat_fill::kKeptTclControl) | flat_fill::kTclControl);
  out.Write(unit_routing::kRegister, flat_fill::kUnitRouting);
  out.Write(input_format::kRegister, 0u, 0u);
  out.Write(raster_a::kRegister, (shadow.rasterA & ~flat_fill::kRasterAShading) | flat_fill::kRasterA);
  out.Write(kSolidColor, fill);
  // The 0 for raster_b turns the scissor off too, so only the rectangle itself bounds the fill.
  out.Put(RegisterPairHeader(render_control::kRegister, raster_b::kRegister),
          flat_fill::RenderControl(shadow.renderControl), 0u);
  out.Put(RegisterPairHeader(kColorAddress, color_layout::kRegister), buffer.gpuAddress, ColorLayoutOf(buffer));
  out.Write(pixel_control::kRegister, flat_fill::kPixelControl);
  out.Write(CombinerBlock(0), kPassPrimaryColor);
  WriteRectangle(out, area);
  // Puts the context's colour address and layout back as well; later drawing would otherwise land
  // in the filled buffer.
  RestoreFromShadow(out, shadow);
  ctx.commands->CommandBufferFresh = false;
}

}  // namespace zrv::gl
