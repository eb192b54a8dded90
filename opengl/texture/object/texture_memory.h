// A texture's copy in video memory.
#pragma once

#include <cstdint>

#include "opengl/state/layer_texture_slots.h"

namespace zrv::gl {

struct FenceRecord;
struct GlContext;
struct TextureObject;

// One of TEXMEM_*.
uint32_t TexMemoryState(const TextureObject& texture);

// Whether the card can sample the video copy as it is.
bool TexIsVideoCopyCurrent(const TextureObject& texture);

// Has the context look at the textures of its units again, if the display has changed since the last call.
void TexCatchUpWithDisplay(GlContext& ctx);

// Gives the object its `memory` record, without any memory.
[[nodiscard]] bool TexCreateImageMemoryRecord(GlContext& ctx, TextureObject& texture);

// For the layers' ValidateBoundTextures slot. False when an enabled unit's texture cannot be had in video memory.
bool TexValidateBoundTextures(GlContext& ctx);

// Prepares the textures in use after their images changed; asks for the full pass when one has no memory. Generic
// validation reaches it through the ValidateTextureResidency procedure.
void TexValidateTextureResidency(GlContext& ctx);

// For their UploadTextureLevels2D slot: lays the current face's levels end to end and loads their dirty regions.
void TexUploadLevels2D(GlContext& ctx, TextureObject& texture, VideoPlacement placement);

// Drops a video copy that holds fewer levels than the filter reads.
void TexDropShortMipChain(GlContext& ctx, TextureObject& texture);

// Makes the level images current, if the card has written the video copy. For whoever reads or changes them.
void TexReadBackIfNewer(GlContext& ctx, TextureObject& texture);

// The same for what the units sample, before the processor textures fragments while the card draws everything else.
void TexReadBackSampledTextures(GlContext& ctx);

// Marks the work so far, for memory that the context stops using. Null when there is none to wait for.
FenceRecord* TexLastUseFence(GlContext& ctx);

// Frees the video copy, whoever has pinned it. A pbuffer's image is left alone.
void TexReleaseVideoMemory(GlContext& ctx, TextureObject& texture);

// Frees the video copy and the record, for an object that is about to go.
void TexDestroyMemoryRecord(GlContext& ctx, TextureObject& texture);

// Computes the generated levels of a texture whose base level has changed, if its filter reads them.
void TexRefreshMipmaps(GlContext& ctx, TextureObject& texture);

// Gives a new object its prepareProc, levelRangeProc and regionChangedProc.
void TexInstallMemoryProcs(const GlContext& ctx, TextureObject& texture);

}  // namespace zrv::gl
