/*
 * Works out how much video memory a texture takes, gives its levels their addresses there, and
 * moves texels both ways. RowsOf describes a level on the image and the video side, and ForEachRun
 * breaks a region into contiguous copies. G1LoadTextureLevel sends texels through the packet
 * stream where the engine can take them, and the CPU copies whatever rows are left. A level must
 * be placed before it is loaded, since both routes write where Place has pointed it.
 * G1MakeTextureResident goes the other way, from video memory back to the images.
 */
#include "opengl/layers/common/texture_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/boards.h"
#include "opengl/base/call_if_set.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_settings.h"

namespace zrv::gl {
namespace {

using namespace texture_unit;

constexpr int kBlockEdge = 4;
constexpr int kLastFace = kTextureFaceSlots - 1;

// A rectangle of a level, in the bytes and rows of its LevelRows.
struct Region {
  uint32_t firstByte;
  uint32_t firstRow;
  uint32_t bytes;
  uint32_t rows;
};

Region RegionOf(const TextureLevel& level, const LevelRows& shape, int x, int y, int width, int height) {
  // A compressed level is always taken whole, whatever rectangle was asked for. Otherwise x 8 and
  // width 16 at four bytes a texel give first byte 32 and 64 bytes.
  if (level.compressed) return {0, 0, shape.rowBytes, shape.rows};
  const auto bytes = [&](int texels) { return static_cast<uint32_t>(texels * level.bytesPerTexel); };
  return {bytes(x), static_cast<uint32_t>(y), bytes(width), static_cast<uint32_t>(height)};
}

// Calls `move(imageOffset, videoOffset, bytes)` for each part of the region that lies together on both sides.
template <typename Move>
void ForEachRun(const LevelRows& shape, const Region& region, Move move) {
  // A linear region as wide as the pitch has no gaps between its rows, so one move does. With a
  // pitch of 64, three rows from row 2 are 192 bytes at offset 128 on both sides.
  if (shape.video.tiling == 0 && region.bytes == shape.video.pitch) {
    const size_t offset = size_t{region.firstRow} * region.bytes;
    return move(offset, offset, size_t{region.rows} * region.bytes);
  }
  const uint32_t end = region.firstByte + region.bytes;
  for (uint32_t row = region.firstRow; row < region.firstRow + region.rows; ++row) {
    for (uint32_t byte = region.firstByte, run = 0; byte < end; byte += run) {
      // A run ends where the tiling breaks contiguity or where the region ends, whichever comes
      // first.
      run = std::min(shape.video.RunAt(byte), end - byte);
      move(size_t{row} * shape.rowBytes + byte, shape.video.OffsetOf(byte, row), run);
    }
  }
}

// Of one slice or face of the base level.
uint32_t BaseImageBytes(const TextureObject& texture) {
  const int base = BaseLevelOf(texture);
  // Reads the first face, not the current one, so the result does not depend on which face
  // PlaceCubeFaces has made current.
  return RowsOf(texture, *texture.faceLevels[texture.FirstFace()][base], TilingOf(texture, base)).VideoBytes();
}

void Place(TextureLevel& level, VideoPlacement placement, uint32_t offset) {
  // The engine's offset and the CPU's address move together, so that either route writes the same
  // texels.
  level.videoOffset = placement.offset + offset;
  level.videoAddress = placement.address + offset;
}

// Leaves the last face current.
void PlaceCubeFaces(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int base = BaseLevelOf(texture);
  for (int face = 1; face <= kLastFace; ++face) {
    texture.levels = texture.faceLevels[face];
    // Cube faces count from 1 and lie one base image apart: with images of 4096 bytes, face 3
    // starts at 8192.
    Place(*texture.levels[base], placement, (face - 1) * BaseImageBytes(texture));
    face < kLastFace ? ctx.layerTextures->SetCubeFaceOffset(ctx, texture, face)
                     : ctx.layerTextures->SetTextureLevelOffset(ctx, texture, base);
  }
}

bool EngineCanUpload(const GlContext& ctx, const TextureObject& texture) {
  if (ctx.textureSettings->textureUploadByCpu || ctx.drawable == nullptr || !ctx.commands->WillExecute()) return false;
  // A stream that is clipped to a window does not run at all while the window is hidden.
  if (HwIsWindowRelative(ctx)) return false;
  // Memory that the processor can read is a target for the engine only on boards without the
  // kBoardNoAgpWrites trait.
  const bool inHostMemory = texture.memory && texture.memory->GetPlacement() == Placement::kProcessorReadable;
  return !inHostMemory || !BoardHas(ctx.drawable->adapter->boardId, kBoardNoAgpWrites);
}

// Sends a region through the packet stream, in as many packets and streams as that takes.
class HostUpload {
 public:
  // The level and the shape are held by reference and must outlive the upload.
  HostUpload(GlContext& ctx, const TextureLevel& level, const LevelRows& shape)
      : ctx_(ctx), level_(level), shape_(shape), pixelBytes_(level.compressed ? kWordBytes : level.bytesPerTexel) {}

