// The third generation's start of a context: its limits, its board and the small procedures that need no topic of
// their own.
#pragma once

namespace zrv::gl {

struct GlContext;

// The slots of the same names.
void G3InitContext(GlContext& ctx);
void G3GetRendererString(GlContext& ctx);
void G3QueryCapabilities(GlContext& ctx);
void G3WriteBackRenderCaches(GlContext& ctx);
void G3FlushRenderCaches(GlContext& ctx);

}  // namespace zrv::gl
