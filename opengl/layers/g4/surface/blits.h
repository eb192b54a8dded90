// The fourth generation's own drawing: the solid-fill quad behind its clears, and the copies of one surface into
// another, by the card or by the processor.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/layers/g4/g4_context.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct ImageDescriptor;
struct Rect;
struct SurfaceDescription;
struct SurfaceCopyRequest;

namespace g4 {
// Every blit ends in one draw packet: the vertex count, the mark of vertices in the data area, and the primitive.
inline constexpr uint32_t kDrawPacket = 0xC0003600;
inline constexpr uint32_t kDataAreaVertices = 0x80;
inline constexpr uint32_t DrawWord(uint32_t vertices, uint32_t primitive) {
  return vertices << 16 | kDataAreaVertices | primitive;
}
// The vertices of a drawable copy travel in the command stream, behind a packet that the card skips.
inline constexpr uint32_t kSkipEighteenWords = 0xC0111000;
}  // namespace g4

struct G4FillRect {
  float left, top, right, bottom;
};

// Draws the quad with the set's words, its corners at the clear depth in the clear colour. False when no room could
// be had for it; nothing is drawn then.
bool G4DrawFillQuad(GlContext& ctx, G4BlitSet& blit, const G4FillRect& rect);
void G4FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value);
void G4Clear(GlContext& ctx, GLbitfield mask);
void G4ClearWithQuad(GlContext& ctx, GLbitfield mask);
bool G4EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request);
// Draws the source's rectangle at the raster position with the pixel zoom. False, drawing nothing, when its set cannot
// be made or the source's format has no texture code.
bool G4DrawTexturedRect(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width,
                        int height, int widthLog2, int heightLog2);
// False, leaving the copy to the processor, for everything that the card's copy would not do as GL asks.
bool G4CopyPixels(GlContext& ctx, ImageDescriptor& request);

// Writes a copy through the context's drawable-copy set into its command buffer, the vertices behind a skip packet.
bool G4EmitDrawableCopy(GlContext& ctx, const SurfaceCopyRequest& request);

// The processor's copy of a tiled surface into a linear one, converting each pixel.
bool G4CopyDrawableRect(Drawable& drawable, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
