// The texture units' register state: each unit's sampler words from its texture, and the pixel shader that combines
// what the units fetch by the texture environment.
#pragma once

namespace zrv::gl {

struct GlContext;

// The hooks UpdateTextureState and (while the processor transforms) UpdateTclLighting.
void G3UpdateTextureState(GlContext& ctx);
void G3UpdateLightingState(GlContext& ctx);

// Chooses the pixel shader of the fragment state again: the program's, or the texture environment's, built or found
// in the cache and made the one that draws.
void G3ReselectPixelShader(GlContext& ctx);

// Copies what the texture-environment generator reads of the context into its own record, the key among it.
void G3RefreshTexEnvContext(GlContext& ctx);

}  // namespace zrv::gl
