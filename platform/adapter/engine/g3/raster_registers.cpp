#include "platform/adapter/engine/g3/raster_registers.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/g3/samples.h"
#include "platform/adapter/engine/g3/tiling.h"
#include "platform/adapter/engine/raster/blend_codes.h"

namespace sim::g3 {
namespace {

using namespace raster;

// The engine reaches this far along either axis.
constexpr int32_t kLargestSurface = 4096;

// The alpha test's codes follow GL's order, which is not the rasteriser's.
constexpr Compare kAlphaFunctions[] = {Compare::kNever,          Compare::kLess,    Compare::kEqual,
                                       Compare::kEqualOrLess,    Compare::kGreater, Compare::kNotEqual,
                                       Compare::kEqualOrGreater, Compare::kAlways};

float FloatAt(const Chip& chip, uint32_t index) { return std::bit_cast<float>(chip.Stored(index)); }

// The colour formats that the engine draws into, by the format field of a colour buffer's pitch word.
const PixelLayout* ColourLayout(uint32_t code) {
  switch (code) {
    case 3: return &kArgb1555;
    case 4: return &kRgb565;
    case 6: return &kArgb8888;
    case 9: return &kRed8;
    case 10: return &kSignedRgba16;
    case 15: return &kArgb4444;
    default: return nullptr;
  }
}

// Macro tiles in the first bit, micro tiles in the second, square micro tiles in the third.
uint32_t TilingOf(uint32_t word) {
  return (Flag(word, 16) ? Surface::kMacroTiled : 0) | (Flag(word, 17) ? Surface::kMicroTiled : 0) |
         (Flag(word, 18) ? Surface::kSquareMicroTiled : 0);
}

uint64_t ChannelMask(const PixelLayout& layout, uint32_t colourMask) {
  // The mask's bits are blue, green, red and alpha.
  constexpr int kChannelBit[] = {2, 1, 0, 3};
  uint64_t mask = 0;
  for (int channel = 0; channel < 4; ++channel) {
    if (layout.bits[channel] != 0 && Flag(colourMask, kChannelBit[channel]))
      mask |= layout.Max(channel) << layout.shift[channel];
  }
  return mask;
}

std::optional<ColourTarget> ColourTargetOf(const Chip& chip, uint32_t buffer) {
  const uint32_t pitch = chip.Stored(reg::kColourPitch + buffer);
  const PixelLayout* layout = ColourLayout(Field(pitch, 24, 21));
  if (layout == nullptr) return std::nullopt;
  return ColourTarget{.surface = {.address = chip.Stored(reg::kColourAddress + buffer) & ~0x1Fu,
                                  .pitch = (Field(pitch, 13, 1) << 1) * layout->bytes,
                                  .tiling = TilingOf(pitch),
                                  .bytesPerPixel = layout->bytes,
                                  .placeOf = PlaceFunctionOf(TilingOf(pitch), layout->bytes)},
                      .layout = layout,
                      .writeMask = ChannelMask(*layout, chip.Stored(reg::kColourMask))};
}

// One, two or four buffers take each fragment's colour.
void ReadTargets(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t buffers = Field(chip.Stored(reg::kColourControl), 6, 5) + 1;
  for (uint32_t buffer = 0; buffer < buffers; ++buffer) {
    const std::optional<ColourTarget> target = ColourTargetOf(chip, buffer);
    unknown.Note(!target, "colour buffer: format or address");
    if (buffer == 0) {
      s.colour = target.value_or(ColourTarget{});
      // A sample mode makes the first buffer's pixels own their samples.
      if (const std::optional<uint32_t> samples = SamplesOfMode(chip.Stored(kSampleMode)); samples && target) {
        s.colour.samples = *samples;
        s.colour.samplePlace = SamplePlaceOf;
      }
    } else if (target) {
      s.moreColours.push_back(*target);
    }
  }

  const uint32_t format = Field(chip.Stored(reg::kDepthFormat), 3, 0);
  unknown.Note(format != 0 && format != 2, "depth format: format code");
  s.depth.depthBits = format == 0 ? 16 : 24;
  s.depth.hasStencil = format == 2;
  s.depth.stencilBelow = s.depth.hasStencil;
  s.depth.surface = DepthSurfaceOf(chip);
  s.hasDepthTarget = s.depth.surface.address != 0 && s.depth.surface.pitch != 0;
}

void ReadBlend(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t blend = chip.Stored(reg::kBlend);
  s.blend.enabled = Flag(blend, 0);
  if (!s.blend.enabled) return;
  const std::optional<BlendEquation> equation = BlendEquationOfCode(Field(blend, 14, 12));
  unknown.Note(!equation, "blend: equation code");
  s.blend.equation = equation.value_or(BlendEquation::kAdd);
  s.blend.source = BlendFactorOrReset(Field(blend, 21, 16), BlendFactor::kOne, unknown, "blend: source factor");
  s.blend.target = BlendFactorOrReset(Field(blend, 29, 24), BlendFactor::kZero, unknown, "blend: target factor");
  if (s.blend.target == BlendFactor::kSourceAlphaSaturate) {
    unknown.Note(true, "blend: saturated target factor");
    s.blend.target = BlendFactor::kZero;
  }
  // The rasteriser blends alpha by the colour's factors: a separate alpha of its own is not drawn.
  unknown.Note((chip.Stored(reg::kAlphaBlend) & 0x3F3F7000) != (blend & 0x3F3F7000), "alpha blend: factors of its own");
}

void ReadTests(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t alpha = chip.Stored(reg::kAlphaTest);
  s.alphaTest = Flag(alpha, 11);
  s.alphaFunction = kAlphaFunctions[Field(alpha, 10, 8)];
  s.alphaReference = Field(alpha, 7, 0);

  const uint32_t control = chip.Stored(reg::kDepthStencilControl);
  const uint32_t functions = chip.Stored(reg::kDepthStencilFunctions);
  s.depthTest = Flag(control, 1);
  s.depthWrite = Flag(control, 2);
  s.depthFunction = Compare{static_cast<uint8_t>(Field(functions, 2, 0))};

  StencilState& stencil = s.stencil;
  stencil.enabled = Flag(control, 0);
  stencil.function = Compare{static_cast<uint8_t>(Field(functions, 5, 3))};
  stencil.fail = StencilOp{static_cast<uint8_t>(Field(functions, 8, 6))};
  stencil.depthPass = StencilOp{static_cast<uint8_t>(Field(functions, 11, 9))};
  stencil.depthFail = StencilOp{static_cast<uint8_t>(Field(functions, 14, 12))};
  const uint32_t values = chip.Stored(reg::kStencil);
  stencil.reference = static_cast<uint8_t>(Field(values, 7, 0));
  stencil.valueMask = static_cast<uint8_t>(Field(values, 15, 8));
  stencil.writeMask = static_cast<uint8_t>(Field(values, 23, 16));
  // The back faces' function and operations lie above the front's, in the same order; they share the rest.
  if (Field(functions, 26, 15) != Field(functions, 14, 3)) {
    StencilState& back = s.backStencil.emplace(stencil);
    back.function = Compare{static_cast<uint8_t>(Field(functions, 17, 15))};
    back.fail = StencilOp{static_cast<uint8_t>(Field(functions, 20, 18))};
    back.depthPass = StencilOp{static_cast<uint8_t>(Field(functions, 23, 21))};
    back.depthFail = StencilOp{static_cast<uint8_t>(Field(functions, 26, 24))};
  }

  ReadBlend(chip, s, unknown);
  const uint32_t logic = chip.Stored(reg::kLogicOp);
  s.logicOp = Flag(logic, 2);
  s.logicOpCode = static_cast<uint8_t>(Field(logic, 11, 8));

  s.fog = Flag(chip.Stored(reg::kFog), 0);
  for (int i = 0; i < 3; ++i) s.fogColour[i] = Field(chip.Stored(reg::kFogColour + i), 9, 0) / 1023.0f;
}

void ReadSetUp(const Chip& chip, RasterState& s, UnknownField& unknown) {
  // The primary colour's field says how colours are interpolated.
  s.smoothShading = Field(chip.Stored(reg::kInterpolation), 1, 0) != 1;
  const uint32_t cull = chip.Stored(reg::kCull);
  s.drawFront = !Flag(cull, 0);
  s.drawBack = !Flag(cull, 1);
  // Set, front faces have a positive area in window coordinates: they turn counter-clockwise on a drawable whose rows
  // run upwards, as GL's do, and clockwise on one whose rows run downwards.
  s.frontIsNegativeArea = !Flag(cull, 2);

  // The offset applies to the faces that it names, however they are drawn.
  const uint32_t offsets = chip.Stored(reg::kOffsetEnables);
  s.offsetEnabled.fill(Field(offsets, 1, 0) != 0);
  unknown.Note(Field(offsets, 1, 0) == 1 || Field(offsets, 1, 0) == 2, "offset enables: one face only");
  s.offsetFactor = FloatAt(chip, reg::kOffsetScaleFront) / kSubPixels;
  const bool shallow = s.depth.depthBits == 16;
  s.offsetUnits = FloatAt(chip, reg::kOffsetBiasFront) / (shallow ? 512.0f : 2.0f) /
                  static_cast<float>((1u << s.depth.depthBits) - 1);

  s.line.width = std::max(1.0f, 2 * Field(chip.Stored(reg::kLine), 15, 0) / kSubPixels);
}

// The scissor is always on: its corners are inclusive and biased, as are those of the clip rectangles.
Bounds BoundsOf(const Chip& chip, const RasterState& s) {
  Bounds bounds{0, 0, kLargestSurface, kLargestSurface};
  if (s.colour.layout != nullptr) {
    bounds.right = std::min<int32_t>(bounds.right, s.colour.surface.pitch / s.colour.layout->bytes);
  }
  const auto corner = [](uint32_t word) {
    return std::pair{static_cast<int32_t>(Field(word, 12, 0)) - kGuardBias,
                     static_cast<int32_t>(Field(word, 25, 13)) - kGuardBias};
  };
  const auto [left, top] = corner(chip.Stored(reg::kScissorStart));
  const auto [right, bottom] = corner(chip.Stored(reg::kScissorEnd));
  return {std::max(bounds.left, left), std::max(bounds.top, top), std::min(bounds.right, right + 1),
          std::min(bounds.bottom, bottom + 1)};
}

void ReadClipRectangles(const Chip& chip, RasterState& s) {
  // A rule of 0, the register's reset value, would draw nothing: it draws everywhere.
  const auto rule = static_cast<uint16_t>(chip.Stored(reg::kClipRule));
  s.clipRule = rule == 0 ? 0xFFFF : rule;
  for (uint32_t i = 0; i < s.clipRectangles.size(); ++i) {
    const uint32_t start = chip.Stored(reg::kClipRectangles + 2 * i);
    const uint32_t end = chip.Stored(reg::kClipRectangles + 2 * i + 1);
    s.clipRectangles[i] = {static_cast<int32_t>(Field(start, 12, 0)) - kGuardBias,
                           static_cast<int32_t>(Field(start, 25, 13)) - kGuardBias,
                           static_cast<int32_t>(Field(end, 12, 0)) - kGuardBias + 1,
                           static_cast<int32_t>(Field(end, 25, 13)) - kGuardBias + 1};
  }
}

}  // namespace

Surface DepthSurfaceOf(const Chip& chip) {
  const uint32_t bytes = Field(chip.Stored(reg::kDepthFormat), 3, 0) == 0 ? 2 : 4;
  const uint32_t pitch = chip.Stored(reg::kDepthPitch);
  return {.address = chip.Stored(reg::kDepthAddress) & ~0x1Fu,
          .pitch = (Field(pitch, 13, 2) << 2) * bytes,
          .tiling = TilingOf(pitch),
          .bytesPerPixel = bytes,
          .placeOf = PlaceFunctionOf(TilingOf(pitch), bytes)};
}

bool ViewportMapsPositions(const Chip& chip) {
  const uint32_t control = chip.Stored(reg::kViewportControl);
  return Flag(control, 0) || Flag(control, 2);
}

RasterRegisters ReadRasterRegisters(const Chip& chip) {
  RasterRegisters read;
  RasterState& s = read.state;
  ReadTargets(chip, s, read.unknownState);
  ReadTests(chip, s, read.unknownState);
  ReadSetUp(chip, s, read.unknownState);
  // Unfilled faces: the modes of each face, 0 corners, 1 edges, 2 filled.
  if (const uint32_t mode = chip.Stored(reg::kPolygonMode); Flag(mode, 0)) {
    read.faceModes = {Field(mode, 6, 4), Field(mode, 9, 7)};
    read.unknownState.Note(Flag(mode, 1) || read.faceModes[0] > kFilledFace || read.faceModes[1] > kFilledFace,
                           "polygon mode: mode code");
  }
  s.bounds = BoundsOf(chip, s);
  ReadClipRectangles(chip, s);
  read.fog = s.fog;
  // The fog value is the factor itself, or a coordinate that a function of the two terms makes the factor.
  constexpr FogFunction kFunctions[] = {FogFunction::kFactor, FogFunction::kLinear, FogFunction::kExp,
                                        FogFunction::kExp2};
  s.fogFunction = kFunctions[Field(chip.Stored(reg::kFog), 2, 1)];
  s.fogFirst = FloatAt(chip, reg::kFogFirst);
  s.fogSecond = FloatAt(chip, reg::kFogSecond);
  // Vertices without a secondary colour bring no fog value: every fragment takes the factor register's, as it is.
  if (s.fog && !Flag(chip.Stored(reg::kOutputFormat), 2)) {
    s.fogFunction = FogFunction::kFactor;
    read.fogFactor = 1.0f - static_cast<float>(Field(chip.Stored(reg::kFogFactor), 9, 0)) / 1023.0f;
  }

  // Each of x, y and z is scaled and moved by the viewport only where the control's bits say.
  const uint32_t control = chip.Stored(reg::kViewportControl);
  for (int axis = 0; axis < 3; ++axis) {
    read.viewport.scale[axis] = Flag(control, 2 * axis) ? FloatAt(chip, reg::kViewport + 2 * axis) : 1.0f;
    read.viewport.offset[axis] = Flag(control, 2 * axis + 1) ? FloatAt(chip, reg::kViewport + 2 * axis + 1) : 0.0f;
  }
  read.clipSpace = ViewportMapsPositions(chip);

  // Mode 2 of the sprite field; the internal operations' mode 3 keeps the vertex's coordinates.
  read.sprites = Field(chip.Stored(reg::kPointSprite), 15, 14) == 2;
  const uint32_t halves = chip.Stored(reg::kPointHalfSize);
  read.pointHalfHeight = Field(halves, 15, 0) / kSubPixels;
  read.pointHalfWidth = Field(halves, 31, 16) / kSubPixels;
  return read;
}

}  // namespace sim::g3
