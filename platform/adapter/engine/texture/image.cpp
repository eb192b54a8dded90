/*
 * Works out the pitch, tiling and size of texture levels and reads single texels from them.
 * MipmapChain lays the levels one after another by their sizes, and a LevelImage then holds the
 * bytes of one level with all its slices, viewed in place where the chip can reach them as one
 * span and copied otherwise.
 */
#include "platform/adapter/engine/texture/image.h"

#include <algorithm>

namespace sim::texture {
namespace {

constexpr uint32_t kSmallestPitch = 32;  // The units fetch 32 bytes at a time: of one row, or of a micro tile's two.
constexpr uint32_t kMicroTileRows = 2;
constexpr uint32_t kMacroTileBytes = 256;
constexpr uint32_t kMacroTileRows = 8;

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

uint32_t TileRows(uint32_t tiling) {
  const uint32_t micro = tiling & Surface::kMicroTiled ? kMicroTileRows : 1;
  return tiling & Surface::kMacroTiled ? micro * kMacroTileRows : micro;
}

}  // namespace

bool LevelShape::Compressed() const { return decode ? blocks : IsCompressed(code); }

uint32_t LevelShape::ElementBytes() const { return decode ? elementBytes : BytesPerElement(code); }

// A level narrower than a block still takes a whole one.
uint32_t LevelShape::Columns() const { return Compressed() ? std::max(width / kBlockEdge, 1u) : width; }

uint32_t LevelShape::Rows() const { return Compressed() ? std::max(height / kBlockEdge, 1u) : height; }

uint32_t LevelShape::RowBytes() const { return Columns() * ElementBytes(); }

uint32_t LevelShape::Pitch() const {
  if (rowPitch != 0) return rowPitch;
  // A micro tile's 32 bytes hold 16 of each of two rows, so a row needs only 16.
  const uint32_t smallest = tiling & Surface::kMicroTiled ? kSmallestPitch / kMicroTileRows : kSmallestPitch;
  return std::max(RowBytes(), smallest);
}

uint32_t LevelShape::Bytes() const { return bytes != 0 ? bytes : Pitch() * AlignUp(Rows(), TileRows(tiling)); }

uint32_t TilingOfSmallerLevel(const LevelShape& shape, uint32_t baseTiling) {
  const bool micro = baseTiling & Surface::kMicroTiled;
  // A micro-tiled macro tile covers 128 bytes of a row and 16 rows: 256 bytes by 32 rows make 2 by
  // 2 tiles, enough to stay macro-tiled.
  const uint32_t tilesAcross = shape.RowBytes() * (micro ? kMicroTileRows : 1) / kMacroTileBytes;
  const uint32_t tilesDown = shape.Rows() / TileRows(baseTiling | Surface::kMacroTiled);
  const bool macro = (baseTiling & Surface::kMacroTiled) && tilesAcross > 1 && tilesDown >= tilesAcross;
  return (micro ? Surface::kMicroTiled : 0) | (macro ? Surface::kMacroTiled : 0);
}

std::vector<std::pair<uint32_t, LevelShape>> MipmapChain(uint32_t address, const LevelShape& base, uint32_t top) {
  std::vector<std::pair<uint32_t, LevelShape>> chain{{address, base}};
  for (uint32_t level = 1; level <= top; ++level) {
    // These refer into the vector and hold only until `emplace_back`, whose arguments are worked
    // out before it grows.
    const auto& [before, larger] = chain.back();
    LevelShape shape = larger;
    shape.width = std::max(larger.width / 2, 1u);
    shape.height = std::max(larger.height / 2, 1u);
    // Judged from the base's tiling, not from the level before; the base's own row pitch does not
    // carry over either.
    shape.tiling = TilingOfSmallerLevel(shape, base.tiling);
    shape.rowPitch = 0;
    chain.emplace_back(before + larger.Bytes(), shape);
  }
  return chain;
}

// `places_` is built from `surface_`, which must stay declared before it. A depth of 0 counts as
// 1.
LevelImage::LevelImage(const Chip& chip, uint32_t address, const LevelShape& shape, uint32_t depth)
    : shape_(shape),
      depth_(std::max(depth, 1u)),
      sliceBytes_(shape.Bytes()),
      surface_{.address = 0,
               .pitch = shape.Pitch(),
               .tiling = shape.tiling,
               .bytesPerPixel = shape.ElementBytes(),
               .placeOf = shape.placeOf},
      places_(surface_) {
  compressed_ = shape.Compressed();
  // Without a reader, Texel goes through Element, and without a blender BlendFour answers false.
  if (!shape.decode && !compressed_) {
    reader_ = ReaderOf(shape.code);
    blender_ = BlenderOf(shape.code);
  }
  const uint32_t length = sliceBytes_ * depth_;
  bytes_ = chip.Reach(address, length);
  if (bytes_.size() == length) return;
  copy_.resize(length);
  // After a failed read the texels decode from zeros, not from a partly filled copy.
  if (!chip.ReadMemory(address, copy_.data(), length)) std::ranges::fill(copy_, 0);
  bytes_ = copy_;
}

Rgba LevelImage::Element(uint32_t x, uint32_t y, uint32_t z) const {
  const bool compressed = compressed_;
  // Texel (6, 5) of a compressed level lies in block (1, 1), at (2, 1) within it.
  const uint32_t column = compressed ? x / kBlockEdge : x;
  const uint32_t row = compressed ? y / kBlockEdge : y;
  const uint32_t bytes = surface_.bytesPerPixel;
  const size_t at = size_t{z} * sliceBytes_ + surface_.OffsetOfPixel(column + shape_.originX, row + shape_.originY);
  if (at + bytes > bytes_.size()) return {};
  if (shape_.decode) return shape_.decode(bytes_.subspan(at, bytes), x % kBlockEdge, y % kBlockEdge);
  return DecodeTexel(shape_.code, bytes_.subspan(at, bytes), x % kBlockEdge, y % kBlockEdge);
}

}  // namespace sim::texture
