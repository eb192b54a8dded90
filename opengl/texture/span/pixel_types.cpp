/*
 * Works out how a pixel is divided into elements and how large they are. A packed layout is looked
 * up first, since one packed element holds a whole pixel; otherwise the format gives the count and
 * the type the size.
 */
#include "opengl/texture/span/pixel_types.h"

#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/packed_layouts.h"

namespace zrv::gl {

int32_t PixPackedFieldCount(GLenum type) {
  const PackedLayout* layout = FindPackedLayout(type);
  return layout ? static_cast<int32_t>(layout->FieldCount()) : 0;
}

int32_t PixComponentCount(GLenum format, GLenum type) {
  // GL_RGB in bytes gives 3, in a packed type 1.
  return FindPackedLayout(type) ? 1 : static_cast<int32_t>(ShapeOf(format).components);
}

int32_t PixTypeSize(GLenum type) {
  if (const PackedLayout* layout = FindPackedLayout(type)) return static_cast<int32_t>(layout->bytes);
  switch (type) {
    case GL_BITMAP:
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case kTypeHalf:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4;
    default: return 0;
  }
}

}  // namespace zrv::gl
