// glDrawPixels on the third generation: the image is copied into video memory and drawn as texture 0 of one
// rectangle, through the pixel shader of its transfer operations.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "opengl/base/surface_description.h"
#include "opengl/layers/g3/surface/blit.h"

namespace zrv::gl {

struct GlContext;

// One end of the image along an axis: where it lies in the destination, and the texture coordinate there.
struct ImageEdge {
  float position;
  float coordinate;
};

// An image in video memory, ready to be drawn.
struct ImageDraw {
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  int32_t width = 0;
  int32_t height = 0;
  int32_t texturePitch = 0;  // In texels.
  uint32_t blockAddress = 0;
  SurfaceDescription destination;
  bool depth = false;
  bool stencil = false;
  bool multisampled = false;           // A colour destination whose samples the context's own state does not name.
  ImageEdge left, right, top, bottom;  // The first image column and row are at left and top.
  bool fogged = false;
  float fogFactor = 1.0f;
};

// An image is drawn through the pixel-transfer shader, which takes the place of the texture environment and of any
// fragment program: while either colours the fragments, the processor draws colour images.
bool G3PixelFragmentsTextured(const GlContext& ctx);
// The fragments of a depth image or copy carry the raster position's colour, which the engine's depth draws and
// copies do not write: while the colour mask lets a channel through, the processor draws them.
bool G3DepthFragmentsColorBuffer(const GlContext& ctx);

// Keeps both ends inside [0, limit], moving their coordinates so that the image is cut, not squeezed.
void G3ClampImageAxis(ImageEdge& first, ImageEdge& last, float limit);
// Writes the draw at a position of the caller's, who has made the room.
uint32_t* G3WriteImageDraw(GlContext& ctx, uint32_t* position, const ImageDraw& draw);

// For the DrawPixels slot. False, before anything is written, leaves the image to the software path.
bool G3DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed);

}  // namespace zrv::gl

namespace zrv::gl {

struct ImageDescriptor;

// A colour copy is drawn into each buffer that is drawn, one blit for each.
inline constexpr size_t kMaxCopyTargets = 4;
// The rectangles of a copy: both rectangles name the image's first row first, and the request names the first
// destination. Nothing when the copy is declined.
struct CopyPixelsPlan {
  g3::BlitRequest request;
  bool large = false;     // Drawn in 1:1 sections.
  bool overlaps = false;  // Through a temporary surface.
  std::array<SurfaceDescription, kMaxCopyTargets> destinations{};
  size_t destinationCount = 1;
};
std::optional<CopyPixelsPlan> G3PlanCopyPixels(GlContext& ctx, const ImageDescriptor& copy);

// For the CopyPixels slot: the read buffer's rectangle drawn as the texture of one rectangle at the raster position,
// through a temporary surface when the two overlap. False, before anything is written, leaves it to software.
bool G3CopyPixels(GlContext& ctx, ImageDescriptor& copy);

}  // namespace zrv::gl
