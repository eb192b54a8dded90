// What a context knows of the processor's access to its drawable's buffers.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;

struct BufferAccessState {
  uint32_t begun = 0;                        // SW_ACCESS_* bits of the buffers that have been begun and not yet ended.
  void (*AfterBegin)(GlContext&) = nullptr;  // Runs when a buffer has been begun; may be null.
  void (*BeforeEnd)(GlContext&) = nullptr;   // The last two belong to the software pipeline's brackets.
  int32_t nestingDepth = 0;
};

}  // namespace zrv::gl
