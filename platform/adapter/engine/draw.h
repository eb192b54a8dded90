// A 3D draw as the engine understood it, for tests to compare with what a program asked for.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/adapter/engine/g2/vertex_program.h"

namespace sim {

// What a vertex program exported for one vertex: each export register that it wrote, with its value, in the order of
// the registers. They lie in one block, as a draw keeps them for each of its vertices.
class VertexExports {
 public:
  using value_type = std::pair<uint32_t, std::array<float, 4>>;
  using const_iterator = std::vector<value_type>::const_iterator;

  void reserve(size_t count) { entries_.reserve(count); }
  // Adds register `number` with `value`, unless it holds a value already.
  void emplace(uint32_t number, const std::array<float, 4>& value) {
    const auto at = std::ranges::lower_bound(entries_, number, {}, &value_type::first);
    if (at == entries_.end() || at->first != number) entries_.insert(at, {number, value});
  }
  const_iterator find(uint32_t number) const {
    const auto at = std::ranges::lower_bound(entries_, number, {}, &value_type::first);
    return at != entries_.end() && at->first == number ? at : entries_.end();
  }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool operator==(const VertexExports&) const = default;

 private:
  std::vector<value_type> entries_;
};

// The bits of a draw's vertex format, the packets' vertex format word: what each vertex brings, in the order of the
// vertex's members. x and y always come.
namespace vertex_bits {
inline constexpr uint32_t kW = 1u << 0;
inline constexpr uint32_t kColour = 1u << 1;       // Red, green and blue as floats,
inline constexpr uint32_t kColourAlpha = 1u << 2;  // and alpha.
inline constexpr uint32_t kPackedColour = 1u << 3;
inline constexpr uint32_t kSecondaryColour = 1u << 4;
inline constexpr uint32_t kFog = 1u << 5;
inline constexpr uint32_t kPackedSecondaryColour = 1u << 6;
inline constexpr uint32_t kUnitCoordinates[] = {1u << 7, 1u << 8, 1u << 10};  // s and t of units 0 to 2
inline constexpr uint32_t kUnitR[] = {1u << 14, 1u << 9, 1u << 11};
inline constexpr int kWeightsHigh = 17, kWeightsLow = 15;  // How many weights.
inline constexpr uint32_t kNormal = 1u << 18;
inline constexpr uint32_t kSecondPosition = 1u << 27;  // x and y of the second stream,
inline constexpr uint32_t kSecondZ = 1u << 28;
inline constexpr uint32_t kSecondW = 1u << 29;
inline constexpr uint32_t kSecondNormal = 1u << 30;
inline constexpr uint32_t kZ = 1u << 31;
}  // namespace vertex_bits

enum class Primitive : uint32_t {
  kPoints = 1,
  kLines,
  kLineStrip,
  kTriangles,
  kTriangleFan,
  kTriangleStrip,
  kRectangles = 8,
  kPointsOfTriangles,  // Three vertices for each point or line: those of the triangle that it belongs to.
  kLinesOfTriangles,
  // Only the vertex engine's own primitives, whose vertices come in the stream.
  kLineLoop = 0xC,
  kQuads,
  kQuadStrip,
  kPolygon,
};

// What the vertex format leaves out keeps its default.
struct DrawVertex {
  using Vector = std::array<float, 4>;

  Vector position{0, 0, 0, 1};
  Vector weights{};
  Vector normal{};
  Vector colour{0, 0, 0, 1};
  Vector secondaryColour{};
  Vector fog{};
  std::array<Vector, 3> texCoord{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};  // s, t, and q or r.
  Vector secondPosition{0, 0, 0, 1};
  Vector secondNormal{};

  bool operator==(const DrawVertex&) const = default;
};

// The second generation's material registers as a vertex found them: both faces' colours from register 0x8C8, four
// words each, then the two faces' shininess.
using MaterialWords = std::array<uint32_t, 34>;

struct Draw {
  // The vertices of each point, line or triangle, with the winding that the engine gives a strip's.
  std::vector<std::vector<DrawVertex>> Primitives() const;
  // For each vertex, the first one of the draw that has its index and holds the same values bit for bit, or itself:
  // a vertex engine whose result depends on nothing but the vertex takes that one's result. Empty without indices.
  std::vector<uint32_t> FirstOfEachIndex() const;
  // For each vertex, the first one of the draw that holds the same values bit for bit, whatever its index, or itself:
  // what a vertex engine whose result depends on nothing but the vertex takes, in a draw with indices or without.
  std::vector<uint32_t> FirstOfEachAlike() const;

  uint32_t Register(uint32_t index) const { return registers.at(index); }
  // A matrix of the transform unit, row by row.
  std::array<float, 16> Matrix(uint32_t slot) const;

  Primitive primitive;
  uint32_t format;
  bool fromArrays;
  // On the second generation: fetched from the input arrays, whose formats are in registers 0x822 and 0x823.
  bool fromInputArrays = false;
  uint32_t control = 0;              // The packet's primitive control word.
  std::vector<uint16_t> indices;     // Empty unless the packet has them.
  std::vector<DrawVertex> vertices;  // In the order drawn.
  // Vertices that were fetched and checked but left out of `vertices`, as nothing draws or watches the draw.
  uint32_t unrecorded = 0;
  // The positions are the window's, as the screen's own rectangles give them: the second generation's window packets,
  // or a draw of the later generations while no viewport maps the positions.
  bool inWindow = false;
  // On the second generation, while the vertex engine runs a program: what it made of each vertex, in clip space.
  std::vector<g2::VertexOutputs> shaded;
  // On the second generation, for vertices given through the vertex registers: the material each one was lit with.
  std::vector<MaterialWords> materials;
  // On the third generation: the vertex engine's inputs of each vertex, as its streams or registers filled them.
  std::vector<std::array<std::array<float, 4>, 32>> inputs;
  // On the fourth generation: what the vertex program exported for each vertex, by export register.
  std::vector<VertexExports> exported;
  std::map<uint32_t, uint32_t> registers;
  // The transform engine's vector memory; on the third generation the vertex engine's constants, four floats a slot.
  std::vector<float> vectors;
};

}  // namespace sim
