// The texture state of a context, from its creation to its destruction.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// After the layer has set its limits. False when memory runs out; TexFreeTextureState then frees what there is.
[[nodiscard]] bool TexInitTextureState(GlContext& ctx);
void TexFreeTextureState(GlContext& ctx);

// Gives up the context's own named textures and joins the name table of `source`.
void TexReleaseBoundTextures(GlContext& ctx, GlContext& source);

// Fills the context's procedures that generic code below the textures reaches them by.
void TexInstallProcs(GlContext& ctx);

// All texture commands, with the queries of units, parameters and images and glGetPolygonStipple.
void TexInstallEntries(DispatchTable& table);
void InstallTextureQueries(DispatchTable& table);
void InstallPolygonStippleQuery(DispatchTable& table);

}  // namespace zrv::gl