  // Answers the part that is left because the streams have ceased to reach the engine.
  Region Send(Region region) {
    // Asked again for each chunk, because a flush in the loop can leave a stream that will not
    // execute.
    while (region.rows > 0 && ctx_.commands->WillExecute()) {
      const uint32_t rows = RowsThatFit(region);
      // Nothing fits, so a fresh stream is tried. The loop advances only if that one can hold a
      // row, or a whole batch of short rows.
      if (rows == 0) {
        KifFlushCommandBuffer(ctx_);
        continue;
      }
      WriteChunk({region.firstByte, region.firstRow, region.bytes, rows});
      region.firstRow += rows;
      region.rows -= rows;
    }
    // The blitter's writes must leave its cache, and the 2D engine be clean, before later commands
    // use the texels.
    PacketWriter out = ReservePackets(ctx_, SingleRegisterWords(2));
    out.Write(destination_cache::kHostRegister, destination_cache::kFlushAndFree);
    out.Write(wait_until::kRegister, wait_until::k2dClean);
    return region;
  }

 private:
  // Counts every word that WriteChunk writes besides the data, the data packet's header included.
  // The two must change together, since WriteChunk checks no room itself.
  static constexpr size_t kSetUpWords = SingleRegisterWords(2) + 2 * PacketWords(2) + PacketWords(4) + PacketWords(0);
  static constexpr uint32_t kShortRowBatch = 16;

  uint32_t RowsThatFit(const Region& region) const {
    // Raising the free count to the set-up size first keeps the unsigned subtraction from
    // wrapping; a nearly full stream gives 0.
    const size_t words =
        std::min<size_t>(std::max(ctx_.cursor->FreeDwords(), kSetUpWords) - kSetUpWords, kMaxPacketDataWords);
    const auto rows = static_cast<uint32_t>(words * kWordBytes / region.bytes);
    if (rows >= region.rows) return region.rows;
    // Short rows go in multiples of 16 unless the whole rest fits: room for 40 becomes 32, and
    // room for 10 becomes 0, which makes Send flush.
    return region.bytes < kBurstBytes ? AlignDown(rows, kShortRowBatch) : rows;
  }

  BlitDataType DataType() const {
    // Chosen by size alone: every two-byte texel travels as RGB565, whatever its real format.
    return pixelBytes_ == 1 ? BlitDataType::k8Bit : pixelBytes_ == 2 ? BlitDataType::kRgb565 : BlitDataType::k32Bit;
  }

  void WriteChunk(const Region& chunk) {
    // The clip must admit a whole block: one of 16 bytes passes for four 32-bit pixels, even in a
    // compressed level one texel wide.
    const int32_t smallest = level_.compressed ? kBlockEdge : 1;
    const uint32_t words = DivideRoundingUp(chunk.bytes * chunk.rows, kWordBytes);
    PacketWriter out = StreamWriter(ctx_);
    out.Write(blit_control::kRegister, blit_control::kUpload | blit_control::DataType::Encode(DataType()));
    out.Write(blit::kDestination, level_.videoOffset, shape_.video.pitch);
    out.Write(blit::kDestinationTiling, shape_.video.tiling);
    out.Write(blit::kClip, 0, std::max(level_.width, smallest), 0, std::max(level_.height, smallest));
    out.Write(blit::kHostRect, LowXPoint::Encode(chunk.firstByte / pixelBytes_, chunk.firstRow),
              LowXPoint::Encode(chunk.bytes / pixelBytes_, chunk.rows));
    out.Put(PortHeader(blit::kHostData, words));

    uint32_t* data = out.Skip(words);
    // Three rows of 5 bytes fill 15 bytes of four words. Clearing the last word first leaves the
    // padding zero instead of stale. The chunk must not be empty, or the index would wrap.
    data[words - 1] = 0;
    const std::byte* first = level_.image + size_t{chunk.firstRow} * shape_.rowBytes + chunk.firstByte;
    for (size_t row = 0; row < chunk.rows; ++row) {
      // Rows lie packed in the stream, but a full image row apart in the source.
      std::memcpy(reinterpret_cast<std::byte*>(data) + row * chunk.bytes, first + row * shape_.rowBytes, chunk.bytes);
    }
  }

