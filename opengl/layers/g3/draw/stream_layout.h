// The inputs of the array draws that the engine fetches from a vertex stream: which attributes go, from an array or
// from their current value, and the stream-control words that name the engine's input of each.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/draw/array_streams.h"

namespace zrv::gl {

struct GlContext;

// The SetupArrayFormats slot: lays the inputs out for the state, with the words that a vertex and a draw take.
// Answers the number of inputs.
uint32_t G3LayOutArrayStreams(GlContext& ctx);
void G3SetupArrayFormats(GlContext& ctx);

// The vertex engine's input that each input of the layout is sent to: the fixed-function program's input of its
// attribute, or one after the program's own for an attribute that the program does not read.
std::array<uint8_t, g3::kMaxArrayStreams> G3ArrayStreamDestinations(const GlContext& ctx);

// Writes the array streams' control and swizzle words when the engine holds others.
void G3EmitArrayStreamControl(GlContext& ctx);

}  // namespace zrv::gl
