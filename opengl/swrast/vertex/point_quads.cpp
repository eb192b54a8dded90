/*
 * Draws points as quads by swapping the three position entries of the immediate table for ones
 * that transform the centre, size it and emit four corners. The old entries wait in the geometry
 * state until SwEndPointQuads puts them back. Begin and end must pair up, as a second begin would
 * save the replacements over the originals.
 */
#include "opengl/swrast/vertex/point_quads.h"

#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/vertex/batch.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

// Where each corner lies in the square. They run anticlockwise, so that a point is a front face.
constexpr std::array<Vec2, 4> kCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

void ReplaceTexCoords(SwVertex& corner, uint32_t units, const Vec2& place) {
  // Each turn clears the lowest set bit, so a mask of 5 visits units 0 and 2. Only s and t are
  // overwritten; r and q stay the centre's.
  for (; units != 0; units &= units - 1) std::ranges::copy(place, corner.texCoord[std::countr_zero(units)].begin());
}

// The corners keep the centre's object position, so lighting, fog and the user's planes treat the point as one.
void SwEmitPointQuad(GlContext& ctx, SwVertex& centre) {
  // Only near and far reject the point here: a centre beyond a side plane can still have a square
  // that reaches into view.
  if (FrustumCodes(centre.clip) & (SW_CLIP_NEAR | SW_CLIP_FAR)) return;

  // The factor w cancels the later perspective division. With size 8, w 2 and a viewport scale of
  // 100, the radius is 8 and the extent 0.08; dividing by w gives 0.04, which is 4 pixels, half
  // the size.
  const float radius = SwComputePointSize(ctx, centre) * centre.clip[kW] * 0.5f;
  const Vec3& scale = ctx.mapping->ViewportScale;
  // The absolute value keeps the corners' turning direction in clip space when the y scale is
  // negative.
  const Vec2 extent{radius / scale[kX], radius / std::abs(scale[kY])};
  const bool sprite = ctx.rasterEnables->Has(RasterEnable::kPointSprite);
  const uint32_t replacedUnits = sprite ? ctx.unitKeys->PointCoordReplaceMask & LowBits(kTextureCoordSlots) : 0;

  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  for (const Vec2& place : kCorners) {
    SwVertex& corner = SwTakeSlot(ctx, buffer);
    SwCopyVertex(corner, centre);
    for (size_t axis : {kX, kY}) corner.clip[axis] += place[axis] == 0 ? -extent[axis] : extent[axis];
    // A sprite's t grows with the drawable's rows.
    ReplaceTexCoords(corner, replacedUnits, {place[kX], scale[kY] < 0 ? 1 - place[kY] : place[kY]});

    const uint32_t codes = FrustumCodes(corner.clip);
    // The centre's flags never received its own frustum codes, so a corner in view does not
    // inherit a code from a centre outside.
    corner.flags |= codes;
    buffer.clipOr |= codes;
    buffer.clipAnd &= codes;
  }
}

template <uint32_t kSize>
void SwPointQuadVertex(const GLfloat* position) {
  GlContext& ctx = CurrentContext();
  // The defaults matter for the shorter forms, which overwrite only the first two or three
  // components.
  SwVertex centre{.obj = {0.0f, 0.0f, 0.0f, 1.0f}};
  std::copy_n(position, kSize, centre.obj.begin());
  centre.flags = ctx.current->edgeFlag | VertexSizeBits(kSize) | SW_VTX_CLIP;
  ctx.vertexBuffer->copyProc(ctx, centre);
  ctx.vertexBuffer->sizeMask |= SizeMaskBit(kSize);

  const bool blended = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  centre.clip = blended ? ClipPosition<kSize, true>(ctx, centre) : ClipPosition<kSize, false>(ctx, centre);
  SwEmitPointQuad(ctx, centre);
}

}  // namespace

void SwBeginPointQuads(GlContext& ctx) {
  DispatchTable& table = *ctx.immediate;
  ctx.geometry->SavedVertexEntries = {std::exchange(table.glVertex2fv, SwPointQuadVertex<2>),
                                      std::exchange(table.glVertex3fv, SwPointQuadVertex<3>),
                                      std::exchange(table.glVertex4fv, SwPointQuadVertex<4>)};
  ctx.geometry->pointQuads = true;
  ctx.vertexBuffer->mode = GL_QUADS;
}

void SwEndPointQuads(GlContext& ctx) {
  const auto [vertex2, vertex3, vertex4] = ctx.geometry->SavedVertexEntries;
  ctx.immediate->glVertex2fv = vertex2;
  ctx.immediate->glVertex3fv = vertex3;
  ctx.immediate->glVertex4fv = vertex4;
  ctx.geometry->pointQuads = false;
}

}  // namespace zrv::gl
