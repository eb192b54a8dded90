/*
 * Gives a drawable's colour and depth buffers their memory, in video memory if possible and
 * otherwise in system memory. AllocateBuffer drives both kinds under the hardware lock: it asks
 * for a block with all the features that suit the buffer, and after a refusal a narrowing function
 * gives up what the answer names and the request is repeated. When that fails too, contexts' video
 * memory is evicted and the whole sequence runs once more. A granted block is written into the
 * buffer first, and only then are its tile-status areas recorded or requested. A buffer that fell
 * back to system memory comes in through KifReallocateBuffer next time, which reinitialises it
 * before allocating.
 */
#include <algorithm>
#include <optional>

#include "common/boards.h"
#include "common/flags.h"
#include "opengl/base/driver.h"
#include "opengl/base/surface_format.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/generations.h"
#include "opengl/kernel/drawable/mip_chain.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

using namespace block_flags;

// With kDepthAndStencilBits, the buffers that AllocateBuffer may mark as supersampled; for other
// bits the mark stays off even when the drawable supersamples.
constexpr uint32_t kMainColourBits =
    SW_ACCESS_FRONT_LEFT | SW_ACCESS_FRONT_RIGHT | SW_ACCESS_BACK_LEFT | SW_ACCESS_BACK_RIGHT;
constexpr uint32_t kDepthAndStencilBits = SW_ACCESS_DEPTH | SW_ACCESS_STENCIL;

constexpr int kAttemptsWhileBusy = 16;
constexpr int32_t kLargestTiledExtent = 2048;  // On the third generation.
constexpr uint32_t kWideSurfaceOffset = 4352;
constexpr int32_t kMacroTileRowBytes = 256;
constexpr uint32_t kNarrowTextureOffset = 32;

// A tile-status area covers whole tiles, and has a byte for every 64 of the surface.
constexpr int32_t kAreaColumns = 32;
constexpr int32_t kAreaRows = 16;
constexpr int32_t kAreaRows16Bit = 32;
constexpr uint32_t kSurfaceBytesPerAreaByte = 64;

// The limit itself is still allowed: 2048 by 2048 does not exceed 2048, but 2049 by 1 does.
bool Exceeds(SIZE size, int32_t extent) { return size.cx > extent || size.cy > extent; }

// Bits per pixel, for sizes that are a power of two: 4 bytes give 32. Sizes such as 3, and also 0,
// give 0, which ShapeRequest turns into a refusal.
uint32_t ElementCodeOf(const DrawableBuffer& buffer) {
  const auto bytes = static_cast<uint32_t>(buffer.bytesPerPixel);
  return std::has_single_bit(bytes) ? 8 * bytes : 0;
}

// In pixels, however many samples each has.
SIZE SurfaceSize(const DrawableBuffer& buffer, const Drawable& drawable, SIZE wanted) {
  // Only a private buffer follows the wanted size, whose width counts samples: 801 wanted at two
  // samples per column gives 401 pixels, which ShapeRequest turns into a request 802 wide. Other
  // buffers are as large as the screen.
  const SIZE size = buffer.isPrivate ? SIZE{DivideRoundingUp(wanted.cx, SamplesPerColumn(drawable, buffer)), wanted.cy}
                                     : SIZE{drawable.screenWidth, drawable.screenHeight};
  // An empty window still asks for one pixel; TextureRows also divides by this width.
  return {std::max(size.cx, 1), std::max(size.cy, 1)};
}

// The rows, each as long as the first level's, that hold the whole texture. If the layer reports
// 350000 bytes for a width of 256 at 4 bytes per pixel, a row is 1024 bytes and the answer is 342.
int32_t TextureRows(const DrawableBuffer& buffer, const Drawable& drawable, SIZE size) {
  if (drawable.layer->ComputeSurfaceSize != nullptr) {
    const uint32_t bytes = drawable.layer->ComputeSurfaceSize(drawable, buffer, size.cx, size.cy);
    return static_cast<int32_t>(DivideRoundingUp<uint32_t>(bytes, buffer.bytesPerPixel * size.cx));
  }
  // Without the layer's help, a mipmapped texture gets at least twice its height, and more if its
  // chain needs it.
  return drawable.mipmapped ? std::max(2 * size.cy, MipChain(drawable, buffer, size.cx, size.cy).Rows()) : size.cy;
}

