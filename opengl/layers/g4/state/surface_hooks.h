// The fourth generation's surface state: the colour and depth targets, the viewport and the scissor in the main set,
// the binding of a set at the start of every command buffer, and where the processor finds a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

// The card address of the drawable's first pixel in a buffer: the words count coordinates from there, on a window's
// part of the screen too.
uint32_t G4DrawableAddress(const DrawableBuffer& buffer);
// The colour format code of the state words for a surface format, or none.
inline constexpr uint32_t kG4NoColorFormat = 0xFFFFFFFF;
uint32_t G4ColorFormatCode(uint32_t surfaceFormat);
// The texture format code under which the blits sample a surface of that format.
uint32_t G4SurfaceTextureFormatCode(uint32_t surfaceFormat);

void G4UpdateDrawSurface(GlContext& ctx);
// Whether both buffers are drawn while they are laid out apart: the card draws its two colour targets with one pitch
// and one tiling, so such a pair is not the card's to draw.
bool G4TargetsLaidOutApart(const GlContext& ctx);
// Whether the drawable's colour or depth buffer lies elsewhere than when the draw surface was last taken.
bool G4DrawSurfaceMoved(GlContext& ctx);
void G4UpdateDrawBuffer(GlContext& ctx);
void G4UpdateScissor(GlContext& ctx);
void G4UpdateRenderTarget(GlContext& ctx);
void G4UpdateMultisampleState(GlContext& ctx);
void G4EmitFullState(GlContext& ctx);
// Through the tiled layout of four pipes, which the card draws with.
std::byte* G4GetPixelAddress(GlContext& ctx, const DrawableBuffer& surface, int x, int y);

}  // namespace zrv::gl
