// The current values that a vertex stream reads when its draw brings no array for them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/g3/draw/array_streams.h"

namespace zrv::gl {

struct GlContext;

struct InlineValue {
  std::array<uint32_t, 4> words{};
  uint32_t count = 0;  // 3 for a normal, 4 for a colour or a coordinate; 0 for a kind without a current value.
  std::span<const uint32_t> Words() const { return std::span(words).first(count); }
};

InlineValue G3InlineValueOf(const GlContext& ctx, g3::StreamKind kind);

}  // namespace zrv::gl
