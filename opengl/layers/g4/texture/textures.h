// The fourth generation's texture procedures: the words of a texture's private record, where its levels lie in video
// memory, and how texels get there.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

namespace g4 {
enum class WrapCode : uint32_t;
}

struct DrawableBuffer;
struct G4TextureData;
struct GlContext;
struct TextureLevel;
struct TextureObject;
struct VideoPlacement;

G4TextureData& G4TextureDataOf(const TextureObject& texture);

g4::WrapCode G4WrapCodeOf(GLenum mode);
void G4SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G4SetTextureMagFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G4SetTextureWrapS(GlContext& ctx, TextureObject& texture, GLenum mode);
void G4SetTextureWrapT(GlContext& ctx, TextureObject& texture, GLenum mode);
void G4SetTextureWrapR(GlContext& ctx, TextureObject& texture, GLenum mode);
void G4ApplyTextureParameters(GlContext& ctx, TextureObject& texture);
void G4SetTextureFormat(GlContext& ctx, TextureObject& texture, int levelIndex);
void G4SetTextureLevelOffset(GlContext& ctx, TextureObject& texture, int levelIndex);
void G4SetTextureLevelRange(GlContext& ctx, TextureObject& texture);

// Bytes of video memory for the levels from the base to the last usable one, the small ones packed into one tail.
uint32_t G4ComputeTextureSize(GlContext& ctx, TextureObject& texture);
void G4LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int levelIndex, int x, int y,
                        int width, int height);
void G4LoadTextureMipChain(GlContext& ctx, TextureObject& texture, VideoPlacement placement);
void G4UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);
void G4UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement);

std::byte* G4GetDepthAddress(GlContext& ctx, const DrawableBuffer& surface, int x, int y);

}  // namespace zrv::gl
