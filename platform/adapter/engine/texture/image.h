// A texture's levels, faces and slices as the units find them in memory, and the texels they read there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/surface.h"
#include "platform/adapter/engine/texture/texels.h"

namespace sim::texture {

// The shape of one level, or of one face or slice; compressed formats count rows and columns of blocks.
struct LevelShape {
  TexelCode code = TexelCode::kIntensity8;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t tiling = 0;    // Surface::kMacroTiled and Surface::kMicroTiled.
  uint32_t rowPitch = 0;  // Of one row of texels or blocks, when not zero; else the smallest that the row fits.
  // Texels in a format of a later generation: they take `elementBytes` each, or a 4 x 4 block does, read through
  // `decode`, and a tiled one lies where `placeOf` says. `code` then has no meaning.
  std::function<Rgba(std::span<const uint8_t> element, uint32_t x, uint32_t y)> decode;
  uint32_t elementBytes = 0;
  bool blocks = false;
  Surface::PixelPlace placeOf = nullptr;
  uint32_t bytes = 0;  // What the level or one of its slices takes in memory, when not the tiles' own rule.
  // Where the level's first texel lies in its surface, for a level that shares its memory with others.
  uint32_t originX = 0;
  uint32_t originY = 0;

  uint32_t Columns() const;
  bool Compressed() const;
  uint32_t ElementBytes() const;
  uint32_t Rows() const;
  uint32_t RowBytes() const;
  uint32_t Pitch() const;
  // What the level takes in memory: its rows are whole tiles.
  uint32_t Bytes() const;
};

// A level is macro-tiled only when it is at least two tiles wide and as many tall; the base level as its word says.
uint32_t TilingOfSmallerLevel(const LevelShape& shape, uint32_t baseTiling);

// The levels that follow a base level at `address`, each half the size of the one before, from level 0 to `top`.
std::vector<std::pair<uint32_t, LevelShape>> MipmapChain(uint32_t address, const LevelShape& base, uint32_t top);

class LevelImage {
 public:
  // Reads the level at `address`, with `depth` slices one after another. Records a fault when memory is not mapped.
  LevelImage(const Chip& chip, uint32_t address, const LevelShape& shape, uint32_t depth = 1);

  uint32_t Width() const { return shape_.width; }
  uint32_t Height() const { return shape_.height; }
  uint32_t Depth() const { return depth_; }
  // The texel at a place inside the level.
  Rgba Texel(uint32_t x, uint32_t y, uint32_t z = 0) const {
    if (reader_ == nullptr) return Element(x, y, z);
    const size_t at = size_t{z} * sliceBytes_ + surface_.OffsetOfPixel(x + shape_.originX, y + shape_.originY);
    if (at + surface_.bytesPerPixel > bytes_.size()) return {};
    return reader_(bytes_.data() + at);
  }
  // The texels at columns × rows of the base slice, row by row, each weighed as `weights` says and summed, for a level
  // of the units' own uncompressed formats whose four texels lie in its memory; false otherwise.
  [[gnu::always_inline]] bool BlendFour(const std::array<int32_t, 2>& columns, const std::array<int32_t, 2>& rows,
                                        const std::array<float, 4>& weights, Rgba& sum) const {
    if (blender_ == nullptr) return false;
    std::array<size_t, 4> places;
    const std::array<uint32_t, 2> x = {static_cast<uint32_t>(columns[0]) + shape_.originX,
                                       static_cast<uint32_t>(columns[1]) + shape_.originX};
    const std::array<uint32_t, 2> y = {static_cast<uint32_t>(rows[0]) + shape_.originY,
                                       static_cast<uint32_t>(rows[1]) + shape_.originY};
    if (surface_.placeOf != nullptr && surface_.tiling != 0) {
      for (size_t n = 0; n < places.size(); ++n) places[n] = surface_.placeOf(surface_, x[n % 2], y[n / 2]);
    } else {
      for (size_t row = 0; row < 2; ++row) {
        const PixelPlaces::Row place = places_.OfRow(y[row]);
        for (size_t column = 0; column < 2; ++column) places[2 * row + column] = places_.InRow(x[column], place);
      }
    }
    std::array<const uint8_t*, 4> elements{};
    for (size_t n = 0; n < places.size(); ++n) {
      if (places[n] + surface_.bytesPerPixel > bytes_.size()) return false;
      elements[n] = bytes_.data() + places[n];
    }
    sum = blender_(elements, weights);
    return true;
  }

 private:
  // The texel of a compressed, tiled or later generation's level.
  Rgba Element(uint32_t x, uint32_t y, uint32_t z) const;

  LevelShape shape_;
  uint32_t depth_;
  uint32_t sliceBytes_;
  Surface surface_;
  PixelPlaces places_;
  std::span<const uint8_t> bytes_;
  std::vector<uint8_t> copy_;  // When the level does not lie together on the host.
  bool compressed_ = false;
  TexelReader reader_ = nullptr;  // For one of the units' own formats, uncompressed.
  TexelBlender blender_ = nullptr;
};

}  // namespace sim::texture
