#include "platform/adapter/engine/g2/raster_registers.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/engine/g1/raster_registers.h"
#include "platform/adapter/engine/g2/registers.h"

namespace sim::g2 {
namespace {

using namespace raster;
using g1::FactorOf;
using g1::SurfaceOf;

// The engine reaches this far along either axis.
constexpr int32_t kLargestSurface = 2048;

// The equation codes of the blend word; the others have no meaning.
std::optional<BlendEquation> EquationOf(uint32_t code) {
  switch (code) {
    case 0: return BlendEquation::kAdd;
    case 2: return BlendEquation::kSubtract;
    case 4: return BlendEquation::kMinimum;
    case 5: return BlendEquation::kMaximum;
    case 6: return BlendEquation::kReverseSubtract;
    default: return std::nullopt;
  }
}

float FloatAt(const Chip& chip, uint32_t index) { return std::bit_cast<float>(chip.Stored(index)); }

void ReadTargets(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t renderControl = chip.Stored(reg::kRenderControl);
  s.colour.layout = TargetLayout(Field(renderControl, 13, 10));
  unknown.Note(s.colour.layout == nullptr, "render control: colour format");
  if (s.colour.layout != nullptr) {
    s.colour.surface = SurfaceOf(chip, reg::kColourAddress, reg::kColourPitch, s.colour.layout->bytes);
  }
  if (Flag(renderControl, render_control::kPlaneMask)) s.colour.writeMask = chip.Stored(reg::kPlaneMask);
  if (s.colour.layout != nullptr && s.colour.layout->bytes < 4) {
    s.colour.writeMask &= (1u << 8 * s.colour.layout->bytes) - 1;
  }

  const uint32_t depthControl = chip.Stored(reg::kDepthControl);
  const uint32_t format = Field(depthControl, 3, 0);
  s.hasDepthTarget = (format == 0 || format == 2 || format == 4) && (chip.Stored(reg::kDepthAddress) & ~0xFu) != 0;
  unknown.Note(format != 0 && format != 2 && format != 4, "depth control: depth format");
  s.depth.depthBits = format == 0 ? 16 : format == 2 ? 24 : 32;
  s.depth.hasStencil = format == 2;
  s.depth.surface = SurfaceOf(chip, reg::kDepthAddress, reg::kDepthPitch, format == 0 ? 2 : 4);
  if (Flag(renderControl, render_control::kPrivateDepth)) {
    const uint32_t offset = chip.Stored(reg::kDepthOffset);
    s.depth.offsetX = static_cast<int32_t>(Field(offset, 11, 0) << 20) >> 20;
    s.depth.offsetY = static_cast<int32_t>(Field(offset, 27, 16) << 20) >> 20;
  }
}

void ReadBlend(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t renderControl = chip.Stored(reg::kRenderControl);
  s.blend.enabled = Flag(renderControl, render_control::kBlend);
  if (!s.blend.enabled) return;
  const uint32_t blend = chip.Stored(reg::kBlend);
  const std::optional<BlendEquation> equation = EquationOf(Field(blend, 14, 12));
  unknown.Note(!equation, "blend: equation code");
  s.blend.equation = equation.value_or(BlendEquation::kAdd);
  s.blend.source = FactorOf(Field(blend, 21, 16), BlendFactor::kOne, unknown, "blend: source factor");
  s.blend.target = FactorOf(Field(blend, 29, 24), BlendFactor::kZero, unknown, "blend: target factor");
  if (s.blend.target == BlendFactor::kSourceAlphaSaturate) {
    unknown.Note(true, "blend: saturated target factor");
    s.blend.target = BlendFactor::kZero;
  }
  // The rasteriser blends alpha by the colour's factors, which is what the alpha's own word then holds.
  if (Flag(renderControl, render_control::kSeparateAlpha)) {
    unknown.Note((chip.Stored(reg::kAlphaBlend) & 0x3F3F7000) != (blend & 0x3F3F7000),
                 "alpha blend: factors of its own");
  }
}

void ReadTests(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t pixelControl = chip.Stored(reg::kPixelControl);
  const uint32_t renderControl = chip.Stored(reg::kRenderControl);
  const uint32_t depthControl = chip.Stored(reg::kDepthControl);

  s.colourSum = Flag(pixelControl, pixel_control::kColourSum);
  s.fog = Flag(pixelControl, pixel_control::kFog);
  const uint32_t fog = chip.Stored(reg::kFog);
  for (int i = 0; i < 3; ++i) s.fogColour[i] = Field(fog, 23 - 8 * i, 16 - 8 * i) / 255.0f;

  s.alphaTest = Flag(pixelControl, pixel_control::kAlphaTest);
  const uint32_t alpha = chip.Stored(reg::kAlphaTest);
  s.alphaFunction = Compare{static_cast<uint8_t>(Field(alpha, 10, 8))};
  s.alphaReference = Field(alpha, 7, 0);

  s.depthTest = Flag(renderControl, render_control::kDepth);
  s.depthFunction = Compare{static_cast<uint8_t>(Field(depthControl, 6, 4))};
  s.depthWrite = Flag(depthControl, depth_control::kWrite);

  StencilState& stencil = s.stencil;
  stencil.enabled = Flag(renderControl, render_control::kStencil);
  stencil.function = Compare{static_cast<uint8_t>(Field(depthControl, 14, 12))};
  stencil.fail = StencilOp{static_cast<uint8_t>(Field(depthControl, 18, 16))};
  stencil.depthPass = StencilOp{static_cast<uint8_t>(Field(depthControl, 22, 20))};
  stencil.depthFail = StencilOp{static_cast<uint8_t>(Field(depthControl, 26, 24))};
  const uint32_t values = chip.Stored(reg::kStencil);
  stencil.reference = static_cast<uint8_t>(Field(values, 7, 0));
  stencil.valueMask = static_cast<uint8_t>(Field(values, 23, 16));
  stencil.writeMask = static_cast<uint8_t>(Field(values, 31, 24));

  ReadBlend(chip, s, unknown);
  s.logicOp = Flag(renderControl, render_control::kLogicOp);
  s.logicOpCode = static_cast<uint8_t>(Field(chip.Stored(reg::kLogicOp), 11, 8));
}

void ReadSetUp(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t rasterA = chip.Stored(reg::kRasterA);
  const uint32_t rasterB = chip.Stored(reg::kRasterB);
  const uint32_t pixelControl = chip.Stored(reg::kPixelControl);
  s.smoothShading = (rasterA & raster_a::kSmoothShading) != 0;
  s.drawFront = Field(rasterA, 4, 3) != 0;
  s.drawBack = Field(rasterA, 2, 1) != 0;
  s.frontIsNegativeArea = Flag(rasterA, raster_a::kFrontIsClockwise);
  for (int kind = 0; kind < 3; ++kind) s.offsetEnabled[kind] = Flag(rasterA, raster_a::kFirstOffset + kind);
  s.offsetFactor = FloatAt(chip, reg::kOffsetFactor);
  s.offsetUnits = FloatAt(chip, reg::kOffsetUnits);

  s.polygonStipple = Flag(rasterB, raster_b::kPolygonStipple);
  const uint32_t alignment = chip.Stored(reg::kStippleAlignment);
  s.stippleX = Field(alignment, 4, 0);
  s.stippleY = Field(alignment, 12, 8);

  LineState& line = s.line;
  line.width = Flag(rasterA, raster_a::kWideLines) ? Field(chip.Stored(reg::kLineWidth), 9, 0) / 16.0f : 1.0f;
  line.smooth = Flag(pixelControl, pixel_control::kSmoothLines);
  line.stippled = Flag(rasterB, raster_b::kLineStipple);
  const uint32_t stipple = chip.Stored(reg::kLineStipple);
  line.pattern = static_cast<uint16_t>(Field(stipple, 15, 0));
  line.repeat = std::max(1u, Field(stipple, 23, 16));
  line.restartEachSegment = Flag(stipple, 29);
  s.pointSize = std::max(1u, Field(chip.Stored(reg::kPointRaster), 15, 0)) / 16.0f;

  // Bits whose use is known: the units, the stages, the two passes, colour sum, fog, the alpha test and smoothing.
  constexpr uint32_t kKnownPixelControl = 0x3F0 | 0xFF800 | 1u << 19 | 0x3E00000;
  unknown.Note((pixelControl & ~kKnownPixelControl) != 0, "pixel control: a bit outside the known ones");
}

}  // namespace

RasterRegisters ReadRasterRegisters(const Chip& chip, const std::array<uint32_t, 32>& stippleRows) {
  RasterRegisters read;
  RasterState& s = read.state;
  ReadTargets(chip, s, read.unknownState);
  ReadTests(chip, s, read.unknownState);
  ReadSetUp(chip, s, read.unknownState);
  s.bounds = g1::BoundsOf(chip, s, Flag(chip.Stored(reg::kRasterB), raster_b::kScissor));
  s.stipplePattern = stippleRows;
  for (int axis = 0; axis < 3; ++axis) {
    read.viewport.scale[axis] = FloatAt(chip, reg::kViewport + 2 * axis);
    read.viewport.offset[axis] = FloatAt(chip, reg::kViewport + 2 * axis + 1);
  }
  const uint32_t rasterA = chip.Stored(reg::kRasterA);
  // Which vertex of a primitive gives a flat one its colours: 3 the last, 0 the first.
  const uint32_t provoking = Field(rasterA, 7, 6);
  read.firstVertexProvokes = provoking == 0;
  read.unknownState.Note(provoking != 0 && provoking != 3, "raster control: provoking vertex code");
  if (Field(rasterA, 11, 8) == 0) {
    const uint32_t solid = chip.Stored(reg::kSolidColour);
    read.solidColour = Rgba{Field(solid, 23, 16) / 255.0f, Field(solid, 15, 8) / 255.0f, Field(solid, 7, 0) / 255.0f,
                            Field(solid, 31, 24) / 255.0f};
  }
  const uint32_t fogSource = Field(chip.Stored(reg::kFog), 27, 24);
  read.fogFromVertex = fogSource == fog_source::kFromVertex;
  read.unknownState.Note(s.fog && fogSource != fog_source::kFromVertex && fogSource != fog_source::kFromDepth &&
                             fogSource != fog_source::kUnwrittenByProgram,
                         "fog: source code");
  return read;
}

}  // namespace sim::g2
