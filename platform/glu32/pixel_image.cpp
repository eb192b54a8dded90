/*
 * Turns client pixel memory into arrays of doubles and back, for the formats and types in the two
 * tables below. A format and type pair goes through Describe first, and the PixelLayout it returns
 * drives the reading, writing, sizing and conversion. Read, Write and BytesNeeded all take their
 * addressing from RowsOf, so a change to the row arithmetic reaches the three together. Between
 * Read and Write an image can be scaled, converted to another type's units and rounded. Write
 * casts without clamping, so values that may not fit an integer type have to go through Round
 * first.
 */
#include "platform/glu32/pixel_image.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace glu {
namespace {

// Only the number of components is kept, not their order: GL_RGB and GL_BGR_EXT are both 3, and
// values stay in the order in which the client stores them.
constexpr std::pair<GLenum, int> kFormats[] = {
    {GL_COLOR_INDEX, 1}, {GL_STENCIL_INDEX, 1}, {GL_DEPTH_COMPONENT, 1}, {GL_RED, 1}, {GL_GREEN, 1},   {GL_BLUE, 1},
    {GL_ALPHA, 1},       {GL_LUMINANCE, 1},     {GL_LUMINANCE_ALPHA, 2}, {GL_RGB, 3}, {GL_BGR_EXT, 3}, {GL_RGBA, 4},
    {GL_BGRA_EXT, 4},    {GL_ABGR_EXT, 4},
};

// A _REV type keeps the widths of its components in the format's order and changes only the
// shifts. The element 0xF800 is 31 in the first component as 5_6_5, but 31 in the third as
// 5_6_5_REV.
constexpr TypeLayout kTypes[] = {
    {GL_BITMAP, 0},
    {GL_UNSIGNED_BYTE, 1},
    {GL_BYTE, 1, true},
    {GL_UNSIGNED_SHORT, 2},
    {GL_SHORT, 2, true},
    {GL_UNSIGNED_INT, 4},
    {GL_INT, 4, true},
    {GL_FLOAT, 4, true, true},
    {GL_UNSIGNED_BYTE_3_3_2, 1, false, false, 3, {3, 3, 2}, {5, 2, 0}},
    {GL_UNSIGNED_BYTE_2_3_3_REV, 1, false, false, 3, {3, 3, 2}, {0, 3, 6}},
    {GL_UNSIGNED_SHORT_5_6_5, 2, false, false, 3, {5, 6, 5}, {11, 5, 0}},
    {GL_UNSIGNED_SHORT_5_6_5_REV, 2, false, false, 3, {5, 6, 5}, {0, 5, 11}},
    {GL_UNSIGNED_SHORT_4_4_4_4, 2, false, false, 4, {4, 4, 4, 4}, {12, 8, 4, 0}},
    {GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false, 4, {4, 4, 4, 4}, {0, 4, 8, 12}},
    {GL_UNSIGNED_SHORT_5_5_5_1, 2, false, false, 4, {5, 5, 5, 1}, {11, 6, 1, 0}},
    {GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, 4, {5, 5, 5, 1}, {0, 5, 10, 15}},
    {GL_UNSIGNED_INT_8_8_8_8, 4, false, false, 4, {8, 8, 8, 8}, {24, 16, 8, 0}},
    {GL_UNSIGNED_INT_8_8_8_8_REV, 4, false, false, 4, {8, 8, 8, 8}, {0, 8, 16, 24}},
    {GL_UNSIGNED_INT_10_10_10_2, 4, false, false, 4, {10, 10, 10, 2}, {22, 12, 2, 0}},
    {GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, 4, {10, 10, 10, 2}, {0, 10, 20, 30}},
};

bool IsIndex(GLenum format) { return format == GL_COLOR_INDEX || format == GL_STENCIL_INDEX; }

// The largest value of a component, and the smallest.
double Largest(const TypeLayout& type, int component) {
  // Single bits have a size of 0 bytes, for which the last formula would give a largest value of 0
  // instead of 1.
  if (type.bytes == 0) return 1;
  if (type.packedComponents != 0) return std::exp2(type.widths[component]) - 1;
  // The flag counts as 1 and takes the sign bit away: 2^7 - 1 = 127 for GL_BYTE, 2^8 - 1 = 255 for
  // GL_UNSIGNED_BYTE. The result means nothing for GL_FLOAT, so callers test isFloat first.
  return std::exp2(type.bytes * 8 - type.isSigned) - 1;
}

double Smallest(const TypeLayout& type, int component) { return type.isSigned ? -Largest(type, component) - 1 : 0; }

// A packed element already holds the whole pixel: RGB takes 2 bytes as 5_6_5 but 3 as unsigned
// bytes. The result is 0 for single bits, which callers handle separately.
int GroupBytes(const PixelLayout& layout) {
  return layout.type.packedComponents != 0 ? layout.type.bytes : layout.type.bytes * layout.components;
}

// Where each row starts, in bits for single-bit pixels and in bytes for the rest.
struct RowLayout {
  size_t start;
  size_t stride;
};

RowLayout RowsOf(const PixelLayout& layout, int width, const PixelStore& store) {
  // A row length of 0 means that rows in memory are as long as the image is wide.
  const size_t pixels = store.rowLength > 0 ? store.rowLength : width;
  const size_t alignment = std::max(store.alignment, 1);
  if (layout.type.bytes == 0) {
    // Rows of bits are padded to whole alignment units: 10 pixels at alignment 4 give (10 + 31) /
    // 32 * 4 = 4 bytes.
    const size_t stride = (pixels + alignment * 8 - 1) / (alignment * 8) * alignment;
    return {store.skipRows * stride * 8 + store.skipPixels, stride * 8};
  }
  const size_t group = GroupBytes(layout);
  const size_t bytes = group * pixels;
  // Padding applies only when an element is smaller than the alignment. Three RGB pixels of
  // unsigned bytes take 9 bytes, which alignment 4 makes 12.
  const size_t stride =
      static_cast<size_t>(layout.type.bytes) >= alignment ? bytes : (bytes + alignment - 1) / alignment * alignment;
  return {store.skipRows * stride + store.skipPixels * group, stride};
}

// The machine is little-endian, as the system's always is.
uint32_t LoadElement(const uint8_t* at, int bytes, bool swap) {
  uint8_t element[4] = {};
  std::memcpy(element, at, bytes);
  if (swap) std::reverse(element, element + bytes);
  uint32_t value = 0;
  std::memcpy(&value, element, bytes);
  return value;
}

void StoreElement(uint8_t* at, int bytes, bool swap, uint32_t value) {
  uint8_t element[4];
  std::memcpy(element, &value, sizeof element);
  // Only the low bytes that will be stored are reversed; reversing all four would move the unused
  // high bytes to the front.
  if (swap) std::reverse(element, element + bytes);
  std::memcpy(at, element, bytes);
}

// The casts to narrower types bring back the sign that loading dropped: 0xFF is -1 as GL_BYTE and
// 255 as GL_UNSIGNED_BYTE.
double Interpret(const TypeLayout& type, uint32_t bits) {
  switch (type.type) {
    case GL_BYTE: return static_cast<int8_t>(bits);
    case GL_SHORT: return static_cast<int16_t>(bits);
    case GL_INT: return static_cast<int32_t>(bits);
    case GL_FLOAT: return std::bit_cast<float>(bits);
    default: return bits;
  }
}

uint32_t Encode(const TypeLayout& type, double value) {
  if (type.isFloat) return std::bit_cast<uint32_t>(static_cast<float>(value));
  // A negative double cannot be converted straight to an unsigned type, so it goes through
  // int64_t: -1 becomes 0xFFFFFFFF, of which StoreElement keeps the low bytes.
  return type.isSigned ? static_cast<uint32_t>(static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
}

// How many values an image holds, where that can be counted at all.
size_t ValuesOf(int width, int height, int components) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The limit is divided, rather than the count multiplied, so that this comparison cannot itself
  // wrap.
  if (pixels > std::numeric_limits<size_t>::max() / sizeof(double) / components) throw std::bad_alloc();
  return pixels * components;
}

// Position 0 is the top bit of its byte, or the lowest when lsbFirst is set.
int BitOf(size_t position, bool lsbFirst) { return lsbFirst ? position % 8 : 7 - position % 8; }

}  // namespace

