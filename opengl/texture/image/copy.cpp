// Copies from the read buffer into level images.
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/texture/image/specify.h"
#include "opengl/texture/image/subimage.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/rect/clip.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/rect/read_pixels.h"

namespace zrv::gl {
namespace {

struct Copy {
  GLenum target;
  int level;
  // Counted from the first stored texel, border included, so its offsets are not negative.
  TextureRegion stored;
  GLint x;  // in the window
  GLint y;
};

enum class CopiedBy { kNobody, kCard, kProcessor };

// Tries the layer's own copy from the window into video memory. False means that nothing was
// copied and the processor has to do it, as it does for one-dimensional textures, which neither
// hook below takes.
bool CopyWithCard(GlContext& ctx, TextureObject& texture, const Copy& copy, ImageDescriptor& descriptor) {
  const TextureLevel& level = *texture.levels[copy.level];
  const bool feedsMipmaps = texture.generateMipmap && copy.level == texture.baseLevel;
  // Defining the generated levels would throw the video copy away again.
  if (level.compressed || (feedsMipmaps && !texture.faceMipsDefined[FaceOf(copy.target)])) return false;

  const TextureRegion& region = copy.stored;
  // The hooks take offsets as the application counts them, with the border negative: stored x 0 in
  // a level with a border of 1 becomes -1.
  const int xOffset = region.x - level.border;
  const int yOffset = region.y - level.border;
  bool copied = false;
  if (texture.dimensions == 2 && ctx.layerTextures->WriteTextureLevel) {
    copied = ctx.layerTextures->WriteTextureLevel(ctx, texture, descriptor, copy.level, xOffset, yOffset, copy.x,
                                                  copy.y, region.width, region.height);
  } else if (texture.dimensions == 3 && ctx.layerTextures->WriteTextureSlice) {
    copied = ctx.layerTextures->WriteTextureSlice(ctx, texture, descriptor, copy.level, xOffset, yOffset,
                                                  region.z - level.border, copy.x, copy.y, region.width, region.height);
  }
  // The card wrote the base level alone, so the levels generated from it are now out of date.
  if (copied && feedsMipmaps) texture.mipmapsDirty = true;
  return copied;
}

// Sets up source and destination once for both ways of copying, then tries the card before the
// processor. The caller needs to know which of them did it, as each leaves different follow-up
// work.
CopiedBy CopyRegion(GlContext& ctx, TextureObject& texture, const Copy& copy) {
  TexelWindow window(ctx, texture, copy.level, copy.stored);
  if (!window) return CopiedBy::kNobody;

  PixPrepareReadDrawable(ctx);
  ImageDescriptor descriptor;
  PixSetupCopyTexSpans(ctx, descriptor, copy.x, copy.y, copy.stored.width, copy.stored.height);
  descriptor.destination = window.Layout();
  descriptor.dimensionCount = texture.dimensions;
  // With nothing left of the rectangle after clipping, the level keeps its texels and the window
  // is not committed.
  if (!PixClipReadRect(ctx, descriptor)) return CopiedBy::kNobody;
  PixComputeImageStart(descriptor);

  const bool byCard = CopyWithCard(ctx, texture, copy, descriptor);
  if (!byCard) {
    // The processor may write only part of the level, so the texels around it have to be current
    // first.
    TexReadBackIfNewer(ctx, texture);
    texture.copyProc(ctx, descriptor, texture, copy.level);
  }
  window.Commit();
  return byCard ? CopiedBy::kCard : CopiedBy::kProcessor;
}

bool RefusedWithoutDepthBuffer(const GlContext& ctx, GLenum format) {
  // Formats other than depth pass whatever the drawable has.
  return RefusedWith(IsDepthFormat(format) && !ctx.ancillaryFormat->hasDepth ? GL_INVALID_OPERATION : GL_NO_ERROR);
}

TextureObject* TexValidateCopyImageArgs(GlContext& ctx, const ImageArguments& image) {
  // A copy has no client pixels, so the shared checks are given float RGBA or depth without an
  // address. Choosing depth exactly when the internal format is depth satisfies their rule that
  // the two go together.
  const GLenum format = IsDepthFormat(image.internalFormat) ? GL_DEPTH_COMPONENT : GL_RGBA;
  TextureObject* texture = TexValidateImageArgs(ctx, image, {format, GL_FLOAT, nullptr});
  if (!texture) return nullptr;
  // The component counts 1 to 4 pass as internal formats in the shared checks, but a copy has to
  // name a real format.
  const bool isComponentCount = image.internalFormat <= 4;
  if (RefusedWith(IsProxy(texture->targetIndex) || isComponentCount ? GL_INVALID_ENUM : GL_NO_ERROR)) return nullptr;
  return RefusedWithoutDepthBuffer(ctx, format) ? nullptr : texture;
}

void CopyImage(const ImageArguments& image, GLint x, GLint y) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  TextureObject* texture = TexValidateCopyImageArgs(ctx, image);
  // From here on the pointer returned by TexBeginNewImage counts, which is null when the image
  // cannot go ahead.
  if (texture) texture = TexBeginNewImage(ctx, *texture, image, GL_FLOAT);
  if (!texture || !TexUndoAutoCompression(ctx, *texture)) return;

