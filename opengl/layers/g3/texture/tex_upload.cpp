/*
 * Moves texture images from processor memory to video memory. The two upload functions walk the
 * levels with a running placement, store it in each level, and call the level's loadProc for the
 * part marked dirty. G3LoadTextureLevel sends a rectangle of one level to wherever that level is
 * currently placed, so placing must come before loading. It describes the copy in a Transfer and
 * then either streams the rows as host data for the blit engine or has the processor write them,
 * tile by tile if need be. Steps between slices and levels come from the layout functions, which
 * also size the memory.
 */
#include "opengl/layers/g3/texture/tex_upload.h"

#include <algorithm>
#include <cstring>

#include "common/boards.h"
#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g3/draw/captured_primitive.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kBlockEdge = 4;
// With 4-byte words this is 65600 bytes, which leaves exactly 65536 for rows after
// kChunkSetUpBytes.
constexpr uint32_t kLargestChunkWords = 16400;
constexpr uint32_t kChunkSetUpBytes = 64;
constexpr uint32_t kShortRowBatch = 16;
// The same room as kChunkSetUpBytes, counted in words: with this much or less free, RowsThatFit
// returns 0.
constexpr uint32_t kSetUpWords = 16;
constexpr uint32_t kAfterUpload = 5;  // written to the host-cache register after host data
constexpr uint32_t kLevelLoaded = 0;

// What a transfer of one level moves: elements of a row, and rows; compressed levels move their blocks as bytes.
struct Transfer {
  uint32_t elementBytes;
  uint32_t x, y, width, rows;  // in elements and rows
  // The rows of the whole level, which bound the clip; the rows above are only those being moved.
  uint32_t levelRows;
  uint32_t strideBytes;  // of the level's image
  uint32_t pitchBytes;   // as the chip addresses the level
  uint32_t blitTiling;
  // Differs from blitTiling for square tiles: the blit gets the micro and square flags together,
  // the processor path the square flag alone.
  uint32_t cpuTiling;

  uint32_t RowBytes() const { return width * elementBytes; }
};

bool IsDxt1(uint32_t code) { return code == TEXEL_DXT1; }
bool IsDxt35(uint32_t code) { return code == TEXEL_DXT3 || code == TEXEL_DXT5; }

Transfer TransferOf(const TextureObject& texture, const TextureLevel& level, int levelIndex, int x, int y, int width,
                    int height) {
  // The clamp keeps the index inside the array of level words.
  const uint32_t offsetWord = G3Texture(texture).levelOffsetWords[std::clamp(levelIndex, 0, kTextureLevels - 1)];
  const uint32_t code = level.texelCode;
  Transfer transfer{};
  if (IsDxt1(code) || IsDxt35(code)) {
    const uint32_t blocks = std::max<uint32_t>(1, static_cast<uint32_t>(level.width) / kBlockEdge);
    const uint32_t blockRows = std::max<uint32_t>(1, static_cast<uint32_t>(level.height) / kBlockEdge);
    // A block row becomes one row of small elements that the blit can carry: a DXT1 block is four
    // elements of 2 bytes, a DXT3 or DXT5 block sixteen of 1. A 64 x 64 DXT1 level moves 16 rows
    // of 64 elements, 128 bytes each. The rectangle is ignored, and x and y stay 0, so compressed
    // levels are sent whole.
    transfer.elementBytes = IsDxt1(code) ? 2 : 1;
    transfer.width = blocks * (IsDxt1(code) ? 4 : 16);
    transfer.rows = transfer.levelRows = blockRows;
  } else {
    transfer.elementBytes = static_cast<uint32_t>(level.bytesPerTexel);
    transfer.x = static_cast<uint32_t>(x);
    transfer.y = static_cast<uint32_t>(y);
    transfer.width = static_cast<uint32_t>(width);
    transfer.rows = static_cast<uint32_t>(height);
    transfer.levelRows = static_cast<uint32_t>(level.height);
  }
  // Stride and pitch describe a full row of the level even when a narrower rectangle moves. The
  // stride has no padding, while the pitch has the chip's.
  const uint32_t rowElements = IsDxt1(code) || IsDxt35(code) ? transfer.width : static_cast<uint32_t>(level.width);
  transfer.strideBytes = rowElements * transfer.elementBytes;
  transfer.pitchBytes = G3ComputeTexturePitch(rowElements, transfer.elementBytes, code, offsetWord);

  const bool macro = level_offset::Macro::Get(offsetWord);
  const LevelTiling mode = level_offset::Tiling::Get(offsetWord);
  const uint32_t micro = mode == LevelTiling::kMicro || mode == LevelTiling::kSquare ? kG3MicroTiled : 0;
  const uint32_t square = mode == LevelTiling::kSquare ? kG3SquareTiled : 0;
  transfer.blitTiling = (macro ? kG3MacroTiled : 0) | micro | square;
  transfer.cpuTiling = (macro ? kG3MacroTiled : 0) | (square ? kG3SquareTiled : micro);
  // Without macro tiling the pitch of these codes is the linear one, so the micro flag must go too
  // or the texels would be tiled against a linear pitch.
  if (IsDxt35(code)) {
    transfer.blitTiling &= ~kG3MicroTiled;
    transfer.cpuTiling &= ~kG3MicroTiled;
  }
  return transfer;
}

