// The slots through which clears, surfaces and pixel rectangles reach the hardware layer. Those that answer false
// leave the work to the software path.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "opengl/state/context_proc.h"
#include "opengl/state/preferred_pixel_format.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct ImageDescriptor;
struct Rect;
struct SurfaceCopyRequest;
struct SurfaceDescription;

using PixelAddressProc = std::byte* (*)(GlContext&, const DrawableBuffer&, int x, int y);

struct LayerSurfaceSlots {
  // Clears and surfaces.
  void (*Clear)(GlContext&, GLbitfield mask) = nullptr;
  void (*ClearWithQuad)(GlContext&, GLbitfield mask) = nullptr;
  void (*FillBufferRect)(GlContext&, DrawableBuffer&, Drawable&, const Rect&, uint32_t value) = nullptr;
  // Makes a rectangle of the depth and stencil buffers fit for the processor to touch.
  void (*DrawScreenQuad)(GlContext&, int x, int y, int width, int height) = nullptr;
  ContextProc InvalidateFastDepthClear = nullptr;
  void (*ResolveAntialiasBuffer)(GlContext&, DrawableBuffer&) = nullptr;
  void (*EmitBlitSetup)(GlContext&, const SurfaceCopyRequest&) = nullptr;
  bool (*EmitSurfaceCopy)(GlContext&, Drawable&, const SurfaceCopyRequest&) = nullptr;
  PixelAddressProc GetPixelAddress = nullptr;
  PixelAddressProc GetReadPixelAddress = nullptr;
  PixelAddressProc GetDepthAddress = nullptr;
  PixelAddressProc GetStencilAddress = nullptr;
  void (*PixelWrittenHook)(GlContext&, int x, int y, std::byte* address) = nullptr;

  // Pixel rectangles. Those that answer false leave the work to the software path.
  bool (*DrawPixels)(GlContext&, int width, int height, GLenum format, GLenum type, const void* pixels,
                     bool packed) = nullptr;
  bool (*ReadPixels)(GlContext&, int x, int y, int width, int height, GLenum format, GLenum type,
                     void* pixels) = nullptr;
  bool (*CopyPixels)(GlContext&, ImageDescriptor&) = nullptr;
  bool (*DrawTexturedRect)(GlContext&, ImageDescriptor&, const SurfaceDescription& texture, int width, int height,
                           int widthLog2, int heightLog2) = nullptr;
  void (*DrawImageRect)(GlContext&, float left, float right, float top, float bottom, float z, int rowCount,
                        const uint32_t* rows) = nullptr;
  void (*AccumulateRect)(GlContext&, float value) = nullptr;
  PreferredPixelFormat (*GetPreferredPixelFormat)(GlContext&, GLenum format, GLenum type) = nullptr;
};

}  // namespace zrv::gl
