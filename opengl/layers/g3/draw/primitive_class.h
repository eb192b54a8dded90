// Which emulation a primitive needs: the one rule that glBegin, the array draws and the list replays share.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;

enum class PrimitiveClass : uint32_t { kPlain = 0, kStippled = 1, kRoundPoints = 2 };

// What makes a point need its emulation: the array draws go by smoothing, immediate mode and lists by attenuation.
enum class PointEmulation : uint8_t { kSmooth, kAttenuated };

// Lines, line strips and line loops are stippled by the line stipple; the filled primitives by the polygon stipple.
// Neither applies while a fragment program or shader colours the fragments.
PrimitiveClass G3PrimitiveClassOf(const GlContext& ctx, GLenum mode, PointEmulation points);

// GL starts the line stipple afresh at each triangle and quad of an outline, where the engine restarts it only at each
// segment or each draw. So outlines under a line stipple are the processor's, but for a polygon's: it is one draw, and
// its pattern goes on around it from its first corner.
bool G3OutlineNeedsProcessor(const GlContext& ctx, GLenum mode);

// The rasteriser gives a filled face's edge pixels no share of their coverage, but by the samples of a multisampled
// window: elsewhere smooth polygons filled are the processor's, and the points and lines of the same state the card's.
bool G3SmoothFacesNeedProcessor(const GlContext& ctx, GLenum mode);

// Sprites whose coordinates run across each point are the processor's (see G3SpritesReplaceCoordinates): the points
// drawn, and the corners of faces drawn as points; the lines and filled faces of the same state are the card's.
bool G3SpritesNeedProcessor(const GlContext& ctx, GLenum mode);

// Under stencils that differ by face, the card tests a back face's filled pixels by the back's stencil, but the edges
// and corners that the pipeline draws of an unfilled face reach it as lines and points, which face the front: faces
// whose back is drawn unfilled are the processor's, and the points, lines and filled faces of the same state the
// card's.
bool G3StencilledOutlinesNeedProcessor(const GlContext& ctx, GLenum mode);

// The card keeps a point's alpha, where a multisampled window fades a point below its threshold (see SwFadesPoints):
// the points drawn, and the corners of faces drawn as points, are the processor's; the rest of that state the card's.
bool G3FadedPointsNeedProcessor(const GlContext& ctx, GLenum mode);

// What glBegin, the array draws and the list replays hand to the processor as the primitive that it is.
bool G3PrimitiveNeedsProcessor(const GlContext& ctx, GLenum mode);

}  // namespace zrv::gl