// The engine writes memory that the processor reads only where the board allows it.
bool ByProcessor(const GlContext& ctx, const TextureObject& texture, const TextureLevel& level) {
  // Texels wider than 4 bytes have no blit data type, as DataTypeOf ends at 32 bits.
  if (ctx.textureSettings->textureUploadByCpu || level.bytesPerTexel > 4) return true;
  const bool inHostMemory = texture.memory && texture.memory->GetPlacement() == Placement::kProcessorReadable;
  // Without a drawable there is no board to ask, so the processor does the copy.
  return inHostMemory && (ctx.drawable == nullptr || BoardHas(ctx.drawable->adapter->boardId, kBoardNoAgpWrites));
}

// Chosen by size alone: any 2-byte element travels as kRgb565, whatever its real format.
BlitDataType DataTypeOf(uint32_t elementBytes) {
  return elementBytes == 1 ? BlitDataType::k8Bit : elementBytes == 2 ? BlitDataType::kRgb565 : BlitDataType::k32Bit;
}

// Rows of one chunk of host data in a stream with `room` free words; 0 when they do not fit.
uint32_t RowsThatFit(size_t room, const Transfer& transfer, uint32_t remaining) {
  const size_t words = std::min<size_t>(room, kLargestChunkWords);
  // Keeps the unsigned subtraction below from wrapping when there is no room beyond the set-up.
  if (words * kWordBytes <= kChunkSetUpBytes) return 0;
  uint32_t rows = static_cast<uint32_t>((words * kWordBytes - kChunkSetUpBytes) / transfer.RowBytes());
  // Rows under 64 bytes go in multiples of 16 unless the chunk finishes the transfer. With 1000
  // free words and 48-byte rows, 3936 / 48 = 82 rows fit, and 80 are sent if 200 remain. Sixteen
  // rows of any length fill whole words, so no padding falls between such chunks. Fewer than 16
  // round down to 0, and the caller flushes.
  if (transfer.RowBytes() < kChunkSetUpBytes && rows < remaining) rows -= rows % kShortRowBatch;
  return std::min(rows, remaining);
}

