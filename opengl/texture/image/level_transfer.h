// Level images as the pixel path sees them.
#pragma once

#include "opengl/base/allocation.h"
#include "opengl/state/texture_region.h"
#include "opengl/texture/span/image_descriptor.h"
#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl {

struct GlContext;
struct TextureLevel;
struct TextureObject;

struct ClientPixels {
  GLenum format;
  GLenum type;
  const void* pixels;
  bool packed = false;  // tightly, whatever the unpack state says
};

// Makes a whole uncompressed level of the current face the descriptor's source, and gives the descriptor its size.
void TexDescribeLevelImage(ImageDescriptor& descriptor, const TextureObject& texture, int level);

// Fill one half of a descriptor with a client image under the pixel-store state, or tightly `packed`.
void PixSetupUnpackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                              GLenum format, GLenum type, const void* pixels, bool packed);
void PixSetupPackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                            GLenum format, GLenum type, void* pixels);

// An object's uploadProc and copyProc.
void TexTransferToLevel(GlContext& ctx, ImageDescriptor& descriptor, TextureObject& texture, int level);
void TexCopyFramebufferToLevel(GlContext& ctx, ImageDescriptor& descriptor, TextureObject& texture, int level);

// Regions count from the first stored texel. This one is the application's image, border and all.
TextureRegion TexWholeImage(const TextureObject& texture, const TextureLevel& level);

// Converts client pixels of the region's size into `destination`, with the pixel transfer.
void TexUnpackInto(GlContext& ctx, TextureObject& texture, int level, const TextureRegion& region,
                   const ClientPixels& client, const DestinationLayout& destination);

// The commonest uploads by far: an image in an uncompressed level's own format and type, or in one that a single
// direct conversion turns into it, which the pixel transfer leaves alone, with rows that follow each other without a
// gap. The pixel path would only copy or convert its pixels in one pass; this does that without building the path,
// marks the level's average out of date, and answers true. False when it does not apply, with nothing done.
bool TexStoreIntoLevel(GlContext& ctx, TextureObject& texture, int level, const TextureRegion& region,
                       const ClientPixels& client);

// A tight image of GL_RGBA bytes.
DestinationLayout TexRgba8Layout(Rgba8* texels, int width, int height);

// A region of a level of the current face, opened for the pixel path to write. The pixel path knows no blocks, so for
// a compressed level it gets the decoded blocks that the region touches, and Commit encodes them again.
class TexelWindow {
 public:
  TexelWindow(GlContext& ctx, TextureObject& texture, int level, const TextureRegion& region);

  // False, with GL_OUT_OF_MEMORY recorded, when the window could not be opened.
  explicit operator bool() const;
  DestinationLayout Layout() const;
  void Commit();

 private:
  std::byte* BlockAt(int y, int z) const;

  GlContext& ctx_;
  TextureObject& texture_;
  TextureLevel& level_;
  TextureRegion region_;
  TextureRegion blocks_;
  OwnedArray<Rgba8> decoded_;
};

}  // namespace zrv::gl
