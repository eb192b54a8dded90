// The last step of drawing an image: a span of values becomes fragments, or goes into the stencil buffer.
#pragma once

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

struct Rect;

// `values` has one for each column of the area, at most kSpanPixels, and is drawn on every row of it.
using SpanRenderer = void (*)(GlContext&, const ImageDescriptor&, const std::byte* values, const Rect& area);

// For spans in the descriptor's destination layout.
SpanRenderer PixPickSpanWriter(const ImageDescriptor& descriptor);

// For spans as the client gave them, with no stage in between; null when the image or the state needs those. Any table
// that the renderer reads is made ready.
SpanRenderer PixPickLookupRenderer(GlContext& ctx, const ImageDescriptor& descriptor);

}  // namespace zrv::gl
