// glFog.
#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/transform/color.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fog_state.h"

namespace zrv::gl {
namespace {

// Fills three forms of the fog colour from one input. CoreScaleClampColor has to run first, since
// the buffer colour and the bytes are derived from its result and not from the colour passed in.
// The loop leaves alpha out of both.
void StoreFogColor(GlContext& ctx, const Color& color) {
  FogState& fog = *ctx.fog;
  CoreScaleClampColor(ctx, fog.color, color.data());
  for (Channel channel : {kRed, kGreen, kBlue}) {
    // Takes the colour scale out again, so that the bytes span 0 to 255 whatever scale the context
    // uses.
    const float unscaled = fog.color[channel] * ctx.scaling->InverseColorScale[channel];
    fog.bufferColor[channel] = fog.color[channel] * ctx.scaling->bufferScale[channel];
    fog.colorBytes[channel] = SaturatingCast<uint8_t>(unscaled * UINT8_MAX);
  }
}

GLenum StoreFogScalar(GlContext& ctx, GLenum name, float value) {
  FogState& fog = *ctx.fog;
  // Negative values wrap when they become unsigned: an index of -1 with 8 index bits is masked to
  // 255.
  const uint32_t integer = SaturatingCast<int32_t>(value);
  switch (name) {
    case GL_FOG_INDEX: {
      const uint32_t index = integer & LowBits(ctx.colorModeFormat->indexBits);
      fog.indexByte = static_cast<uint8_t>(index);
      fog.index = static_cast<float>(index);
      break;
    }
    case GL_FOG_DENSITY:
      if (value < 0.0f) return GL_INVALID_VALUE;
      fog.density = value;
      break;
    case GL_FOG_START: fog.start = value; break;
    case GL_FOG_END: fog.end = value; break;
    case GL_FOG_MODE:
      if (integer != GL_EXP && integer != GL_EXP2 && integer != GL_LINEAR) return GL_INVALID_ENUM;
      fog.mode = integer;
      break;
    case GL_FOG_COORDINATE_SOURCE_EXT:
      if (integer != GL_FOG_COORDINATE_EXT && integer != GL_FRAGMENT_DEPTH_EXT) return GL_INVALID_ENUM;
      fog.coordinateSource = integer;
      break;
    default: return GL_INVALID_ENUM;
  }
  // Runs after any accepted scalar, so a start or end set under another mode counts once the mode
  // turns linear. Start 10 and end 60 give 0.02; equal ends give 0 instead of a division by zero.
  if (fog.mode == GL_LINEAR) fog.linearScale = fog.end == fog.start ? 0.0f : 1.0f / (fog.end - fog.start);
  return GL_NO_ERROR;
}

void MarkFogChanged(GlContext& ctx) {
  CoreMarkDirty(ctx, DirtyBitA::kFog, DirtyBitA::kGeneral);
  CoreMarkFragmentProgramParameters(ctx);
}

template <typename T>
void CoreFog(GLenum name, T value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Each refusal in StoreFogScalar comes before its store, so a failed call changes and marks
  // nothing.
  if (const GLenum error = StoreFogScalar(ctx, name, static_cast<float>(value))) return IcdSetGlError(error);
  MarkFogChanged(ctx);
}

template <typename T>
void CoreFogv(GLenum name, const T* values) {
  // Only the colour has more than one value. The scalar entries do not know GL_FOG_COLOR and
  // answer it with GL_INVALID_ENUM.
  if (name != GL_FOG_COLOR) return CoreFog(name, *values);
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  StoreFogColor(ctx, CoreReadColor(values));
  MarkFogChanged(ctx);
}

}  // namespace

void InstallFogEntries(DispatchTable& table) {
  table.glFogf = CoreFog<GLfloat>;
  table.glFogi = CoreFog<GLint>;
  table.glFogfv = CoreFogv<GLfloat>;
  table.glFogiv = CoreFogv<GLint>;
}

}  // namespace zrv::gl
