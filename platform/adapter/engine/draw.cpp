/*
 * Turns a recorded draw into forms that are easier to compare or reuse. One method cuts the vertex
 * list into separate primitives, two map each vertex to an earlier identical one so that its
 * result can be shared, and the last copies a matrix out of the vector memory. None of them
 * changes the draw.
 */
#include "platform/adapter/engine/draw.h"

#include <algorithm>
#include <cstring>

namespace sim {

std::vector<std::vector<DrawVertex>> Draw::Primitives() const {
  std::vector<std::vector<DrawVertex>> primitives;
  const auto& v = vertices;
  for (size_t i = 0; i < v.size(); ++i) {
    switch (primitive) {
      case Primitive::kPoints: primitives.push_back({v[i]}); break;
      case Primitive::kLines:
        if (i % 2 == 1) primitives.push_back({v[i - 1], v[i]});
        break;
      case Primitive::kLineStrip:
        if (i >= 1) primitives.push_back({v[i - 1], v[i]});
        break;
      case Primitive::kTriangleFan:
        if (i >= 2) primitives.push_back({v[0], v[i - 1], v[i]});
        break;
      case Primitive::kTriangleStrip:
        // Odd triangles swap their first two corners so that the winding stays the same: i = 2
        // gives 0, 1, 2 and i = 3 gives 2, 1, 3.
        if (i >= 2) primitives.push_back({v[i - 2 + i % 2], v[i - 1 - i % 2], v[i]});
        break;
      case Primitive::kLineLoop:
        if (i >= 1) primitives.push_back({v[i - 1], v[i]});
        if (i >= 2 && i == v.size() - 1) primitives.push_back({v[i], v[0]});
        break;
      case Primitive::kQuads:
        if (i % 4 == 3) primitives.push_back({v[i - 3], v[i - 2], v[i - 1], v[i]});
        break;
      case Primitive::kQuadStrip:
        // The last two swap so that the corners run round the edge: 0, 1, 3, 2.
        if (i >= 3 && i % 2 == 1) primitives.push_back({v[i - 3], v[i - 2], v[i], v[i - 1]});
        break;
      case Primitive::kPolygon:
        if (i == v.size() - 1 && i >= 2) primitives.push_back(v);
        break;
      default:
        // Triangles, rectangles and the points and lines of triangles all take three vertices
        // each; an incomplete last group is dropped.
        if (i % 3 == 2) primitives.push_back({v[i - 2], v[i - 1], v[i]});
    }
  }
  return primitives;
}

std::vector<uint32_t> Draw::FirstOfEachIndex() const {
  // Compared as bytes: a vertex is four-float vectors and nothing between them.
  static_assert(sizeof(DrawVertex) == 11 * sizeof(DrawVertex::Vector));
  std::vector<uint32_t> first;
  if (indices.empty() || indices.size() != vertices.size()) return first;
  first.resize(vertices.size());
  // One entry for each possible index, so indices 5, 2, 5 need six; -1 means not met yet.
  std::vector<int64_t> latest(size_t{*std::ranges::max_element(indices)} + 1, -1);
  for (size_t n = 0; n < vertices.size(); ++n) {
    int64_t& at = latest[indices[n]];
    const bool same = at >= 0 && std::memcmp(&vertices[static_cast<size_t>(at)], &vertices[n], sizeof(DrawVertex)) == 0;
    if (!same) at = static_cast<int64_t>(n);
    first[n] = static_cast<uint32_t>(at);
  }
  return first;
}

std::vector<uint32_t> Draw::FirstOfEachAlike() const {
  static_assert(sizeof(DrawVertex) % sizeof(uint64_t) == 0);
  constexpr uint32_t kEmpty = UINT32_MAX;
  std::vector<uint32_t> first(vertices.size());
  // An open table of the first vertex of each set of values, at least twice as large as the draw.
  size_t slots = 16;
  while (slots < 2 * vertices.size()) slots *= 2;
  std::vector<uint32_t> table(slots, kEmpty);
  for (size_t n = 0; n < vertices.size(); ++n) {
    std::array<uint64_t, sizeof(DrawVertex) / sizeof(uint64_t)> words;
    std::memcpy(words.data(), &vertices[n], sizeof(DrawVertex));
    uint64_t hash = 0;
    for (const uint64_t word : words) hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    // The multiplication carries differences upwards, so high bits are folded into the low ones
    // that the mask keeps. The probe ends because at least half the slots stay empty.
    for (size_t slot = (hash ^ hash >> 29) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
      if (table[slot] == kEmpty) {
        table[slot] = first[n] = static_cast<uint32_t>(n);
        break;
      }
      if (std::memcmp(&vertices[table[slot]], &vertices[n], sizeof(DrawVertex)) == 0) {
        first[n] = table[slot];
        break;
      }
    }
  }
  return first;
}

std::array<float, 16> Draw::Matrix(uint32_t slot) const {
  std::array<float, 16> matrix;
  // Slot 2 starts at float 32; at() throws if that start lies outside the vectors, as when none
  // were recorded.
  std::copy_n(&vectors.at(matrix.size() * slot), matrix.size(), matrix.begin());
  return matrix;
}

}  // namespace sim
