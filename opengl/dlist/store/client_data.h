// Images and control points that a list keeps: copying them out of client memory, and running their records.
#pragma once

#include <optional>

#include "opengl/dlist/store/record.h"

namespace zrv::gl {

struct GlContext;

struct ClientImage {
  GLsizei width = 1;
  GLsizei height = 1;
  GLsizei depth = 1;
  GLenum format = GL_COLOR_INDEX;
  GLenum type = GL_BITMAP;
  const void* pixels = nullptr;
  bool isVolume = false;  // only then do the unpack state's image height and skipped images apply
};

// When tightly packed. Nothing for a negative size, or for more than a record holds.
std::optional<size_t> DlComputeImageSize(const ClientImage& image);

// Copies the image under the context's unpack state, into rows without gaps and bitmaps with the high bit first.
void DlUnpackImage(const GlContext& ctx, const ClientImage& image, std::byte* destination);

void DlExecBitmap(GlContext& ctx, const ListRecord& record);
void DlExecPolygonStipple(GlContext& ctx, const ListRecord& record);
void DlExecDrawPixels(GlContext& ctx, const ListRecord& record);
void DlExecTexImage1D(GlContext& ctx, const ListRecord& record);
void DlExecTexImage2D(GlContext& ctx, const ListRecord& record);
void DlExecTexImage3D(GlContext& ctx, const ListRecord& record);
void DlExecTexSubImage1D(GlContext& ctx, const ListRecord& record);
void DlExecTexSubImage2D(GlContext& ctx, const ListRecord& record);
void DlExecTexSubImage3D(GlContext& ctx, const ListRecord& record);
void DlExecMap1(GlContext& ctx, const ListRecord& record);
void DlExecMap2(GlContext& ctx, const ListRecord& record);

}  // namespace zrv::gl
