// The jobs that the first generation's 3D pipeline does with one screen-aligned quad: clears and filtered copies.
#pragma once

#include <GL/gl.h>

#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g1/state/shadow.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;
struct SurfaceCopyRequest;
struct SurfaceDescription;

void G1Clear(GlContext& ctx, GLbitfield mask);
void G1ClearDepthStencilWithQuad(GlContext& ctx, GLbitfield mask);
void G1ClearWithQuad(GlContext& ctx, GLbitfield mask);
void G1DrawScreenQuad(GlContext& ctx, int x, int y, int width, int height);
bool G1ClearDepthRegionOneShot(Drawable& drawable, const Rect& rect);
bool G1SetColorOffsetOneShot(Drawable& drawable, const DrawableBuffer& buffer);

// A copy that converts, filters and stretches.
uint32_t* G1WriteStretchBlitPackets(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request);
bool G1StretchBlitRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request);
// Without kCopyRestoreState the caller has to flush before anything is drawn.
bool G1EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request);

// Makes unit 0 replace each fragment's colour by a texel of a surface, of which it sees `width` x `height` pixels.
inline constexpr uint32_t kG1SurfaceTextureWords = PacketWords(kWordsOf<texture_unit::SamplerWords, g1::CombineWords>) +
                                                   PacketWords(kWordsOf<texture_unit::RectangleWords>);
void G1WriteSurfaceTexture(PacketWriter out, const SurfaceDescription& surface, int width, int height, uint32_t filter);

template <typename Vertex, size_t kCount>
inline constexpr uint32_t kG1InlineDrawWords = PacketWords(2 + kWordsOf<std::array<Vertex, kCount>>);

template <typename Vertex, size_t kCount>
void G1WriteInlineDraw(PacketWriter out, g1::PrimitiveCode primitive, const std::array<Vertex, kCount>& vertices) {
  out.Command(Opcode::kDrawInline, Vertex::kFormat, g1::primitive_control::Inline(primitive, kCount), vertices);
}

// The vertices of a strip that covers a rectangle, each made by `vertex(x, y)`.
template <typename Coordinate, typename MakeVertex>
auto StripCorners(Coordinate left, Coordinate top, Coordinate right, Coordinate bottom, MakeVertex vertex) {
  return std::array{vertex(left, bottom), vertex(right, bottom), vertex(left, top), vertex(right, top)};
}

}  // namespace zrv::gl
