// Small procedures that all hardware layers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;
struct Rect;

template <typename... Arguments>
void HwEmptyProc(Arguments...) {}

// The colour buffer that is drawn to first; the front buffer while there is none.
DrawableBuffer& HwColorBuffer(const GlContext& ctx);
// Each colour buffer that is drawn, both halves of GL_FRONT_AND_BACK and of GL_LEFT included: how many, or 0 when
// there are more than `buffers` holds or one of them is not in video memory.
size_t HwDrawnColorBuffers(const GlContext& ctx, std::span<const DrawableBuffer*> buffers);
// The depth buffer, else the stencil buffer, else null.
DrawableBuffer* HwDepthBuffer(const GlContext& ctx);
// The part of the window that the scissor test leaves, in window coordinates.
Rect HwScissorRect(const GlContext& ctx);
// Whether the depth test in force can leave a depth other than the stored one. Under GL_EQUAL, and under GL_LEQUAL with
// the whole depth range at the far plane, a fragment that passes has the depth that is stored already.
bool HwDepthTestCanChangeDepth(const GlContext& ctx);
// Whether every buffer that fragments now touch is one that the engine can draw into.
bool HwCanReachDrawBuffers(const GlContext& ctx);

// The cards that clip in clip space take the user's planes through the projection's inverse. While user planes are on
// and the projection cannot be inverted, no plane there cuts where the eye's does, and only the processor clips right.
// Vertex programs clip in clip space themselves.
bool HwProjectionHidesClipPlanes(GlContext& ctx);

// Picks the procedures with which the vertices take their colours: lit, by a colour material, or copied as given.
void HwPickColorProcs(GlContext& ctx);

// Marks every group of state, and every part of each, for validation again, as when the software pipeline takes over.
void HwMarkEveryGroupDirty(GlContext& ctx);

// Makes the textures of the first `units` units resident and sends each unit's control words. When a texture cannot
// be placed the whole state is marked for validation again and the answer is true: the pass has to start again.
bool HwPrepareResidentTextures(GlContext& ctx, uint32_t units);

// Closes a line loop, or starts a fan again in a new stream.
void HwEmitSavedFirstVertex(GlContext& ctx);

// A disc of 8-bit coverage values, in HwLayerState::SmoothPointTexture. True when it exists; false, with nothing
// kept, when its record or its video memory cannot be had.
inline constexpr int kSmoothPointTextureSize = 64;
bool HwCreateSmoothPointTexture(GlContext& ctx);
void HwFreeSmoothPointTexture(GlContext& ctx);

}  // namespace zrv::gl
