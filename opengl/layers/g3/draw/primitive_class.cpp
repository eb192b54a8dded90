#include "opengl/layers/g3/draw/primitive_class.h"

#include "opengl/context/context.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/raster_path.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/line_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/swrast/raster/point.h"

namespace zrv::gl {

PrimitiveClass G3PrimitiveClassOf(const GlContext& ctx, GLenum mode, PointEmulation points) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const bool shaded = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentShading);
  switch (mode) {
    case GL_POINTS: {
      // The caller's rule alone counts: under kAttenuated, a smooth point without attenuation
      // stays plain.
      const bool round =
          points == PointEmulation::kSmooth ? rasterEnables.Has(RasterEnable::kPointSmooth) : ctx.point->attenuated;
      return round ? PrimitiveClass::kRoundPoints : PrimitiveClass::kPlain;
    }
    case GL_LINES:
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
      // A solid pattern drops no fragments, so the enable alone does not make a line stippled.
      return rasterEnables.Has(RasterEnable::kLineStipple) && !shaded && ctx.line->stipplePattern != kSolidLineStipple
                 ? PrimitiveClass::kStippled
                 : PrimitiveClass::kPlain;
    default: {
      // One filled face is enough: front GL_LINE with back GL_FILL still gives kStippled.
      const bool filled = ctx.polygon->mode[0] == GL_FILL || ctx.polygon->mode[1] == GL_FILL;
      return rasterEnables.Has(RasterEnable::kPolygonStipple) && !shaded && filled ? PrimitiveClass::kStippled
                                                                                   : PrimitiveClass::kPlain;
    }
  }
}

bool G3OutlineNeedsProcessor(const GlContext& ctx, GLenum mode) {
  const auto [front, back] = ctx.polygon->mode;
  const bool lineStippled =
      ctx.rasterEnables->Has(RasterEnable::kLineStipple) && ctx.line->stipplePattern != kSolidLineStipple;
  // The upper bound is strict here, so modes 4 to 8 can qualify and the polygon, 9, cannot.
  return mode >= GL_TRIANGLES && mode < GL_POLYGON && (front == GL_LINE || back == GL_LINE) && lineStippled;
}

bool G3SmoothFacesNeedProcessor(const GlContext& ctx, GLenum mode) {
  const auto [front, back] = ctx.polygon->mode;
  return mode >= GL_TRIANGLES && mode <= GL_POLYGON && (front == GL_FILL || back == GL_FILL) &&
         ctx.rasterEnables->Has(RasterEnable::kPolygonSmooth) && !g3::DrawnMultisampled(ctx);
}

bool G3SpritesNeedProcessor(const GlContext& ctx, GLenum mode) {
  const auto [front, back] = ctx.polygon->mode;
  // The polygon mode does not touch lines, hence the range: GL_LINES with a front mode of GL_POINT
  // gives false.
  const bool points =
      mode == GL_POINTS || (mode >= GL_TRIANGLES && mode <= GL_POLYGON && (front == GL_POINT || back == GL_POINT));
  return points && G3SpritesReplaceCoordinates(ctx);
}

bool G3StencilledOutlinesNeedProcessor(const GlContext& ctx, GLenum mode) {
  // Only the back's mode is asked: front GL_LINE with back GL_FILL gives false.
  return mode >= GL_TRIANGLES && mode <= GL_POLYGON && ctx.polygon->mode[kBackFace] != GL_FILL &&
         G3StencilFacesApart(ctx);
}

bool G3FadedPointsNeedProcessor(const GlContext& ctx, GLenum mode) {
  const auto [front, back] = ctx.polygon->mode;
  const bool points =
      mode == GL_POINTS || (mode >= GL_TRIANGLES && mode <= GL_POLYGON && (front == GL_POINT || back == GL_POINT));
  return points && SwFadesPoints(ctx);
}

// Any one reason suffices, and the first that holds ends the search.
bool G3PrimitiveNeedsProcessor(const GlContext& ctx, GLenum mode) {
  return G3OutlineNeedsProcessor(ctx, mode) || G3SmoothFacesNeedProcessor(ctx, mode) ||
         G3SpritesNeedProcessor(ctx, mode) || G3StencilledOutlinesNeedProcessor(ctx, mode) ||
         G3FadedPointsNeedProcessor(ctx, mode);
}

}  // namespace zrv::gl
