// What the third generation's validation asks of the state: whether the vertex engine can transform it, which render
// procedures and vertex copier serve it, which array fast path fits, and what the engine hands on.
#pragma once

namespace zrv::gl {

struct GlContext;

// Whether the vertex engine could transform the state, were the chip to rasterise it.
bool G3EngineCouldTransform(GlContext& ctx);
// The SelectTransformPath slot: true while the context transforms in software, after the call.
bool G3SelectTransformPath(GlContext& ctx);
void G3SelectRenderProcs(GlContext& ctx);
// Writes arrayFormatIndex.
void G3SelectArrayFastPath(GlContext& ctx);
// The ResetHardwareState slot.
void G3ResetHardwareState(GlContext& ctx);
// Also the EmitCurrentAttributes hook: every current attribute as the vertex engine's registers.
void G3EmitCurrentAttributes(GlContext& ctx);

}  // namespace zrv::gl