// All of a request but its flags and tiling. None for a buffer that the chip cannot have.
std::optional<BlockAllocRequest> ShapeRequest(const DrawableBuffer& buffer, const Drawable& drawable, SIZE size) {
  BlockAllocRequest request{.formatCode = buffer.format, .elementCode = ElementCodeOf(buffer)};
  if (request.elementCode == 0) return std::nullopt;

  int32_t width = size.cx;
  // Too great a height alone is enough to get here. The surface is then made exactly KIF_WIDE_VIEW
  // wide, and one that is already wider is refused.
  if (IsThirdGeneration(drawable) && Exceeds(size, KIF_MAX_BLIT_EXTENT)) {
    if (width > KIF_WIDE_VIEW) return std::nullopt;
    width = KIF_WIDE_VIEW;
    request.xOffset = kWideSurfaceOffset;
  }
  request.width = width * SamplesPerColumn(drawable, buffer);
  request.height = drawable.renderTexture ? TextureRows(buffer, drawable, size) : size.cy;
  return request;
}

// Colour.

uint32_t ColourUsage(const DrawableBuffer& buffer, uint32_t bit) {
  // Expects the bit of one buffer: a mask of several matches no case and is treated as plain data.
  switch (bit) {
    case SW_ACCESS_FRONT_LEFT: return buffer.isPrivate ? kUsageColour : kUsageData;
    case SW_ACCESS_BACK_LEFT: return buffer.isPrivate ? kUsageData : kUsageColour | kShared;
    case SW_ACCESS_FRONT_RIGHT:
    case SW_ACCESS_BACK_RIGHT: return kUsageColour;
    default: return kUsageData;
  }
}

TilingMode ColourTiling(const DrawableBuffer& buffer, const Drawable& drawable, SIZE size) {
  if (!IsThirdGeneration(drawable)) return drawable.generation != 0 ? TilingMode::kMacro : TilingMode::kLinear;
  if (Exceeds(size, kLargestTiledExtent)) return TilingMode::kLinear;
  // Surfaces that may be shown, and 32-bit float ones, are held to macro tiling; the rest get
  // micro tiles as well.
  const bool mayBeShown = !drawable.IsPbuffer() && (drawable.fastSwapCapable || !HasCapability(kCapsGenericPixelPaths));
  return mayBeShown || buffer.format == kSurfaceArgb32Float ? TilingMode::kMacro : TilingMode::kMacroMicro;
}

// The texture units of the other generations read narrow images and mipmap chains untiled.
void AdaptToTextureUnit(BlockAllocRequest& request, const DrawableBuffer& buffer, const Drawable& drawable) {
  // The request's width already counts samples. At 4 bytes each, 60 of them make 240 bytes and are
  // narrow, while 64 make exactly 256 and are not.
  const bool narrow = static_cast<int32_t>(request.width) * buffer.bytesPerPixel < kMacroTileRowBytes;
  if (narrow) request.xOffset = kNarrowTextureOffset;
  if (narrow || drawable.mipmapped) request.tiling = TilingMode::kLinear;
}

bool DropFlags(BlockAllocRequest& request, uint32_t flags) {
  return std::exchange(request.flags, request.flags & ~flags) != request.flags;
}