// Writes one packet of registers followed by the rows. The caller must pass at least one row, and
// no more than RowsThatFit allowed for the stream's free words.
void WriteChunk(GlContext& ctx, const TextureLevel& level, const Transfer& transfer, const std::byte* source,
                uint32_t firstRow, uint32_t rows) {
  const uint32_t rowBytes = transfer.RowBytes();
  // Host data goes in whole words, so the count rounds up: three rows of 5 bytes are 15 bytes and
  // take 4 words.
  const uint32_t words = (rowBytes * rows + kWordBytes - 1) / kWordBytes;
  PacketWriter out = StreamWriter(ctx);
  uint32_t* const start = out.Position();
  out.Write(blit_control::kRegister,
            blit_control::DataType::With(blit_control::kUpload, DataTypeOf(transfer.elementBytes)));
  out.Write(blit::kDestination, level.videoOffset, transfer.pitchBytes);
  out.Write(blit::kDestinationTiling, transfer.blitTiling);
  // The right edge is the full pitch in elements, not the level's width, so it covers the padded
  // row.
  out.Write(blit::kClip, uint32_t{0}, transfer.pitchBytes / transfer.elementBytes, uint32_t{0}, transfer.levelRows);
  // Column and width sit in the low 16 bits, row and row count in the high 16, so each must be
  // below 65536.
  out.Write(blit::kHostRect, transfer.x | (firstRow << 16), transfer.width | (rows << 16));
  out.Put(PortHeader(blit::kHostData, words));
  const auto setUpWords = static_cast<uint32_t>(out.Position() - start);
  // The recorded range begins at the first register write and includes the data words, which are
  // filled in just after.
  G3RecordCapturedRange(ctx, start, setUpWords + words, g3::CommandRecordKind::kHostBlit);

  uint32_t* data = out.Skip(words);
  // Clears the padding bytes that the copy may leave in the last word. It must come before the
  // copy, or it would wipe texels.
  data[words - 1] = 0;
  auto* into = reinterpret_cast<std::byte*>(data);
  if (rowBytes == transfer.strideBytes) {
    ctx.procs->CopyMemoryBlock(into, source, size_t{rowBytes} * rows);
    return;
  }
  for (uint32_t row = 0; row < rows; ++row) {
    // Packs the rows: the stream holds them back to back, while the source skips the rest of each
    // image row.
    std::memcpy(into + size_t{row} * rowBytes, source + size_t{row} * transfer.strideBytes, rowBytes);
  }
}

// Sends the rectangle in as many chunks as the stream's free space demands. The colour cache is
// flushed before the first chunk, and the host-cache register is written after the last.
void UploadByBlits(GlContext& ctx, const TextureLevel& level, const Transfer& transfer) {
  WriteRegisters(ctx, color_cache::kRegister, color_cache::kFlush);
  const std::byte* source =
      level.image + size_t{transfer.strideBytes} * transfer.y + size_t{transfer.elementBytes} * transfer.x;
  uint32_t row = transfer.y;
  uint32_t remaining = transfer.rows;
  while (remaining > 0) {
    // FreeDwords must be read again after a flush, which is why each attempt asks the cursor anew.
    if (ctx.cursor->FreeDwords() <= kSetUpWords) KifFlushCommandBuffer(ctx);
    uint32_t rows = RowsThatFit(ctx.cursor->FreeDwords(), transfer, remaining);
    if (rows == 0) {
      KifFlushCommandBuffer(ctx);
      rows = RowsThatFit(ctx.cursor->FreeDwords(), transfer, remaining);
      if (rows == 0) return;  // A row that no fresh stream can hold is left to no one; rows are at most 8192 bytes.
    }
    WriteChunk(ctx, level, transfer, source, row, rows);
    source += size_t{transfer.strideBytes} * rows;
    row += rows;
    remaining -= rows;
  }
  WriteRegisters(ctx, host_cache::kRegister, kAfterUpload);
}

