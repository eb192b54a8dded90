// Giving a triangle the colours of the face that it shows.
#pragma once

#include <array>

#include "opengl/base/repeated.h"
#include "opengl/context/context.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/raster_flags.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {

using Corners = std::array<SwVertex*, 3>;

// While it lives, the vertices that give the triangle its colour are lit for one face and point at its colours.
class FaceColors {
 public:
  FaceColors(GlContext& ctx, const Corners& corners, Face face, bool smooth)
      : colored_(smooth ? corners : Repeated<3>(ctx.pipeline->provokingVertex)) {
    const Face set = ctx.pipeline->Has(RASTER_TWO_SIDED) ? face : kFrontFace;
    for (SwVertex* vertex : corners) SwFinishVertex(ctx, *vertex, ctx.needs->VertexNeeds);
    for (SwVertex* vertex : colored_) {
      vertex->colorSet = set;
      SwFinishVertex(ctx, *vertex, ctx.needs->faceLitBit[set]);
    }
  }
  FaceColors(const FaceColors&) = delete;
  FaceColors& operator=(const FaceColors&) = delete;
  ~FaceColors() {
    for (SwVertex* vertex : colored_) vertex->colorSet = kFrontFace;
  }

 private:
  Corners colored_;
};

}  // namespace zrv::gl