bool NarrowColourRequest(BlockAllocRequest& request, QbxStatus answer) {
  // Answers not handled in this function, such as KIF_STATUS_NOT_RESIDENT or
  // KIF_STATUS_NO_LOCAL_MEMORY, end the narrowing and go back to RequestBlock.
  if (answer == KIF_STATUS_NO_TILED_VIEW) return DropFlags(request, kTiledView);
  if ((answer != KIF_STATUS_FAILED && answer != KIF_STATUS_BAD_TILING) || request.tiling == TilingMode::kLinear) {
    return false;
  }
  // Steps down from macro with micro tiles to macro to linear, with a new request after each step.
  // A refused linear request has nowhere left to go.
  request.tiling = request.tiling == TilingMode::kMacroMicro ? TilingMode::kMacro : TilingMode::kLinear;
  // A linear surface asks for no tiled view, the same rule that KifRequestColourBlock applies to
  // its first request.
  if (request.tiling == TilingMode::kLinear) DropFlags(request, kTiledView);
  return true;
}

// Depth.

TilingMode DepthTiling(const DrawableBuffer& buffer, const Drawable& drawable) {
  const bool is16Bit = buffer.bytesPerPixel == 2;
  // Tested before the generation, so one-byte buffers are linear on all of them.
  if (buffer.bytesPerPixel == 1) return TilingMode::kLinear;
  switch (drawable.generation) {
    case 1:
      if (BoardHas(drawable.adapter->boardId, kBoardPlainDepthTiling)) return TilingMode::kMacroMicro;
      // Boards of the first generation without plain depth tiling use the depth layouts of the
      // second.
      [[fallthrough]];
    case 2: return is16Bit ? TilingMode::kDepth16 : TilingMode::kDepth32;
    case 3: return is16Bit ? TilingMode::kMacroSquareMicro : TilingMode::kMacroMicro;
    default: return TilingMode::kLinear;
  }
}

uint32_t DepthAreaFlags(const DrawableBuffer& buffer, const Drawable& drawable, SIZE size) {
  if (!drawable.settings.compression) return 0;
  if (drawable.generation == 2) return kCompressedDepth | kHierarchicalDepth;
  // On the third generation a supersampled buffer, or one over 2048 either way, asks for its block
  // without areas. The second generation has no such limits.
  const bool fits = IsThirdGeneration(drawable) && !buffer.supersampled && !Exceeds(size, kLargestTiledExtent);
  return fits ? kCompressedDepth | kCompressedPlanes | kHierarchicalDepth : 0;
}

// On a narrow memory bus, depth is best kept half of video memory away from colour.
void AddBankParameter(BlockAllocRequest& request, const Drawable& drawable) {
  const bool wanted = !drawable.adapter->wideMemory && drawable.settings.compression;
  // With 128 MB of mapped local memory the parameter is 64 MB. When it is not wanted, its flag is
  // cleared as well.
  request.bankParameter = wanted ? drawable.device->heap.mappedLocalBytes / 2 : 1;
  SetBits(request.flags, kHasBankParameter, wanted);
}

bool NarrowDepthRequest(BlockAllocRequest& request, QbxStatus answer) {
  switch (answer) {
    // Depth may move to AGP memory. NarrowColourRequest has no such step, so colour that finds no
    // local memory is left to eviction and then to system memory.
    case KIF_STATUS_NO_LOCAL_MEMORY: request.flags |= kAgp | kAgpWriteCombined; return DropFlags(request, kLocal);
    case KIF_STATUS_NO_COMPRESSED_AREA: return DropFlags(request, kCompressedDepth | kCompressedPlanes);
    case KIF_STATUS_NO_HIERARCHICAL_AREA: return DropFlags(request, kHierarchicalDepth);
    case KIF_STATUS_NO_TILED_VIEW: return DropFlags(request, kTiledView);
    // The tiling is never changed for depth, so a refusal of the tiling itself ends the tries.
    default: return false;
  }
}

