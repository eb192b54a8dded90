/*
 * Keeps a texture's copy in video memory in step with its level images, using the state in the
 * memory record's inUse field. A changed image goes through regionChangedProc, which notes a dirty
 * box and marks the copy dirty; validation before drawing calls prepareProc, which allocates or
 * uploads as the state demands and then refreshes generated mipmaps. The allocator reaches back
 * through the callbacks in TextureHeapDescriptor to fill a new block or to give one up. Where
 * textures stay in system memory, TexInstallMemoryProcs picks simpler procedures that need no
 * block.
 */
#include "opengl/texture/object/texture_memory.h"

#include <algorithm>
#include <atomic>

#include "opengl/base/call_if_set.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/core/state/validate.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/services/display_epoch.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_region.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/image/mipmaps.h"

namespace zrv::gl {
namespace {

// Both names describe the same inUse field, one for textures and one for the memory record, so
// their values must stay equal.
static_assert(TEXMEM_VIDEO_NEWER == VideoMemoryRecord::kOnlyCopy);

constexpr int kFirstGenerationWithBorders = 4;

bool PredatesDisplayChange(const TextureObject& texture) { return texture.displayEpoch != IcdDisplayEpoch(); }

// Without a record nothing is stored, and TexMemoryState goes on reporting TEXMEM_NONE.
void SetMemoryState(TextureObject& texture, uint32_t state) {
  if (texture.memory) texture.memory->inUse = state;
}

// Covers each slot of each face, in use or not, so the slots must all hold a level. Callers reset
// just before an upload to have whole levels sent, so a reset box has to stand for the full level.
void ResetDirtyRegions(TextureObject& texture) {
  for (TextureLevel** levels : std::span(texture.faceLevels).first(texture.faceCount)) {
    for (TextureLevel* level : std::span(levels, texture.levelSlots)) level->ResetDirtyRegion();
  }
}

// Stops at the first level without a loadProc, and looks at one face for the whole texture. With
// base level 1, last level 5 and no loadProc at level 4, it counts levels 1 to 3 and returns 3.
int32_t CountLoadableLevels(const TextureObject& texture) {
  TextureLevel* const* levels = texture.faceLevels[texture.FirstFace()];
  int32_t end = texture.baseLevel;
  while (end <= texture.LastLevel() && levels[end]->loadProc) ++end;
  return end - texture.baseLevel;
}

void UploadDirtyRegions(GlContext& ctx, TextureObject& texture) {
  const UploadLevelsProc upload = texture.dimensions == 3 ? ctx.layerTextures->UploadTextureLevels3D
                                  : texture.IsCubeMap()   ? ctx.layerTextures->UploadTextureLevelsCube
                                                          : ctx.layerTextures->UploadTextureLevels2D;
  CallIfSet(upload, ctx, texture, VideoPlacement{texture.memory->gpuAddress, texture.memory->cpuAddress.Get()});
  // Counted here so that the number is right whichever upload procedure ran.
  texture.loadedLevelCount = CountLoadableLevels(texture);
  ResetDirtyRegions(texture);
}

// What the allocator calls.

TextureObject& TextureOf(void* key) { return *static_cast<TextureObject*>(key); }

// New memory holds nothing, whatever regions were noted for the old: another process evicts without telling.
void TexUploadAllocated(GlContext& ctx, void* key) {
  TextureObject& texture = TextureOf(key);
  texture.displayEpoch = IcdDisplayEpoch();
  ResetDirtyRegions(texture);
  CallIfSet(ctx.layerTextures->FinishTextureLevels, ctx, texture);
  UploadDirtyRegions(ctx, texture);
}

// Called while the block still holds its contents: newer pixels are read back first, then the
// device must finish with the block, and just then does the state say that it is gone.
void TexLoseVideoMemory(GlContext& ctx, void* key) {
  TextureObject& texture = TextureOf(key);
  // Reading back needs a live context with an acquired command buffer.
  if (!ctx.beingDestroyed && ctx.commands->CommandBufferAcquired) TexReadBackIfNewer(ctx, texture);
  KifWaitVideoMemoryIdle(ctx, texture.memory);
  SetMemoryState(texture, TEXMEM_NONE);
  // Makes generated levels be built again; it has no effect on a texture without generateMipmap.
  texture.mipmapsDirty = true;
}

VideoMemoryRecord* TexGetMemoryRecord(void* key) { return TextureOf(key).memory; }
void TexSetMemoryRecord(void* key, VideoMemoryRecord* record) { TextureOf(key).memory = record; }

// The key in these callbacks is the TextureObject's own address, as AllocateAndUpload passes it,
// and TextureOf casts it back. Passing a pointer of another type would break that cast.
constexpr VideoHeapDescriptor TextureHeapDescriptor{TexUploadAllocated, TexLoseVideoMemory, TexGetMemoryRecord,
                                                    TexSetMemoryRecord};

// Residency.

// The allocator's pin serves one binding; each further unit will take one away when it lets go.
void PinForFurtherUnits(GlContext& ctx, TextureObject& texture) {
  auto bindings = std::ranges::count_if(ctx.textureBindings->boundTextures, [&](const TextureBindings& bound) {
    return bound[texture.targetIndex] == &texture;
  });
  while (--bindings > 0) KifPinVideoMemory(*texture.memory);
}

// Does no upload of its own; that is left to TexUploadAllocated, which the descriptor hands to the
// allocator. On failure no pins are added.
bool AllocateAndUpload(GlContext& ctx, TextureObject& texture) {
  const AllowedMemory allowed{.local = ctx.textureSettings->localTextures,
                              .agp = ctx.textureSettings->localTextures,
                              .processorReadable = ctx.textureSettings->agpTextures};
  const uint32_t size = ctx.layerTextures->ComputeTextureVideoSize(ctx, texture);
  if (!KifAllocVideoMemory(ctx, TextureHeapDescriptor, size, allowed, &texture)) return false;
  PinForFurtherUnits(ctx, texture);
  return true;
}

// Returns the state reached; TEXMEM_NONE tells PrepareForHardware that the hardware cannot sample
// this texture.
uint32_t TexMakeResident(GlContext& ctx, TextureObject& texture) {
  const HardwareLock lock;
  if (!lock) return TEXMEM_NONE;
  // Earlier generations cannot sample borders, so the texture gives up its block and stays with
  // the software path.
  if (texture.hasBorder && ctx.generation < kFirstGenerationWithBorders) {
    TexReleaseVideoMemory(ctx, texture);
    return TEXMEM_NONE;
  }
  // Releasing an ordinary block sets its state to TEXMEM_NONE, so the switch below allocates and
  // uploads afresh.
  if (PredatesDisplayChange(texture)) TexReleaseVideoMemory(ctx, texture);

  // The other states need no upload, and for TEXMEM_VIDEO_NEWER one would overwrite the newer
  // pixels.
  switch (TexMemoryState(texture)) {
    case TEXMEM_NONE:
      if (!AllocateAndUpload(ctx, texture)) return TEXMEM_NONE;
      SetMemoryState(texture, TEXMEM_RESIDENT);
      break;
    case TEXMEM_DIRTY:
      UploadDirtyRegions(ctx, texture);
      SetMemoryState(texture, TEXMEM_RESIDENT);
      break;
  }
  // Runs after the upload so that the hardware can generate from a current base level. It can
  // change the state, which is why the state is read again for the result.
  TexRefreshMipmaps(ctx, texture);
  return TexMemoryState(texture);
}

// Cannot fail, so it never sends the caller to another path.
uint32_t TexMakeResidentSystem(GlContext& ctx, TextureObject& texture) {
  TexRefreshMipmaps(ctx, texture);
  texture.residentFlag = true;
  return TEXMEM_RESIDENT;
}

void TexReleaseSystem(GlContext&, TextureObject& texture) { texture.residentFlag = false; }

// Changes.

bool NeedsNewMipmaps(const TextureObject& texture) {
  // The dirty flag stays set until the texture is used with mipmaps, so repeated changes before
  // that cost one generation.
  return texture.generateMipmap && texture.mipmapsDirty && texture.UsesMipmaps();
}

// A change to a level other than the base leaves generated mipmaps alone.
void TexNoteChangedRegionSystem(GlContext& ctx, TextureObject& texture, int level, int face, const TextureRegion&) {
  if (!texture.generateMipmap || level != texture.baseLevel) return;
  if (TexMemoryState(texture) == TEXMEM_VIDEO_NEWER) SetMemoryState(texture, TEXMEM_DIRTY);
  // The first change to a face generates its levels at once, so that they exist; later changes
  // just set the flag and leave the work to TexRefreshMipmaps.
  if (!std::exchange(texture.faceMipsDefined[face], true)) TexGenerateMipmaps(ctx, texture, level);
  texture.mipmapsDirty = true;
}

// Joins two ranges into the smallest one that covers both, gap included: start 4 size 4 with start
// 10 size 2 gives start 4 size 8. Without keepOld the result is start 10 size 2. The end must be
// worked out before start changes.
void Include(int32_t& start, int32_t& size, int32_t otherStart, int32_t otherSize, bool keepOld) {
  const int32_t end = keepOld ? std::max(start + size, otherStart + otherSize) : otherStart + otherSize;
  start = keepOld ? std::min(start, otherStart) : otherStart;
  size = end - start;
}

void TexNoteChangedRegion(GlContext& ctx, TextureObject& texture, int index, int face, const TextureRegion& region) {
  // The lock keeps another process from taking the memory between the test of the state and its change.
  if (const HardwareLock lock(texture.memory != nullptr); lock) {
    const uint32_t state = TexMemoryState(texture);
    // TEXMEM_NONE needs no box, as a new block is filled with whole levels anyway.
    if (state == TEXMEM_RESIDENT || state == TEXMEM_DIRTY) {
      TextureLevel& level = *texture.faceLevels[face][index];
      // In the resident state the old box is a reset one covering the whole level, so it is
      // replaced; joining with it would upload everything. Once dirty, boxes accumulate.
      Include(level.dirtyX, level.dirtyWidth, region.x, region.width, state == TEXMEM_DIRTY);
      Include(level.dirtyY, level.dirtyHeight, region.y, region.height, state == TEXMEM_DIRTY);
      Include(level.dirtyZ, level.dirtyDepth, region.z, region.depth, state == TEXMEM_DIRTY);
      SetMemoryState(texture, TEXMEM_DIRTY);
    }
  }
  TexNoteChangedRegionSystem(ctx, texture, index, face, region);
}

// The short chain goes first: its release makes the copy no longer current, so prepareProc runs
// and loads the full range. A current copy with fresh mipmaps returns without taking the hardware
// lock.
bool PrepareForHardware(GlContext& ctx, TextureObject& texture) {
  TexDropShortMipChain(ctx, texture);
  if (TexIsVideoCopyCurrent(texture) && !NeedsNewMipmaps(texture)) return true;
  return texture.prepareProc(ctx, texture) != TEXMEM_NONE;
}

}  // namespace

uint32_t TexMemoryState(const TextureObject& texture) { return texture.memory ? texture.memory->inUse : TEXMEM_NONE; }

bool TexIsVideoCopyCurrent(const TextureObject& texture) {
  return TexMemoryState(texture) == TEXMEM_RESIDENT && !PredatesDisplayChange(texture);
}

// Acts once for each change of the epoch, as the exchange stores the new value at the first call
// that sees it.
void TexCatchUpWithDisplay(GlContext& ctx) {
  const uint32_t epoch = IcdDisplayEpoch();
  if (std::exchange(ctx.textureBindings->displayEpoch, epoch) == epoch) return;
  CoreMarkTextureUnitsChanged(ctx, LowBits(ctx.textureUnitCounts->MaxTextureImageUnits));
}

// Returns null when no command buffer is held or the context is going away, without asking for a
// current fence.
FenceRecord* TexLastUseFence(GlContext& ctx) {
  return ctx.commands->CommandBufferAcquired && !ctx.beingDestroyed ? KifCurrentFence(ctx) : nullptr;
}

// The three procedures go together, since a texture that mixed them would track a block that its
// prepareProc never makes. ComputeTextureVideoSize decides because AllocateAndUpload calls it
// unchecked.
void TexInstallMemoryProcs(const GlContext& ctx, TextureObject& texture) {
  const bool systemMemoryTextures =
      ctx.rasterPathSettings->forceSoftware || !ctx.layerTextures->ComputeTextureVideoSize;
  texture.prepareProc = systemMemoryTextures ? TexMakeResidentSystem : TexMakeResident;
  texture.levelRangeProc = systemMemoryTextures ? TexReleaseSystem : TexReleaseVideoMemory;
  texture.regionChangedProc = systemMemoryTextures ? TexNoteChangedRegionSystem : TexNoteChangedRegion;
}

// Overwrites texture.memory, so the texture must not own a record yet. No upload callback is
// passed along, unlike with TextureHeapDescriptor.
bool TexCreateImageMemoryRecord(GlContext& ctx, TextureObject& texture) {
  texture.memory = KifCreateMemoryRecord(ctx, TexLoseVideoMemory, TexSetMemoryRecord, &texture);
  return texture.memory != nullptr;
}

void TexReadBackIfNewer(GlContext& ctx, TextureObject& texture) {
  if (TexMemoryState(texture) != TEXMEM_VIDEO_NEWER || !ctx.layerTextures->ReadBackTextureImage) return;
  const HardwareLock lock;
  if (!lock) return;
  // The older images are better than whatever has taken the block's place.
  if (PredatesDisplayChange(texture) && KifIsVideoMemoryNotResident(ctx, *texture.memory)) {
    // Dirty makes the next prepareProc upload from the level images.
    return SetMemoryState(texture, TEXMEM_DIRTY);
  }
  // The read-back may select other faces through levels, so the caller's choice is put back
  // afterwards.
  TextureLevel** const currentFace = texture.levels;
  ctx.layerTextures->ReadBackTextureImage(ctx, texture);
  texture.levels = currentFace;
  // Both copies now match. The state is tested again so that one changed during the read-back is
  // not overwritten.
  if (TexMemoryState(texture) == TEXMEM_VIDEO_NEWER) SetMemoryState(texture, TEXMEM_RESIDENT);
}

void TexReadBackSampledTextures(GlContext& ctx) {
  for (TextureObject* texture : ctx.unitTextures->unitTexture) {
    if (texture) TexReadBackIfNewer(ctx, *texture);
  }
}

// Gives up the block but keeps the record for a later allocation. A pbuffer's memory is not the
// texture's to free, so that state is left alone.
void TexReleaseVideoMemory(GlContext& ctx, TextureObject& texture) {
  if (!texture.memory) return;
  const HardwareLock lock;
  VideoMemoryRecord& record = *texture.memory;
  if (!lock || record.inUse == TEXMEM_NONE || record.inUse == TEXMEM_PBUFFER) return;

  // The pin count sits in the upper part of state, and the division drops what lies below. If
  // kOnePin were 0x100, a state of 0x302 would give three pins. The count is taken once, before
  // unpinning alters the field.
  for (uint32_t pins = record.state / VideoMemoryRecord::kOnePin; pins > 0; --pins) {
    KifUnpinVideoMemory(record, TexLastUseFence(ctx));
  }
  KifFreeVideoMemory(ctx, record);
  record.inUse = TEXMEM_NONE;
  texture.loadedLevelCount = 0;
}

// The outer lock spans both steps, so no other process can step in between; the release takes the
// lock again inside it.
void TexDestroyMemoryRecord(GlContext& ctx, TextureObject& texture) {
  if (!texture.memory || !ctx.videoMemory->mapping) return;
  const HardwareLock lock;
  TexReleaseVideoMemory(ctx, texture);
  KifDestroyMemoryRecord(ctx, *texture.memory);
}

// With base level 0 and last level 8, nine levels are needed, so a copy with one loaded is
// released whole and the next prepareProc loads the full range.
void TexDropShortMipChain(GlContext& ctx, TextureObject& texture) {
  const int32_t needed = texture.LastLevel() - texture.baseLevel + 1;
  if (texture.UsesMipmaps() && texture.loadedLevelCount < needed) texture.levelRangeProc(ctx, texture);
}

void TexRefreshMipmaps(GlContext& ctx, TextureObject& texture) {
  if (!NeedsNewMipmaps(texture)) return;
  const HardwareLock lock(texture.memory != nullptr);
  // Remembered now because the steps below may release the block, and line by line the end still
  // has to know whether to restore a video copy.
  const bool hadVideoCopy = TexMemoryState(texture) != TEXMEM_NONE;
  const auto inHardware = ctx.layerTextures->GenerateMipmaps;
  if ((hadVideoCopy && inHardware && inHardware(ctx, texture, texture.baseLevel)) ||
      TexMemoryState(texture) == TEXMEM_PBUFFER) {
    texture.mipmapsDirty = false;
    return;
  }

  TexDropShortMipChain(ctx, texture);
  // The computation reads the level images, so newer video pixels must reach them first.
  TexReadBackIfNewer(ctx, texture);
  TexComputeMipmaps(ctx, texture, texture.baseLevel);
  // Must be cleared before prepareProc, which calls this method again and would otherwise recurse
  // without end.
  texture.mipmapsDirty = false;
  if (!hadVideoCopy) return;

  ResetDirtyRegions(texture);
  // If the block was released above, the state stays TEXMEM_NONE so that prepareProc allocates;
  // dirty would make it upload into a block that is gone.
  if (TexMemoryState(texture) != TEXMEM_NONE) SetMemoryState(texture, TEXMEM_DIRTY);
  texture.prepareProc(ctx, texture);
}

// Packs the levels of the current face one after another from placement, which is a copy and so
// can be advanced. Without GetTextureLayout the minimum sizes stay 1.
void TexUploadLevels2D(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  int minWidth = 1;
  int minHeight = 1;
  CallIfSet(ctx.layerTextures->GetTextureLayout, ctx, texture, *texture.levels[texture.baseLevel], minWidth, minHeight);

  texture.loadedLevelCount = 0;
  for (int index = texture.baseLevel; index <= texture.LastLevel() && texture.levels[index]->loadProc; ++index) {
    TextureLevel& level = *texture.levels[index];
    // Stored before the two calls below, so that both can read where the level goes.
    level.videoOffset = placement.offset;
    level.videoAddress = placement.address;
    CallIfSet(ctx.layerTextures->SetTextureLevelOffset, ctx, texture, index);
    level.loadProc(ctx, texture, level, index, level.dirtyX, level.dirtyY, level.dirtyWidth, level.dirtyHeight);
    level.ResetDirtyRegion();
    ++texture.loadedLevelCount;

    // Small levels still take up the minimum size: a 1x1 level with minimums of 4 and 4 bits per
    // texel takes 4 * 4 * 4 / 8 = 8 bytes.
    const uint32_t bytes = std::max(level.width, minWidth) * std::max(level.height, minHeight) * level.bitsPerTexel / 8;
    placement.offset += bytes;
    placement.address += bytes;
  }
}

// After the first failure the remaining textures are no longer prepared, only given their mipmaps.
// When the buffers cannot be reached nothing is prepared and the result stays true, so it reports
// failed preparation and not reachability.
bool TexValidateBoundTextures(GlContext& ctx) {
  const bool buffersAreReachable = HasAllBits(ctx.surfaces->DrawAccessMask, ctx.surfaces->DrawSurfaceMask);
  const uint32_t units = std::min(ctx.features->EnabledUnitLimit, ctx.textureUnitCounts->MaxTextureImageUnits);
  bool ready = true;
  for (TextureObject* texture : std::span(ctx.unitTextures->unitTexture).first(units)) {
    if (!texture) continue;
    if (buffersAreReachable && ready) ready = PrepareForHardware(ctx, *texture);
    // The software path, which draws when the hardware cannot, reads generated levels too.
    if (!buffersAreReachable || !ready) TexRefreshMipmaps(ctx, *texture);
  }
  return ready;
}

// Checks again that the sampled textures still have their blocks, uploading dirty ones on the way.
void TexValidateTextureResidency(GlContext& ctx) {
  const uint32_t units = std::min(ctx.features->EnabledUnitLimit, ctx.textureUnitCounts->MaxTextureImageUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (!texture) continue;
    TexDropShortMipChain(ctx, *texture);
    if (TexMemoryState(*texture) == TEXMEM_DIRTY) texture->prepareProc(ctx, *texture);
    // Read afresh, since the drop or a failed prepareProc can leave no block. That asks for full
    // validation, as there is no memory for the unit's control state to refer to.
    if (TexMemoryState(*texture) == TEXMEM_NONE) {
      ctx.dirty->DirtyB |= DIRTY_FULL;
    } else {
      CallIfSet(ctx.layerValidation->EmitTextureUnitControl, ctx, unit);
    }
  }
}

}  // namespace zrv::gl
