/*
 * Replaces a range of an object buffer's contents with client data. The processor copies it once
 * the buffer's memory is idle, unless a drawable is bound and the memory is not
 * processor-readable; then the data goes into the command stream as 2D blits. The blit path cuts
 * the range at 1024-byte row boundaries, making room in the stream before each piece. Both paths
 * lie between a colour-cache flush and a host-cache write, and the blit path then submits the
 * stream and waits for the buffer.
 */
#include "opengl/layers/g3/surface/buffers.h"

#include <algorithm>
#include <cstring>

#include "opengl/core/objects/object_buffer.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shared_section.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The destination is seen as a surface of 1024-byte rows of bytes.
constexpr uint32_t kRowBytes = 1024;
// The 16 words that WriteBlit puts before the data, headers included.
constexpr uint32_t kBlitSetUpBytes = 64;
constexpr uint32_t kRowsPerBlit = 64;
constexpr uint32_t kAfterUpload = 5;

uint32_t FreeBytes(const GlContext& ctx) { return static_cast<uint32_t>(ctx.cursor->FreeDwords() * kWordBytes); }

void MakeRoom(GlContext& ctx, uint32_t bytes) {
  if (FreeBytes(ctx) < bytes) KifFlushCommandBuffer(ctx);
}

// r rows of w bytes at row address `row` and x position `x`, followed by the data.
void WriteBlit(GlContext& ctx, uint32_t row, uint32_t x, uint32_t width, uint32_t rows, const std::byte* data) {
  // The byte count must not be zero, because the last data word is addressed as words - 1. That
  // word is cleared before the copy so that its padding is defined: 5 bytes take 2 words, and the
  // last 3 bytes stay zero.
  const uint32_t bytes = width * rows;
  const uint32_t words = (bytes + kWordBytes - 1) / kWordBytes;
  PacketWriter out = StreamWriter(ctx);
  out.Write(blit_control::kRegister, blit_control::DataType::With(blit_control::kPixelUpload, BlitDataType::k8Bit));
  out.Write(blit::kDestination, row, kRowBytes);
  out.Write(blit::kDestinationTiling, uint32_t{0});
  out.Write(blit::kClip, uint32_t{0}, kRowBytes, uint32_t{0}, rows);
  out.Write(blit::kHostRect, x, rows << 16 | width);
  out.Put(PortHeader(blit::kHostData, words));
  uint32_t* into = out.Skip(words);
  into[words - 1] = 0;
  std::memcpy(into, data, bytes);
}

void UpdateByProcessor(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset) {
  // Commands still held in the stream cannot finish while the processor waits for them, so the
  // flush comes before the wait.
  if (KifHasPendingFence(*buffer.videoRecord, &ctx)) KifFlushCommandBuffer(ctx);
  KifWaitVideoMemoryIdle(ctx, buffer.videoRecord);
  ctx.procs->CopyMemoryBlock(buffer.CpuAddress() + offset, source, size);
}

void UpdateByBlits(GlContext& ctx, const ObjectBuffer& buffer, const std::byte* source, uint32_t size,
                   uint32_t offset) {
  uint32_t destination = buffer.DeviceAddress() + offset;
  const auto advance = [&](uint32_t bytes) {
    destination += bytes;
    source += bytes;
    size -= bytes;
  };
  // A blit's destination is a row address plus an x position, so an unaligned start gets a one-row
  // blit of its own. With 3000 bytes starting 1000 bytes into a row, this writes 24, the loop 2
  // rows (2048), and the tail the last 928.
  if (const uint32_t x = destination % kRowBytes; x != 0) {
    const uint32_t lead = std::min(kRowBytes - x, size);
    MakeRoom(ctx, lead + kBlitSetUpBytes);
    WriteBlit(ctx, destination - x, x, lead, 1, source);
    advance(lead);
  }
  while (size >= kRowBytes) {
    MakeRoom(ctx, kRowBytes + kBlitSetUpBytes);
    // The free space is read again after MakeRoom, which may have flushed. 10000 free bytes allow
    // (10000 - 64) / 1024 = 9 rows. The room for one row just asked for keeps the count above
    // zero, so the loop advances.
    const uint32_t rows = std::min({(FreeBytes(ctx) - kBlitSetUpBytes) / kRowBytes, size / kRowBytes, kRowsPerBlit});
    WriteBlit(ctx, destination, 0, kRowBytes, rows, source);
    advance(rows * kRowBytes);
  }
  if (size > 0) {
    MakeRoom(ctx, size + kBlitSetUpBytes);
    WriteBlit(ctx, destination, 0, size, 1, source);
  }
}

}  // namespace

void G3UpdateObjectBuffer(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset) {
  if (!buffer.HasBlock() || size == 0) return;
  WriteRegisters(ctx, color_cache::kRegister, color_cache::kFlush);
  const bool visible = buffer.videoRecord->GetPlacement() == Placement::kProcessorReadable;
  const bool byBlits = ctx.drawable != nullptr && !visible;
  if (byBlits) {
    UpdateByBlits(ctx, buffer, static_cast<const std::byte*>(source), size, offset);
  } else {
    UpdateByProcessor(ctx, buffer, source, size, offset);
  }
  WriteRegisters(ctx, host_cache::kRegister, kAfterUpload);
  if (!byBlits) return;
  // The blits write the buffer only once the card gets to them; draws that read the arrays on the processor, and a
  // map, must find the new contents.
  KifAttachFence(*buffer.videoRecord, KifCurrentFence(ctx));
  // The wait must follow the flush, which hands over the blits it waits for.
  KifFlushCommandBuffer(ctx);
  KifWaitVideoMemoryIdle(ctx, buffer.videoRecord);
}

}  // namespace zrv::gl
