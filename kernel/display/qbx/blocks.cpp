/*
 * Computes the size and pitch of surfaces, and keeps the table of blocks with the memory behind
 * them. Create lays out the request, adds an entry to the bucket of its handle and has Place find
 * memory for it. An entry can outlive its memory: LoseLocalMemory empties blocks but leaves them
 * listed, and Place can then be run on them again.
 */
#include "kernel/display/qbx/blocks.h"

#include <algorithm>
#include <bit>

namespace zrv::disp {
namespace {

constexpr uint32_t kRowAlignment = 64;
constexpr uint32_t kTileRowBytes = 256;
constexpr uint32_t kTileRows = 16;
// The 2D engine takes addresses in units of 1 KB and tiles of 2 KB; a page suits both.
constexpr uint32_t kBlockAlignment = 4096;

uint64_t RoundUp(uint64_t value, uint32_t granularity) {
  // Zero means that the client asks for no rounding.
  return granularity == 0 ? value : DivideRoundingUp<uint64_t>(value, granularity) * granularity;
}

}  // namespace

std::optional<SurfaceLayout> LayOutSurface(const BlockAllocRequest& request) {
  const uint32_t bits = ElementBits(request.elementCode);
  if (bits == 0 || request.width == 0 || request.height == 0) return std::nullopt;
  if (request.blockAlignment != 0 && !std::has_single_bit(request.blockAlignment)) return std::nullopt;

  // A single row of bytes is a plain buffer, so it is laid out linearly even if tiling was
  // requested.
  const bool isByteArray = bits == 8 && request.height == 1;
  const bool wholeTiles = request.tiling > TilingMode::kLinear && !isByteArray;
  const bool displayable = request.flags & block_flags::kDisplayable;

  uint64_t pitch = DivideRoundingUp<uint64_t>(RoundUp(request.width, request.widthGranularity) * bits, 8);
  // A linear surface 100 elements wide at 32 bits needs 400 bytes a row, rounded up to 448. With
  // whole tiles it takes 512, and a height of 50 becomes 64 rows, 32768 bytes in all.
  pitch = RoundUp(RoundUp(pitch, request.rowAlignment), wholeTiles || displayable ? kTileRowBytes : kRowAlignment);
  const uint64_t rows = RoundUp(RoundUp(request.height, request.heightGranularity), wholeTiles ? kTileRows : 1);
  // The sums so far are in 64 bits, and a surface whose size exceeds 32 bits is refused here. As
  // there is at least one row, the pitch is no larger than the size and can be narrowed below.
  const auto bytes = CheckedProduct<uint32_t>(pitch, rows);
  if (!bytes) return std::nullopt;

  return SurfaceLayout{.width = request.width,
                       .height = request.height,
                       .elementCode = request.elementCode,
                       .formatCode = request.formatCode,
                       .pitch = static_cast<uint32_t>(pitch),
                       .bytes = *bytes,
                       .alignment = std::max(request.blockAlignment, kBlockAlignment)};
}

Block* BlockTable::Create(uint32_t handle, uint32_t pool, const BlockAllocRequest& request, QbxStatus& status) {
  const auto refuse = [&status](QbxStatus why) {
    status = why;
    return nullptr;
  };
  // The driver keeps no tile-status memory; a client that hears so asks again without it.
  if (request.flags & block_flags::kCompressedDepth) return refuse(KIF_STATUS_NO_COMPRESSED_AREA);
  if (request.flags & block_flags::kHierarchicalDepth) return refuse(KIF_STATUS_NO_HIERARCHICAL_AREA);
  if (request.tiling > TilingMode::kMacroSquareMicro) return refuse(KIF_STATUS_BAD_TILING);

  const auto layout = LayOutSurface(request);
  if (!layout) return refuse(KIF_STATUS_BAD_ARGUMENT);
  Block* block = Bucket(handle).Add(handle, pool, request.flags, *layout);
  if (block == nullptr) return refuse(KIF_STATUS_FAILED);

  status = Place(*block);
  if (status == KIF_STATUS_OK) return block;
  // The entry was added before its memory was sought, so it must go again when there is none.
  Destroy(*block);
  return nullptr;
}

void BlockTable::DestroyPool(uint32_t pool) {
  // Buckets are chosen by handle, so blocks of one pool can be in any of them.
  for (auto& bucket : buckets_) bucket.RemoveIf([pool](const Block& block) { return block.pool == pool; });
}

QbxStatus BlockTable::Place(Block& block) {
  // A block that names neither memory may go to both, local memory first.
  const bool anywhere = !(block.flags & (block_flags::kLocal | block_flags::kAnyAgp));
  const bool mayBeLocal = anywhere || block.flags & block_flags::kLocal;
  const bool mayBeSystem = anywhere || block.flags & block_flags::kAnyAgp;

  // A block that still has memory keeps it and succeeds at once.
  if (!block.memory && mayBeLocal) block.memory = local_.Allocate(block.layout.bytes, block.layout.alignment);
  if (!block.memory && mayBeSystem) block.memory = system_.Allocate(block.layout.bytes, block.layout.alignment);
  if (block.memory) return KIF_STATUS_OK;
  // When both were tried, the status names AGP memory, the last one to fail.
  return mayBeSystem ? KIF_STATUS_NO_AGP_MEMORY : KIF_STATUS_NO_LOCAL_MEMORY;
}

void BlockTable::LoseLocalMemory() {
  for (auto& bucket : buckets_) {
    for (Block& block : bucket) {
      // Blocks in system memory are left alone.
      if (block.memory && &block.memory.Source() == &local_) block.memory = {};
    }
  }
}

}  // namespace zrv::disp
