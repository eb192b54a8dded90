// Occlusion queries and the occlusion test, both built on the engine's counter of the pixels that pass.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct OcclusionQuery;

// A count that the engine never delivers, because its stream was dropped or there was no memory for it, is 0.
void HwBeginOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
void HwEndOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
bool HwIsOcclusionQueryReady(GlContext& ctx, OcclusionQuery& query);
uint32_t HwGetOcclusionQueryState(GlContext& ctx, OcclusionQuery& query);
void HwDeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
// Around a clear: the query or the test leaves out what the engine counts in between. `query` may be null.
void HwPauseOcclusionCount(GlContext& ctx, OcclusionQuery* query);
void HwResumeOcclusionCount(GlContext& ctx, OcclusionQuery* query);

void HwBeginOcclusionTest(GlContext& ctx);  // HwEndOcclusionTest (occlusion_counts.h) ends it
void HwCollectOcclusionTest(GlContext& ctx);
void HwGetOcclusionTestResult(GlContext& ctx);
void HwFreeOcclusionTest(GlContext& ctx);

// Puts all of the above into their slots.
void HwInstallOcclusionProcs(GlContext& ctx);

}  // namespace zrv::gl
