/*
 * Moves texel images between client memory, the framebuffer and texture levels. TexStoreIntoLevel
 * tries to write client rows straight into a level; when it declines, the caller opens a
 * TexelWindow and hands its layout to TexUnpackInto, which builds a descriptor and runs the
 * object's uploadProc. A window is used in a fixed order: construct, test, write through Layout,
 * then Commit. Levels are looked up in texture.levels, so the caller must have pointed that at the
 * right face beforehand.
 */
#include "opengl/texture/image/level_transfer.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/rect/read_pixels.h"
#include "opengl/texture/span/image_transfer.h"
#include "opengl/texture/span/pipeline.h"
#include "opengl/texture/span/stages.h"

namespace zrv::gl {
namespace {

// Assigns the whole layout, so fields not named here fall back to their defaults; callers that
// skip rows or pixels set that afterwards.
void DescribeTexels(ImageLayout& layout, const TextureLevel& level) {
  layout = {.format = level.texelFormat->nativeFormat,
            .type = level.texelFormat->nativeType,
            .lsbFirst = true,
            .rowLength = level.width,
            .imageHeight = level.height,
            .alignment = level.texelFormat->rowAlignment};
}

void SetSize(ImageDescriptor& descriptor, int width, int height, int depth) {
  descriptor.width = width;
  descriptor.height = height;
  descriptor.depth = depth;
}

// Grows the region outwards to whole blocks, but not past the level's edge. With a block edge of 4
// and a level 10 texels wide, x = 5 and width = 4 give x = 4 and right = min(12, 10) = 10, so a
// width of 6. Slices are not grouped into blocks and stay as they are.
TextureRegion BlocksAround(const TextureRegion& region, const TextureLevel& level) {
  const int32_t x = AlignDown(region.x, kBlockEdge);
  const int32_t y = AlignDown(region.y, kBlockEdge);
  const int32_t right = std::min(AlignUp(region.x + region.width, kBlockEdge), level.width);
  const int32_t top = std::min(AlignUp(region.y + region.height, kBlockEdge), level.height);
  return {x, y, region.z, right - x, top - y, region.depth};
}

// Values of these types may lie outside [0, 1], and the transfer clamps them.
bool IsSignedIntegerType(GLenum type) { return type == GL_BYTE || type == GL_SHORT || type == GL_INT; }

// The rows of a client image follow each other without a gap, from its first byte: the unpack state skips nothing and
// pads nothing. Bytes that it would swap count as a gap too.
bool IsTight(const PixelStoreState& store, const TextureRegion& region, int dimensions, int32_t elementSize,
             size_t rowBytes) {
  // With an alignment of 4, three pixels of 3 bytes make a 9-byte row, which rounds down to 8 and
  // fails; four pixels make 12 and pass.
  return (!store.swapBytes || elementSize == 1) && (store.rowLength == 0 || store.rowLength == region.width) &&
         store.skipPixels == 0 && store.skipRows == 0 && (dimensions != 3 || store.skipImages == 0) &&
         (region.depth <= 1 || store.imageHeight == 0 || store.imageHeight == region.height) &&
         AlignDown<size_t>(rowBytes, store.alignment) == rowBytes;
}

ImageLayout Shape(GLenum format, GLenum type) { return {.format = format, .type = type}; }

SpanStage DirectConverter(const ClientPixels& client, const TexelFormat& texels) {
  return PixFindDirectConverter(Shape(client.format, client.type), Shape(texels.nativeFormat, texels.nativeType));
}

// The rows of a region of a level, where TexelWindow describes them to the pixel path, against tight client rows.
struct LevelRows {
  // The stride comes from the level's full width, the row size from the region's. At 3 bytes a
  // texel, a level 5 wide with a row alignment of 4 has 15-byte rows at a stride of 16. The slice
  // offset applies to three dimensions alone.
  LevelRows(const TextureObject& texture, const TextureLevel& level, const TextureRegion& region, size_t inRow,
            size_t outGroup)
      : region(region),
        inRow(inRow),
        outRow(outGroup * region.width),
        rowStride(AlignUp<size_t>(outGroup * level.width, level.texelFormat->rowAlignment)),
        imageStride(rowStride * level.height),
        first(level.image + (texture.dimensions == 3 ? region.z : 0) * imageStride + region.y * rowStride +
              region.x * outGroup) {}

