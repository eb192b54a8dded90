#include "opengl/layers/g4/draw/emitters.h"

#include <bit>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

class WordWriter {
 public:
  explicit WordWriter(uint32_t*& out) : out_(out) {}
  void Put(float value) { *out_++ = std::bit_cast<uint32_t>(value); }
  template <size_t kCount>
  void Put(const std::array<float, kCount>& values, size_t count = kCount) {
    for (size_t i = 0; i < count; ++i) Put(values[i]);
  }

 private:
  uint32_t*& out_;
};

// Straight copies in the order of the format: position, point size, a fog factor that has no secondary colour to
// ride in, colour, secondary colour with the fog factor in its place of alpha, then the coordinate sets.
template <uint32_t kIndex>
void G4EmitVertex(GlContext& ctx, const SwVertex& vertex, Face colors) {
  constexpr uint32_t kCode = kIndex % kEmitCodes;
  constexpr uint32_t kUnits = kIndex / kEmitCodes;
  WordWriter out(ctx.cursor->CommandWritePointer);
  out.Put(vertex.clip);
  if constexpr ((kCode & kEmitPointSize) != 0) out.Put(vertex.pointSize);
  if constexpr ((kCode & kEmitFog) != 0 && (kCode & kEmitSecondary) == 0) out.Put(vertex.fogFactor);
  out.Put(vertex.Primary(colors));
  if constexpr ((kCode & kEmitSecondary) != 0) {
    out.Put(vertex.Secondary(colors), 3);
    if constexpr ((kCode & kEmitFog) != 0) out.Put(vertex.fogFactor);
  }
  const G4ContextState& state = G4(ctx);
  for (uint32_t k = 0; k < kUnits; ++k) out.Put(vertex.texCoord[state.emitTextureUnits[k]]);
}

template <size_t... kIndices>
constexpr auto MakeTable(std::index_sequence<kIndices...>) {
  return std::array<G4VertexEmitter, sizeof...(kIndices)>{G4EmitVertex<kIndices>...};
}

}  // namespace

const std::array<G4VertexEmitter, kEmitCodes*(kG4EmittedUnits + 1)> G4VertexEmitterTable =
    MakeTable(std::make_index_sequence<kEmitCodes*(kG4EmittedUnits + 1)>());

}  // namespace zrv::gl
