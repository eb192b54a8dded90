// The third generation's internal operations draw with a known configuration of the engine: these save the register
// shadows that such an operation overrides, set the operation's values, and put the application's back afterwards.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

struct RenderStateSave {
  std::array<uint32_t, 27> words{};
  bool windowRelative = false;
};
static_assert(sizeof(RenderStateSave::words) == 27 * sizeof(uint32_t));

struct RenderStateFlags {
  bool keepColorMask = false;
  bool depth = false;  // The operation writes depth.
  bool stencil = false;
  bool windowRelative = false;  // Its coordinates are patched with the window's position.
};

void G3SaveRenderState(GlContext& ctx, RenderStateFlags flags, RenderStateSave& save);
uint32_t* G3RestoreRenderState(GlContext& ctx, const RenderStateSave& save);

}  // namespace zrv::gl
