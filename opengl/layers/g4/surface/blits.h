// The fourth generation's own drawing through its blit sets: the vertices and the set committed together, the
// solid-fill quad behind its clears, and the copies of one surface into another on the card.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/registers.h"

namespace zrv::gl {

struct Drawable;
struct GlContext;
struct SurfaceDescription;
struct SurfaceCopyRequest;

// A blit's rectangle is drawn as three of its corners.
inline constexpr uint32_t kBlitRectangleCorners = 3;

struct G4FillRect {
  float left, top, right, bottom;
};

// The colour target of a blit: its address, whether it lies in tiles, its colour format code, pitch and height.
struct G4BlitTarget {
  uint32_t address, tiled, format, pitch, height;
};

void G4SetBlitTarget(LwpStateSet& set, const G4BlitTarget& target);
// Points the source unit of a blit set at the surface.
void G4SetBlitSource(LwpStateSet& set, const SurfaceDescription& source, uint32_t sourceFormat);
// Reserves the vertices' room in the data buffer and the stream's room for the set together, writes the vertices,
// points the set's two streams at them (the second that many bytes into each vertex) and commits the set. False,
// with nothing to draw, when no room could be had or the library refused the set.
[[nodiscard]] bool G4CommitBlitVertices(GlContext& ctx, G4BlitSet& blit, std::span<const float> vertices,
                                        uint32_t secondStreamOffset);
// The draw packet that follows a committed blit.
void G4WriteDrawPacket(GlContext& ctx, uint32_t drawWord);

// Draws the quad with the set's words, its corners at the clear depth in the clear colour. False when no room could
// be had for it; nothing is drawn then.
bool G4DrawFillQuad(GlContext& ctx, G4BlitSet& blit, const G4FillRect& rect);
bool G4EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request);

// Writes a copy through the context's drawable-copy set into its command buffer, the vertices behind a skip packet.
bool G4EmitDrawableCopy(GlContext& ctx, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
