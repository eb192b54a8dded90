// Writing the second generation's register shadow into the packet stream.
#pragma once

#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/state.h"

namespace zrv::gl {

// Sets the shadow to what the engine starts from and marks every group of the generic state for the first validation.
void G2ResetRegisterShadow(GlContext& ctx);

// The slots of the same names. Each makes its own room.
void G2EmitDirtyState(GlContext& ctx);
void G2EmitFullState(GlContext& ctx);
void G2EmitTextureUnitControl(GlContext& ctx, int unit);
void G2UpdateBlendControl(GlContext& ctx);

// Into room that the caller has reserved, recording what has to be patched.
void G2EmitViewport(GlContext& ctx, PacketWriter& out);
void G2EmitScissor(GlContext& ctx, PacketWriter& out);
inline constexpr uint32_t kG2PolygonStippleWords = PacketWords(2) + PacketWords(32);
void G2EmitPolygonStipple(GlContext& ctx, PacketWriter& out);

// The words that keep an engine in the middle of a primitive from hanging: a triangle of three empty vertices.
inline constexpr uint32_t kG2DummyTriangleWords = 13;
void G2WriteDummyTriangle(PacketWriter& out);

}  // namespace zrv::gl
