/*
 * Translates the chip's stored register words into the shared rasteriser's state, with a few
 * vertex flags and the pixel bounds beside it. ReadRasterRegisters is the first generation's whole
 * path: it loads the control words, passes them to the narrower readers, and gathers fields
 * without a known meaning in a single UnknownField. Those readers take the control words as
 * arguments, so that another generation can supply its own. ReadTargets has to run before
 * BoundsOf, which takes the colour layout and pitch from the state. The chip is only read.
 */
#include "platform/adapter/engine/g1/raster_registers.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/engine/g1/registers.h"
#include "platform/adapter/engine/raster/blend_codes.h"
#include "platform/adapter/engine/raster/clip.h"

namespace sim::g1 {

// The factors are read whether blending is on or not, so the 0 of a word that was never written only draws as reset.
raster::BlendFactor FactorOf(uint32_t code, raster::BlendFactor reset, UnknownField& unknown, const char* field) {
  // A code of 0 does not reach the table, so it is never noted as unknown; it gives one for the
  // source and zero for the target.
  return code == 0 ? reset : raster::BlendFactorOrReset(code, reset, unknown, field);
}

Surface SurfaceOf(const Chip& chip, uint32_t address, uint32_t pitch, uint32_t bytesPerPixel) {
  const uint32_t layout = chip.Stored(pitch);
  // The address drops its low four bits. The pitch is kept in pixels, in steps of eight, and
  // becomes bytes here: a stored 0x284 is masked to 640, which at 4 bytes a pixel gives 2560.
  return {chip.Stored(address) & ~0xFu, (layout & 0x1FF8) * bytesPerPixel, Field(layout, 17, 16), bytesPerPixel};
}

namespace {

using namespace raster;

// The engine reaches this far along either axis.
constexpr int32_t kLargestSurface = 2048;

// The register holds the bits of a float, not an integer to convert: 0x3F800000 reads as 1.0.
float FloatAt(const Chip& chip, uint32_t index) { return std::bit_cast<float>(chip.Stored(index)); }

}  // namespace

void ReadTargets(const Chip& chip, uint32_t colourControl, RasterState& s, UnknownField& unknown,
                 const char* unknownFormat) {
  // A null layout stands for a colour format without one. The colour surface then keeps its
  // defaults, and later steps must test the layout before using it.
  s.colour.layout = TargetLayout(Field(colourControl, 13, 10));
  if (unknownFormat != nullptr) unknown.Note(s.colour.layout == nullptr, unknownFormat);
  if (s.colour.layout != nullptr) {
    s.colour.surface = SurfaceOf(chip, reg::kColourAddress, reg::kColourPitch, s.colour.layout->bytes);
  }
  if (Flag(colourControl, colour_control::kPlaneMask)) s.colour.writeMask = chip.Stored(reg::kPlaneMask);
  if (s.colour.layout != nullptr && s.colour.layout->bytes < 4) {
    // Keeps only the mask bits that a pixel has, 0xFFFF for two bytes. The test for fewer than 4
    // bytes also avoids a shift by 32, which is undefined on a 32-bit value.
    s.colour.writeMask &= (1u << 8 * s.colour.layout->bytes) - 1;
  }

  const uint32_t depthControl = chip.Stored(reg::kDepthControl);
  const uint32_t format = Field(depthControl, 3, 0);
  // An address that is zero once its low four bits are dropped means no depth target. The depth
  // fields below are filled in all the same, so hasDepthTarget must be consulted first.
  s.hasDepthTarget = (format == 0 || format == 2 || format == 4) && (chip.Stored(reg::kDepthAddress) & ~0xFu) != 0;
  unknown.Note(format != 0 && format != 2 && format != 4, "depth control: depth format");
  s.depth.depthBits = format == 0 ? 16 : format == 2 ? 24 : 32;
  s.depth.hasStencil = format == 2;
  s.depth.surface = SurfaceOf(chip, reg::kDepthAddress, reg::kDepthPitch, format == 0 ? 2 : 4);
  // A window's own depth buffer beside the shared screen starts at the window's corner.
  if (Flag(colourControl, colour_control::kPrivateDepth)) {
    const uint32_t offset = chip.Stored(reg::kDepthOffset);
    // Sign-extends a 12-bit field by moving its top bit to bit 31 and back: 0xFFF becomes -1 and
    // 0x7FF stays 2047.
    s.depth.offsetX = static_cast<int32_t>(Field(offset, 11, 0) << 20) >> 20;
    s.depth.offsetY = static_cast<int32_t>(Field(offset, 27, 16) << 20) >> 20;
  }
}

void ReadFragmentTests(const Chip& chip, uint32_t pixelEnables, uint32_t colourControl, RasterState& s,
                       StencilDepthOps places) {
  const uint32_t depthControl = chip.Stored(reg::kDepthControl);

  s.colourSum = Flag(pixelEnables, enables::kColourSum);
  s.fog = Flag(pixelEnables, enables::kFog);
  const uint32_t fog = chip.Stored(reg::kFog);
  // Red comes from bits 23-16, green from 15-8 and blue from 7-0.
  for (int i = 0; i < 3; ++i) s.fogColour[i] = Field(fog, 23 - 8 * i, 16 - 8 * i) / 255.0f;

  s.alphaTest = Flag(pixelEnables, enables::kAlphaTest);
  const uint32_t alpha = chip.Stored(reg::kAlphaTest);
  // The three-bit code is cast without a table, so the enumerators of Compare must keep the
  // register's numbering; the same holds for StencilOp below.
  s.alphaFunction = Compare{static_cast<uint8_t>(Field(alpha, 10, 8))};
  s.alphaReference = Field(alpha, 7, 0);

  s.depthTest = Flag(colourControl, colour_control::kDepth);
  s.depthFunction = Compare{static_cast<uint8_t>(Field(depthControl, 6, 4))};
  s.depthWrite = Flag(depthControl, depth_control::kWrite);

  StencilState& stencil = s.stencil;
  stencil.enabled = Flag(colourControl, colour_control::kStencil);
  stencil.function = Compare{static_cast<uint8_t>(Field(depthControl, 14, 12))};
  stencil.fail = StencilOp{static_cast<uint8_t>(Field(depthControl, 18, 16))};
  // Each place is the low bit of a three-bit field, so a place of 20 would read bits 22-20.
  stencil.depthFail = StencilOp{static_cast<uint8_t>(Field(depthControl, places.failLow + 2, places.failLow))};
  stencil.depthPass = StencilOp{static_cast<uint8_t>(Field(depthControl, places.passLow + 2, places.passLow))};
  const uint32_t values = chip.Stored(reg::kStencil);
  stencil.reference = static_cast<uint8_t>(Field(values, 7, 0));
  stencil.valueMask = static_cast<uint8_t>(Field(values, 23, 16));
  stencil.writeMask = static_cast<uint8_t>(Field(values, 31, 24));
}

void ReadSetUp(const Chip& chip, uint32_t setUp, uint32_t pixelEnables, uint32_t stippleEnables, RasterState& s) {
  s.smoothShading = (setUp & set_up::kSmoothShading) != 0;
  // Bits 4-3 let front faces through and bits 2-1 back faces; bit 0 says which winding faces the front.
  s.drawFront = Field(setUp, 4, 3) != 0;
  // Any non-zero value of the two bits lets the faces through. Low bits 11001 draw front faces,
  // drop back faces and set the winding flag.
  s.drawBack = Field(setUp, 2, 1) != 0;
  s.frontIsNegativeArea = Flag(setUp, set_up::kFrontIsClockwise);
  // The three enables are neighbouring bits, indexed by the same kind as offsetEnabled.
  for (int kind = 0; kind < 3; ++kind) s.offsetEnabled[kind] = Flag(setUp, set_up::kFirstOffset + kind);
  s.offsetFactor = FloatAt(chip, reg::kOffsetFactor);
  s.offsetUnits = FloatAt(chip, reg::kOffsetUnits);

  s.polygonStipple = Flag(stippleEnables, enables::kPolygonStipple);
  s.smoothPolygons = Flag(pixelEnables, enables::kSmoothPolygons);
  const uint32_t alignment = chip.Stored(reg::kStippleAlignment);
  s.stippleX = Field(alignment, 4, 0);
  s.stippleY = Field(alignment, 12, 8);

  LineState& line = s.line;
  // The width is in sixteenths of a pixel, so 40 gives 2.5. Without the wide-line flag the
  // register is ignored.
  line.width = Flag(setUp, set_up::kWideLines) ? Field(chip.Stored(reg::kLineWidth), 9, 0) / 16.0f : 1.0f;
  line.smooth = Flag(pixelEnables, enables::kSmoothLines);
  line.stippled = Flag(stippleEnables, enables::kLineStipple);
  const uint32_t stipple = chip.Stored(reg::kLineStipple);
  line.pattern = static_cast<uint16_t>(Field(stipple, 15, 0));
  // A repeat field of 0 counts as 1.
  line.repeat = std::max(1u, Field(stipple, 23, 16));
  line.restartEachSegment = Flag(stipple, 29);
}

void ReadBlendFactors(uint32_t blend, RasterState& s, UnknownField& unknown) {
  s.blend.source = FactorOf(Field(blend, 21, 16), BlendFactor::kOne, unknown, "blend: source factor");
  s.blend.target = FactorOf(Field(blend, 29, 24), BlendFactor::kZero, unknown, "blend: target factor");
  // Source and target share one lookup, so this factor can come back for the target too. It is
  // replaced only after the lookup, because the source may keep it.
  if (s.blend.target == BlendFactor::kSourceAlphaSaturate) {
    unknown.Note(true, "blend: saturated target factor");
    s.blend.target = BlendFactor::kZero;
  }
}

std::optional<Rgba> SolidColourOf(const Chip& chip, uint32_t setUp) {
  // Any bit set in 11-8 leaves the vertices their own colours.
  if (Field(setUp, 11, 8) != 0) return std::nullopt;
  const uint32_t solid = chip.Stored(reg::kSolidColour);
  // Alpha is the top byte: 0x80FF0000 is full red with an alpha of 128/255.
  return Rgba{Field(solid, 23, 16) / 255.0f, Field(solid, 15, 8) / 255.0f, Field(solid, 7, 0) / 255.0f,
              Field(solid, 31, 24) / 255.0f};
}

Viewport ViewportOf(const Chip& chip) {
  Viewport viewport;
  for (int axis = 0; axis < 3; ++axis) {
    // Scale and offset alternate over six consecutive registers, so z takes the fifth and sixth.
    viewport.scale[axis] = FloatAt(chip, reg::kViewport + 2 * axis);
    viewport.offset[axis] = FloatAt(chip, reg::kViewport + 2 * axis + 1);
  }
  return viewport;
}

namespace {

void ReadBlend(const Chip& chip, uint32_t colourControl, RasterState& s, UnknownField& unknown) {
  s.blend.enabled = Flag(colourControl, colour_control::kBlend);
  // An unknown factor is noted even while blending is off.
  ReadBlendFactors(chip.Stored(reg::kBlend), s, unknown);
  s.logicOp = Flag(colourControl, colour_control::kLogicOp);
  s.logicOpCode = static_cast<uint8_t>(Field(chip.Stored(reg::kLogicOp), 11, 8));
}

}  // namespace

RasterRegisters ReadRasterRegisters(const Chip& chip, const std::array<uint32_t, 32>& stippleRows) {
  RasterRegisters read;
  RasterState& s = read.state;
  UnknownField& unknown = read.unknownState;
  const uint32_t enablesWord = chip.Stored(reg::kEnables);
  const uint32_t colourControl = chip.Stored(reg::kColourControl);
  const uint32_t setUp = chip.Stored(reg::kSetUp);
  const uint32_t unitMode = chip.Stored(reg::kUnitMode);

  ReadTargets(chip, colourControl, s, unknown, nullptr);
  ReadFragmentTests(chip, enablesWord, colourControl, s,
                    {depth_control::kStencilDepthFailLow, depth_control::kStencilDepthPassLow});
  unknown.Note(Flag(chip.Stored(reg::kDepthControl), depth_control::kUnknown), "depth control: bit 29");
  ReadBlend(chip, colourControl, s, unknown);
  // The exclusive or leaves the bits that differ from a reset value. The word is noted only when
  // it differs from every listed reset value outside the known bits.
  unknown.Note(std::ranges::none_of(set_up::kResetValues,
                                    [&](uint32_t reset) { return ((setUp ^ reset) & ~set_up::kKnownBits) == 0; }),
               "set-up: a bit outside the known ones");
  // This generation keeps the pixel and stipple enables in one word, which is therefore passed
  // twice.
  ReadSetUp(chip, setUp, enablesWord, enablesWord, s);
  unknown.Note(((unitMode ^ unit_mode::kReset) & ~unit_mode::kKnownBits) != 0,
               "unit mode: a bit outside the known ones");

  s.bounds = BoundsOf(chip, s, Flag(enablesWord, enables::kScissor));
  s.stipplePattern = stippleRows;
  read.windowVertices = Field(unitMode, 1, 0) != 0;
  // The flag has the opposite sense: when it is set, the engine forms the reciprocal itself.
  read.vertexBringsInvW = !Flag(unitMode, unit_mode::kEngineTakesReciprocal);
  read.affine = Flag(unitMode, unit_mode::kAffine);
  read.viewportApplies = Flag(setUp, set_up::kViewport);
  if (read.viewportApplies) read.viewport = ViewportOf(chip);
  const uint32_t provoking = Field(setUp, 7, 6);
  read.firstVertexProvokes = provoking == set_up::kFirstVertexProvokes;
  // A code that is neither of the two is noted, and draws as if the last vertex provoked.
  unknown.Note(provoking != set_up::kLastVertexProvokes && provoking != set_up::kFirstVertexProvokes,
               "set-up: provoking vertex code");
  read.solidColour = SolidColourOf(chip, setUp);
  return read;
}

Bounds BoundsOf(const Chip& chip, const RasterState& s, bool scissorOn) {
  // Right and bottom are exclusive. Each later step can only shrink the rectangle, so areas that
  // do not meet can leave left at or beyond right, which callers must take as empty.
  Bounds bounds{0, 0, kLargestSurface, kLargestSurface};
  if (s.colour.layout != nullptr) {
    // The pitch in bytes becomes pixels again, 2560 / 4 = 640; a pitch of zero leaves no columns.
    bounds.right = std::min<int32_t>(bounds.right, s.colour.surface.pitch / s.colour.layout->bytes);
  }
  if (scissorOn) {
    const uint32_t start = chip.Stored(reg::kScissorStart), end = chip.Stored(reg::kScissorEnd);
    bounds.left = std::max<int32_t>(bounds.left, Field(start, 10, 0));
    bounds.top = std::max<int32_t>(bounds.top, Field(start, 26, 16));
    // The end register names the last pixel inside, so 639 gives an exclusive edge of 640.
    bounds.right = std::min<int32_t>(bounds.right, Field(end, 10, 0) + 1);
    bounds.bottom = std::min<int32_t>(bounds.bottom, Field(end, 26, 16) + 1);
  }
  // This rectangle has its own enable and applies whether or not the scissor is on.
  if (Flag(chip.Stored(reg::kWindowClipControl), reg::kClipToWindowRectangle)) {
    const uint32_t corner = chip.Stored(reg::kWindowClip), size = chip.Stored(reg::kWindowClip + 1);
    const auto left = static_cast<int32_t>(Field(corner, 13, 0)), top = static_cast<int32_t>(Field(corner, 29, 16));
    bounds.left = std::max(bounds.left, left);
    bounds.top = std::max(bounds.top, top);
    // The size field holds the width less one: a left of 100 and a size of 199 end at 300.
    bounds.right = std::min(bounds.right, left + static_cast<int32_t>(Field(size, 13, 0)) + 1);
    bounds.bottom = std::min(bounds.bottom, top + static_cast<int32_t>(Field(size, 29, 16)) + 1);
  }
  return bounds;
}

}  // namespace sim::g1
