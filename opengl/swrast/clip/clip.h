// Clipping against the user's planes and the frustum. What is left goes to RenderLine or RenderTriangle, projected;
// a primitive with a coordinate that is not finite is dropped.
#pragma once

#include <cstdint>
#include <span>

namespace zrv::gl {

struct SwVertex;
struct GlContext;

// Values of ClipLine.
void SwClipLineSmooth(GlContext& ctx, SwVertex& first, SwVertex& second);
void SwClipLineFlat(GlContext& ctx, SwVertex& first, SwVertex& second);

// `codes` is the union of the three vertices' codes.
void SwClipTriangle(GlContext& ctx, SwVertex& p, SwVertex& q, SwVertex& r, uint32_t codes);

// A convex polygon whose corners' edge flags say which of its own edges are drawn, clipped whole, so that every edge
// that the planes make across it is drawn too. False, with nothing drawn, when the polygon is too long or a plane
// crosses its outline more than twice (it is not convex); the caller then draws it by its triangles.
bool SwClipOutline(GlContext& ctx, std::span<SwVertex* const> corners, uint32_t codes);

// A convex polygon of up to kSwImmediateCapacity vertices.
void SwClipPolygon(GlContext& ctx, SwVertex* vertices, int32_t count);

}  // namespace zrv::gl
