/*
 * Replaces a box of texels in an existing texture level, from plain client pixels or ready S3TC
 * blocks. The immediate and display-list entries build the same update description and meet in
 * UpdateImage; the compressed 2D entry makes its own checks and joins them at WriteRegion. Checks
 * run first, on the level found by target and index, and WriteRegion then selects the face,
 * changes the texels and ends in TexFinishUpdate, which reports the change.
 */
#include "opengl/texture/image/subimage.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/proc_slots.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

// Goes through faceLevels, not texture.levels, so it finds the right level before WriteRegion has
// selected the face. Nothing is checked here: target and level must already have been validated.
TextureLevel& LevelOf(const TextureObject& texture, const SubImageArguments& update) {
  return *texture.faceLevels[FaceOf(update.target)][update.level];
}

// Offsets must be multiples of the block edge; a size may break the rule only by spanning the
// whole level. With S3TC's edge of 4, width 2 passes in a level 2 wide, but x 4 with width 2 is
// refused in a level 6 wide.
bool CoversWholeBlocks(const TextureRegion& region, const TextureLevel& level) {
  return region.x % kBlockEdge == 0 && region.y % kBlockEdge == 0 &&
         (region.width % kBlockEdge == 0 || region.width == level.width) &&
         (region.height % kBlockEdge == 0 || region.height == level.height);
}

// A plain format gives an empty optional, which equals no texel code, so it answers false. RGB and
// RGBA DXT1 share one code and so pass for each other.
bool TakesBlocks(const TextureLevel& level, GLenum format) {
  return level.compressed && level.border == 0 && TexBlockFormatOf(format) == level.texelCode;
}

// The region covers whole blocks.
void TexReplaceCompressedBlocks(GlContext& ctx, TextureLevel& level, const TextureRegion& region, const void* data) {
  const TexelFormatCode code = level.texelCode;
  // The source rows follow each other without gaps, while rows in the level are a full level width
  // apart. For DXT1, with 8 bytes a block, a region at x 4, y 8, 8 wide in a level 16 wide copies
  // 16 bytes a row, the first to offset 8 + 64 = 72 of its slice.
  const size_t rowBytes = BlockImageBytes(code, region.width, 1);
  const auto* source = static_cast<const std::byte*>(data);
  for (int z = region.z; z < region.z + region.depth; ++z) {
    std::byte* column =
        level.image + z * BlockImageBytes(code, level.width, level.height) + BlockImageBytes(code, region.x, 1);
    for (int y = region.y; y < region.y + region.height; y += kBlockEdge, source += rowBytes) {
      ctx.procs->CopyMemoryBlock(column + BlockImageBytes(code, level.width, y), source, rowBytes);
    }
  }
  // The average was computed from the blocks just overwritten.
  level.averageValid = false;
}

bool LevelTakes(const TextureObject& texture, const TextureLevel& level, const TextureRegion& region, GLenum format) {
  if (IsDxtFormat(format)) return TakesBlocks(level, format) && CoversWholeBlocks(region, level);
  // Depth data goes only into depth levels, and colour data only into colour levels.
  if ((format == GL_DEPTH_COMPONENT) != (level.baseFormat == GL_DEPTH_COMPONENT)) return false;
  // An application that asked for S3TC knows about its blocks.
  const bool knownBlocks = level.compressed && !texture.autoCompressed && texture.dimensions == 2;
  // Levels that the driver compressed by itself take any region, because WriteRegion undoes that
  // compression before it stores plain pixels.
  return !knownBlocks || CoversWholeBlocks(region, level);
}

void WriteRegion(GlContext& ctx, TextureObject& texture, const SubImageArguments& update, const TextureRegion& stored,
                 const ClientPixels& client) {
  // Null data passes all the checks, then leaves the level as it is without an error.
  if (!client.pixels) return;
  // The steps below work on the face in texture.levels, so it has to be selected first.
  texture.levels = texture.faceLevels[FaceOf(update.target)];
  // Has to precede the undoing of compression, which releases the texture's video memory.
  TexReadBackIfNewer(ctx, texture);
  if (IsDxtFormat(client.format)) {
    TexReplaceCompressedBlocks(ctx, LevelOf(texture, update), stored, client.pixels);
  } else {
    // Gives up compression for the whole texture, not just this level. Block data takes the other
    // branch and leaves the texture compressed.
    if (!TexUndoAutoCompression(ctx, texture)) return;
    if (!TexStoreIntoLevel(ctx, texture, update.level, stored, client)) {
      // The fallback when the pixels can't be stored directly: they are unpacked into a window on
      // the region. Without a window the update ends here and no change is reported.
      TexelWindow window(ctx, texture, update.level, stored);
      if (!window) return;
      TexUnpackInto(ctx, texture, update.level, stored, client, window.Layout());
      // Must come before TexFinishUpdate, so that the layers are told only once the texels are in
      // the level.
      window.Commit();
    }
  }
  TexFinishUpdate(ctx, texture, update, stored);
}

