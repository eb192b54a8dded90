// glBitmap: fragment by fragment in software, or in blocks through the layer's DrawImageRect.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// Goes with an unpacked bitmap: rows of whole bytes, the bottom one first, the leftmost pixel in the highest bit.
// In a display list that bitmap follows the record.
struct BitmapRecord {
  int32_t width = 0;
  int32_t height = 0;
  float xorig = 0.0f;
  float yorig = 0.0f;
  float xmove = 0.0f;
  float ymove = 0.0f;
  uint32_t reserved[2]{};
};

// For the RasterizeBitmap slot: these take the client's bitmap.
void SwRasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                       float ymove, const GLubyte* bitmap);
void SwRasterizeBitmapTiled(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                            float ymove, const GLubyte* bitmap);

// For the DrawBitmap slot. The first accepts null bits; the second draws those that follow the record.
void SwDrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits);
void SwDrawBitmapRecordTiled(GlContext& ctx, const BitmapRecord& record, const GLubyte* ignored);

// The default PickBitmapProc: where a bitmap's fragments come to no more than a store into a narrow buffer, the
// processor beats the layer.
void SwPickBitmapProc(GlContext& ctx);

}  // namespace zrv::gl
