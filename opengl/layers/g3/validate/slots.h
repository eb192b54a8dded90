// The third generation's wiring: which of the layer's procedures go into which slots of a context and a drawable, by
// topic, and how its parts meet at the start of a context.
#pragma once

namespace zrv::gl {

struct Drawable;
struct GlContext;

// Once, while the context is initialised, before the validation procedures are installed.
void G3JoinLayerParts(GlContext& ctx);

// The copies, fills and pixel-format procedures of a context, and of a drawable below.
void G3InstallPixelProcs(GlContext& ctx);

void G3InstallDrawablePixelProcs(Drawable& drawable);

void G3InstallBitmapProcs(GlContext& ctx);

// Puts the accumulation procedures in the accumulation record of a context whose visual has the buffer, keeping the
// processor's for a buffer outside video memory and for forced software.
void G3InstallAccumProcs(GlContext& ctx);

// The texture words' hooks.
void G3InstallTextureWordProcs(GlContext& ctx);

// The uploads, the layout procedures and the generic loader of plane textures.
void G3InstallTextureMemoryProcs(GlContext& ctx);

void G3InstallTextureCopyProcs(GlContext& ctx);

void G3InstallOcclusionProcs(GlContext& ctx);

void G3InstallFragmentStageProcs(GlContext& ctx);

// Fills the builders, the listing, the output assignment and the normal pair of upload procedures.
void G3InstallFixedFunctionProgramProcs(GlContext& ctx);

// Puts the recorder's slots into a context that the engine transforms for, and starts the recorder for it.
void G3JoinVetch(GlContext& ctx);

// At attach: the command buffer's and submission's procedures, the start of a context, the pixel, texture and
// surface procedures.
void G3InstallAttachProcs(GlContext& ctx);
// While the context is initialised: the renderer's strings and capabilities, the caches, the patch list and the
// register groups' emitters.
void G3InstallInitProcs(GlContext& ctx);
// With the engine transforming, shaders are compiled for it; otherwise the front end's procedures run them.
void G3InstallVertexShaderProcs(GlContext& ctx);

}  // namespace zrv::gl