void UpdateImage(GlContext& ctx, const SubImageArguments& update, const ClientPixels& client) {
  if (RefusedInsidePrimitive(ctx)) return;
  TextureObject* bound = TexValidateSubImageArgs(ctx, update, client.format, client.type);
  if (!bound) return;
  // It is the application's own image that the region has to fit, not a pbuffer's in its place.
  TextureObject& texture = TexRunUnbindHook(ctx, *bound);
  const TextureLevel& level = LevelOf(texture, update);
  const std::optional<TextureRegion> stored = TexCheckSubImageRange(update, level);
  if (!stored) return;
  // Block alignment is judged on the region as the application gave it; the write uses the one
  // that the range check answered.
  if (!LevelTakes(texture, level, update.region, client.format)) return IcdSetGlError(GL_INVALID_OPERATION);
  WriteRegion(ctx, texture, update, *stored, client);
}

void TexTexSubImage1D(GLenum target, GLint level, GLint x, GLsizei width, GLenum format, GLenum type,
                      const void* pixels) {
  UpdateImage(CurrentContext(), {target, level, 1, {.x = x, .width = width}}, {format, type, pixels});
}

void TexTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                      GLenum type, const void* pixels) {
  UpdateImage(CurrentContext(), {target, level, 2, {x, y, 0, width, height, 1}}, {format, type, pixels});
}

void TexTexSubImage3DEXT(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                         GLsizei depth, GLenum format, GLenum type, const void* pixels) {
  UpdateImage(CurrentContext(), {target, level, 3, {x, y, z, width, height, depth}}, {format, type, pixels});
}

GLenum TexValidateCompressedSubImageArgs(const TextureLevel& level, const TextureRegion& region, GLenum format,
                                         GLsizei imageSize) {
  // Format and alignment are judged before the size. An 8 by 8 DXT1 region is 4 blocks of 8 bytes,
  // so it needs an imageSize of 32.
  if (!TakesBlocks(level, format) || !CoversWholeBlocks(region, level)) return GL_INVALID_OPERATION;
  return IsCompressedImageSize(format, region.width, region.height, imageSize) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

void TexCompressedTexSubImage2DARB(GLenum target, GLint index, GLint x, GLint y, GLsizei width, GLsizei height,
                                   GLenum format, GLsizei imageSize, const void* data) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if ((target != GL_TEXTURE_2D && !IsCubeFace(target)) || !IsDxtFormat(format)) return IcdSetGlError(GL_INVALID_ENUM);
  const SubImageArguments update{target, index, 2, {x, y, 0, width, height, 1}};
  // The command has no pixel type, so unsigned bytes stand in for one.
  TextureObject* bound = TexValidateSubImageArgs(ctx, update, format, GL_UNSIGNED_BYTE);
  if (!bound) return;

  TextureObject& texture = TexRunUnbindHook(ctx, *bound);
  const TextureLevel& level = LevelOf(texture, update);
  // Here the block rules come before the range check, the reverse of UpdateImage, so an update
  // that breaks both reports the block error.
  if (RefusedWith(TexValidateCompressedSubImageArgs(level, update.region, format, imageSize))) return;
  if (const std::optional<TextureRegion> stored = TexCheckSubImageRange(update, level)) {
    WriteRegion(ctx, texture, update, *stored, {format, GL_UNSIGNED_BYTE, data});
  }
}

// No compressed format is defined for one or three dimensions.
template <typename... Parameters>
void RefuseCompressedSubImage(Parameters...) {
  IcdSetGlError(GL_INVALID_ENUM);
}

}  // namespace

void TexFinishUpdate(GlContext& ctx, TextureObject& texture, const SubImageArguments& update, TextureRegion stored) {
  // The layers load compressed levels whole.
  const TextureLevel& level = LevelOf(texture, update);
  // A 4 by 4 change at (4, 4) in a compressed 8 by 8 level is thus reported as the full 8 by 8.
  if (level.compressed) stored = {0, 0, 0, level.width, level.height, level.depth};
  texture.regionChangedProc(ctx, texture, update.level, FaceOf(update.target), stored);
  TexMarkTexelsChanged(ctx, texture);
}

void TexSubImage1DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLsizei width, GLenum format,
                           GLenum type, const void* pixels) {
  // The last value marks the pixels as packed, so the application's current unpack state does not
  // count against them.
  UpdateImage(ctx, {target, level, 1, {.x = x, .width = width}}, {format, type, pixels, true});
}

void TexSubImage2DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                           GLenum format, GLenum type, const void* pixels) {
  UpdateImage(ctx, {target, level, 2, {x, y, 0, width, height, 1}}, {format, type, pixels, true});
}

void TexSubImage3DFromList(GlContext& ctx, GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width,
                           GLsizei height, GLsizei depth, GLenum format, GLenum type, const void* pixels) {
  UpdateImage(ctx, {target, level, 3, {x, y, z, width, height, depth}}, {format, type, pixels, true});
}

void TexInstallSubImageEntries(DispatchTable& table) {
  table.glTexSubImage1D = TexTexSubImage1D;
  table.glTexSubImage2D = TexTexSubImage2D;
  table.glTexSubImage3DEXT = TexTexSubImage3DEXT;
  // The type of each table slot decides the template's parameters, so one body serves both
  // signatures.
  table.glCompressedTexSubImage1DARB = RefuseCompressedSubImage;
  table.glCompressedTexSubImage2DARB = TexCompressedTexSubImage2DARB;
  table.glCompressedTexSubImage3DARB = RefuseCompressedSubImage;
}

}  // namespace zrv::gl
