// The vertex engine's input streams, two to a control word and a swizzle word, and the engine's budget of vertex slots
// and controllers.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

namespace zrv::gl {

struct GlContext;

// Appends a stream of an array draw and answers its words per vertex.
uint32_t G3AddVertexStream(GlContext& ctx, uint32_t destination, GLenum type, uint32_t components, bool normalized);
// Marks the last of the streams appended since the list was last ended, packs them two to a word into `control` and
// `swizzle` (the other halves are kept), and empties the list. Answers the index of the last word packed.
uint32_t G3EndVertexStreams(GlContext& ctx, std::span<uint32_t> control, std::span<uint32_t> swizzle);
void G3SetStreamFormat(GlContext& ctx, uint32_t stream, uint32_t format, uint32_t source, uint32_t destination,
                       bool last, bool flagA, bool flagB);
// The output list of the transform path, from the lighting, texture and fog state.
void G3SetupTclOutputStreams(GlContext& ctx);
void G3EmitStreamControl(GlContext& ctx);
void G3EmitVertexEngineControl(GlContext& ctx, uint32_t inputSize, uint32_t outputSize, uint32_t extraSize);

}  // namespace zrv::gl
