// The frame buffer as the pixel path meets it: a layout for its spans, access to its buffers, and a reader.
#pragma once

#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

struct Drawable;
struct Rect;

// The format of the buffer that pixels of this format are drawn into or read from: GL_RGBA, GL_COLOR_INDEX,
// GL_DEPTH_COMPONENT or GL_STENCIL_INDEX.
GLenum PixBufferFormatFor(const GlContext& ctx, GLenum format);

// Describes that buffer's spans: indices are integers, colours and depths floats. With `wholeDepths` the caller would
// rather have depths in the high bits of an integer, which loses nothing; they are, unless the transfer changes them.
void PixDescribeSpans(const GlContext& ctx, ImageLayout& layout, GLenum bufferFormat, bool wholeDepths);

// How far a stored depth lies below the top of such an integer.
int32_t PixWholeDepthShift(const SwDepthBufferRecord& depth);

// SW_ACCESS_* bits of the buffers that drawing and reading touch.
uint32_t PixDrawAccessMask(const GlContext& ctx, GLenum bufferFormat);
uint32_t PixReadAccessMask(const GlContext& ctx, GLenum bufferFormat);

// Waits for the engine, and gives the processor the buffers of a mask for as long as it lives. The window may have
// changed by the time it is constructed, so clipping comes after it.
class CpuAccess {
 public:
  CpuAccess(GlContext& ctx, uint32_t mask);
  CpuAccess(const CpuAccess&) = delete;
  CpuAccess& operator=(const CpuAccess&) = delete;
  ~CpuAccess();

 private:
  GlContext& ctx_;
  uint32_t mask_;
};

// Has the layer put an area (in device coordinates) of the depth or the stencil buffer into a form that the processor
// understands. Colour buffers always are.
void PixExposeDepthStencil(GlContext& ctx, GLenum bufferFormat, const Rect& area);

// Brings the read drawable's size up to date, and its front buffer if that is read. It may allocate buffers, so it
// comes before clipping and access.
void PixPrepareReadDrawable(GlContext& ctx);

// Reads one buffer of the context's read drawable, inside a CpuAccess. Positions are that drawable's device
// coordinates.
class FramebufferReader {
 public:
  // What a position counts on a supersampled drawable.
  enum class Unit { kPixels, kSamples };

  FramebufferReader(GlContext& ctx, GLenum bufferFormat, Unit unit = Unit::kPixels);
  FramebufferReader(const FramebufferReader&) = delete;
  FramebufferReader& operator=(const FramebufferReader&) = delete;
  ~FramebufferReader();

  // PixExposeDepthStencil for the rectangle that a clipped descriptor reads.
  void Expose(const ImageDescriptor& descriptor) const;

  // Part of a row of that rectangle, in the descriptor's source layout.
  void Read(const ImageDescriptor& descriptor, int32_t row, int32_t first, int32_t count, std::byte* out) const;

  // In frame-buffer units.
  void ReadColors(int32_t x, int32_t y, Color* colors, int32_t count) const;

 private:
  class Redirection;

  void FetchColorBuffer(Unit unit);
  template <typename Value, typename Reader>
  void ReadSamples(int32_t x, int32_t y, int32_t count, std::byte* out, Reader read) const;
  void ReadColorSpan(int32_t x, int32_t y, int32_t count, std::byte* out) const;
  void ReadDepthSpan(GLenum type, int32_t x, int32_t y, int32_t count, std::byte* out) const;

  GlContext& ctx_;
  Drawable& drawable_;
  GLenum format_;
  DrawableBuffer* buffer_ = nullptr;
  bool beganAccess_ = false;    // to a buffer that the context's bracket does not cover
  SwColorBufferRecord colors_;  // the context's record, on `buffer_`
};

// What a clipped descriptor reads, in device coordinates.
Rect PixReadArea(const GlContext& ctx, const ImageDescriptor& descriptor);

}  // namespace zrv::gl