  // Programs copy to the same texture frame after frame, and its video memory can stay.
  const TextureLevel& level = *texture->levels[image.level];
  // Has to be worked out before TexDefineLevel, which gives the level the new shape and format. A
  // 256 by 256 copy into a level of that shape and the same internal format skips the definition.
  const bool keepsStorage = LevelShape::Of(level) == image.shape && level.internalFormat == image.internalFormat;
  if (!keepsStorage) {
    if (!TexDefineLevel(ctx, *texture, image.level, image.internalFormat, image.shape)) return;
    // CopyWithCard reads this flag: while it is false, a copy to the base level of a texture that
    // generates its mipmaps goes through the processor.
    texture->faceMipsDefined[FaceOf(image.target)] = false;
  }

  const CopiedBy copier = CopyRegion(ctx, *texture, {image.target, image.level, TexWholeImage(*texture, level), x, y});
  if (copier == CopiedBy::kCard) return TexMarkTextureChanged(ctx, *texture);
  // If nobody copied, because the rectangle was clipped away for instance, a newly defined level
  // still has to be finished. One that kept its storage has not changed.
  if (copier == CopiedBy::kProcessor || !keepsStorage) TexFinishNewImage(ctx, *texture, image);
}

void CopySubImage(const SubImageArguments& update, GLint x, GLint y) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  TextureObject* bound = TexValidateSubImageArgs(ctx, update, GL_RGBA, GL_FLOAT);
  if (!bound) return;
  TextureObject& texture = TexRunUnbindHook(ctx, *bound);
  // Looked up in the object that the unbind hook returns, not in the one that was bound. The level
  // index was checked by TexValidateSubImageArgs.
  TextureLevel** const face = texture.faceLevels[FaceOf(update.target)];
  const std::optional<TextureRegion> stored = TexCheckSubImageRange(update, *face[update.level]);
  // An empty region ends here too, without an error. The depth test reads the level's own base
  // format, since an update names none.
  if (!stored || RefusedWithoutDepthBuffer(ctx, face[update.level]->baseFormat)) return;

  // CopyRegion and the procedures under it find the level through the current face, so the
  // target's face must be current before they run. The refusals above leave the current face
  // alone.
  texture.levels = face;
  if (!TexUndoAutoCompression(ctx, texture)) return;
  switch (CopyRegion(ctx, texture, {update.target, update.level, *stored, x, y})) {
    case CopiedBy::kProcessor: return TexFinishUpdate(ctx, texture, update, *stored);
    case CopiedBy::kCard:
      // Generated levels, and what the software path samples, are now behind the video copy.
      if (texture.generateMipmap || ctx.path->SoftwareRasterPath) TexMarkTextureEdited(ctx, texture);
      return;
    case CopiedBy::kNobody: return;
  }
}

void TexCopyTexImage1D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                       GLint border) {
  CopyImage({target, level, internalFormat, 1, LevelShape::Of(1, width, 1, 1, border)}, x, y);
}

void TexCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                       GLsizei height, GLint border) {
  CopyImage({target, level, internalFormat, 2, LevelShape::Of(2, width, height, 1, border)}, x, y);
}

void TexCopyTexSubImage1D(GLenum target, GLint level, GLint xOffset, GLint x, GLint y, GLsizei width) {
  CopySubImage({target, level, 1, {.x = xOffset, .width = width}}, x, y);
}

void TexCopyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width,
                          GLsizei height) {
  CopySubImage({target, level, 2, {xOffset, yOffset, 0, width, height, 1}}, x, y);
}

void TexCopyTexSubImage3DEXT(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint zOffset, GLint x, GLint y,
                             GLsizei width, GLsizei height) {
  // A rectangle of the window fills a single slice, hence the depth of 1.
  CopySubImage({target, level, 3, {xOffset, yOffset, zOffset, width, height, 1}}, x, y);
}

}  // namespace

void TexInstallCopyEntries(DispatchTable& table) {
  table.glCopyTexImage1D = TexCopyTexImage1D;
  table.glCopyTexImage2D = TexCopyTexImage2D;
  table.glCopyTexSubImage1D = TexCopyTexSubImage1D;
  table.glCopyTexSubImage2D = TexCopyTexSubImage2D;
  table.glCopyTexSubImage3DEXT = TexCopyTexSubImage3DEXT;
}

}  // namespace zrv::gl