  // `move`(to, from, pixels) for each run of pixels that lie together on both sides: a slice, or a row.
  template <typename Mover>
  void Move(const std::byte* in, Mover move) const {
    std::byte* out = first;
    for (int32_t slice = 0; slice < std::max(region.depth, 1); ++slice, out += imageStride) {
      // Equal sizes mean that the region spans the level's width and that its rows have no
      // padding, so a whole slice goes in one call.
      if (rowStride == outRow) {
        move(out, in, size_t{1} * region.width * region.height);
        in += inRow * region.height;
        continue;
      }
      for (int32_t row = 0; row < region.height; ++row, in += inRow) move(out + row * rowStride, in, region.width);
    }
  }

  // Held by reference, so the region must outlive this object. The members below are initialised
  // in the order of their declaration, and `first` needs both strides.
  const TextureRegion& region;
  const size_t inRow;
  const size_t outRow;
  const size_t rowStride;
  const size_t imageStride;
  std::byte* const first;
};

}  // namespace

bool TexStoreIntoLevel(GlContext& ctx, TextureObject& texture, int index, const TextureRegion& region,
                       const ClientPixels& client) {
  TextureLevel& level = *texture.levels[index];
  const TexelFormat& texels = *level.texelFormat;
  // An object with another uploadProc handles its pixels in its own way, so this shortcut stands
  // in for TexTransferToLevel alone.
  if (level.compressed || !level.image || !client.pixels || texture.uploadProc != TexTransferToLevel) return false;
  if (client.type == GL_BITMAP || IsSignedIntegerType(client.type) || PixTransferChanges(ctx, client.format)) {
    return false;
  }
  const bool copies = client.format == texels.nativeFormat && client.type == texels.nativeType;
  const SpanStage convert = copies ? nullptr : DirectConverter(client, texels);
  if (!copies && !convert) return false;

  const int32_t elementSize = PixTypeSize(client.type);
  const size_t inGroup = size_t{1} * PixComponentCount(client.format, client.type) * elementSize;
  const size_t outGroup =
      copies ? inGroup
             : size_t{1} * PixComponentCount(texels.nativeFormat, texels.nativeType) * PixTypeSize(texels.nativeType);
  const LevelRows rows(texture, level, region, inGroup * region.width, outGroup);
  const PixelStoreState& store = client.packed ? kTightPixelStore : ctx.pixel->unpack;
  if (!IsTight(store, region, texture.dimensions, elementSize, rows.inRow)) return false;

  const auto* in = static_cast<const std::byte*>(client.pixels);
  if (copies) {
    rows.Move(in, [&](std::byte* to, const std::byte* from, size_t pixels) {
      ctx.procs->CopyMemoryBlock(to, from, pixels * inGroup);
    });
  } else {
    // As much of the transfer's descriptor as a lone converter reads.
    const ImageDescriptor descriptor{.source = {Shape(client.format, client.type)},
                                     .destination = {Shape(texels.nativeFormat, texels.nativeType)},
                                     .width = region.width,
                                     .height = region.height,
                                     .depth = region.depth};
    const StageEnvironment environment{ctx, descriptor};
    rows.Move(in, [&](std::byte* to, const std::byte* from, size_t pixels) { convert(environment, from, to, pixels); });
  }
  level.averageValid = false;
  return true;
}

TextureRegion TexWholeImage(const TextureObject& texture, const TextureLevel& level) {
  // A 1D image with a border is the middle row of three.
  if (texture.dimensions == 1) return {.y = level.border, .width = level.width};
  return {.width = level.width, .height = level.height, .depth = texture.dimensions == 3 ? level.depth : 1};
}

void TexDescribeLevelImage(ImageDescriptor& descriptor, const TextureObject& texture, int index) {
  const TextureLevel& level = *texture.levels[index];
  const TextureRegion image = TexWholeImage(texture, level);
  DescribeTexels(descriptor.source, level);
  descriptor.source.address = level.image;
  // Has to follow DescribeTexels, which resets the layout. A 1D image starts at row `border`; 2D
  // and 3D images leave y at its default.
  descriptor.source.skipRows = image.y;
  descriptor.dimensionCount = texture.dimensions;
  SetSize(descriptor, image.width, image.height, image.depth);
}

// Sets the source half and the size; the destination is the caller's to fill.
// PixInitImageDescriptor and PixComputeImageStart come after this and before the transfer.
void PixSetupUnpackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                              GLenum format, GLenum type, const void* pixels, bool packed) {
  SetSize(descriptor, width, height, depth);
  descriptor.source.format = format;
  descriptor.source.type = type;
  descriptor.source.address = pixels;
  PixLoadUnpackState(ctx, descriptor, packed);
}

void PixSetupPackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                            GLenum format, GLenum type, void* pixels) {
  SetSize(descriptor, width, height, depth);
  descriptor.destination.format = format;
  descriptor.destination.type = type;
  descriptor.destination.address = pixels;
  PixLoadPackState(ctx, descriptor);
}