std::variant<PixelLayout, int> Describe(GLenum format, GLenum type) {
  const auto* foundFormat = std::ranges::find(kFormats, format, &std::pair<GLenum, int>::first);
  const auto* foundType = std::ranges::find(kTypes, type, &TypeLayout::type);
  // Both lookups must be checked before the next line reads through them.
  if (foundFormat == std::end(kFormats) || foundType == std::end(kTypes)) return GLU_INVALID_ENUM;
  const PixelLayout layout = {foundFormat->second, *foundType, IsIndex(format)};
  if (type == GL_BITMAP && !IsIndex(format)) return GLU_INVALID_ENUM;
  // Only the counts are compared: RGBA with 5_6_5 fails as 4 against 3, while GL_BGR_EXT with it
  // passes.
  if (layout.type.packedComponents != 0 && layout.type.packedComponents != layout.components) {
    return GLU_INVALID_OPERATION;
  }
  return layout;
}

PixelStore UnpackStore() {
  PixelStore store;
  // glGetIntegerv writes whole integers, so the two flags need GLint variables and cannot be read
  // straight into the bool fields.
  GLint swap = 0, lsbFirst = 0;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &store.rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &store.skipRows);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &store.skipPixels);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &store.alignment);
  glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swap);
  glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
  store.swapBytes = swap != 0;
  store.lsbFirst = lsbFirst != 0;
  return store;
}

