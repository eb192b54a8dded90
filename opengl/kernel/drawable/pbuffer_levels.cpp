// Which mipmap level of a pbuffer is drawn into.
#include <algorithm>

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

constexpr int32_t kNarrowestColourPitch = 8;

LevelLayout LayoutOf(const PbufferRecord& record, const DrawableBuffer& buffer, int face) {
  const Drawable& drawable = *record.drawable;
  if (drawable.layer->ComputeLevelLayout != nullptr)
    return drawable.layer->ComputeLevelLayout(drawable, buffer, face, record.level);

  // The texture unit reads rows that are as long as the level is wide. Depth follows suit only to make room for levels.
  if (!drawable.mipmapped) {
    const int32_t blockPitch = buffer.blockPitchBytes / buffer.bytesPerPixel;
    return {0, buffer.isDepth ? blockPitch : std::max(record.width, kNarrowestColourPitch), buffer.tiling};
  }
  const MipChain chain(drawable, buffer, record.width, record.height);
  return {chain.OffsetOf(record.level), chain.Width(record.level), buffer.tiling};
}

void ApplyLevel(const PbufferRecord& record, DrawableBuffer& buffer, int face) {
  if (!buffer.HasMemory()) return;
  const LevelLayout layout = LayoutOf(record, buffer, face);
  buffer.width = record.levelWidth;
  buffer.height = record.levelHeight;
  buffer.pitchPixels = layout.pitchPixels;
  buffer.pitchBytes = layout.pitchPixels * buffer.bytesPerPixel;
  buffer.tiling = layout.tiling;
  SetBlockOffset(*record.drawable, buffer, layout.offset);
}

void KifApplyPbufferLevelOffsets(const PbufferRecord& record, DrawableBufferSet& set, int face) {
  for (DrawableBuffer* buffer : {&set.frontLeft, &set.backLeft, &set.backRight, &set.depth})
    ApplyLevel(record, *buffer, face);
  for (DrawableBuffer& aux : set.aux) ApplyLevel(record, aux, face);
  if (set.stencil.sharedPartner != nullptr) {
    KifCopyFromSharedPartner(set.stencil);
  } else {
    ApplyLevel(record, set.stencil, face);
  }
}

// The accumulation buffer is each face's own, since it gets its memory only when it is used.
void BorrowBlocks(DrawableBufferSet& set, const DrawableBufferSet& owner) {
  const DrawableBuffer accum = set.accum;
  set = owner;
  set.accum = accum;
  if (set.stencil.sharedPartner == nullptr) return;
  set.stencil.sharedPartner = &set.depth;
  set.depth.sharedPartner = &set.stencil;
}

}  // namespace

void KifFlushPbufferDrawing(const Drawable& drawable) {
  GlContext* ctx = CurrentContextOrNull();
  if (ctx != nullptr && ctx->drawable == &drawable && ctx->cursor->HoldsDrawing()) KifFlushCommandBuffer(*ctx);
}

void KifLayOutPbuffer(PbufferRecord& record) {
  Drawable& drawable = *record.drawable;
  if (!drawable.renderTexture) return;
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    if (face > 0 && drawable.FacesShareBlocks()) BorrowBlocks(drawable.faces[face], drawable.faces[0]);
    KifApplyPbufferLevelOffsets(record, drawable.faces[face], face);
  }
}

bool KifSelectPbufferMipmapLevel(PbufferRecord& record, int level) {
  Drawable& drawable = *record.drawable;
  if (level < 0 || level >= (drawable.mipmapped ? LevelCountOf(record.width, record.height) : 1)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  KifFlushPbufferDrawing(drawable);
  const bool padded = level > 0 && drawable.layer->ComputeLevelLayout == nullptr;
  const MipChain chain(drawable, *drawable.frontLeft, record.width, record.height);
  record.level = level;
  drawable.width = record.levelWidth = padded ? chain.Width(level) : std::max(record.width >> level, 1);
  drawable.height = record.levelHeight = chain.Height(level);
  KifLayOutPbuffer(record);
  KifInvalidateRenderTargets(drawable);
  return true;
}

}  // namespace zrv::gl
