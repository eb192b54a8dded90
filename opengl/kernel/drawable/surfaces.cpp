/*
 * Allocates and frees blocks of video memory that callers hold by handle, and locks application
 * memory for the engine. A request is translated into the memory service's codes, and the reply is
 * written into the caller's structure. A handle of 0 means that nothing is held: the allocating
 * functions clear it before they ask, and the freeing ones clear it as they pass it on. A
 * structure that still owns a block must therefore be freed before it is used for another
 * allocation, or the old handle is lost.
 */
#include "opengl/kernel/drawable/surfaces.h"

#include <optional>
#include <utility>

#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/drawable/tiling_class.h"

namespace zrv::gl {
namespace {

using namespace block_flags;

// Formats that only temporary surfaces have.
constexpr uint32_t kSurfaceAlphaLuminance88 = 16;
constexpr uint32_t kSurfaceTwoChannels16 = 25;

constexpr uint32_t kRowAlignment = 256;
constexpr uint32_t kBlockAlignment = 4096;
constexpr uint32_t kWidthGranularity = 32;

// 0 for a format that has none.
uint32_t ElementCodeOf(uint32_t format) {
  switch (format) {
    case kSurfaceRgb332:
    case kSurfaceLuminance8:
    case kSurfaceIndex8: return 8;
    case kSurfaceArgb1555:
    case kSurfaceRgb565:
    case kSurfaceArgb4444:
    case kSurfaceAlphaLuminance88: return 16;
    case kSurfaceArgb8888:
    case kSurfaceTwoChannels16: return 32;
    case kSurfaceArgb16:
    case kSurfaceArgb16Float: return kElementCode4x16;
    case kSurfaceArgb32Float: return kElementCode4x32;
    default: return 0;
  }
}

// The kinds of memory to ask for, in order. Without a fullAnswer there is no second request.
struct MemoryChoice {
  uint32_t first;
  std::optional<QbxStatus> fullAnswer;  // After which the second is tried.
  uint32_t second;
};

// A preference names the one failure that permits the second request; any other failure ends the
// allocation. A value that is no enumerator, such as 1, gives nullopt, and
// KifAllocTemporarySurface then answers false.
std::optional<MemoryChoice> ChoiceFor(SurfaceMemory memory) {
  switch (memory) {
    case SurfaceMemory::kPreferLocal: return MemoryChoice{kLocal, KIF_STATUS_NO_LOCAL_MEMORY, kAnyAgp};
    case SurfaceMemory::kPreferAgp: return MemoryChoice{kAgp, KIF_STATUS_NO_AGP_MEMORY, kLocal | kAgp};
    case SurfaceMemory::kAny: return MemoryChoice{kLocal | kAgp};
  }
  return std::nullopt;
}

// The handle is cleared before the service answers, so a repeated call answers false and cannot
// free the block twice.
bool FreeBlock(KifDevice& device, uint32_t& handle, Timestamp lastUse = 0) {
  return handle != 0 && KifFreeSurfaceMemory(device, std::exchange(handle, 0), lastUse) == KIF_STATUS_OK;
}

uint32_t AccessCodeOf(UserMemoryAccess access) {
  switch (access) {
    case UserMemoryAccess::kEngineWrites: return PoolItemRecord::kEngineWrites;
    case UserMemoryAccess::kEngineReads: return PoolItemRecord::kEngineReads;
    case UserMemoryAccess::kBoth: return PoolItemRecord::kEngineReadsAndWrites;
  }
  return 0;
}

}  // namespace

bool KifAllocTemporarySurface(KifDevice& device, TemporarySurface& surface, SurfaceMemory memory) {
  surface.handle = 0;
  const auto choice = ChoiceFor(memory);
  const uint32_t elementCode = ElementCodeOf(surface.format);
  // Sizes below 1 must stop here, since the casts to unsigned below would turn -1 into 4294967295.
  if (!choice || elementCode == 0 || surface.width <= 0 || surface.height <= 0) return false;

  BlockAllocRequest request{.flags = kMapped | choice->first,
                            .formatCode = surface.format,
                            .tiling = TilingModeOf(surface.tiling),
                            .elementCode = elementCode,
                            .width = static_cast<uint32_t>(surface.width),
                            .height = static_cast<uint32_t>(surface.height),
                            .rowAlignment = kRowAlignment,
                            .blockAlignment = kBlockAlignment,
                            .widthGranularity = kWidthGranularity};
  BlockReply block;
  QbxStatus status = KifAllocSurfaceMemory(device, request, block);
  // An empty fullAnswer equals no status, so kAny asks once. The second request differs from the
  // first only in its flags.
  if (status == choice->fullAnswer) {
    request.flags = kMapped | choice->second;
    status = KifAllocSurfaceMemory(device, request, block);
  }
  if (status != KIF_STATUS_OK) return false;

  surface.handle = block.handle;
  surface.cpuAddress = block.cpuAddress.Get();
  surface.address = block.gpuAddress;
  surface.pitchBytes = static_cast<int32_t>(block.pitch);
  // The row length follows the reply, not the requested width: 512 bytes of 32-bit elements make
  // 512 / 4 = 128 pixels, even for a surface 100 pixels wide.
  surface.pitchPixels = static_cast<int32_t>(block.pitch / (ElementBits(elementCode) / 8));
  // Taken from the reply, as the service may have chosen another tiling than the one asked for.
  surface.tiling = TilingClassOf(block.tiling);
  surface.compressedArea = block.compressed;
  surface.hierarchicalArea = block.hierarchical;
  return true;
}

bool KifFreeTemporarySurface(KifDevice& device, TemporarySurface& surface, Timestamp lastUse) {
  return FreeBlock(device, surface.handle, lastUse);
}

bool KifAllocScratchDword(KifDevice& device, ScratchDword& scratch) {
  const BlockAllocRequest request{.flags = kMapped | kLocal,
                                  .tiling = TilingMode::kLinear,
                                  .elementCode = 32,
                                  .width = 1,
                                  .height = 1,
                                  .blockAlignment = sizeof(uint32_t)};
  BlockReply block;
  scratch.handle = 0;
  if (KifAllocSurfaceMemory(device, request, block) != KIF_STATUS_OK) return false;
  // The word in memory is then written from state, so that both start at the same value.
  scratch = {1, reinterpret_cast<uint32_t*>(block.cpuAddress.Get()), block.gpuAddress, block.handle};
  *scratch.cpuAddress = scratch.state;
  return true;
}

bool KifFreeScratchDword(KifDevice& device, ScratchDword& scratch) { return FreeBlock(device, scratch.handle); }

// The record carries the access, address and length in, and the engine's address, the handle and
// the size out. On failure the handle is 0 but gpuAddress and size keep their old values, so the
// answer must be tested before they are used.
bool KifLockUserMemory(KifDevice& device, UserMemoryRange& range) {
  PoolItemRecord item{
      .access = AccessCodeOf(range.access), .address = reinterpret_cast<uintptr_t>(range.start), .bytes = range.length};
  range.handle = 0;
  if (KifCreatePoolItem(device, item) != KIF_STATUS_OK) return false;
  range.gpuAddress = item.gpuAddress;
  range.handle = item.handle;
  range.size = item.bytes;
  return true;
}

// Answers false for a range that is not locked, without calling the service.
bool KifUnlockUserMemory(KifDevice& device, UserMemoryRange& range) {
  return range.handle != 0 && KifUpdatePoolItem(device, std::exchange(range.handle, 0)) == KIF_STATUS_OK;
}

}  // namespace zrv::gl