PixelStore PackStore() {
  PixelStore store;
  GLint swap = 0, lsbFirst = 0;
  glGetIntegerv(GL_PACK_ROW_LENGTH, &store.rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &store.skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &store.skipPixels);
  glGetIntegerv(GL_PACK_ALIGNMENT, &store.alignment);
  glGetIntegerv(GL_PACK_SWAP_BYTES, &swap);
  glGetIntegerv(GL_PACK_LSB_FIRST, &lsbFirst);
  store.swapBytes = swap != 0;
  store.lsbFirst = lsbFirst != 0;
  return store;
}

// The last row counts only up to its last pixel, without padding: 3 by 2 RGB unsigned bytes at
// alignment 4 need 12 + 9 = 21 bytes. There must be at least one row.
size_t BytesNeeded(const PixelLayout& layout, int width, int height, const PixelStore& store) {
  const RowLayout rows = RowsOf(layout, width, store);
  if (layout.type.bytes == 0) return (rows.start + (height - 1) * rows.stride + width + 7) / 8;
  return rows.start + (height - 1) * rows.stride + static_cast<size_t>(GroupBytes(layout)) * width;
}

Image Read(const PixelLayout& layout, int width, int height, const void* data, const PixelStore& store) {
  Image image{width, height, layout.components, {}};
  image.values.reserve(ValuesOf(width, height, layout.components));
  const auto* bytes = static_cast<const uint8_t*>(data);
  const TypeLayout& type = layout.type;
  const RowLayout rows = RowsOf(layout, width, store);
  for (int y = 0; y < height; ++y) {
    const size_t row = rows.start + y * rows.stride;
    for (int x = 0; x < width; ++x) {
      if (type.bytes == 0) {
        const size_t bit = row + x;
        image.values.push_back(bytes[bit / 8] >> BitOf(bit, store.lsbFirst) & 1);
      } else if (type.packedComponents != 0) {
        // Bytes are swapped over the whole packed pixel before it is split, since a component may
        // straddle two bytes.
        const uint32_t pixel = LoadElement(bytes + row + x * type.bytes, type.bytes, store.swapBytes);
        for (int c = 0; c < layout.components; ++c) {
          // The shift binds before the mask: 0x07E0 as 5_6_5 gives 0x07E0 >> 5 & 63 = 63 for the
          // second component.
          image.values.push_back(pixel >> type.shifts[c] & ((1u << type.widths[c]) - 1));
        }
      } else {
        for (int c = 0; c < layout.components; ++c) {
          const uint8_t* at = bytes + row + (static_cast<size_t>(x) * layout.components + c) * type.bytes;
          image.values.push_back(Interpret(type, LoadElement(at, type.bytes, store.swapBytes)));
        }
      }
    }
  }
  return image;
}

void Write(const Image& image, const PixelLayout& layout, const PixelStore& store, void* data) {
  auto* bytes = static_cast<uint8_t*>(data);
  const TypeLayout& type = layout.type;
  const RowLayout rows = RowsOf(layout, image.width, store);
  // This pointer advances by the layout's component count, so the image must have the same number
  // of components, in the order that Read produces.
  const double* value = image.values.data();
  for (int y = 0; y < image.height; ++y) {
    const size_t row = rows.start + y * rows.stride;
    for (int x = 0; x < image.width; ++x) {
      if (type.bytes == 0) {
        const size_t bit = row + x;
        const uint8_t mask = 1 << BitOf(bit, store.lsbFirst);
        // The other bits of the byte are kept, because a row may start or end in the middle of
        // one.
        bytes[bit / 8] = *value++ != 0 ? bytes[bit / 8] | mask : bytes[bit / 8] & ~mask;
      } else if (type.packedComponents != 0) {
        uint32_t pixel = 0;
        // Nothing is masked here, so a value too large for its field spills into a neighbour: 32
        // in the last component of 5_6_5 would set the lowest bit of the second.
        for (int c = 0; c < layout.components; ++c) pixel |= static_cast<uint32_t>(*value++) << type.shifts[c];
        StoreElement(bytes + row + x * type.bytes, type.bytes, store.swapBytes, pixel);
      } else {
        for (int c = 0; c < layout.components; ++c) {
          uint8_t* at = bytes + row + (static_cast<size_t>(x) * layout.components + c) * type.bytes;
          StoreElement(at, type.bytes, store.swapBytes, Encode(type, *value++));
        }
      }
    }
  }
}

