// Where the components of each packed type lie in its word.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "opengl/texture/span/pixel_types.h"

namespace zrv::gl {

struct PackedField {
  constexpr uint32_t Maximum() const { return (1u << bits) - 1; }

  uint32_t shift = 0;
  uint32_t bits = 0;
};

struct PackedLayout {
  constexpr size_t FieldCount() const { return fields.back().bits != 0 ? 4 : 3; }

  GLenum type;
  size_t bytes;
  std::array<PackedField, 4> fields;  // in the order of the format's components
  uint32_t constantBits = 0;          // set in every word that is written
};

inline constexpr auto kPackedLayouts = std::to_array<PackedLayout>({
    {GL_UNSIGNED_BYTE_3_3_2, 1, {{{5, 3}, {2, 3}, {0, 2}}}},
    {GL_UNSIGNED_BYTE_2_3_3_REV, 1, {{{0, 3}, {3, 3}, {6, 2}}}},
    {GL_UNSIGNED_SHORT_5_6_5, 2, {{{11, 5}, {5, 6}, {0, 5}}}},
    {GL_UNSIGNED_SHORT_5_6_5_REV, 2, {{{0, 5}, {5, 6}, {11, 5}}}},
    {GL_UNSIGNED_SHORT_4_4_4_4, 2, {{{12, 4}, {8, 4}, {4, 4}, {0, 4}}}},
    {GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, {{{0, 4}, {4, 4}, {8, 4}, {12, 4}}}},
    {GL_UNSIGNED_SHORT_5_5_5_1, 2, {{{11, 5}, {6, 5}, {1, 5}, {0, 1}}}},
    {GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, {{{0, 5}, {5, 5}, {10, 5}, {15, 1}}}},
    {GL_UNSIGNED_INT_8_8_8_8, 4, {{{24, 8}, {16, 8}, {8, 8}, {0, 8}}}},
    {GL_UNSIGNED_INT_8_8_8_8_REV, 4, {{{0, 8}, {8, 8}, {16, 8}, {24, 8}}}},
    {GL_UNSIGNED_INT_10_10_10_2, 4, {{{22, 10}, {12, 10}, {2, 10}, {0, 2}}}},
    {GL_UNSIGNED_INT_2_10_10_10_REV, 4, {{{0, 10}, {10, 10}, {20, 10}, {30, 2}}}},
    {kTypeRgb565, 2, {{{11, 5}, {5, 6}, {0, 5}}}},
    {kTypeXrgb1555, 2, {{{10, 5}, {5, 5}, {0, 5}}}, 0x8000},
    {kTypeArgb1555, 2, {{{10, 5}, {5, 5}, {0, 5}, {15, 1}}}},
    {kTypeArgb4444, 2, {{{8, 4}, {4, 4}, {0, 4}, {12, 4}}}},
});

// Null for a type that is not packed.
constexpr const PackedLayout* FindPackedLayout(GLenum type) {
  // Most images come in the GL's plain types, which the search would pass over entirely.
  if (type >= GL_BYTE && type <= GL_FLOAT) return nullptr;
  const auto found = std::ranges::find(kPackedLayouts, type, &PackedLayout::type);
  return found != kPackedLayouts.end() ? &*found : nullptr;
}

template <GLenum kType>
inline constexpr PackedLayout kPackedLayout = *std::ranges::find(kPackedLayouts, kType, &PackedLayout::type);

template <GLenum kType>
using PackedWord = std::conditional_t<kPackedLayout<kType>.bytes == 1, uint8_t,
                                      std::conditional_t<kPackedLayout<kType>.bytes == 2, uint16_t, uint32_t>>;

}  // namespace zrv::gl
