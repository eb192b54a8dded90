// The texture procedures of the first two generations, whose texture units take the same words, and what their
// sampler can take.
#pragma once

namespace zrv::gl {

struct GlContext;
struct TextureObject;

// Puts the procedures that keep a texture's words and its copy in video memory into their slots.
void InstallTextureProcs(GlContext& ctx);

// Whether the sampler can take the texture at all: it has no border, no depth texels, no limits on the levels of
// detail, and a clamp to the border on both axes or on neither. Volumes are the caller's to judge.
bool SamplerTakesTexture(const TextureObject& texture);

}  // namespace zrv::gl
