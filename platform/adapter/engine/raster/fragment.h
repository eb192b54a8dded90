// A fragment as the rasteriser makes it, and the per-fragment operations that take it into the colour, depth and
// stencil buffers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/raster/texturing.h"

namespace sim::raster {

// What the fragment stage makes of fragments alike in all but their place, before the tests that depend on the place:
// shaded, coloured and through the alpha test once for them all.
struct AlikeFragment {
  Rgba colour{0, 0, 0, 1};
  float z = 0;
  bool passes = false;  // False when the shading kills them or the alpha test fails them.
};

struct Fragment {
  int32_t x = 0;
  int32_t y = 0;
  float z = 0;  // From 0 to 1, before any clamp.
  Rgba colour{0, 0, 0, 1};
  Rgba secondary{0, 0, 0, 0};
  float fog = 1;       // What the state's fog function takes.
  float coverage = 1;  // Of smooth points, lines and polygons, which it multiplies into alpha.
  bool frontFacing = true;
  std::array<UnitCoordinates, kTextureUnits> units;
  std::optional<std::array<Neighbour, 2>> beside;
  PrimitivePlace place;
};

// A colour target's layout packed and unpacked, with its fields known where it is one of the card's own: chosen once
// for a draw, not for each fragment.
struct PixelCodec {
  uint64_t (*pack)(const PixelLayout& layout, const Rgba& colour) = nullptr;
  Rgba (*unpack)(const PixelLayout& layout, uint64_t pixel) = nullptr;

  static PixelCodec Of(const PixelLayout* layout);
};

class FragmentStage {
 public:
  // The state's targets and tests are read once, for the draw: the state does not change while the stage draws.
  FragmentStage(Chip& chip, const RasterState& state, const FragmentShading& shading);

  const RasterState& state() const { return state_; }
  // The stencil that the fragments of a primitive facing this way take from here on; the front's to start with.
  void Face(bool front);
  const StencilState& Stencil() const { return *stencil_; }
  // What the shading answers, asked once for the draw: its answers do not change while it draws.
  bool Textured() const { return active_; }
  bool UsesUnit(uint32_t unit) const { return (unitsUsed_ >> unit & 1) != 0; }
  bool WantsNeighbours() const { return wantsNeighbours_; }

  // Scissor, the polygon stipple (for polygons only), texturing, colour sum, fog, then the tests and the writes.
  void Process(Fragment& fragment, bool polygon);
  // The same for a fragment that the rasteriser made in the form that the shading reads, which it need not copy:
  // `fog` is the value before the clamp that the shading sees, and the fragment's own fog field is set from it.
  // For a shading that runs in spans the fragment is held back, shaded with the ones after it, and finished once
  // they are: fragments are still finished in the order they came, each after every one before it.
  void Process(TexturedFragment& fragment, float z, float fog, float coverage, bool polygon);
  // Shades and finishes the fragments held back. The stage's user calls it once it has drawn; a fragment processed
  // any other way flushes them first.
  void Flush();
  // Of the fragments finished so far.
  uint64_t Passed() const { return passed_; }

  // Whether fragments alike in their colours, fog, depth and coverage come out alike wherever they lie.
  bool ShadesAlike() const { return shadesAlike_; }
  // Where ShadesAlike holds: the steps of Process that do not depend on the place, taken once for many fragments, and
  // those that do, taken for each. Each fragment then ends as Process would end it.
  AlikeFragment PrepareAlike(TexturedFragment& fragment, float z, float fog, float coverage) const;
  void ProcessAlike(const AlikeFragment& fragment, int32_t x, int32_t y, bool polygon);
  // ProcessAlike for each pixel of the run [from, to) of row y, in order.
  void ProcessAlikeRow(const AlikeFragment& fragment, int32_t y, int32_t from, int32_t to, bool polygon);

