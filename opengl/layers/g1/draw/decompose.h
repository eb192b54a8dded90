// The orders in which staged vertices are sent when the engine cannot draw their primitive as it stands.
// Every triangle keeps its winding and ends in the vertex that GL colours it by when shading is flat.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "opengl/base/repeated.h"
#include "opengl/base/vector.h"
#include "opengl/layers/common/staging.h"

namespace zrv::gl {

// The staged vertex for each output vertex. A batch takes as much of an order as it needs.
using VertexOrder = std::span<const uint8_t>;

namespace vertex_order {

// The order in which step k puts out the vertices `step(k)`.
template <typename Step>
constexpr auto Tabulate(Step step) {
  constexpr size_t kStepLength = std::tuple_size_v<decltype(step(0))>;
  std::array<uint8_t, kStagingSlots * kStepLength> order{};
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<uint8_t>(step(static_cast<int>(i / kStepLength))[i % kStepLength]);
  }
  return order;
}

// An outline begins with the edge from vertex 0 to vertex 1, and then takes steps.
template <typename Step>
constexpr auto TabulateOutline(Step step) {
  const auto steps = Tabulate(step);
  std::array<uint8_t, 2 + steps.size()> order{0, 1};
  std::ranges::copy(steps, order.begin() + 2);
  return order;
}

inline constexpr auto kUnchanged = Tabulate([](int k) { return std::array{k}; });
inline constexpr std::array<uint8_t, 4> G1CopyQuadAsStrip{0, 1, 3, 2};

// Independent triangles.
inline constexpr auto G1DecomposeFan = Tabulate([](int k) { return std::array{0, k + 1, k + 2}; });
inline constexpr auto G1DecomposeStrip = Tabulate([](int k) { return std::array{k + k % 2, k + 1 - k % 2, k + 2}; });
inline constexpr auto G1DecomposePolygon = Tabulate([](int k) { return std::array{k + 1, k + 2, 0}; });
inline constexpr std::array<uint8_t, 6> G1DecomposeQuad{0, 1, 3, 1, 2, 3};
inline constexpr auto G1DecomposeQuadStrip =
    Tabulate([](int k) { return std::array{2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2, 2 * k, 2 * k + 3}; });

// The provoking vertices, for attributes that flat shading binds to the primitive. One entry serves a whole draw.
inline constexpr std::array<uint8_t, 1> G1CopyFirstElement{0};
inline constexpr std::array<uint8_t, 1> G1FlatQuad{3};
inline constexpr auto G1FlatQuadStripAsStrip = Tabulate([](int k) { return std::array{std::max(k | 1, 3)}; });
inline constexpr auto G1FlatQuadStripAsTriangles = Tabulate([](int k) { return Repeated<6>(2 * k + 3); });

// The edges of unfilled polygons: the ends of separate lines, but for the quad's closed strip.
inline constexpr auto G1OutlineTriangles =
    Tabulate([](int k) { return std::array{3 * k, 3 * k + 1, 3 * k + 1, 3 * k + 2, 3 * k + 2, 3 * k}; });
inline constexpr auto G1OutlineStrip = TabulateOutline([](int k) {
  return std::array{k + 1 - k % 2, k + 2, k + 2, k + k % 2};
});
inline constexpr auto G1OutlineFan = TabulateOutline([](int k) { return std::array{k + 1, k + 2, k + 2, 0}; });
inline constexpr std::array<uint8_t, 5> G1OutlineQuad{0, 1, 2, 3, 0};
inline constexpr auto G1OutlineQuadStrip =
    TabulateOutline([](int k) { return std::array{2 * k + 1, 2 * k + 3, 2 * k + 3, 2 * k + 2, 2 * k + 2, 2 * k}; });

}  // namespace vertex_order

// Writes `words` words of each element that the order names, and answers the word after the last. Three words of
// texture coordinates are s, t and q.
uint32_t* G1GatherElements(uint32_t* destination, const Vec4* elements, VertexOrder order, uint32_t words,
                           bool textureCoordinates);

}  // namespace zrv::gl
