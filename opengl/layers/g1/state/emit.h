// Writing the first generation's register shadow into the packet stream. The writes of single shadow words, which
// make their own room, are in shadow_writes.h.
#pragma once

#include "opengl/layers/common/packets.h"
#include "opengl/layers/g1/state.h"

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

}  // namespace zrv::gl