 private:
  // The memory of a surface that the draw may reach, from its address, reached once for the draw.
  std::span<uint8_t> Reachable(const Surface& surface) const;
  std::span<uint8_t> ReachFirst(const Surface& surface) const;  // The first time a draw reaches the surface.
  uint8_t* Locate(const Surface& surface, uint32_t offset) const;
  uint8_t* LocateWithin(std::span<uint8_t> whole, const Surface& surface, uint32_t offset) const;
  uint8_t* LocateBeyond(const Surface& surface, uint32_t offset) const;  // Where Reachable does not hold the place.
  uint8_t* DepthAt(int32_t x, int32_t y) const;
  // The scissor, the clip rectangles and the polygon stipple.
  bool Visible(int32_t x, int32_t y, bool polygon) const;
  // The shading's colour, or false when it kills the fragment; it may set the depth.
  bool Shade(const TexturedFragment& fragment, Rgba& colour, float& z) const;
  // Colour sum, fog, then the tests and the writes.
  void Finish(int32_t x, int32_t y, float z, Rgba colour, const Rgba& secondary, float fog, float coverage);
  // Colour sum, fog and coverage on `colour`, then the alpha test, which it answers.
  bool Coloured(Rgba& colour, const Rgba& secondary, float fog, float coverage) const;
  bool StencilAndDepth(int32_t x, int32_t y, float z);
  // The stencil and depth tests of the draw for a fragment's depth, worked out once for as many pixels as share it.
  struct DepthWordTest {
    bool stencil = false;
    bool depth = false;
    uint32_t bytes = 0;
    uint32_t depthMax = 0;
    uint32_t depthShift = 0;
    uint32_t stencilShift = 0;
    uint32_t value = 0;                          // The fragment's depth as the buffer holds it.
    const StencilState* stencilState = nullptr;  // Of the face being drawn.

    // The draw's, before a fragment's depth is known.
    static DepthWordTest Of(const RasterState& state);
    // The same for a fragment's depth.
    DepthWordTest At(float z) const;
    // What a pixel's word becomes, and whether the pixel passes.
    uint32_t Run(const RasterState& state, uint32_t word, bool& passes) const;
  };
  bool TestDepthWord(const DepthWordTest& test, int32_t x, int32_t y);
  uint8_t* LinearRun(const Surface& surface, int32_t x, int32_t y, int32_t count) const;
  bool AlongLinearRow(const AlikeFragment& fragment, const DepthWordTest& test, int32_t y, int32_t from, int32_t to);
  void WriteColour(int32_t x, int32_t y, const Rgba& colour);
  void WriteColourTo(const ColourTarget& target, const PixelCodec& codec, int32_t x, int32_t y, Rgba colour);

  Chip& chip_;
  const RasterState& state_;
  const StencilState* stencil_;
  const FragmentShading& shading_;
  bool active_ = false;
  uint32_t unitsUsed_ = 0;  // One bit for each unit whose coordinates the shading reads.
  bool wantsNeighbours_ = false;
  bool shadesAlike_ = true;
  PixelCodec colourCodec_;
  float colourFloor_ = 0;    // What a channel is held above: a target of signed channels keeps what is below 0.
  DepthWordTest depthTest_;  // The draw's stencil and depth tests; the state does not change while the stage draws.
  // The colour that the main target last packed, bit for bit, and its pixel: fragments in a row often share one.
  Rgba lastPacked_{};
  uint64_t lastPixel_ = 0;
  bool packedOnce_ = false;
  std::vector<PixelCodec> moreCodecs_;  // Of the further colour buffers, in order.
  // The fragments held back for a shading that runs in spans, with what their finishing takes.
  struct Held {
    float z = 0;
    float fog = 0;
    float coverage = 1;
  };
  static constexpr size_t kSpan = 8;
  void Hold(const TexturedFragment& fragment);
  bool inSpans_ = false;
  uint32_t heldUnits_ = 0;  // The units whose coordinates the shading reads, one bit each.
  size_t heldCount_ = 0;
  std::array<TexturedFragment, kSpan> held_;
  std::array<Held, kSpan> heldFinish_;
  std::array<ShadedFragment, kSpan> heldShaded_;
  uint64_t passed_ = 0;
  mutable bool faulted_ = false;
  struct Reached {
    uint32_t address = 0;
    std::span<uint8_t> bytes;
  };
  mutable std::array<Reached, 4> reached_{};
  mutable uint32_t reachedCount_ = 0;
  // What the draw reaches of the depth buffer and of the main colour buffer, looked up the first time it reaches them.
  mutable std::optional<std::span<uint8_t>> depthReach_;
  mutable std::optional<std::span<uint8_t>> colourReach_;
};

}  // namespace sim::raster
