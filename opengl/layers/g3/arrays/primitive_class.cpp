/*
 * Sorts a primitive by mode and current state into plain, round points or stippled. Points depend
 * on the caller's choice of emulation, lines and polygons on their stipple state.
 */
#include "opengl/layers/g3/arrays/primitive_class.h"

#include "opengl/context/context.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/raster_state.h"

namespace zrv::gl {

PrimitiveClass G3PrimitiveClassOf(const GlContext& ctx, GLenum mode, PointEmulation points) {
  const EnableState& enables = *ctx.enables;
  const bool shaded = enables.Has(Enable2::kFragmentShading);
  switch (mode) {
    case GL_POINTS: {
      const bool round = points == PointEmulation::kSmooth ? enables.Has(Enable::kPointSmooth) : ctx.point->attenuated;
      return round ? PrimitiveClass::kRoundPoints : PrimitiveClass::kPlain;
    }
    case GL_LINES:
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
      // A pattern of 0xFFFF has no gaps, so such lines stay plain. Fragment shading also rules out
      // the stippled class.
      return enables.Has(Enable::kLineStipple) && !shaded && ctx.line->stipplePattern != 0xFFFF
                 ? PrimitiveClass::kStippled
                 : PrimitiveClass::kPlain;
    default: {
      // One filled face is enough: GL_LINE in front and GL_FILL behind still allows stippling.
      const bool filled = ctx.polygon->mode[0] == GL_FILL || ctx.polygon->mode[1] == GL_FILL;
      return enables.Has(Enable::kPolygonStipple) && !shaded && filled ? PrimitiveClass::kStippled
                                                                       : PrimitiveClass::kPlain;
    }
  }
}

}  // namespace zrv::gl
