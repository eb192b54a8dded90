/*
 * Implements glDrawPixels, glReadPixels and glCopyPixels down to the procedures that move the
 * pixels. Each entry refuses to run inside a primitive, lets pending validation finish, checks its
 * arguments, and calls through a slot in the context. Drawing and copying also depend on the
 * raster position and the render mode, and run with a zoom that is temporarily enlarged on
 * supersampled drawables. PixDrawImage holds the part of drawing that callers with an already
 * packed image share.
 */
#include "opengl/texture/rect/rectangles.h"

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_position.h"
#include "opengl/texture/rect/draw_pixels.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/rect/read_pixels.h"

namespace zrv::gl {
namespace {

bool IsColorFormat(GLenum format) {
  // The GL values from GL_RED to GL_LUMINANCE_ALPHA are consecutive and all name colour formats;
  // the other three lie elsewhere.
  return (format >= GL_RED && format <= GL_LUMINANCE_ALPHA) || format == GL_ABGR_EXT || format == GL_BGR ||
         format == GL_BGRA;
}

GLenum Requiring(bool condition) { return condition ? GL_NO_ERROR : GL_INVALID_OPERATION; }

// Drawing and reading disagree on the error for a bitmap of anything but indices.
GLenum CheckType(GLenum format, GLenum type, GLenum bitmapError) {
  if (type >= GL_BYTE && type <= GL_FLOAT) return GL_NO_ERROR;
  if (type == GL_BITMAP) return IsIndexFormat(format) ? GL_NO_ERROR : bitmapError;
  // A packed type must have as many fields as the format has components. One with three fields
  // suits GL_RGB, but gives GL_INVALID_OPERATION with GL_RGBA. A type that is not packed counts 0
  // and is an unknown enum.
  const int32_t fields = type > kTypeHalf ? PixPackedFieldCount(type) : 0;
  if (fields == 0) return GL_INVALID_ENUM;
  return Requiring(fields == PixComponentCount(format, GL_UNSIGNED_BYTE));
}

GLenum CheckDrawnFormat(const GlContext& ctx, GLenum format) {
  // Indices may be drawn in either colour mode, and depths even without a depth buffer. Colours
  // are refused in index mode.
  if (format == GL_COLOR_INDEX || format == GL_DEPTH_COMPONENT) return GL_NO_ERROR;
  if (format == GL_STENCIL_INDEX) return Requiring(ctx.ancillaryFormat->hasStencil);
  return IsColorFormat(format) ? Requiring(!ctx.colorModeFormat->colorIndex) : GL_INVALID_ENUM;
}

GLenum CheckReadFormat(const GlContext& ctx, GLenum format) {
  switch (format) {
    // The reverse of drawing: indices can be read only in index mode, whereas colour formats can
    // be read in both.
    case GL_COLOR_INDEX: return Requiring(ctx.colorModeFormat->colorIndex);
    case GL_STENCIL_INDEX: return Requiring(ctx.ancillaryFormat->hasStencil);
    case GL_DEPTH_COMPONENT: return Requiring(ctx.ancillaryFormat->hasDepth);
    default: return IsColorFormat(format) ? GL_NO_ERROR : GL_INVALID_ENUM;
  }
}

GLenum CopiedFormat(const GlContext& ctx, GLenum type) {
  switch (type) {
    case GL_COLOR: return PixBufferFormatFor(ctx, GL_RGBA);
    case GL_DEPTH: return GL_DEPTH_COMPONENT;
    case GL_STENCIL: return GL_STENCIL_INDEX;
    // GL_NONE is no readable format, so CheckReadFormat turns an unknown type into
    // GL_INVALID_ENUM.
    default: return GL_NONE;
  }
}

// Whether a rectangle at the raster position is to be rasterised. In feedback mode it is reported instead.
template <typename Report>
bool Rasterizes(GlContext& ctx, Report report) {
  // An invalid raster position drops the rectangle without a feedback report or an error. In
  // selection mode nothing is reported or drawn either.
  if (!ctx.raster->RasterPositionValid) return false;
  if (ctx.feedback->RenderMode == GL_FEEDBACK) report(ctx, ctx.raster->RasterVertex);
  return ctx.feedback->RenderMode == GL_RENDER;
}

// On a supersampled drawable, a pixel of the image covers all the samples of a pixel of the window.
class ZoomInSamples {
 public:
  // The client's zoom is changed in place, since the drawing code takes it from the context. A
  // zoom of 1.5 at a scale of 2 becomes 3. The old values are saved rather than divided back, so
  // they return exactly.
  explicit ZoomInSamples(GlContext& ctx)
      : transfer_(ctx.pixel->transfer), zoomX_(transfer_.zoomX), zoomY_(transfer_.zoomY) {
    const SupersampleState& supersample = ctx.drawable->supersample;
    if (!supersample.Scaled()) return;
    transfer_.zoomX *= supersample.scale.x;
    transfer_.zoomY *= supersample.scale.y;
  }
  ZoomInSamples(const ZoomInSamples&) = delete;
  ZoomInSamples& operator=(const ZoomInSamples&) = delete;
  ~ZoomInSamples() {
    transfer_.zoomX = zoomX_;
    transfer_.zoomY = zoomY_;
  }