// Every narrowing takes something out of the request, so this ends.
QbxStatus RequestNarrowing(KifDevice& device, BlockAllocRequest request, bool (*narrow)(BlockAllocRequest&, QbxStatus),
                           BlockReply& block) {
  // The request is a copy, so what is given up here is lost for this round only: RequestBlock's
  // next attempt starts again from the full request.
  QbxStatus status;
  do status = KifAllocSurfaceMemory(device, request, block);
  while (status != KIF_STATUS_OK && narrow(request, status));
  return status;
}

// The tile-status areas of multisampled buffers, which are asked for after the block.

std::optional<BlockReply> RequestArea(const DrawableBuffer& buffer, Drawable& drawable, uint32_t flags, uint32_t pitch,
                                      uint32_t rows) {
  BlockReply reply;
  const BlockRequest request{
      .flags = kSeparateArea | flags, .handle = buffer.handle, .areaPitch = pitch, .areaHeight = rows};
  if (KifSetBlockSurface(*drawable.device, request, reply) != KIF_STATUS_OK) return std::nullopt;
  return reply;
}

void AddFastClearArea(DrawableBuffer& buffer, Drawable& drawable) {
  // With a buffer width of 800, two samples per column and a height of 600, 400 columns become
  // 416, the pitch 1664 bytes and the rows 608. Full cover is then 1664 * 608 / 64 = 15808 bytes,
  // and an area is kept if it has more than 5269.
  const uint32_t pitch = AlignUp(buffer.width / SamplesPerColumn(drawable, buffer), kAreaColumns) * sizeof(uint32_t);
  const uint32_t rows = AlignUp(buffer.height, kAreaRows);
  const auto reply = RequestArea(buffer, drawable, kFastClearArea, pitch, rows);
  // An area that covers only part of the buffer is worth having from a third upwards.
  buffer.hasCompressedArea = reply && reply->compressed.bytes > pitch * rows / kSurfaceBytesPerAreaByte / 3;
  // Left as it was when the area is turned down, so hasCompressedArea must be checked before it is
  // read.
  if (buffer.hasCompressedArea) buffer.compressedArea = reply->compressed;
}

void AddDepthAreas(DrawableBuffer& buffer, Drawable& drawable) {
  const uint32_t pitch = AlignUp(drawable.width, kAreaColumns) * buffer.bytesPerPixel;
  // A height of 650 becomes 672 at 16 bits per pixel and 656 at other depths.
  const uint32_t rows = AlignUp(buffer.height, buffer.bytesPerPixel == 2 ? kAreaRows16Bit : kAreaRows);
  if (const auto reply = RequestArea(buffer, drawable, kCompressedDepth | kCompressedPlanes, pitch, rows)) {
    buffer.hasCompressedArea = true;
    buffer.compressedArea = reply->compressed;
  }
  // Requested apart from the compressed area, so that either can be had when the other is refused.
  if (const auto reply = RequestArea(buffer, drawable, kHierarchicalDepth, pitch, rows)) {
    buffer.hasHierarchicalArea = true;
    buffer.hierarchicalArea = reply->hierarchical;
  }
}

void RecordAreas(DrawableBuffer& buffer, Drawable& drawable, const BlockReply& block) {
  // Buffers with samples side by side request their areas separately, and only if compression is
  // on. For other depth buffers the areas came with the block, and the reply's flags tell which
  // were granted, since narrowing may have dropped some.
  if (HasSamplesSideBySide(drawable, buffer)) {
    if (drawable.settings.compression) (buffer.isDepth ? AddDepthAreas : AddFastClearArea)(buffer, drawable);
  } else if (buffer.isDepth) {
    // On the second generation the compressed area is used only if its pitch equals the buffer's;
    // the hierarchical area does not depend on this.
    const bool layoutFits =
        drawable.generation != 2 || static_cast<int32_t>(block.compressed.pitch) == buffer.pitchPixels;
    buffer.hasCompressedArea = (block.flags & kCompressedDepth) != 0 && layoutFits;
    buffer.hasHierarchicalArea = (block.flags & kHierarchicalDepth) != 0;
  }
}

