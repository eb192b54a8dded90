// Which mipmap level of a pbuffer is drawn into.
#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/mip_chain.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

// In pixels. A colour buffer 4 pixels wide still gets a pitch of 8.
constexpr int32_t kNarrowestColourPitch = 8;

// Answers the offset, the pitch in pixels and the tiling of one level. A layer with its own
// computation decides alone; the rest is for layers without one.
LevelLayout LayoutOf(const PbufferRecord& record, const DrawableBuffer& buffer, int face, int level) {
  const Drawable& drawable = *record.drawable;
  if (drawable.layer->ComputeLevelLayout != nullptr)
    return drawable.layer->ComputeLevelLayout(drawable, buffer, face, level);

  // The texture unit reads rows that are as long as the level is wide. Depth follows suit only to make room for levels.
  if (!drawable.mipmapped) {
    // Depth keeps the pitch it was allocated with, turned into pixels: 1024 bytes at 4 bytes per
    // pixel make 256.
    const int32_t blockPitch = buffer.blockPitchBytes / buffer.bytesPerPixel;
    return {0, buffer.isDepth ? blockPitch : std::max(record.width, kNarrowestColourPitch), buffer.tiling};
  }
  const MipChain chain(drawable, buffer, record.width, record.height);
  return {chain.OffsetOf(level), chain.Width(level), buffer.tiling};
}

// The size that the drawable has while the level is drawn into.
SIZE LevelSizeOf(const PbufferRecord& record, int level) {
  const Drawable& drawable = *record.drawable;
  // Without the layer's own layout, the smaller levels take the width that the chain gives them,
  // which is also their pitch in LayoutOf. Otherwise the width is halved per level and stops at 1:
  // 256 at level 3 gives 32.
  const bool padded = level > 0 && drawable.layer->ComputeLevelLayout == nullptr;
  const MipChain chain(drawable, *drawable.frontLeft, record.width, record.height);
  return {padded ? chain.Width(level) : std::max(record.width >> level, 1), chain.Height(level)};
}

void ApplyLevel(const PbufferRecord& record, DrawableBuffer& buffer, int face, int level, SIZE size) {
  // Buffers that were never allocated have no block to point into and stay as they are.
  if (!buffer.HasMemory()) return;
  const LevelLayout layout = LayoutOf(record, buffer, face, level);
  buffer.width = size.cx;
  buffer.height = size.cy;
  buffer.pitchPixels = layout.pitchPixels;
  buffer.pitchBytes = layout.pitchPixels * buffer.bytesPerPixel;
  buffer.tiling = layout.tiling;
  SetBlockOffset(*record.drawable, buffer, layout.offset);
}

void KifApplyPbufferLevelOffsets(const PbufferRecord& record, DrawableBufferSet& set, int face) {
  const SIZE size{record.levelWidth, record.levelHeight};
  for (DrawableBuffer* buffer : {&set.frontLeft, &set.backLeft, &set.backRight, &set.depth})
    ApplyLevel(record, *buffer, face, record.level, size);
  for (DrawableBuffer& aux : set.aux) ApplyLevel(record, aux, face, record.level, size);
  // A stencil that shares its memory with depth copies the descriptor, so depth must have been
  // laid out by the loop above.
  if (set.stencil.sharedPartner != nullptr) {
    KifCopyFromSharedPartner(set.stencil);
  } else {
    ApplyLevel(record, set.stencil, face, record.level, size);
  }
}

// The accumulation buffer is each face's own, since it gets its memory only when it is used.
void BorrowBlocks(DrawableBufferSet& set, const DrawableBufferSet& owner) {
  // Set aside because the assignment below overwrites the whole set.
  const DrawableBuffer accum = set.accum;
  set = owner;
  set.accum = accum;
  if (set.stencil.sharedPartner == nullptr) return;
  // The copied pointers still lead into the owner's set. They are turned to this set's own pair,
  // so that later changes to one face do not reach another.
  set.stencil.sharedPartner = &set.depth;
  set.depth.sharedPartner = &set.stencil;
}

}  // namespace

// Does nothing unless the drawable is current on this thread and its commands include drawing.
void KifFlushPbufferDrawing(const Drawable& drawable) {
  GlContext* ctx = CurrentContextOrNull();
  if (ctx != nullptr && ctx->drawable == &drawable && ctx->cursor->HoldsDrawing()) KifFlushCommandBuffer(*ctx);
}

void KifLayOutPbuffer(PbufferRecord& record) {
  Drawable& drawable = *record.drawable;
  // A pbuffer that is no texture keeps the layout from its allocation.
  if (!drawable.renderTexture) return;
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    if (face > 0 && drawable.FacesShareBlocks()) BorrowBlocks(drawable.faces[face], drawable.faces[0]);
    KifApplyPbufferLevelOffsets(record, drawable.faces[face], face);
  }
}

bool KifSelectPbufferMipmapLevel(PbufferRecord& record, int level) {
  Drawable& drawable = *record.drawable;
  // Without mipmaps only level 0 is valid.
  if (level < 0 || level >= (drawable.mipmapped ? LevelCountOf(record.width, record.height) : 1)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  // Comes before any field changes, because the queued commands belong to the level being left.
  KifFlushPbufferDrawing(drawable);
  // The size is derived from the record's width and height, which stay those of level 0, so
  // repeated selections do not add up.
  const SIZE size = LevelSizeOf(record, level);
  // The level and its size are stored before KifLayOutPbuffer, which reads them from the record.
  record.level = level;
  drawable.width = record.levelWidth = size.cx;
  drawable.height = record.levelHeight = size.cy;
  KifLayOutPbuffer(record);
  KifInvalidateRenderTargets(drawable);
  return true;
}

DrawableBuffer KifDescribePbufferLevel(const PbufferRecord& record, const DrawableBuffer& buffer, int face, int level) {
  // Works on a copy with an explicit level, so neither the record nor the selected level changes.
  DrawableBuffer atLevel = buffer;
  ApplyLevel(record, atLevel, face, level, LevelSizeOf(record, level));
  return atLevel;
}

}  // namespace zrv::gl