void UploadByProcessor(GlContext& ctx, const TextureObject& texture, const TextureLevel& level,
                       const Transfer& transfer) {
  // What has been drawn with the old texels may still be on its way.
  if (texture.memory && texture.memory->inUse == TEXMEM_DIRTY) ctx.procs->FlushForCpuAccess(ctx);
  // Without a processor address there is nowhere to write, and the level is left as it is.
  if (level.videoAddress == nullptr) return;
  const uint32_t e = transfer.elementBytes;
  const std::byte* source = level.image + size_t{transfer.strideBytes} * transfer.y + size_t{e} * transfer.x;
  if (transfer.cpuTiling == 0) {
    std::byte* destination = level.videoAddress + size_t{transfer.pitchBytes} * transfer.y + size_t{e} * transfer.x;
    // When row, stride and pitch are equal there are no gaps on either side, so the rows form one
    // block.
    if (transfer.RowBytes() == transfer.strideBytes && transfer.strideBytes == transfer.pitchBytes) {
      return ctx.procs->CopyMemoryBlock(destination, source, size_t{transfer.strideBytes} * transfer.rows);
    }
    for (uint32_t row = 0; row < transfer.rows; ++row) {
      std::memcpy(destination + size_t{row} * transfer.pitchBytes, source + size_t{row} * transfer.strideBytes,
                  transfer.RowBytes());
    }
    return;
  }
  if (e != 1 && e != 2 && e != 4 && e != 8 && e != 16) return;
  for (uint32_t row = 0; row < transfer.rows; ++row) {
    for (uint32_t column = 0; column < transfer.width; ++column) {
      // The tiled address is computed from base 0, so it is an offset from the level's start. It
      // takes the level's own x and y, while the source pointer has already been moved to the
      // rectangle; moving the destination as well would count them twice.
      const uint32_t offset = G3ComputeTiledAddress(0, e, transfer.pitchBytes / e, transfer.cpuTiling,
                                                    transfer.x + column, transfer.y + row);
      std::memcpy(level.videoAddress + offset, source + size_t{row} * transfer.strideBytes + size_t{column} * e, e);
    }
  }
}

// Offset and address name the same place, for the blit engine and for the processor, and must
// change together.
void Place(TextureLevel& level, VideoPlacement placement) {
  level.videoOffset = placement.offset;
  level.videoAddress = placement.address;
}

void Advance(VideoPlacement& placement, uint32_t bytes) {
  placement.offset += bytes;
  // A null address stays null, so the processor path can still recognise a level that is not
  // mapped.
  if (placement.address) placement.address += bytes;
}

// Bounded by the array only, not by levelCount. A base beyond the last level shows up as last <
// base, which the upload functions test.
int32_t BaseIndex(const TextureObject& texture) { return std::clamp(texture.baseLevel, 0, kTextureLevels - 1); }
int32_t LastIndex(const TextureObject& texture) {
  return std::min({texture.levelCount - 1, texture.maxLevel, kTextureLevels - 1});
}

}  // namespace

void G3LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int levelIndex, int x, int y,
                        int width, int height) {
  const bool compressed = IsDxt1(level.texelCode) || IsDxt35(level.texelCode);
  // An empty rectangle stops only uncompressed levels, as compressed ones are sent whole and never
  // read it.
  if (level.image == nullptr || (!compressed && (width <= 0 || height <= 0))) return;
  HwFlushUnusableStream(ctx);
  const Transfer transfer = TransferOf(texture, level, levelIndex, x, y, width, height);
  // RowBytes and elementBytes are divisors further on, so neither may be 0.
  if (transfer.elementBytes == 0 || transfer.width == 0) return;
  if (ByProcessor(ctx, texture, level)) {
    UploadByProcessor(ctx, texture, level, transfer);
  } else {
    UploadByBlits(ctx, level, transfer);
  }
  WriteRegisters(ctx, texture_slot::kUnitControl, kLevelLoaded);
}

