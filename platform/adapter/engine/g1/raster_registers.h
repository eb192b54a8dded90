// Reads the first generation's rasteriser and per-fragment registers into the state of the shared rasteriser.
#pragma once

#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/surface.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g1 {

struct RasterRegisters {
  raster::RasterState state;
  UnknownField unknownState;      // A field that the card gives no meaning was not at its reset value.
  bool windowVertices = false;    // x, y and z are not divided by w.
  bool vertexBringsInvW = false;  // The fourth word of a window vertex is 1/w.
  bool affine = false;            // Attributes are interpolated without perspective.
  bool viewportApplies = true;
  bool firstVertexProvokes = false;
  std::optional<raster::Rgba> solidColour;  // Takes the place of every vertex's colour.
  raster::Viewport viewport;
};

// The polygon stipple's rows come through a port, and so are kept outside the register file.
RasterRegisters ReadRasterRegisters(const Chip& chip, const std::array<uint32_t, 32>& stippleRows);

// The scissor, when on, the window's rectangle, and the reach of the engine and of the colour surface's pitch. The
// second generation keeps these registers where the first has them, but turns its scissor on by a word of its own.
raster::Bounds BoundsOf(const Chip& chip, const raster::RasterState& s, bool scissorOn);

// A blend factor code; one outside the table, the constant colour's among them, draws as its reset value does, and
// the draw is counted in `unknown` under `field`. The second generation's codes are the first's.
raster::BlendFactor FactorOf(uint32_t code, raster::BlendFactor reset, UnknownField& unknown, const char* field);

// The surface that an address register and its pitch register name, as both generations lay them out.
Surface SurfaceOf(const Chip& chip, uint32_t address, uint32_t pitch, uint32_t bytesPerPixel);

// What the two generations read alike from the registers they share, given the words that each names otherwise: its
// enables of 0x70E, its colour control of 0x70F, its set-up of 0x713 and the word of its stipple enables.

// The colour and depth targets; `unknownFormat` names the field under which a colour format without a layout is
// counted, or is null where the generation does not count it.
void ReadTargets(const Chip& chip, uint32_t colourControl, raster::RasterState& s, UnknownField& unknown,
                 const char* unknownFormat);
// Colour sum, fog, the alpha, depth and stencil tests. The second generation swapped the fields of the stencil's
// depth-fail and depth-pass operations, which each gives by its low bit.
struct StencilDepthOps {
  int failLow;
  int passLow;
};
void ReadFragmentTests(const Chip& chip, uint32_t pixelEnables, uint32_t colourControl, raster::RasterState& s,
                       StencilDepthOps places);
// Shading, faces, polygon offset, the stipples' alignment and enables, and lines.
void ReadSetUp(const Chip& chip, uint32_t setUp, uint32_t pixelEnables, uint32_t stippleEnables,
               raster::RasterState& s);
// The source and target factors of the blend word; the saturated alpha, which no target has, draws as zero.
void ReadBlendFactors(uint32_t blend, raster::RasterState& s, UnknownField& unknown);
// The colour that takes every vertex's place while the set-up word has no shading bits for the primary colour.
std::optional<raster::Rgba> SolidColourOf(const Chip& chip, uint32_t setUp);
raster::Viewport ViewportOf(const Chip& chip);

}  // namespace sim::g1
