// The forms in which vertices that the software pipeline has finished are sent to the engine.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// A layout is a clip-space position and a primary colour, and then what these bits name, in this order.
namespace window_layout {
inline constexpr uint32_t kSecondary = 0x1;
inline constexpr uint32_t kFog = 0x2;
constexpr uint32_t Unit(uint32_t unit) { return 0x4u << unit; }
inline constexpr uint32_t kCount = 32;
}  // namespace window_layout

// Writes a vertex, in the colours of `colored`, into room that has been reserved in the packet stream.
using WindowVertexProc = void (*)(GlContext&, const SwVertex& vertex, const SwVertex& colored);

struct G1WindowLayout {
  uint32_t format = 0;
  uint32_t words = 0;
  WindowVertexProc emit = nullptr;
};

struct G1SoftwareTransformState {
  const G1WindowLayout& Layout() const { return EmitVertexProcs[EmitVertexFormat]; }

  uint32_t EmitVertexFormat = 0;
  const G1WindowLayout* EmitVertexProcs = nullptr;
};

// Chooses the layout for the textures, fog and secondary colour in use.
void G1SelectWindowLayout(GlContext& ctx);

}  // namespace zrv::gl
