// Fills and copies by the 2D engine, and page flips, for the first two generations.
#pragma once

#include "opengl/base/surface_description.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct SurfaceCopyRequest;

// With kCopyFlipRows a request's source rectangle counts its rows from the bottom of the surface, as GL does.

// These write into a buffer of the caller's, and answer the position after the packets.
uint32_t* G1WriteBlitPackets(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request);
uint32_t* G1WriteCopyPackets(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request);
uint32_t* G1WriteFlipPackets(Drawable& drawable, uint32_t* position);

// Between surfaces of one format.
bool G1BlitRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request);
void G1EmitBlit(GlContext& ctx, const SurfaceCopyRequest& request);

// From the overlay plane's indices; the engine takes no other source this way.
bool G1CopyRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request);
void G1CopyRect(GlContext& ctx, const SurfaceCopyRequest& request);

// The rectangle is in window coordinates.
void G1FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value);

// Names the buffer as the 2D engine's destination, in a way that the second pass can redirect.
inline constexpr uint32_t kBlitDestinationWords = PacketWords(2) + SingleRegisterWords(1);
void HwWriteDrawDestination(GlContext& ctx, PacketWriter out, const DrawableBuffer& buffer);

// Makes what one engine has written visible to the other.
inline constexpr uint32_t kEngineHandOverWords = SingleRegisterWords(2);
void HwWriteEngineHandOver(PacketWriter out);

// Runs a few packets in a command buffer of their own. True also while the rings are down.
bool HwRunShortOneShot(Drawable& drawable, std::span<const uint32_t> packets);
bool G1FlushDestCacheOneShot(Drawable& drawable);

}  // namespace zrv::gl