// Both kinds.

bool RequestBlock(const DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit, BlockReply& block) {
  // Makes at most 16 requests with 15 sleeps between them. PlaceInVideoMemory may call this twice,
  // so a busy screen can cost 30 sleeps before system memory is tried.
  for (int attempt = 1;; ++attempt) {
    const QbxStatus status = buffer.isDepth ? KifRequestDepthBlock(buffer, drawable, size, block)
                                            : KifRequestColourBlock(buffer, drawable, size, bit, block);
    // Only a screen-sized block is worth waiting for.
    if (status != KIF_STATUS_NOT_RESIDENT || buffer.isPrivate || attempt == kAttemptsWhileBusy) {
      return status == KIF_STATUS_OK;
    }
    Sleep(drawable.settings.retryInterval);
  }
}

bool PlaceInVideoMemory(DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit) {
  PrimarySurfaceInfo screen;
  KifQueryPrimarySurface(drawable, screen);

  BlockReply block;
  if (!RequestBlock(buffer, drawable, size, bit, block)) {
    IcdEvictContextsVideoMemory(drawable);
    if (!RequestBlock(buffer, drawable, size, bit, block)) return false;
  }
  // Holds the wanted size, not the rounded one of the block. It has to be set before RecordAreas,
  // which works out the area sizes from it.
  buffer.width = buffer.isPrivate ? size.cx : drawable.screenWidth;
  buffer.height = buffer.isPrivate ? size.cy : drawable.screenHeight;
  KifFillBufferDescriptor(drawable, buffer, block);
  RecordAreas(buffer, drawable, block);
  // Flags that could not be set up would describe tiles wrongly: the buffer goes without them.
  if (buffer.isDepth && buffer.hasCompressedArea && drawable.layer->InitDepthTileFlags &&
      drawable.layer->InitDepthTileFlags(drawable, buffer) != 0) {
    buffer.hasCompressedArea = false;
  }
  return true;
}

BufferAllocation PlaceInSystemMemory(DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit) {
  // Must precede the Allocate call below, which would otherwise still go to the procedure that led
  // here.
  FallBackToSystemMemory(buffer);
  const int32_t rows = drawable.renderTexture ? TextureRows(buffer, drawable, size) : size.cy;
  const BufferAllocation result = buffer.Allocate(buffer, drawable, size.cx, rows, bit);
  // Set even after a failure, so the next allocation starts with Reinit and can try video memory
  // again.
  buffer.Allocate = KifReallocateBuffer;
  if (result == BufferAllocation::kFailed) return result;
  // The rows allocated may include mipmap levels; the buffer's height is that of the image alone.
  buffer.height = size.cy;
  // Says unchanged although the memory is new: kAllocated is kept for video memory, and
  // KifAllocateColourBuffer sets up fast swap on the strength of it.
  return BufferAllocation::kUnchanged;
}

BufferAllocation AllocateBuffer(DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit) {
  const HardwareLock lock;
  if (!lock) return BufferAllocation::kFailed;
  // Comes before the test for memory, so that a buffer is not kept on the strength of an outdated
  // size.
  KifResizeBufferIfChanged(buffer, drawable, size.cx, size.cy);
  if (buffer.HasMemory()) return BufferAllocation::kUnchanged;

  // Decided before any request is made, because DepthAreaFlags reads it.
  buffer.supersampled = drawable.supersample.Active() && (bit & (kMainColourBits | kDepthAndStencilBits)) != 0;
  if (PlaceInVideoMemory(buffer, drawable, size, bit)) return BufferAllocation::kAllocated;
  return PlaceInSystemMemory(buffer, drawable, size, bit);
}

}  // namespace

