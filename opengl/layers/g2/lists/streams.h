// What the replays of large nodes share: the streams aimed into the node's buffer, and the framing of their draws.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include "opengl/state/layer_list_slots.h"

namespace zrv::gl {

struct GeometryNode;
struct ListVideoBuffer;
namespace g2 {
struct ArrayStreams;
}

// The draws of a replay, made while the engine reads its vertices from the streams of the node's buffer.
using ListNodeDraws = void (*)(GlContext& ctx, ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first,
                               uint32_t count);

// How a replay frames its draws. `lead`, when given, writes what goes before the input-format and lighting words,
// and returns the lighting-control word that the framing word is made from.
struct ListNodeReplay {
  ListNodeDraws draws = nullptr;
  uint32_t (*lead)(GlContext& ctx, const GeometryNode& node, uint32_t lightControl) = nullptr;
  // The lighting words go back as they were; else the engine is left with those of the lit immediate path.
  bool restoresLighting = false;
};

// The preamble, the streams and the framing of the input format and lighting words around the replay's draws;
// without them (no buffer, the processor's transform, a stream that cannot be had) the node goes through the
// immediate entries.
void G2ReplayNodeFromStreams(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, bool several,
                             const ListNodeReplay& replay, const GeometryNode& node, uint32_t first, uint32_t count);

// Moves every fetched stream of `base` on to the vertex `firstVertex`; constants stay.
void G2AimListStreams(GlContext& ctx, const g2::ArrayStreams& base, uint32_t firstVertex);
void G2SetListStipple(GlContext& ctx, GLenum mode);
// One primitive whose vertices follow one another from the streams' addresses on.
void G2DrawListPrimitive(GlContext& ctx, GLenum mode, uint32_t vertices);

}  // namespace zrv::gl
