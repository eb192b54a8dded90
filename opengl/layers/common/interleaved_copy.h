// The vertex copies of a layer that keeps each vertex as one record: they append the current attributes to a position.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct CurrentAttributes;
struct GlContext;

// Writes, of these, what its index names: normal, colour or front material, secondary colour, the coordinates of the
// listed units, weights, and the position and normal of stream 1. Answers the word after the last.
using InterleavedCopyProc = uint32_t* (*)(const GlContext&, const CurrentAttributes&, uint32_t* cursor);

// An index is a sum of these.
namespace interleaved_copy {
inline constexpr uint32_t kColor = 1;  // Without it the normal and the material are sent.
inline constexpr uint32_t kSecondaryColor = 2;
inline constexpr uint32_t kCoordinates = 4;
inline constexpr uint32_t kNormal = 8;
inline constexpr uint32_t kFogCoordinate = 16;  // The layer adds the coordinate itself.
inline constexpr uint32_t kWeights = 32;
inline constexpr uint32_t kSecondStream = 64;  // Instead of kWeights, which it implies.
}  // namespace interleaved_copy

// Null at index 0, and for a secondary colour without a colour.
extern const std::array<InterleavedCopyProc, 100> HwInterleavedCopyTable;

}  // namespace zrv::gl
