/*
 * Turns the chip's stored register words into one RasterRegisters value for a draw.
 * ReadRasterRegisters fetches the control words and passes them, with the state being filled, to
 * the first generation's readers and to two local helpers for blending, point size and the pixel
 * control check. A code with no known meaning does not stop the read: it is noted in unknownState.
 * The bounds and the fog check use the state itself, so they come after the readers.
 */
#include "platform/adapter/engine/g2/raster_registers.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/engine/g1/raster_registers.h"
#include "platform/adapter/engine/g2/registers.h"
#include "platform/adapter/engine/raster/blend_codes.h"

namespace sim::g2 {
namespace {

using namespace raster;

void ReadBlend(const Chip& chip, RasterState& s, UnknownField& unknown) {
  const uint32_t renderControl = chip.Stored(reg::kRenderControl);
  s.blend.enabled = Flag(renderControl, render_control::kBlend);
  // With blending off, the equation and factors keep their defaults, and odd codes in the blend
  // word are not noted.
  if (!s.blend.enabled) return;
  const uint32_t blend = chip.Stored(reg::kBlend);
  const std::optional<BlendEquation> equation = BlendEquationOfCode(Field(blend, 14, 12));
  unknown.Note(!equation, "blend: equation code");
  s.blend.equation = equation.value_or(BlendEquation::kAdd);
  g1::ReadBlendFactors(blend, s, unknown);
  // The rasteriser blends alpha by the colour's factors, which is what the alpha's own word then holds.
  if (Flag(renderControl, render_control::kSeparateAlpha)) {
    // The mask keeps the equation in bits 14-12 and the factor fields in 21-16 and 29-24;
    // differences in other bits are not noted.
    unknown.Note((chip.Stored(reg::kAlphaBlend) & 0x3F3F7000) != (blend & 0x3F3F7000),
                 "alpha blend: factors of its own");
  }
}

void ReadPointsAndPixelControl(const Chip& chip, uint32_t pixelControl, RasterState& s, UnknownField& unknown) {
  // A stored 0 is raised to 1, so the size never falls below a sixteenth; 24 gives 1.5.
  s.pointSize = std::max(1u, Field(chip.Stored(reg::kPointRaster), 15, 0)) / 16.0f;
  // Bits whose use is known: the units, the stages, the two passes, colour sum, fog, the alpha test and smoothing.
  constexpr uint32_t kKnownPixelControl = 0x3F0 | 0xFF800 | 1u << 19 | 0x3E00000;
  unknown.Note((pixelControl & ~kKnownPixelControl) != 0, "pixel control: a bit outside the known ones");
}

}  // namespace

RasterRegisters ReadRasterRegisters(const Chip& chip, const std::array<uint32_t, 32>& stippleRows) {
  RasterRegisters read;
  RasterState& s = read.state;
  UnknownField& unknown = read.unknownState;
  const uint32_t pixelControl = chip.Stored(reg::kPixelControl);
  const uint32_t renderControl = chip.Stored(reg::kRenderControl);
  const uint32_t rasterA = chip.Stored(reg::kRasterA);
  const uint32_t rasterB = chip.Stored(reg::kRasterB);

  g1::ReadTargets(chip, renderControl, s, unknown, "render control: colour format");
  g1::ReadFragmentTests(chip, pixelControl, renderControl, s,
                        {depth_control::kStencilDepthFailLow, depth_control::kStencilDepthPassLow});
  ReadBlend(chip, s, unknown);
  s.logicOp = Flag(renderControl, render_control::kLogicOp);
  s.logicOpCode = static_cast<uint8_t>(Field(chip.Stored(reg::kLogicOp), 11, 8));
  g1::ReadSetUp(chip, rasterA, pixelControl, rasterB, s);
  ReadPointsAndPixelControl(chip, pixelControl, s, unknown);

  s.bounds = g1::BoundsOf(chip, s, Flag(rasterB, raster_b::kScissor));
  s.stipplePattern = stippleRows;
  read.viewport = g1::ViewportOf(chip);
  // Which vertex of a primitive gives a flat one its colours: 3 the last, 0 the first.
  const uint32_t provoking = Field(rasterA, 7, 6);
  read.firstVertexProvokes = provoking == 0;
  // Codes 1 and 2 are noted, and the draw goes on as if the last vertex provoked.
  unknown.Note(provoking != 0 && provoking != 3, "raster control: provoking vertex code");
  read.solidColour = g1::SolidColourOf(chip, rasterA);
  const uint32_t fogSource = Field(chip.Stored(reg::kFog), 27, 24);
  read.fogFromVertex = fogSource == fog_source::kFromVertex;
  // The source matters only while fog is on, so a strange code without fog is not noted.
  unknown.Note(s.fog && fogSource != fog_source::kFromVertex && fogSource != fog_source::kFromDepth &&
                   fogSource != fog_source::kUnwrittenByProgram,
               "fog: source code");
  return read;
}

}  // namespace sim::g2
