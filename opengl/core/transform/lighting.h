// Keeping the derived lighting state up to date, and choosing the procedures that light a vertex.
#pragma once

#include "common/flags.h"
#include "opengl/state/derived_lighting.h"

namespace zrv::gl {

struct GlContext;
struct MaterialRecord;

// Gives light 0 its white default and scales the default colours.
void CoreInitLighting(GlContext& ctx);

// Drops the power tables that lights and materials hold, then frees the cache.
void CoreFreeLighting(GlContext& ctx);

void CoreValidateLighting(GlContext& ctx);
void CorePickLightingProcs(GlContext& ctx);

// After a change of the modelview: inverses, rescale factors, viewer points and the object-space light vectors.
void CoreUpdateLightVectors(GlContext& ctx);

// Chooses ColorProc, SecondaryColorProc and ColorMaterialUpdate.
void CorePickColorMaterialProc(GlContext& ctx);

// Fetches the current colour back from the layer and runs ColorProc on it.
void CoreReapplyCurrentColor(GlContext& ctx);
// While the card lights, the colours given since the last validation reach the vertices but not the materials that
// track them: this brings those materials up to the current colour, before they are read or stop tracking.
void CoreSettleTrackedMaterial(GlContext& ctx);

void CoreUpdateMaterialDerived(GlContext& ctx, const MaterialRecord& material, MaterialDerivedRecord& derived,
                               Flags<MaterialChange> parts);
void CoreUpdateLightProducts(GlContext& ctx, Flags<MaterialChange> front, Flags<MaterialChange> back);

// Both of the above, for both faces, and MaterialsEqual.
void CoreUpdateMaterialProducts(GlContext& ctx, Flags<MaterialChange> front, Flags<MaterialChange> back);

// Decides whether first-generation hardware can light both faces with the front material.
void CoreUpdateMaterialShortcut(GlContext& ctx);

}  // namespace zrv::gl
