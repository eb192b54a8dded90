// What every record through which the CPU reaches a buffer of the current drawable holds.
#pragma once

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

struct SwBufferRecord {
  GlContext* context = nullptr;  // both are set while the record is attached
  DrawableBuffer* buffer = nullptr;

  void (*attach)(SwBufferRecord&, DrawableBuffer&, GlContext&) = nullptr;
  void (*detach)(SwBufferRecord&) = nullptr;
  void (*release)(SwBufferRecord&, GlContext&) = nullptr;
};

}  // namespace zrv::gl
