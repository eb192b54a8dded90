// Writing the first generation's register shadow into the packet stream.
#pragma once

#include <utility>

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/raster_enables.h"

namespace zrv::gl {

enum class StippledLineKind;

// The slots of the same names. Each makes its own room.
void G1EmitFullState(GlContext& ctx);
void G1EmitDirtyState(GlContext& ctx);
void G1EmitPerDrawState(GlContext& ctx);
void G1EmitTextureUnitControl(GlContext& ctx, int unit);
void G1SetLineStippleMode(GlContext& ctx, StippledLineKind kind);

// These write into room that the caller has reserved, and record what has to be patched.
inline constexpr uint32_t kG1ViewportWords = PacketWords(kWordsOf<g1::Viewport>);
void G1EmitViewportTransform(GlContext& ctx, PacketWriter out, const g1::Viewport& viewport);

inline constexpr uint32_t kG1ScissorWords = SingleRegisterWords(2);
void G1EmitScissor(GlContext& ctx, PacketWriter out);

inline constexpr uint32_t kG1PolygonStippleWords = PacketWords(2) + PacketWords(32);
void G1EmitPolygonStipple(GlContext& ctx, PacketWriter out);

inline constexpr uint32_t kG1Register758Words = SingleRegisterWords(1);
void G1EmitRegister758Reset(GlContext& ctx, PacketWriter out);

// Whether lines are stippled with a pattern that leaves anything out.
inline bool G1LineStippleActive(const GlContext& ctx) {
  return ctx.rasterEnables->Has(RasterEnable::kLineStipple) && ctx.line->stipplePattern != UINT16_MAX;
}

// Stores the word in the shadow, and writes it if that is a change.
inline void G1SetRegister(GlContext& ctx, Register target, uint32_t& shadowed, uint32_t value) {
  if (std::exchange(shadowed, value) != value) WriteRegisters(ctx, target, value);
}

// Clears and sets bits of the enables register for a scope.
class [[nodiscard]] G1EnablesOverride {
 public:
  G1EnablesOverride(GlContext& ctx, uint32_t cleared, uint32_t set = 0) : ctx_(ctx), saved_(G1(ctx).shadow.enables) {
    Write((saved_ & ~cleared) | set);
  }
  G1EnablesOverride(const G1EnablesOverride&) = delete;
  G1EnablesOverride& operator=(const G1EnablesOverride&) = delete;
  ~G1EnablesOverride() { Write(saved_); }

 private:
  void Write(uint32_t value) { G1SetRegister(ctx_, g1::enables::kRegister, G1(ctx_).shadow.enables, value); }

  GlContext& ctx_;
  const uint32_t saved_;
};

// The engine would apply the polygon stipple to lines as well.
inline G1EnablesOverride G1WithoutPolygonStipple(GlContext& ctx) { return {ctx, g1::enables::PolygonStipple::kMask}; }

}  // namespace zrv::gl
