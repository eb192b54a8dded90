// Where the samples of a pixel lie in a third-generation buffer that keeps 2, 4 or 6 of them side by side, and the
// procedures that the software paths reach such buffers through: addresses, and the copy of a value just written to
// the pixel's other samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;

// The number of samples of each pixel, from the drawable's sample scale.
int32_t G3SampleCount(const Drawable& drawable);

// In coordinates of the drawable: the first sample of a colour pixel, and a depth or stencil pixel's first sample.
std::byte* G3ComputeSampleAddress(const Drawable& drawable, const DrawableBuffer& buffer, int32_t x, int32_t y);
std::byte* G3ComputeSampleDepthAddress(const Drawable& drawable, const DrawableBuffer& buffer, int32_t x, int32_t y);
// Copies the colour at pixel[0] to the pixel's other samples.
void G3ReplicatePixelToSamples(const Drawable& drawable, int32_t x, int32_t y, uint32_t* pixel);

// The slots, in device coordinates: GetPixelAddress, GetDepthAddress and GetStencilAddress, and the hooks that run
// after a colour or a 16-bit or 32-bit depth value was stored at `pixel`.
std::byte* G3GetSupersamplePixelAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);
std::byte* G3GetSupersampleDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);
void G3ReplicateColorWrite(GlContext& ctx, int x, int y, std::byte* pixel);
void G3ReplicateDepth16Write(GlContext& ctx, int x, int y, std::byte* pixel);
void G3ReplicateDepth32Write(GlContext& ctx, int x, int y, std::byte* pixel);

// Validation's choice between those and the plain procedures, and the hooks that a change of multisampling or of
// blending and the alpha test brings.
void G3SelectMultisampleProcs(GlContext& ctx);

}  // namespace zrv::gl
