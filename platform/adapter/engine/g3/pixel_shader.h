// The third generation's pixel shader: the rasteriser routes interpolated colours and coordinates into temporaries,
// then the nodes of texture and ALU instructions that the configuration registers place in instruction memory run
// on each fragment. Colour output 0 goes on to the per-fragment tests; the alpha result may give the depth.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/g3/pattern.h"
#include "platform/adapter/engine/g3/texture_units.h"
#include "platform/adapter/engine/raster/texturing.h"

namespace sim::g3 {

inline constexpr uint32_t kShaderTemporaries = 32;
inline constexpr uint32_t kShaderConstants = 32;
inline constexpr uint32_t kInterpolatorSets = 8;

// The rasteriser's routing: which interpolated set or colour each temporary starts out with.
struct Routing {
  struct Source {
    bool fromSet = false;  // Else a colour.
    uint32_t index = 0;    // Coordinate set 0-7, or colour 0 (primary) or 1 (secondary).
    float scale = 1;
  };
  std::array<std::optional<Source>, kShaderTemporaries> temporaries;
  // For each set: where its s, t, r and q come from among the four components that the set interpolates (0-3),
  // or 4 for 0 and 5 for 1.
  std::array<std::array<uint32_t, 4>, kInterpolatorSets> selects{};
  // For each set, its first component among the coordinates that the vertex engine made, in unit order.
  std::array<uint32_t, kInterpolatorSets> firstComponent{};
  UnknownField unknownState;

  static Routing Read(const Chip& chip);
};

float Fp24(uint32_t word);

class PixelShader final : public raster::FragmentShading {
 public:
  // With `pattern`, the rasteriser makes its unit's coordinates, and a fragment that its sample leaves uncovered may
  // be dropped.
  PixelShader(const Chip& chip, const Routing& routing, const std::optional<PatternCoordinates>& pattern = {});

  bool Active() const override { return true; }
  // Only the sets that the routing hands to a temporary are interpolated.
  bool UsesUnit(uint32_t unit) const override { return (routedSets_ >> unit & 1) != 0; }
  raster::ShadedFragment Run(const raster::TexturedFragment& fragment) const override;
  UnknownField UnknownState() const {
    UnknownField unknown = unknownState_;
    unknown.Note(units_.UnknownState());
    return unknown;
  }

 private:
  struct Node {
    uint32_t aluFirst = 0;
    uint32_t aluCount = 0;
    uint32_t texFirst = 0;
    uint32_t texCount = 0;
  };
  using Vec = std::array<float, 4>;

  void Check();
  // The temporary's interpolated value, with what the rasteriser makes for the pattern in place of its components.
  Vec Interpolated(uint32_t set, const raster::TexturedFragment& fragment) const;
  bool Sample(uint32_t instruction, std::array<Vec, kShaderTemporaries>& temporaries,
              const std::array<int, kShaderTemporaries>& sets, const raster::TexturedFragment& fragment) const;
  void Alu(uint32_t slot, std::array<Vec, kShaderTemporaries>& temporaries, std::array<Vec, 4>& outputs,
           std::optional<float>& depth) const;

  const Routing& routing_;
  std::optional<PatternCoordinates> pattern_;
  TextureUnits units_;
  std::array<Node, 4> nodes_{};
  uint32_t nodeCount_ = 1;
  std::array<uint32_t, 32> texture_{};
  std::array<uint32_t, 64> rgbAddress_{}, alphaAddress_{}, rgbInstruction_{}, alphaInstruction_{};
  std::array<Vec, kShaderConstants> constants_{};
  uint32_t routedSets_ = 0;
  UnknownField unknownState_;
};

}  // namespace sim::g3
