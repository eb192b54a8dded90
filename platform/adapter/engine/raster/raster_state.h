// What the rasteriser and the per-fragment operations do, as plain values that each generation reads from its own
// registers before a draw.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/adapter/engine/raster/pixel_layout.h"
#include "platform/adapter/engine/surface.h"

namespace sim::raster {

enum class Compare : uint8_t { kNever, kLess, kEqualOrLess, kEqual, kEqualOrGreater, kGreater, kNotEqual, kAlways };

enum class StencilOp : uint8_t {
  kKeep,
  kZero,
  kReplace,
  kIncrement,
  kDecrement,
  kInvert,
  kIncrementWrap,
  kDecrementWrap
};

enum class BlendFactor : uint8_t {
  kZero,
  kOne,
  kSourceColour,
  kOneMinusSourceColour,
  kTargetColour,
  kOneMinusTargetColour,
  kSourceAlpha,
  kOneMinusSourceAlpha,
  kTargetAlpha,
  kOneMinusTargetAlpha,
  kSourceAlphaSaturate,
  // The blend word's constant colour, or its alpha.
  kConstantColour,
  kOneMinusConstantColour,
  kConstantAlpha,
  kOneMinusConstantAlpha,
};

// How a fragment's fog value becomes the share of its colour that fog keeps: it is that share, or the distance z
// from the eye that first + second z, e to the (second z) or e to the (second z squared) turns into it.
enum class FogFunction : uint8_t { kFactor, kLinear, kExp, kExp2 };

enum class BlendEquation : uint8_t { kAdd, kSubtract, kReverseSubtract, kMinimum, kMaximum };

// Inclusive of left and top, exclusive of right and bottom, in the colour surface's pixels.
struct Bounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Empty() const { return right <= left || bottom <= top; }
};

struct ColourTarget {
  // Where sample `sample` of pixel (x, y) lies from the surface's address, for a buffer whose pixels own `samples`.
  using SamplePlace = uint32_t (*)(const Surface& surface, uint32_t samples, uint32_t x, uint32_t y, uint32_t sample);

  Surface surface;
  const PixelLayout* layout = nullptr;
  uint64_t writeMask = ~uint64_t{0};  // The bits of a pixel that may change.
  // More than one: every sample of a pixel takes its colour, blended with the first sample's.
  uint32_t samples = 1;
  SamplePlace samplePlace = nullptr;
};

struct DepthTarget {
  Surface surface;
  uint32_t depthBits = 0;     // 16, 24 or 32.
  bool hasStencil = false;    // The top byte of a 24-bit value.
  bool stencilBelow = false;  // The stencil is the low byte instead, and the depth lies above it.
  int32_t offsetX = 0;        // Added to a colour pixel's position to find its depth.
  int32_t offsetY = 0;
};

struct StencilState {
  bool enabled = false;
  Compare function = Compare::kAlways;
  StencilOp fail = StencilOp::kKeep;
  StencilOp depthFail = StencilOp::kKeep;
  StencilOp depthPass = StencilOp::kKeep;
  uint8_t reference = 0;
  uint8_t valueMask = 0xFF;
  uint8_t writeMask = 0xFF;
};

struct BlendState {
  bool enabled = false;
  BlendFactor source = BlendFactor::kOne;
  BlendFactor target = BlendFactor::kZero;
  BlendEquation equation = BlendEquation::kAdd;
  // Alpha's own factors, where a generation gives them apart from the colour's.
  std::optional<BlendFactor> sourceAlpha;
  std::optional<BlendFactor> targetAlpha;
  std::array<float, 4> constant{};  // Red, green, blue, alpha.
};

struct LineState {
  float width = 1;
  bool smooth = false;
  bool stippled = false;
  uint16_t pattern = 0xFFFF;
  uint32_t repeat = 1;
  bool restartEachSegment = false;  // Separate lines; a strip or loop goes on with the pattern.
  // Drawn as the rectangle of its width and length, every pixel whose centre it holds, whole: a pattern that the
  // shading samples across it gives its edges.
  bool rectangle = false;
};

struct RasterState {
  ColourTarget colour;
  std::vector<ColourTarget> moreColours;  // Further buffers that take the same colour, in their own formats.
  bool hasDepthTarget = false;
  DepthTarget depth;

  Bounds bounds;  // The scissor, the surface and the engine's reach together.
  // Clip rectangles: a pixel is drawn when bit n of the rule is set, n having a bit for each rectangle that holds it.
  std::array<Bounds, 4> clipRectangles{};
  uint16_t clipRule = 0xFFFF;

  bool smoothShading = true;
  // The colour slots are taken across the window as they are, without perspective, unless they carry values of
  // any kind, which are corrected like the coordinates.
  bool colourSlotsCorrected = false;
  bool drawFront = true;
  bool drawBack = true;
  bool frontIsNegativeArea = false;     // In the surface's coordinates, whose y grows downwards.
  std::array<bool, 3> offsetEnabled{};  // Points, lines and filled triangles.
  float offsetFactor = 0;
  float offsetUnits = 0;  // Already in units of depth from 0 to 1.

  bool polygonStipple = false;
  bool smoothPolygons = false;  // Edge pixels take the share of their samples that a triangle covers.

  std::array<uint32_t, 32> stipplePattern{};  // Row 0 first; bit 31 is the leftmost pixel.
  uint32_t stippleX = 0;
  uint32_t stippleY = 0;
  LineState line;
  float pointSize = 1;

  bool colourSum = false;
  bool fog = false;
  std::array<float, 3> fogColour{};
  FogFunction fogFunction = FogFunction::kFactor;
  float fogFirst = 0;
  float fogSecond = 0;
  bool alphaTest = false;
  Compare alphaFunction = Compare::kAlways;
  // The alpha test compares the fragment's alpha, rounded to whole steps of 1 / alphaSteps and held at 255, with
  // the reference in the same steps: 256ths where a register holds the reference so, 255ths where the reference is
  // given as a number and is taken, as GL takes it, in the fixed point of an eight-bit alpha.
  uint32_t alphaSteps = 256;
  uint32_t alphaReference = 0;  // At most 255.
  bool depthTest = false;
  Compare depthFunction = Compare::kLess;
  bool depthWrite = false;
  StencilState stencil;
  // The back faces' own functions and operations, where a generation gives them apart from the front's; the enable,
  // the reference and the masks are the front's. Points and lines face the front.
  std::optional<StencilState> backStencil;
  BlendState blend;
  bool logicOp = false;
  uint8_t logicOpCode = 12;  // Bit 2s + t of the code is the result for source bit s and target bit t.
};

}  // namespace sim::raster
