// Whether the chip or the software rasteriser draws, and the primitive procedures and vertex layout that follow.
#pragma once

namespace zrv::gl {

struct GlContext;
struct TextureObject;

// The sampler takes no border, no level-of-detail limits, no anisotropic filter (whose texels are not the processor's)
// and no linear filter that blends the border in at a clamped edge: such a texture is the processor's to draw.
bool G3SamplerLeavesTextureToProcessor(const TextureObject& texture);
// The blender holds one pair of factors for colour and alpha, and no constant colour.
bool G3BlenderLeavesBlendToProcessor(const GlContext& ctx);

// The slots of the same names.
void G3ChooseRasterPath(GlContext& ctx);
void G3SelectPrimitivePaths(GlContext& ctx);
void G3PickPointProcs(GlContext& ctx);
void G3PickLineProcs(GlContext& ctx);
void G3PickTriangleProcs(GlContext& ctx);
void G3PickRasterProcs(GlContext& ctx);

// Whether the stencil test is in force with faces that test or mark the stencil each their own way: the engine tests a
// back face's pixels by the back's words, and points and lines by the front's.
bool G3StencilFacesApart(const GlContext& ctx);

// Whether points are drawn as sprites whose coordinates run across each point: the engine gives every pixel the
// coordinates of its centre, the software rasteriser those of its low corner, so the processor draws them.
bool G3SpritesReplaceCoordinates(const GlContext& ctx);

// Installs the six into the context, or only the first two when the context always draws in software.
void G3InstallRasterPathProcs(GlContext& ctx);

}  // namespace zrv::gl
