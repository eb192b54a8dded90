// The inputs of the array draws that the engine fetches from a vertex stream: which attributes go, from an array or
// from their current value, and the stream-control words that name the engine's input of each.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The SetupArrayFormats slot: lays the inputs out for the state, with the words that a vertex and a draw take.
// Answers the number of inputs.
uint32_t G3LayOutArrayStreams(GlContext& ctx);
void G3SetupArrayFormats(GlContext& ctx);

// Writes the array streams' control and swizzle words when the engine holds others.
void G3EmitArrayStreamControl(GlContext& ctx);

}  // namespace zrv::gl
