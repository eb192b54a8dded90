// Validation on the hardware transform path of the second generation, and the choices it makes: whether the engine
// transforms at all, the entries of the immediate table, and the array layout of the fast-path emitters.
#pragma once

#include <GL/gl.h>

#include "opengl/layers/g2/draw/fast_path.h"

namespace zrv::gl {

struct GlContext;
enum class StippledLineKind;

// Fills the slots with which the layer draws, and takes the context over if the engine may transform.
void G2InitDrawPaths(GlContext& ctx);

// The ValidateProc while the engine transforms.
void G2ValidateState(GlContext& ctx);
// The SelectTransformPath slot: true when the vertices have to be transformed on the processor.
bool G2SelectTransformPath(GlContext& ctx);
// The InstallImmediateDispatch slot: the direct-write entries and the hardware transform's state hooks.
void G2InstallTclImmediateDispatch(GlContext& ctx);

// The steps that the validation of the shader mode shares. The software pipeline is kept up to date beside the
// engine: the raster position and the generic array paths read it, and a switch to the processor finds it ready.
void G2ValidateSoftwareSide(GlContext& ctx);
// The primitive-code row, the sprite switch of points and the preamble of the units' projective coordinates.
void G2SelectPrimitiveProcs(GlContext& ctx);
// The engine's rasteriser draws every point as a square of one size: smooth points, sprites, whose coordinates run
// across each point, and points whose size falls off with distance are the processor's, and the engine draws the
// other kinds of primitive. Whether a primitive of `mode` is handed to the processor.
bool G2LeavesPrimitiveToProcessor(const GlContext& ctx, GLenum mode);
// Hands the context to the software pipeline and its validation.
void G2SwitchToSoftwareTransform(GlContext& ctx);

// The layout of the arrays that the state consumes, or G2_FAST_PATH_NONE.
G2FastPathFormat G2SelectArrayFastPath(const GlContext& ctx);

// The SetLineStippleMode slot: a stipple that starts again with each line of GL_LINES, and runs on along a strip.
void G2SetLineStippleMode(GlContext& ctx, StippledLineKind kind);

}  // namespace zrv::gl
