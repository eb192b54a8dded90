#include "opengl/kernel/drawable/saved_back.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/engine_copy.h"
#include "opengl/state/buffer_access_bits.h"

namespace zrv::gl {
namespace {

// The back buffer's format, private and at the drawable's size, with none of its tile-status areas. A saved block
// that was made for a smaller drawable is described at its own size, so that no copy reaches past it.
DrawableBuffer PrivateLike(const Drawable& drawable, const DrawableBuffer& back, const BlockReply* saved = nullptr) {
  DrawableBuffer copy = back;
  copy.isPrivate = true;
  copy.sharedPartner = nullptr;
  copy.hasCompressedArea = false;
  copy.hasHierarchicalArea = false;
  copy.width = drawable.width;
  copy.height = drawable.height;
  if (saved != nullptr) {
    copy.width = std::min(copy.width, static_cast<int32_t>(saved->width));
    copy.height = std::min(copy.height, static_cast<int32_t>(saved->height));
  }
  return copy;
}

void FreeSaved(Drawable& drawable, DrawableBuffer& saved, BlockReply& block) {
  CallIfSet(drawable.preFree, saved, drawable);
  // A copy still queued would otherwise read the block's next owner.
  KifDrainDirectRing(*drawable.device);
  KifFreeSurfaceMemory(*drawable.device, block.handle);
  block.handle = 0;
}

}  // namespace

QbxStatus KifSaveBufferToSurface(Drawable& drawable, BlockReply& saved) {
  saved = {};
  DrawableBuffer& back = *drawable.backLeft;
  // A block that the display change has already taken holds nothing worth keeping.
  if (!back.HasMemory() || !back.inVideoMemory || back.CheckLost(back, drawable)) return KIF_STATUS_FAILED;

  DrawableBuffer copy = PrivateLike(drawable, back);
  const QbxStatus status =
      KifRequestColourBlock(copy, drawable, {drawable.width, drawable.height}, SW_ACCESS_BACK_LEFT, saved);
  if (status != KIF_STATUS_OK) {
    saved.handle = 0;
    return status;
  }
  // A copy that was only partly made would hand back a picture that is partly another's.
  EngineCopy engine(drawable, back, copy);
  engine.RequireRun();
  if (!KifFillBufferDescriptor(drawable, copy, saved) || !engine.CopyAll()) {
    FreeSaved(drawable, copy, saved);
    return KIF_STATUS_FAILED;
  }
  return status;
}

bool KifRestoreBufferFromSurface(Drawable& drawable, BlockReply& saved) {
  if (saved.handle == 0) return true;
  DrawableBuffer copy = PrivateLike(drawable, *drawable.backLeft, &saved);
  const DrawableBuffer& back = *drawable.backLeft;
  if (KifFillBufferDescriptor(drawable, copy, saved) && back.HasMemory() && back.inVideoMemory) {
    EngineCopy engine(drawable, copy, back);
    engine.RequireRun();
    // The picture is still whole in the block; the copy goes again at the next chance to put it back.
    if (!engine.CopyAll()) return false;
  }
  FreeSaved(drawable, copy, saved);
  return true;
}

void KifDiscardSavedBuffer(Drawable& drawable, BlockReply& saved) {
  if (saved.handle == 0) return;
  DrawableBuffer copy = PrivateLike(drawable, *drawable.backLeft);
  KifFillBufferDescriptor(drawable, copy, saved);
  FreeSaved(drawable, copy, saved);
}

}  // namespace zrv::gl