// Each level starts after all the slices of the one before, whichever of them were sent.
void G3UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int32_t base = BaseIndex(texture);
  const int32_t last = LastIndex(texture);
  if (last < base || texture.levels[base] == nullptr) return;
  int widthAlignment = 1;
  int heightAlignment = 1;
  // The base level's alignment serves every level, as it does in G3ComputeTextureSize; a different
  // one here would place levels outside the space that was sized.
  G3GetTextureLayout(ctx, texture, *texture.levels[base], widthAlignment, heightAlignment);

  for (int32_t index = base; index <= last; ++index) {
    TextureLevel* level = texture.levels[index];
    if (level == nullptr) break;
    const uint32_t sliceBytes = G3LevelStepBytes(*level, widthAlignment, heightAlignment);
    // Slices are tight in the image but padded in video memory. With texelCount2D of 4 at 32 bits
    // an image slice is 16 bytes, while a linear 2 x 2 level steps by 8 x 2 x 4 = 64. Hence the
    // two separate steps.
    const size_t imageSliceBytes = static_cast<size_t>(level->texelCount2D) * level->bitsPerTexel / 8;
    const VideoPlacement start = placement;
    std::byte* const firstImage = level->image;
    VideoPlacement slice = start;
    Advance(slice, sliceBytes * static_cast<uint32_t>(level->dirtyZ));
    // The load reads from level.image as if it were a single slice, so the pointer itself is moved
    // along and must be put back after the loop.
    if (level->image) level->image += imageSliceBytes * level->dirtyZ;
    for (int32_t z = level->dirtyZ; z < level->dirtyZ + level->dirtyDepth; ++z) {
      Place(*level, slice);
      CallIfSet(level->loadProc, ctx, texture, *level, index, level->dirtyX, level->dirtyY, level->dirtyWidth,
                level->dirtyHeight);
      if (level->image) level->image += imageSliceBytes;
      Advance(slice, sliceBytes);
    }
    level->image = firstImage;
    level->ResetDirtyRegion();
    // The loop left the level placed at its last dirty slice. It must point at slice 0 again
    // before its offset is set, as that is where the level begins.
    Place(*level, start);
    ctx.layerTextures->SetTextureLevelOffset(ctx, texture, index);
    // Steps over the full depth, not the dirty depth, so the next level lands in the same place on
    // partial uploads.
    Advance(placement, sliceBytes * static_cast<uint32_t>(std::max(level->depth, 1)));
  }
  texture.loadedLevelCount = last - base + 1;
}

// Uploads the faces of a cube map, from face 1 on. All faces of one level lie together, each
// faceBytes after the one before, and then the next level follows.
void G3UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int32_t base = BaseIndex(texture);
  const int32_t last = LastIndex(texture);
  TextureLevel** const first = texture.faceLevels[1];
  if (last < base || first == nullptr || first[base] == nullptr) return;
  TextureLevel** const current = texture.levels;
  int widthAlignment = 1;
  int heightAlignment = 1;
  G3GetTextureLayout(ctx, texture, *first[base], widthAlignment, heightAlignment);

  for (int32_t index = base; index <= last && first[index]; ++index) {
    const uint32_t faceBytes = G3LevelStepBytes(*first[index], widthAlignment, heightAlignment);
    for (int32_t face = 1; face < texture.faceCount; ++face) {
      // Called code gets only the texture and a level index, so texture.levels is pointed at the
      // current face for the time of the calls. The original array is restored after the loops.
      texture.levels = texture.faceLevels[face];
      TextureLevel* level = texture.levels[index];
      if (level == nullptr) continue;
      Place(*level, placement);
      // One offset serves the whole level, that of its first face; the others follow at a fixed
      // step.
      if (face == 1) ctx.layerTextures->SetTextureLevelOffset(ctx, texture, index);
      CallIfSet(level->loadProc, ctx, texture, *level, index, level->dirtyX, level->dirtyY, level->dirtyWidth,
                level->dirtyHeight);
      level->ResetDirtyRegion();
      Advance(placement, faceBytes);
    }
  }
  texture.levels = current;
  texture.loadedLevelCount = last - base + 1;
}

// Copies no texels: it points the base level at the start of the texture's memory and sets its
// offset. A texture without memory gets an empty placement, which clears any earlier address.
void G3FinishTextureLevels(GlContext& ctx, TextureObject& texture) {
  const int32_t base = BaseIndex(texture);
  // A cube map's images hang from its faces' arrays, and the first of those is at index 1.
  TextureLevel** levels = texture.IsCubeMap() ? texture.faceLevels[1] : texture.levels;
  if (levels == nullptr || levels[base] == nullptr) return;
  const bool allocated = texture.memory && texture.memory->HasMemory();
  Place(*levels[base],
        allocated ? VideoPlacement{texture.memory->gpuAddress, texture.memory->cpuAddress.Get()} : VideoPlacement{});
  G3SetTextureLevelOffset(ctx, texture, base);
}

}  // namespace zrv::gl
