// Choosing which vertex arrays the software path fetches, and how.
#pragma once

namespace zrv::gl {

struct GlContext;

// The PickArrayProcs slot.
void CorePickArrayProcs(GlContext& ctx);

void CoreValidateArrays(GlContext& ctx);
void CoreValidateArraysVertexBlend(GlContext& ctx);

// Whether edges are drawn and an array says which; the buffered draws cannot follow that.
bool CoreArraysNeedEdgeFlags(const GlContext& ctx);

// Locked vertices were transformed with the old modelview.
void CoreArraysModelviewChanged(GlContext& ctx);

}  // namespace zrv::gl
