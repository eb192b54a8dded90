// The procedures of the raster position, rectangles, evaluators, bitmaps and pixel rectangles that are in force.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct BitmapRecord;
struct GlContext;
struct SwVertex;

using PositionProc = void (*)(GlContext&, const float* coordinates);
using DrawBitmapProc = void (*)(GlContext&, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                                float yMove, const GLubyte* bitmap);
using UnpackedBitmapProc = void (*)(GlContext&, const BitmapRecord&, const GLubyte* bits);

struct CoreCommandSlots {
  // Commands.
  PositionProc RasterPos2Proc = nullptr;
  PositionProc RasterPos3Proc = nullptr;
  PositionProc RasterPos4Proc = nullptr;
  void (*RectProc)(GlContext&, float ax, float ay, float bx, float by) = nullptr;
  void (*EvalCoord1Proc)(GlContext&, float u) = nullptr;
  void (*EvalCoord2Proc)(GlContext&, float u, float v) = nullptr;
  DrawBitmapProc RasterizeBitmap = nullptr;  // the layer's choice, which the triangle picker puts in force
  UnpackedBitmapProc DrawBitmap = nullptr;
  DrawBitmapProc BitmapProc = nullptr;  // the two that are in force
  UnpackedBitmapProc ActiveDrawBitmap = nullptr;

  // Pixel rectangles.
  void (*DrawPixelsProc)(GlContext&, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                         bool packed) = nullptr;
  void (*ReadPixelsProc)(GlContext&, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                         void* pixels) = nullptr;
  void (*CopyPixelsProc)(GlContext&, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format) = nullptr;

  // Set by the software pipeline: what glDrawPixels and glCopyPixels write, at the raster position, in GL_FEEDBACK
  // mode.
  void (*FeedbackDrawPixels)(GlContext&, SwVertex& rasterPosition) = nullptr;
  void (*FeedbackCopyPixels)(GlContext&, SwVertex& rasterPosition) = nullptr;
};

}  // namespace zrv::gl