QbxStatus KifRequestColourBlock(const DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit,
                                BlockReply& block) {
  size = SurfaceSize(buffer, drawable, size);
  auto request = ShapeRequest(buffer, drawable, size);
  if (!request) return KIF_STATUS_FAILED;

  request->flags = kDisplayable | kPersistent | kRenderTarget | kMapped | kLocal | ColourUsage(buffer, bit);
  request->tiling = ColourTiling(buffer, drawable, size);
  // Runs after ColourTiling, whose choice it may override, and before the tiled view is decided,
  // which depends on the final tiling.
  if (drawable.renderTexture && !IsThirdGeneration(drawable)) AdaptToTextureUnit(*request, buffer, drawable);
  SetBits(request->flags, kTiledView, !buffer.isPrivate && request->tiling != TilingMode::kLinear);
  return RequestNarrowing(*drawable.device, *request, NarrowColourRequest, block);
}

QbxStatus KifRequestDepthBlock(const DrawableBuffer& buffer, Drawable& drawable, SIZE size, BlockReply& block) {
  size = SurfaceSize(buffer, drawable, size);
  auto request = ShapeRequest(buffer, drawable, size);
  if (!request) return KIF_STATUS_FAILED;

  request->flags =
      kPersistent | kUsageDepth | kRenderTarget | kMapped | kLocal | DepthAreaFlags(buffer, drawable, size);
  request->tiling = DepthTiling(buffer, drawable);
  // Colour rows are whole tile rows: a depth row as many pixels long has the colour surface's pitch. That surface is
  // the back buffer where there is one, whose pixels keep their size when the screen's change with the mode.
  const DrawableBuffer* back = drawable.backLeft;
  const DrawableBuffer* colour = back != nullptr && back->HasMemory() ? back : drawable.frontLeft;
  if (HasDepthAtColourPitch(drawable) && colour != nullptr && colour->bytesPerPixel > 0) {
    // With 4-byte colour this is 64 pixels: a depth row of 100 becomes 128, just as the colour
    // row's 400 bytes become 512, again 128 pixels. The test above also keeps a colour buffer
    // without a pixel size from causing a division by zero.
    request->widthGranularity = static_cast<uint32_t>(kMacroTileRowBytes / colour->bytesPerPixel);
  }
  SetBits(request->flags, kShared, !buffer.isPrivate);
  // Unlike colour, private depth buffers ask for a tiled view too.
  SetBits(request->flags, kTiledView, request->tiling != TilingMode::kLinear);
  // Has to follow the assignment of the flags, which would wipe out the bit that it sets.
  if (IsThirdGeneration(drawable)) AddBankParameter(*request, drawable);
  return RequestNarrowing(*drawable.device, *request, NarrowDepthRequest, block);
}

BufferAllocation KifAllocateColourBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                         uint32_t bit) {
  const BufferAllocation result = AllocateBuffer(buffer, drawable, {width, height}, bit);
  // Only a back buffer newly placed in video memory needs this. AllocateBuffer has given up its
  // own hold on the lock by now.
  if (result == BufferAllocation::kAllocated && &buffer == drawable.backLeft && KifGetFastSwapState() == kFastSwapOn) {
    KifInitFastSwapBackBuffer(drawable);
  }
  return result;
}

BufferAllocation KifAllocateDepthBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                        uint32_t bit) {
  return AllocateBuffer(buffer, drawable, {width, height}, bit);
}

BufferAllocation KifReallocateBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                     uint32_t bit) {
  const HardwareLock lock;
  if (!lock) return BufferAllocation::kFailed;
  KifResizeBufferIfChanged(buffer, drawable, width, height);
  if (buffer.HasMemory()) return BufferAllocation::kUnchanged;
  // Has to replace the Allocate procedure, which after a fallback is this very function: otherwise
  // the call below would never end.
  buffer.Reinit(buffer, drawable);
  // The lock is still held here, so it must allow the same thread to take it again, as
  // KifAllocateColourBuffer and KifAllocateDepthBuffer do through AllocateBuffer.
  return buffer.Allocate(buffer, drawable, width, height, bit);
}

}  // namespace zrv::gl
