// Writing single words of the first generation's register shadow, each with its own room check.
#pragma once

#include <utility>

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"

namespace zrv::gl {

// Stores the word in the shadow, and writes it if that is a change.
inline void G1SetRegister(GlContext& ctx, Register target, uint32_t& shadowed, uint32_t value) {
  if (std::exchange(shadowed, value) != value) WriteRegisters(ctx, target, value);
}

// Clears and sets bits of the enables register for a scope.
class [[nodiscard]] G1EnablesOverride {
 public:
  G1EnablesOverride(GlContext& ctx, uint32_t cleared, uint32_t set = 0) : ctx_(ctx), saved_(G1(ctx).shadow.enables) {
    Write((saved_ & ~cleared) | set);
  }
  G1EnablesOverride(const G1EnablesOverride&) = delete;
  G1EnablesOverride& operator=(const G1EnablesOverride&) = delete;
  ~G1EnablesOverride() { Write(saved_); }

 private:
  void Write(uint32_t value) { G1SetRegister(ctx_, g1::enables::kRegister, G1(ctx_).shadow.enables, value); }

  GlContext& ctx_;
  const uint32_t saved_;
};

// The engine would apply the polygon stipple to lines as well.
inline G1EnablesOverride G1WithoutPolygonStipple(GlContext& ctx) { return {ctx, g1::enables::PolygonStipple::kMask}; }

}  // namespace zrv::gl
