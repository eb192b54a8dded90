/*
 * Packs the context's current normal, primary colour or first texture coordinate into raw 32-bit
 * words, and gives an empty value for other stream kinds.
 */
#include "opengl/layers/g3/draw/inline_values.h"

#include <algorithm>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/state/current_state.h"

namespace zrv::gl {
namespace {

template <typename Vector>
InlineValue ValueOf(const Vector& v, uint32_t count) {
  InlineValue value;
  value.count = count;
  // The float's bits are kept, not its number: 1.0f becomes 0x3F800000. The count may not pass
  // four, the room in words; those beyond it stay zero.
  for (uint32_t i = 0; i < count; ++i) value.words[i] = std::bit_cast<uint32_t>(v[i]);
  return value;
}

}  // namespace

InlineValue G3InlineValueOf(const GlContext& ctx, g3::StreamKind kind) {
  const CurrentAttributes& current = *ctx.current;
  switch (kind) {
    case g3::StreamKind::kNormal: return ValueOf(current.normals[0], 3);
    case g3::StreamKind::kColor: return ValueOf(current.color, 4);  // as the program takes it, before colour material
    case g3::StreamKind::kTexCoord0: return ValueOf(current.texCoords[0], 4);
    default: return {};
  }
}

}  // namespace zrv::gl