namespace {

struct Share {
  int index;
  double weight;
};

// The old texels under each new one along an axis. Measured in 1/to of an old texel, the overlaps are whole numbers.
std::vector<std::vector<Share>> Shares(int from, int to) {
  std::vector<std::vector<Share>> shares(to);
  for (int i = 0; i < to; ++i) {
    const int64_t begin = int64_t{i} * from, end = begin + from;
    for (int64_t old = begin / to; old * to < end; ++old) {
      const int64_t overlap = std::min(end, (old + 1) * to) - std::max(begin, old * to);
      if (overlap > 0) shares[i].push_back({static_cast<int>(old), static_cast<double>(overlap)});
    }
  }
  return shares;
}

}  // namespace

Image Scale(const Image& image, int width, int height) {
  Image scaled{width, height, image.components, std::vector<double>(ValuesOf(width, height, image.components))};
  const auto across = Shares(image.width, width), down = Shares(image.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < image.components; ++c) {
        double sum = 0, weights = 0;
        for (const Share& row : down[y]) {
          for (const Share& column : across[x]) {
            // A texel's weight is the product of its overlaps on the two axes. Shrinking a row of
            // 10, 40, 70 to two texels gives (2 * 10 + 40) / 3 = 20 and (40 + 2 * 70) / 3 = 60.
            sum += row.weight * column.weight * image.At(column.index, row.index, c);
            weights += row.weight * column.weight;
          }
        }
        // The weights add up to the old width times the old height, so neither may be zero.
        scaled.At(x, y, c) = sum / weights;
      }
    }
  }
  return scaled;
}

namespace {

// GL's mapping of a component to the range 0 to 1, or -1 to 1 for a signed type.
double Normalise(const TypeLayout& type, int component, double value) {
  if (type.isFloat) return value;
  const double largest = Largest(type, component);
  // The signed mapping reaches both ends exactly: for GL_BYTE, 127 gives 255 / 255 and -128 gives
  // -255 / 255. Zero becomes 1 / 255, not 0.
  return type.isSigned ? (2 * value + 1) / (2 * largest + 1) : value / largest;
}

// Undoes Normalise, clamping first because float sources may lie outside the range. Results may be
// fractional: 0 becomes -0.5 for a signed type, which Round takes to 0.
double Denormalise(const TypeLayout& type, int component, double value) {
  if (type.isFloat) return value;
  const double largest = Largest(type, component);
  return type.isSigned ? (std::clamp(value, -1.0, 1.0) * (2 * largest + 1) - 1) / 2
                       : std::clamp(value, 0.0, 1.0) * largest;
}

}  // namespace

void Convert(Image& image, const PixelLayout& fromLayout, const PixelLayout& toLayout) {
  const TypeLayout &from = fromLayout.type, &to = toLayout.type;
  // Equal types return early, which also spares their values the rounding error of a round trip.
  if (from.type == to.type || fromLayout.indices) return;
  for (size_t i = 0; i < image.values.size(); ++i) {
    const int component = static_cast<int>(i % image.components);
    image.values[i] = Denormalise(to, component, Normalise(from, component, image.values[i]));
  }
}

void Round(Image& image, const TypeLayout& type) {
  for (size_t i = 0; i < image.values.size(); ++i) {
    const int component = static_cast<int>(i % image.components);
    double& value = image.values[i];
    if (type.isFloat) {
      // Narrowing to float leaves the value exactly as it will be stored.
      value = static_cast<float>(value);
    } else if (std::isnan(value)) {
      // std::clamp would let a NaN through, and converting one to an integer is undefined.
      value = 0;
    } else {
      // Clamping comes after rounding, so 255.7 becomes 256 and then 255 for an unsigned byte.
      // Halves go up: -2.5 gives -2.
      value = std::clamp(std::floor(value + 0.5), Smallest(type, component), Largest(type, component));
    }
  }
}

}  // namespace glu
