// Vertices that the software pipeline has transformed, written into a draw packet for the engine to rasterise, in
// one of the layouts that the layer chooses with its primitive paths.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct SwVertex;

namespace g3 {
// Bits of a vertex layout index; each set of texture coordinates adds 16.
namespace vertex_layout {
inline constexpr uint32_t kSecondary = 0x1;  // Its fourth word is the fog value, when that is sent.
inline constexpr uint32_t kPointSize = 0x2;
inline constexpr uint32_t kFog = 0x4;         // Only with kSecondary.
inline constexpr uint32_t kBackColors = 0x8;  // Only with kSecondary.
inline constexpr uint32_t kPerUnit = 16;
inline constexpr uint32_t kMaxUnits = 8;
inline constexpr uint32_t kCount = kPerUnit * (kMaxUnits + 1);
}  // namespace vertex_layout
}  // namespace g3

// Writes one vertex, with the colours of `colored`, at the write position; the caller has made room and written the
// packet's head.
using G3VertexEmitter = void (*)(GlContext& ctx, const SwVertex& vertex, const SwVertex& colored);

struct G3VertexLayout {
  uint32_t words = 0;  // 0 where no layout is defined.
  G3VertexEmitter emit = nullptr;
};

extern const std::array<G3VertexLayout, g3::vertex_layout::kCount> kG3VertexLayouts;

const G3VertexLayout& G3CurrentVertexLayout(const GlContext& ctx);

// The head of a draw packet of `vertices` vertices of `words` words each, in the primitive of `control`.
void G3PutDrawHead(GlContext& ctx, uint32_t control, uint32_t vertices, uint32_t words);

// One primitive to a packet, for the pipeline's primitive slots.
void G3EmitPoint(GlContext& ctx, SwVertex& vertex);
void G3EmitLine(GlContext& ctx, SwVertex& a, SwVertex& b);
void G3EmitTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);
// Finishes the corners for their colours, then calls the triangle fill procedure.
void G3SetupTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

}  // namespace zrv::gl
