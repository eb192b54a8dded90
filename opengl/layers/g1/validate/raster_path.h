// Who rasterises what the software pipeline has transformed: the first generation's engine, or the processor.
#pragma once

namespace zrv::gl {

struct GlContext;

// Fills the slots below, and the pickers' slots.
void G1InstallRasterPathProcs(GlContext& ctx);

void G1ChooseRasterPath(GlContext& ctx);
void G1SelectPrimitivePaths(GlContext& ctx);
void G1PickPointProcs(GlContext& ctx);
void G1PickLineProcs(GlContext& ctx);
void G1PickTriangleProcs(GlContext& ctx);

// A combiner's dot product takes the scale field for its own factor of four, which leaves none for the environment's
// scale: false when a unit's dot product is one that GL scales further, which only the processor can draw. The older
// forms ignore the scale, as the combiner does.
bool G1CombinersTakeTheirDotProducts(const GlContext& ctx);

// Whether a vertex program or shader is in force that gives every point its size.
bool G1ProgramSizesPoints(GlContext& ctx);

}  // namespace zrv::gl
