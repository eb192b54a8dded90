// The point sprite that clears a rectangle, and where a depth or stencil value of a third-generation buffer lies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

// Writes the point that covers xmin-xmax by ymin-ymax at `depth`, with the point size put back after; answers the
// position behind its 14 words. The colour words matter only to a shader that reads the vertex colour.
uint32_t* G3EmitClearPoint(GlContext& ctx, uint32_t* position, float ymin, float xmin, float ymax, float xmax,
                           float depth, const std::array<uint32_t, 4>& color);
inline constexpr uint32_t kG3ClearPointWords = 14;

// The GetDepthAddress and GetStencilAddress slots, in device coordinates.
std::byte* G3GetDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);

}  // namespace zrv::gl
