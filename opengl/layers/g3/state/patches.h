// The words of a third-generation stream that hold window-relative coordinates or surface addresses, the emitters
// that write them, and their rewrite before a buffer is submitted.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/registers.h"

namespace zrv::gl {

struct GlContext;
enum class PatchPass;

// Each writes at `position`, with no room check, and answers the position after what it wrote.
uint32_t* G3EmitViewportTransform(GlContext& ctx, uint32_t* position);
uint32_t* G3EmitScissor(GlContext& ctx, uint32_t* position);
// Writes the header of `count` colour addresses and the first; the caller writes the others.
uint32_t* G3EmitColorOffset(GlContext& ctx, uint32_t* position, uint32_t address, uint32_t count);
uint32_t* G3EmitDepthOffset(GlContext& ctx, uint32_t* position, uint32_t address);
uint32_t* G3EmitColorControl(GlContext& ctx, uint32_t* position, g3::surface::ColorControlWord value);

// The slots of the same names.
void G3ResetPatchList(GlContext& ctx);
void G3ApplyPatchList(GlContext& ctx, PatchPass pass);

// The bias of the scissor's and the clip window's corners on the drawable's sub-pixel grid.
uint32_t G3GuardBias(const GlContext& ctx);

}  // namespace zrv::gl
