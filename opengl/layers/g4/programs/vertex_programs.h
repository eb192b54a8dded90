// The fixed-function vertex programs of the main set: the IL stream of each generated program, its block bound as the
// set's vertex program, and its constants in the vertex bank; with the light, fog and flush hooks that run beside them.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct FixedFunctionCacheEntry;
struct GlContext;
struct VertexProgramBuilder;

// The VpBuilderCreated and VpBuilderFinished slots: the stream's version words, then END and its block.
void G4VpBuilderCreated(GlContext& ctx, VertexProgramBuilder& builder);
void G4VpBuilderFinished(GlContext& ctx, VertexProgramBuilder& builder);
// The VpUploadCode slot. The generated programs are shared by every context and a block belongs to one library
// context, so the stream is registered again through this context's; equal streams share one block.
void G4VpUploadCode(GlContext& ctx, FixedFunctionCacheEntry& entry);
// False when the library took no block for the stream.
[[nodiscard]] bool G4BindVertexProgramCode(GlContext& ctx, FixedFunctionCacheEntry& entry);
// Answers the result of the last constant upload, 0 when there was none.
uint32_t G4UploadVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry);

// The UpdateTclLighting and UpdateFogStateTcl hooks while the card transforms.
void G4UpdateProgramLighting(GlContext& ctx);
void G4UpdateProgramFog(GlContext& ctx);
// The FlushTclState hook: the pending state of the bound vertex program or shader, while one is in force.
void G4FlushTclState(GlContext& ctx);

}  // namespace zrv::gl