 private:
  PixelTransferState& transfer_;
  float zoomX_;
  float zoomY_;
};

// Validation may put a layer's entry in place of any of these three, so after one they start again through the table.
void PixDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The argument checks are left to PixDrawImage; `false` tells it that the pixels are still in
  // the client's own layout.
  if (CoreValidateSoftwareIfPending(ctx)) return ctx.immediate->glDrawPixels(width, height, format, type, pixels);
  PixDrawImage(ctx, width, height, format, type, pixels, false);
}

void PixReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (CoreValidateSoftwareIfPending(ctx)) return ctx.immediate->glReadPixels(x, y, width, height, format, type, pixels);

  // The checks stop at the first failure, so a call records at most one error and never reaches
  // the procedure with bad arguments.
  if (width < 0 || height < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (const GLenum error = CheckReadFormat(ctx, format)) return IcdSetGlError(error);
  if (const GLenum error = CheckType(format, type, GL_INVALID_OPERATION)) return IcdSetGlError(error);
  ctx.commandProcs->ReadPixelsProc(ctx, x, y, width, height, format, type, pixels);
}

void PixCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (CoreValidateSoftwareIfPending(ctx)) return ctx.immediate->glCopyPixels(x, y, width, height, type);

  if (width < 0 || height < 0) return IcdSetGlError(GL_INVALID_VALUE);
  const GLenum format = CopiedFormat(ctx, type);
  if (const GLenum error = CheckReadFormat(ctx, format)) return IcdSetGlError(error);
  // Feedback is reported before IndexAsColor is looked at, so a context with a nonzero value still
  // reports the copy but draws nothing.
  if (!Rasterizes(ctx, ctx.commandProcs->FeedbackCopyPixels) || ctx.IndexAsColor != 0) return;
  // The object must outlive the procedure call, as its destructor restores the zoom.
  const ZoomInSamples zoom(ctx);
  ctx.commandProcs->CopyPixelsProc(ctx, x, y, width, height, format);
}

}  // namespace

GLenum PixValidateDrawPixels(const GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type) {
  if (width < 0 || height < 0) return GL_INVALID_VALUE;
  if (const GLenum error = CheckDrawnFormat(ctx, format)) return error;
  return CheckType(format, type, GL_INVALID_ENUM);
}

void PixDrawImage(GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                  bool packed) {
  // The state is prepared first because the checks and the raster position below depend on it.
  // Errors come before the raster position, so bad arguments are reported even when nothing would
  // be drawn.
  if (!CorePrepareSoftwareState(ctx)) return;
  if (const GLenum error = PixValidateDrawPixels(ctx, width, height, format, type)) return IcdSetGlError(error);
  if (!Rasterizes(ctx, ctx.commandProcs->FeedbackDrawPixels)) return;
  const ZoomInSamples zoom(ctx);
  ctx.commandProcs->DrawPixelsProc(ctx, width, height, format, type, pixels, packed);
}

void PixInstallRectangleEntries(DispatchTable& table) {
  table.glDrawPixels = PixDrawPixels;
  table.glReadPixels = PixReadPixels;
  table.glCopyPixels = PixCopyPixels;
}

void PixInstallProcs(GlContext& ctx) {
  // These are the software defaults. The entries look the slots up at each call, so a procedure
  // put in their place takes effect from the next call on.
  ctx.commandProcs->DrawPixelsProc = PixGenericDrawPixels;
  ctx.commandProcs->ReadPixelsProc = PixGenericReadPixels;
  ctx.commandProcs->CopyPixelsProc = PixGenericCopyPixels;
}

}  // namespace zrv::gl
