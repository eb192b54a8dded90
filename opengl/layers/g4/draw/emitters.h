// The vertex emitters of vertices that the software pipeline has transformed: each writes one vertex into the command
// stream in a pass-through layout, the clip-space position first. The format index says what the vertex carries: an
// attribute code and the number of texture-coordinate sets.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

inline constexpr uint32_t kEmitSecondary = 0x1;
inline constexpr uint32_t kEmitPointSize = 0x2;
inline constexpr uint32_t kEmitFog = 0x4;
inline constexpr uint32_t kEmitCodes = 8;
// Every coordinate set of the fourth generation can be sent.
inline constexpr uint32_t kG4EmittedUnits = 8;

using G4VertexEmitter = void (*)(GlContext& ctx, const SwVertex& vertex, Face colors);

constexpr uint32_t G4EmitFormatIndex(uint32_t code, uint32_t units) { return code + kEmitCodes * units; }
constexpr uint32_t G4EmitFormatWords(uint32_t index) {
  const uint32_t code = index % kEmitCodes;
  return 8 + 3 * (code & kEmitSecondary) + (code & kEmitPointSize) / kEmitPointSize + (code & kEmitFog) / kEmitFog +
         4 * (index / kEmitCodes);
}

// By format index.
extern const std::array<G4VertexEmitter, kEmitCodes*(kG4EmittedUnits + 1)> G4VertexEmitterTable;

}  // namespace zrv::gl
