// Occlusion queries and the occlusion test, both built on the engine's counter of the pixels that pass.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct OcclusionQuery;

// A count that the engine never delivers, because its stream was dropped or there was no memory for it, is 0.
void G1BeginOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
void G1EndOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
bool G1IsOcclusionQueryReady(GlContext& ctx, OcclusionQuery& query);
uint32_t G1GetOcclusionQueryState(GlContext& ctx, OcclusionQuery& query);
void HwDeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
// Around a clear: the query or the test leaves out what the engine counts in between. `query` may be null.
void HwPauseOcclusionCount(GlContext& ctx, OcclusionQuery* query);
void HwResumeOcclusionCount(GlContext& ctx, OcclusionQuery* query);

void G1BeginOcclusionTest(GlContext& ctx);
void G1EndOcclusionTest(GlContext& ctx);
void G1CollectOcclusionTest(GlContext& ctx);
void G1GetOcclusionTestResult(GlContext& ctx);
void G1FreeOcclusionTest(GlContext& ctx);

// Puts all of the above into their slots.
void HwInstallOcclusionProcs(GlContext& ctx);

}  // namespace zrv::gl
