// The third generation's pixel shader: the rasteriser routes interpolated colours and coordinates into temporaries,
// then the nodes of texture and ALU instructions that the configuration registers place in instruction memory run
// on each fragment. Colour output 0 goes on to the per-fragment tests; the alpha result may give the depth.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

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
  // Its decoded texture instructions point at its own samplers.
  PixelShader(const PixelShader&) = delete;
  PixelShader& operator=(const PixelShader&) = delete;

  bool Active() const override { return true; }
  // Only the sets that the routing hands to a temporary are interpolated.
  bool UsesUnit(uint32_t unit) const override { return (routedSets_ >> unit & 1) != 0; }
  raster::ShadedFragment Run(const raster::TexturedFragment& fragment) const override;
  // A span runs the program on a few fragments at once, each instruction taken once for all of them.
  bool ShadesInSpans() const override { return true; }
  void RunSpan(std::span<const raster::TexturedFragment> fragments,
               std::span<raster::ShadedFragment> shaded) const override;
  // With no set routed to a temporary and no pattern, the program reads nothing of a fragment but its colours: a
  // texture instruction then samples at coordinates that it computed from them, which do not change across the screen.
  bool ShadesAlike() const override { return routedSets_ == 0 && !pattern_; }
  // Whether a fragment's place in its primitive or on the surface changes what it is shaded to, besides its colours
  // and coordinates: only the pattern's coordinates, which the rasteriser makes from that place, do.
  bool ShadesByPlace() const { return pattern_.has_value(); }
  UnknownField UnknownState() const {
    UnknownField unknown = unknownState_;
    unknown.Note(units_.UnknownState());
    return unknown;
  }

 private:
  using Vec = std::array<float, 4>;

  // An ALU instruction with its fields taken apart once for the draw. Operands read a register of one file, the
  // temporaries then the constants. Arguments pick their lanes from the instruction's pool of values: the three
  // operands' x, y, z and w, then the presubtracted value's, then the constants 0, 1 and 0.5.
  struct AluStep {
    std::array<uint8_t, 3> rgbRegister{}, alphaRegister{};
    uint8_t rgbPresubtract = 0, alphaPresubtract = 0;
    std::array<std::array<uint8_t, 3>, 3> rgbPicks{};
    std::array<uint8_t, 3> alphaPicks{};
    // A modifier is a change of the sign bit: cleared by the mask, then flipped.
    std::array<uint32_t, 3> rgbKeep{}, rgbFlip{}, alphaKeep{}, alphaFlip{};
    uint8_t rgbOp = 0, alphaOp = 0;
    float rgbScale = 1, alphaScale = 1;
    bool rgbClamps = false, alphaClamps = false;
    bool presubtracts = false;  // Whether an argument picks a lane of the presubtracted value.
    bool dots = false;          // Whether an operation takes the dot product.
    uint8_t rgbTarget = 0, rgbTargetLanes = 0, rgbOutput = 0, rgbOutputLanes = 0;
    uint8_t alphaTarget = 0, alphaOutput = 0;
    bool alphaToTarget = false, alphaToOutput = false, alphaToDepth = false;
  };
  // A texture instruction so taken apart. `set` is the interpolated set that its source temporary still holds as it
  // runs, whose changes across the screen the sampling takes; -1 for a computed coordinate.
  struct TextureStep {
    uint8_t source = 0, target = 0, op = 0;
    int8_t set = -1;
    const texture::Sampler* sampler = nullptr;
    bool patternUnit = false;
  };
  // The program in the order it runs: each node's texture instructions, then its ALU instructions.
  struct Step {
    bool texture = false;
    uint32_t index = 0;  // Into `textureSteps_` or `aluSteps_`.
  };

  // A routed temporary and what it starts out with.
  struct Routed {
    uint8_t temporary = 0;
    Routing::Source source;
  };

  static AluStep DecodeAlu(uint32_t rgbAddress, uint32_t alphaAddress, uint32_t rgbWord, uint32_t alphaWord);
  void Check(const std::array<uint32_t, 32>& texture, const std::array<uint32_t, 64>& rgbInstruction,
             const std::array<uint32_t, 64>& alphaInstruction);
  void Decode(const std::array<uint32_t, 32>& texture, const std::array<uint32_t, 64>& rgbAddress,
              const std::array<uint32_t, 64>& alphaAddress, const std::array<uint32_t, 64>& rgbInstruction,
              const std::array<uint32_t, 64>& alphaInstruction);
  // The temporary's interpolated value, with what the rasteriser makes for the pattern in place of its components.
  Vec Interpolated(uint32_t set, const raster::TexturedFragment& fragment) const;
  bool Sample(const TextureStep& step, std::array<Vec, kShaderTemporaries>& temporaries,
              const raster::TexturedFragment& fragment) const;
  void Alu(const AluStep& step, std::array<Vec, kShaderTemporaries>& temporaries, std::array<Vec, 4>& outputs,
           std::optional<float>& depth) const;

  // A component of a register across the fragments that run together, one in each lane.
  static constexpr uint32_t kLanes = 4;
  using LaneRow = float __attribute__((vector_size(4 * kLanes)));
  struct LaneVec {
    std::array<LaneRow, 4> component;
  };
  // The registers of the fragments that run together, and which of them the program has killed, one bit each.
  struct Lanes {
    std::array<LaneVec, kShaderTemporaries> temporaries;
    std::array<LaneVec, 4> outputs{};
    LaneRow depth{};
    bool depthWritten = false;
    uint32_t killed = 0;
  };
  // Up to kLanes fragments through the whole program.
  void RunLanes(std::span<const raster::TexturedFragment> fragments, std::span<raster::ShadedFragment> shaded) const;
  void SampleLanes(const TextureStep& step, Lanes& lanes, std::span<const raster::TexturedFragment> fragments) const;
  void AluLanes(const AluStep& step, Lanes& lanes) const;

  struct Node {
    uint32_t aluFirst = 0;
    uint32_t aluCount = 0;
    uint32_t texFirst = 0;
    uint32_t texCount = 0;
  };

  const Routing& routing_;
  std::optional<PatternCoordinates> pattern_;
  TextureUnits units_;
  std::array<Node, 4> nodes_{};
  uint32_t nodeCount_ = 1;
  std::array<Vec, kShaderConstants> constants_{};
  std::array<LaneVec, kShaderConstants> constantLanes_{};  // Each constant in every lane.
  std::vector<Step> steps_;
  std::vector<TextureStep> textureSteps_;
  std::vector<AluStep> aluSteps_;
  // The temporaries below this are the ones that the routing or the program name.
  void Name(uint32_t temporary) { temporariesNamed_ = std::max(temporariesNamed_, temporary + 1); }

  std::array<Routed, kShaderTemporaries> routed_{};
  uint32_t temporariesNamed_ = 0;
  uint32_t routedCount_ = 0;
  uint32_t routedSets_ = 0;
  UnknownField unknownState_;
};

