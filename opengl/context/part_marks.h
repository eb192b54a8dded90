// The marks that go together with a part word: which texture units, clip planes or parts of a program changed, beside
// the group that they belong to. The marking of whole groups is in state_change.h.
#pragma once

#include <cstdint>

#include "common/flags.h"
#include "opengl/state/dirty_parts.h"

namespace zrv::gl {

struct GlContext;

// `units` has a bit for each texture unit.
void CoreMarkTextureUnitsEdited(GlContext& ctx, uint32_t units);   // parameters, environment, enables
void CoreMarkTextureUnitsChanged(GlContext& ctx, uint32_t units);  // binding or image
void CoreMarkTexGenUnits(GlContext& ctx, uint32_t units);
void CoreMarkClipPlanes(GlContext& ctx, uint32_t planes);
void CoreMarkVertexShader(GlContext& ctx, Flags<VertexShaderPart> parts);
void CoreMarkFragmentProgram(GlContext& ctx, Flags<FragmentProgramPart> parts);

// For state that a fragment program can bind as a parameter; does nothing unless one is enabled.
void CoreMarkFragmentProgramParameters(GlContext& ctx);

// These fill part words only; the caller marks DirtyBitA::kLighting.
void CoreMarkAllLightingParts(GlContext& ctx);
void CoreMarkColorMaterialParts(GlContext& ctx);

}  // namespace zrv::gl