void TexTransferToLevel(GlContext& ctx, ImageDescriptor& descriptor, TextureObject&, int) {
  // Float texels can hold values outside [0, 1], so colours must not be clamped on their way in.
  if (IsFloatType(descriptor.destination.type)) descriptor.clampColors = false;
  PixTransferImage(ctx, descriptor, true);
}

void TexCopyFramebufferToLevel(GlContext& ctx, ImageDescriptor& descriptor, TextureObject&, int) {
  PixCopyFramebufferToImage(ctx, descriptor);
}

void TexUnpackInto(GlContext& ctx, TextureObject& texture, int level, const TextureRegion& region,
                   const ClientPixels& client, const DestinationLayout& destination) {
  ImageDescriptor descriptor{.destination = destination, .dimensionCount = texture.dimensions};
  PixSetupUnpackDescriptor(ctx, descriptor, region.width, region.height, region.depth, client.format, client.type,
                           client.pixels, client.packed);
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  texture.uploadProc(ctx, descriptor, texture, level);
}

DestinationLayout TexRgba8Layout(Rgba8* texels, int width, int height) {
  return {{.format = GL_RGBA, .type = GL_UNSIGNED_BYTE, .rowLength = width, .imageHeight = height}, texels};
}

TexelWindow::operator bool() const { return !level_.compressed || !decoded_.empty(); }

TexelWindow::TexelWindow(GlContext& ctx, TextureObject& texture, int level, const TextureRegion& region)
    : ctx_(ctx), texture_(texture), level_(*texture.levels[level]), region_(region) {
  // blocks_ stays at its defaults for an uncompressed level, and Layout counts on that.
  if (!level_.compressed) return;
  blocks_ = BlocksAround(region, level_);
  if (!decoded_.Allocate(size_t{1} * blocks_.width * blocks_.height * blocks_.depth)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return;
  }
  Rgba8* texel = decoded_.data();
  for (int z = 0; z < blocks_.depth; ++z) {
    // x and y count from the window's first block, while the level's full width tells how far
    // apart the block rows lie. The texels come out tight, blocks_.width to a row.
    for (int y = 0; y < blocks_.height; ++y) {
      for (int x = 0; x < blocks_.width; ++x) {
        *texel++ = TexDecodeBlockTexel(level_.texelCode, x, y, level_.width, BlockAt(0, z));
      }
    }
  }
}

// The first block of the window's row `y` in its slice `z`.
std::byte* TexelWindow::BlockAt(int y, int z) const {
  const TexelFormatCode code = level_.texelCode;
  // Adds whole slices, then the block rows above, then the blocks to the left. In a DXT1 level 16
  // wide, with 8-byte blocks, blocks_.x = 8 and row 4 give 4 * 8 + 2 * 8 = 48 bytes into the
  // slice. The row must be a multiple of the block edge.
  return level_.image + (blocks_.z + z) * BlockImageBytes(code, level_.width, level_.height) +
         BlockImageBytes(code, level_.width, blocks_.y + y) + BlocksAcross(blocks_.x) * BlockBytes(code);
}

DestinationLayout TexelWindow::Layout() const {
  DestinationLayout layout{.address = level_.image};
  if (level_.compressed) {
    // Writes land in the decoded copy and reach the level with Commit. The address is good for as
    // long as the window lives.
    layout = TexRgba8Layout(decoded_.data(), blocks_.width, blocks_.height);
  } else {
    DescribeTexels(layout, level_);
  }
  // A region at x = 5 skips 1 pixel of a block buffer that starts at x = 4. Without compression
  // blocks_.x is 0, and the skip is the full 5.
  layout.skipPixels = region_.x - blocks_.x;
  layout.skipRows = region_.y - blocks_.y;
  layout.skipImages = region_.z - blocks_.z;
  return layout;
}

// Needs a window that tested true: an unopened one has no decoded texels to encode.
void TexelWindow::Commit() {
  level_.averageValid = false;
  if (!level_.compressed) return;
  for (int z = 0; z < blocks_.depth; ++z) {
    // One row of blocks at a time. With 6 rows of texels, the strips start at 0 and 4 and hold 4
    // and 2 rows.
    for (int y = 0; y < blocks_.height; y += kBlockEdge) {
      const Rgba8* row = &decoded_[(size_t{1} * z * blocks_.height + y) * blocks_.width];
      const ByteImage strip{reinterpret_cast<const std::byte*>(row), blocks_.width,
                            std::min(blocks_.height - y, kBlockEdge)};
      TexEncodeForLevel(ctx_, texture_, level_, strip, BlockAt(y, z));
    }
  }
}

}  // namespace zrv::gl