  GlContext& ctx_;
  const TextureLevel& level_;
  const LevelRows& shape_;
  uint32_t pixelBytes_;  // Compressed blocks pass for 32-bit pixels.
};

void StoreRegion(GlContext& ctx, const TextureLevel& level, const LevelRows& shape, const Region& region) {
  // A region without rows copies nothing, so the remainder of a complete upload can be passed here
  // as it is.
  ForEachRun(shape, region, [&](size_t image, size_t video, size_t bytes) {
    ctx.procs->CopyMemoryBlock(level.videoAddress + video, level.image + image, bytes);
  });
}

void ReadBackLevel(const TextureObject& texture, TextureLevel& level, int index) {
  // Without a client image or a CPU mapping there is nothing to copy between.
  if (level.image == nullptr || level.videoAddress == nullptr) return;
  const LevelRows shape = RowsOf(texture, level, TilingOf(texture, index));
  for (size_t slice = 0; slice < static_cast<size_t>(std::max(level.depth, 1)); ++slice) {
    // Slices are spaced differently on the two sides: by the image's own rows here, by the tiled
    // video size below.
    std::byte* images = level.image + slice * shape.rowBytes * shape.rows;
    const std::byte* videos = level.videoAddress + slice * shape.VideoBytes();
    ForEachRun(shape, {0, 0, shape.rowBytes, shape.rows},
               [&](size_t image, size_t video, size_t bytes) { std::memcpy(images + image, videos + video, bytes); });
  }
}

}  // namespace

void G1GetTextureLayout(GlContext&, const TextureObject& texture, const TextureLevel& level, int& minWidth,
                        int& minHeight) {
  const TileLayout layout{.tiling = TilingOf(texture, BaseLevelOf(texture)) & kMicroTiled};
  const int edge = level.compressed ? kBlockEdge : 1;
  // Bits in the smallest pitch over bits in a column of texels. If that pitch were 32 bytes,
  // 16-bit texels would give 256 / 16 = 16.
  minWidth = static_cast<int>(SmallestTexturePitch(layout.tiling)) * 8 / (edge * level.bitsPerTexel);
  minHeight = edge * static_cast<int>(layout.TileRows());
}

uint32_t G1ComputeTextureSize(GlContext&, TextureObject& texture) {
  const int base = BaseLevelOf(texture);
  // A copy, so that halving it below leaves the texture's own level alone.
  TextureLevel level = *texture.faceLevels[texture.FirstFace()][base];
  if (level.depth > 1) return BaseImageBytes(texture) * level.depth;

  // Levels that have not been given yet count too. Only the base level's shape can leave a macro tile half used.
  uint32_t bytes = BaseImageBytes(texture);
  for (int index = base + 1; index <= texture.LastLevel(); ++index) {
    // Rounding up keeps a size from reaching zero: 5 goes to 3, 2, 1 and stays at 1.
    level.width = DivideRoundingUp(level.width, 2);
    level.height = DivideRoundingUp(level.height, 2);
    bytes += RowsOf(texture, level, TilingOf(texture, base) & kMicroTiled).VideoBytes();
  }
  return bytes * (texture.faceCount - texture.FirstFace());
}

void G1FinishTextureLevels(GlContext& ctx, TextureObject& texture) {
  if (texture.memory == nullptr || !texture.memory->HasMemory()) return;
  const VideoPlacement placement{texture.memory->gpuAddress, texture.memory->cpuAddress.Get()};
  if (texture.IsCubeMap()) {
    // PlaceCubeFaces moves the current face along, so the caller's is put back afterwards.
    TextureLevel** const current = texture.levels;
    PlaceCubeFaces(ctx, texture, placement);
    texture.levels = current;
  } else {
    Place(*texture.levels[BaseLevelOf(texture)], placement, 0);
    G1SetTextureLevelOffset(ctx, texture, BaseLevelOf(texture));
  }
}

void G1LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int index, int x, int y, int width,
                        int height) {
  if (width <= 0 || height <= 0) return;
  // Done before the engine is considered, since a flush may turn an unusable stream into one that
  // executes.
  HwFlushUnusableStream(ctx);
  if (!EngineCanUpload(ctx, texture)) return G1CopyTextureLevelByCpu(ctx, texture, level, index, x, y, width, height);
  const LevelRows shape = RowsOf(texture, level, TilingOf(texture, index));
  // Send runs first and answers the rows it could not deliver, which the CPU then stores.
  StoreRegion(ctx, level, shape, HostUpload(ctx, level, shape).Send(RegionOf(level, shape, x, y, width, height)));
}

