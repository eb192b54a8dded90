// The fourth generation's validation: whether the card or the processor transforms and rasterises, the hardware
// vertex, the array streams, the programs, and the emitters of the software pipeline's vertices.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// The validate procedure while the card transforms.
void G4ValidateState(GlContext& ctx);
// The same while a vertex program or vertex shader is enabled.
void G4ValidateShaderState(GlContext& ctx);
// The SelectTransformPath slot: true while the software pipeline must transform, after the call.
bool G4SelectTransformPath(GlContext& ctx);
// The ChooseRasterPath slot.
void G4ChooseRasterPath(GlContext& ctx);
// The SelectPrimitivePaths slot: the render rows and the emitter format.
void G4SelectPrimitivePaths(GlContext& ctx);
// Whether a query or the occlusion test counts the pixels drawn. The card has no counter of its own, so the processor
// draws while one counts, and the software pipeline's counts are the answer.
bool G4CountsPixels(const GlContext& ctx);
// Whether the processor draws a primitive of `mode` under the state, which changes it in a way that no register of
// the card says; the card draws the other kinds.
bool G4LeavesPrimitiveToProcessor(const GlContext& ctx, GLenum mode);
// The card draws every edge of an unfilled polygon, as it is given no edge flags: an unfilled polygon whose flags may
// be clear is the processor's. Between glBegin and glEnd a flag may change at any vertex, so there every unfilled
// polygon is.
bool G4HidesEdgesInside(const GlContext& ctx, GLenum mode);
// For a state whose programs the card cannot be given: the processor draws it until the state changes.
void G4LeaveStateToProcessor(GlContext& ctx);
// The vertex of immediate mode, with the entries that write it.
void G4BuildVertexLayout(GlContext& ctx);

// The primitive pickers of the software rasteriser.
void G4PickPointProcs(GlContext& ctx);
void G4PickLineProcs(GlContext& ctx);
void G4PickTriangleProcs(GlContext& ctx);

// Installs the slots above; the context then validates through the core until the card first takes it.
void G4InstallDrawProcs(GlContext& ctx);

}  // namespace zrv::gl
