// How the state words of a state set are laid out: their groups, the constant banks and the words that start at a value
// other than 0.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t LWP_STATE_WORD_COUNT = 1333;
inline constexpr uint32_t LWP_STATE_GROUP_COUNT = 66;

inline constexpr uint32_t kLwpVertexProgramWord = 0;
inline constexpr uint32_t kLwpPixelProgramWord = 1;

// The packed key holds one byte, the group's id, for each group.
inline constexpr uint32_t kLwpPackedKeyDwords = (LWP_STATE_GROUP_COUNT + 3) / 4;

inline constexpr auto kLwpGroupSizes = [] {
  std::array<uint32_t, LWP_STATE_GROUP_COUNT> sizes{2, 11, 5, 19, 22, 5, 35, 9, 6, 10, 4, 10, 16};
  size_t g = 13;
  for (int i = 0; i < 24; ++i) sizes[g++] = 33;  // Texture units.
  for (uint32_t size : {46, 49, 16}) sizes[g++] = size;
  for (int i = 0; i < 24; ++i) sizes[g++] = 10;  // Vertex streams.
  sizes[g++] = 32;
  sizes[g++] = 4;
  return sizes;
}();

inline constexpr auto kLwpGroupStarts = [] {
  std::array<uint32_t, LWP_STATE_GROUP_COUNT + 1> starts{};
  for (size_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) starts[g + 1] = starts[g] + kLwpGroupSizes[g];
  return starts;
}();
static_assert(kLwpGroupStarts.back() == LWP_STATE_WORD_COUNT);

// One row per state word.
struct LwpWordDescriptor {
  uint8_t group;
  uint8_t index;  // Within the group.
};

inline constexpr auto kLwpWordDescriptors = [] {
  std::array<LwpWordDescriptor, LWP_STATE_WORD_COUNT> rows{};
  for (size_t g = 0; g < LWP_STATE_GROUP_COUNT; ++g) {
    for (uint32_t i = 0; i < kLwpGroupSizes[g]; ++i) {
      rows[kLwpGroupStarts[g] + i] = {static_cast<uint8_t>(g), static_cast<uint8_t>(i)};
    }
  }
  return rows;
}();

struct LwpWordDefault {
  uint32_t word;
  uint32_t value;
};

inline constexpr std::array<LwpWordDefault, 14> kLwpWordDefaults{{{3, 1},
                                                                  {4, 1},
                                                                  {13, 1},
                                                                  {15, 7},
                                                                  {17, 0xCC},
                                                                  {20, 7},
                                                                  {62, 0x2000},
                                                                  {63, 0x2000},
                                                                  {955, 0xFFFFFF},
                                                                  {992, 1},
                                                                  {993, 1},
                                                                  {994, 1},
                                                                  {995, 1},
                                                                  {1056, 1}}};

// Slot 0 holds the vertex program's constants and slot 3 the pixel program's. Slots 1 and 4 hold the loop constants
// of the vertex and the pixel program, the integer constants that their loops count by: vector n is integer
// constant n, its iterations, the loop index's first value and its step in x, y and z (floats, rounded). The others
// are empty.
inline constexpr uint32_t kLwpBankSlots = 6;
inline constexpr uint32_t kLwpVertexBank = 0;
inline constexpr uint32_t kLwpVertexLoopBank = 1;
inline constexpr uint32_t kLwpPixelBank = 3;
inline constexpr uint32_t kLwpPixelLoopBank = 4;
inline constexpr uint32_t kLwpLoopConstants = 32;
inline constexpr uint32_t kLwpBankGroupVectors = 8;
inline constexpr std::array<uint32_t, kLwpBankSlots> kLwpBankSizes{256, kLwpLoopConstants, 0,
                                                                   224, kLwpLoopConstants, 0};

}  // namespace zrv::gl
