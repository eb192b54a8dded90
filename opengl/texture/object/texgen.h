// Texture-coordinate generation, and the texture matrix that follows it.
#pragma once

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// These work on the active unit's coordinates, which hold the current ones on entry.

// For ctx.swTexture->TexGenProcs.
void TexGenGeneral(GlContext& ctx, SwVertex& vertex);
void TexGenEyeLinearST(GlContext& ctx, SwVertex& vertex);
void TexGenObjectLinearST(GlContext& ctx, SwVertex& vertex);
void TexGenSphereMapST(GlContext& ctx, SwVertex& vertex);
void TexGenNormalMapSTR(GlContext& ctx, SwVertex& vertex);
void TexGenReflectionMapSTR(GlContext& ctx, SwVertex& vertex);
void TexGenEyeLinearSTRQ(GlContext& ctx, SwVertex& vertex);
void TexGenObjectLinearSTRQ(GlContext& ctx, SwVertex& vertex);

// For ctx.vertexProcs->TexCoordProcs.
void TexCoordWithGen(GlContext& ctx, SwVertex& vertex);
void TexCoordNoGen(GlContext& ctx, SwVertex& vertex);
void TexCoordRectangle(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