// The shading of a draw, which a primitive whose every fragment brings the same colours and coordinates (a point
// without sprite coordinates) may hold at what it shades the first to, rather than run the program on each.
class DrawShading final : public raster::FragmentShading {
 public:
  explicit DrawShading(const PixelShader& shader) : shader_(shader) {}

  bool Active() const override { return true; }
  bool UsesUnit(uint32_t unit) const override { return shader_.UsesUnit(unit); }
  bool ShadesAlike() const override { return shader_.ShadesAlike(); }
  raster::ShadedFragment Run(const raster::TexturedFragment& fragment) const override {
    return held_ ? *held_ : shader_.Run(fragment);
  }
  bool ShadesInSpans() const override { return shader_.ShadesInSpans(); }
  void RunSpan(std::span<const raster::TexturedFragment> fragments,
               std::span<raster::ShadedFragment> shaded) const override {
    if (!held_) return shader_.RunSpan(fragments, shaded);
    std::fill(shaded.begin(), shaded.end(), *held_);
  }
  bool ShadesByPlace() const { return shader_.ShadesByPlace(); }
  // Until Release, every fragment is shaded as `fragment` is. The stage must hold back no fragment when it starts.
  void Hold(const raster::TexturedFragment& fragment) { held_ = shader_.Run(fragment); }
  void Release() { held_.reset(); }

 private:
  const PixelShader& shader_;
  std::optional<raster::ShadedFragment> held_;
};

}  // namespace sim::g3