void G1CopyTextureLevelByCpu(GlContext& ctx, TextureObject& texture, TextureLevel& level, int index, int x, int y,
                             int width, int height) {
  // What has been drawn with the old texels may still be on its way.
  if (texture.memory && texture.memory->inUse == TEXMEM_DIRTY) ctx.procs->FlushForCpuAccess(ctx);
  const LevelRows shape = RowsOf(texture, level, TilingOf(texture, index));
  StoreRegion(ctx, level, shape, RegionOf(level, shape, x, y, width, height));
}

void G1UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int base = BaseLevelOf(texture);
  TextureLevel& level = *texture.levels[base];
  const LevelRows shape = RowsOf(texture, level, TilingOf(texture, base));
  // Only dirty slices are loaded, but each at full width and height: dirtyZ 2 with dirtyDepth 3
  // loads slices 2, 3 and 4.
  for (int z = level.dirtyZ; z < level.dirtyZ + level.dirtyDepth && level.loadProc; ++z) {
    // The copy stands for one slice, with its image and video addresses moved on, so the load
    // procedure can treat it as a 2D level.
    TextureLevel slice = level;
    slice.image += size_t{shape.rowBytes} * shape.rows * z;
    Place(slice, placement, shape.VideoBytes() * z);
    level.loadProc(ctx, texture, slice, base, 0, 0, level.width, level.height);
  }
  Place(level, placement, 0);
  ctx.layerTextures->SetTextureLevelOffset(ctx, texture, base);
  level.ResetDirtyRegion();
}

void G1UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int base = BaseLevelOf(texture);
  TextureLevel** const current = texture.levels;
  const TextureLevel& first = *texture.faceLevels[texture.FirstFace()][base];
  ctx.layerTextures->SetTextureSizeLog2(ctx, texture, first.widthLog2, first.heightLog2);
  PlaceCubeFaces(ctx, texture, placement);
  texture.levels = current;
  for (int face = 1; face <= kLastFace; ++face) {
    TextureLevel& level = *texture.faceLevels[face][base];
    // Each face loads its own dirty rectangle; a face without a load procedure is skipped, yet its
    // region is still reset.
    CallIfSet(level.loadProc, ctx, texture, level, base, level.dirtyX, level.dirtyY, level.dirtyWidth,
              level.dirtyHeight);
    level.ResetDirtyRegion();
  }
}

void G1MakeTextureResident(GlContext& ctx, TextureObject& texture) {
  // Drawing still under way must land before the CPU reads the texels back.
  ctx.procs->FlushForCpuAccess(ctx);
  const int base = BaseLevelOf(texture);
  for (int face = texture.FirstFace(); face < texture.faceCount; ++face) {
    for (int index = base; index < base + LevelsInVideoMemory(texture); ++index) {
      ReadBackLevel(texture, *texture.faceLevels[face][index], index);
    }
  }
  // Set only after the read-back, when the images have caught up with video memory.
  texture.memory->inUse = TEXMEM_RESIDENT;
}

int LevelsInVideoMemory(const TextureObject& texture) {
  // Cube maps and 3D textures keep just the base level there; others count at least one, even
  // before any level is loaded.
  return texture.IsCubeMap() || texture.dimensions == 3 ? 1 : std::max(texture.loadedLevelCount, 1);
}

}  // namespace zrv::gl
